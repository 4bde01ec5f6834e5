/*
 * Runs the designer's main window: its bars and side windows, the polling of command states, the
 * answers to the bars library and the keeping of labels when the session ends. SetupWindow
 * registers the callbacks, builds the menu, the side windows and the OLE pads, and posts
 * CM_POSTSTART for what follows. At idle, enablers pass through the response table, which forwards
 * text and alignment commands to the bars in ControlBars. Callbacks that need the frame find it
 * through the application object. SaveForRestart writes copies of the open labels and the INI list
 * naming them.
 */
#include "designer/ui/shell/TLumoFrame.h"

#include "components/barkern/TBarServerBase.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/objects/TObject.h"
#include "designer/ui/printing/lumoClient.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/ui/shell/ProbeDownloader.h"
#include "designer/model/services/ProgramFlags.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/services/StartupGlobals.h"
#include "designer/ui/shell/TAlignControlBar.h"
#include "designer/ui/frame/TBarsLibrary.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/ui/frame/TExBarEnabler.h"
#include "designer/ui/shell/TSideBarWindow.h"
#include "designer/ui/frame/lumoChild.h"
#include "designer/model/services/ApplicationState.h"
#include "designer/ui/shell/TTextControlBar.h"
#include "designer/ui/shell/lumoApp.h"
#include "platform/framework/KeyboardInput.h"
#include "platform/framework/TApplication.h"
#include "platform/framework/TMDIChild.h"
#include "platform/framework/TWindowView.h"
#include "platform/framework/TXOwl.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/folders/Folders.h"
#include "platform/win/profile/PrivateProfile.h"
#include "platform/win/shell/ClipboardFormats.h"
#include "platform/util/TextUtil.h"

#include <QString>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

// ================================================================ command lists

const UINT TLumoFrame::PolledCommands[PolledCommandCount] = {
    CM_FILENEW, CM_FILEOPEN, CM_FILESAVE, CM_FILESAVEAS,
    CM_FILECLOSE, CM_EDITCUT, CM_EDITCOPY, CM_EDITPASTE,
    CM_EDITUNDO, CM_EDITREDO, CM_HELPCONTENTS, CM_EDITPASTESPECIAL,
    CM_EDITPASTELINK, CM_EDITLINKS, CM_POLLED_24392, CM_EXTRAVARIANT,
    CM_EDITDELETE, CM_SELECTALLINVERSEBOXES, CM_SELECTALLELLIPSES, CM_SELECTALLLINES,
    CM_SELECTALLBOXES, CM_SELECTALLPICTURES, CM_SELECTALLBARCODES, CM_SELECTALLRICHTEXTS,
    CM_SELECTALLPARAGRAPHS, CM_SELECTALLTEXTS, CM_SELECTALL, CM_TURNLABEL,
    CM_ZOOMIN, CM_ZOOMOUT, CM_ZOOMDIALOG, CM_SHOWHEADERLABEL,
    CM_SHOWTRAILERLABEL, CM_SHOWDATALABEL, CM_ZOOMTOPAPER, CM_ZOOMTOLABEL,
    CM_ZOOMTOOBJECTS, CM_VARIABLEVIEWMODE0, CM_VARIABLEVIEWMODE1, CM_PRINTACTIVE,
    CM_PRINTERSETUP, CM_PRINTALTERNATE, CM_PRINTERPROPERTIES, CM_PRINTONELABEL,
    CM_HELPTOPIC178, CM_LABELSETUP, CM_ROTATE180, CM_TOOL_SELECT,
    CM_TOOL_TEXT, CM_TOOL_TEXT3, CM_TOOL_GRAPHICS, CM_TOOL_BARCODE,
    CM_TOOL_GRAPHICS3, CM_TOOL_LINE, CM_TOOL_FREELINE, CM_TOOL_RECTANGLE,
    CM_TOOL_INVERSE, CM_TOOL_ELLIPSE, CM_TEXTBAR_BOLD, CM_HIDDEN_106,
    CM_POLLED_133, CM_TOOL_TEXTVARKIND2, CM_TOOL_TEXTVARKIND1, CM_TOOL_TEXTVARKIND3,
    CM_TOOL_TEXTVARKIND4, CM_TOOL_PARAGRAPHVARKIND2, CM_TOOL_PARAGRAPHVARKIND1, CM_TOOL_PARAGRAPHVARKIND3,
    CM_TOOL_PARAGRAPHVARKIND4, CM_NOCHANGE_435, CM_NOCHANGE_434, CM_NOCHANGE_436,
    CM_NOCHANGE_437, CM_TOOL_BARCODEVARKIND2, CM_TOOL_BARCODEVARKIND1, CM_TOOL_BARCODEVARKIND3,
    CM_TOOL_BARCODEVARKIND4, CM_NOCHANGE_429, CM_ALIGNBAR_TOPS, CM_ALIGNBAR_BOTTOMS,
    CM_ALIGNBAR_VCENTERS, CM_ALIGNBAR_LEFTS, CM_ALIGNBAR_RIGHTS, CM_ALIGNBAR_HCENTERS,
    CM_ALIGNBAR_DISTRIBUTEVERT, CM_ALIGNBAR_DISTRIBUTEHORZ, CM_ADVANCEDEXPORT, CM_ALGORITHMS,
    CM_VIEWPRINTERELEMENTS, CM_VIEWPRINTERCOUNTERS, CM_POLLED_736, CM_POLLED_735,
    CM_POLLED_734, CM_POLLED_733, CM_POLLED_732, CM_POLLED_731,
    CM_POLLED_730, CM_POLLED_729, CM_POLLED_728, CM_POLLED_727,
    CM_POLLED_726, CM_POLLED_725, CM_POLLED_724, CM_POLLED_723,
    CM_LABELPROPERTIES, CM_TOOL_CURVEDTEXT, CM_INSTALLPRINTER, CM_UNINSTALLPRINTER,
};

