/*
 * Puts the label setup on five wizard pages and runs it through two bases: TWizzard turns the
 * pages and closes the dialog, TBaseLabelDlg does the setup work on the wizard's transfer record,
 * Xfer. The constructor makes the controls and copies the label's printer data, SetupWindow fills
 * the controls, and the response table sends their events to the setup's handlers. A page turn
 * passes through ChangeProperty, which can refuse to leave the stock page. Finish passes through
 * CanClose, where the wizard's own check comes first, then the setup's, then the background
 * picture.
 */
#include "designer/ui/wizards/TLabelWizard.h"

#include "components/lgood/TNumEdit.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/objects/TGraphics.h"
#include "designer/ui/frame/PreviewControls.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/TDeskTop.h"
#include "drivers/DriverInterface.h"
#include "platform/framework/TControl.h"
#include "platform/framework/TEdit.h"
#include "platform/framework/TListBox.h"
#include "platform/win/codepage/CodePage.h"

#include <QLabel>

namespace {

// The entries stand in the order of the Page enum. ChangeProperty compares CurrentPage with those
// values, so a page moved here has to move in the enum and in LabelSections as well.
const tagCATEGORYDEF LabelPages[5] = {
    {0, "IDSEC_LSEXP_PRINTER", 7520, {}, 0}, {1, "IDSEC_LSEXP_STOCK", 7520, {}, 0},
    {2, "IDSEC_LSEXP_PAPER", 7520, {}, 0},   {3, "IDSEC_LSEXP_LAYOUT", 7520, {}, 0},
    {4, "IDSEC_LSEXP_LABEL", 7520, {}, 0},
};
const tagV3WIZSECTION LabelSections[5] = {{1400, 1401, 0}, {1402, 1403, 0}, {1404, 1405, 0}, {1468, 1469, 0},
                                          {1406, 1407, 0}};
const int LabelTable[7] = {1530, 1531, 1538, 1539, 1540, 1541, 1542};

// Turns position and size into edges: X 10 with W 160 gives left 10 and right 170. ChangeProperty
// subtracts the edges again to get the 160 back.
RECT PlaceOf(TWindow* w)
{
    return RECT{w->Attr.X, w->Attr.Y, w->Attr.X + w->Attr.W, w->Attr.Y + w->Attr.H};
}

std::string Text(UINT id)
{
    std::string text;
    LoadStringById(nullptr, id, text);
    return text;
}

} // namespace

// The size fields recalculate the geometry when they lose the focus, not on each keystroke, so a
// half-typed number is not worked on. The two count fields also report ValueChangedNotification,
// which reaches the same handler.
DEFINE_RESPONSE_TABLE1(TLabelWizard, TWizzard)
    EV_COMMAND(IdUnit, CmUnit),
    EV_COMMAND(IdDefaultPrinter, CmDefaultPrinter),
    EV_COMMAND(IdPrinterProperties, CmProperties),
    EV_CHILD_NOTIFY(IdPrinter, CBN_SELCHANGE, CmPrinter),
    EV_COMMAND(IdCustomPaper, CmPaperMode),
    EV_COMMAND(IdPaperFromList, CmPaperMode),
    EV_CHILD_NOTIFY(IdPaper, CBN_SELCHANGE, CmPaper),
    EV_CHILD_NOTIFY(IdPaperHeight, EN_KILLFOCUS, CmPaperSize),
    EV_CHILD_NOTIFY(IdPaperWidth, EN_KILLFOCUS, CmPaperSize),
    EV_COMMAND(IdLandscape, CmLandscape),
    EV_COMMAND(IdPortrait, CmPortrait),
    EV_COMMAND(IdRotate, CmRotate),
    EV_CHILD_NOTIFY(IdLabelWidth, EN_KILLFOCUS, CmGeometry),
    EV_CHILD_NOTIFY(IdLabelHeight, EN_KILLFOCUS, CmGeometry),
    EV_CHILD_NOTIFY(IdRadiusX, EN_KILLFOCUS, CmGeometry),
    EV_CHILD_NOTIFY(IdRadiusY, EN_KILLFOCUS, CmGeometry),
    EV_CHILD_NOTIFY(IdLeft, EN_KILLFOCUS, CmGeometry),
    EV_CHILD_NOTIFY(IdRight, EN_KILLFOCUS, CmGeometry),
    EV_CHILD_NOTIFY(IdTop, EN_KILLFOCUS, CmGeometry),
    EV_CHILD_NOTIFY(IdBottom, EN_KILLFOCUS, CmGeometry),
    EV_CHILD_NOTIFY(IdGapX, EN_KILLFOCUS, CmGeometry),
    EV_CHILD_NOTIFY(IdAcross, EN_KILLFOCUS, CmGeometry),
    EV_CHILD_NOTIFY(IdGapY, EN_KILLFOCUS, CmGeometry),
    EV_CHILD_NOTIFY(IdDown, EN_KILLFOCUS, CmGeometry),
    EV_CHILD_NOTIFY(IdAcross, TExNumEdit::ValueChangedNotification, CmGeometry),
    EV_CHILD_NOTIFY(IdDown, TExNumEdit::ValueChangedNotification, CmGeometry),
    EV_CHILD_NOTIFY(IdStockCategory, CBN_SELCHANGE, CmCategory),
    EV_CHILD_NOTIFY(IdStockName, CBN_SELCHANGE, CmStock),
    EV_COMMAND(IdStockManager, CmStockManager),
    EV_COMMAND(IdStockApply, CmStockApply),
    EV_COMMAND(IdStockLink, CmStockLink),
