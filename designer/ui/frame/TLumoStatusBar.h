// The status bar at the bottom of the main frame. For the active label
// window it shows a message, the printer's name, the label's file name, the
// cursor position with the selection's size, and a modified mark. Every
// label window writes to it through its own status functions and passes its
// view data along: a setter does nothing unless that view data is the one
// set active, so background windows cannot overwrite what the active one
// shows. The view data is only compared, never used: any pointer that
// stands for a view (its view data, the view, or its child frame) will do,
// as long as the same one is used for SetActiveView and the setters.
//
// Left to right: file name, printer, message, position, modified mark.
#pragma once

#include "components/lbars/CommandIds.h"
#include "platform/framework/TStatusBar.h"

#include <string>

// The status bar's child-window identifier in the frame.
constexpr int IDW_STATUSBAR = 32040;

// Gadget identifiers.
constexpr int IDG_LUMO_POSITION = 1;
constexpr int IDG_LUMO_MODIFIED = 2;
constexpr int IDG_LUMO_PRINTER = 3;
constexpr int IDG_LUMO_FILENAME = 4;

// On a double click the bar sends the main window CM_PRINTERPROPERTIES
// (printer gadget) or CM_FILENAMEDOUBLECLICK (file-name gadget).

class TLumoStatusBar : public TStatusBar {
public:
    // faceName: the face of the interface font (null: "MS Sans Serif").
    explicit TLumoStatusBar(TWindow* parent, const char* faceName = nullptr);
    // The published status bar is forgotten with it.
    ~TLumoStatusBar() override;

    // The view data whose texts are shown (null: none).
    void SetActiveView(const void* view) { ActiveView = view; }
    const void* GetActiveView() const { return ActiveView; }

    using TMessageBar::SetText;
    // The message is UTF-8 (menu hints are converted from the code page).
    void SetMessage(const void* view, const char* text);
    // The same as SetMessage.
    void SetText(const void* view, const char* text) { SetMessage(view, text); }
    void SetPrinterText(const void* view, const char* text);
    void SetPrinterName(const void* view, const char* text) { SetPrinterText(view, text); }
    // text: an optional prefix (page and side), three blanks, then a path;
    // the gadget shows the prefix, three blanks and the upper-cased file
    // name with its extension.
    void SetFileName(const void* view, const char* text);
    // "*" when modified, else empty.
    void SetModified(const void* view, bool modified);
    // x, y, width and height in the unit (0 cm, 1 inch, 2 dots, 3 mm);
    // which: 0 both co-ordinates, 1 x only, 2 y only. A width or height of
    // -1 leaves the size out.
    void ShowPosition(const void* view, double x, double y, int unit, double width, double height, int which = 0);
    // Empties the message and the four gadgets, whatever view is active.
    void Clear();
    void ClearFields() { Clear(); }

    // The texts the gadgets show.
    std::string GetGadgetText(int id) const;

    // The position text for the arguments of ShowPosition.
    static std::string FormatPosition(double x, double y, int unit, double width, double height, int which);
    // The file-name gadget's text for the text given to SetFileName.
    static std::string FormatFileName(const char* text);

protected:
    void EvLButtonDblClk(UINT modKeys, const POINT& point);

private:
    void SetGadgetText(int id, const std::string& text);

    const void* ActiveView = nullptr;

    DECLARE_RESPONSE_TABLE(TLumoStatusBar);
};

// The status bar of the frame a window stands in: the status bar among the
// children of its top-level window, or null when that frame has none.
TLumoStatusBar* StatusBarOf(const TWindow* window);
