// The designer's main window: an MDI frame whose client is the MDI client
// lumoClient with one label window per open view. Around the client it docks
// four side windows carrying the tool-bar library's bars (menu bar and tool
// bar at the top, tool box at the left) and the status bar.
//
// The frame loads the language module that holds the menus, texts and hints
// of the user interface; keeps the bar buttons' states current at idle;
// offers the downloader in the Tools menu when it is installed; registers the
// designer's private clipboard format; posts the post-start command once its
// window exists; and, when the session ends for the restart manager, saves
// every open label to a temporary copy listed in RestartManager.ini so that
// the next run can reopen it.
#pragma once

#include "components/lbars/CommandIds.h"
#include "components/lbars/LBars.h"
#include "designer/ui/frame/TLumoStatusBar.h"
#include "designer/ui/frame/TViewHost.h"
#include "platform/framework/TAccelTable.h"
#include "platform/framework/TDecoratedFrame.h"

#include <set>
#include <string>
#include <vector>

class TLabel;
class TLanguageModule;
class TLumoControlBar;
class TModule;
class TSideBarWindow;
class TTextControlBar;
class TAlignControlBar;
class lumoClient;

// Identifiers of the frame.
constexpr int IDW_TOOLBAR = 32041;
constexpr int IDW_OLEPAD_FIRST = 32042;  // pads 0 to 3: 32042 to 32045
constexpr UINT IDT_OLEIDLE = 32000;      // the OLE idle timer (200 ms)
// OLE events of the frame (the event code of WM_OCEVENT).
constexpr UINT OC_APPFRAMERECT = 259;
constexpr UINT OC_APPBORDERSPACESET = 261;
// The text of the Tools menu item of the downloader.
constexpr const char* FontDownloaderMenuText = "&Font Downloader";
// The private clipboard format of labels, and the user name of the format.
constexpr const char* LabelClipboardFormatName = "KavexDesigner6";
constexpr const char* LabelClipboardUserName = "KavexDesigner internal structures";
// Language text of the format's result name.
constexpr UINT TextClipboardResultName = 7578;
// The message of a language module that cannot be loaded.
constexpr const char* LanguageLoadErrorText = "Error loading language resources!";

// Count of the polled commands and of the fixed part of the hidden ones.
constexpr int PolledCommandCount = 108;
constexpr int FixedHiddenCommandCount = 120;
// Room the post-start command has for further hidden commands.
constexpr int ExtraHiddenCommandRoom = 7;

class TLumoFrame : public TDecoratedMDIFrame, public TViewHost {
public:
    // client null: the frame makes a lumoClient. menu: a menu resource id
    // (0: none; the tool-bar library draws the menu). Loads the language
    // module named by DeskTop.CurrentModule; raises TXOwl with
    // "Error loading language resources!" when it cannot be loaded.
    TLumoFrame(const char* title, int menu, lumoClient* client, bool trackMenuSelection, TModule* module = nullptr);
    ~TLumoFrame() override;

    // The language resource module (owned by the frame).
    TLanguageModule* GetLanguageModule() const { return LanguageModule; }

    // ---- control bars: slot 0 the text bar, slot 3 the alignment bar
    // Takes ownership of bar (it becomes a child window of the frame).
    void SetControlBar(int slot, TLumoControlBar* bar);
    TLumoControlBar* GetControlBar(int slot) const;
    // A label's selection changed: the side bars are drawn again, the
    // selection's colour and format go to the bars.
    void ShowSelectionInBars(TLabel* label);
    TTextControlBar* GetTextBar() const;
    TAlignControlBar* GetAlignBar() const;
    // The text bar as the label views ask for it.
    bool HasTextBar() const override { return GetTextBar() != nullptr; }
    TTextToggles TextBarToggles() const override;
    void PostToTextBar(UINT command) override;
    void ShowSelectionInPanes(TLabel* label) override;
    void RefreshAfterLabelSetup() override;
    void ViewClosing(TWindow* view) override;

    // ---- side windows: 0 top, 1 left, 2 right, 3 bottom (null in
    // automation runs and before SetupWindow)
    TSideBarWindow* GetSideWindow(int position) const;
    // The OLE pad windows 0 to 3.
    TWindow* GetPad(int index) const;

    // ---- command lists
    // The commands whose button states are polled at idle (108).
    static const UINT PolledCommands[PolledCommandCount];
    // The fixed commands hidden from menus and bars (120).
    static const UINT FixedHiddenCommands[FixedHiddenCommandCount];
    // The commands the tool-bar library hides: the fixed list, to which the
    // post-start command appends at most 7 more.
    std::vector<UINT>& GetHiddenCommands() { return HiddenCommands; }

    // ---- button states (one per polled command)
    std::vector<TBarButtonState>& GetButtonStates() { return ButtonStates; }
    // Marks every record changed, so the next poll hands them all over.
    void MarkButtonStatesChanged();
    // Routes an enabler for every polled command through the command
    // routing now; when a record changed, hands all records to the library.
    // Answers whether they were handed over.
    bool UpdateButtonStates();