// The constructor copies these into HiddenCommands. The array's size is fixed by
// FixedHiddenCommandCount, so taking an entry out without lowering that count would leave a
// command 0 at the end.
const UINT TLumoFrame::FixedHiddenCommands[FixedHiddenCommandCount] = {
    CM_HIDDEN_816, CM_HIDDEN_817, CM_PASSTOFRAME506, CM_HIDDEN_512,
    CM_HIDDEN_217, CM_HIDDEN_216, CM_NOACTION, CM_HIDDEN_445,
    CM_HIDDEN_446, CM_HIDDEN_443, CM_HIDDEN_444, CM_HIDDEN_430,
    CM_HIDDEN_431, CM_PASSTOFRAME506, CM_PASSTOFRAME503, CM_HIDDEN_504,
    CM_HIDDEN_146, CM_SELECTCONTEXTOBJECT, CM_DESELECTCONTEXTOBJECT, CM_HIDDEN_605,
    CM_TOOL_TEXTVARKIND5, CM_TOOL_BARCODEVARKIND5, CM_FILENAMEDOUBLECLICK, CM_HIDDEN_802,
    CM_HIDDEN_803, CM_DOWNLOADER, CM_HIDDEN_192, CM_EMBEDPICTURES,
    CM_GROUP, CM_UNGROUP, CM_SHOWHEADERLABEL, CM_SHOWTRAILERLABEL,
    CM_SHOWDATALABEL, CM_HIDDEN_155, CM_TOOL_PARAGRAPHVARKIND2, CM_TOOL_PARAGRAPHVARKIND1,
    CM_TOOL_PARAGRAPHVARKIND3, CM_TOOL_PARAGRAPHVARKIND4, CM_NOCHANGE_435, CM_NOCHANGE_434,
    CM_NOCHANGE_436, CM_NOCHANGE_437, CM_NOCHANGE_409, CM_NOCHANGE_410,
    CM_NOCHANGE_411, CM_NOCHANGE_412, CM_HIDDEN_106, CM_VARIABLES402,
    CM_NOCHANGE_407, CM_NOCHANGE_401, CM_VARIABLES403, CM_HIDDEN_404,
    CM_HIDDEN_438, CM_HIDDEN_439, CM_NOCHANGE_405, CM_HIDDEN_110,
    CM_ALGORITHMS, CM_HIDDEN_128, CM_HIDDEN_442, CM_HIDDEN_507,
    CM_HIDDEN_502, CM_HIDDEN_184, CM_HIDDEN_717, CM_HIDDEN_180,
    CM_HIDDEN_181, CM_HIDDEN_182, CM_HIDDEN_183, CM_HIDDEN_513,
    CM_TOOL_PARAGRAPH, CM_TOOL_RICHTEXT, CM_TOOL_GRAPHICS3, CM_HIDDEN_195,
    CM_HIDDEN_741, CM_HIDDEN_800, CM_SELECTALLPARAGRAPHS, CM_SELECTALLRICHTEXTS,
    CM_STOCKMANAGEMENT, CM_LABELPROPERTIES, CM_IMPORT, CM_LABELCONVERTER,
    CM_OPENCOMMANDFILE, CM_SENDMAIL, CM_INSERTLABEL, CM_HELPTOPIC178,
    CM_STOCKEDITING, CM_FIRSTSIDE, CM_SECONDSIDE, CM_ACCEL_CTRLPAGEUP,
    CM_ACCEL_CTRLPAGEDOWN, CM_ACCEL_PAGEUP, CM_ACCEL_PAGEDOWN, CM_HIDDEN_101,
    CM_HIDDEN_132, CM_HIDDEN_701, CM_HIDDEN_148, CM_HIDDEN_199,
    CM_HIDDEN_187, CM_HIDDEN_746, CM_CUSTOMEXPORT, CM_HIDDEN_160,
    CM_HIDDEN_161, CM_HIDDEN_164, CM_HIDDEN_747, CM_ABOUTITEM,
    CM_HIDDEN_2010, CM_EDITINSERTOBJECT, CM_HIDDEN_801, CM_TOOL_FREELINE,
    CM_HIDDEN_818, CM_HIDDEN_820, CM_SNAPTOGRID, CM_SHOWGRID,
    CM_HIDDEN_808, CM_HIDDEN_809, CM_HIDDEN_812, CM_ACCEL_CTRLH,
    CM_TOOL_CURVEDTEXT, CM_HIDDEN_819, CM_HIDDEN_821, CM_HIDDEN_823,
};

// ================================================================ response table