END_RESPONSE_TABLE;

// The order in which the transferring controls are created is the layout of Xfer: a new one must
// be created at the place of its field, or every later field lands in the wrong control. Xfer
// itself is constructed after both bases, so at this point TBaseLabelDlg can take its address but
// must not read it.
TLabelWizard::TLabelWizard(TWindow* parent, TWindow* view, TLabel* label, const int* pages, int count,
                           bool firstSetup)
    : TWizzard(parent, LabelPages, LabelSections, 5, LabelTable, nullptr, ResourceId, nullptr),
      TBaseLabelDlg(this, &Xfer, WizardHost), View(view)
{
    // The caller's table is copied, so it need not outlive this call.
    if (pages && count > 0)
        Pages.assign(pages, pages + count);
    TBaseLabelDlg::Label = label;
    NewLabel = firstSetup;
    TWindow* printer = GetPage(PagePrinter);
    TWindow* stock = GetPage(PageStock);
    TWindow* paper = GetPage(PagePaper);
    TWindow* layout = GetPage(PageLayout);
    TWindow* sizes = GetPage(PageLabel);
    const auto unitEdit = [](TWindow* page, int id) { return new TUnitEdit(page, id, 1, -1.0, -1.0, 0); };
    // Notes are taken out of the transfer, so fixed text needs no field in Xfer and can be added
    // without shifting the others.
    const auto note = [](TWindow* page, int id, const std::string& text) {
        auto* s = new TStatic(page, id, text.c_str());
        s->DisableTransfer();
        return s;
    };
    // A group of fields; a title left empty comes from the dialog's texts.
    const auto group = [](TWindow* page, int id, const std::string& title) {
        return new TGroupBox(page, id, title.empty() ? nullptr : title.c_str());
    };
    // The controls, in the order of the transfer record.
    DefaultPrinterBox = new TCheckBox(printer, IdDefaultPrinter, Text(7583).c_str());
    CustomPaperRadio = new TRadioButton(paper, IdCustomPaper, Text(7584).c_str());
    PaperFromListRadio = new TRadioButton(paper, IdPaperFromList, Text(9229).c_str());
    note(paper, IdPaperHeightNote, Text(7586));
    PaperHeightEdit = unitEdit(paper, IdPaperHeight);
    note(paper, IdPaperWidthNote, Text(7587));
    PaperWidthEdit = unitEdit(paper, IdPaperWidth);
    TwoSidesBox = new TCheckBox(layout, IdTwoSides, Text(7588).c_str());
    // The label page: the unit first, then its fields in groups (group
    // boxes and buttons take no part in the transfer record).
    UnitButton = new TButton(sizes, IdUnitButton, "");
    // The button shows the unit and changes it: captioned as the choice.
    UnitButton->SetCaptionText(Text(UnitCaptionString).c_str());
    group(sizes, IdGapsGroup, Text(7589));
    note(sizes, IdGapsNote, std::string());
    GapXEdit = unitEdit(sizes, IdGapX);
    GapYEdit = unitEdit(sizes, IdGapY);
    group(sizes, IdCountsGroup, Text(7590));
    note(sizes, IdCountsNote, std::string());
    AcrossEdit = new TExNumEdit(sizes, IdAcross, 0, 1.0, 1000.0, 1.0, 0, 5, 0);
    DownEdit = new TExNumEdit(sizes, IdDown, 0, 1.0, 1000.0, 1.0, 0, 5, 0);
    group(sizes, IdSizeGroup, std::string());
    LabelWidthEdit = unitEdit(sizes, IdLabelWidth);
    LabelHeightEdit = unitEdit(sizes, IdLabelHeight);
    group(sizes, IdMarginsGroup, std::string());
    LeftEdit = unitEdit(sizes, IdLeft);
    RightEdit = unitEdit(sizes, IdRight);
    TopEdit = unitEdit(sizes, IdTop);
    BottomEdit = unitEdit(sizes, IdBottom);
    group(sizes, IdCornersGroup, std::string());
    RadiusXEdit = unitEdit(sizes, IdRadiusX);
    RadiusYEdit = unitEdit(sizes, IdRadiusY);
    PortraitRadio = new TRadioButton(layout, IdPortrait, Text(7591).c_str());
    LandscapeRadio = new TRadioButton(layout, IdLandscape, Text(7592).c_str());
    StockCategoryCombo = new TComboBox(stock, IdStockCategory, 0, 0, 0, 0, CBS_DROPDOWNLIST, 255);
    StockNameCombo = new TComboBox(stock, IdStockName, 0, 0, 0, 0, CBS_DROPDOWNLIST, 255);
    StockLinkBox = new TCheckBox(stock, IdStockLink, Text(7593).c_str());
    DescriptionEdit = new TEdit(stock, IdStockDescription, 8192);
    // The stock's summary, one item a line, read from its first line on.
    DescriptionEdit->Attr.Style |= ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY | WS_VSCROLL;
    // Without horizontal scrolling a multiline edit wraps long lines at its width.
    DescriptionEdit->Attr.Style &= ~ES_AUTOHSCROLL;
    StockTextStatic = note(stock, IdStockText, std::string());
    StockManagerButton = new TButton(stock, IdStockManager, Text(7594).c_str());
    StockApplyButton = new TButton(stock, IdStockApply, Text(7595).c_str());
    OwnSettingsRadio = new TRadioButton(printer, IdOwnSettings, "");
    NotOwnSettingsRadio = new TRadioButton(printer, IdNotOwnSettings, "");
    PrinterCombo = new TComboBox(printer, IdPrinter, 0, 0, 0, 0, CBS_DROPDOWNLIST, 255);
    RotateBox = new TCheckBox(layout, IdRotate, Text(7596).c_str());
    PropertiesButton = new TButton(printer, IdPrinterProperties, Text(7597).c_str());
    PaperCombo = new TComboBox(paper, IdPaper, 0, 0, 0, 0, CBS_DROPDOWNLIST, 255);
    // Left out of Xfer: a choice in this list reaches the setup through its CBN_SELCHANGE entry
    // and CmPaper.
    PaperCombo->DisableTransfer();
    PaperFitNote = note(paper, IdPaperFitNote, std::string());
    // The preview stands beside the stock page and the label page, laid
    // out with the pages.
    StockPreview = new TLabelButton(this, IdStockPreview, "", 0, 0, 0, 120);
    Preview = new TLabelButton(this, IdPreview, "", 0, 0, 0, 120);
    // The setup base gets this one button to work with. It serves both the stock page and the
    // label page, because ChangeProperty moves it between them; StockPreview only lends its place.
    PreviewButton = Preview;
    PreviewWidth = 160;
    PreviewHeight = 120;
    PaperPreview = new TLabelPreview(paper, IdPaperPreview, label);
    Layout = new TPrinterLayout(layout, IdPrinterLayout, 1584, label);
    RotateNote = note(layout, IdRotateNote, Text(9109));
    SetTransferBuffer(&Xfer);
    // The printer copy: the label printer's names and settings.
    if (label) {
        TBaseLabelDlg::Printer = label->GetPrinter();
        const TDevModeBuffer dm = label->GetPrinter().CopyDevMode();
        // The empty test comes first because the settings may be missing. In that case the driver
        // flag is set to false, and Landscape below becomes false too.
        TBaseLabelDlg::Printer.SetLumoDriver(!dm.Empty() && IsLumoDriverDevMode(dm.Get(), dm.Size()));
        TBaseLabelDlg::Printer.SetPaperRotatedOnce(label->GetPrinter().IsPaperRotated());
        Landscape = !dm.Empty() && dm.Get()->dmOrientation == DMORIENT_LANDSCAPE;
        UnitType = label->GetUnitType();
    }
}

