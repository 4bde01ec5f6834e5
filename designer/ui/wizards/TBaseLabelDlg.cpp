#include "designer/ui/wizards/TBaseLabelDlg.h"
#include "designer/ui/wizards/TLabelSetupSubDialogs.h"

#include "components/lgood/TNumEdit.h"
#include "components/lgood/TPagedDialog.h"
#include "components/lgood/TWizzard.h"
#include "designer/model/services/TIStockManagerProxy.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelPrinterBinder.h"
#include "designer/model/document/TStockDefinitionText.h"
#include "designer/model/objects/TGraphics.h"
#include "designer/ui/frame/PreviewControls.h"
#include "designer/model/devices/TEpson.h"
#include "designer/model/devices/TLumoPrintDC.h"
#include "designer/model/document/PaperList.h"
#include "designer/model/services/MessageIds.h"
#include "designer/model/devices/TSVisor.h"
#include "designer/model/devices/VerifyPrinters.h"
#include "designer/ui/frame/PrinterLists.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/StartupGlobals.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TExtLumoError.h"
#include "designer/model/services/Utilities.h"
#include "drivers/DriverInterface.h"
#include "platform/framework/TControl.h"
#include "platform/framework/TEdit.h"
#include "platform/framework/TListBox.h"
#include "platform/win/files/AtomicFile.h"
#include "platform/win/folders/Folders.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/printing/Spooler.h"
#include "platform/win/codepage/CodePage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// Texts of the stock lists.
constexpr UINT NoStockString = 9093;
constexpr UINT AllCategoriesString = 9094;
constexpr UINT UnitNameString = 7579;

// The trailer of the maker's driver in a device mode: only a private area
// that ends in its signature is one (another driver keeps its own settings
// there).
LumoDriverTrailer* MakerTrailer(TDevModeBuffer& dm)
{
    LumoDriverTrailer* trailer = GetLumoDriverTrailer(dm.Get(), dm.Size());
    return trailer && IsLumoDriverSignature(trailer) ? trailer : nullptr;
}

std::string Str(UINT id)
{
    std::string text;
    LoadStringById(nullptr, id, text);
    return text;
}

void Enable(TWindow* w, bool on)
{
    if (w)
        w->EnableWindow(on);
}

void Show(TWindow* w, bool on)
{
    if (w)
        w->ShowWindow(on ? SW_SHOW : SW_HIDE);
}

void SetCheck(TCheckBox* box, bool on)
{
    if (box)
        box->SetCheck(on ? BF_CHECKED : BF_UNCHECKED);
}

int64_t Needed(int32_t margin1, int32_t margin2, int32_t size, int32_t gap, int32_t count)
{
    return int64_t(margin1) + margin2 + size + (int64_t(size) + gap) * (int64_t(count) - 1);
}

int ClampCount(int32_t n)
{
    return n < 1 ? 1 : n > 1000 ? 1000 : n;
}

// The combo's current text (the shown text of an editable box).
std::string ComboText(const TComboBox* combo, const TComboBoxData& data)
{
    if (combo)
        return combo->GetText().substr(0, 255);
    return data.GetSelection().substr(0, 255);
}

} // namespace

TPreviewFit ComputePreviewFit(int32_t paperWidth, int32_t paperHeight, int w, int h)
{
    TPreviewFit fit;
    if (paperWidth <= 0 || paperHeight <= 0 || w <= 0 || h <= 0)
        return fit;
    const double rx = double(paperWidth) / w, ry = double(paperHeight) / h;
    if (rx > ry) {
        fit.Width = w;
        fit.Height = int(paperHeight / rx);
        fit.Top = (h - fit.Height) / 2;
    } else {
        fit.Height = h;
        fit.Width = int(paperWidth / ry);
        fit.Left = (w - fit.Width) / 2;
    }
    int64_t zoom = int64_t(w) * 10000 / paperWidth;
    const int64_t byHeight = int64_t(h) * 10000 / paperHeight;
    if (zoom > byHeight)
        zoom = byHeight;
    fit.Zoom = zoom == 0 ? 100 : int(zoom);
    return fit;
}

TBaseLabelDlg::TBaseLabelDlg(TPagedDialog* host, TBaseLabelDlgXfer* transfer, int hostKind)
    : Host(host), HostKind(hostKind), Transfer(transfer)
{
}

TBaseLabelDlg::~TBaseLabelDlg() = default;

uint8_t& TBaseLabelDlg::Busy()
{
    if (HostKind == WizardHost)
        if (auto* wizard = dynamic_cast<TWizzard*>(Host))
            return wizard->Busy;
    return OwnBusy;
}

uint8_t TBaseLabelDlg::Skip() const
{
    if (HostKind == WizardHost)
        if (auto* wizard = dynamic_cast<TWizzard*>(Host))
            return wizard->Skip;
    return 0;
}

int TBaseLabelDlg::GetCurrentPage() const
{
    if (!Host || (HostKind != WizardHost && HostKind != MultiPageHost))
        return -1;
    return Host->CurrentPage;
}

void TBaseLabelDlg::SelectHostPage(TWindow* focus)
{
    if (focus)
        focus->SetFocus();
    if (Host)
        Host->SelectCatWithFocus();
}

void TBaseLabelDlg::ShowMessage(int id)
{
    ShowMessageById(Host ? Host->GetHandle() : nullptr, id);
}

void TBaseLabelDlg::UpdateUnitCaption()
{
    if (UnitButton)
        UnitButton->SetWindowText(Str(UINT(UnitNameString + UnitType)).c_str());
}

// ---------------------------------------------------------------- label and record

void TBaseLabelDlg::ReadFromLabel(TLabel* label, bool keepPrinterData)
{
    if (!label || !Transfer)
        return;
    TBaseLabelDlgXfer& x = *Transfer;
    TLabelSettings& s = label->Settings;
    // Each length as the label's unit value carries it while that still
    // measures the length; a label whose lengths were set without their unit
    // values (one never bound to a printer) shows the lengths themselves.
    const int unit = label->GetUnitType();
    const auto length = [&](const TUnit& value, int32_t hundredthsMm, int resolution) {
        if (std::llabs(int64_t(value.GetIntValue()) - hundredthsMm) <= 1)
            return value;
        TUnit u;
        u.Setup(unit, hundredthsMm, resolution);
        return u;
    };
    const int rx = s.ResolutionX, ry = s.ResolutionY;
    x.LabelHeight = length(s.LabelSizeUnits.Y, s.LabelSize.Y, ry);
    x.LabelWidth = length(s.LabelSizeUnits.X, s.LabelSize.X, rx);
    x.Left = length(s.LabelOffsetUnits.X, s.LabelOffset.X, rx);
    x.Top = length(s.LabelOffsetUnits.Y, s.LabelOffset.Y, ry);
    x.GapX = length(s.GapUnits.X, s.Gap.X, rx);
    x.GapY = length(s.GapUnits.Y, s.Gap.Y, ry);
    x.Across = ClampCount(s.LabelCount.X);
    x.Down = ClampCount(s.LabelCount.Y);
    x.PaperWidth = length(s.PaperSizeUnits.X, s.PaperSize.X, rx);
    x.PaperHeight = length(s.PaperSizeUnits.Y, s.PaperSize.Y, ry);
    x.RadiusX = length(s.RadiusUnits.X, s.Corner.X / 2, rx);
    x.RadiusY = length(s.RadiusUnits.Y, s.Corner.Y / 2, ry);
    // The right and bottom margins: the space the labels leave on the paper
    // when it differs from the stored margin by more than 0.1 mm.
    const auto margin = [](const TUnit& stored, int32_t paper, int32_t size, int32_t count, int32_t gap,
                           int32_t start, int32_t printable) {
        TUnit m = stored;
        const int64_t used = int64_t(size) * count + int64_t(gap) * (count - 1);
        if (used < printable) {
            const int64_t rest = int64_t(paper) - (used + start);
            if (std::llabs(rest - m.GetIntValue()) > 10)
                m.SetIntValue(int(std::clamp<int64_t>(rest, INT32_MIN, INT32_MAX)));
        }
        return m;
    };
    x.Right = margin(s.ULabelOffsetR, s.PaperSize.X, s.LabelSize.X, x.Across, s.Gap.X, s.LabelOffset.X,
                     s.PaperSize2.X);
    x.Bottom = margin(s.ULabelOffsetB, s.PaperSize.Y, s.LabelSize.Y, x.Down, s.Gap.Y, s.LabelOffset.Y,
                      s.PaperSize2.Y);
    if (HostKind == MultiPageHost && HostRecord) {
        // The multiband and variable-size values of the host.
        TBaseLabelHostRecord& r = *HostRecord;
        r.Multiband = s.MultibandPrinting ? 1 : 0;
        r.BandCount = std::clamp<int32_t>(s.BandCount, 1, 5);
        r.BandOverlap = s.UPageOverlap;
        r.VariableSize = s.VariableLength ? 1 : 0;
        r.VariableLength = s.ULabelEndSpace;
        const bool alongHeight = Landscape;
        if (r.Multiband)
            r.BandSize.Setup(UnitType,
                             BandSizeFor(alongHeight ? s.LabelSize.Y : s.LabelSize.X, r.BandCount,
                                         r.BandOverlap.GetIntValue()),
                             alongHeight ? s.ResolutionY : s.ResolutionX);
        else
            r.BandSize = x.PaperWidth;
    }
    if (!keepPrinterData) {
        HardwareLeft = s.PrintingOffset.X;
        HardwareTop = s.PrintingOffset.Y;
        HardwareRight = s.PaperSize.X - s.PaperSize2.X - HardwareLeft;
        HardwareBottom = s.PaperSize.Y - s.PaperSize2.Y - HardwareTop;
        ResolutionX = s.ResolutionX;
        ResolutionY = s.ResolutionY;
    }
}

void StoreSetupValues(TLabel& label, const TBaseLabelDlgXfer& x, const TBaseLabelHostRecord* record)
{
    TLabelSettings& s = label.Settings;
    s.LabelSizeUnits.Y = x.LabelHeight;
    s.LabelSizeUnits.X = x.LabelWidth;
    s.LabelOffsetUnits.X = x.Left;
    s.LabelOffsetUnits.Y = x.Top;
    s.ULabelOffsetR = x.Right;
    s.ULabelOffsetB = x.Bottom;
    s.PaperSizeUnits.X = x.PaperWidth;
    s.PaperSizeUnits.Y = x.PaperHeight;
    s.RadiusUnits.X = x.RadiusX;
    s.RadiusUnits.Y = x.RadiusY;
    s.GapUnits.X = x.GapX;
    s.GapUnits.Y = x.GapY;
    s.LabelCount.X = ClampCount(x.Across);
    s.LabelCount.Y = ClampCount(x.Down);
    if (record) {
        s.UPageOverlap = record->BandOverlap;
        s.BandCount = std::clamp<int32_t>(record->BandCount, 1, 5);
        s.MultibandPrinting = record->Multiband != 0;
        s.VariableLength = record->VariableSize != 0;
        s.ULabelEndSpace = record->VariableLength;
    }
}

void StoreSetupSides(TLabel& label, bool twoSides, bool driverPrintsBothSides, bool keepSides)
{
    // Sides: printed on both sides by the driver, or designed as two sides.
    TLabelSettings& s = label.Settings;
    if (driverPrintsBothSides) {
        if (s.SideCount == 2 && twoSides) {
            label.ConvertSidesToSingle();
            s.TrailingSide = s.CurrentSide == 2;
        }
        s.SideCount = 1;
        s.PrintedOnBothSides = twoSides;
        if (!twoSides)
            s.TrailingSide = false;
    } else {
        s.SideCount = twoSides ? 2 : 1;
        if (s.PrintedOnBothSides && s.SideCount == 2 && !keepSides)
            label.ConvertSidesToTwoSided();
        s.PrintedOnBothSides = false;
        s.TrailingSide = false;
    }
    if (s.CurrentSide > s.SideCount)
        s.CurrentSide = 1;
}

void TBaseLabelDlg::WriteToLabel(TLabel* label)
{
    if (!label || !Transfer)
        return;
    TransferGeometry(0);
    TBaseLabelDlgXfer& x = *Transfer;
    label->Orientation = Landscape ? 2 : 1;
    const bool multiPage = HostKind == MultiPageHost && HostRecord;
    StoreSetupValues(*label, x, multiPage ? HostRecord : nullptr);
    const bool keepSides = multiPage && (HostRecord->SideFlags[0] || HostRecord->SideFlags[1]);
    StoreSetupSides(*label, x.TwoSides != 0, DriverPrintsBothSides, keepSides);
    label->SetUnitType(UnitType);
    label->Settings.ReadUnits();
}

void TBaseLabelDlg::TransferGeometry(int direction)
{
    if (!Transfer)
        return;
    TBaseLabelDlgXfer& x = *Transfer;
    const TTransferDirection dir = direction == 0 ? tdGetData : tdSetData;
    const auto pass = [&](TControl* control, void* field) {
        if (control)
            control->Transfer(field, dir);
    };
    pass(CustomPaperRadio, &x.CustomPaper);
    pass(PaperFromListRadio, &x.PaperFromList);
    pass(PaperHeightEdit, &x.PaperHeight);
    pass(PaperWidthEdit, &x.PaperWidth);
    pass(TwoSidesBox, &x.TwoSides);
    pass(GapXEdit, &x.GapX);
    pass(GapYEdit, &x.GapY);
    pass(AcrossEdit, &x.Across);
    pass(DownEdit, &x.Down);
    pass(LabelWidthEdit, &x.LabelWidth);
    pass(LabelHeightEdit, &x.LabelHeight);
    pass(LeftEdit, &x.Left);
    pass(RightEdit, &x.Right);
    pass(TopEdit, &x.Top);
    pass(BottomEdit, &x.Bottom);
    pass(RadiusXEdit, &x.RadiusX);
    pass(RadiusYEdit, &x.RadiusY);
    pass(PortraitRadio, &x.Portrait);
    pass(LandscapeRadio, &x.Landscape);
    // Counts stay within the bounds of their edits, also when a stock or a
    // typed value gave 0 or more than the edits allow.
    x.Across = ClampCount(x.Across);
    x.Down = ClampCount(x.Down);
}

