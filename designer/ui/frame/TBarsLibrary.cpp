/*
 * Starts the tool-bar library once for the program and puts one flag, loaded_, in front of the
 * calls into it. Init sets the flag from the library's result and CloseBars clears it; between the
 * two, calls pass through, and outside that span they answer 0, null or false without reaching the
 * library. The free functions at the top translate the program's values into the library's
 * arguments and go through the shared BarsLibrary object. Callers therefore need no test of their
 * own, but must accept 0 as a possible answer.
 */
#include "designer/ui/frame/TBarsLibrary.h"

#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/ShowHelp.h"
#include "designer/model/services/TDeskTop.h"

TBarsLibrary BarsLibrary;

void StartToolBars()
{
    // Returning here leaves loaded_ false, which is enough to silence the later calls made through
    // BarsLibrary in such a run.
    if (DeskTop.StartedByOle || DeskTop.Silent)
        return;
    // The local string keeps the characters behind chm.c_str() alive until Init has returned.
    const std::string chm = HtmlHelpFileName;
    BarsLibrary.Init(6, CurrentLanguageId, chm.c_str(), 24, "Software\\KavexTechnologies\\KavexDesigner\\2.0",
                     "KavexDesigner");
    // Has to follow Init, because before it the guard would swallow the call. If Init failed, this
    // does nothing and answers 0.
    BarsLibrary.SetProductID(3);
}

void ShowSelectedColorInBars(COLORREF color, bool mixed)
{
    BarsLibrary.SetSelectedColor(color, mixed ? 1 : 0);
}

void ShowPrinterInBars(const std::string& deviceName, uint16_t printerLanguage)
{
    // The driver's language number is reduced to the library's class first: 203 is passed on as 2,
    // and a number without a class as 0.
    BarsLibrary.SetPrinter(deviceName.c_str(), PrinterLanguageClass(printerLanguage));
}

bool TextBarFontIsPrinterFont()
{
    const int index = BarsLibrary.TextBarGetFontSelIndex();
    // A negative index means there is no font to ask about. While the library is not loaded the
    // index reads as 0 and passes this test, but the font data then reads as 0 too, so the answer
    // is still false. Only the bit 0x20000 is tested; other bits in the font's data make no
    // difference.
    return index >= 0 && (BarsLibrary.TextBarGetFontData(index) & 0x20000) != 0;
}

int TBarsLibrary::Init(int level, int languageId, const char* helpFile, int barHeight, const char* registryKey,
                       const char* productName)
{
    int result = LBarsInit(level, languageId, helpFile, barHeight, registryKey, productName);
    // The flag follows the latest call: a result other than 0 closes the guard, even if an earlier
    // Init had opened it.
    loaded_ = result == 0;
    return result;
}

int TBarsLibrary::SetProductID(int productId)
{
    return loaded_ ? LBarsSetProductID(productId) : 0;
}

int TBarsLibrary::CloseBars()
{
    if (!loaded_)
        return 0;
    // Cleared before the library is called, so that anything reaching this object while the bars
    // are closing is already answered with 0. It also makes a second CloseBars return early.
    loaded_ = false;
    return LBarsCloseBars();
}

int TBarsLibrary::CheckToolbox(int toolCommand)
{
    // The remembered command starts as 0, so passing 0 before any other command is also taken as a
    // repeat and skipped.
    if (!loaded_ || toolCommand == lastToolboxId_)
        return 0;
    // Stored before the call, so a nested request for the same command made during it stops at the
    // test above. The library's result is not looked at: a command it rejects still counts as the
    // last one.
    lastToolboxId_ = toolCommand;
    return LBarsCheckToolbox(toolCommand);
}

int TBarsLibrary::ShowToolVariant(UINT command)
{
    return loaded_ ? LBarsShowToolVariant(command) : 0;
}

bool TBarsLibrary::JustificationOn()
{
    // Only the answer 1 counts as down; any other value from the library gives false.
    return loaded_ && LBarsJustificationOn() == 1;
}

// Every other method forwards while the library is loaded.

HWND TBarsLibrary::CreateTopBar(HWND sideWindow, HWND frameWindow)
{
    // The functions that create bars answer a null window handle instead of 0 when the library is
    // not loaded, so callers have to check the handle before using it.
    return loaded_ ? LBarsCreateTopBar(sideWindow, frameWindow) : nullptr;
}

HWND TBarsLibrary::CreateLeftBar(HWND sideWindow, HWND frameWindow)
{
    return loaded_ ? LBarsCreateLeftBar(sideWindow, frameWindow) : nullptr;
}

HWND TBarsLibrary::CreateRightBar(HWND sideWindow, HWND frameWindow)
{
    return loaded_ ? LBarsCreateRightBar(sideWindow, frameWindow) : nullptr;
}

