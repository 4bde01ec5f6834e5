/*
 * Lays out four rows of caption and value and fills the values from the settings of a label.
 * SetLabel only stores the pointer, so ShowLabelDimensions has to run after it, and after a change
 * of the settings, for the panel to follow. FormatPair turns each pair of lengths into text, with
 * decimals and unit name chosen by the same unit type.
 */
#include "designer/view/TDimensionsDialog.h"

#include "components/lgood/TUnit.h"
#include "designer/document/TLabel.h"

#include <cstdio>

namespace {

constexpr int RowHeight = 16;
constexpr int CaptionWidth = 60;
constexpr int ValueWidth = 130;
constexpr int Margin = 4;

// FormatPair passes two floating-point values and a string through a variable argument list, so a
// new format has to keep that order.
const char* ValueFormat(int unitType)
{
    switch (unitType) {
    case TUnit::Dots:
        return "%.0f x %.0f %s";
    case TUnit::Millimetres:
        return "%.1f x %.1f %s";
    default:
        return "%.2f x %.2f %s";
    }
}

} // namespace

TDimensionsDialog::TDimensionsDialog(TWindow* parent, int resId, TModule*) : TDialog(parent, resId)
{
    // A panel inside the child frame, made with it, hidden until shown.
    Attr.Style = WS_CHILD | WS_CLIPSIBLINGS | WS_BORDER;
    Attr.X = Attr.Y = 0;
    Attr.W = Margin * 2 + CaptionWidth + ValueWidth;
    // Four rows of 16 and two margins of 4 give 72; the factor 4 has to match the number of
    // entries in rows.
    Attr.H = Margin * 2 + RowHeight * 4;
    SetFlag(wfAutoCreate);

    const struct {
        int captionId;
        int valueId;
        const char* caption;
    } rows[] = {
        {IdSizeCaption, IdSize, "Label:"},
        {IdMarginsCaption, IdMargins, "Margins:"},
        {IdGapsCaption, IdGaps, "Gaps:"},
        {IdCountsCaption, IdCounts, "Labels:"},
    };
    int y = Margin;
    for (const auto& row : rows) {
        new TStatic(this, row.captionId, row.caption, Margin, y, CaptionWidth, RowHeight);
        new TStatic(this, row.valueId, "", Margin + CaptionWidth, y, ValueWidth, RowHeight);
        y += RowHeight;
    }
}

void TDimensionsDialog::SetupWindow()
{
    // The base call comes first, because the values can only be set once the controls have their
    // windows.
    TDialog::SetupWindow();
    ShowLabelDimensions();
}

void TDimensionsDialog::SetLabel(TLabel* label)
{
    Label = label;
}

const char* TDimensionsDialog::UnitName(int unitType)
{
    switch (unitType) {
    case TUnit::Inches:
        return "in";
    case TUnit::Dots:
        return "dots";
    case TUnit::Millimetres:
        return "mm";
    default:
        return "cm";
    }
}

std::string TDimensionsDialog::FormatPair(int x, int y, int unitType, int resolutionX, int resolutionY)
{
    // Each axis has its own unit because the resolutions can differ. In inches, 2540 and 5080 give
    // "1.00 x 2.00 in".
    TUnit ux;
    TUnit uy;
    ux.Setup(unitType, x, resolutionX);
    uy.Setup(unitType, y, resolutionY);
    char text[96];
    std::snprintf(text, sizeof text, ValueFormat(unitType), ux.Value, uy.Value, UnitName(unitType));
    return text;
}

void TDimensionsDialog::ShowLabelDimensions()
{
    // These stay empty without a label, and setting them below then clears what an earlier label
    // left.
    std::string size, margins, gaps, counts;
    if (Label) {
        const TLabelSettings& s = Label->Settings;
        const int unit = Label->GetUnitType();
        size = FormatPair(s.LabelSize.X, s.LabelSize.Y, unit, s.ResolutionX, s.ResolutionY);
        margins = FormatPair(s.LabelOffset.X, s.LabelOffset.Y, unit, s.ResolutionX, s.ResolutionY);
        gaps = FormatPair(s.Gap.X, s.Gap.Y, unit, s.ResolutionX, s.ResolutionY);
        counts = std::to_string(s.LabelCount.X) + " x " + std::to_string(s.LabelCount.Y);
    }
    SetDlgItemText(IdSize, size.c_str());
    SetDlgItemText(IdMargins, margins.c_str());
    SetDlgItemText(IdGaps, gaps.c_str());
    SetDlgItemText(IdCounts, counts.c_str());
}