DEFINE_RESPONSE_TABLE1(TLumoFrame, TDecoratedMDIFrame)
    EV_WM_ENTERIDLE,
    EV_WM_ACTIVATEAPP,
    EV_COMMAND_ENABLE(CM_TEXTBAR_BOLD, CeTextBold),
    EV_COMMAND_ENABLE(CM_NOCHANGE_401, CeNoChange),
    EV_COMMAND_ENABLE(CM_VARIABLES402, CeNoChange),
    EV_COMMAND_ENABLE(CM_NOCHANGE_405, CeNoChange),
    EV_COMMAND_ENABLE(CM_NOCHANGE_407, CeNoChange),
    EV_COMMAND_ENABLE(CM_NOCHANGE_409, CeNoChange),
    EV_COMMAND_ENABLE(CM_NOCHANGE_410, CeNoChange),
    EV_COMMAND_ENABLE(CM_NOCHANGE_411, CeNoChange),
    EV_COMMAND_ENABLE(CM_NOCHANGE_412, CeNoChange),
    EV_COMMAND_ENABLE(CM_TOOL_TEXTVARKIND2, CeNoChange),
    EV_COMMAND_ENABLE(CM_TOOL_TEXTVARKIND1, CeNoChange),
    EV_COMMAND_ENABLE(CM_TOOL_TEXTVARKIND3, CeNoChange),
    EV_COMMAND_ENABLE(CM_TOOL_TEXTVARKIND4, CeNoChange),
    EV_COMMAND_ENABLE(CM_TOOL_BARCODEVARKIND2, CeNoChange),
    EV_COMMAND_ENABLE(CM_TOOL_BARCODEVARKIND1, CeNoChange),
    EV_COMMAND_ENABLE(CM_TOOL_BARCODEVARKIND3, CeNoChange),
    EV_COMMAND_ENABLE(CM_TOOL_BARCODEVARKIND4, CeNoChange),
    EV_COMMAND_ENABLE(CM_TOOL_PARAGRAPHVARKIND2, CeNoChange),
    EV_COMMAND_ENABLE(CM_TOOL_PARAGRAPHVARKIND1, CeNoChange),
    EV_COMMAND_ENABLE(CM_TOOL_PARAGRAPHVARKIND3, CeNoChange),
    EV_COMMAND_ENABLE(CM_TOOL_PARAGRAPHVARKIND4, CeNoChange),
    EV_COMMAND_ENABLE(CM_NOCHANGE_429, CeNoChange),
    EV_COMMAND_ENABLE(CM_NOCHANGE_434, CeNoChange),
    EV_COMMAND_ENABLE(CM_NOCHANGE_435, CeNoChange),
    EV_COMMAND_ENABLE(CM_NOCHANGE_436, CeNoChange),
    EV_COMMAND_ENABLE(CM_NOCHANGE_437, CeNoChange),
    EV_COMMAND_ENABLE(CM_ALIGNBAR_TOPS, CeAlignFirst),
    EV_COMMAND_ENABLE(CM_ALIGNBAR_BOTTOMS, CeAlign),
    EV_COMMAND_ENABLE(CM_ALIGNBAR_VCENTERS, CeAlign),
    EV_COMMAND_ENABLE(CM_ALIGNBAR_LEFTS, CeAlign),
    EV_COMMAND_ENABLE(CM_ALIGNBAR_RIGHTS, CeAlign),
    EV_COMMAND_ENABLE(CM_ALIGNBAR_HCENTERS, CeAlign),
    EV_COMMAND_ENABLE(CM_ALIGNBAR_DISTRIBUTEHORZ, CeAlign),
    EV_COMMAND_ENABLE(CM_ALIGNBAR_DISTRIBUTEVERT, CeAlign),
    EV_COMMAND_AND_ID(CM_ALIGNBAR_TOPS, CmAlignBar),
    EV_COMMAND_AND_ID(CM_ALIGNBAR_BOTTOMS, CmAlignBar),
    EV_COMMAND_AND_ID(CM_ALIGNBAR_VCENTERS, CmAlignBar),
    EV_COMMAND_AND_ID(CM_ALIGNBAR_LEFTS, CmAlignBar),
    EV_COMMAND_AND_ID(CM_ALIGNBAR_RIGHTS, CmAlignBar),
    EV_COMMAND_AND_ID(CM_ALIGNBAR_HCENTERS, CmAlignBar),
    EV_COMMAND_AND_ID(CM_ALIGNBAR_DISTRIBUTEHORZ, CmAlignBar),
    EV_COMMAND_AND_ID(CM_ALIGNBAR_DISTRIBUTEVERT, CmAlignBar),
    EV_WM_TIMER,
    EV_EVENT(WM_OCEVENT, OC_APPFRAMERECT, EvOcEventFrameRect),
    EV_EVENT(WM_OCEVENT, OC_APPBORDERSPACESET, EvOcEventBorderSpaceSet),
    EV_COMMAND(CM_RELOADGUISETTINGS, CmReloadGuiSettings),
    EV_WM_QUERYENDSESSION,
    EV_WM_ENDSESSION,
END_RESPONSE_TABLE;

// ================================================================ construction

namespace {

// The language module the frame holds: loaded under the full module name
// of the settings ("RESENG32.DLL", "RESDEU.DLL"), which the loader maps to
// its language file. Raises the framework error the start-up reports.
TLanguageModule* LoadFrameLanguageModule()
{
    // A module that cannot be loaded ends in an exception, so the constructor that receives the
    // result can count on a non-null pointer.
    TLanguageModule* module = LoadLanguageModule(DeskTop.CurrentModule);
    if (!module)
        throw TXOwl(LanguageLoadErrorText);
    return module;
}

// A pad window of the OLE border areas: a plain child window that takes
// no room until an object activated in place claims it.
class TOlePadWindow : public TWindow {
public:
    TOlePadWindow(TWindow* parent, int id) : TWindow(parent)
    {
        Attr.Id = id;
        Attr.Style = WS_CHILD | WS_VISIBLE;
    }
};

// Menu text of the language module (UTF-8) as narrow text.
std::string MenuText(const std::string& utf8)
{
    return QStringToAnsi(QString::fromUtf8(utf8.data(), int(utf8.size())));
}

} // namespace

// The load is an argument of the delegated constructor and so runs before any base class is built.
// In an ordinary initialiser list the base, which is given the client, would come first.
TLumoFrame::TLumoFrame(const char* title, int menu, lumoClient* client, bool trackMenuSelection, TModule* module)
    // The language module is loaded before anything is built, so that a
    // missing module leaves the caller's client untouched (still its own).
    : TLumoFrame(LoadFrameLanguageModule(), title, menu, client, trackMenuSelection, module)
{
}

// With a null client the frame makes a lumoClient of its own.
TLumoFrame::TLumoFrame(TLanguageModule* languageModule, const char* title, int, lumoClient* client,
                       bool trackMenuSelection, TModule*)
    : TDecoratedMDIFrame(title, client ? static_cast<TMDIClient*>(client) : new lumoClient, trackMenuSelection),
      LanguageModule(languageModule)
{
    ButtonStates = MakeButtonStates(PolledCommands, PolledCommandCount);
    // Room for the fixed commands and ExtraHiddenCommandRoom more, so that adding up to that many
    // later does not move the storage.
    HiddenCommands.reserve(FixedHiddenCommandCount + ExtraHiddenCommandRoom);
    HiddenCommands.assign(FixedHiddenCommands, FixedHiddenCommands + FixedHiddenCommandCount);
    RegisterViewHost(this);
}

void TLumoFrame::ViewClosing(TWindow*)
{
    // All bars let go, whichever view is closing, because ActiveView is a bare pointer that would
    // outlive its window. The alignment bar finds the active view again when its first enabler is
    // next polled.
    for (TLumoControlBar* bar : ControlBars)
        if (bar)
            bar->DetachView();
}

TLumoFrame::~TLumoFrame()
{
    // Taken back before the windows go, so that nothing reaches a half-destroyed frame through the
    // view host.
    UnregisterViewHost(this);
    // Called here and not left to the base destructor: by then the object is no longer a
    // TLumoFrame, and its CleanupWindow would not run. The language module is still loaded at this
    // point.
    Destroy();
    // The module published for the whole program goes with the frame.
    if (CurrentLanguageModule == LanguageModule)
        CurrentLanguageModule = nullptr;
    // Freed last, after the window is gone and the program-wide pointer, if it named this module,
    // has been cleared.
    FreeLanguageModule(LanguageModule);
    LanguageModule = nullptr;
}

// ================================================================ bars

void TLumoFrame::SetControlBar(int slot, TLumoControlBar* bar)
{
    // Slot 0 is where GetTextBar looks and slot 3 where GetAlignBar looks. A number outside 0 to 3
    // changes nothing.
    if (slot < 0 || slot > 3)
        return;
    ControlBars[slot] = bar;
    // The panes of the frame, the control bars with them, show the
    // selection of the active label.
    BarsShowSelection = true;
    if (bar && bar->GetParent() != this)
        bar->SetParent(this);
    // A child window needs its parent's window, so a bar set before the frame has one is only
    // stored here.
    if (bar && IsWindow())
        bar->Create();
}

