// The tool-bar library: the docked bars of the designer's main frame (a
// menu bar and a standard tool bar at the top, the tool box at the left),
// the recent-file list, the window menu, the font and size boxes of the
// text bar, the colour and font pickers and the About box.
//
// The library draws its bars inside the four side windows of the caller's
// frame. Every button and menu item sends an ordinary command (WM_COMMAND,
// posted) to the main frame window the bar was created for; the font and
// size boxes send CM_TEXTBAR_FONT and CM_TEXTBAR_SIZE (CommandIds.h) to the
// window set as their target.
// When a bar's thickness changes, the library sends message 1525 to its side
// window with the new thickness in pixels.
//
// Every entry answers 0 (or a null handle) when it did nothing or when the
// library is not started, unless its comment says otherwise. Texts are
// narrow text in the ANSI code page.
#pragma once

#include "platform/win/gdi/Gdi.h"
#include "platform/win/types/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

// Messages the library sends back.
constexpr UINT WM_LBARS_BARSIZE = 1525;        // to a side window: wParam the bar's new thickness
constexpr UINT WM_LBARS_COLORSELECTED = 1526;  // to the active label window: wParam colour index
constexpr UINT WM_LBARS_BARCODESELECTED = 1527;// to the active label window: barcode kind
constexpr UINT WM_LBARS_ZOOM = 1529;           // to the active label window: wParam zoom percent
constexpr UINT WM_LBARS_CHILDCHOSEN = 1530;    // to the application: wParam child window handle
constexpr UINT WM_LBARS_MRUCHOSEN = 31990;     // to the application: wParam recent-file item

// First command of the recent-file items of the File menu (item n is sent
// as message 31990 with wParam n, counted from 0).
constexpr int LBarsMaxRecentFiles = 9;

// The state of one button, as the caller keeps it for every command it
// polls: 16 bytes, little-endian 32-bit fields, in this order.
#pragma pack(push, 1)
struct TBarButtonState {
    int32_t CommandId = 0;
    int32_t CheckState = 0;
    int32_t Enabled = 0;
    int32_t Changed = 1;  // 1: differs from what the library was last given
};
#pragma pack(pop)
static_assert(sizeof(TBarButtonState) == 16, "a button-state record has 16 bytes");

// Callbacks: the bar-size callback gets the position (0 top, 1 left, 2
// right, 3 bottom) and the new thickness in pixels; the show-inspector
// callback a value. Both answer an int.
using TLBarsBarSizeCallBack = int (*)(int position, int size);
using TLBarsShowInspectorCallBack = int (*)(int value);
// Asked for the state of a menu item's command as its pull-down opens:
// fills enabled (0 or 1) and checkState (0 unchecked, 1 checked, 2 mixed)
// and answers 1, or answers 0 to leave the item as it is.
using TLBarsCommandStateCallBack = int (*)(UINT commandId, int* enabled, int* checkState);
// Asked for the help of a command: F1 on a highlighted menu item closes the
// menus and calls it with the item's command instead of running it.
using TLBarsMenuHelpCallBack = int (*)(UINT commandId);

// An entry of a menu handed to the library by LBarsSetMenu: Level 0 is a
// pull-down of the menu bar, level 1 an item in the last pull-down (level 2
// an item of a submenu of it, and so on). Command 0 with an empty text is a
// separator; command 0 with a text opens a submenu (or names a pull-down).
struct TLBarsMenuItem {
    int Level = 0;
    UINT Command = 0;
    std::string Text;  // "&" marks the mnemonic; "\t" leads the shortcut text
    std::string Hint;  // tool tip of the command's button, may be empty
};

// The font record of the font dialog: the printer's device context, the
// font with its size in tenths of a point and its colour. The dialog
// answers 1 and fills the record with the choice, or 0 when cancelled.
struct TLBarsFontRecord {
    HDC PrinterDC = nullptr;
    LOGFONT Font{};
    int PointSize = 0;
    COLORREF Color = 0;
};

// ---------------------------------------------------------------- start and end
// Starts the library: interface level, language identifier of the user
// interface, help file, bar height in pixels, the registry key of the
// caller's settings (below HKEY_CURRENT_USER; the recent-file list is kept
// there) and its product name. Answers 0 when started, -1 without a
// registry key.
int LBarsInit(int level, int languageId, const char* helpFile, int barHeight, const char* registryKey,
              const char* productName);
