// The three texts a label shows on the main frame's status bar: the printer
// it is bound to, the side and face being edited with the label's form, and
// a message about the selection. The status bar shows them only while the
// label's child window is the active one. The selection report also gives
// the tool bars the selection's colour and lets the frame's panes update.
#include "designer/model/document/TLabel.h"

#include "designer/model/document/TOnScreenEditLink.h"
#include "designer/model/objects/TObject.h"
#include "designer/model/services/ApplicationState.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/label/TLabelWindows.h"
#include "platform/win/codepage/CodePage.h"

#include <algorithm>
#include <cstdio>

namespace {

// The status bar's longest printer text.
constexpr size_t PrinterTextSize = 255;

std::string StringById(UINT id)
{
    std::string text;
    LoadStringById(nullptr, id, text);
    return text;
}

} // namespace

// ---------------------------------------------------------------- printer

std::string TLabel::GetPrinterText() const
{
    if (printer_.DeviceName.empty())
        return std::string();
    // A label that names no printer says so, even while a printer is bound
    // for its drawing. A printer is shown by its name alone, whichever
    // driver runs it: every printer, the label printers' driver or not, is
    // reached through the program's own printer layer, so there is no
    // system driver to mark.
    std::string text = NoPrinter ? std::string("none") : printer_.DeviceName;
    if (text.size() > PrinterTextSize)
        text.resize(PrinterTextSize);
    return text;
}

void TLabel::ShowPrinterName()
{
    const std::string text = GetPrinterText();
    if (!text.empty())
        Views.StatusChanged(TLabelStatusText::PrinterName, text.c_str());
}

// ---------------------------------------------------------------- side, face and form

std::string TLabel::GetSideStatusText() const
{
    const TLabelSettings& s = Settings;
    std::string text;
    if (s.SideCount > 1) {
        std::string name;
        int position = s.CurrentSide;
        if (s.CurrentSide == 2 && s.LeadingSide) {
            name = StringById(702);
            position = 1;
        } else if (s.CurrentSide == 3 && s.TrailingSide) {
            name = StringById(703);
            position = s.LeadingSide ? 3 : 2;
        } else if (s.CurrentSide == 1 && (s.LeadingSide || s.TrailingSide)) {
            name = StringById(9089);
            position = s.LeadingSide ? 2 : 1;
        }
        const int total = (s.LeadingSide && s.TrailingSide) ? 3 : (s.LeadingSide || s.TrailingSide) ? 2 : s.SideCount;
        char part[64];
        std::snprintf(part, sizeof part, "%d/%d ", position, total);
        // Three blanks end the side part unless the face follows.
        text = part + name + (s.TwoFaceMode ? " " : "   ");
    }
    if (s.TwoFaceMode) {
        char face[64];
        std::snprintf(face, sizeof face, "(%d/%d)   ", s.CurrentFace + 1, 2);
        text += face;
    }
    return text + s.FormName;
}

void TLabel::ShowSideStatus()
{
    Views.StatusChanged(TLabelStatusText::SideText, GetSideStatusText().c_str());
}

// ---------------------------------------------------------------- selection

std::string TLabel::GetSelectionStatusText() const
{
    if (OnScreenEdit && OnScreenEdit->GetMode() == 1)
        return StringById(7819);
    int outside = 0;
    bool grouped = false;
    TObject* single = nullptr;
    for (TObject* object : selection_) {
        if (object->Group) {
            grouped = true;
            continue;
        }
        ++outside;
        single = object;
    }
    if (outside == 0)
        return std::string();
    if (outside == 1 && !grouped) {
        std::string text;
        single->Describe(text);
        return text;
    }
    return std::to_string(outside) + " " + StringById(7572);
}

int TLabel::GetSelectionColor(TColor& color) const
{
    color = TColor(COLORREF(0));
    int state = SelectionColorNone;
    // Group members alone give no colour.
    if (std::none_of(selection_.begin(), selection_.end(), [](const TObject* o) { return o->Group == nullptr; }))
        return state;
    for (const TObject* object : selection_) {
        if (object->Type == ObjectInverseBox)
            continue;
        if (state == SelectionColorNone) {
            color = object->Color;
            state = SelectionColorOne;
        } else if (!(object->Color == color)) {
            return SelectionColorMixed;
        }
    }
    return state;
}

void TLabel::ShowSelectionStatus(bool updateBars)
{
    if (Views.Empty())
        return;
    Views.StatusChanged(TLabelStatusText::Message, AnsiToUtf8(GetSelectionStatusText()).c_str());
    if (!updateBars)
        return;
    // Only a view in the program's frame has panes and tool bars to update.
    if (!Views.SelectionChanged())
        return;
    TColor color;
    const bool mixed = GetSelectionColor(color) == SelectionColorMixed;
    if (TLabelWindows* windows = Windows())
        windows->ShowSelectedColor(color, mixed);
}

void TLabel::NotifyFramePanes()
{
    Views.SelectionChanged();
}
