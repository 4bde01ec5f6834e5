#include "designer/model/document/TLabel.h"

#include "components/barkern/TLabelBarServer.h"
#include "designer/model/objects/TGraphics.h"
#include "designer/model/objects/TObject.h"
#include "designer/model/document/TRFIDTag.h"
#include "designer/model/services/ApplicationState.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/services/StartupGlobals.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/variables/TExportDef.h"
#include "designer/model/variables/TOperator.h"
#include "designer/model/variables/TVar.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/printing/Printers.h"

namespace {

// The resolution of a device context (the screen's, or an information
// context of a printer) into a scale; false when none can be made.
bool TakeResolution(HDC dc, TXY& scale)
{
    if (!dc)
        return false;
    const int dpiX = GetDeviceCaps(dc, LOGPIXELSX);
    const int dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    DeleteDC(dc);
    if (dpiX <= 0 || dpiY <= 0)
        return false;
    scale.SetFromResolution(dpiX, dpiY);
    return true;
}

} // namespace

TLabel::TLabel(int kind, TLabelWindows* windows)
    : windows_(windows), variables_(std::make_unique<TVars>(this, true)), operators_(std::make_unique<TOperators>(this))
{
    svisor_.SetLabel(this);
    fileVersion_ = CurrentLabelFileVersion;
    // A stock takes the orientation of its printer's device mode.
    Orientation = 0;
    if (kind == LabelKindStock)
        Orientation = printer_.GetDevMode().dmOrientation ? printer_.GetDevMode().dmOrientation : 1;
    if (BarServer)
        barServer_ = std::make_unique<TLabelBarServer>(BarServer);
    kind_ = kind == LabelKindStock ? LabelKindStock : LabelKindLabel;
    Settings.Owner = this;
    rfidTag_ = std::make_unique<TRFIDTag>(this);
    NewLabel = 1;
    NoPrinter = false;
    SetZoom(100);
    FitMode = 0;
    objectCounter_ = 1;
    TakeResolution(CreateICA("DISPLAY", nullptr, nullptr, nullptr), ScreenScale);
    MemoryScale = ScreenScale;
    ReadLabelDefaults();
    CurrentScale = &ScreenScale;
    if (kind_ == LabelKindStock)
        Settings.LabelCount = TSizePair{-1, -1}; // as many as fit, once a printer is bound
    unitType_ = (DeskTop.CurrentUnit >= 0 && DeskTop.CurrentUnit <= 3) ? DeskTop.CurrentUnit : 0;
    LabelSetupPending = 1;
    // The default printer; a label is also made without one.
    std::string name;
    if (GetDefaultPrinter(name) && !name.empty() && printer_.Bind(name.c_str())) {
        TakePrinterResolution();
        if (barServer_)
            barServer_->SetPrinter(printer_, Settings.BarcodePrinting);
        if (kind_ == LabelKindStock && printer_.GetDevMode().dmOrientation)
            Orientation = printer_.GetDevMode().dmOrientation;
    } else {
        printer_.DeviceName = name;
    }
    DataMode = -1;
    RunLog("TLabel Constructor \r\n");
    LabelColor = DeskTop.LabelColor;
}

HDC TLabel::MakePrinterContext()
{
    if (PrinterDC)
        return PrinterDC;
    if (printer_.DeviceName.empty())
        return nullptr;
    const DEVMODE& dm = printer_.GetDevMode();
    PrinterDC = CreateDCA(printer_.DriverName.c_str(), printer_.DeviceName.c_str(), printer_.PortName.c_str(), &dm);
    printerDCOwned_ = PrinterDC != nullptr;
    return PrinterDC;
}

void TLabel::DropPrinterContext()
{
    if (PrinterDC && printerDCOwned_)
        DeleteDC(PrinterDC);
    PrinterDC = nullptr;
    printerDCOwned_ = false;
}

void TLabel::TakePrinterResolution()
{
    const DEVMODE& dm = printer_.GetDevMode();
    TakeResolution(CreateICA(printer_.DriverName.c_str(), printer_.DeviceName.c_str(), nullptr, &dm), PrinterScale);
    if (PrinterScale.dotsPerInchX > 0) {
        Settings.ResolutionX = PrinterScale.dotsPerInchX;
        Settings.ResolutionY = PrinterScale.dotsPerInchY;
    }
}