int LBarsSetProductID(int productId);
// Destroys the bars and forgets everything but the callbacks' absence.
int LBarsCloseBars();

// ---------------------------------------------------------------- bars
// Creates the bar of an edge inside sideWindow for the main frame window;
// answers the bar's window handle (null when not started).
HWND LBarsCreateTopBar(HWND sideWindow, HWND frameWindow);
HWND LBarsCreateLeftBar(HWND sideWindow, HWND frameWindow);
HWND LBarsCreateRightBar(HWND sideWindow, HWND frameWindow);
HWND LBarsCreateBottomBar(HWND sideWindow, HWND frameWindow);
int LBarsSetBarSizeCallBack(TLBarsBarSizeCallBack callback);
int LBarsSetShowInspectorCallBack(TLBarsShowInspectorCallBack callback);
int LBarsSetCommandStateCallBack(TLBarsCommandStateCallBack callback);
// Gives the menu items of a command another text ("&" marks the mnemonic,
// "\t" leads the shortcut text); null or empty gives them back the text the
// menu was made with. Buttons keep their tool tips. 0 when not started.
int LBarsSetMenuItemText(UINT commandId, const char* text);
// Without a menu-help callback F1 in a menu does nothing.
int LBarsSetMenuHelpCallBack(TLBarsMenuHelpCallBack callback);
// Announces every bar's thickness again through the bar-size callback.
int LBarsUpdateBarPositions(int flags);
// The buttons and menu items of these commands are hidden.
int LBarsHideCommands(const UINT* ids, int count);
int LBarsHideAll();
int LBarsShowAll();
int LBarsActivate(int active);
// Replaces the built-in menu by the caller's (the menu of the language of
// the user interface); an empty list brings the built-in menu back.
int LBarsSetMenu(const std::vector<TLBarsMenuItem>& items);

// ---------------------------------------------------------------- buttons
int LBarsUpdateButtonState(int commandId, int enabled, int checkState);
int LBarsUpdateButtonStates(TBarButtonState* records, int count);
// Presses the tool of the tool box that sends toolCommand.
int LBarsCheckToolbox(int toolCommand);
// The tool-box button of a kind with variants (text, barcode, graphics)
// shows the variant the command starts and starts it when clicked; 0 when
// the command is no such variant.
int LBarsShowToolVariant(UINT command);
// The variant the button of a kind starts now (the kind itself at first).
UINT LBarsToolVariant(UINT kind);

// ---------------------------------------------------------------- window menu
// title: the document's title, UTF-8.
int LBarsAddWindowMenu(HWND child, const char* title);
int LBarsUpdateWindowMenu(HWND child, const char* title);
int LBarsRemoveWindowMenu(HWND child);
int LBarsSetActiveMDIChild(HWND child);
int LBarsAddToolsMenu(int commandId, const char* text);

// ---------------------------------------------------------------- recent files
// Recent files: paths as the file system has them (UTF-8).
int LBarsAddMRUItem(const char* path);
int LBarsRemoveMRUItem(const char* path);
// Copies the path of a recent-file item into buffer (at most size - 1
// characters and a terminating zero); answers the number copied.
int LBarsGetMRUText(int item, char* buffer, int size);
// The whole length of a recent-file item's path (0 for no such item), so
// that a caller sees when its buffer would hold only part of it.
int LBarsGetMRULength(int item);

// ---------------------------------------------------------------- printer and label
int LBarsShowAbout(const char* systemFolder);
int LBarsSetPrinter(const char* deviceName, int languageClass);
int LBarsUpdatePrintLayout(int orientation, int rotate180);
// The zoom picker shows the percent; a pick sends message 1529 with the
// percent to the active label window.
int LBarsUpdateZoom(int zoomPercent);
// Barcode-kind records of the barcode engine (76 bytes each), kept as given;
// the barcode list shows every record with a kind (signed 32-bit at byte
// 0, not negative) and a zero-terminated name (bytes 8 to 47) and leaves
// the others out. A pick sends message 1527 with the kind in both
// parameters to the active label window.
int LBarsUpdateBarcodeList(const void* records, int count);
int LBarsSetSelectedColor(COLORREF color, int mixed);
// The colour picker offers the printer's colours (LBarsSetCustomColors,
// indexes 0 to 15) and a fixed palette (indexes 16 to 31); a pick sends
// message 1526 with its index to the active label window, and the window
// asks for the colour here. Answers 0 and sets color when the index names
// a colour, else 1.
int LBarsGetSelectedColor(int index, COLORREF* color);
constexpr int LBarsPaletteFirst = 16;
constexpr int LBarsPaletteCount = 16;
int LBarsSetCustomColors(const COLORREF* colors, int count, int flags);
// The font dialog: the fonts of the record's printer context, the size in
// points, bold, italic and underline. Answers 1 with the record filled
// when the user accepts, 0 when cancelled, without a widget application or
// a record, or while the library is not started.
int LBarsSelectFontDialog(HWND owner, TLBarsFontRecord* record);
int LBarsInstallPrinter(int openLabels, HWND mainWindow);
int LBarsUninistalPrinter(const char* printersInUse, HWND mainWindow);