HWND TBarsLibrary::CreateBottomBar(HWND sideWindow, HWND frameWindow)
{
    return loaded_ ? LBarsCreateBottomBar(sideWindow, frameWindow) : nullptr;
}

int TBarsLibrary::SetBarSizeCallBack(TLBarsBarSizeCallBack callback)
{
    return loaded_ ? LBarsSetBarSizeCallBack(callback) : 0;
}

int TBarsLibrary::SetCommandStateCallBack(TLBarsCommandStateCallBack callback)
{
    return loaded_ ? LBarsSetCommandStateCallBack(callback) : 0;
}

int TBarsLibrary::SetMenuItemText(UINT commandId, const char* text)
{
    return loaded_ ? LBarsSetMenuItemText(commandId, text) : 0;
}

int TBarsLibrary::SetMenuHelpCallBack(TLBarsMenuHelpCallBack callback)
{
    return loaded_ ? LBarsSetMenuHelpCallBack(callback) : 0;
}

int TBarsLibrary::SetShowInspectorCallBack(TLBarsShowInspectorCallBack callback)
{
    return loaded_ ? LBarsSetShowInspectorCallBack(callback) : 0;
}

int TBarsLibrary::UpdateBarPositions(int flags)
{
    return loaded_ ? LBarsUpdateBarPositions(flags) : 0;
}

int TBarsLibrary::HideCommands(const UINT* ids, int count)
{
    // The overload taking a vector ends here as well, with the vector's own storage, so ids need
    // only be valid for as long as the caller's vector is.
    return loaded_ ? LBarsHideCommands(ids, count) : 0;
}

int TBarsLibrary::HideAll()
{
    return loaded_ ? LBarsHideAll() : 0;
}

int TBarsLibrary::ShowAll()
{
    return loaded_ ? LBarsShowAll() : 0;
}

int TBarsLibrary::Activate(int active)
{
    return loaded_ ? LBarsActivate(active) : 0;
}

int TBarsLibrary::SetMenu(const std::vector<TLBarsMenuItem>& items)
{
    return loaded_ ? LBarsSetMenu(items) : 0;
}

int TBarsLibrary::UpdateButtonState(int commandId, int enabled, int checkState)
{
    return loaded_ ? LBarsUpdateButtonState(commandId, enabled, checkState) : 0;
}

int TBarsLibrary::UpdateButtonStates(TBarButtonState* records, int count)
{
    // The records go out with their Changed marks as they stand. This method neither sets nor
    // clears a mark.
    return loaded_ ? LBarsUpdateButtonStates(records, count) : 0;
}

int TBarsLibrary::AddWindowMenu(HWND child, const char* title)
{
    return loaded_ ? LBarsAddWindowMenu(child, title) : 0;
}

int TBarsLibrary::UpdateWindowMenu(HWND child, const char* title)
{
    return loaded_ ? LBarsUpdateWindowMenu(child, title) : 0;
}

int TBarsLibrary::RemoveWindowMenu(HWND child)
{
    return loaded_ ? LBarsRemoveWindowMenu(child) : 0;
}

int TBarsLibrary::SetActiveMDIChild(HWND child)
{
    return loaded_ ? LBarsSetActiveMDIChild(child) : 0;
}

int TBarsLibrary::AddToolsMenu(int commandId, const char* text)
{
    return loaded_ ? LBarsAddToolsMenu(commandId, text) : 0;
}

int TBarsLibrary::AddMRUItem(const char* path)
{
    return loaded_ ? LBarsAddMRUItem(path) : 0;
}

int TBarsLibrary::RemoveMRUItem(const char* path)
{
    return loaded_ ? LBarsRemoveMRUItem(path) : 0;
}

int TBarsLibrary::GetMRUText(int item, char* buffer, int size)
{
    // While not loaded, the buffer is left untouched, so a caller that reads it regardless of the
    // answer must have put a terminated string there first.
    return loaded_ ? LBarsGetMRUText(item, buffer, size) : 0;
}

int TBarsLibrary::GetMRULength(int item)
{
    return loaded_ ? LBarsGetMRULength(item) : 0;
}

int TBarsLibrary::ShowAbout(const char* systemFolder)
{
    return loaded_ ? LBarsShowAbout(systemFolder) : 0;
}

int TBarsLibrary::SetPrinter(const char* deviceName, int languageClass)
{
    return loaded_ ? LBarsSetPrinter(deviceName, languageClass) : 0;
}

int TBarsLibrary::UpdatePrintLayout(int orientation, int rotate180)
{
    return loaded_ ? LBarsUpdatePrintLayout(orientation, rotate180) : 0;
}

int TBarsLibrary::UpdateZoom(int zoomPercent)
{
    return loaded_ ? LBarsUpdateZoom(zoomPercent) : 0;
}