TLabelWizard::~TLabelWizard() = default;

// The minimum sizes must be set before the base lays out the pages, so that it can reserve the
// room. Only a preview without a width of its own (W of 0 or less) gets one, and a control whose
// widget does not exist yet is passed over.
void TLabelWizard::LayoutControls()
{
    // The preview is as large as its picture needs.
    for (TWindow* preview : {static_cast<TWindow*>(StockPreview), static_cast<TWindow*>(Preview)})
        if (preview->GetWidget() && preview->Attr.W <= 0)
            preview->GetWidget()->setMinimumSize(PreviewWidth, PreviewHeight);
    TWizzard::LayoutControls();
}

// Any result other than IDOK counts as Cancelled, so callers need to test for Accepted only.
int TLabelWizard::Execute()
{
    return TWizzard::Execute() == IDOK ? Accepted : Cancelled;
}

// The order matters: the base creates the window, the setup base then prepares its data, and only
// after that is Xfer written to the controls. ChangeProperty comes last because it needs the
// places recorded here and shows the first page's state.
void TLabelWizard::SetupWindow()
{
    TWizzard::SetupWindow();
    // The note under the paper list is a sentence: it wraps within the
    // page's width.
    if (auto* note = PaperFitNote ? qobject_cast<QLabel*>(PaperFitNote->GetWidget()) : nullptr)
        note->setWordWrap(true);
    TBaseLabelDlg::SetupWindow();
    TransferData(tdSetData);
    // Both places are taken before ChangeProperty first moves Preview. Read later, PreviewPlace
    // could hold the position on the stock page.
    PreviewPlace = PlaceOf(Preview);
    StockPreviewPlace = PlaceOf(StockPreview);
    TopButton->SetControls(GetV3Controls(CurrentPage), GetPageTitle(CurrentPage));
    // A caption the caller gave (a stock's setup) stays.
    if (GetWindowText().empty()) {
        std::string caption;
        LoadStringById(nullptr, 1207, caption);
        SetCaption(caption.c_str());
    }
    for (int id : {IdRadio1, IdRadio2})
        if (TWindow* radio = GetDlgItem(id)) {
            radio->EnableWindow(false);
            radio->ShowWindow(SW_HIDE);
        }
    HideCheckBoxes(true, true);
    if (TBaseLabelDlg::Label && TBaseLabelDlg::Label->Settings.Locked) {
        EnableLayoutControls(false);
        if (LockedFocusControl)
            LockedFocusControl->SetFocus();
    }
    ChangeProperty();
}