void TBaseLabelDlg::ShowGeometry()
{
    TransferGeometry(1);
}

void TBaseLabelDlg::SetUnit(int unit)
{
    TransferGeometry(0);
    UnitType = unit;
    UpdateUnitCaption();
    TBaseLabelDlgXfer& x = *Transfer;
    for (TUnit* u : {&x.PaperHeight, &x.PaperWidth, &x.LabelHeight, &x.LabelWidth, &x.Left, &x.Right, &x.Top,
                     &x.Bottom, &x.GapX, &x.GapY, &x.RadiusX, &x.RadiusY})
        u->ConvertTo(unit);
    for (TUnitEdit* e : {PaperHeightEdit, PaperWidthEdit, LabelHeightEdit, LabelWidthEdit, LeftEdit, RightEdit,
                         TopEdit, BottomEdit, GapXEdit, GapYEdit, RadiusXEdit, RadiusYEdit})
        if (e)
            e->ConvertTo(unit);
    TransferGeometry(1);
}

void TBaseLabelDlg::NextUnit()
{
    SetUnit((UnitType + 1) % TUnit::UnitCount);
}

// ---------------------------------------------------------------- host operations

void TBaseLabelDlg::SetupWindow()
{
    if (!Label || !Transfer)
        return;
    Filling = true;
    TBaseLabelDlgXfer& x = *Transfer;
    ReadFromLabel(Label, false);
    UpdateUnitCaption();
    x.TwoSides = Label->GetSVisor().GetLimits().Bytes[12] ? uint16_t(Label->Settings.PrintedOnBothSides)
                                                           : uint16_t(Label->Settings.SideCount > 1);
    x.DefaultPrinter = 0;
    x.OwnSettings = Label->Settings.KeepPrinterSettings ? 1 : 0;
    x.NotOwnSettings = x.OwnSettings ? 0 : 1;
    x.CustomPaper = Label->Settings.Sheets ? 0 : 1;
    x.PaperFromList = Label->Settings.Sheets ? 1 : 0;
    FillPrinterComboBox(x.Printers, Printer.GetSetup().DeviceName.c_str());
    if (Host)
        Host->TransferData(tdSetData);
    FillPaperList();
    Enable(GapXEdit, x.Across > 1);
    Enable(GapYEdit, x.Down > 1);
    if (x.CustomPaper) {
        Enable(RightEdit, true);
        Enable(BottomEdit, true);
    } else {
        Enable(RightEdit, false);
        Enable(BottomEdit, false);
        x.Right.SetIntValue(0);
        x.Bottom.SetIntValue(0);
        ShowGeometry();
    }
    // The preview label: a scratch label on the label's printer, with the
    // label's windows.
    PreviewLabel = std::make_unique<TLabel>(0, Label->Windows());
    PreviewLabel->GetPrinter().GetSetup() = Label->GetPrinter().GetSetup();
    {
        const TDevModeBuffer dm = Label->GetPrinter().CopyDevMode();
        PreviewLabel->GetPrinter().SetLumoDriver(!dm.Empty() && IsLumoDriverDevMode(dm.Get(), dm.Size()));
    }
    PreviewLabel->GetSVisor().AttachPrinter(&PreviewLabel->GetPrinter());
    PreviewLabel->GetSVisor().ReadPrinterInfo(&PreviewLabel->GetPrinter(), nullptr, false);
    TakePaperSize();
    const uint8_t busy = Busy();
    Busy() = 1;
    DefaultPrinterClicked();
    Busy() = busy;
    UpdatePaperModeRadios();
    DrawPreview(false, std::string());
    DriverPrintsBothSides = Label->GetSVisor().GetLimits().Bytes[12] != 0;
    DriverHasParameter306 = Label->GetSVisor().GetStoredParameterOffset(306) > 0;
    Enable(TwoSidesBox, false);
    Show(TwoSidesBox, false);
    // The stock controls.
    x.StockCategory.Clear();
    FillStockCombo(StockCategoryCombo, std::string(), true);
    if (StockCategoryCombo && !Label->Settings.StockLocation.empty())
        StockCategoryCombo->SetSelString(Label->Settings.StockLocation.c_str());
    const std::string category = ComboText(StockCategoryCombo, x.StockCategory);
    if (Label->Settings.StockLocation.empty() || category == Str(NoStockString)) {
        if (StockNameCombo) {
            StockNameCombo->ClearList();
            StockNameCombo->EnableWindow(false);
        }
        Enable(StockLinkBox, false);
        SetCheck(StockLinkBox, false);
        ShowStockSummary(std::string());
    } else {
        FillStockCombo(StockNameCombo, category, false);
        if (StockNameCombo) {
            const int index = StockNameCombo->FindExactString(Label->Settings.StockName.c_str());
            if (index >= 0)
                StockNameCombo->SetSelIndex(index);
        }
        LastCategoryText = category;
        StockChanged();
        StockPending = false;
        SetCheck(StockLinkBox, Label->Settings.UsesStock != 0);
        x.StockLink = Label->Settings.UsesStock ? 1 : 0;
        if (Label->Settings.UsesStock)
            StockLinkClicked();
    }
    if (HostKind == MultiPageHost)
        UpdateStockNotice(false);
    SetCheck(LandscapeRadio, Landscape);
    SetCheck(PortraitRadio, !Landscape);
    if (Host)
        Host->TransferData(tdGetData);
    if (Label->Settings.Locked)
        EnableLayoutControls(false);
    Filling = false;
    Show(DefaultPrinterBox, false);
    if (HostKind == MultiPageHost) {
        UpdateMultibandState();
        UpdateVariableSizeState();
    }
}

void TBaseLabelDlg::ChangeProperty()
{
    const int page = GetCurrentPage();
    if (page == PagePrinter) {
        Enable(TwoSidesBox, false);
        Show(TwoSidesBox, false);
        DefaultPrinterClicked();
    }
    if (HostKind == MultiPageHost) {
        // The multi-page host's stock page is 2: its notice follows the
        // choice; pages 2 and 3 show the band and variable-size states.
        if (page == PagePaper) {
            StockCategoryChanged();
            UpdateStockNotice(true);
        }
        if (page == PagePaper || page == PageLayout) {
            UpdateMultibandState();
            UpdateVariableSizeState();
        }
        if (page == PageStock)
            UpdatePaperModeRadios();
    } else {
        if (!Busy() && (page == PageLabel || page == PageStock))
            UpdateGeometry();
        if (page == PagePaper || page == PageLayout)
            UpdatePaperModeRadios();
    }
    if (page != PagePrinter)
        NewLabel = false;
    if (StockLinkBox && StockLinkBox->IsChecked())
        ApplyStockLink(LinkedStockText);
    if (Label && Label->Settings.Locked)
        EnableLayoutControls(false);
    Show(DefaultPrinterBox, false);
    if (page == PageLayout)
        Show(RotateNote, !RotationSupported);
}

bool TBaseLabelDlg::CanClose()
{
    if (!Label || !Transfer)
        return false;
    TBaseLabelDlgXfer& x = *Transfer;
    // A stock chosen but not applied yet is applied now, on the host's
    // stock page (the wizard's page 1, a multi-page dialog's page 2).
    const int stockPage = HostKind == WizardHost ? PageStock : PagePaper;
    if (GetCurrentPage() == stockPage && StockPending) {
        switch (ApplyChosenStock()) {
        case TChosenStock::Unavailable:
            SelectHostPage(StockCategoryCombo);
            return false;
        case TChosenStock::Refused: {
            if (StockNameCombo)
                StockNameCombo->SetSelIndex(0);
            const uint8_t busy = Busy();
            Busy() = 1;
            SelectHostPage(StockNameCombo);
            Busy() = busy;
            return false;
        }
        case TChosenStock::None:
        case TChosenStock::Applied: break;
        }
    }
    if (x.CustomPaper)
        UpdateGeometry();
    if (Host)
        Host->TransferData(tdGetData);
    TransferGeometry(0);
    PaperSizeEdited();
    // The checks, on the values as the user sees them.
    if (x.GapX.Value > x.PaperWidth.Value || x.GapY.Value > x.PaperHeight.Value) {
        SelectHostPage(GapXEdit);
        ShowMessage(1006);
        return false;
    }
    if (x.LabelWidth.Value > x.PaperWidth.Value || x.LabelHeight.Value > x.PaperHeight.Value) {
        SelectHostPage(LabelWidthEdit);
        ShowMessage(1007);
        return false;
    }
    if (!(x.LabelWidth.Value > 0) || !(x.LabelHeight.Value > 0)) {
        SelectHostPage(LabelWidthEdit);
        ShowMessage(1360);
        return false;
    }
    if (x.RadiusX.Value > x.LabelWidth.Value / 2 || x.RadiusY.Value > x.LabelHeight.Value / 2) {
        ShowMessage(1009);
        return false;
    }
    const int32_t pw = x.PaperWidth.GetIntValue(), ph = x.PaperHeight.GetIntValue();
    const int32_t lw = x.LabelWidth.GetIntValue(), lh = x.LabelHeight.GetIntValue();
    if (x.CustomPaper) {
        const int64_t nw = Needed(x.Left.GetIntValue(), x.Right.GetIntValue(), lw, x.GapX.GetIntValue(), x.Across);
        const int64_t nh = Needed(x.Top.GetIntValue(), x.Bottom.GetIntValue(), lh, x.GapY.GetIntValue(), x.Down);
        if (pw + 5 < nw || ph + 5 < nh) {
            ShowMessage(1008);
            return false;
        }
    } else {
        if (x.Left.Value > x.PaperWidth.Value || x.Top.Value > x.PaperHeight.Value) {
            SelectHostPage(LeftEdit);
            ShowMessage(1005);
            return false;
        }
        const int64_t nw = int64_t(lw) * x.Across + x.Left.GetIntValue() + int64_t(x.GapX.GetIntValue()) * (x.Across - 1);
        const int64_t nh = int64_t(lh) * x.Down + x.Top.GetIntValue() + int64_t(x.GapY.GetIntValue()) * (x.Down - 1);
        if (pw + 1 < nw || ph + 1 < nh) {
            ShowMessage(1008);
            return false;
        }
    }
    // Write back: the stock first.
    std::string category, name;
    category = ComboText(StockCategoryCombo, x.StockCategory);
    name = ComboText(StockNameCombo, x.StockName);
    if (category == Str(NoStockString) || name == Str(NoStockString)) {
        category.clear();
        name.clear();
    } else {
        ChosenStock(category, name);
    }
    Label->Settings.StockLocation = category;
    Label->Settings.StockName = name;
    Label->Settings.UsesStock = (StockLinkBox ? StockLinkBox->IsChecked() : x.StockLink != 0) && !name.empty();
    std::string definition;
    if (!name.empty() && Label->GetStockDefinition(definition))
        Label->Settings.StockFlag10 = (TStockDefinitionText(definition).Flags(0) & StockFlagCounted) ? 1 : 0;
    else
        Label->Settings.StockFlag10 = 0;
    Label->DeleteTempFiles();
    const int32_t oldWidth = Label->Settings.LabelSize.X, oldHeight = Label->Settings.LabelSize.Y;
    const bool hadTwoSides = Label->Settings.SideCount == 2 && !Label->Settings.PrintedOnBothSides;
    WriteToLabel(Label);
    Label->DialogUnitType = UnitType;
    if (Label->Settings.SideCount == 1 && DriverPrintsBothSides && !hadTwoSides) {
        const int32_t dx = Label->Settings.LabelSize.X - oldWidth, dy = Label->Settings.LabelSize.Y - oldHeight;
        for (TObject* object : Label->GetObjects())
            if (object && object->Pass == 1) {
                object->Rect.left += dx;
                object->Rect.right += dx;
                object->Rect.top += dy;
                object->Rect.bottom += dy;
            }
    }
    Label->Settings.Sheets = x.PaperFromList ? 1 : 0;
    Label->Settings.UseDefaultPrinter = 0;
    Label->Settings.KeepPrinterSettings = x.OwnSettings ? 1 : 0;
    // Printer and paper: the label is bound to the setup's printer copy
    // with the chosen paper. A setup without a printer (a label that has
    // none, no printer chosen) leaves the label unbound.
    if (Printer.GetSetup().DeviceName.empty()) {
        Label->LastSetupPage = GetCurrentPage();
        return true;
    }
    TDevModeBuffer copy = Printer.CopyDevMode();
    if (DEVMODE* dm = copy.Get()) {
        const int paper = SelectedPaper();
        if (paper >= 0) {
            dm->dmPaperSize = short(Papers[size_t(paper)].Id);
            dm->dmPaperWidth = short(std::clamp<int32_t>(Papers[size_t(paper)].Width, 0, 32767));
            dm->dmPaperLength = short(std::clamp<int32_t>(Papers[size_t(paper)].Height, 0, 32767));
            dm->dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
        }
        dm->dmOrientation = short(Landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT);
        Printer.SetDevMode(copy);
    }
    if (const int failure = TLabelPrinterBinder(*Label).ChangePrinter(&Printer))
        ShowMessage(failure);
    Label->LastSetupPage = GetCurrentPage();
    return true;
}