void TLumoFrame::ShowSelectionInBars(TLabel* label)
{
    // A bar that changes objects while it shows them shows the status
    // again: that inner update is left out.
    for (TSideBarWindow* side : SideWindows)
        if (side && side->IsWindow())
            side->Invalidate();
    // The side windows above are repainted even without a label and during a nested call; only the
    // work on colour and bars is left out.
    if (!label || ShowingSelection)
        return;
    ShowingSelection = true;
    // The common colour of the selected objects (inverse boxes aside).
    TColor color;
    const int colorState = label->GetSelectionColor(color);
    // When the selection has no colour the library is not called at all. With several different
    // colours it gets the one found together with a 1 that marks it as mixed.
    if (colorState != TLabel::SelectionColorNone)
        BarsLibrary.SetSelectedColor(color.GetValue(), colorState == TLabel::SelectionColorMixed ? 1 : 0);
    for (TLumoControlBar* bar : ControlBars)
        if (bar)
            bar->UpdateFromLabel(label);
    ShowingSelection = false;
}

TLumoControlBar* TLumoFrame::GetControlBar(int slot) const
{
    return slot >= 0 && slot <= 3 ? ControlBars[slot] : nullptr;
}

TTextControlBar* TLumoFrame::GetTextBar() const
{
    // The cast answers null both for an empty slot and for a bar of another class, so callers have
    // a single test to make.
    return dynamic_cast<TTextControlBar*>(ControlBars[0]);
}

TViewHost::TTextToggles TLumoFrame::TextBarToggles() const
{
    TTextToggles toggles;
    // Without a text bar the answer is a TTextToggles as it is constructed.
    if (const TTextControlBar* bar = GetTextBar()) {
        toggles.Bold = bar->Bold;
        toggles.Italic = bar->Italic;
        toggles.Underline = bar->Underline;
    }
    return toggles;
}

void TLumoFrame::PostToTextBar(UINT command)
{
    // Posted, so the bar handles the command after the current message and not inside the caller's
    // work. Without a bar window the command is dropped.
    if (TTextControlBar* bar = GetTextBar(); bar && bar->IsWindow())
        bar->PostMessage(WM_COMMAND, command, 0);
}

void TLumoFrame::ShowSelectionInPanes(TLabel* label)
{
    // The flag is set by the first SetControlBar call with a valid slot. Until then there are no
    // bars to update and only the side windows are repainted.
    if (BarsShowSelection) {
        ShowSelectionInBars(label);
        return;
    }
    for (TSideBarWindow* side : SideWindows)
        if (side && side->IsWindow())
            side->Invalidate();
}

void TLumoFrame::RefreshAfterLabelSetup()
{
    for (TSideBarWindow* side : SideWindows)
        if (side && side->IsWindow())
            side->Invalidate();
    for (TLumoControlBar* bar : ControlBars)
        if (bar)
            bar->MarkStale();
}

TAlignControlBar* TLumoFrame::GetAlignBar() const
{
    return dynamic_cast<TAlignControlBar*>(ControlBars[3]);
}

TSideBarWindow* TLumoFrame::GetSideWindow(int position) const
{
    return position >= 0 && position <= 3 ? SideWindows[position] : nullptr;
}

TWindow* TLumoFrame::GetPad(int index) const
{
    return index >= 0 && index <= 3 ? Pads[index] : nullptr;
}

// ================================================================ set-up

void TLumoFrame::SetupWindow()
{
    TDecoratedMDIFrame::SetupWindow();

    // In automation mode no callbacks, menu or side windows are made, so SideWindows is not filled
    // here. This is why the loops over it test each pointer. The OLE pads further down are made in
    // both modes.
    if (!AutomationMode) {
        BarsLibrary.SetBarSizeCallBack(BarSizeCallback);
        BarsLibrary.SetShowInspectorCallBack(ShowInspectorCallback);
        BarsLibrary.SetCommandStateCallBack(CommandStateCallback);
        BarsLibrary.SetMenuHelpCallBack(MenuHelpCallback);

        // The menu of the user-interface language, when its module has one.
        if (const auto* entries = LanguageModule ? LanguageModule->FindSection("MAINMENU") : nullptr) {
            std::vector<TLBarsMenuItem> items;
            // The section is a flat list, and level rebuilds its nesting. POPUP=File, 100=Open,
            // END gives "File" at level 0 and command 100 at level 1, and the next POPUP is at
            // level 0 again. Separators and commands outside a popup are dropped.
            int level = 0;
            for (const auto& [key, value] : *entries) {
                if (textutil::AsciiIEquals(key, "POPUP")) {
                    items.push_back(TLBarsMenuItem{level, 0, MenuText(value), ""});
                    ++level;
                } else if (textutil::AsciiIEquals(key, "END")) {
                    // A surplus END stays at level 0, so that the items after it do not get a
                    // negative level.
                    level = std::max(0, level - 1);
                } else if (textutil::AsciiIEquals(key, "SEPARATOR")) {
                    if (level > 0)
                        items.push_back(TLBarsMenuItem{level, 0, "", ""});
                } else if (level > 0 && !key.empty() && key.size() < 6 &&
                           std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; })) {
                    // The tests above leave one to five digits, so stoul can neither throw nor
                    // overflow here.
                    const UINT id = UINT(std::stoul(key));
                    char hint[256];
                    // GetHintText takes the hint from the same language module as the menu text.
                    // Without one the item gets an empty hint.
                    const int n = GetHintText(id, hint, int(sizeof hint), htUserDefined);
                    items.push_back(TLBarsMenuItem{level, id, MenuText(value), n > 0 ? std::string(hint) : ""});
                }
            }
            BarsLibrary.SetMenu(items);
        }

        // The side windows, each with the bar of its edge.
        const std::pair<int, TAbsLocation> order[] = {
            {TSideBarWindow::Top, alTop}, {TSideBarWindow::Left, alLeft},
            {TSideBarWindow::Bottom, alBottom}, {TSideBarWindow::Right, alRight}};
        for (const auto& [position, location] : order) {
            auto* side = new TSideBarWindow(this, position);
            // Stored before the window and its bar are made, so that a BarSizeCallback arriving
            // meanwhile already finds the side window through GetSideWindow.
            SideWindows[position] = side;
            side->Create();
            Insert(*side, location);
            side->CreateBar();
        }
        if (TTextControlBar* text = GetTextBar())
            BarsLibrary.TextBarSetTarget(text->GetHandle());
    }

    if (!AutomationMode) {
        // The barcode kinds, passed to the library as the engine gives them.
        if (BarServer) {
            // The first call, without a buffer, only asks for the number of kinds. The buffer gets
            // 76 bytes for each, so 10 kinds take 760. The second call's own count is passed on,
            // as that is how many records were really filled.
            const int count = BarServer->EnumBarcodeInfos(nullptr, 0);
            if (count > 0) {
                std::vector<uint8_t> records(size_t(count) * 76);
                const int filled = BarServer->EnumBarcodeInfos(records.data(), count);
                if (filled > 0)
                    BarsLibrary.UpdateBarcodeList(records.data(), filled);
            }
        }
        if (ProbeDownloader())
            BarsLibrary.AddToolsMenu(int(CM_FONTDOWNLOADER), FontDownloaderMenuText);
    }

    // The OLE border areas: left, top, right, bottom, of no size.
    const TAbsLocation padPlaces[] = {alLeft, alTop, alRight, alBottom};
    // The index carries meaning: EvOcAppBorderSpaceSet takes 0 as left, 1 as top, 2 as right and 3
    // as bottom. A change of order in padPlaces has to be made there too.
    for (int i = 0; i < 4; ++i) {
        Pads[i] = new TOlePadWindow(this, IDW_OLEPAD_FIRST + i);
        Pads[i]->Attr.W = 0;
        Pads[i]->Attr.H = 0;
        Insert(*Pads[i], padPlaces[i]);
        Pads[i]->MoveWindow(0, 0, 0, 0);
    }
    // The designer runs as a program of its own, never inside an OLE
    // framework's program mode: the OLE idle timer is not started.
    Layout();

    // The private clipboard format of labels.
    ClipboardFormat = RegisterClipboardFormat(LabelClipboardFormatName);
    // Windows numbers registered formats from 0xC000 to 0xFFFF, so the cast to 16 bits loses
    // nothing.
    DeskTop.LabelClipboardFormat = uint16_t(ClipboardFormat);

    // Posted, not sent, so that the post-start command runs from the message loop, after this
    // set-up has returned.
    PostMessage(WM_COMMAND, MAKEWPARAM(WORD(CM_POSTSTART), 0), 0);
}