int TBarsLibrary::UpdateBarcodeList(const void* records, int count)
{
    return loaded_ ? LBarsUpdateBarcodeList(records, count) : 0;
}

int TBarsLibrary::SetSelectedColor(COLORREF color, int mixed)
{
    return loaded_ ? LBarsSetSelectedColor(color, mixed) : 0;
}

int TBarsLibrary::GetSelectedColor(int index, COLORREF* color)
{
    // The colour behind the pointer is not written while the library is not loaded; the caller's
    // starting value remains in it.
    return loaded_ ? LBarsGetSelectedColor(index, color) : 0;
}

int TBarsLibrary::SetCustomColors(const COLORREF* colors, int count, int flags)
{
    return loaded_ ? LBarsSetCustomColors(colors, count, flags) : 0;
}

int TBarsLibrary::SelectFontDialog(HWND owner, TLBarsFontRecord* record)
{
    return loaded_ ? LBarsSelectFontDialog(owner, record) : 0;
}

int TBarsLibrary::InstallPrinter(int openLabels, HWND mainWindow)
{
    return loaded_ ? LBarsInstallPrinter(openLabels, mainWindow) : 0;
}

int TBarsLibrary::UninistalPrinter(const char* printersInUse, HWND mainWindow)
{
    return loaded_ ? LBarsUninistalPrinter(printersInUse, mainWindow) : 0;
}

int TBarsLibrary::TextBarSetTarget(HWND target)
{
    return loaded_ ? LBarsTextBarSetTarget(target) : 0;
}

int TBarsLibrary::TextBarClearFontList()
{
    return loaded_ ? LBarsTextBarClearFontList() : 0;
}

int TBarsLibrary::TextBarClearSizeList()
{
    return loaded_ ? LBarsTextBarClearSizeList() : 0;
}

int TBarsLibrary::TextBarAddFont(const char* displayName, DWORD flags)
{
    return loaded_ ? LBarsTextBarAddFont(displayName, flags) : 0;
}

int TBarsLibrary::TextBarGetCount()
{
    return loaded_ ? LBarsTextBarGetCount() : 0;
}

int TBarsLibrary::TextBarGetFontName(char* buffer, int index)
{
    // As with the recent-file text, the buffer keeps its old contents when the library is not
    // loaded.
    return loaded_ ? LBarsTextBarGetFontName(buffer, index) : 0;
}

DWORD TBarsLibrary::TextBarGetFontData(int index)
{
    // Reads as 0 while not loaded, that is, with no flag set. TextBarFontIsPrinterFont relies on
    // this.
    return loaded_ ? LBarsTextBarGetFontData(index) : 0;
}

int TBarsLibrary::TextBarGetFontSelIndex()
{
    // The 0 given while not loaded looks the same as a selection of the first entry, so callers
    // that must tell them apart need IsLoaded.
    return loaded_ ? LBarsTextBarGetFontSelIndex() : 0;
}

int TBarsLibrary::TextBarSetFontSelIndex(int index)
{
    return loaded_ ? LBarsTextBarSetFontSelIndex(index) : 0;
}

int TBarsLibrary::TextBarSetFontText(const char* text)
{
    return loaded_ ? LBarsTextBarSetFontText(text) : 0;
}

int TBarsLibrary::TextBarAddSize(const char* text)
{
    return loaded_ ? LBarsTextBarAddSize(text) : 0;
}

int TBarsLibrary::TextBarGetSizeIndex(const char* text)
{
    return loaded_ ? LBarsTextBarGetSizeIndex(text) : 0;
}

int TBarsLibrary::TextBarSetSizeText(const char* text)
{
    return loaded_ ? LBarsTextBarSetSizeText(text) : 0;
}

int TBarsLibrary::TextBarGetSizeText(char* buffer, int size)
{
    return loaded_ ? LBarsTextBarGetSizeText(buffer, size) : 0;
}

int TBarsLibrary::TextBarGetSizeSelIndex()
{
    return loaded_ ? LBarsTextBarGetSizeSelIndex() : 0;
}

int TBarsLibrary::TextBarSetSizeSelIndex(int index)
{
    return loaded_ ? LBarsTextBarSetSizeSelIndex(index) : 0;
}

int TBarsLibrary::TextBarGetSizeTextByIndex(char* buffer, int index, int size)
{
    // The index comes before the size, and both are int, so swapping them would compile without
    // complaint.
    return loaded_ ? LBarsTextBarGetSizeTextByIndex(buffer, index, size) : 0;
}

// The result is meant for SetPrinter's second argument. A language added here needs a class number
// that the library knows; until then it falls under 0.
int PrinterLanguageClass(uint16_t language)
{
    switch (language) {
    case 201: return 1;
    case 203: return 2;
    case 231: return 3;
    default: return 0;
    }
}