// ---------------------------------------------------------------- printer, paper and geometry

int TBaseLabelDlg::SelectedPaper() const
{
    if (PaperCombo && PaperCombo->GetSelIndex() != PaperSelection)
        return PaperCombo->GetSelIndex() >= 0 && PaperCombo->GetSelIndex() < int(Papers.size())
                   ? PaperCombo->GetSelIndex()
                   : -1;
    return PaperSelection >= 0 && PaperSelection < int(Papers.size()) ? PaperSelection : -1;
}

bool TBaseLabelDlg::IsCustomEntry(int index) const
{
    if (index < 0 || index >= int(Papers.size()))
        return false;
    const TSetupPaper& p = Papers[size_t(index)];
    return p.Id == DMPAPER_USER ||
           const_cast<TLumoPrinter&>(Printer).GetEpsonWrapper().IsCustomLayout(
               p.Id, Printer.GetSetup().DeviceName.c_str(), Printer.GetSetup().GetDevMode());
}

bool TBaseLabelDlg::IsEditableCustom(int index) const
{
    if (!IsCustomEntry(index))
        return false;
    const TSetupPaper& p = Papers[size_t(index)];
    if (p.Id == DMPAPER_USER && !HasNoUpperCaseLetter(p.Name.c_str()))
        return false;
    return const_cast<TLumoPrinter&>(Printer).HasLargePaperIds();
}

TUnit TBaseLabelDlg::PaperValue(int32_t tenthsMm, int resolution) const
{
    TUnit u;
    u.Setup(UnitType, tenthsMm * 10, resolution);
    return u;
}

void TBaseLabelDlg::ReadExtents(bool replaceZero)
{
    const DEVMODE* dm = Printer.GetSetup().GetDevMode();
    const char* device = Printer.GetSetup().DeviceName.c_str();
    const char* port = Printer.GetSetup().OutputName.c_str();
    int ew = 0, eh = 0;
    TEpsonWrapper& epson = Printer.GetEpsonWrapper();
    if (epson.GetMinExtent(device, dm, ew, eh)) {
        MinExtent = SIZE{ew, eh};
    } else {
        const int v = DeviceCapabilities(device, port, DC_MINEXTENT, nullptr, dm);
        MinExtent = v < 0 ? SIZE{100, 100} : SIZE{LONG(v & 0xffff), LONG((uint32_t(v) >> 16) & 0xffff)};
    }
    if (epson.GetMaxExtent(device, dm, ew, eh)) {
        MaxExtent = SIZE{ew, eh};
    } else {
        const int v = DeviceCapabilities(device, port, DC_MAXEXTENT, nullptr, dm);
        MaxExtent = v < 0 ? SIZE{14140, 14140} : SIZE{LONG(v & 0xffff), LONG((uint32_t(v) >> 16) & 0xffff)};
    }
    if (replaceZero) {
        if (MinExtent.cx == 0)
            MinExtent.cx = 10;
        if (MinExtent.cy == 0)
            MinExtent.cy = 10;
    }
    if (Landscape && !Printer.IsPaperRotated()) {
        std::swap(MinExtent.cx, MinExtent.cy);
        std::swap(MaxExtent.cx, MaxExtent.cy);
    }
}

void TBaseLabelDlg::LimitPaperEdits()
{
    if (PaperWidthEdit)
        PaperWidthEdit->SetRange(MinExtent.cx * 0.01, MaxExtent.cx * 0.01);
    if (PaperHeightEdit)
        PaperHeightEdit->SetRange(MinExtent.cy * 0.01, MaxExtent.cy * 0.01);
}

void TBaseLabelDlg::SetLabelSizeBounds(bool fromProperties)
{
    TBaseLabelDlgXfer& x = *Transfer;
    if (x.Across > 1 || x.Down > 1) {
        // The labels of a row share the largest paper less its gaps and
        // margins.
        const auto limit = [](TUnitEdit* edit, LONG extent, int32_t count, const TUnit& gap, const TUnit& before,
                              const TUnit& after) {
            const double most = count > 1 ? (extent * 10.0 - gap.GetIntValue() * (count - 1) - before.GetIntValue() -
                                             after.GetIntValue()) /
                                                count
                                          : extent * 10.0;
            if (edit)
                edit->SetRange(0, most * 0.001);
        };
        limit(LabelWidthEdit, MaxExtent.cx, x.Across, x.GapX, x.Left, x.Right);
        limit(LabelHeightEdit, MaxExtent.cy, x.Down, x.GapY, x.Top, x.Bottom);
    } else {
        if (LabelWidthEdit)
            LabelWidthEdit->SetRange(fromProperties ? MinExtent.cx * 0.01 : 0, MaxExtent.cx * 0.01);
        if (LabelHeightEdit)
            LabelHeightEdit->SetRange(fromProperties ? MinExtent.cy * 0.01 : 0, MaxExtent.cy * 0.01);
    }
}

void TBaseLabelDlg::DefaultPrinterClicked()
{
    if (DefaultPrinterBox && DefaultPrinterBox->IsChecked()) {
        if (!Busy()) {
            const std::string name = GetDefaultPrinterName();
            if (PrinterCombo)
                SelectComboItemByText(*PrinterCombo, name);
            if (name != Printer.GetSetup().DeviceName) {
                try {
                    Printer.SelectPrinterByName(name.c_str());
                    FillPaperList();
                } catch (const std::exception&) {
                }
            }
        }
        Enable(PrinterCombo, false);
        Enable(PropertiesButton, false);
        Enable(OwnSettingsRadio, false);
        SetCheck(OwnSettingsRadio, false);
        SetCheck(NotOwnSettingsRadio, true);
    } else {
        Enable(PropertiesButton, true);
        Enable(PrinterCombo, true);
    }
}

void TBaseLabelDlg::PrinterSelected()
{
    if (!PrinterCombo || PrinterCombo->GetSelIndex() < 0)
        return;
    const std::string name = PrinterCombo->GetString(PrinterCombo->GetSelIndex());
    if (name == Printer.GetSetup().DeviceName)
        return;
    TDevModeBuffer old = Printer.CopyDevMode();
    if (old.Empty())
        return;
    const std::string previous = Printer.GetSetup().DeviceName;
    try {
        Printer.SelectPrinterByName(name.c_str());
    } catch (const TXOwl& failure) {
        // The previous printer comes back.
        ShowMessage(int(failure.GetErrorCode() ? failure.GetErrorCode() : 1012));
        try {
            Printer.SelectPrinterByName(previous.c_str());
            Printer.SetDevMode(old);
        } catch (const std::exception&) {
        }
        SelectComboItemByText(*PrinterCombo, previous);
        return;
    } catch (const std::exception&) {
        ShowMessage(1012);
        SelectComboItemByText(*PrinterCombo, previous);
        return;
    }
    if (NewLabel) {
        TDevModeBuffer fresh = Printer.CopyDevMode();
        Printer.GetEpsonWrapper().StoreCurrentLayout(name.c_str(), fresh.Get());
        if (DEVMODE* d = fresh.Get()) {
            Printer.GetEpsonWrapper().ApplyCustomLayoutToDevMode(name.c_str(), d);
            Printer.SetDevMode(fresh);
        }
    } else if (DeskTop.CarryPageSetupToNewPrinter) {
        Printer.ApplyPageSetup(old.Get(), DeskTop.CarryPageSetupFlags != 0);
    } else {
        KeepLabelPaper(*old.Get());
    }
    FillPaperList();
    const int paper = SelectedPaper();
    if (paper >= 0 && IsCustomEntry(paper)) {
        SetCheck(CustomPaperRadio, true);
        SetCheck(PaperFromListRadio, false);
        Transfer->CustomPaper = 1;
        Transfer->PaperFromList = 0;
        PaperModeChanged();
    }
}

// A label of a paper of its own (a roll, or a sheet of a custom size) moved
// to a printer that offers such a paper keeps it: the new printer starts on
// the label's paper and orientation instead of its own first paper (A4 on an
// office printer), so that the paper that follows the labels is the label's.
void TBaseLabelDlg::KeepLabelPaper(const DEVMODE& previous)
{
    if (previous.dmPaperSize != DMPAPER_USER || previous.dmPaperWidth <= 0 || previous.dmPaperLength <= 0 ||
        !Printer.HasLargePaperIds())
        return;
    TDevModeBuffer copy = Printer.CopyDevMode();
    DEVMODE* dm = copy.Get();
    if (!dm)
        return;
    dm->dmPaperSize = DMPAPER_USER;
    dm->dmPaperWidth = previous.dmPaperWidth;
    dm->dmPaperLength = previous.dmPaperLength;
    if (previous.dmOrientation == DMORIENT_PORTRAIT || previous.dmOrientation == DMORIENT_LANDSCAPE)
        dm->dmOrientation = previous.dmOrientation;
    dm->dmFields |= DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH | DM_ORIENTATION;
    Printer.SetDevMode(copy);
}

void TBaseLabelDlg::PrinterPropertiesClicked()
{
    TDevModeBuffer copy = Printer.CopyDevMode();
    if (copy.Empty())
        return;
    if (LumoDriverTrailer* trailer = MakerTrailer(copy)) {
        SetTrailerRequestWord(*trailer, 3);
        Printer.SetLumoDriver(true);
    } else {
        Printer.SetLumoDriver(false);
    }
    const SIZE oldPaper = Printer.GetPaperSize();
    const int oldOrientation = Printer.GetDevMode().dmOrientation;
    if (!ShowPrinterProperties(Host ? Host->GetHandle() : nullptr, copy.Get(), copy.Size(), Printer.GetSetup().DeviceName.c_str()))
        return;
    Printer.SetDevMode(copy);
    const int orientation = Printer.GetDevMode().dmOrientation;
    if (orientation != oldOrientation) {
        SwapAxes();
        SetCheck(PortraitRadio, orientation == DMORIENT_PORTRAIT);
        SetCheck(LandscapeRadio, orientation != DMORIENT_PORTRAIT);
    }
    Landscape = orientation == DMORIENT_LANDSCAPE;
    // The paper the driver's dialog set becomes the list's selection, a
    // custom entry with the dialog's size, as when the list is filled:
    // Finish binds the label to the selected entry, which would otherwise
    // put back the size the entry had before (a label printer's fresh
    // paper in place of the one just set).
    SelectCurrentPaper(&Printer.GetDevMode());
    const SIZE paper = Printer.GetPaperSize();
    if (std::abs(paper.cx - oldPaper.cx) > 2 || std::abs(paper.cy - oldPaper.cy) > 2) {
        TransferGeometry(0);
        Transfer->LabelWidth = PaperValue(paper.cx, ResolutionX);
        Transfer->LabelHeight = PaperValue(paper.cy, ResolutionY);
        ShowGeometry();
    }
    ReadExtents(false);
    SetLabelSizeBounds(true);
    if (PaperPreview)
        PaperPreview->SetSize(Transfer->LabelWidth.GetIntValue(), Transfer->LabelHeight.GetIntValue());
}

void TBaseLabelDlg::FillPaperList()
{
    if (Printer.CopyDevMode().Empty() || Printer.GetSetup().DeviceName.empty()) {
        ClearPaperList();
        return;
    }
    ReadPrinterSettings();
    ReadPrinterMetrics();
    const DEVMODE* current = Printer.GetSetup().GetDevMode();
    ReadDriverPapers(current);
    // A printer without a paper of the device mode's size (and no custom
    // sizes) prints on a paper of its own: that entry is the selection, and
    // the page says that the label is fitted to it.
    POINT printed{};
    bool other = false;
    if (const TDevModeBuffer mode = Printer.CopyDevMode(); current && !mode.Empty() &&
                                                           !IsLumoDriverDevMode(mode.Get(), mode.Size())) {
        TLumoPrintDC dc(Printer.GetSetup().DriverName.c_str(), Printer.GetSetup().DeviceName.c_str(),
                        Printer.GetSetup().OutputName.c_str(), mode.Get());
        other = mode.Get() && PrintsOtherPaper(dc, *mode.Get(), mode.Size(), printed);
    }
    SelectCurrentPaper(current, other ? &printed : nullptr);
    ReadRotationAndFeed();
    Enable(TwoSidesBox, false);
    Show(TwoSidesBox, false);
    if (PreviewLabel)
        UpdateGeometry();
}

void TBaseLabelDlg::ClearPaperList()
{
    // No printer bound: no paper list, and the label keeps its own paper
    // and label sizes; the lengths stay within the usual extents.
    Papers.clear();
    PaperSelection = -1;
    if (PaperCombo)
        PaperCombo->ClearList();
    MinExtent = SIZE{100, 100};
    MaxExtent = SIZE{14140, 14140};
    if (PaperWidthEdit)
        PaperWidthEdit->SetRange(MinExtent.cx * 0.01, MaxExtent.cx * 0.01);
    if (PaperHeightEdit)
        PaperHeightEdit->SetRange(MinExtent.cy * 0.01, MaxExtent.cy * 0.01);
}

