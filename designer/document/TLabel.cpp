/*
 * Keeps the label model's lists, printer, settings, zoom and undo steps consistent, and passes
 * changes on to the window that shows the label. The constructor ties the variables, functions and
 * driver supervisor to the label, and the destructor takes the lists down in dependency order.
 * SetDefaultSetup only names a printer; ChangePrinter does the binding. Drawing is requested by
 * invalidating the window, so the calls that end there do nothing visible without one.
 */
#include "designer/document/TLabel.h"

#include "designer/objects/TObject.h"
#include "designer/printing/TRFIDTag.h"
#include "designer/shell/services/ApplicationState.h"
#include "designer/variables/TExportDef.h"
#include "designer/variables/TOperator.h"
#include "designer/variables/TVar.h"
#include "platform/framework/TWindow.h"
#include "platform/win/printing/Printers.h"

#include <algorithm>
#include <cctype>

TLabel::TLabel()
    : svisor_(this), variables_(std::make_unique<TVars>(this, true)), operators_(std::make_unique<TOperators>(this)),
      fileVersion_(CurrentLabelFileVersion)
{
}

TLabel::~TLabel()
{
    // Objects point at variables, functions at both: the objects go first,
    // then the functions, then the variables.
    objects_.clear();
    for (TOperator* op : *operators_)
        delete op;
    operators_->clear();
    variables_->Clear();
}

TExportDef* TLabel::GetExportDef()
{
    // Stored only after loading or defaulting has finished, so an exception on the way leaves
    // exportDef_ null and the next call tries again.
    if (!exportDef_) {
        auto def = std::make_unique<TExportDef>(this);
        if (!def->Load())
            def->SetDefaults();
        exportDef_ = std::move(def);
    }
    return exportDef_.get();
}

void TLabel::SetRFIDTag(std::unique_ptr<TRFIDTag> tag)
{
    rfidTag_ = std::move(tag);
}

int32_t TLabel::GetSavedProgramMajorVersion() const
{
    // The cast matters because isdigit is undefined for negative char values. "5.2.2" yields 5; "<
    // 2.0" starts with no digit and yields -1.
    if (savedProgramVersion_.empty() || !std::isdigit(static_cast<unsigned char>(savedProgramVersion_[0])))
        return -1;
    int32_t major = 0;
    for (char c : savedProgramVersion_) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            break;
        major = major * 10 + (c - '0');
        // Ends a long digit run before it can overflow: the largest possible result is 100000 * 10
        // + 9 = 1000009.
        if (major > 100000)
            break;
    }
    return major;
}

// ---- Orientation and settings ----------------------------------------------

void TLabel::PushUndo(int kind)
{
    // Dropping the oldest step before adding keeps the list at 32 or fewer.
    if (undoSteps_.size() >= MaxUndoSteps)
        undoSteps_.erase(undoSteps_.begin());
    TUndoStep step;
    step.Kind = kind;
    undoSteps_.push_back(std::move(step));
}

void TLabel::SaveUndo(int kind, const std::vector<TObject*>& objects)
{
    // Fills the step PushUndo opened (or a new one when none is open).
    if (undoSteps_.empty())
        PushUndo(0);
    TUndoStep& step = undoSteps_.back();
    step.RecordKind = kind;
    // A second SaveUndo without a new PushUndo replaces the objects recorded in the open step.
    step.Objects.clear();
    for (TObject* object : objects) {
        if (!object)
            continue;
        step.Objects.push_back(TUndoObject{object, object->X, object->Y, object->Width, object->Height});
    }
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
    // Must follow the lengths above, because the unit values are computed from them.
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

int32_t TLabel::GetLabelWidth() const
{
    return Settings.LabelSize.X;
}

int32_t TLabel::GetLabelHeight() const
{
    return Settings.LabelSize.Y;
}

bool TLabel::SetLabelSize(int32_t width, int32_t height)
{
    constexpr int32_t largest = 1000000;  // 10 m in hundredths of a millimetre
    // Checked before anything is stored, so a refused size leaves the old one in place.
    if (width < 1 || height < 1 || width > largest || height > largest)
        return false;
    Settings.LabelSize = TSizePair{width, height};
    return true;
}

int TLabel::ChangePrinter(TLumoPrinter* printer, int, int)
{
    // Null and the label's own printer both mean binding again to the name already held.
    const bool other = printer && printer != &printer_;
    const std::string name = other ? printer->DeviceName : printer_.DeviceName;
    if (name.empty())
        return NoPrinterName;
    // Binding is tried on a copy, so a failure returns with printer_ unchanged.
    TLumoPrinter bound = printer_;
    if (!bound.Bind(name.c_str()))
        return PrinterNotInstalled;
    if (other)
        bound.SetDevMode(printer->CopyDevMode());
    // The assignment below replaces the whole printer object, so the printing state is carried
    // across it.
    const bool printing = printer_.IsPrinting();
    printer_ = bound;
    printer_.SetPrinting(printing);
    PrinterFailure = 0;
    return 0;
}

void TLabel::RefreshObjects()
{
    ApplyVariableValues();
    if (Window && Window->IsWindow())
        Window->Invalidate();
}

void TLabel::ApplyVariableValues(TVars*, int, int)
{
    // Objects show their variables' values when they are drawn; nothing is
    // cached in them that would need refreshing here.
}

void TLabel::SetZoom(int percent)
{
    // Out-of-range values are moved to the nearest limit: 5 becomes 10 and 2000 becomes 1600.
    zoom_ = std::clamp(percent, 10, 1600);
    UpdateScrollRange(0);
}

void TLabel::UpdateScrollRange(int)
{
    if (Window && Window->IsWindow())
        Window->Invalidate();
}

std::string TLabel::GetPrinterText() const
{
    return printer_.DeviceName.empty() ? std::string("(no printer)") : printer_.DeviceName;
}

void TLabel::ShowPrinterName()
{
    if (Window)
        ShowPrinterNameInStatusBar(Window->GetParent(), GetPrinterText().c_str());
}

void TLabel::ShowSideStatus()
{
    if (Window)
        ShowFileNameInStatusBar(Window->GetParent(), ("1/1   " + filePath_).c_str());
}