// ---------------------------------------------------------------- text bar
int LBarsTextBarSetTarget(HWND target);
int LBarsTextBarClearFontList();
int LBarsTextBarClearSizeList();
int LBarsTextBarAddFont(const char* displayName, DWORD flags);
int LBarsTextBarGetCount();
// buffer holds 66 characters with the terminator.
int LBarsTextBarGetFontName(char* buffer, int index);
DWORD LBarsTextBarGetFontData(int index);
int LBarsTextBarGetFontSelIndex();
int LBarsTextBarSetFontSelIndex(int index);
int LBarsTextBarSetFontText(const char* text);
int LBarsTextBarAddSize(const char* text);
// Index of the entry with text; -1 when absent.
int LBarsTextBarGetSizeIndex(const char* text);
int LBarsTextBarSetSizeText(const char* text);
int LBarsTextBarGetSizeText(char* buffer, int size = 32);
int LBarsTextBarGetSizeSelIndex();
int LBarsTextBarSetSizeSelIndex(int index);
int LBarsTextBarGetSizeTextByIndex(char* buffer, int index, int size = 32);
int LBarsJustificationOn();

// ---------------------------------------------------------------- state for tests
// What the library was started with and what it shows (for the caller's
// checks and tests).
struct TLBarsState {
    bool started = false;
    int level = 0;
    int languageId = 0;
    int barHeight = 0;
    int productId = 0;
    const char* helpFile = "";
    const char* registryKey = "";
    const char* productName = "";
};
const TLBarsState& LBarsState();

// The button or menu state of a command as the bars show it: present,
// visible, enabled or checked when any of its buttons and items is.
struct TLBarsCommandView {
    bool present = false;  // some button or menu item sends it
    bool visible = false;  // not hidden
    bool enabled = false;
    bool checked = false;
};
TLBarsCommandView LBarsCommandView(UINT commandId);
// Every command that a shown button or menu item sends (the menus, their
// sub-menus, the bars and the tool box's variant lists), in number order;
// the window list and the recent files are not commands.
std::vector<UINT> LBarsShownCommands();
// Texts of the menu bar's pull-downs, in order, and the items of one of
// them (separators as "-").
std::vector<std::string> LBarsMenuTitles();
std::vector<std::string> LBarsMenuItems(int pulldown);
// Prepares a pull-down as opening it does (its items ask for their
// commands' states); false when there is no such pull-down.
bool LBarsOpenPulldown(int pulldown);
// The recent files in order, newest first.
std::vector<std::string> LBarsRecentFiles();
// Entries of the window menu in order.
std::vector<std::string> LBarsWindowMenu();
// The tool command of the pressed tool-box button, 0 when none.
int LBarsCheckedTool();
// Number of calls of LBarsUpdateButtonStates since the start.
int LBarsButtonStatesCalls();
// Triggers the button or menu item of a command as a click does (it posts
// the command to the frame); false when none is present and enabled.
bool LBarsTrigger(UINT commandId);
// Whether a bar button of the command shows a picture (its icon loads and
// has pixels at 16 by 16).
bool LBarsButtonHasPicture(UINT commandId);
// The pickers and the justification button as a click uses them: each
// answers false when the library has no such choice (no bars, an index or
// percent outside the list).
bool LBarsPickColor(int index);
bool LBarsPickZoom(int percent);
bool LBarsPickBarcode(int listIndex);
bool LBarsPressJustification(bool down);
// What the pickers show: the barcode list's names and kinds, the zoom
// percent, the selected colour and whether it reads "mixed".
std::vector<std::pair<std::string, int>> LBarsBarcodeList();
int LBarsShownZoom();
bool LBarsColorMixed();