void TBaseLabelDlg::ReadPrinterSettings()
{
    TBaseLabelDlgXfer& x = *Transfer;
    TDevModeBuffer dm = Printer.CopyDevMode();
    // A custom paper without a size takes the printable size of the device.
    if (dm.Get()->dmPaperSize == DMPAPER_USER && dm.Get()->dmPaperWidth < 2 && dm.Get()->dmPaperLength < 2) {
        TLumoPrintDC dc(Printer.GetSetup().DriverName.c_str(), Printer.GetSetup().DeviceName.c_str(),
                        Printer.GetSetup().OutputName.c_str(), nullptr);
        if (dc.GetHDC()) {
            dm.Get()->dmPaperLength = short(GetDeviceCaps(dc.GetHDC(), VERTSIZE) * 10);
            dm.Get()->dmPaperWidth = short(GetDeviceCaps(dc.GetHDC(), HORZSIZE) * 10);
            dm.Get()->dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
            Printer.SetDevMode(dm);
        }
    }
    if (LumoDriverTrailer* trailer = MakerTrailer(dm)) {
        SetTrailerRequestWord(*trailer, 3);
        Printer.SetDevMode(dm);
        Printer.SetLumoDriver(true);
    } else {
        Printer.SetLumoDriver(false);
    }
    Landscape = Printer.GetDevMode().dmOrientation == DMORIENT_LANDSCAPE;
    x.Landscape = Landscape;
    x.Portrait = !Landscape;
    SetCheck(LandscapeRadio, Landscape);
    SetCheck(PortraitRadio, !Landscape);
}

void TBaseLabelDlg::ReadPrinterMetrics()
{
    TBaseLabelDlgXfer& x = *Transfer;
    // Resolution, printable area and the driver's capabilities.
    {
        TLumoPrintDC dc(Printer.GetSetup().DriverName.c_str(), Printer.GetSetup().DeviceName.c_str(),
                        Printer.GetSetup().OutputName.c_str(), Printer.GetSetup().GetDevMode());
        if (dc.GetHDC()) {
            ResolutionX = GetDeviceCaps(dc.GetHDC(), LOGPIXELSX);
            ResolutionY = GetDeviceCaps(dc.GetHDC(), LOGPIXELSY);
            TransferGeometry(0);
            x.LabelHeight.ChangeRes(ResolutionY);
            x.LabelWidth.ChangeRes(ResolutionX);
            ReadPrintableArea();
        }
        RefreshPrinterCapabilities();
    }
    ReadExtents(true);
    LimitPaperEdits();
}

void TBaseLabelDlg::ReadDriverPapers(const DEVMODE* current)
{
    const char* device = Printer.GetSetup().DeviceName.c_str();
    const char* port = Printer.GetSetup().OutputName.c_str();
    const int ids = DeviceCapabilities(device, port, DC_PAPERS, nullptr, current);
    const int names = DeviceCapabilities(device, port, DC_PAPERNAMES, nullptr, current);
    const int count = std::min(ids, names);
    Papers.clear();
    if (count < 1 || count > 4096) {
        TSetupPaper p;
        p.Id = uint16_t(current ? current->dmPaperSize : DMPAPER_USER);
        p.Width = current ? current->dmPaperWidth : 0;
        p.Height = current ? current->dmPaperLength : 0;
        p.Name = "Custom";
        Papers.push_back(p);
    } else {
        std::vector<char> idBytes(size_t(std::max(ids, count)) * 2 + 2);
        std::vector<char> sizeBytes(size_t(std::max(ids, count)) * 8 + 8);
        std::vector<char> nameBytes(size_t(std::max(names, count)) * 64 + 64);
        DeviceCapabilities(device, port, DC_PAPERS, idBytes.data(), current);
        DeviceCapabilities(device, port, DC_PAPERSIZE, sizeBytes.data(), current);
        DeviceCapabilities(device, port, DC_PAPERNAMES, nameBytes.data(), current);
        for (int i = 0; i < count; ++i) {
            TSetupPaper p;
            p.Id = ReadLE16(reinterpret_cast<const BYTE*>(idBytes.data()) + i * 2);
            p.Width = int32_t(ReadLE32(reinterpret_cast<const BYTE*>(sizeBytes.data()) + i * 8));
            p.Height = int32_t(ReadLE32(reinterpret_cast<const BYTE*>(sizeBytes.data()) + i * 8 + 4));
            p.Name.assign(nameBytes.data() + i * 64, strnlen(nameBytes.data() + i * 64, 64));
            Papers.push_back(p);
        }
    }
    // Sizes near the standard size of a paper id are the standard size.
    for (TSetupPaper& p : Papers) {
        int w = 0, h = 0;
        if (p.Id >= 1 && p.Id <= 40 && StandardPaperSize(p.Id, w, h)) {
            if (std::abs(p.Width - w) < 10)
                p.Width = w;
            if (std::abs(p.Height - h) < 10)
                p.Height = h;
        }
    }
    if (PaperCombo) {
        PaperCombo->ClearList();
        for (const TSetupPaper& p : Papers)
            PaperCombo->AddString(p.Name.c_str());
    }
}

void TBaseLabelDlg::SelectCurrentPaper(const DEVMODE* current, const POINT* printed)
{
    TBaseLabelDlgXfer& x = *Transfer;
    PaperSelection = -1;
    for (size_t i = 0; printed && i < Papers.size(); ++i)
        if (std::abs(Papers[i].Width - printed->x) <= 10 && std::abs(Papers[i].Height - printed->y) <= 10) {
            PaperSelection = int(i);
            break;
        }
    // Among the entries of the device mode's paper id (a queue lists every
    // paper that is no standard one under the user id): the one of its
    // size, else the paper of the label's size the list may end with, else
    // the first.
    int ofSize = -1, editable = -1, first = -1;
    for (size_t i = 0; current && i < Papers.size(); ++i) {
        if (Papers[i].Id != uint16_t(current->dmPaperSize))
            continue;
        if (first < 0)
            first = int(i);
        if (ofSize < 0 && std::abs(Papers[i].Width - current->dmPaperWidth) <= 10 &&
            std::abs(Papers[i].Height - current->dmPaperLength) <= 10)
            ofSize = int(i);
        if (editable < 0 && IsEditableCustom(int(i)))
            editable = int(i);
    }
    if (PaperSelection < 0)
        PaperSelection = ofSize >= 0 ? ofSize : editable >= 0 ? editable : first;
    if (PaperFitNote) {
        std::string note;
        if (printed)
            LoadStringById(nullptr, msg::PaperOfLabelNotOffered, note);
        PaperFitNote->SetText(note.c_str());
        Show(PaperFitNote, printed != nullptr);
    }
    if (PaperSelection >= 0) {
        TSetupPaper& p = Papers[size_t(PaperSelection)];
        if (IsCustomEntry(PaperSelection) && current && !printed) {
            p.Width = current->dmPaperWidth;
            p.Height = current->dmPaperLength;
        }
        int32_t w = p.Width, h = p.Height;
        if (Landscape && !Printer.IsPaperRotated())
            std::swap(w, h);
        TransferGeometry(0);
        x.PaperWidth = PaperValue(w, ResolutionX);
        x.PaperHeight = PaperValue(h, ResolutionY);
        if (NewLabel && (Printer.IsLumoDriver() || IsCustomEntry(PaperSelection))) {
            x.LabelWidth.Setup(UnitType, x.PaperWidth.GetIntValue() - x.Left.GetIntValue() - x.Right.GetIntValue(),
                               ResolutionX);
            x.LabelHeight.Setup(UnitType,
                                x.PaperHeight.GetIntValue() - x.Top.GetIntValue() - x.Bottom.GetIntValue(),
                                ResolutionY);
        }
    } else if (!Papers.empty()) {
        PaperSelection = 0;
    }
    if (PaperCombo)
        PaperCombo->SetSelIndex(PaperSelection);
    if (PaperSelection >= 0 && Papers[size_t(PaperSelection)].Id < DMPAPER_USER) {
        x.CustomPaper = 0;
        x.PaperFromList = 1;
        SetCheck(CustomPaperRadio, false);
        SetCheck(PaperFromListRadio, true);
    }
    ShowGeometry();
    UpdatePaperModeRadios();
    if (PaperPreview)
        PaperPreview->SetSize(x.PaperWidth.GetIntValue(), x.PaperHeight.GetIntValue());
}

void TBaseLabelDlg::ReadRotationAndFeed()
{
    TBaseLabelDlgXfer& x = *Transfer;
    const bool maker = Printer.IsLumoDriver();
    int driverRotation = -1;
    if (maker) {
        TLumoPrintDC dc(Printer.GetSetup().DriverName.c_str(), Printer.GetSetup().DeviceName.c_str(),
                        Printer.GetSetup().OutputName.c_str(), Printer.GetSetup().GetDevMode());
        driverRotation = dc.GetHDC() ? TSVisor::QueryParameterOnDC(dc.GetHDC(), Printer, 304) : -1;
        RotationSupported = driverRotation != -1;
        FeedMode = dc.GetHDC() ? TSVisor::QueryParameterOnDC(dc.GetHDC(), Printer, 291) : -1;
    } else if (IsMaxCm200Printer(Printer.GetSetup().DeviceName)) {
        RotationSupported = true;
        FeedMode = 1;
    } else {
        RotationSupported = false;
        FeedMode = -1;
    }
    const bool own = OwnSettingsRadio ? OwnSettingsRadio->IsChecked() : x.OwnSettings != 0;
    if (!own) {
        Rotated = maker && RotationSupported ? std::max(driverRotation, 0) : 0;
        Enable(RotateBox, false);
        SetCheck(RotateBox, Rotated == 1);
    } else if (maker && RotationSupported) {
        const int c = std::max(driverRotation, 0);
        Enable(RotateBox, true);
        if (NewLabel)
            Rotated = DeskTop.KeepDriverRotationForNewLabels ? c : (FeedMode == 1 ? 1 : 0);
        else if (Filling)
            Rotated = c;
        else
            Rotated = RotateBox ? (RotateBox->IsChecked() ? 1 : 0) : x.Rotate;
        SetCheck(RotateBox, Rotated == 1);
        if (c != Rotated) {
            SetRotate180(Rotated);
            TransferGeometry(0);
            std::swap(x.Left, x.Right);
            std::swap(x.Top, x.Bottom);
            ShowGeometry();
        }
    } else {
        Rotated = 0;
        SetCheck(RotateBox, false);
        Enable(RotateBox, false);
    }
    x.Rotate = uint16_t(Rotated);
    if (Layout) {
        Layout->SetState(Rotated, Landscape);
        Layout->SetFeedMode(FeedMode);
    }
}

void TBaseLabelDlg::UpdatePaperModeRadios()
{
    if (Papers.empty())
        return;
    const int paper = SelectedPaper();
    if (!Printer.HasLargePaperIds() || !IsEditableCustom(paper)) {
        Transfer->CustomPaper = 0;
        Transfer->PaperFromList = 1;
        SetCheck(CustomPaperRadio, false);
        SetCheck(PaperFromListRadio, true);
        Enable(CustomPaperRadio, false);
        Enable(PaperFromListRadio, false);
    } else {
        Enable(CustomPaperRadio, true);
        Enable(PaperFromListRadio, true);
    }
    PaperModeChanged();
}

void TBaseLabelDlg::PaperModeChanged()
{
    TBaseLabelDlgXfer& x = *Transfer;
    if (CustomPaperRadio)
        x.CustomPaper = CustomPaperRadio->IsChecked() ? 1 : 0;
    if (PaperFromListRadio)
        x.PaperFromList = PaperFromListRadio->IsChecked() ? 1 : 0;
    TransferGeometry(0);
    if (x.CustomPaper) {
        if (SelectedPaper() < 0) {
            for (size_t i = 0; i < Papers.size(); ++i)
                if (IsCustomEntry(int(i))) {
                    PaperSelection = int(i);
                    if (PaperCombo)
                        PaperCombo->SetSelIndex(PaperSelection);
                    break;
                }
        }
        Enable(PaperCombo, Papers.size() >= 2);
        Enable(RightEdit, true);
        Enable(BottomEdit, true);
        // The margin after the labels is what the paper leaves over.
        const auto setRest = [this](TUnit& rest, const TUnit& paper, const TUnit& size, const TUnit& gap,
                                    const TUnit& before, int32_t count, int resolution) {
            const int64_t value = int64_t(paper.GetIntValue()) -
                                  (int64_t(size.GetIntValue()) * count + int64_t(gap.GetIntValue()) * (count - 1)) -
                                  before.GetIntValue();
            if (std::llabs(value - rest.GetIntValue()) > 10)
                rest.Setup(UnitType, int(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)), resolution);
        };
        setRest(x.Right, x.PaperWidth, x.LabelWidth, x.GapX, x.Left, x.Across, ResolutionX);
        setRest(x.Bottom, x.PaperHeight, x.LabelHeight, x.GapY, x.Top, x.Down, ResolutionY);
    } else {
        Enable(RightEdit, false);
        Enable(BottomEdit, false);
        x.Right.Setup(UnitType, 0, ResolutionX);
        x.Bottom.Setup(UnitType, 0, ResolutionY);
        Enable(PaperCombo, true);
    }
    ShowGeometry();
    TakePaperSize();
}

void TBaseLabelDlg::TakePaperSize()
{
    TBaseLabelDlgXfer& x = *Transfer;
    const int paper = SelectedPaper();
    if (paper >= 0) {
        int32_t w = Papers[size_t(paper)].Width, h = Papers[size_t(paper)].Height;
        if (Landscape && !Printer.IsPaperRotated())
            std::swap(w, h);
        TransferGeometry(0);
        x.PaperWidth = PaperValue(w, ResolutionX);
        x.PaperHeight = PaperValue(h, ResolutionY);
        ShowGeometry();
    }
    const bool onPaperPage = HostKind == WizardHost && GetCurrentPage() == PagePaper;
    TWindow* statics[4] = {};
    if (Host) {
        const int ids[4] = {IdGapsNote, IdCountsNote, IdPaperHeightNote, IdPaperWidthNote};
        for (int i = 0; i < 4; ++i)
            statics[i] = Host->GetDlgItem(ids[i]);
    }
    if (IsEditableCustom(paper) && !x.CustomPaper) {
        Enable(PaperWidthEdit, true);
        Enable(PaperHeightEdit, true);
        if (onPaperPage) {
            Show(PaperWidthEdit, true);
            Show(PaperHeightEdit, true);
            for (TWindow* w : statics)
                Show(w, true);
        }
    } else {
        Enable(PaperWidthEdit, false);
        Enable(PaperHeightEdit, false);
        const bool show = !x.CustomPaper && onPaperPage;
        if (x.CustomPaper || onPaperPage) {
            Show(PaperWidthEdit, show);
            Show(PaperHeightEdit, show);
            for (TWindow* w : statics)
                Show(w, show);
        }
    }
    FitLayoutToPaper();
}

