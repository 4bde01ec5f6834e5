// The guard in front of every call of the tool-bar library: calls go through
// only while the library is started, and otherwise read as 0. In automation
// and silent runs the library is never started.
//
// Each method is named after the library's entry without its "LBars" prefix
// and answers the entry's result.
#pragma once

#include "components/lbars/LBars.h"

#include <cstdint>
#include <string>
#include <vector>

class TBarsLibrary {
public:
    bool IsLoaded() const { return loaded_; }

    // Starts the library (loaded when it answers 0) and answers its result.
    int Init(int level, int languageId, const char* helpFile, int barHeight, const char* registryKey,
             const char* productName);
    int SetProductID(int productId);
    // Clears loaded first, then closes the library.
    int CloseBars();

    // ---- bars
    HWND CreateTopBar(HWND sideWindow, HWND frameWindow);
    HWND CreateLeftBar(HWND sideWindow, HWND frameWindow);
    HWND CreateRightBar(HWND sideWindow, HWND frameWindow);
    HWND CreateBottomBar(HWND sideWindow, HWND frameWindow);
    int SetBarSizeCallBack(TLBarsBarSizeCallBack callback);
    int SetShowInspectorCallBack(TLBarsShowInspectorCallBack callback);
    int SetCommandStateCallBack(TLBarsCommandStateCallBack callback);
    int SetMenuHelpCallBack(TLBarsMenuHelpCallBack callback);
    // null or empty: the item's own text again.
    int SetMenuItemText(UINT commandId, const char* text);
    int UpdateBarPositions(int flags);
    int HideCommands(const UINT* ids, int count);
    int HideCommands(const std::vector<UINT>& ids) { return HideCommands(ids.data(), int(ids.size())); }
    int HideAll();
    int ShowAll();
    int Activate(int active);
    int SetMenu(const std::vector<TLBarsMenuItem>& items);

    // ---- buttons
    int UpdateButtonState(int commandId, int enabled, int checkState);
    int UpdateButtonStates(TBarButtonState* records, int count);
    // Skips the call and answers 0 when toolCommand is the one passed last;
    // otherwise remembers it and passes it on. While not loaded nothing is
    // remembered.
    int CheckToolbox(int toolCommand);
    int GetLastToolboxId() const { return lastToolboxId_; }
    // The tool-box button of the command's kind shows that variant.
    int ShowToolVariant(UINT command);

    // ---- window menu
    int AddWindowMenu(HWND child, const char* title);
    int UpdateWindowMenu(HWND child, const char* title);
    int RemoveWindowMenu(HWND child);
    int SetActiveMDIChild(HWND child);
    int AddToolsMenu(int commandId, const char* text);

    // ---- recent files
    int AddMRUItem(const char* path);
    int RemoveMRUItem(const char* path);
    int GetMRUText(int item, char* buffer, int size);
    int GetMRULength(int item);

    // ---- printer and label
    int ShowAbout(const char* systemFolder);
    int SetPrinter(const char* deviceName, int languageClass);
    int UpdatePrintLayout(int orientation, int rotate180);
    int UpdateZoom(int zoomPercent);
    int UpdateBarcodeList(const void* records, int count);
    int SetSelectedColor(COLORREF color, int mixed);
    int GetSelectedColor(int index, COLORREF* color);
    int SetCustomColors(const COLORREF* colors, int count, int flags);
    int SelectFontDialog(HWND owner, TLBarsFontRecord* record);
    int InstallPrinter(int openLabels, HWND mainWindow);
    int UninistalPrinter(const char* printersInUse, HWND mainWindow);

    // ---- text bar
    int TextBarSetTarget(HWND target);
    int TextBarClearFontList();
    int TextBarClearSizeList();
    int TextBarAddFont(const char* displayName, DWORD flags);
    int TextBarGetCount();
    int TextBarGetFontName(char* buffer, int index);
    DWORD TextBarGetFontData(int index);
    int TextBarGetFontSelIndex();
    int TextBarSetFontSelIndex(int index);
    int TextBarSetFontText(const char* text);
    int TextBarAddSize(const char* text);
    int TextBarGetSizeIndex(const char* text);
    int TextBarSetSizeText(const char* text);
    int TextBarGetSizeText(char* buffer, int size = 32);
    int TextBarGetSizeSelIndex();
    int TextBarSetSizeSelIndex(int index);
    int TextBarGetSizeTextByIndex(char* buffer, int index, int size = 32);
    // True only while loaded and when the justification button is down.
    bool JustificationOn();

private:
    bool loaded_ = false;
    int lastToolboxId_ = 0;
};

// The printer-language class the library takes with a printer (SetPrinter)
// for the printer language its driver reports: 201 gives 1, 203 gives 2,
// 231 gives 3, any other 0.
int PrinterLanguageClass(uint16_t language);

// The one guard of the program.
extern TBarsLibrary BarsLibrary;

// Starts the tool bars of the program, outside silent and OLE-started runs
// (the start-up, once the global state is made).
void StartToolBars();
// What the label's windows tell the bars and read of them (the program's
// TLabelWindows): the selection's colour, the label's printer, and whether
// the text bar's chosen font is a printer font (marked in the font's data).
void ShowSelectedColorInBars(COLORREF color, bool mixed);
void ShowPrinterInBars(const std::string& deviceName, uint16_t printerLanguage);
bool TextBarFontIsPrinterFont();
