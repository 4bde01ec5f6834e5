/*
 * Builds a panel of ten captioned fields in two columns and fills it from a label's settings. The
 * constructor creates the controls and ties them to the Xfer record, LayoutControls arranges their
 * widgets in a grid and sizes the panel to it, and SetupWindow triggers the first display.
 * ShowLabelDimensions does the real work: it turns the settings' lengths into units, converts them
 * to the label's display unit and transfers the record to the controls. ControlIds, Captions and
 * the members of TDimensionsXfer share one order and must be changed together.
 */
#include "designer/ui/frame/TDimensionsDialog.h"

#include "components/lgood/TNumEdit.h"
#include "designer/model/label/TLabelContext.h"
#include "designer/ui/frame/DialogTexts.h"
#include "platform/framework/DialogLayout.h"

#include <QGridLayout>
#include <QLabel>

namespace {

constexpr int RowHeight = 20;
constexpr int CaptionWidth = 70;
constexpr int ValueWidth = 70;
constexpr int Margin = 4;

// Captions of the controls in creation order.
const char* const Captions[10] = {"Height:", "Width:", "Gap:", "Left:", "Radius:",
                                  "Across:", "Gap:",   "Top:", "Radius:", "Down:"};

} // namespace

TDimensionsDialog::TDimensionsDialog(TWindow* parent, TLabelContext* label, int resId, TModule*)
    : TDialog(parent, resId), Label(label)
{
    // A panel inside the child frame, made with it, hidden until shown.
    Attr.Style = WS_CHILD | WS_CLIPSIBLINGS | WS_BORDER;
    Attr.X = Attr.Y = 0;
    // A first size from the constants: 4 * 2 + (70 + 70) * 2 = 288 wide and 4 * 2 + 20 * 5 = 108
    // high. LayoutControls replaces it with the size the grid asks for.
    Attr.W = Margin * 2 + (CaptionWidth + ValueWidth) * 2;
    Attr.H = Margin * 2 + RowHeight * 5;
    SetFlag(wfAutoCreate);
    SetWindowText(DialogText(resId, "Title", "Dimensions").c_str());

    // Counts the length fields only. Two of the ten controls are counts, so it ends at 8, the size
    // of Units.
    int unit = 0;
    for (int i = 0; i < 10; ++i) {
        const int column = i < 5 ? 0 : 1;
        const int row = i % 5;
        // For i = 7 (control 110, the top offset) the column is 1 and the row 2, which gives x = 4
        // + 140 = 144 and y = 4 + 40 = 44.
        const int x = Margin + column * (CaptionWidth + ValueWidth);
        const int y = Margin + row * RowHeight;
        const int id = ControlIds[i];
        auto* caption = new TStatic(this, -1, DialogText(resId, id, Captions[i]).c_str(), x, y, CaptionWidth, RowHeight);
        // Keeps the caption out of the transfer: the record has members for the ten values only.
        caption->DisableTransfer();
        TEdit* edit = nullptr;
        if (id == IdAcross || id == IdDown) {
            auto* count = new TNumEdit(this, id, -1, -1);
            Counts[id == IdAcross ? 0 : 1] = count;
            edit = count;
        } else {
            auto* length = new TUnitEdit(this, id, 0, -1, -1, 0);
            Units[unit++] = length;
            edit = length;
        }
        edit->Attr.X = x + CaptionWidth;
        edit->Attr.Y = y;
        edit->Attr.W = ValueWidth;
        edit->Attr.H = RowHeight - 2;
        edit->SetCaptionStatic(caption);
    }
    // The record is a member and is filled in place later, so this one call is enough for every
    // TransferData.
    SetTransferBuffer(&Xfer);
}

TUnitEdit* TDimensionsDialog::GetUnitEdit(int id) const
{
    // Searches the length fields only, so the identifiers of the two counts give null here;
    // GetCountEdit finds those.
    for (TUnitEdit* edit : Units)
        if (edit && edit->GetId() == id)
            return edit;
    return nullptr;
}

TNumEdit* TDimensionsDialog::GetCountEdit(int id) const
{
    for (TNumEdit* edit : Counts)
        if (edit && edit->GetId() == id)
            return edit;
    return nullptr;
}