void TBaseLabelDlg::PaperSelected()
{
    if (PaperCombo)
        PaperSelection = PaperCombo->GetSelIndex();
    UpdatePaperModeRadios();
    TBaseLabelDlgXfer& x = *Transfer;
    const int paper = SelectedPaper();
    if (paper >= 0) {
        TransferGeometry(0);
        if (x.Across == 1 && x.Down == 1) {
            int32_t w = Papers[size_t(paper)].Width, h = Papers[size_t(paper)].Height;
            if (Landscape)
                std::swap(w, h);
            x.LabelWidth = PaperValue(w, ResolutionX);
            x.LabelHeight = PaperValue(h, ResolutionY);
            ShowGeometry();
        }
    }
    FitLayoutToPaper();
    if (PaperPreview)
        PaperPreview->SetSize(x.PaperWidth.GetIntValue(), x.PaperHeight.GetIntValue());
}

void TBaseLabelDlg::PaperSizeEdited()
{
    TBaseLabelDlgXfer& x = *Transfer;
    const bool editsOff = (PaperWidthEdit && !PaperWidthEdit->IsWindowEnabled()) ||
                          (PaperHeightEdit && !PaperHeightEdit->IsWindowEnabled());
    if ((editsOff && !x.CustomPaper) || SelectedPaper() < 0)
        return;
    if (!PaperWidthEdit && !PaperHeightEdit && !x.CustomPaper && !IsEditableCustom(SelectedPaper()))
        return;
    TransferGeometry(0);
    // The entry's size in 0.1 mm, rounded as a centimetre value of 300 dpi.
    const auto tenths = [](const TUnit& u) {
        TUnit cm = u;
        cm.ConvertTo(TUnit::Centimetres);
        return int32_t(cm.Value * 100 + 0.5);
    };
    int32_t w = tenths(x.PaperWidth), h = tenths(x.PaperHeight);
    if (Landscape)
        std::swap(w, h);
    TSetupPaper& p = Papers[size_t(SelectedPaper())];
    p.Width = w;
    p.Height = h;
    FitLayoutToPaper();
    if (PaperPreview)
        PaperPreview->SetSize(x.PaperWidth.GetIntValue(), x.PaperHeight.GetIntValue());
}

void TBaseLabelDlg::SwapAxes()
{
    TransferGeometry(0);
    TBaseLabelDlgXfer& x = *Transfer;
    std::swap(x.LabelWidth, x.LabelHeight);
    std::swap(x.Left, x.Top);
    std::swap(x.Right, x.Bottom);
    std::swap(x.GapX, x.GapY);
    std::swap(x.Across, x.Down);
    std::swap(x.RadiusX, x.RadiusY);
    ShowGeometry();
}

void TBaseLabelDlg::SetOrientation(int orientation)
{
    TDevModeBuffer dm = Printer.CopyDevMode();
    if (dm.Empty() || dm.Get()->dmOrientation == orientation)
        return;
    SwapAxes();
    dm.Get()->dmOrientation = short(orientation);
    if (Printer.IsPaperRotated())
        std::swap(dm.Get()->dmPaperLength, dm.Get()->dmPaperWidth);
    Landscape = orientation == DMORIENT_LANDSCAPE;
    Transfer->Landscape = Landscape;
    Transfer->Portrait = !Landscape;
    Printer.SetDevMode(dm);
    const int paper = SelectedPaper();
    if (paper >= 0) {
        int32_t w = Papers[size_t(paper)].Width, h = Papers[size_t(paper)].Height;
        if (Landscape)
            std::swap(w, h);
        TransferGeometry(0);
        Transfer->PaperWidth = PaperValue(w, ResolutionX);
        Transfer->PaperHeight = PaperValue(h, ResolutionY);
        ShowGeometry();
    }
    ReadExtents(false);
    LimitPaperEdits();
    SetLabelSizeBounds(false);
    DrawPreview(false, std::string());
    if (IsLumoDriverDevMode(dm.Get(), dm.Size())) {
        TLumoPrintDC dc(Printer.GetSetup().DriverName.c_str(), Printer.GetSetup().DeviceName.c_str(),
                        Printer.GetSetup().OutputName.c_str(), dm.Get());
        FeedMode = dc.GetHDC() ? TSVisor::QueryParameterOnDC(dc.GetHDC(), Printer, 291) : -1;
    } else {
        FeedMode = IsMaxCm200Printer(Printer.GetSetup().DeviceName) ? 1 : -1;
    }
    if (Layout)
        Layout->SetFeedMode(FeedMode);
}

void TBaseLabelDlg::OrientationClicked(bool landscape)
{
    SetOrientation(landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT);
    if (PaperPreview)
        PaperPreview->SetLandscape(landscape);
    if (Layout) {
        Layout->SetLandscape(landscape);
        Layout->Invalidate();
    }
}

void TBaseLabelDlg::Rotate180Clicked()
{
    Rotated = RotateBox && RotateBox->IsChecked() ? 1 : 0;
    Transfer->Rotate = uint16_t(Rotated);
    if (Layout) {
        Layout->SetRotated(Rotated);
        Layout->Invalidate();
    }
    SetRotate180(Rotated);
}

void TBaseLabelDlg::UpdateGeometry()
{
    if (Skip())
        return;
    TransferGeometry(0);
    TBaseLabelDlgXfer& x = *Transfer;
    const int32_t lw = x.LabelWidth.GetIntValue(), lh = x.LabelHeight.GetIntValue();
    if (x.CustomPaper) {
        int64_t nw = Needed(x.Left.GetIntValue(), x.Right.GetIntValue(), lw, x.GapX.GetIntValue(), x.Across);
        int64_t nh = Needed(x.Top.GetIntValue(), x.Bottom.GetIntValue(), lh, x.GapY.GetIntValue(), x.Down);
        DoesNotFit = false;
        const int paper = SelectedPaper();
        if (paper >= 0) {
            if (IsCustomEntry(paper)) {
                const int64_t cw = std::clamp<int64_t>(nw, int64_t(MinExtent.cx) * 10, int64_t(MaxExtent.cx) * 10);
                const int64_t ch = std::clamp<int64_t>(nh, int64_t(MinExtent.cy) * 10, int64_t(MaxExtent.cy) * 10);
                DoesNotFit = cw != nw || ch != nh;
                nw = cw;
                nh = ch;
                // A gap may grow until the row fills the largest paper.
                const auto gapRange = [](TUnitEdit* edit, int64_t extent, int64_t margins, int64_t size,
                                         int32_t count) {
                    if (count > 1 && edit) {
                        const int64_t gap = std::max<int64_t>((extent * 10 - margins - size * count) / (count - 1), 10);
                        edit->SetRange(0, double(gap) * 0.001);
                    }
                };
                gapRange(GapXEdit, MaxExtent.cx, int64_t(x.Left.GetIntValue()) + x.Right.GetIntValue(), lw, x.Across);
                gapRange(GapYEdit, MaxExtent.cy, int64_t(x.Top.GetIntValue()) + x.Bottom.GetIntValue(), lh, x.Down);
                x.PaperWidth.Setup(UnitType, int(nw), ResolutionX);
                x.PaperHeight.Setup(UnitType, int(nh), ResolutionY);
                ShowGeometry();
            } else {
                DoesNotFit = x.PaperWidth.GetIntValue() < nw || x.PaperHeight.GetIntValue() < nh;
            }
        }
    } else {
        const int64_t nw = int64_t(lw) * x.Across + x.Left.GetIntValue() + int64_t(x.GapX.GetIntValue()) * (x.Across - 1);
        const int64_t nh = int64_t(lh) * x.Down + x.Top.GetIntValue() + int64_t(x.GapY.GetIntValue()) * (x.Down - 1);
        DoesNotFit = x.PaperWidth.GetIntValue() < nw || x.PaperHeight.GetIntValue() < nh;
    }
    DrawPreview(false, std::string());
    if (!(StockLinkBox && StockLinkBox->IsChecked())) {
        Enable(GapXEdit, x.Across > 1);
        Enable(GapYEdit, x.Down > 1);
    }
    if (PaperPreview)
        PaperPreview->SetSize(x.PaperWidth.GetIntValue(), x.PaperHeight.GetIntValue());
}

namespace {

// One direction of a layout: the labels' size, the margin before them, the
// margin after them (custom paper only, else 0), the gap between two labels
// and how many labels stand in a row.
struct TLayoutAxis {
    int64_t Size, Before, After, Gap, Count;

    int64_t Needed() const { return Before + After + Size + (Size + Gap) * (Count - 1); }

    // One fitting round in `room`: the gap gives way first, then one label
    // of the row, then the margin after, the margin before, and last the
    // labels' size.
    void GiveWay(int64_t room)
    {
        if (Gap > 0 && Count > 1) {
            Gap = std::max<int64_t>((room - Size * Count - Before - After) / (Count - 1), 0);
        } else if (Count > 1) {
            --Count;
            if (Count == 1)
                Gap = 0;
        } else if (After > 0) {
            After = std::max<int64_t>(room - Size - Before, 0);
        } else if (Before > 0) {
            Before = std::max<int64_t>(room - Size - After, 0);
        } else {
            Size = room - Before - After;
        }
    }
};

} // namespace

TFitResult FitLayoutRounds(TBaseLabelDlgXfer& x, int64_t W, int64_t H, int unitType, int resX, int resY)
{
    TFitResult result;
    const bool custom = x.CustomPaper != 0;
    TLayoutAxis across{x.LabelWidth.GetIntValue(), x.Left.GetIntValue(), custom ? x.Right.GetIntValue() : 0,
                       x.GapX.GetIntValue(), ClampCount(x.Across)};
    TLayoutAxis down{x.LabelHeight.GetIntValue(), x.Top.GetIntValue(), custom ? x.Bottom.GetIntValue() : 0,
                     x.GapY.GetIntValue(), ClampCount(x.Down)};
    bool changed = false;
    int64_t prevW = -1, prevH = -1, nw = 0, nh = 0;
    for (;;) {
        nw = across.Needed();
        nh = down.Needed();
        if ((W + 5 >= nw && H + 5 >= nh) || (nw == prevW && nh == prevH))
            break;
        prevW = nw;
        prevH = nh;
        if (W + 5 < nw) {
            changed = true;
            across.GiveWay(W);
        }
        if (H + 5 < nh) {
            changed = true;
            down.GiveWay(H);
        }
    }
    result.DoesNotFit = W + 5 < nw || H + 5 < nh;
    result.Changed = changed;
    if (!changed)
        return result;
    const auto set = [&](TUnit& u, int64_t v, int res) {
        if (u.GetIntValue() != v)
            u.Setup(unitType, int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)), res);
    };
    const auto store = [&](const TLayoutAxis& a, TUnit& size, TUnit& before, TUnit& after, TUnit& gap,
                           int32_t& count, int res) {
        set(size, a.Size, res);
        set(before, a.Before, res);
        if (custom)
            set(after, a.After, res);
        set(gap, a.Gap, res);
        count = int32_t(a.Count);
    };
    store(across, x.LabelWidth, x.Left, x.Right, x.GapX, x.Across, resX);
    store(down, x.LabelHeight, x.Top, x.Bottom, x.GapY, x.Down, resY);
    return result;
}

void TBaseLabelDlg::FitLayoutToPaper()
{
    TransferGeometry(0);
    TBaseLabelDlgXfer& x = *Transfer;
    const TFitResult fit = FitLayoutRounds(x, x.PaperWidth.GetIntValue(), x.PaperHeight.GetIntValue(), UnitType,
                                           ResolutionX, ResolutionY);
    DoesNotFit = fit.DoesNotFit;
    if (fit.Changed)
        ShowGeometry();
}

// ---------------------------------------------------------------- stocks

void TBaseLabelDlg::ChosenStock(std::string& category, std::string& name) const
{
    category = ComboText(StockCategoryCombo, Transfer->StockCategory);
    name = ComboText(StockNameCombo, Transfer->StockName);
    if (category == Str(AllCategoriesString)) {
        const int line = StockNameCombo ? StockNameCombo->GetSelIndex() : Transfer->StockName.GetSelIndex();
        if (line >= 0 && line < int(StockList.size())) {
            category = StockList[size_t(line)].Category;
            name = StockList[size_t(line)].Name;
        }
    }
}

