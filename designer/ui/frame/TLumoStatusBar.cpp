/*
 * Builds a status bar of text gadgets and lets only the active view write to it through the
 * setters that take a view. Such a setter compares the passed pointer with ActiveView and hands
 * its text to SetGadgetText, while the message goes straight to the message bar. SetActiveView
 * therefore has to come before a view's first text; a call made earlier is dropped, not stored.
 * Clear skips that comparison. Double clicks on the printer and file-name gadgets become
 * WM_COMMAND messages to the main window.
 */
#include "designer/ui/frame/TLumoStatusBar.h"
#include "designer/model/services/ApplicationState.h"

#include "components/lgood/FileSpec.h"
#include "platform/framework/TApplication.h"
#include "platform/framework/TFrameWindow.h"
#include "platform/win/codepage/CodePage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

DEFINE_RESPONSE_TABLE1(TLumoStatusBar, TStatusBar)
    EV_WM_LBUTTONDBLCLK,
END_RESPONSE_TABLE;

namespace {

LOGFONT StatusFont(const char* faceName)
{
    LOGFONT font{};
    // A negative height asks for the character height, without the internal leading.
    font.lfHeight = -11;
    font.lfWeight = 400;
    font.lfCharSet = 1;
    const char* face = faceName && *faceName ? faceName : "MS Sans Serif";
    // One byte less than the field is copied, so the zero-filled structure keeps a terminator when
    // the name is too long.
    std::strncpy(font.lfFaceName, face, sizeof font.lfFaceName - 1);
    return font;
}

// Blanks that separate a page prefix from the path in a file-name text.
constexpr const char* PrefixSeparator = "   ";

} // namespace

TLumoStatusBar::TLumoStatusBar(TWindow* parent, const char* faceName)
    : TStatusBar(parent, TGadget::None, 0, [&] {
          // The base constructor gets a pointer, so the font must outlive the lambda; each thread
          // has its own copy.
          static thread_local LOGFONT font;
          font = StatusFont(faceName);
          return &font;
      }())
{
    Attr.Id = IDW_STATUSBAR;
    auto gadget = [](int id) { return new TTextGadget(id, TGadget::None, TTextGadget::Left, id == IDG_LUMO_MODIFIED ? 2 : 15, ""); };
    TTextGadget* message = GetMessageGadget();
    message->SetUtf8(true);
    // File name and printer before the message; position and mark after it.
    TGadgetWindow::Insert(*gadget(IDG_LUMO_FILENAME), Before, message);
    // Inserted second, this one lands between the file name and the message.
    TGadgetWindow::Insert(*gadget(IDG_LUMO_PRINTER), Before, message);
    TTextGadget* position = gadget(IDG_LUMO_POSITION);
    // Wide enough for the longest position it shows: both coordinates and
    // the size, four digits before the point and a sign, in any unit.
    position->SetWidestText(FormatPosition(-8888.88, -8888.88, 3, 8888.88, 8888.88, 0));
    TStatusBar::Insert(*position, After);
    TStatusBar::Insert(*gadget(IDG_LUMO_MODIFIED), After);
}

TLumoStatusBar::~TLumoStatusBar() = default;

TLumoStatusBar* StatusBarOf(const TWindow* window)
{
    if (!window)
        return nullptr;
    // The climb ends at the window without a parent, the only place where the bar is looked for.
    while (window->GetParentO())
        window = window->GetParentO();
    return dynamic_cast<TLumoStatusBar*>(window->ChildWithId(IDW_STATUSBAR));
}

void TLumoStatusBar::SetGadgetText(int id, const std::string& text)
{
    auto* g = dynamic_cast<TTextGadget*>(GadgetWithId(id));
    if (!g)
        return;
    // The printer and the file name are shown whole: their gadgets grow
    // with the text (the average character is narrower than capitals and
    // blanks of a name, hence the quarter more), and never shrink below
    // their first width.
    if (id == IDG_LUMO_PRINTER || id == IDG_LUMO_FILENAME) {
        // A name of 40 bytes asks for 40 + 10 + 2 = 52 characters; one of 8 bytes stays at 15.
        const UINT wanted = std::max<UINT>(15, UINT(text.size() + text.size() / 4 + 2));
        if (wanted != g->GetNumChars())
            g->SetNumChars(wanted);
    }
    g->SetText(text.c_str());
}

std::string TLumoStatusBar::GetGadgetText(int id) const
{
    if (id == IDG_MESSAGE)
        return GetText();
    auto* g = dynamic_cast<TTextGadget*>(GadgetWithId(id));
    return g ? g->GetText() : std::string();
}

void TLumoStatusBar::SetMessage(const void* view, const char* text)
{
    if (view != ActiveView)
        return;
    TMessageBar::SetText(text ? text : "");
}

