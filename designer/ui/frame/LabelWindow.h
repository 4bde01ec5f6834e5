// The window that shows a label, found through the label's views: the view
// registered last that is a window object (made or still to be made), or
// null. Dialogs that a label's objects open take it as their parent; the
// on-screen editor draws its caret in it.
#pragma once

class TLabelContext;
class TWindow;

TWindow* LabelWindow(const TLabelContext* label);
inline TWindow* LabelWindow(const TLabelContext& label)
{
    return LabelWindow(&label);
}
// The same window while it is one on the screen (made and not yet
// destroyed), else null.
TWindow* LabelWindowShown(const TLabelContext* label);