void TLumoFrame::CleanupWindow()
{
    // Comes before the base call, while the window that would own the timer still exists.
    KillTimer(IDT_OLEIDLE);
    TDecoratedMDIFrame::CleanupWindow();
}

// ================================================================ idle and button states

void TLumoFrame::MarkButtonStatesChanged()
{
    for (TBarButtonState& r : ButtonStates)
        r.Changed = 1;
}

bool TLumoFrame::UpdateButtonStates()
{
    // Asked for once per poll, so that all records are judged against the same target window.
    const HWND target = GetCommandTarget();
    for (TBarButtonState& record : ButtonStates) {
        TExBarEnabler ce(UINT(record.CommandId), GetHandle(), &record);
        RouteCommandEnable(target, ce);
    }
    const bool changed = std::any_of(ButtonStates.begin(), ButtonStates.end(),
                                     [](const TBarButtonState& r) { return r.Changed != 0; });
    // One changed record is enough to send the whole array; when none changed the library is not
    // called.
    if (changed)
        BarsLibrary.UpdateButtonStates(ButtonStates.data(), int(ButtonStates.size()));
    return changed;
}

bool TLumoFrame::IdleAction(long idleCount)
{
    if (idleCount == 0 && !DeskTop.Silent) {
        // The poll runs on every second idle period.
        if (IdleToggle) {
            IdleToggle = false;
        } else {
            IdleToggle = true;
            UpdateButtonStates();
        }
    }
    return TDecoratedMDIFrame::IdleAction(idleCount);
}

void TLumoFrame::CeTextBold(TCommandEnabler& ce)
{
    // An enabler that only asks for a tool tip is not passed on, since the bar's method decides
    // states. The same holds for the alignment enablers below.
    if (TTextControlBar* text = GetTextBar(); text && !ce.IsToolTip())
        text->CeBold(ce);
}

void TLumoFrame::CeAlignFirst(TCommandEnabler& ce)
{
    // Leaving tool tips out also means that only a real state poll renews the bar's ActiveView,
    // which CeAlign and CmAlign then use.
    if (TAlignControlBar* align = GetAlignBar(); align && !ce.IsToolTip())
        align->CeAlignFirst(ce);
}

void TLumoFrame::CmAlignBar(UINT id)
{
    if (TAlignControlBar* align = GetAlignBar())
        align->CmAlign(id);
}

void TLumoFrame::CeAlign(TCommandEnabler& ce)
{
    if (TAlignControlBar* align = GetAlignBar(); align && !ce.IsToolTip())
        align->CeAlign(ce);
}

// ================================================================ hints, menus, settings

int TLumoFrame::GetHintText(UINT id, char* buffer, int size, THintText kind) const
{
    if (kind == htUserDefined && buffer && size > 0 && LanguageModule) {
        std::string text;
        if (LoadStringById(LanguageModule, id, text) > 0) {
            // The cut comes before the search, so a line feed after the first 255 bytes is not
            // found and the base class answers.
            if (text.size() > 255)
                text.resize(255);
            const size_t lf = text.find('\n');
            if (lf != std::string::npos) {
                // The hint is the part after the first line feed: "Opens a label\nOpen" gives
                // "Open" and the answer 4. A string without a line feed goes to the base class.
                const std::string after = text.substr(lf + 1);
                // One byte of the buffer is kept for the ending zero: with size 5, at most 4 bytes
                // are copied.
                const int n = std::min<int>(int(after.size()), size - 1);
                std::memcpy(buffer, after.data(), size_t(n));
                buffer[n] = '\0';
                return n;
            }
        }
    }
    return TDecoratedMDIFrame::GetHintText(id, buffer, size, kind);
}

void TLumoFrame::EvEnterIdle(UINT source, HWND window)
{
    // GetKeyState is negative while a key is down, so this branch means F1 is up, and it withdraws
    // a help request marked earlier.
    if (GetKeyState(VK_F1) >= 0) {
        HelpPending = false;
    } else if (source == MSGF_MENU) {
        // F1 held in a menu: the highlighted command runs as a help request.
        HelpPending = true;
        ::PostMessage(window, WM_KEYDOWN, VK_RETURN, 0);
    }
    DefaultProcessing();
}