    // ---- framework overrides
    bool IdleAction(long idleCount) override;
    int GetHintText(UINT id, char* buffer, int size, THintText kind) const override;
    bool SetMenu(HMENU menu) override;
    virtual void ReloadGuiSettings();

    // Gives a side window a new thickness in pixels (the height of the top
    // and bottom windows, the width of the left and right ones) and lays
    // the frame out.
    void SetSideBarSize(int side, int size);
    // The same with the thickness as a size: its width for sides 1 and 2,
    // its height for sides 0 and 3.
    void SetSideBarSize(int side, const SIZE& size);

    // Handler of WM_QUERYENDSESSION. With flags exactly ENDSESSION_CLOSEAPP
    // (the designer will be restarted), with ENDSESSION_CRITICAL (the user
    // cannot be asked) and in silent runs: saves every open label for the
    // next run (RestartManager.ini) and clears its modified mark; a label
    // that cannot be kept keeps its mark, and for a restart the answer is
    // then false (the session end asks the user instead). Otherwise asks to
    // save the labels as closing does and answers whether the session may end.
    bool SaveForRestart(UINT flags);

    // OLE requests: the frame rectangle left to an object activated in
    // place, and its border-space request (widths left, top, right, bottom)
    // or its giving the space back (null).
    bool EvOcAppFrameRect(RECT* rect);
    bool EvOcAppBorderSpaceSet(const RECT* widths);

    // The number of the private clipboard format (also in
    // DeskTop.LabelClipboardFormat), 0 before SetupWindow.
    UINT GetLabelClipboardFormat() const { return ClipboardFormat; }

protected:
    void SetupWindow() override;
    void CleanupWindow() override;

    void EvEnterIdle(UINT source, HWND window);
    void EvActivateApp(bool active, DWORD threadId);
    bool EvQueryEndSession(UINT flags) { return SaveForRestart(flags); }
    void EvEndSession(bool, UINT) {}
    void EvTimer(UINT timerId);
    void CmReloadGuiSettings() { ReloadGuiSettings(); }
    void CeTextBold(TCommandEnabler& ce);
    void CeAlignFirst(TCommandEnabler& ce);
    void CeAlign(TCommandEnabler& ce);
    // The alignment bar's commands, handed to the bar.
    void CmAlignBar(UINT id);
    void CeNoChange(TCommandEnabler&) {}
    LRESULT EvOcEventFrameRect(WPARAM, LPARAM rect);
    LRESULT EvOcEventBorderSpaceSet(WPARAM, LPARAM widths);

private:
    // The constructor's body once the language module is loaded.
    TLumoFrame(TLanguageModule* languageModule, const char* title, int menu, lumoClient* client,
               bool trackMenuSelection, TModule* module);
    void InsertSideWindows();

    TLanguageModule* LanguageModule = nullptr;
    TLumoControlBar* ControlBars[4] = {};
    bool ShowingSelection = false;
    // Set once a control bar is placed: the bars show the selection too.
    bool BarsShowSelection = false;
    TSideBarWindow* SideWindows[4] = {};
    TWindow* Pads[4] = {};
    std::vector<TBarButtonState> ButtonStates;
    std::vector<UINT> HiddenCommands;
    bool IdleToggle = false;
    UINT ClipboardFormat = 0;
    // Labels whose modified marks were cleared when they were kept for a
    // restart: kept again (the end of the session was cancelled, and it
    // ends later), they are still listed as modified. Only compared, never
    // used: a label closed since is harmless here.
    std::set<const void*> KeptModified;
    // The copies the list of this run names (deleted when it is rewritten).
    std::vector<std::string> RestartCopies;

    DECLARE_RESPONSE_TABLE(TLumoFrame);
};

// The two callbacks handed to the tool-bar library: the bar-size callback
// re-lays a side of the main window out when it is a TLumoFrame (the size
// is the width of sides 1 and 2, the height of sides 0 and 3) and answers 0;
// the show-inspector callback answers 1.
int BarSizeCallback(int side, int size);
// The state of a menu item's command, asked by the bars as its pull-down opens.
int CommandStateCallback(UINT id, int* enabled, int* checkState);
int ShowInspectorCallback(int value);
// F1 on a highlighted menu item: the item's command is chosen in
// context-help mode, so it shows its help topic instead of running.
int MenuHelpCallback(UINT id);

// The entries of the main accelerator table (table 100), in order, and the
// process-wide table built from them that the start-up gives to the frame.
std::vector<ACCEL> MainAcceleratorEntries();
HACCEL MainAccelerators();

// The file the frame writes when the session ends for the restart manager,
// and that the post-start command of the next run reads and deletes: in the
// user's own settings folder (KAVEX_HOME), never in the shared folder, so
// that users cannot take each other's restart lists.
std::string RestartManagerIniPath();