void TDimensionsDialog::LayoutControls()
{
    // Two columns of captions and values, as large as the font needs: the
    // panel's size follows, and the window it stands in takes that size.
    QWidget* client = GetClientWidget();
    if (!client)
        return;
    auto* grid = new QGridLayout;
    grid->setContentsMargins(Margin, Margin, Margin, Margin);
    grid->setHorizontalSpacing(Margin);
    grid->setVerticalSpacing(2);
    for (int i = 0; i < 10; ++i) {
        // A control that is missing or has no widget yet leaves its cell empty; the others keep
        // their places, since row and column come from i.
        auto* edit = dynamic_cast<TControl*>(GetDlgItem(ControlIds[i]));
        if (!edit || !edit->GetWidget())
            continue;
        const int column = i < 5 ? 0 : 1;
        const int row = i % 5;
        if (TStatic* caption = edit->GetCaptionStatic(); caption && caption->GetWidget()) {
            // Each panel column takes two grid columns: captions go to 0 and 2, values to 1 and 3.
            grid->addWidget(caption->GetWidget(), row, column * 2);
            AttachFieldCaption(edit->GetWidget(), qobject_cast<QLabel*>(caption->GetWidget()));
        }
        edit->GetWidget()->setMinimumWidth(ValueWidth);
        grid->addWidget(edit->GetWidget(), row, column * 2 + 1);
    }
    // A QWidget does not accept a second layout while it has one, so the old one must go first.
    // Deleting a layout leaves the widgets it arranged alive.
    delete client->layout();
    client->setLayout(grid);
    const QSize size = grid->totalSizeHint();
    Attr.W = size.width();
    Attr.H = size.height();
    GetWidget()->resize(size);
    grid->activate();
}

void TDimensionsDialog::SetupWindow()
{
    // The base class comes first, so that the window is set up before the values are sent to its
    // controls.
    TDialog::SetupWindow();
    ShowLabelDimensions();
}

void TDimensionsDialog::ShowLabelDimensions()
{
    if (!Label)
        return;
    const TLabelSettings& s = Label->GetSettings();
    // The measures come from the settings' lengths, so that what is shown
    // always matches the label whatever unit the settings last kept.
    const int unit = s.LabelSizeUnits.X.UnitType;
    // Builds a length in the settings' unit. The flag picks the resolution of the axis the length
    // is measured along, so a wrong flag would pair it with the other axis.
    const auto length = [&](int32_t hundredths, bool across) {
        TUnit u;
        u.Setup(unit, hundredths, across ? s.ResolutionX : s.ResolutionY);
        return u;
    };
    Xfer.LabelHeight = length(s.LabelSize.Y, false);
    Xfer.LabelWidth = length(s.LabelSize.X, true);
    Xfer.OffsetX = length(s.LabelOffset.X, true);
    Xfer.OffsetY = length(s.LabelOffset.Y, false);
    Xfer.GapX = length(s.Gap.X, true);
    Xfer.GapY = length(s.Gap.Y, false);
    Xfer.Across = s.LabelCount.X;
    Xfer.Down = s.LabelCount.Y;
    // The corners' radii, as the label setup shows them: half the corner
    // ellipse's width and height.
    Xfer.RadiusX = length(s.Corner.X / 2, true);
    Xfer.RadiusY = length(s.Corner.Y / 2, false);

    // The display unit can differ from the settings' unit used above. The record and the fields
    // are both converted to it before the transfer, so that they agree on the unit.
    UnitType = Label->GetUnitType();
    for (TUnit* u : {&Xfer.LabelHeight, &Xfer.LabelWidth, &Xfer.GapX, &Xfer.OffsetX, &Xfer.RadiusX, &Xfer.GapY,
                     &Xfer.OffsetY, &Xfer.RadiusY})
        u->ConvertTo(UnitType);
    // No null test is needed: the constructor has filled all eight entries.
    for (TUnitEdit* edit : Units)
        edit->ConvertTo(UnitType);
    // Without a window only the record is updated; SetupWindow calls this method again once there
    // is one.
    if (IsWindow())
        TransferData(tdSetData);
}