void TBaseLabelDlg::FillStockCombo(TComboBox* combo, const std::string& category, bool listMode)
{
    if (AcquireStockManager() != 0)
        return;
    TIStockManagerProxy server(*StockManagerProxy);
    TComboBoxData& data = listMode ? Transfer->StockCategory : Transfer->StockName;
    const std::string noStock = Str(NoStockString), all = Str(AllCategoriesString);
    if (listMode) {
        std::string list = StockNameListEntry(noStock) + StockNameListEntry(all);
        std::string more;
        try {
            if (server.GetStockList(more) == 0)
                list += more;
        } catch (const std::exception&) {
        }
        const std::string current = combo ? (combo->GetSelIndex() >= 0 ? combo->GetText() : std::string())
                                           : data.GetSelection();
        data.Clear();
        if (combo)
            combo->ClearList();
        for (const std::string& name : ReadStockNameList(list)) {
            data.AddString(name);
            if (combo)
                combo->AddString(name.c_str());
        }
        int select = 0;
        if (!current.empty())
            for (int i = 0; i < data.Count(); ++i)
                if (strncasecmp(data.GetStrings()[size_t(i)].c_str(), current.c_str(), current.size()) == 0) {
                    select = i;
                    break;
                }
        data.Select(select);
        if (combo)
            combo->SetSelIndex(select);
        return;
    }
    // The stock combo of a category (all categories for 9094 or none).
    TStockListData noted;
    {
        const int line = combo ? combo->GetSelIndex() : data.GetSelIndex();
        if (line >= 0 && line < int(StockList.size()))
            noted = StockList[size_t(line)];
    }
    StockList.clear();
    StockList.push_back(TStockListData{std::string(), noStock});
    const bool allMode = category == all || category.empty();
    const auto addCategory = [&](const std::string& c) {
        std::string list;
        try {
            if (server.GetStockInfo(c, list) != 0)
                return;
        } catch (const std::exception&) {
            return;
        }
        for (const std::string& name : ReadStockNameList(list))
            StockList.push_back(TStockListData{c, name});
    };
    if (allMode) {
        for (const std::string& c : Transfer->StockCategory.GetStrings())
            if (c != category)
                addCategory(c);
    } else {
        addCategory(category);
    }
    const auto display = [&](const TStockListData& e) {
        return allMode && !e.Category.empty() ? e.Name + " (" + e.Category + ")" : e.Name;
    };
    const std::string current = combo ? (combo->GetSelIndex() >= 0 ? combo->GetText() : std::string())
                                       : data.GetSelection();
    data.Clear();
    if (combo)
        combo->ClearList();
    for (size_t i = 0; i < StockList.size(); ++i) {
        data.AddStringItem(display(StockList[i]), i);
        if (combo)
            combo->SetItemData(combo->AddString(display(StockList[i]).c_str()), i);
    }
    int select = -1;
    if (!current.empty()) {
        const std::string wanted = !noted.Category.empty() && !noted.Name.empty() ? display(noted) : current;
        for (int i = 0; i < data.Count(); ++i)
            if (data.GetStrings()[size_t(i)].compare(0, wanted.size(), wanted) == 0) {
                select = i;
                break;
            }
    }
    if (select < 0)
        select = 0;
    data.Select(select);
    if (combo)
        combo->SetSelIndex(select);
}

void TBaseLabelDlg::StockCategoryChanged()
{
    const std::string text = ComboText(StockCategoryCombo, Transfer->StockCategory);
    if (text == Str(NoStockString)) {
        Transfer->StockName.Clear();
        if (StockNameCombo) {
            StockNameCombo->ClearList();
            StockNameCombo->EnableWindow(false);
        }
        SetCheck(StockLinkBox, false);
        Enable(StockLinkBox, false);
        Transfer->StockLink = 0;
        StockPending = false;
        StockChanged();
    } else if (text == LastCategoryText) {
        StockChanged();
    } else {
        Enable(StockNameCombo, true);
        FillStockCombo(StockNameCombo, text, false);
        StockChanged();
    }
    LastCategoryText = text;
}

void TBaseLabelDlg::StockChanged()
{
    if (AcquireStockManager() != 0)
        return;
    const std::string category = ComboText(StockCategoryCombo, Transfer->StockCategory);
    const std::string stock = ComboText(StockNameCombo, Transfer->StockName);
    if (stock == LastStockText && category == LastStockCategory)
        return;
    LastStockText = stock;
    LastStockCategory = category;
    if (stock == Str(NoStockString) || stock.empty()) {
        SetCheck(StockLinkBox, false);
        Enable(StockLinkBox, false);
        Transfer->StockLink = 0;
        ShowStockSummary(std::string());
        DrawPreview(false, std::string());
        return;
    }
    Enable(StockLinkBox, true);
    std::string c, n, text;
    ChosenStock(c, n);
    if (!FetchStockDefinition(c, n, false, text))
        return;
    StockPending = true;
    ShowStockSummary(text);
    DrawPreview(true, text);
}

void TBaseLabelDlg::StockManagerClicked()
{
    if (HostKind == WizardHost || HostKind == MultiPageHost)
        RunStockManagement(Host ? HandleToLong(Host->GetHandle()) : 0);
    const std::string read = ComboText(StockCategoryCombo, Transfer->StockCategory);
    if (StockCategoryCombo)
        StockCategoryCombo->ClearList();
    Transfer->StockCategory.Clear();
    FillStockCombo(StockCategoryCombo, std::string(), true);
    if (!read.empty()) {
        for (int i = 0; i < Transfer->StockCategory.Count(); ++i)
            if (strncasecmp(Transfer->StockCategory.GetStrings()[size_t(i)].c_str(), read.c_str(), read.size()) == 0) {
                Transfer->StockCategory.Select(i);
                if (StockCategoryCombo)
                    StockCategoryCombo->SetSelIndex(i);
                break;
            }
    }
    LastCategoryText.clear();
    LastStockText.clear();
    StockCategoryChanged();
}

void TBaseLabelDlg::ApplyStockClicked()
{
    if (AcquireStockManager() != 0)
        return;
    std::string category, name;
    ChosenStock(category, name);
    if (name == Str(NoStockString)) {
        SetCheck(StockLinkBox, false);
        Enable(StockLinkBox, false);
        return;
    }
    Enable(StockLinkBox, true);
    std::string text, devMode, picture;
    if (FetchStockDefinition(category, name, true, text, &devMode, &picture)) {
        CompanionPicture = picture;
        ApplyStockDefinition(text);
        CompanionPicture.clear();
        Enable(StockApplyButton, false);
        Show(StockApplyButton, false);
        Show(StockTextStatic, false);
    }
    DeleteStockCompanionFile(devMode);
    DeleteStockCompanionFile(picture);
}

void TBaseLabelDlg::StockLinkClicked()
{
    TWindow* focused = StockLinkBox && StockLinkBox->GetHandle() && GetFocus() == StockLinkBox->GetHandle()
                           ? StockLinkBox
                           : nullptr;
    if (GetCurrentPage() == PagePaper && HostKind == WizardHost)
        return;
    const bool checked = StockLinkBox ? StockLinkBox->IsChecked() : Transfer->StockLink != 0;
    if (checked) {
        if (!StockManagerProxy && AcquireStockManager() != 0) {
            SetCheck(StockLinkBox, false);
            Transfer->StockLink = 0;
            return;
        }
        std::string category, name, text;
        ChosenStock(category, name);
        if (!FetchStockDefinition(category, name, false, text)) {
            SetCheck(StockLinkBox, false);
            Transfer->StockLink = 0;
            return;
        }
        ApplyStockLink(text);
        LinkedStockText = text;
    } else {
        ApplyStockLink(std::string());
    }
    if (focused)
        focused->SetFocus();
}

void TBaseLabelDlg::ApplyStockLink(const std::string& text)
{
    const bool checked = StockLinkBox ? StockLinkBox->IsChecked() : Transfer->StockLink != 0;
    if (HostKind == MultiPageHost) {
        // The printer-settings radios: a linked stock with printer settings
        // of its own decides them.
        const TStockDefinitionText d(text);
        const bool stockSettings = checked && d.Int("HasPrnSettings", 0) != 0 && (d.Flags(0) & StockFlagPrinterSettings);
        if (stockSettings) {
            SetCheck(OwnSettingsRadio, true);
            SetCheck(NotOwnSettingsRadio, false);
        } else if (checked) {
            Enable(OwnSettingsRadio, true);
            Enable(NotOwnSettingsRadio, true);
        } else if (DefaultPrinterBox && DefaultPrinterBox->IsChecked()) {
            Enable(OwnSettingsRadio, false);
            SetCheck(OwnSettingsRadio, false);
            SetCheck(NotOwnSettingsRadio, true);
        }
        if (OwnSettingsRadio)
            OwnSettingsRadio->SetWindowText(Str(stockSettings ? 9107 : 9106).c_str());
    }
    if (checked) {
        const int flags = TStockDefinitionText(text).Flags(0);
        EnableLayoutControls(false);
        if (!(flags & StockFlagPrinter)) {
            Enable(PrinterCombo, true);
            Enable(PropertiesButton, true);
            Enable(DefaultPrinterBox, false);
            Enable(TwoSidesBox, false);
            Show(TwoSidesBox, false);
        }
        Enable(StockCategoryCombo, true);
        Enable(StockNameCombo, true);
        Enable(StockLinkBox, true);
        return;
    }
    EnableLayoutControls(true);
    if (!Transfer->CustomPaper) {
        Enable(RightEdit, false);
        Enable(BottomEdit, false);
        TransferGeometry(0);
        Transfer->Right.Setup(UnitType, 0, ResolutionX);
        Transfer->Bottom.Setup(UnitType, 0, ResolutionY);
        ShowGeometry();
    }
    const std::string stock = ComboText(StockNameCombo, Transfer->StockName);
    const bool someStock = !stock.empty() && stock != Str(NoStockString);
    Enable(StockLinkBox, someStock);
    if (!someStock) {
        SetCheck(StockLinkBox, false);
        Transfer->StockLink = 0;
    }
    const std::string category = ComboText(StockCategoryCombo, Transfer->StockCategory);
    Enable(StockNameCombo, !category.empty() && category != Str(NoStockString));
}

void TBaseLabelDlg::EnableLayoutControls(bool enable)
{
    Enable(DefaultPrinterBox, false);
    Enable(TwoSidesBox, false);
    for (TWindow* w : std::initializer_list<TWindow*>{
             UnitButton, PropertiesButton, CustomPaperRadio, PaperFromListRadio, PaperHeightEdit, PaperWidthEdit,
             PaperCombo, GapXEdit, GapYEdit, AcrossEdit, DownEdit, LabelWidthEdit, LabelHeightEdit, LeftEdit,
             RightEdit, TopEdit, BottomEdit, RadiusXEdit, RadiusYEdit, PrinterCombo, PortraitRadio, LandscapeRadio,
             StockCategoryCombo, StockNameCombo, StockLinkBox})
        Enable(w, enable);
    if (HostKind == MultiPageHost) {
        Enable(OwnSettingsRadio, enable);
        Enable(NotOwnSettingsRadio, enable);
    }
}

void TBaseLabelDlg::ShowStockSummary(const std::string& text)
{
    std::string summary;
    if (!text.empty()) {
        const TStockDefinitionText d(text);
        const int unit = d.UnitType(UnitType);
        summary = Str(9096) + "\r\n    " + d.Text("ULabelSizeX", "0") + " x " + d.Text("ULabelSizeY", "0") + " " +
                  Str(UINT(UnitNameString + unit)) + "\r\n";
        summary += Str(9097) + "\r\n    " + Str(9051) + " " + std::to_string(d.Int("WEBX", 0)) + ", " + Str(9052) +
                   " " + std::to_string(d.Int("WEBY", 0)) + "\r\n";
        summary += Str(9098) + "\r\n    " + d.Text("Description", "") + "\r\n";
        summary += Str(9099) + "\r\n    " + d.Text("Author", "") + "\r\n";
    }
    const size_t n = std::min(summary.size(), sizeof(Transfer->Description) - 1);
    std::memcpy(Transfer->Description, summary.data(), n);
    Transfer->Description[n] = '\0';
    if (DescriptionEdit)
        DescriptionEdit->SetWindowText(Transfer->Description);
}

TBaseLabelDlg::TChosenStock TBaseLabelDlg::ApplyChosenStock()
{
    StockPending = false;
    if (AcquireStockManager() != 0)
        return TChosenStock::Unavailable;
    std::string category, name;
    ChosenStock(category, name);
    if (name == Str(NoStockString))
        return TChosenStock::None;
    std::string text, devMode, picture;
    if (!FetchStockDefinition(category, name, true, text, &devMode, &picture))
        return TChosenStock::Unavailable;
    CompanionPicture = picture;
    const bool applied = ApplyStockDefinition(text);
    CompanionPicture.clear();
    DeleteStockCompanionFile(devMode);
    DeleteStockCompanionFile(picture);
    return applied ? TChosenStock::Applied : TChosenStock::Refused;
}

bool TBaseLabelDlg::LeaveStockPage()
{
    const auto backToStockPage = [&](TWindow* focus) {
        if (focus)
            focus->SetFocus();
        if (auto* wizard = dynamic_cast<TWizzard*>(Host)) {
            wizard->RevertHistory();
            wizard->SelectCatWithFocus();
        } else if (Host) {
            Host->SelectCatWithFocus();
        }
    };
    const TChosenStock chosen = StockPending ? ApplyChosenStock() : TChosenStock::None;
    if (chosen == TChosenStock::Unavailable) {
        backToStockPage(StockCategoryCombo);
        return false;
    }
    if (chosen != TChosenStock::Refused) {
        StockLinkClicked();
        return true;
    }
    LastStockText.clear();
    Transfer->StockName.Select(0);
    if (StockNameCombo)
        StockNameCombo->SetSelIndex(0);
    Enable(StockLinkBox, false);
    const uint8_t busy = Busy();
    Busy() = 1;
    backToStockPage(StockNameCombo);
    Busy() = busy;
    return false;
}