void TLumoFrame::EvActivateApp(bool active, DWORD)
{
    BarsLibrary.Activate(active ? 1 : 0);
    DefaultProcessing();
}

void TLumoFrame::EvTimer(UINT timerId)
{
    if (timerId == IDT_OLEIDLE)
        if (TApplication* app = GetApplication())
            app->IdleAction(0);
    DefaultProcessing();
}

bool TLumoFrame::SetMenu(HMENU menu)
{
    if (menu)
        return TDecoratedMDIFrame::SetMenu(menu);
    if (!IsWindow())
        return false;
    // The frame drops its own menu only after the client has answered the message with something
    // other than 0. Otherwise the menu stays and the caller gets false.
    TMDIClient* client = GetMDIClient();
    const bool accepted = client && client->SendMessage(WM_MDISETMENU, 0, 0) != 0;
    if (accepted)
        TDecoratedMDIFrame::SetMenu(nullptr);
    return accepted;
}

void TLumoFrame::ReloadGuiSettings()
{
    DeskTop.ReadGuiProfile();
}

// ================================================================ side windows

void TLumoFrame::SetSideBarSize(int side, int size)
{
    TSideBarWindow* window = GetSideWindow(side);
    if (!window)
        return;
    // A negative size counts as 0, which closes the side.
    size = std::max(0, size);
    const bool vertical = side == TSideBarWindow::Left || side == TSideBarWindow::Right;
    // Stored in the attributes before the window is looked at, so that a size given before the
    // window exists is not lost.
    if (vertical)
        window->Attr.W = size;
    else
        window->Attr.H = size;
    if (!window->IsWindow() || !window->GetWidget())
        return;
    // The layout keeps each decoration's thickness: give the window its new
    // one, lay the frame out, then let the other sides repaint.
    QWidget* w = window->GetWidget();
    if (vertical)
        w->resize(size, w->height());
    else
        w->resize(w->width(), size);
    Layout();
    for (TSideBarWindow* other : SideWindows)
        if (other && other != window && other->GetWidget())
            other->GetWidget()->update();
}

void TLumoFrame::SetSideBarSize(int side, const SIZE& size)
{
    // Only the measure across the edge counts: for the left side {120, 30} sets the width to 120
    // and ignores the 30.
    const bool vertical = side == TSideBarWindow::Left || side == TSideBarWindow::Right;
    SetSideBarSize(side, int(vertical ? size.cx : size.cy));
}

void TLumoFrame::InsertSideWindows()
{
    const std::pair<int, TAbsLocation> places[] = {
        {TSideBarWindow::Top, alTop}, {TSideBarWindow::Left, alLeft},
        {TSideBarWindow::Right, alRight}, {TSideBarWindow::Bottom, alBottom}};
    // Also puts back windows that EvOcAppBorderSpaceSet has taken out of the layout. Sides that
    // were never made are skipped.
    for (const auto& [position, location] : places)
        if (SideWindows[position])
            Insert(*SideWindows[position], location);
}

int BarSizeCallback(int side, int size)
{
    TApplication* app = GetApplicationObject();
    auto* frame = app ? dynamic_cast<TLumoFrame*>(app->GetMainWindow()) : nullptr;
    if (!frame)
        return 0;
    SIZE s{0, 0};
    // The library gives a single number, which goes into the field that SetSideBarSize will read:
    // 120 becomes {120, 0} for the left side and {0, 120} for the top.
    if (side == TSideBarWindow::Left || side == TSideBarWindow::Right)
        s.cx = size;
    else
        s.cy = size;
    frame->SetSideBarSize(side, s);
    return 0;
}

int CommandStateCallback(UINT id, int* enabled, int* checkState)
{
    TApplication* app = GetApplicationObject();
    auto* frame = app ? dynamic_cast<TLumoFrame*>(app->GetMainWindow()) : nullptr;
    // The answer 0 tells the caller that neither output was written.
    if (!frame || !frame->IsWindow() || !enabled || !checkState)
        return 0;
    // The usual route: the active label window, its child frame, the
    // frame, the application; a command nobody on it carries out is off.
    TCommandEnabler ce(id, frame->GetHandle());
    // The target is looked up afresh at each call, so the state belongs to the window that is
    // active when the library asks.
    frame->RouteCommandEnable(frame->GetCommandTarget(), ce);
    *enabled = ce.GetEnabled() ? 1 : 0;
    *checkState = ce.GetCheck();
    // An item whose text the window answered (Undo naming its step) shows
    // it; otherwise it keeps or gets back its own.
    BarsLibrary.SetMenuItemText(id, ce.HasText() ? ce.GetText().c_str() : nullptr);
    return 1;
}

int ShowInspectorCallback(int)
{
    return 1;
}

int MenuHelpCallback(UINT id)
{
    auto* app = dynamic_cast<lumoApp*>(GetApplicationObject());
    TFrameWindow* frame = app ? app->GetMainWindow() : nullptr;
    if (!frame || !frame->IsWindow())
        return 0;
    // As F1 held in an open menu does: the help-pending mark and the
    // context-help mode, then the item chosen.
    HelpPending = true;
    // Both marks are set before the command is posted, so they are already on when it is handled.
    app->ContextHelpMode = true;
    ::PostMessage(frame->GetHandle(), WM_COMMAND, MAKEWPARAM(WORD(id), 0), 0);
    return 1;
}

// ================================================================ OLE border space

bool TLumoFrame::EvOcAppFrameRect(RECT* rect)
{
    if (!rect)
        return false;
    *rect = GetClientRect();
    // The client area includes the status bar, so its height is taken off: a client height of 600
    // with a bar of 20 gives a bottom of 580. A hidden bar takes no room.
    if (TWindow* status = ChildWithId(IDW_STATUSBAR); status && status->IsWindow() && status->IsWindowVisible()) {
        const RECT s = status->GetWindowRect();
        rect->bottom -= s.bottom - s.top;
    }
    return true;
}