TLabel::~TLabel()
{
    rfidTag_.reset();
    SavedRfidTag.reset();
    RunLog("TLabel Destructor \r\n");
    // Functions keep their state across labels only while the variable
    // contents are shown in data mode.
    if (DataMode == 1)
        for (TOperator* op : *operators_)
            if (op)
                op->ResetCounter(0, 0);
    exportDef_.reset();
    // Objects point at variables, functions at both: the functions and the
    // variables go after the objects have left the selection and drawing
    // order, and the objects are deleted once, through the object list.
    selection_.clear();
    zOrder_.clear();
    for (TObject* object : objects_)
        delete object;
    objects_.clear();
    // The undo entries own their copies of objects, variables and
    // functions; none of them is the label's.
    DeleteUndoRing();
    for (TOperator* op : *operators_)
        delete op;
    operators_->clear();
    variables_->Clear();
    formats_.clear();
    DropPrinterContext();
    barServer_.reset();
}

// ---------------------------------------------------------------- objects

void TLabel::RepositionAnchoredObjects(bool repaint)
{
    for (TObject* object : objects_)
        object->Positioned = object->Anchor.IsAnchored() ? 0 : 1;
    // Each pass places the objects whose targets are placed; the passes end
    // when one places nothing (all placed, or the rest wait on each other).
    for (bool placed = true; placed;) {
        placed = false;
        for (TObject* object : objects_) {
            if (object->Positioned || !object->Anchor.TargetsPositioned())
                continue;
            if (repaint)
                object->Invalidate();
            object->Anchor.ApplyPosition();
            if (repaint)
                object->Invalidate();
            object->Positioned = 1;
            placed = true;
        }
    }
}

void TLabel::ClearForStock()
{
    kind_ = LabelKindStock;
    for (TOperator* op : *operators_)
        delete op;
    operators_->clear();
    variables_->Clear();
    // The label's formats are its own copies; the program's global formats
    // stay as they are.
    formats_.clear();
    selection_.clear();
    zOrder_.clear();
    for (TObject* object : objects_)
        delete object;
    objects_.clear();
}

bool TLabel::RectMeets(const RECT& first, const RECT& second, bool touch)
{
    if (touch)
        return first.left < second.right && second.left < first.right && first.top < second.bottom &&
               second.top < first.bottom;
    return second.left >= first.left && second.right <= first.right && second.top >= first.top &&
           second.bottom <= first.bottom;
}

TExportDef* TLabel::GetExportDef()
{
    if (!exportDef_) {
        auto def = std::make_unique<TExportDef>(&svisor_);
        if (!def->Load())
            def->SetDefaults();
        exportDef_ = std::move(def);
    }
    return exportDef_.get();
}

int TLabel::GetPrinterExportTargetCount()
{
    TExportDef* def = GetExportDef();
    return def ? def->GetPrinterTargetCount(ExportLimitationPrinter) : 1;
}

// ---------------------------------------------------------------- printer binding, size, view and status

void TLabel::SetDefaultSetup()
{
    // One label of 100 x 50 mm on a page of its own size.
    const TSizePair size{10000, 5000};
    Settings.PaperSize = size;
    Settings.PaperSize2 = size;
    Settings.LabelSize = size;
    Settings.LastSize = size;
    Settings.LabelOffset = TSizePair{};
    Settings.Gap = TSizePair{};
    Settings.LabelCount = TSizePair{1, 1};
    Settings.SetupUnits(GetUnitType());
    std::string name;
    if (!GetDefaultPrinter(name)) {
        std::vector<TPrinterEntry> printers = EnumPrinterEntries();
        if (!printers.empty())
            name = printers.front().Name;
    }
    printer_.DeviceName = name;
    printer_.SetBound(false);
}

bool TLabel::SetLabelSize(int32_t width, int32_t height)
{
    constexpr int32_t largest = 1000000;  // 10 m in hundredths of a millimetre
    if (width < 1 || height < 1 || width > largest || height > largest)
        return false;
    Settings.LabelSize = TSizePair{width, height};
    return true;
}