namespace {

constexpr int MissingInt = INT32_MIN;

// A length of the stock in its unit: the U key, else the integer key (in
// hundredths of a millimetre), else 0; within 0..MaxStockLength.
TUnit StockLength(const TStockDefinitionText& d, const char* uKey, const char* intKey, int unit, int resolution)
{
    TUnit u;
    const double value = d.Decimal(uKey, std::nan(""));
    if (!std::isnan(value)) {
        u.UnitType = unit;
        u.Resolution = resolution;
        u.Value = value;
    } else {
        const int hundredths = intKey ? d.Int(intKey, MissingInt) : MissingInt;
        u.Setup(unit, hundredths == MissingInt ? 0 : hundredths, resolution);
    }
    BoundStockLength(u);
    return u;
}

// The paper size the stock gives, in hundredths of a millimetre: the
// integer keys, or the U keys when the integers are missing; 0 for none.
// Not bounded: a paper beyond the printer's extents is refused.
int32_t StockPaperSize(const TStockDefinitionText& d, const char* intKey, const char* uKey, int unit)
{
    const int hundredths = d.Int(intKey, MissingInt);
    if (hundredths != MissingInt && hundredths != 0)
        return hundredths;
    return d.Unit(uKey, unit, TUnit::DefaultResolution).GetIntValue();
}

// The label's lengths, gaps, corners and counts of a stock, in unit.
void ReadStockLabelLengths(TLabelSettings& s, const TStockDefinitionText& d, int unit, int resolutionX,
                           int resolutionY)
{
    s.LabelSizeUnits.X = StockLength(d, "ULabelSizeX", "LabelSizeX", unit, resolutionX);
    s.LabelSizeUnits.Y = StockLength(d, "ULabelSizeY", "LabelSizeY", unit, resolutionY);
    s.LabelOffsetUnits.X = StockLength(d, "ULabelOffsetX", "LabelOffsetX", unit, resolutionX);
    s.LabelOffsetUnits.Y = StockLength(d, "ULabelOffsetY", "LabelOffsetY", unit, resolutionY);
    s.ULabelOffsetR = StockLength(d, "ULabelOffsetR", nullptr, unit, resolutionX);
    s.ULabelOffsetB = StockLength(d, "ULabelOffsetB", nullptr, unit, resolutionY);
    s.GapUnits.X = StockLength(d, "UGapX", "GapX", unit, resolutionX);
    s.GapUnits.Y = StockLength(d, "UGapY", "GapY", unit, resolutionY);
    s.RadiusUnits.X = StockLength(d, "URadiusX", nullptr, unit, resolutionX);
    s.RadiusUnits.Y = StockLength(d, "URadiusY", nullptr, unit, resolutionY);
    s.LabelCount.X = ClampCount(d.Int("WEBX", 0));
    s.LabelCount.Y = ClampCount(d.Int("WEBY", 0));
    s.ReadUnits();
}

} // namespace

int TBaseLabelDlg::FindPaper(int id) const
{
    for (size_t i = 0; i < Papers.size(); ++i)
        if (Papers[i].Id == id)
            return int(i);
    return -1;
}

void TBaseLabelDlg::SelectPaperEntry(int index)
{
    PaperSelection = index;
    if (PaperCombo)
        PaperCombo->SetSelIndex(index);
}

bool TBaseLabelDlg::ApplyStockDefinition(const std::string& text)
{
    if (!Transfer || !Label)
        return false;
    const TStockDefinitionText d(text);
    TLabel scratch(0, Label->Windows());
    const int flags = d.Flags(0);
    const int stockUnit = d.UnitType(UnitType);
    const int32_t paperX = StockPaperSize(d, "PaperSizeX", "UPaperSizeX", stockUnit);
    const int32_t paperY = StockPaperSize(d, "PaperSizeY", "UPaperSizeY", stockUnit);
    if (!ApplyStockPrinter(d, flags, paperX, paperY))
        return false;
    ApplyStockPrinterSettings(d, flags);
    scratch.Settings.ResolutionX = ResolutionX;
    scratch.Settings.ResolutionY = ResolutionY;
    ShowStockSummary(text);
    // The size to be applied must lie within the printer's extents.
    if (paperX > 0 || paperY > 0) {
        if (paperX < MinExtent.cx * 10 || paperX > MaxExtent.cx * 10 || paperY < MinExtent.cy * 10 ||
            paperY > MaxExtent.cy * 10) {
            ShowMessage(1019);
            return false;
        }
    }
    SetUnit(stockUnit);
    scratch.Settings = Label->Settings;
    scratch.SetUnitType(UnitType);
    const bool custom = ApplyStockPaper(d, scratch.Settings, paperX, paperY);
    ReadStockLabelLengths(scratch.Settings, d, UnitType, ResolutionX, ResolutionY);
    ApplyStockLayout(d, scratch, custom);
    if (flags & StockFlagBackground)
        ApplyStockBackground(d);
    return true;
}

bool TBaseLabelDlg::ApplyStockPrinter(const TStockDefinitionText& d, int flags, int32_t paperX, int32_t paperY)
{
    // The printer the stock names, or its paper format on this printer.
    if (flags & StockFlagPrinter) {
        const std::string device = d.Text("PrnDevice", "0");
        bool known = true;
        try {
            Printer.SelectPrinterByName(device.c_str());
        } catch (const std::exception&) {
            known = false;
        }
        if (known) {
            if (PrinterCombo)
                SelectComboItemByText(*PrinterCombo, device);
            if (!(flags & StockFlagPrinterSettings))
                FillPaperList();
        }
        return true;
    }
    const int selected = SelectedPaper();
    const int format = d.Int("PaperFormat", selected >= 0 ? Papers[size_t(selected)].Id : 0);
    const int index = FindPaper(format);
    if (index < 0) {
        ShowMessage(1019);
        return false;
    }
    TDevModeBuffer dm = Printer.CopyDevMode();
    if (DEVMODE* m = dm.Get()) {
        m->dmPaperSize = short(format);
        if (paperX > 0 && paperY > 0) {
            m->dmPaperLength = short(std::clamp(paperY / 10, 0, 32767));
            m->dmPaperWidth = short(std::clamp(paperX / 10, 0, 32767));
        }
        Printer.SetDevMode(dm);
    }
    const int orientation = d.Int("Orientation", 1) == 2 ? 2 : 1;
    if (paperX > 0 && paperY > 0) {
        Papers[size_t(index)].Width = orientation == 2 ? paperY / 10 : paperX / 10;
        Papers[size_t(index)].Height = orientation == 2 ? paperX / 10 : paperY / 10;
    }
    SelectPaperEntry(index);
    return true;
}

void TBaseLabelDlg::ApplyStockPrinterSettings(const TStockDefinitionText& d, int flags)
{
    if (d.Int("HasPrnSettings", 0) == 0 || !(flags & StockFlagPrinterSettings))
        return;
    std::string bytes;
    const std::string file = d.Text("DevMode", "");
    TDevModeBuffer settings;
    if (!file.empty() && ReadWholeFile(ToNativePath(file), &bytes, nullptr, 0x10000) && !bytes.empty() &&
        settings.Assign(bytes.data(), bytes.size()))
        Printer.ApplyPageSetup(settings.Get(), DeskTop.CarryPageSetupFlags != 0);
    FillPaperList();
}

bool TBaseLabelDlg::ApplyStockPaper(const TStockDefinitionText& d, TLabelSettings& s, int32_t paperX,
                                    int32_t paperY)
{
    TBaseLabelDlgXfer& x = *Transfer;
    const int sheets = d.Int("Sheets", 1);
    x.CustomPaper = sheets == 1 ? 0 : 1;
    x.PaperFromList = sheets == 1 ? 1 : 0;
    SetCheck(CustomPaperRadio, x.CustomPaper != 0);
    SetCheck(PaperFromListRadio, x.PaperFromList != 0);
    s.Sheets = uint8_t(x.PaperFromList);
    {
        int selected = SelectedPaper();
        if (selected < 0)
            selected = 0;
        const int format = d.Int("PaperFormat", Papers.empty() ? 0 : Papers[size_t(selected)].Id);
        int index = FindPaper(format);
        if (index < 0)
            index = Papers.empty() ? -1 : 0;
        PaperSelected();
        SelectPaperEntry(index);
    }
    const int paper = SelectedPaper();
    const bool custom = paper < 0 || IsCustomEntry(paper);
    TransferGeometry(0);
    if (custom) {
        x.PaperWidth = StockLength(d, "UPaperSizeX", "PaperSizeX", UnitType, ResolutionX);
        x.PaperHeight = StockLength(d, "UPaperSizeY", "PaperSizeY", UnitType, ResolutionY);
        ShowGeometry();
    }
    s.PaperSizeUnits.X = StockLength(d, "UPaperSizeX", "PaperSizeX", UnitType, ResolutionX);
    s.PaperSizeUnits.Y = StockLength(d, "UPaperSizeY", "PaperSizeY", UnitType, ResolutionY);
    s.PaperSize = TSizePair{paperX, paperY};
    s.PaperSize2 = s.PaperSize;
    if (custom && paper >= 0 && paperX > 0 && paperY > 0) {
        Papers[size_t(paper)].Width = paperX / 10;
        Papers[size_t(paper)].Height = paperY / 10;
        TDevModeBuffer dm = Printer.CopyDevMode();
        if (DEVMODE* m = dm.Get()) {
            m->dmPaperWidth = short(std::clamp(paperX / 10, 0, 32767));
            m->dmPaperLength = short(std::clamp(paperY / 10, 0, 32767));
            Printer.SetDevMode(dm);
        }
    }
    return custom;
}

void TBaseLabelDlg::ApplyStockLayout(const TStockDefinitionText& d, TLabel& scratch, bool custom)
{
    TBaseLabelDlgXfer& x = *Transfer;
    const int orientation = d.Int("Orientation", x.Portrait ? 1 : 2);
    if (orientation == 1 || orientation == 2) {
        SetCheck(PortraitRadio, orientation == 1);
        SetCheck(LandscapeRadio, orientation == 2);
        x.Portrait = orientation == 1;
        x.Landscape = orientation == 2;
        SetOrientation(orientation);
    }
    scratch.Orientation = orientation;
    TransferGeometry(0);
    const TUnit paperWidth = x.PaperWidth, paperHeight = x.PaperHeight;
    ReadFromLabel(&scratch, false);
    if (!custom) {
        // A paper of the list keeps the list's size.
        x.PaperWidth = paperWidth;
        x.PaperHeight = paperHeight;
    }
    ShowGeometry();
    SetLabelSizeBounds(false);
    UpdateGeometry();
    FitLayoutToPaper();
}

void TBaseLabelDlg::ApplyStockBackground(const TStockDefinitionText& d)
{
    BgHasPicture = d.Int("HasBgPic", 0) != 0;
    BgEmbed = d.Int("ShouldEmbedd", 0) != 0;
    if (d.Int("ShouldEmbedd", 0) == 1) {
        std::string file = d.Text("BgPic", "");
        if (!file.empty()) {
            BgPicture.reset(TGraphics::TGraphicsFromFile(Label, 8991, 0, 0, AnsiToUtf8(file).c_str()));
            // Only the picture file made for this request goes; a stock
            // naming another file does not have it deleted.
            if (!CompanionPicture.empty() && file == CompanionPicture)
                DeleteStockCompanionFile(file);
        }
        if (BgPicture)
            BgPicture->FileName = TLumoContents();
    } else {
        BgPath = d.Text("BgPicPath", "");
        BgPicture.reset(TGraphics::TGraphicsFromFile(Label, 9878, 0, 0, AnsiToUtf8(BgPath).c_str()));
        const bool empty = !BgPicture || (!BgPicture->Dib && !BgPicture->MetaFile && !BgPicture->EnhMetaFile);
        if (empty && BgHasPicture) {
            ExtLumoError().Clear();
            ExtLumoError().AddCode(15030, TLumoContents("FileName=" + BgPath));
            ShowMessage(1064);
            BgPicture.reset();
        }
    }
    BgPrint = d.Int("ShouldPrintBgPic", 0) != 0;
    BgClip = d.Int("BgPicClipping", 0) != 0;
    BgMode = d.Int("BgPicMode", 0);
    if (BgPicture) {
        const int r = d.Int("BgPicRotation", 0);
        BgPicture->Rotation = r == 1 ? 90 : r == 2 ? 180 : r == 3 ? 270 : 0;
    }
}

// ---------------------------------------------------------------- preview and printer helpers

void TBaseLabelDlg::LoadStockIntoLabel(TLabel* label, const std::string& text)
{
    if (!label)
        return;
    const TStockDefinitionText d(text);
    const int unit = d.UnitType(UnitType);
    label->SetUnitType(unit);
    TLabelSettings& s = label->Settings;
    const int rx = s.ResolutionX > 0 ? s.ResolutionX : ResolutionX, ry = s.ResolutionY > 0 ? s.ResolutionY : ResolutionY;
    s.PaperSizeUnits.X = StockLength(d, "UPaperSizeX", "PaperSizeX", unit, rx);
    s.PaperSizeUnits.Y = StockLength(d, "UPaperSizeY", "PaperSizeY", unit, ry);
    label->Orientation = d.Int("Orientation", 1);
    // The counts are kept within 1 to 1000: counts of 0 (or absurd ones)
    // would divide the preview by zero.
    ReadStockLabelLengths(s, d, unit, rx, ry);
}