void TLumoStatusBar::SetPrinterText(const void* view, const char* text)
{
    if (view != ActiveView)
        return;
    SetGadgetText(IDG_LUMO_PRINTER, text ? text : "");
}

void TLumoStatusBar::SetFileName(const void* view, const char* text)
{
    if (view != ActiveView)
        return;
    SetGadgetText(IDG_LUMO_FILENAME, FormatFileName(text));
}

void TLumoStatusBar::SetModified(const void* view, bool modified)
{
    if (view != ActiveView)
        return;
    SetGadgetText(IDG_LUMO_MODIFIED, modified ? "*" : "");
}

void TLumoStatusBar::ShowPosition(const void* view, double x, double y, int unit, double width, double height,
                                  int which)
{
    if (view != ActiveView)
        return;
    SetGadgetText(IDG_LUMO_POSITION, FormatPosition(x, y, unit, width, height, which));
}

void TLumoStatusBar::Clear()
{
    TMessageBar::SetText("");
    // An empty text also takes the printer and file-name gadgets back to 15 characters.
    for (int id : {IDG_LUMO_POSITION, IDG_LUMO_MODIFIED, IDG_LUMO_PRINTER, IDG_LUMO_FILENAME})
        SetGadgetText(id, "");
}

// Dots are cut to whole numbers and padded with zeros; the other units get two decimals. In
// millimetres, 12.5 and 3 with a size of 5 by 2.25 give "X: 12.50 Y:  3.00  |  5.00 x 2.25".
std::string TLumoStatusBar::FormatPosition(double x, double y, int unit, double width, double height, int which)
{
    const bool dots = unit == 2;
    char size[80] = "";
    if (width != -1 && height != -1) {
        if (dots)
            std::snprintf(size, sizeof size, "  |  %04d x %04d", int(width), int(height));
        else
            std::snprintf(size, sizeof size, "  |  %.2f x %.2f", width, height);
    }
    char text[200];
    switch (which) {
    case 1:
        if (dots)
            std::snprintf(text, sizeof text, "X: %04d%s", int(x), size);
        else
            std::snprintf(text, sizeof text, "X:%6.2f%s", x, size);
        break;
    case 2:
        if (dots)
            std::snprintf(text, sizeof text, "Y: %04d%s", int(y), size);
        else
            std::snprintf(text, sizeof text, "Y:%6.2f%s", y, size);
        break;
    default:
        if (dots)
            std::snprintf(text, sizeof text, "X:  %04d  Y:  %04d%s", int(x), int(y), size);
        else
            std::snprintf(text, sizeof text, "X:%6.2f Y:%6.2f%s", x, y, size);
        break;
    }
    return text;
}

std::string TLumoStatusBar::FormatFileName(const char* text)
{
    const std::string all = text ? text : "";
    std::string prefix;
    std::string path = all;
    // The first run of three blanks splits the text, and the 3 below is the length of
    // PrefixSeparator. Without such a run the prefix is empty, but the separator is still written
    // in front of the name.
    const size_t blanks = all.find(PrefixSeparator);
    if (blanks != std::string::npos) {
        prefix = all.substr(0, blanks);
        path = all.substr(blanks + 3);
    }
    const std::string upper = AnsiToUpper(path);
    FileSpec parts(upper.c_str());
    char nameExt[2 * FileSpec::MaxPart];
    std::snprintf(nameExt, sizeof nameExt, "%s%s", parts.Name, parts.Ext);
    return prefix + PrefixSeparator + nameExt;
}

void TLumoStatusBar::EvLButtonDblClk(UINT modKeys, const POINT& point)
{
    // A gadget that holds the capture wins over the one under the pointer, and only the latter is
    // tested for being enabled.
    TGadget* gadget = GadgetWithCapture();
    if (!gadget) {
        gadget = GadgetFromPoint(point);
        if (gadget && !gadget->GetEnabled())
            gadget = nullptr;
    }
    UINT command = 0;
    if (gadget && gadget->GetId() == IDG_LUMO_PRINTER)
        command = CM_PRINTERPROPERTIES;
    else if (gadget && gadget->GetId() == IDG_LUMO_FILENAME)
        command = CM_FILENAMEDOUBLECLICK;
    if (!command) {
        TGadgetWindow::EvLButtonDblClk(modKeys, point);
        return;
    }
    TApplication* app = GetApplicationObject();
    // Without a main window the command goes to the parent. SendMessage returns only after the
    // command has been handled.
    TWindow* main = app && app->GetMainWindow() ? static_cast<TWindow*>(app->GetMainWindow()) : Parent;
    if (main)
        main->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(command), 0), 0);
}