// Ignored on the last page. GetNextPage simply adds one, so from PageLabel (4) it would give 5,
// past the end of the five-entry page tables.
void TLabelWizard::NextClicked()
{
    if (CanGoNext())
        TWizzard::NextClicked();
}

// Ignored on PagePrinter, the first page, which has nothing before it.
void TLabelWizard::PrevClicked()
{
    if (CanGoBack())
        TWizzard::PrevClicked();
}

bool TLabelWizard::LeaveStockPage()
{
    return TBaseLabelDlg::Label ? TBaseLabelDlg::LeaveStockPage() : true;
}

// The base is named in the call on purpose: a plain CanClose() here would find the wizard's own
// method, which calls CheckSetup, and the two would call each other without end.
bool TLabelWizard::CheckSetup()
{
    return TBaseLabelDlg::Label ? TBaseLabelDlg::CanClose() : true;
}

// Runs when CurrentPage has already changed, so a refusal by the stock page has to undo the turn
// rather than prevent it. The setup's part is skipped without a label, but the unit caption and
// the preview are still brought up to date.
void TLabelWizard::ChangeProperty()
{
    if (CurrentPage != PageStock && PreviousPage == PageStock && !LeaveStockPage()) {
        // Back to the stock page, which completes that change instead.
        if (CurrentPage != PageStock)
            RevertHistory();
        return;
    }
    TWizzard::ChangeProperty();
    if (TBaseLabelDlg::Label)
        TBaseLabelDlg::ChangeProperty();
    if (TWindow* unit = GetDlgItem(IdUnitButton)) {
        std::string name;
        // The unit names are consecutive strings: UnitType 0 loads 7579 and UnitType 2 loads 7581.
        // A new unit type needs its string at the matching number.
        LoadStringById(nullptr, UINT(7579 + UnitType), name);
        unit->SetWindowText(name.c_str());
    }
    // Both previews are hidden first, so the printer, paper and layout pages show neither. On the
    // other two pages only Preview comes back.
    StockPreview->ShowWindow(SW_HIDE);
    Preview->ShowWindow(SW_HIDE);
    if (CurrentPage == PageStock || CurrentPage == PageLabel) {
        // A preview of its own place moves there; one laid out with the
        // pages stays where the layout put it.
        const RECT& place = CurrentPage == PageStock ? StockPreviewPlace : PreviewPlace;
        if (Preview->Attr.W > 0)
            Preview->MoveWindow(int(place.left), int(place.top), int(place.right - place.left),
                                int(place.bottom - place.top));
        Preview->ShowWindow(SW_SHOW);
    }
    // Repeated at the end of each completed page turn: whatever the two base calls above did to
    // the controls, the layout of a locked label ends up disabled.
    if (TBaseLabelDlg::Label && TBaseLabelDlg::Label->Settings.Locked) {
        EnableLayoutControls(false);
        if (LockedFocusControl)
            LockedFocusControl->SetFocus();
    }
}