void TBaseLabelDlg::DrawPreview(bool fromStock, const std::string& text)
{
    TLabel* preview = PreviewLabel.get();
    if (!preview || !Label)
        return;
    preview->Settings.PrintingOffset = Label->Settings.PrintingOffset;
    PaperSizeEdited();
    if (fromStock)
        LoadStockIntoLabel(preview, text);
    else
        WriteToLabel(preview);
    const int w = PreviewWidth, h = PreviewHeight;
    if (HostKind == MultiPageHost && HostRecord && HostRecord->Multiband) {
        // The paper along the bands holds every band but the overlaps.
        int32_t& along = Landscape ? preview->Settings.PaperSize.Y : preview->Settings.PaperSize.X;
        along = MultibandLength(along, HostRecord->BandCount, HostRecord->BandOverlap.GetIntValue());
    }
    preview->Settings.PaperSize2 = preview->Settings.PaperSize;
    preview->Settings.PhysicalSize = preview->Settings.PaperSize;
    const int32_t pw = preview->Settings.PaperSize.X, ph = preview->Settings.PaperSize.Y;
    LastPreviewFit = ComputePreviewFit(pw, ph, w, h);
    const QImage image = RenderSetupPreview(*preview, w, h, DoesNotFit && pw > 0 && ph > 0);
    PreviewPixels.assign(reinterpret_cast<const uint32_t*>(image.constBits()),
                         reinterpret_cast<const uint32_t*>(image.constBits()) + size_t(w) * size_t(h));
    if (PreviewButton) {
        PreviewButton->SetPicture(image);
        PreviewButton->Invalidate();
    }
}

void TBaseLabelDlg::RefreshPrinterCapabilities()
{
    OwnSupervisor = std::make_unique<TSVisor>(Label);
    OwnSupervisor->AttachPrinter(&Printer);
    TLumoPrintDC dc(Printer.GetSetup().DriverName.c_str(), Printer.GetSetup().DeviceName.c_str(),
                    Printer.GetSetup().OutputName.c_str(), Printer.GetSetup().GetDevMode());
    OwnSupervisor->ReadPrinterInfo(&Printer, dc.GetHDC(), true);
    DriverPrintsBothSides = OwnSupervisor->GetLimits().Bytes[12] != 0;
}

void TBaseLabelDlg::ReadPrintableArea()
{
    TLumoPrintDC dc(Printer.GetSetup().DriverName.c_str(), Printer.GetSetup().DeviceName.c_str(),
                    Printer.GetSetup().OutputName.c_str(), Printer.GetSetup().GetDevMode());
    const HDC h = dc.GetHDC();
    if (!h)
        return;
    const double dpiX = GetDeviceCaps(h, LOGPIXELSX), dpiY = GetDeviceCaps(h, LOGPIXELSY);
    const auto toX = [&](int v) { return dpiX > 0 ? int32_t(std::lround(v * 2540.0 / dpiX)) : 0; };
    const auto toY = [&](int v) { return dpiY > 0 ? int32_t(std::lround(v * 2540.0 / dpiY)) : 0; };
    int32_t physW = toX(GetDeviceCaps(h, PHYSICALWIDTH)), physH = toY(GetDeviceCaps(h, PHYSICALHEIGHT));
    const int32_t offX = toX(GetDeviceCaps(h, PHYSICALOFFSETX)), offY = toY(GetDeviceCaps(h, PHYSICALOFFSETY));
    const int32_t printW = toX(GetDeviceCaps(h, HORZRES)), printH = toY(GetDeviceCaps(h, VERTRES));
    if (physW == 0 || physH == 0) {
        physW = printW;
        physH = printH;
    }
    HardwareLeft = offX;
    HardwareTop = offY;
    HardwareRight = physW - printW - offX;
    HardwareBottom = physH - printH - offY;
}

void TBaseLabelDlg::SetRotate180(int value)
{
    TDevModeBuffer copy = Printer.CopyDevMode();
    DEVMODE* dm = copy.Get();
    if (!dm)
        return;
    const size_t end = DevModeTotalSize(dm);
    LumoDriverTrailer* trailer = MakerTrailer(copy);
    if (!trailer || end > copy.Size())
        return;
    if (!OwnSupervisor && !Label)
        return;
    SetTrailerRequestWord(*trailer, 3);
    TSVisor& sv = OwnSupervisor ? *OwnSupervisor : Label->GetSVisor();
    const int offset = sv.GetParameterOffset(Printer, 304);
    // The setting lies inside the driver's private area, before its trailer.
    const size_t privateStart = dm->dmSize;
    const size_t trailerStart = end - DEVMODE_TRAILER_SIZE;
    if (offset <= 0 || size_t(offset) > end || end - size_t(offset) < privateStart ||
        end - size_t(offset) + 2 > trailerStart)
        return;
    WriteLE16(copy.Bytes() + (end - size_t(offset)), uint16_t(int16_t(value)));
    Printer.SetDevMode(copy);
}

// ---------------------------------------------------------------- TLabelButton

TLabelButton::TLabelButton(TWindow* parent, int id, const char* text, int x, int y, int w, int h)
    : TBitmapButton(parent, id, 0, x, y, w, h)
{
    if (text && *text)
        SetWindowText(text);
}

void TLabelButton::SetPicture(const QImage& picture)
{
    Picture = picture;
    SetImage(picture);
}

// ---------------------------------------------------------------- multi-page host features

int32_t BandSizeFor(int32_t size, int32_t n, int32_t overlap)
{
    if (n < 1)
        n = 1;
    return int32_t((int64_t(overlap) * (n - 1) + size) / n);
}

int32_t MultibandLength(int32_t length, int32_t n, int32_t overlap)
{
    if (n < 1)
        n = 1;
    return int32_t(std::clamp<int64_t>(int64_t(length) * n - int64_t(n - 1) * overlap, INT32_MIN, INT32_MAX));
}

TPrinterAreaRecord TBaseLabelDlg::MakePrinterArea() const
{
    TPrinterAreaRecord area;
    area.Landscape = Landscape ? 1 : 0;
    area.OffsetX = HardwareLeft;
    area.OffsetY = HardwareTop;
    area.MarginRight = HardwareRight;
    area.MarginBottom = HardwareBottom;
    area.MinWidth = MinExtent.cx;
    area.MinLength = MinExtent.cy;
    area.MaxWidth = MaxExtent.cx;
    area.MaxLength = MaxExtent.cy;
    area.UnitType = UnitType;
    area.ResolutionX = ResolutionX;
    area.ResolutionY = ResolutionY;
    return area;
}

void TBaseLabelDlg::MultibandClicked()
{
    // The multiband dialog belongs to a multi-page host; the wizard has no
    // button for it.
    if (HostKind != MultiPageHost || !HostRecord || !Transfer)
        return;
    if (HostStateChanged)
        HostStateChanged(0);
    // The values as they stand, to come back to when the dialog is
    // cancelled: it edits the host record and the transfer record as it runs.
    TransferGeometry(0);
    const auto savedValues = std::make_unique<TBaseLabelDlgXfer>(*Transfer);
    const TBaseLabelHostRecord savedRecord = *HostRecord;
    HostRecord->Setup = Transfer;
    const TPrinterAreaRecord area = MakePrinterArea();
    TMultibandDlg dialog(Host, TMultibandDlg::ResourceId, &area, HostRecord, &Printer);
    if (dialog.Execute() == IDOK) {
        ShowGeometry();
        if (HostStateChanged)
            HostStateChanged(1);
    } else {
        *Transfer = *savedValues;
        *HostRecord = savedRecord;
        ShowGeometry();
    }
    UpdateMultibandState();
}

void TBaseLabelDlg::VariableSizeClicked()
{
    if (HostKind != MultiPageHost || !HostRecord) {
        UpdateVariableSizeState();
        return;
    }
    if (HostStateChanged)
        HostStateChanged(0);
    const TPrinterAreaRecord area = MakePrinterArea();
    TVarLabelSizeDlg dialog(Host, TVarLabelSizeDlg::ResourceId, &area, HostRecord, &Printer);
    if (dialog.Execute() == IDOK && HostStateChanged)
        HostStateChanged(1);
    UpdateVariableSizeState();
}

void TBaseLabelDlg::UpdateMultibandState()
{
    if (HostKind != MultiPageHost || !HostRecord || !Transfer)
        return;
    TBaseLabelDlgXfer& x = *Transfer;
    const bool on = HostRecord->Multiband != 0;
    if (on) {
        for (TWindow* w : std::initializer_list<TWindow*>{GapXEdit, GapYEdit, AcrossEdit, DownEdit})
            Enable(w, false);
        Show(LabelWidthEdit, false);
        Show(LabelHeightEdit, false);
        // One band is the whole label along the bands.
        const bool alongHeight = Landscape;
        const int32_t size = alongHeight ? x.LabelHeight.GetIntValue() : x.LabelWidth.GetIntValue();
        HostRecord->BandSize.Setup(UnitType,
                                   BandSizeFor(size, HostRecord->BandCount, HostRecord->BandOverlap.GetIntValue()),
                                   alongHeight ? ResolutionY : ResolutionX);
    } else {
        TransferGeometry(0);
        Enable(GapXEdit, x.Across > 1);
        Enable(GapYEdit, x.Down > 1);
        Enable(AcrossEdit, true);
        Enable(DownEdit, true);
        const bool layoutPage = GetCurrentPage() == PageLayout;
        Show(LabelWidthEdit, layoutPage);
        Show(LabelHeightEdit, layoutPage);
    }
    UpdateGeometry();
}

void TBaseLabelDlg::UpdateVariableSizeState()
{
    if (HostKind != MultiPageHost || !HostRecord || !Transfer)
        return;
    TBaseLabelDlgXfer& x = *Transfer;
    if (HostRecord->VariableSize) {
        for (TWindow* w : std::initializer_list<TWindow*>{GapXEdit, GapYEdit, AcrossEdit, DownEdit}) {
            Enable(w, false);
            Show(w, false);
        }
        TransferGeometry(0);
        x.Across = 1;
        x.Down = 1;
        ShowGeometry();
        UpdateGeometry();
    } else {
        TransferGeometry(0);
        Enable(GapXEdit, x.Across > 1);
        Enable(GapYEdit, x.Down > 1);
        Enable(AcrossEdit, true);
        Enable(DownEdit, true);
        for (TWindow* w : std::initializer_list<TWindow*>{GapXEdit, GapYEdit, AcrossEdit, DownEdit})
            Show(w, true);
    }
}

void TBaseLabelDlg::UpdateStockNotice(bool busyConforms)
{
    std::string text;
    const bool conforms = GetCurrentPage() != PagePaper || (busyConforms && Busy()) || CheckStockConformance(text);
    Enable(StockApplyButton, !conforms);
    Show(StockApplyButton, !conforms);
    if (!conforms)
        SetStockNotice(text);
    Show(StockTextStatic, !conforms);
}

void TBaseLabelDlg::SetStockNotice(const std::string& text)
{
    if (StockTextStatic)
        StockTextStatic->SetWindowText(text.c_str());
}

bool TBaseLabelDlg::CheckStockConformance(std::string& text)
{
    text.clear();
    if (AcquireStockManager() != 0)
        return true;
    std::string category, name;
    ChosenStock(category, name);
    if (name.empty() || name == Str(NoStockString))
        return true;
    std::string definition, devMode, picture;
    if (!FetchStockDefinition(category, name, true, definition, &devMode, &picture))
        return true;
    const auto refuse = [&](UINT id) {
        text = Str(id);
        DeleteStockCompanionFile(devMode);
        DeleteStockCompanionFile(picture);
        return false;
    };
    const TStockDefinitionText d(definition);
    const int flags = d.Flags(0);
    if (d.Int("UnitType", UnitType) != UnitType)
        return refuse(9101);
    if ((flags & StockFlagPrinter) && d.Text("PrnDevice", "0") != Printer.GetSetup().DeviceName)
        return refuse(9104);
    if (d.Int("HasPrnSettings", 0) != 0 && (flags & StockFlagPrinterSettings) && !d.Text("DevMode", "").empty()) {
        std::string bytes;
        if (!ReadWholeFile(ToNativePath(d.Text("DevMode", "")), &bytes, nullptr, 0x10000))
            bytes.clear();
        TSVisor& sv = OwnSupervisor ? *OwnSupervisor : Label->GetSVisor();
        sv.AttachPrinter(&Printer);
        const TDevModeBuffer copy = Printer.CopyDevMode();
        // Only as many bytes as the printer's settings hold are compared: a
        // longer file does not match.
        if (bytes.size() > copy.Size() || std::memcmp(copy.Bytes(), bytes.data(), bytes.size()) != 0)
            return refuse(9104);
    }
    const int sheets = d.Int("Sheets", 1);
    const bool custom = Transfer->CustomPaper != 0;
    if ((sheets == 1 && custom) || (sheets == 0 && !custom))
        return refuse(9104);
    const int selected = SelectedPaper();
    const int selectedId = selected >= 0 ? Papers[size_t(selected)].Id : 0;
    if (d.Int("PaperFormat", selectedId) != selectedId)
        return refuse(9104);
    TransferGeometry(0);
    TBaseLabelDlgXfer& x = *Transfer;
    if (!custom && (d.Decimal("UPaperSizeX") != x.PaperWidth.Value || d.Decimal("UPaperSizeY") != x.PaperHeight.Value))
        return refuse(9104);
    if (d.Int("Orientation", x.Portrait ? 1 : 2) != (Landscape ? 2 : 1))
        return refuse(9104);
    if (d.Int("WEBX", 0) != x.Across || d.Int("WEBY", 0) != x.Down)
        return refuse(9102);
    const std::pair<const char*, const TUnit*> sizes[] = {
        {"ULabelSizeX", &x.LabelWidth}, {"ULabelSizeY", &x.LabelHeight}, {"ULabelOffsetX", &x.Left},
        {"ULabelOffsetY", &x.Top},      {"UGapX", &x.GapX},              {"UGapY", &x.GapY},
        {"URadiusX", &x.RadiusX},       {"URadiusY", &x.RadiusY}};
    for (const auto& [key, value] : sizes)
        if (d.Decimal(key) != value->Value)
            return refuse(9101);
    DeleteStockCompanionFile(devMode);
    DeleteStockCompanionFile(picture);
    return true;
}