bool TLumoFrame::EvOcAppBorderSpaceSet(const RECT* widths)
{
    bool relayout = false;
    for (int i = 0; i < 4; ++i) {
        TWindow* pad = Pads[i];
        if (!pad)
            continue;
        // Null widths mean that the border space is given back, so the wanted size of each pad is
        // then 0.
        const LONG wanted = !widths ? 0 : i == 0 ? widths->left : i == 1 ? widths->top : i == 2 ? widths->right
                                                                                               : widths->bottom;
        // Compares thickness only: the width of the left and right pads, the height of the top and
        // bottom ones. A pad that already has its size does not cause a new layout.
        const int current = i == 0 || i == 2 ? pad->Attr.W : pad->Attr.H;
        if (wanted != current) {
            pad->Attr.W = int(wanted);
            pad->Attr.H = int(wanted);
            if (QWidget* w = pad->GetWidget())
                w->resize(int(wanted), int(wanted));
            relayout = true;
        }
    }
    if (GetLumoApp()) {
        // With widths, an object active in place claims the borders, so the designer's bars are
        // hidden and the side windows shrunk and then taken out of the layout. Without them the
        // steps run the other way: the windows get their places back first, and only then are the
        // bars shown in them.
        if (widths) {
            BarsLibrary.HideAll();
            for (int side = 0; side < 4; ++side) {
                SetSideBarSize(side, 0);
                if (SideWindows[side])
                    RemoveDecoration(*SideWindows[side]);
            }
        } else {
            InsertSideWindows();
            Layout();
            BarsLibrary.ShowAll();
        }
    }
    // The command toggles, so it is sent only when the tool bar is in the wrong state: visible
    // while an object claims the space, or hidden once the space is given back. Without this test
    // a second call with the same request would flip the bar back.
    if (TWindow* toolBar = ChildWithId(IDW_TOOLBAR);
        toolBar && toolBar->IsWindow() && toolBar->IsWindowVisible() == (widths != nullptr)) {
        SendMessage(WM_COMMAND, MAKEWPARAM(WORD(CM_TOGGLETOOLBAR), 0), 0);
    } else if (relayout) {
        Layout();
    }
    return true;
}

LRESULT TLumoFrame::EvOcEventFrameRect(WPARAM, LPARAM rect)
{
    return EvOcAppFrameRect(reinterpret_cast<RECT*>(rect)) ? 1 : 0;
}

LRESULT TLumoFrame::EvOcEventBorderSpaceSet(WPARAM, LPARAM widths)
{
    return EvOcAppBorderSpaceSet(reinterpret_cast<const RECT*>(widths)) ? 1 : 0;
}

// ================================================================ session end

namespace {

// The label view shown by an MDI child: the first view among its windows.
TView* FindView(TWindow* window)
{
    if (!window)
        return nullptr;
    // The window itself is tried first, then its children in order and each to its full depth, so
    // the search works however deep the view sits in the child frame.
    if (auto* view = dynamic_cast<TView*>(window))
        return view;
    for (TWindow* child : window->GetChildren())
        if (TView* view = FindView(child))
            return view;
    return nullptr;
}

// A fresh name in the temporary folder with the extension ".lbl". The
// empty file that reserved the name is removed again.
std::string TemporaryLabelName()
{
    const std::string name = CreateTempFileIn(TempFolder(), "lrm");
    if (name.empty())
        return std::string();
    std::error_code ec;
    // Resolved while the reserved file still exists. If that fails, the name is used as it was
    // created.
    const fs::path reserved = fs::weakly_canonical(fs::path(name), ec);
    std::string path = ec ? std::string(name) : reserved.string();
    fs::remove(name, ec);
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of("/\\");
    // A dot counts only after the last slash, so that a folder such as "tmp.d" is not cut.
    // "lrm1A.tmp" becomes "lrm1A.lbl".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        path.erase(dot);
    return path + ".lbl";
}

} // namespace

std::string RestartManagerIniPath()
{
    return KavexHome() + "/RestartManager.ini";
}

bool TLumoFrame::SaveForRestart(UINT flags)
{
    // A session end after which the designer is started again keeps the
    // labels for the restart without asking. So does one where the user
    // cannot be asked (the session manager refuses it, or the run has no
    // user interface): the next start opens them again. Any other end asks
    // to save, as closing does, and a cancel keeps the session going.
    const bool restart = LPARAM(flags) == ENDSESSION_CLOSEAPP;
    // A restart needs its flag alone, while the critical bit counts in any mixture. Both together
    // give restart false and cannotAsk true: the labels are kept without a question and the end is
    // not refused.
    const bool cannotAsk = (LPARAM(flags) & ENDSESSION_CRITICAL) != 0 || DeskTop.Silent;
    if (!restart && !cannotAsk)
        return CanClose();

    const std::string ini = RestartManagerIniPath();
    const char* file = ini.c_str();
    // A list left by an earlier session is replaced, not extended.
    WritePrivateProfileString("FILES", nullptr, nullptr, file);
    // This write comes before any label is touched and so also shows whether the list can be
    // written at all.
    if (!WritePrivateProfileString("GENERAL", "WasRMClosed", "1", file)) {
        // Nothing can be kept: the labels keep their modified marks.
        RunLog("....Restart list %s cannot be written\r\n", file);
        // A restart end is refused, any other end goes on.
        return !restart;
    }

    // The copies this run listed before are replaced by the new ones.
    std::vector<std::string> previousCopies = std::move(RestartCopies);
    // A vector that has been moved from has no promised content, so it is emptied before new names
    // are added.
    RestartCopies.clear();

    // Whether every label was kept; one that was not keeps its modified
    // mark, and a restart end is refused so that the user is asked.
    bool allKept = true;
    int written = 0;
    auto* client = dynamic_cast<lumoClient*>(GetClientWindow());
    // Without a client no label is visited, and the list ends up with nFiles=0.
    if (client) {
        for (TMDIChild* child : client->GetChildrenInWindowOrder()) {
            if (written >= client->OpenViewCount)
                break;
            TView* view = FindView(child);
            auto* doc = view ? dynamic_cast<lumoDocument*>(&view->GetDocument()) : nullptr;
            if (!doc)
                continue;
            // Path and title are copied into strings, because the calls below change both in the
            // document and a pointer into it might not survive that.
            const std::string original = doc->GetDocPath() ? doc->GetDocPath() : "";
            const std::string title = doc->GetTitle();
            // A label kept earlier in this run lost its modified mark then;
            // its changes are still not in its own file.
            const bool dirty = doc->IsDirty() || KeptModified.count(doc) != 0;
            const std::string copy = TemporaryLabelName();
            if (copy.empty()) {
                allKept = false;
                continue;
            }

            // The document is pointed at the copy only for Commit, so the label's own file is not
            // written. Path, title and modified mark are put back whether or not the save worked;
            // an untitled label gets its null path back.
            doc->SetDocPath(copy.c_str());
            const bool saved = doc->Commit(true);
            doc->SetDocPath(original.empty() ? nullptr : original.c_str());
            doc->SetTitle(title.c_str());
            doc->SetDirty(dirty);
            // Numbers follow the labels kept, not the windows visited, so the list has no gaps:
            // when the second of three labels fails, the third is listed as number 2.
            const std::string n = std::to_string(written + 1);
            if (!saved || !WritePrivateProfileString("FILES", ("FileOrig" + n).c_str(), original.c_str(), file) ||
                !WritePrivateProfileString("FILES", ("FileTemp" + n).c_str(), copy.c_str(), file) ||
                !WritePrivateProfileString("FILES", ("FileDirty" + n).c_str(), dirty ? "1" : "0", file)) {
                // Not listed: the label keeps its modified mark, so closing
                // it still asks, and no copy is left behind.
                WritePrivateProfileString("FILES", ("FileOrig" + n).c_str(), nullptr, file);
                // A null value deletes the key. The number n is free again for the next label, as
                // written has not moved on.
                WritePrivateProfileString("FILES", ("FileTemp" + n).c_str(), nullptr, file);
                WritePrivateProfileString("FILES", ("FileDirty" + n).c_str(), nullptr, file);
                std::error_code ec;
                fs::remove(ToNativePath(copy), ec);
                RunLog("....Label \"%s\" could not be kept for the restart\r\n", title.c_str());
                allKept = false;
                continue;
            }
            // Cleared because the changes are now in the copy, so closing need not ask.
            // KeptModified remembers them, so that a second call in this session still lists the
            // label as modified.
            doc->SetDirty(false);
            if (dirty)
                KeptModified.insert(doc);
            RestartCopies.push_back(copy);
            ++written;
        }
    }
    // Written after the entries. Section FILES was emptied at the start, so a run that breaks off
    // earlier leaves no nFiles, which the reader takes as 0.
    if (!WritePrivateProfileString("FILES", "nFiles", std::to_string(written).c_str(), file))
        RunLog("....Restart list %s cannot be written\r\n", file);
    // The old copies go only now, when the new ones and their list have been written, so deleting
    // them does not leave the labels without any copy in between.
    for (const std::string& old : previousCopies) {
        std::error_code ec;
        fs::remove(ToNativePath(old), ec);
    }
    return allKept || !restart;
}

