// Layout of dialogs and pages by Qt layouts, from their controls' contents
// and fonts, so that nothing is cut or overlaps at the default size and a
// larger window lays itself out again.
//
// The controls a container (a dialog or a page) was given without a width
// are placed in the order they were made, in a grid of three columns:
// - an edit, combo box or list box takes a row with its caption in front of
//   it: the static its code named (TControl::SetCaptionStatic), else the
//   caption text it was given (TControl::SetCaptionText), else a static
//   made just before it; a multi-line edit or a list box has its caption
//   above it and grows with the window;
// - a push button that picks the field's value ("Font...") made just
//   after the field stands at the end of the field's row;
// - a push button given a caption text (a choice that each press changes)
//   takes a row with its caption in front of it, at its own width;
// - check boxes, radio buttons, other statics, lone buttons and the like
//   take a row of their own;
// - a group box holds the controls made after it up to the next group box;
// - the dialog's own buttons (OK, Cancel, Help, Yes, No ...) go into a row
//   at the bottom right when the container asks for one.
// - a field's button (AttachFieldButton) stands right beside the field, in
//   the field's place.
// A caption follows its field: it is hidden, shown, enabled and disabled
// with it. Controls given a width keep their place and take no part.
#pragma once

#include <vector>

class QBoxLayout;
class QLabel;
class QWidget;
class TWindow;

// Whether window is a field that needs a caption (edit, combo or list box).
bool IsCaptionedField(const TWindow* window);
// Whether id is one of the standard dialog buttons (IDOK .. IDHELP).
bool IsDialogButtonId(int id);
// Whether window was given no width: the layout places it.
bool IsAutoPlaced(const TWindow* window);

// Lays out the auto-placed controls of container in a new layout that it
// answers (null when there are none); windows in skip are left out, and
// with buttonRow the dialog buttons go into a row at the bottom. The
// layout is set on the container's client widget when install is set;
// otherwise the caller puts it into a layout of its own.
QBoxLayout* BuildControlLayout(TWindow* container, bool buttonRow, bool install,
                               const std::vector<const TWindow*>& skip = {});

// Makes caption the caption of field for a window that lays out its
// controls itself: it follows the field's visibility and state.
void AttachFieldCaption(QWidget* field, QLabel* caption);

// Makes button the button at field's right edge: it is hidden, shown,
// enabled and disabled with the field (hidden now when the field was
// hidden), and a layout places it beside the field.
void AttachFieldButton(QWidget* field, QWidget* button);
// The button attached to field, or null.
QWidget* FieldButtonOf(const QWidget* field);

// Gives dialog its OK, Cancel and Help buttons (OK the default), placed in
// the button row.
void AddDialogButtons(TWindow* dialog);

// The caption the layout gave field (a widget of a control), or null.
QLabel* CaptionOf(const QWidget* field);