// The label's background is touched only after both checks have agreed. The wizard's check runs
// first, so when it refuses, CheckSetup does not get to write anything to the label.
bool TLabelWizard::CanClose()
{
    if (!TWizzard::CanClose() || !CheckSetup())
        return false;
    TLabel* label = TBaseLabelDlg::Label;
    // Without a picture from the stock the label keeps the background it had.
    if (label && BgHasPicture) {
        // The background picture the stock gave.
        label->BackgroundClip = BgClip;
        label->BackgroundPresent = BgHasPicture;
        label->BackgroundEmbedded = BgEmbed;
        label->PrintBackground = BgPrint;
        label->BackgroundMode = BgMode;
        label->BackgroundPath = BgPath;
        // The label takes over the picture, so an embedded one is copied and BgPicture stays with
        // the setup. A linked one is loaded from BgPath, converted to UTF-8 for the loader, while
        // the label stores the path unconverted. An embedded background without BgPicture gives
        // null, which is why the fields below are guarded.
        std::unique_ptr<TGraphics> picture;
        if (BgEmbed)
            picture.reset(BgPicture ? new TGraphics(*BgPicture) : nullptr);
        else
            picture.reset(TGraphics::TGraphicsFromFile(label, 9876, 0, 0, AnsiToUtf8(BgPath).c_str()));
        if (picture) {
            picture->Pass = 0;
            picture->ContentsChanged = 1;
        }
        // The picture is handed over before it is placed; the local pointer is empty from here on.
        label->SetBackgroundPicture(std::move(picture));
        label->PlaceBackgroundPicture();
    }
    return true;
}

// A checked box means the wizard is no longer offered, so it clears the bit. Only this wizard's
// bit changes and the others in WizardUsageFlags stay. For a new label NewLabelWizardSwitch
// repeats the same answer and has to be kept in step with the bit.
void TLabelWizard::SaveUsage()
{
    const bool offered = !UsageCheckBox->IsChecked();
    if (NewLabel) {
        DeskTop.WizardUsageFlags = offered ? DeskTop.WizardUsageFlags | WizardNewLabel
                                           : DeskTop.WizardUsageFlags & ~WizardNewLabel;
        DeskTop.NewLabelWizardSwitch = offered;
    } else {
        DeskTop.WizardUsageFlags = offered ? DeskTop.WizardUsageFlags | WizardLabelSetup
                                           : DeskTop.WizardUsageFlags & ~WizardLabelSetup;
    }
    DeskTop.SavePreferences(false);
}