// ================================================================ accelerators

std::vector<ACCEL> MainAcceleratorEntries()
{
    // Entries with V match a virtual key with exactly the modifiers given. Those with 0 match a
    // character code, which for Ctrl and a letter is its place in the alphabet: Ctrl+A is 1,
    // Ctrl+S 19, Ctrl+Z 26. Ctrl+H has to be a virtual key, since its character, 8, is also what
    // Backspace sends.
    const BYTE V = FVIRTKEY;
    auto ch = [](char c) { return BYTE(c); };
    return {
        {V, WORD(VK_DELETE), CM_EDITDELETE},
        {BYTE(V | FSHIFT), WORD(VK_DELETE), CM_EDITCUT},
        {BYTE(V | FCONTROL), WORD(VK_INSERT), CM_EDITCOPY},
        {BYTE(V | FSHIFT), WORD(VK_INSERT), CM_EDITPASTE},
        {BYTE(V | FCONTROL), WORD(VK_DELETE), CM_ACCEL_CTRLDELETE},
        {BYTE(V | FALT), WORD(VK_BACK), CM_EDITUNDO},
        {V, WORD(VK_F3), CM_ACCEL_F3},
        {V, WORD(VK_ADD), CM_ZOOMIN},
        {V, WORD(VK_SUBTRACT), CM_ZOOMBACK},
        {BYTE(V | FALT | FSHIFT), WORD(VK_BACK), CM_EDITREDO},
        {0, ch(20), CM_ROTATESELECTION},
        {0, ch(1), CM_SELECTALL},
        {0, ch(7), CM_SNAPTOGRID},
        {BYTE(V | FCONTROL), WORD('H'), CM_ACCEL_CTRLH},
        {V, WORD(VK_PRIOR), CM_ACCEL_PAGEUP},
        {V, WORD(VK_NEXT), CM_ACCEL_PAGEDOWN},
        {BYTE(V | FCONTROL), WORD(VK_PRIOR), CM_ACCEL_CTRLPAGEUP},
        {BYTE(V | FCONTROL), WORD(VK_NEXT), CM_ACCEL_CTRLPAGEDOWN},
        {0, ch(24), CM_EDITCUT},
        {0, ch(3), CM_EDITCOPY},
        {0, ch(22), CM_EDITPASTE},
        {0, ch(26), CM_EDITUNDO},
        {0, ch(25), CM_EDITREDO},
        {0, ch(14), CM_FILENEW},
        {0, ch(15), CM_FILEOPEN},
        {0, ch(19), CM_FILESAVE},
        {0, ch(16), CM_PRINTACTIVE},
        {0, ch(18), CM_PRINTALTERNATE},
        {BYTE(V | FALT), WORD('0'), CM_TOOL_SELECT},
        {BYTE(V | FALT), WORD('1'), CM_TOOL_TEXT},
        {BYTE(V | FALT), WORD('2'), CM_TOOL_BARCODE},
        {BYTE(V | FALT), WORD('3'), CM_TOOL_GRAPHICS},
        {BYTE(V | FALT), WORD('4'), CM_TOOL_RECTANGLE},
        {BYTE(V | FALT), WORD('5'), CM_TOOL_LINE},
        {BYTE(V | FALT), WORD('6'), CM_TOOL_ELLIPSE},
        {BYTE(V | FALT), WORD('7'), CM_TOOL_INVERSE},
        {BYTE(V | FCONTROL | FSHIFT), WORD('S'), CM_FILESAVEAS},
        {BYTE(V | FCONTROL | FALT), WORD('T'), CM_PRINTONELABEL},
        {BYTE(V | FCONTROL | FSHIFT), WORD('0'), CM_TOGGLEFIT},
    };
}

HACCEL MainAccelerators()
{
    // Built on the first call and kept until the program ends, so the handle stays valid for all
    // callers and is not theirs to destroy.
    static const TAccelTable table(MainAcceleratorEntries());
    return table.GetHandle();
}
