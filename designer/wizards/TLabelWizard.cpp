/*
 * Runs a five-page wizard over one label, keeps the preview button in step with the current page
 * and stores whether the wizard is offered again. SetupWindow records where the two preview
 * buttons stand and then calls ChangeProperty, which places the visible one. ChangeProperty also
 * holds the gate on leaving the stock page, while CanClose adds the CheckSetup hook to the base
 * class's own check. SaveUsage writes to the shared DeskTop object, so its effect outlives the
 * wizard.
 */
#include "designer/wizards/TLabelWizard.h"

#include "designer/document/TLabel.h"
#include "designer/shell/services/LanguageModule.h"
#include "designer/shell/services/TDeskTop.h"
#include "platform/framework/TControl.h"

namespace {

const tagCATEGORYDEF LabelPages[5] = {
    {0, "IDSEC_LSEXP_PRINTER", 7520, {}, 0}, {1, "IDSEC_LSEXP_STOCK", 7520, {}, 0},
    {2, "IDSEC_LSEXP_PAPER", 7520, {}, 0},   {3, "IDSEC_LSEXP_LAYOUT", 7520, {}, 0},
    {4, "IDSEC_LSEXP_LABEL", 7520, {}, 0},
};
const tagV3WIZSECTION LabelSections[5] = {{1400, 1401, 0}, {1402, 1403, 0}, {1404, 1405, 0}, {1468, 1469, 0},
                                          {1406, 1407, 0}};
const int LabelTable[7] = {1530, 1531, 1538, 1539, 1540, 1541, 1542};

// Turns position and size into edges: X 300, Y 60, W 160, H 120 gives left 300, top 60, right 460,
// bottom 180.
RECT PlaceOf(TWindow* w)
{
    return RECT{w->Attr.X, w->Attr.Y, w->Attr.X + w->Attr.W, w->Attr.Y + w->Attr.H};
}

} // namespace

TLabelWizard::TLabelWizard(TWindow* parent, TWindow* view, TLabel* label, const int* pages, int count,
                           bool firstSetup)
    : TWizzard(parent, LabelPages, LabelSections, 5, LabelTable, nullptr, ResourceId, nullptr), View(view),
      Label(label), FirstSetup(firstSetup)
{
    // A null table or a count of zero or less leaves Pages empty.
    if (pages && count > 0)
        Pages.assign(pages, pages + count);
    // The preview stands on the stock page beside the stocks and on the
    // label page in a place of its own.
    StockPreview = new TButton(this, IdStockPreview, "Stock", 300, 60, 160, 120);
    Preview = new TButton(this, IdPreview, "Preview", 300, 200, 160, 120);
    new TButton(GetPage(PageLabel), IdUnitButton, "");
    for (int id : {IdRadio1, IdRadio2})
        new TRadioButton(GetPage(PagePrinter), id, "");
}

TLabelWizard::~TLabelWizard() = default;

int TLabelWizard::Execute()
{
    return TWizzard::Execute() == IDOK ? Accepted : Cancelled;
}

void TLabelWizard::SetupWindow()
{
    TWizzard::SetupWindow();
    // Both places must be read before the ChangeProperty call below, which moves Preview.
    PreviewPlace = PlaceOf(Preview);
    StockPreviewPlace = PlaceOf(StockPreview);
    TopButton->SetControls(GetV3Controls(CurrentPage));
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
    ChangeProperty();
}

void TLabelWizard::NextClicked()
{
    if (CanGoNext())
        TWizzard::NextClicked();
}

void TLabelWizard::PrevClicked()
{
    if (CanGoBack())
        TWizzard::PrevClicked();
}

void TLabelWizard::ChangeProperty()
{
    // The hook is asked only on a move away from the stock page, so going from page 1 to 2 asks
    // and going from 2 to 3 does not. It runs before the base class handles the change.
    if (CurrentPage != PageStock && PreviousPage == PageStock && !LeaveStockPage()) {
        // Back to the stock page, which completes that change instead.
        RevertHistory();
        return;
    }
    TWizzard::ChangeProperty();
    if (TWindow* unit = GetDlgItem(IdUnitButton)) {
        std::string name;
        LoadStringById(nullptr, UINT(7579 + (Label ? Label->GetUnitType() : 0)), name);
        unit->SetWindowText(name.c_str());
    }
    // Only Preview is ever shown again: StockPreview stays hidden and merely lends its place on
    // the stock page.
    StockPreview->ShowWindow(SW_HIDE);
    Preview->ShowWindow(SW_HIDE);
    if (CurrentPage == PageStock || CurrentPage == PageLabel) {
        const RECT& place = CurrentPage == PageStock ? StockPreviewPlace : PreviewPlace;
        Preview->MoveWindow(int(place.left), int(place.top), int(place.right - place.left),
                            int(place.bottom - place.top));
        Preview->ShowWindow(SW_SHOW);
    }
}

bool TLabelWizard::CanClose()
{
    // CheckSetup runs only once the base class has agreed to close.
    return TWizzard::CanClose() && CheckSetup();
}

void TLabelWizard::SaveUsage()
{
    // A ticked box means the wizard is no longer offered, hence the negation. Each branch changes
    // one bit of WizardUsageFlags and leaves the others as they were.
    const bool offered = !UsageCheckBox->IsChecked();
    if (FirstSetup) {
        DeskTop.WizardUsageFlags = offered ? DeskTop.WizardUsageFlags | WizardNewLabel
                                           : DeskTop.WizardUsageFlags & ~WizardNewLabel;
        DeskTop.NewLabelWizardSwitch = offered;
    } else {
        DeskTop.WizardUsageFlags = offered ? DeskTop.WizardUsageFlags | WizardLabelSetup
                                           : DeskTop.WizardUsageFlags & ~WizardLabelSetup;
    }
    DeskTop.SavePreferences(false);
}
