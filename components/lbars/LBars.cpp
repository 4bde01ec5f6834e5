// The tool-bar library on QtWidgets.
//
// Each bar is a framework window (so that its creator can size it by its
// handle) whose widget holds Qt bars: the top bar a menu bar over a row of
// the standard tool bar and the text bar; the left bar the tool box; the
// right bar the alignment bar; the bottom bar stays empty and announces a
// thickness of 0. Every command the bars can send is a QAction kept per
// command identifier, so that hiding a command and applying a button state
// reach its buttons and menu items alike.
#include "components/lbars/LBars.h"

#include <QCoreApplication>

#include "components/lbars/CommandIds.h"
#include "components/lbars/PrinterSetup.h"

#include "platform/framework/TWindow.h"
#include "platform/framework/WindowApi.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/registry/Registry.h"
#include "platform/win/shell/MessageBox.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QKeyEvent>
#include <QFormLayout>
#include <QListWidget>
#include <QSpinBox>
#include <QToolButton>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QStyle>
#include <QToolBar>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>

namespace {

// ---------------------------------------------------------------- commands the bars know

// The built-in English menu: pull-downs at level 0, their items at level 1.
std::vector<TLBarsMenuItem> BuiltInMenu()
{
    // These helpers fill a record in the order Level, Command, Text, Hint. A separator is a level
    // 1 record with command 0 and no text; FillMenuBar takes command 0 with a text for the title
    // of a sub-menu, so the two must stay distinct.
    auto pull = [](const char* text) { return TLBarsMenuItem{0, 0, text, ""}; };
    auto item = [](UINT id, const char* text) { return TLBarsMenuItem{1, id, text, ""}; };
    auto sep = [] { return TLBarsMenuItem{1, 0, "", ""}; };
    // FillMenuBar places its extra lists by looking for CM_EXIT, CM_CASCADECHILDREN and
    // CM_INSTALLPRINTER, so moving one of these items moves the recent files, the window list or
    // the tools with it. The part of a text after the tab is only shown in the shortcut column; it
    // binds no key.
    return {
        pull("&File"), item(CM_FILENEW, "&New\tCtrl+N"), item(CM_FILEOPEN, "&Open...\tCtrl+O"),
        item(CM_OPENTEMPLATE, "Open &Template..."), item(CM_FILECLOSE, "&Close"), sep(),
        item(CM_FILESAVE, "&Save\tCtrl+S"), item(CM_FILESAVEAS, "Save &As...\tCtrl+Shift+S"), sep(),
        item(CM_PRINTACTIVE, "&Print...\tCtrl+P"), item(CM_PRINTERPROPERTIES, "Printer P&roperties..."), sep(),
        item(CM_IMPORT, "&Import..."), item(CM_SENDMAIL, "Sen&d..."), sep(), item(CM_EXIT, "E&xit"),
        pull("&Edit"), item(CM_EDITUNDO, "&Undo\tCtrl+Z"), item(CM_EDITREDO, "&Redo\tCtrl+Y"), sep(),
        item(CM_EDITCUT, "Cu&t\tCtrl+X"), item(CM_EDITCOPY, "&Copy\tCtrl+C"), item(CM_EDITPASTE, "&Paste\tCtrl+V"),
        item(CM_EDITDELETE, "&Delete\tDel"), sep(), item(CM_SELECTALL, "Select &All\tCtrl+A"),
        pull("&View"), item(CM_ZOOMIN, "Zoom &In"), item(CM_ZOOMBACK, "Zoom &Out"),
        pull("&Object"), item(CM_TOOL_SELECT, "&Select\tAlt+0"), item(CM_TOOL_TEXT, "&Text\tAlt+1"),
        item(CM_TOOL_BARCODE, "&Barcode\tAlt+2"), item(CM_TOOL_GRAPHICS, "&Graphics\tAlt+3"),
        item(CM_TOOL_RECTANGLE, "&Rectangle\tAlt+4"), item(CM_TOOL_LINE, "&Line\tAlt+5"),
        item(CM_TOOL_ELLIPSE, "&Ellipse\tAlt+6"), item(CM_TOOL_INVERSE, "In&verse\tAlt+7"), sep(),
        item(CM_LABELSETUP, "Label Set&up..."),
        pull("&Tools"), item(CM_INSTALLPRINTER, "&Install Printer..."),
        item(CM_UNINSTALLPRINTER, "&Uninstall Printer..."),
        pull("&Window"), item(CM_CASCADECHILDREN, "&Cascade"), item(CM_TILECHILDREN, "&Tile"),
        item(CM_TILECHILDRENHORIZ, "Tile &Horizontally"), item(CM_ARRANGEICONS, "&Arrange Icons"),
        item(CM_CLOSECHILDREN, "Close &All"),
        pull("&Help"), item(CM_HELPCONTENTS, "&Contents\tF1"), sep(), item(CM_HELPABOUT, "&About KavexDesigner..."),
    };
}

// Tool tips of the buttons when the menu gives none.
const std::map<UINT, const char*>& BuiltInHints()
{
    // HintOf asks this table after the menu. A command missing from both gets an empty button text
    // and tip.
    static const std::map<UINT, const char*> hints = {
        {CM_FILENEW, "New label"}, {CM_FILEOPEN, "Open label"}, {CM_FILESAVE, "Save label"},
        {CM_PRINTACTIVE, "Print"}, {CM_EDITCUT, "Cut"}, {CM_EDITCOPY, "Copy"}, {CM_EDITPASTE, "Paste"},
        {CM_EDITUNDO, "Undo"}, {CM_EDITREDO, "Redo"}, {CM_ZOOMIN, "Zoom in"}, {CM_ZOOMBACK, "Zoom out"},
        {CM_HELPCONTENTS, "Help"}, {CM_ROTATE180, "Printer turns the label by 180 degrees"},
        {CM_TOOL_SELECT, "Select"}, {CM_TOOL_TEXT, "Text"}, {CM_TOOL_BARCODE, "Barcode"},
        {CM_TOOL_GRAPHICS, "Graphics"}, {CM_TOOL_LINE, "Line"}, {CM_TOOL_RECTANGLE, "Rectangle"},
        {CM_TOOL_ELLIPSE, "Ellipse"}, {CM_TOOL_INVERSE, "Inverse"}, {CM_TOOL_TEXT3, "Text edited in place"},
        {CM_TOOL_TEXTVARIABLE, "Variable text"}, {CM_TOOL_TEXTVARKIND1, "Prompted text"},
        {CM_TOOL_TEXTVARKIND2, "Counter text"}, {CM_TOOL_TEXTVARKIND3, "Date text"},
        {CM_TOOL_TEXTVARKIND4, "Time text"}, {CM_TOOL_BARCODEVARIABLE, "Variable barcode"},
        {CM_TOOL_BARCODEVARKIND1, "Prompted barcode"}, {CM_TOOL_BARCODEVARKIND2, "Counter barcode"},
        {CM_TOOL_BARCODEVARKIND3, "Date barcode"}, {CM_TOOL_BARCODEVARKIND4, "Time barcode"},
        {CM_TOOL_GRAPHICSVARIABLE, "Variable picture"}, {CM_TEXTBAR_BOLD, "Bold"},
        {CM_TEXTBAR_ITALIC, "Italic"}, {CM_TEXTBAR_UNDERLINE, "Underline"}, {CM_TEXTBAR_LEFT, "Align left"},
        {CM_TEXTBAR_CENTER, "Centre"}, {CM_TEXTBAR_RIGHT, "Align right"}, {CM_TEXTBAR_SIZEDOWN, "Smaller"},
        {CM_TEXTBAR_SIZEUP, "Larger"}, {CM_TEXTBAR_TRUETYPEFILTER, "TrueType fonts"},
        {CM_TEXTBAR_PRINTERFILTER, "Printer fonts"}, {CM_ALIGNBAR_TOPS, "Align tops"},
        {CM_ALIGNBAR_BOTTOMS, "Align bottoms"}, {CM_ALIGNBAR_VCENTERS, "Align vertical centres"},
        {CM_ALIGNBAR_LEFTS, "Align left edges"}, {CM_ALIGNBAR_RIGHTS, "Align right edges"},
        {CM_ALIGNBAR_HCENTERS, "Align horizontal centres"}, {CM_ALIGNBAR_DISTRIBUTEHORZ, "Distribute horizontally"},
        {CM_ALIGNBAR_DISTRIBUTEVERT, "Distribute vertically"},
    };
    return hints;
}

// ---------------------------------------------------------------- icons
// The button pictures: PNG files of resources/icons, compiled into the
// library (":/icons/<name>.png").
QIcon PictureIcon(UINT id)
{
    static const std::map<UINT, const char*> names = {
        {CM_TOOL_SELECT, "select"}, {CM_TOOL_TEXT, "text"}, {CM_TOOL_BARCODE, "barcode"},
        {CM_TOOL_GRAPHICS, "graphics"}, {CM_TOOL_LINE, "line"}, {CM_TOOL_RECTANGLE, "rectangle"},
        {CM_TOOL_ELLIPSE, "ellipse"}, {CM_TOOL_INVERSE, "inverse"}, {CM_PRINTACTIVE, "print"}, {CM_EDITCUT, "cut"},
        {CM_EDITCOPY, "copy"}, {CM_EDITPASTE, "paste"}, {CM_EDITUNDO, "undo"}, {CM_EDITREDO, "redo"},
        {CM_ZOOMIN, "zoom-in"}, {CM_ZOOMBACK, "zoom-out"}, {CM_TEXTBAR_BOLD, "bold"}, {CM_TEXTBAR_ITALIC, "italic"},
        {CM_TEXTBAR_UNDERLINE, "underline"}, {CM_TEXTBAR_LEFT, "align-left"}, {CM_TEXTBAR_CENTER, "align-center"},
        {CM_TEXTBAR_RIGHT, "align-right"}, {CM_HELPCONTENTS, "help"}, {CM_TEXTBAR_SIZEDOWN, "size-down"},
        {CM_TEXTBAR_SIZEUP, "size-up"}, {CM_TEXTBAR_TRUETYPEFILTER, "truetype-fonts"},
        {CM_TEXTBAR_PRINTERFILTER, "printer-fonts"}, {CM_ALIGNBAR_TOPS, "align-tops"},
        {CM_ALIGNBAR_BOTTOMS, "align-bottoms"}, {CM_ALIGNBAR_VCENTERS, "align-vertical-centres"},
        {CM_ALIGNBAR_LEFTS, "align-left-edges"}, {CM_ALIGNBAR_RIGHTS, "align-right-edges"},
        {CM_ALIGNBAR_HCENTERS, "align-horizontal-centres"},
        {CM_ALIGNBAR_DISTRIBUTEHORZ, "distribute-horizontally"}, {CM_ALIGNBAR_DISTRIBUTEVERT, "distribute-vertically"},
    };
    // A command without an entry gets the "unknown" picture, so its button still shows something.
    // CM_TOOL_TEXT, for example, gives ":/icons/text.png".
    const auto it = names.find(id);
    return QIcon(QStringLiteral(":/icons/%1.png").arg(QLatin1String(it == names.end() ? "unknown" : it->second)));
}

// The printer rotation button: a label's outline with "180" in it.
QIcon RotationIcon()
{
    QPixmap picture(16, 16);
    // A new pixmap has undefined contents, so it is made transparent before anything is drawn on
    // it.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(QColor(40, 40, 40));
    // With a pen one pixel wide the outline takes one pixel more than the given size: columns 0 to
    // 15 and rows 2 to 13, which uses the full width of the 16-pixel picture.
    painter.drawRect(0, 2, 15, 11);
    QFont font = painter.font();
    font.setPixelSize(8);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 2, 16, 12), Qt::AlignCenter, QStringLiteral("180"));
    // The painter is ended before the pixmap is copied into the icon, so that the copy is taken
    // from a finished picture.
    painter.end();
    return QIcon(picture);
}

// Picks the source of a button's picture: drawn for the rotation command, the style's standard
// icon for new, open and save, otherwise the PNG table. It needs the widget application's style,
// which is why CreateBar refuses to work without a QApplication.
QIcon ButtonIcon(UINT id)
{
    QStyle* style = QApplication::style();
    switch (id) {
    case CM_ROTATE180:
        return RotationIcon();
    case CM_FILENEW:
        return style->standardIcon(QStyle::SP_FileIcon);
    case CM_FILEOPEN:
        return style->standardIcon(QStyle::SP_DialogOpenButton);
    case CM_FILESAVE:
        return style->standardIcon(QStyle::SP_DialogSaveButton);
    default:
        return PictureIcon(id);
    }
}

// ---------------------------------------------------------------- the library's state

struct TCommandState {
    // A command that was never given a state counts as enabled and unchecked. A non-zero check
    // value counts as checked.
    bool enabled = true;
    int check = 0;
};

class TBarWindow;

// The one record from which the bars are built. Widgets are thrown away and made again on many
// changes, so whatever must survive a rebuild (states, hidden commands, lists, selections) is kept
// here and read back while building.
struct TLibrary {
    TLBarsState state;
    std::string helpFile, registryKey, productName;
    TLBarsBarSizeCallBack barSizeCallBack = nullptr;
    TLBarsShowInspectorCallBack showInspectorCallBack = nullptr;
    TLBarsCommandStateCallBack commandStateCallBack = nullptr;
    TLBarsMenuHelpCallBack menuHelpCallBack = nullptr;

    // Receives the posted commands and the window and recent-file choices. Each CreateBar call
    // sets it again, so the last frame given counts.
    HWND frame = nullptr;
    // Indexed by position: 0 top, 1 left, 2 right, 3 bottom. Handles are kept instead of pointers
    // so that BarAt can notice a bar whose window is gone.
    HWND bars[4] = {};
    std::vector<TLBarsMenuItem> menu = BuiltInMenu();
    bool customMenu = false;

    // Every action that sends a command, by command.
    std::map<UINT, std::vector<QPointer<QAction>>> actions;
    // Kept apart from the actions: a state may arrive before its button exists, and MakeAction
    // applies it when the button is made.
    std::map<UINT, TCommandState> states;
    // Commands are only added here, until LBarsCloseBars replaces the whole state. ApplyState
    // reads it, so an action made later starts hidden too.
    std::set<UINT> hidden;
    // Hides the contents of the bars as a whole and makes their thickness 0. It leaves the set of
    // hidden commands as it is.
    bool allHidden = false;
    bool active = true;
    int checkedTool = 0;
    int buttonStatesCalls = 0;

    // Newest first and at most LBarsMaxRecentFiles long. The position in this list is the number
    // that WM_LBARS_MRUCHOSEN carries.
    std::vector<std::string> recent;
    // One entry for each child window, in the order they were added. The menu number of a window
    // is its position plus one.
    std::vector<std::pair<HWND, std::string>> windows;
    // Decides which window entry is ticked and which window gets the messages of the colour, zoom
    // and barcode pickers.
    HWND activeChild = nullptr;
    std::vector<std::pair<int, std::string>> tools;

    // While this is null, Send gives the text bar's commands to the frame.
    HWND textTarget = nullptr;
    std::vector<std::pair<std::string, DWORD>> fonts;
    // -1 means that no listed font is chosen; the box then shows fontText. sizeSel and sizeText
    // work the same way.
    int fontSel = -1;
    std::string fontText;
    std::vector<std::string> sizes;
    int sizeSel = -1;
    std::string sizeText;
    bool justification = false;

    std::vector<uint8_t> barcodeRecords;
    int barcodeCount = 0;
    // The barcode list as shown: name and kind of each usable record.
    std::vector<std::pair<std::string, int>> barcodeList;
    std::string printer;
    int printerClass = 0;
    // rotate180 has three cases: -1 disables the rotation button, 0 shows it released, 1 shows it
    // pressed.
    int orientation = 0, rotate180 = -1, zoom = 100;
    // The variant of each tool-box kind that its button starts (the kind's
    // own tool until another variant is chosen).
    std::map<UINT, UINT> activeVariant;
    COLORREF selectedColor = 0;
    int colorMixed = 0;
    std::vector<COLORREF> customColors;
};

// The state is created on the first call, so it exists before any exported function uses it.
// LBarsCloseBars assigns a fresh value to the same object, so references to it stay valid.
TLibrary& Lib()
{
    static TLibrary library;
    return library;
}

// Set by LBarsInit. Exported calls that need the library test it first and give up without
// touching the state.
bool Started()
{
    return Lib().state.started;
}

void RebuildBar(int position);
void AnnounceThickness(int position);
// Tells the bar's new thickness as the program asked to be told.
void AnnounceBarSize(int position);

// ---------------------------------------------------------------- tool variants
// The tool-box kinds with variants: the kind's own tool first, then its
// variable tool and the variable tool's kinds.
const std::map<UINT, std::vector<UINT>>& ToolVariants()
{
    // Each list begins with its own key, so choosing that entry returns the button to the plain
    // tool. The left bar adds a drop-down list to a button when its command is a key here, and no
    // command may stand in two lists, since KindOfVariant stops at the first match.
    static const std::map<UINT, std::vector<UINT>> variants = {
        {CM_TOOL_TEXT, {CM_TOOL_TEXT, CM_TOOL_TEXT3, CM_TOOL_TEXTVARIABLE, CM_TOOL_TEXTVARKIND1, CM_TOOL_TEXTVARKIND2,
                        CM_TOOL_TEXTVARKIND3, CM_TOOL_TEXTVARKIND4}},
        {CM_TOOL_BARCODE, {CM_TOOL_BARCODE, CM_TOOL_BARCODEVARIABLE, CM_TOOL_BARCODEVARKIND1, CM_TOOL_BARCODEVARKIND2,
                           CM_TOOL_BARCODEVARKIND3, CM_TOOL_BARCODEVARKIND4}},
        {CM_TOOL_GRAPHICS, {CM_TOOL_GRAPHICS, CM_TOOL_GRAPHICSVARIABLE}},
    };
    return variants;
}

// The kind whose button shows the variant, 0 when the command is none.
UINT KindOfVariant(UINT command)
{
    // For example CM_TOOL_BARCODEVARKIND2 gives CM_TOOL_BARCODE, and CM_TOOL_BARCODE gives itself;
    // CM_TOOL_LINE is in no list and gives 0.
    for (const auto& [kind, list] : ToolVariants())
        if (std::find(list.begin(), list.end(), command) != list.end())
            return kind;
    return 0;
}

UINT ActiveVariant(UINT kind)
{
    // Without a recorded choice the kind stands for itself, so the button then sends its own
    // command.
    auto it = Lib().activeVariant.find(kind);
    return it == Lib().activeVariant.end() ? kind : it->second;
}

// The letter a variant's button carries in its corner: V variable, P
// prompted, C counter, D date, T time, E edited in place; none for the
// kind's own tool.
QString VariantBadge(UINT command)
{
    switch (command) {
    case CM_TOOL_TEXT3: return QStringLiteral("E");
    case CM_TOOL_TEXTVARIABLE:
    case CM_TOOL_BARCODEVARIABLE:
    case CM_TOOL_GRAPHICSVARIABLE: return QStringLiteral("V");
    case CM_TOOL_TEXTVARKIND1:
    case CM_TOOL_BARCODEVARKIND1: return QStringLiteral("P");
    case CM_TOOL_TEXTVARKIND2:
    case CM_TOOL_BARCODEVARKIND2: return QStringLiteral("C");
    case CM_TOOL_TEXTVARKIND3:
    case CM_TOOL_BARCODEVARKIND3: return QStringLiteral("D");
    case CM_TOOL_TEXTVARKIND4:
    case CM_TOOL_BARCODEVARKIND4: return QStringLiteral("T");
    // An empty badge tells ShowVariantOnButtons to leave the picture unpainted.
    default: return QString();
    }
}

void ShowVariantOnButtons(UINT kind);

// ---------------------------------------------------------------- actions

void Send(UINT id)
{
    TLibrary& l = Lib();
    // The range from bold (301) to underline off (315) also covers the alignment commands, and 508
    // to 511 covers the size steps and font filters. So 306 goes to the text target when there is
    // one, while 204 goes to the frame. The command is posted, so the receiver acts after the
    // click has been handled and may then rebuild the bar that holds the clicked action.
    const bool toText = l.textTarget && (id == CM_TEXTBAR_FONT || id == CM_TEXTBAR_SIZE ||
                                         (id >= CM_TEXTBAR_BOLD && id <= CM_TEXTBAR_UNDERLINEOFF) ||
                                         (id >= CM_TEXTBAR_SIZEDOWN && id <= CM_TEXTBAR_PRINTERFILTER));
    ::PostMessage(toText ? l.textTarget : l.frame, WM_COMMAND, MAKEWPARAM(WORD(id), 0), 0);
}

// Brings one action in line with the stored state. It runs when an action is made and again when a
// state changes, so both ways lead to the same look. Without a stored state, the enabled and
// checked settings stay as they are.
void ApplyState(UINT id, QAction* action)
{
    TLibrary& l = Lib();
    action->setVisible(!l.hidden.count(id));
    auto it = l.states.find(id);
    if (it != l.states.end()) {
        action->setEnabled(it->second.enabled);
        // Menu items are made without a tick and become checkable with their first non-zero check
        // value. From then on they stay checkable, so a later 0 can clear the tick. setChecked
        // does not fire triggered, so showing a state sends no command.
        if (action->isCheckable() || it->second.check != 0) {
            action->setCheckable(true);
            action->setChecked(it->second.check != 0);
        }
    }
    // The rotation button shows the setting of the active label's printer:
    // pressed when it turns the label, off when the printer cannot turn.
    if (id == CM_ROTATE180) {
        // This comes after the general part because it overrides it: the press follows rotate180
        // alone, and the button is enabled only when the printer can turn and the stored state, if
        // there is one, allows it.
        action->setCheckable(true);
        action->setChecked(l.rotate180 == 1);
        action->setEnabled(l.rotate180 >= 0 && (it == l.states.end() || it->second.enabled));
    }
}

// Makes the action that sends a command and enters it in the action table. The owner deletes it,
// so an action lives as long as its menu or tool bar.
QAction* MakeAction(QObject* owner, UINT id, const QString& text, bool checkable = false)
{
    auto* action = new QAction(text, owner);
    action->setCheckable(checkable);
    // AskMenuStates and the F1 filter read the command back from here. Entries made without it,
    // such as the window list, are passed over by both.
    action->setData(QVariant::fromValue(uint(id)));
    // Qt has already switched a checkable action when triggered fires, so the argument is the new
    // state: true for just pressed, false for just released.
    QObject::connect(action, &QAction::triggered, action, [id, action](bool checked) {
        // The paired style buttons send their "off" command when released.
        UINT command = id;
        // Looked up at the time of the click, because AddVariantMenu sets the mark after the
        // action is made and the active variant can change at any time.
        if (action->property("kavexVariantButton").toBool())
            command = ActiveVariant(id);
        // The rotation button turns the printer's rotation on when pressed,
        // off when released.
        if (id == CM_ROTATE180)
            command = checked ? CM_ROTATE180ON : CM_ROTATE180;
        // Releasing bold turns 301 into 311, italic 302 into 312 and underline 305 into 315. Other
        // checkable buttons send the same command whether pressed or released.
        if (action->isCheckable() && !checked) {
            if (id == CM_TEXTBAR_BOLD)
                command = CM_TEXTBAR_BOLDOFF;
            else if (id == CM_TEXTBAR_ITALIC)
                command = CM_TEXTBAR_ITALICOFF;
            else if (id == CM_TEXTBAR_UNDERLINE)
                command = CM_TEXTBAR_UNDERLINEOFF;
        }
        Send(command);
    });
    // Entered as the last element of its list before the state is applied. AddVariantMenu relies
    // on that place to find the button just added.
    Lib().actions[id].emplace_back(action);
    ApplyState(id, action);
    return action;
}

// Deleting a bar's widgets deletes their actions and leaves null pointers in the table. This drops
// them, and then the commands left without an action, so that rebuilds do not make the table grow.
void ForgetDeadActions()
{
    for (auto it = Lib().actions.begin(); it != Lib().actions.end();) {
        auto& list = it->second;
        list.erase(std::remove_if(list.begin(), list.end(), [](const QPointer<QAction>& a) { return a.isNull(); }),
                   list.end());
        it = list.empty() ? Lib().actions.erase(it) : std::next(it);
    }
}

std::string HintOf(UINT id)
{
    // A hint in the current menu wins over the built-in one, so a caller's menu can bring its own
    // button tips.
    for (const TLBarsMenuItem& item : Lib().menu)
        if (item.Command == id && !item.Hint.empty())
            return item.Hint;
    auto it = BuiltInHints().find(id);
    return it != BuiltInHints().end() ? it->second : std::string();
}

// ---------------------------------------------------------------- menus

int FindPulldownWith(UINT id)
{
    // Counts the level 0 records passed so far; an item inside a sub-menu counts for its top
    // pull-down. In the built-in menu CM_EXIT gives 0, CM_INSTALLPRINTER gives 4 and
    // CM_CASCADECHILDREN gives 5. A command that is not in the menu gives -1.
    int pull = -1;
    for (const TLBarsMenuItem& item : Lib().menu) {
        if (item.Level == 0)
            ++pull;
        else if (item.Command == id)
            return pull;
    }
    return -1;
}

// A window's entry: its document's title, a file name as the file system
// has it (UTF-8).
QString WindowTitle(size_t i, const std::string& title)
{
    // The title is put in last, so a "%1" inside it is not taken for a place marker. The first
    // window becomes "&1" and its title, which makes the digit its access key.
    return QString("&%1 %2").arg(i + 1).arg(QString::fromUtf8(title.data(), qsizetype(title.size())));
}

// Asks the frame for the state of every command of a pull-down (and of its
// sub-menus) as it opens, so that an item whose command nobody can carry
// out now (a label command with no label open) shows disabled.
void AskMenuStates(QMenu* menu)
{
    TLibrary& l = Lib();
    // Without a callback the items keep the state they were last given by the update calls.
    if (!l.commandStateCallBack)
        return;
    for (QAction* a : menu->actions()) {
        // Sub-menus are asked together with their pull-down, because only the pull-down is
        // connected to this function.
        if (QMenu* sub = a->menu()) {
            AskMenuStates(sub);
            continue;
        }
        bool ok = false;
        const UINT id = a->data().toUInt(&ok);
        // Separators, window entries and recent files carry no command and are skipped. Hidden
        // commands need no state while nobody can see them.
        if (!ok || id == 0 || l.hidden.count(id))
            continue;
        int enabled = 1, check = 0;
        // A callback that returns 0 gives no answer for this command, and the state known so far
        // stays.
        if (!l.commandStateCallBack(id, &enabled, &check))
            continue;
        // The answer is stored before it is applied, so it also holds for actions made by a later
        // rebuild. It goes to each action of the command, so a tool-bar button changes together
        // with the menu item.
        TCommandState& state = l.states[id];
        state.enabled = enabled != 0;
        state.check = check;
        for (const QPointer<QAction>& each : l.actions[id])
            if (each)
                ApplyState(id, each);
    }
}

// F1 on a highlighted item of a menu asks for its command's help: the
// menus close and the menu-help callback gets the command, which does not run.
class TMenuHelpKey : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* object, QEvent* e) override
    {
        auto* menu = qobject_cast<QMenu*>(object);
        // False passes the event on, so keys other than F1 still work the menu as usual.
        if (!menu || e->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(e)->key() != Qt::Key_F1)
            return false;
        const TLBarsMenuHelpCallBack callback = Lib().menuHelpCallBack;
        QAction* item = menu->activeAction();
        bool ok = false;
        // The title of a sub-menu and an entry without a command both give 0, which means there is
        // no help to ask for.
        const UINT id = item && !item->menu() ? item->data().toUInt(&ok) : 0;
        // The key is used up even without a command or callback, so the menu does not handle it a
        // second time.
        if (!callback || !ok || id == 0)
            return true;
        // Closes the open pop-ups from the innermost outwards. Stopping at one that refuses to
        // close keeps the loop from running forever.
        while (QWidget* popup = QApplication::activePopupWidget())
            if (!popup->close())
                break;
        menu->close();
        // Called after the menus are closed, with an identifier read beforehand, so the callback
        // can open a window without a menu still holding the input.
        callback(id);
        return true;
    }
};

void WatchHelpKey(QMenu* menu)
{
    // The filter is a child of the menu and is deleted with it.
    menu->installEventFilter(new TMenuHelpKey(menu));
}

void WatchMenu(QMenu* menu)
{
    // The connection belongs to the menu and ends with it. The signal comes before the menu is
    // shown, so the states are right when it appears.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] { AskMenuStates(menu); });
    WatchHelpKey(menu);
}

// Fills a menu bar from the menu list, with the recent files before Exit,
// the window list at the end of the pull-down holding Cascade and the tools
// at the end of the pull-down holding Install Printer.
void FillMenuBar(QMenuBar* bar)
{
    TLibrary& l = Lib();
    // The three places are looked up before the walk, because the extra lists are put in while the
    // pull-downs are being filled.
    const int recentPull = FindPulldownWith(CM_EXIT);
    const int windowPull = FindPulldownWith(CM_CASCADECHILDREN);
    int toolsPull = FindPulldownWith(CM_INSTALLPRINTER);
    // Element 0 is the current pull-down, and the elements after it are the open sub-menus,
    // outermost first. New items go into the last one.
    std::vector<QMenu*> stack;
    int pull = -1;
    // Called when the next pull-down begins and once more after the last one, so the window list
    // and the tools come after the pull-down's own items. It adds to the front of the stack, so an
    // open sub-menu does not receive them.
    auto finishPulldown = [&](int index) {
        if (index < 0 || stack.empty())
            return;
        QMenu* menu = stack.front();
        if (index == windowPull && !l.windows.empty()) {
            menu->addSeparator();
            for (size_t i = 0; i < l.windows.size(); ++i) {
                QAction* a = menu->addAction(WindowTitle(i, l.windows[i].second));
                a->setCheckable(true);
                // Window and recent-file entries are plain actions outside the action table:
                // hiding commands or applying states does not reach them. Their handlers post a
                // message of their own to the frame.
                a->setChecked(l.windows[i].first == l.activeChild);
                const HWND child = l.windows[i].first;
                QObject::connect(a, &QAction::triggered, a,
                                 [child] { ::PostMessage(Lib().frame, WM_LBARS_CHILDCHOSEN, WPARAM(child), 0); });
            }
        }
        if (index == toolsPull && !l.tools.empty()) {
            menu->addSeparator();
            // Tools go through MakeAction and therefore send their number as a command, and can be
            // hidden or disabled like other commands.
            for (const auto& tool : l.tools)
                menu->addAction(MakeAction(menu, UINT(tool.first), AnsiToQString(tool.second)));
        }
    };
    for (const TLBarsMenuItem& item : l.menu) {
        if (item.Level <= 0) {
            finishPulldown(pull);
            ++pull;
            stack.clear();
            stack.push_back(bar->addMenu(AnsiToQString(item.Text)));
            WatchMenu(stack.back());
            continue;
        }
        // Items before the first pull-down have no menu to go into and are dropped.
        if (stack.empty())
            continue;
        // The level says how many menus stay open. With a pull-down and one sub-menu open, a level
        // 2 item goes into the sub-menu and a level 1 item closes it and goes into the pull-down.
        // A level deeper than the open menus is cut to the deepest one.
        const size_t depth = std::min<size_t>(size_t(item.Level), stack.size());
        stack.resize(depth);
        QMenu* menu = stack.back();
        if (item.Command == 0 && item.Text.empty()) {
            menu->addSeparator();
        } else if (item.Command == 0) {
            // The sub-menu stays on the stack, so the items that follow with a level one higher go
            // into it.
            stack.push_back(menu->addMenu(AnsiToQString(item.Text)));
            WatchHelpKey(stack.back());
        } else {
            // The entries are numbered from 1 for the user, while the message carries the index
            // from 0 that LBarsGetMRUText expects. The separator after them sets them apart from
            // Exit.
            if (item.Command == CM_EXIT && pull == recentPull && !l.recent.empty()) {
                for (size_t i = 0; i < l.recent.size(); ++i) {
                    // Recent files are paths as the file system has them (UTF-8).
                    QAction* a = menu->addAction(
                        QString("&%1 %2").arg(i + 1).arg(QString::fromUtf8(l.recent[i].data(), qsizetype(l.recent[i].size()))));
                    const int n = int(i);
                    QObject::connect(a, &QAction::triggered, a,
                                     [n] { ::PostMessage(Lib().frame, WM_LBARS_MRUCHOSEN, WPARAM(n), 0); });
                }
                menu->addSeparator();
            }
            menu->addAction(MakeAction(menu, item.Command, AnsiToQString(item.Text)));
        }
    }
    finishPulldown(pull);
    // Tools added without a Tools pull-down get one before the last.
    if (toolsPull < 0 && !l.tools.empty()) {
        auto* menu = new QMenu(QStringLiteral("&Tools"), bar);
        for (const auto& tool : l.tools)
            menu->addAction(MakeAction(menu, UINT(tool.first), AnsiToQString(tool.second)));
        const QList<QAction*> top = bar->actions();
        // The last top entry is Help in the built-in menu. With an empty menu bar, the null
        // position appends the new pull-down instead.
        bar->insertMenu(top.isEmpty() ? nullptr : top.back(), menu);
    }
}

// ---------------------------------------------------------------- bars

QToolBar* NewToolBar(QWidget* parent, Qt::Orientation orientation)
{
    // A fixed bar that cannot be dragged off or moved. Its icon size of 16 pixels matches the size
    // at which the drawn pictures and badges are made.
    auto* bar = new QToolBar(parent);
    bar->setFocusPolicy(Qt::NoFocus);
    bar->setOrientation(orientation);
    bar->setIconSize(QSize(16, 16));
    bar->setMovable(false);
    bar->setFloatable(false);
    return bar;
}

void AddButton(QToolBar* bar, UINT id, bool checkable = false, QActionGroup* group = nullptr)
{
    // The hint serves as text and tip of the button, while a menu item of the same command keeps
    // the text of the menu record.
    QAction* a = MakeAction(bar, id, QString::fromStdString(HintOf(id)), checkable);
    a->setIcon(ButtonIcon(id));
    a->setToolTip(QString::fromStdString(HintOf(id)));
    // An action group is exclusive unless told otherwise, so pressing one button of the group
    // releases the one pressed before.
    if (group)
        group->addAction(a);
    bar->addAction(a);
}

// The variant list of a tool-box kind: its button opens it from its arrow
// and starts the variant chosen last; each entry starts its variant.
void AddVariantMenu(QToolBar* bar, UINT kind)
{
    // Has to follow AddButton for the same kind directly: it takes the last action of the command
    // to be the new button. The tool bar knows the widget it made for that action.
    auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(Lib().actions[kind].back()));
    if (!button)
        return;
    // Two actions now share the kind's command, the button and the first entry of its list. This
    // mark and the one on the entries tell them apart when a click or a change of variant is
    // handled.
    button->defaultAction()->setProperty("kavexVariantButton", true);
    auto* menu = new QMenu(button);
    WatchHelpKey(menu);
    for (UINT variant : ToolVariants().at(kind)) {
        QAction* entry = MakeAction(menu, variant, QString::fromStdString(HintOf(variant)));
        entry->setProperty("kavexVariantEntry", true);
        menu->addAction(entry);
    }
    button->setMenu(menu);
    // In this mode a click on the button itself triggers its action and only the arrow opens the
    // list.
    button->setPopupMode(QToolButton::MenuButtonPopup);
    ShowVariantOnButtons(kind);
}

// The button of a kind shows its active variant: the variant's name as its
// tip, its letter in the picture's corner, and the variant in bold in the
// button's list (the list's entries are not checkable: only the tool box
// buttons show which tool is pressed).
void ShowVariantOnButtons(UINT kind)
{
    const UINT variant = ActiveVariant(kind);
    const QString badge = VariantBadge(variant);
    // Starts from the plain picture of the kind each time, so the letter of an earlier variant is
    // gone.
    QIcon icon = ButtonIcon(kind);
    if (!badge.isEmpty()) {
        QPixmap picture = icon.pixmap(16, 16);
        QPainter painter(&picture);
        QFont font = painter.font();
        font.setPixelSize(8);
        font.setBold(true);
        painter.setFont(font);
        // The lower right quarter of the 16-pixel picture, columns and rows 8 to 15. It is painted
        // nearly white first so that the letter can be read over the drawing.
        const QRect corner(8, 8, 8, 8);
        painter.fillRect(corner, QColor(255, 255, 255, 230));
        painter.setPen(QColor(0, 0, 160));
        painter.drawText(corner, Qt::AlignCenter, badge);
        painter.end();
        icon = QIcon(picture);
    }
    // The kind's own entry in the list has the same command but not this mark, so it keeps its
    // name and gets no badge.
    for (const QPointer<QAction>& a : Lib().actions[kind]) {
        if (!a || !a->property("kavexVariantButton").toBool())
            continue;
        a->setIcon(icon);
        a->setToolTip(QString::fromStdString(HintOf(variant)));
        a->setText(QString::fromStdString(HintOf(variant)));
    }
    for (UINT each : ToolVariants().at(kind))
        for (const QPointer<QAction>& a : Lib().actions[each])
            if (a && a->property("kavexVariantEntry").toBool()) {
                QFont font = a->font();
                font.setBold(each == variant);
                a->setFont(font);
            }
}

// The text bar's boxes send their commands to the target when a choice is
// made; the lists are the library's, so their widgets are filled from them.
QPointer<QComboBox> gFontBox;
QPointer<QComboBox> gSizeBox;

void FillTextBoxes()
{
    // Fills both boxes from the library's lists. It is needed after each rebuild of the top bar,
    // since the new boxes start empty, and it does nothing for a box that does not exist.
    TLibrary& l = Lib();
    if (gFontBox) {
        // Clearing and filling changes the current entry several times; the signals are blocked so
        // that this is not reported as a choice.
        QSignalBlocker block(gFontBox);
        gFontBox->clear();
        for (const auto& f : l.fonts)
            gFontBox->addItem(AnsiToQString(f.first));
        // Adding to an empty box can select its first entry, so the index is set after the
        // filling. With -1 nothing is selected, and the free text is shown instead.
        gFontBox->setCurrentIndex(l.fontSel);
        if (l.fontSel < 0)
            gFontBox->setEditText(AnsiToQString(l.fontText));
    }
    if (gSizeBox) {
        QSignalBlocker block(gSizeBox);
        gSizeBox->clear();
        for (const auto& s : l.sizes)
            gSizeBox->addItem(AnsiToQString(s));
        gSizeBox->setCurrentIndex(l.sizeSel);
        if (l.sizeSel < 0)
            gSizeBox->setEditText(AnsiToQString(l.sizeText));
    }
}

// ---------------------------------------------------------------- pickers

QPointer<QToolButton> gColorButton;
// Like the other picker pointers, this becomes null when a rebuild deletes the top bar's widgets,
// so the fill functions can test it.
QPointer<QComboBox> gZoomBox;
QPointer<QComboBox> gBarcodeBox;
QPointer<QAction> gJustifyAction;

// The position in this table, counted from LBarsPaletteFirst, is the number sent to the label
// window. Changing the order changes which colour a number means.
const COLORREF Palette[LBarsPaletteCount] = {
    RGB(0, 0, 0),     RGB(128, 128, 128), RGB(192, 192, 192), RGB(255, 255, 255),
    RGB(128, 0, 0),   RGB(255, 0, 0),     RGB(128, 128, 0),   RGB(255, 255, 0),
    RGB(0, 128, 0),   RGB(0, 255, 0),     RGB(0, 128, 128),   RGB(0, 255, 255),
    RGB(0, 0, 128),   RGB(0, 0, 255),     RGB(128, 0, 128),   RGB(255, 0, 255),
};

const int ZoomSteps[] = {25, 50, 75, 100, 150, 200, 300, 400, 800};

QColor ToQColor(COLORREF c)
{
    // A COLORREF holds red in its lowest byte, then green, then blue: 0x0000FF is pure red and
    // gives QColor(255, 0, 0).
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Sends a picker's message to the active label window; false without one.
bool SendToActiveChild(UINT message, WPARAM w, LPARAM l)
{
    HWND child = Lib().activeChild;
    if (!child)
        return false;
    ::PostMessage(child, message, w, l);
    // True says that there was a window to post to, not that it has acted on the message.
    return true;
}

QIcon Swatch(COLORREF c, bool mixed)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(mixed ? QColor(Qt::white) : ToQColor(c));
    if (mixed) {
        // Mixed colours: a diagonal split of black and white.
        QPainter p(&pixmap);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        // The corners lie at 16, one past the last pixel, so the black triangle fills the lower
        // right half up to the edges.
        const QPoint corner[3] = {QPoint(0, 16), QPoint(16, 0), QPoint(16, 16)};
        p.drawPolygon(corner, 3);
    }
    return QIcon(pixmap);
}

void FillColorMenu()
{
    if (!gColorButton)
        return;
    TLibrary& l = Lib();
    // The button's own picture shows the current colour, or the split swatch when the selection
    // has more than one.
    gColorButton->setIcon(Swatch(l.selectedColor, l.colorMixed != 0));
    gColorButton->setToolTip(l.colorMixed ? QStringLiteral("Colour: mixed") : QStringLiteral("Colour"));
    QMenu* menu = gColorButton->menu();
    if (!menu)
        return;
    // The custom colours can change between calls, so the list is made anew. Clearing also deletes
    // the old entries, which the menu owns.
    menu->clear();
    // The text of an entry is written red first: the colour 0x0000FF is shown as "#ff0000". The
    // index follows the numbering of LBarsGetSelectedColor: custom colours from 0, the palette
    // from LBarsPaletteFirst.
    auto add = [menu](int index, COLORREF c) {
        QAction* a = menu->addAction(Swatch(c, false), QString("#%1%2%3")
                                                           .arg(c & 0xFF, 2, 16, QChar('0'))
                                                           .arg((c >> 8) & 0xFF, 2, 16, QChar('0'))
                                                           .arg((c >> 16) & 0xFF, 2, 16, QChar('0')));
        QObject::connect(a, &QAction::triggered, a, [index] { LBarsPickColor(index); });
    };
    for (size_t i = 0; i < l.customColors.size(); ++i)
        add(int(i), l.customColors[i]);
    if (!l.customColors.empty())
        menu->addSeparator();
    for (int i = 0; i < LBarsPaletteCount; ++i)
        add(LBarsPaletteFirst + i, Palette[i]);
}

void FillZoomBox()
{
    if (!gZoomBox)
        return;
    QSignalBlocker block(gZoomBox);
    // Written as text, because the zoom need not be one of the listed steps: 133 is shown as
    // "133%".
    gZoomBox->setEditText(QString("%1%").arg(Lib().zoom));
}

void FillBarcodeBox()
{
    if (!gBarcodeBox)
        return;
    QSignalBlocker block(gBarcodeBox);
    gBarcodeBox->clear();
    // The entries stand in the same order as barcodeList. LBarsPickBarcode takes the position in
    // the box as the position in that list.
    for (const auto& entry : Lib().barcodeList)
        gBarcodeBox->addItem(AnsiToQString(entry.first));
    // No barcode stays selected, so the box shows its placeholder again.
    gBarcodeBox->setCurrentIndex(-1);
}

void AddPickers(QToolBar* text)
{
    text->addSeparator();
    gColorButton = new QToolButton(text);
    gColorButton->setPopupMode(QToolButton::InstantPopup);
    // The menu has to be there before FillColorMenu runs, which returns early for a button without
    // one.
    gColorButton->setMenu(new QMenu(gColorButton));
    gColorButton->setFocusPolicy(Qt::NoFocus);
    text->addWidget(gColorButton);
    FillColorMenu();

    gZoomBox = new QComboBox(text);
    gZoomBox->setEditable(true);
    gZoomBox->setFocusPolicy(Qt::ClickFocus);
    gZoomBox->setToolTip(QStringLiteral("Zoom"));
    for (int z : ZoomSteps)
        gZoomBox->addItem(QString("%1%").arg(z), z);
    // activated reports choices of the user only. The percentage is read from the data of the
    // entry, not from its text with the percent sign.
    QObject::connect(gZoomBox, QOverload<int>::of(&QComboBox::activated), gZoomBox, [](int index) {
        if (gZoomBox && index >= 0)
            LBarsPickZoom(gZoomBox->itemData(index).toInt());
    });
    text->addWidget(gZoomBox);
    FillZoomBox();

    gBarcodeBox = new QComboBox(text);
    gBarcodeBox->setFocusPolicy(Qt::ClickFocus);
    gBarcodeBox->setMinimumContentsLength(10);
    gBarcodeBox->setToolTip(QStringLiteral("Barcode"));
    gBarcodeBox->setPlaceholderText(QStringLiteral("Barcode"));
    QObject::connect(gBarcodeBox, QOverload<int>::of(&QComboBox::activated), gBarcodeBox,
                     [](int index) { LBarsPickBarcode(index); });
    text->addWidget(gBarcodeBox);
    FillBarcodeBox();

    // The printer's own justification of texts and barcodes bound to a
    // variable: a toggle shown with its picture, as the other buttons.
    gJustifyAction = text->addAction(QIcon(QStringLiteral(":/icons/printer-justification.png")),
                                     QStringLiteral("Printer justification"));
    gJustifyAction->setCheckable(true);
    // The stored state is set before the signal is connected. This toggle has no command of its
    // own and sends nothing; LBarsJustificationOn tells its state when asked.
    gJustifyAction->setChecked(Lib().justification);
    gJustifyAction->setToolTip(QStringLiteral("Printer justification"));
    QObject::connect(gJustifyAction, &QAction::toggled, gJustifyAction,
                     [](bool down) { Lib().justification = down; });
}

// The standard bar and the text bar share the top row while the window is
// wide enough for both; in a narrower one the text bar takes a row of its
// own below, so that neither hides its buttons behind an overflow arrow.
// A change of rows is announced (the frame gives the bar its new height).
class TBarRows : public QObject {
public:
    // Belongs to the holder, so it goes away with the widgets it watches when the bar is rebuilt.
    TBarRows(QWidget* holder, QToolBar* first, QToolBar* second, QBoxLayout* top, QBoxLayout* bottom,
             std::function<void()> changed)
        : QObject(holder), Holder(holder), First(first), Second(second), Top(top), Bottom(bottom),
          Changed(std::move(changed))
    {
        holder->installEventFilter(this);
    }

    // Puts the second bar on the row the holder's width allows.
    void Place()
    {
        // Before the first layout the holder has no width, and nothing can be decided yet.
        if (!Holder || !First || !Second || Holder->width() <= 0)
            return;
        // The wanted widths count, not the present ones. With hints of 460 and 520 and a spacing
        // of 2, both need 982 pixels: a holder of 900 puts the text bar on its own row, one of
        // 1000 keeps it on the first.
        const int both = First->sizeHint().width() + Top->spacing() + Second->sizeHint().width();
        const bool wrap = both > Holder->width();
        // Moving the bar causes a new layout request, which leads back here. Without this test,
        // each request would move and announce again.
        if (wrap == Wrapped)
            return;
        Wrapped = wrap;
        (wrap ? Top : Bottom)->removeWidget(Second);
        if (wrap)
            Bottom->insertWidget(0, Second);
        else
            Top->insertWidget(1, Second);
        // Not from inside the resize that asked: the frame resizes the bar.
        QMetaObject::invokeMethod(this, [this] { if (Changed) Changed(); }, Qt::QueuedConnection);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
            Place();
        // The filter only watches; the holder still gets its events.
        return false;
    }

private:
    QPointer<QWidget> Holder;
    QPointer<QToolBar> First, Second;
    QBoxLayout* Top;
    QBoxLayout* Bottom;
    std::function<void()> Changed;
    // Starts as false because Build puts the text bar into the first row.
    bool Wrapped = false;
};

// The framework window of one bar. The window stays while its contents are replaced: Build deletes
// the holder and makes a new one from the library's state, so the handle given to the creator
// remains valid over menu changes.
class TBarWindow : public TWindow {
public:
    TBarWindow(TWindow* side, int position) : TWindow(side), Position(position)
    {
        Attr.Style = WS_CHILD | WS_VISIBLE;
        SetFlag(wfPredefinedClass);
    }

    // 0 top, 1 left, 2 right, 3 bottom; also the index of the bar in the library's handles.
    int Position;
    QPointer<QWidget> Holder;

    void Build()
    {
        // Runs once when the window is set up and again for each rebuild. It needs the window's
        // widget and does nothing without one.
        QWidget* w = GetWidget();
        if (!w)
            return;
        // Takes the old menus, tool bars, actions and row watcher with it. The guarded pointers to
        // them become null, and RebuildBar clears the table afterwards.
        delete Holder;
        Holder = new QWidget(w);
        // The holder fills the bar's window whatever size it is given.
        if (!w->layout()) {
            auto* fill = new QVBoxLayout(w);
            fill->setContentsMargins(0, 0, 0, 0);
            fill->setSpacing(0);
        }
        w->layout()->addWidget(Holder);
        auto* outer = new QBoxLayout(Position == 1 || Position == 2 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom,
                                     Holder);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->setSpacing(0);
        if (Position == 0) {
            auto* menuBar = new QMenuBar(Holder);
            menuBar->setFocusPolicy(Qt::NoFocus);
            // Keeps the menu inside the bar on platforms that would move it to a menu bar shared
            // by the whole screen; the thickness of the bar counts on it.
            menuBar->setNativeMenuBar(false);
            FillMenuBar(menuBar);
            outer->addWidget(menuBar);
            auto* row = new QHBoxLayout;
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(2);
            QToolBar* standard = NewToolBar(Holder, Qt::Horizontal);
            // The buttons from left to right, where 0 is a separator. Among them are 24337 for
            // printing, 103 and 121 for zooming, 650 for the printer rotation and 2001 for help.
            for (UINT id : {24331u, 24332u, 24333u, 0u, 24337u, 0u, 24322u, 24323u, 24324u, 0u, 24321u, 24329u, 0u,
                            103u, 121u, 0u, 650u, 0u, 2001u}) {
                if (id == CM_ROTATE180)
                    AddButton(standard, id, true);
                else if (id)
                    AddButton(standard, id);
                else
                    standard->addSeparator();
            }
            row->addWidget(standard);
            QToolBar* text = NewToolBar(Holder, Qt::Horizontal);
            gFontBox = new QComboBox(text);
            gFontBox->setEditable(true);
            // The boxes take the keyboard only when clicked: the focus stays
            // with the label windows, where commands start.
            gFontBox->setFocusPolicy(Qt::ClickFocus);
            gFontBox->setMinimumContentsLength(14);
            gFontBox->setToolTip(QStringLiteral("Font"));
            // The selection is stored before the command is posted, so the receiver can ask for
            // the chosen font when the command arrives.
            QObject::connect(gFontBox, QOverload<int>::of(&QComboBox::activated), gFontBox, [](int index) {
                Lib().fontSel = index;
                Send(CM_TEXTBAR_FONT);
            });
            text->addWidget(gFontBox);
            gSizeBox = new QComboBox(text);
            gSizeBox->setEditable(true);
            gSizeBox->setFocusPolicy(Qt::ClickFocus);
            gSizeBox->setMinimumContentsLength(4);
            gSizeBox->setToolTip(QStringLiteral("Size"));
            // Stores the size text along with its index, so LBarsTextBarGetSizeText answers with
            // the new choice.
            QObject::connect(gSizeBox, QOverload<int>::of(&QComboBox::activated), gSizeBox, [](int index) {
                Lib().sizeSel = index;
                Lib().sizeText = index >= 0 && index < int(Lib().sizes.size()) ? Lib().sizes[size_t(index)] : "";
                Send(CM_TEXTBAR_SIZE);
            });
            text->addWidget(gSizeBox);
            FillTextBoxes();
            // Bold, italic and underline are toggles outside any group, so they can be pressed in
            // any combination.
            for (UINT id : {301u, 302u, 305u})
                AddButton(text, id, true);
            text->addSeparator();
            // Left, centre and right exclude each other through this group.
            auto* align = new QActionGroup(text);
            for (UINT id : {306u, 307u, 308u})
                AddButton(text, id, true, align);
            text->addSeparator();
            for (UINT id : {508u, 509u})
                AddButton(text, id);
            for (UINT id : {510u, 511u})
                AddButton(text, id, true);
            AddPickers(text);
            row->addWidget(text);
            row->addStretch(1);
            outer->addLayout(row);
            auto* second = new QHBoxLayout;
            second->setContentsMargins(0, 0, 0, 0);
            second->setSpacing(2);
            second->addStretch(1);
            outer->addLayout(second);
            // Created last, when both bars stand in the first row. A change of rows announces the
            // new height of the top bar.
            new TBarRows(Holder, standard, text, row, second, [] { AnnounceBarSize(0); });
        } else if (Position == 1) {
            QToolBar* box = NewToolBar(Holder, Qt::Vertical);
            // Keeps one tool pressed at a time across the tool box.
            auto* group = new QActionGroup(box);
            group->setExclusive(true);
            // From top to bottom: select, text, barcode, graphics, line, rectangle, ellipse,
            // inverse. Text, barcode and graphics also get a variant list.
            for (UINT id : {201u, 204u, 202u, 203u, 206u, 207u, 214u, 205u}) {
                AddButton(box, id, true, group);
                if (ToolVariants().count(id))
                    AddVariantMenu(box, id);
            }
            // The new buttons start released; this presses the tool that was in use before the
            // rebuild.
            for (QAction* a : Lib().actions[UINT(Lib().checkedTool)])
                if (a && a->isCheckable())
                    a->setChecked(true);
            outer->addWidget(box);
            outer->addStretch(1);
        } else if (Position == 2) {
            // The alignment bar stands at the right edge.
            QToolBar* alignBar = NewToolBar(Holder, Qt::Vertical);
            // Walks the identifiers 170 to 177, so the alignment commands must stay without gaps
            // and in the order in which their buttons should appear.
            for (UINT id = CM_ALIGNBAR_FIRST; id <= CM_ALIGNBAR_LAST; ++id)
                AddButton(alignBar, id);
            outer->addWidget(alignBar);
            outer->addStretch(1);
        }
        // A bar rebuilt while the bars are hidden stays hidden.
        Holder->setVisible(!Lib().allHidden);
    }

    // The thickness the bar wants: the height of the top and bottom bars,
    // the width of the left and right ones (0 for an empty or hidden bar).
    int Thickness() const
    {
        if (!Holder || Lib().allHidden || Position == 3)
            return 0;
        // The wish of the contents is used, not the present size, because the side window is sized
        // from this number. With the text bar on its own row the hint is higher by that row.
        const QSize hint = Holder->sizeHint();
        return Position == 0 ? hint.height() : hint.width();
    }

protected:
    void PerformCreate() override
    {
        // One widget serves as the outer and the client widget. It hangs in the client area of the
        // side window, which is the bar's parent.
        auto* w = new QWidget(GetParent() ? GetParent()->GetClientWidget() : nullptr);
        AttachWidgets(w, w);
    }

    void SetupWindow() override
    {
        // The contents are built after the framework has set up the window, since Build puts them
        // into the window's widget.
        TWindow::SetupWindow();
        Build();
    }

};

TBarWindow* BarAt(int position)
{
    // A handle that no longer leads to a bar is cleared here, so callers can treat null as no bar
    // at this position.
    HWND h = Lib().bars[position];
    auto* bar = dynamic_cast<TBarWindow*>(GetWindowPtr(h));
    if (!bar)
        Lib().bars[position] = nullptr;
    return bar;
}

void RebuildBar(int position)
{
    if (TBarWindow* bar = BarAt(position)) {
        bar->Build();
        // Comes after Build, because it is there that the old widgets, and the actions with them,
        // are deleted.
        ForgetDeadActions();
    }
}

void RebuildMenu()
{
    // The menu shares its holder with the standard and text bars, so the whole top bar is made
    // anew; its boxes and buttons get their contents back from the library. The height may differ
    // afterwards and is announced.
    RebuildBar(0);
    AnnounceThickness(0);
}

// Tells the side window of a bar the bar's thickness (message 1525).
void AnnounceThickness(int position)
{
    TBarWindow* bar = BarAt(position);
    if (!bar || !bar->GetParent())
        return;
    ::SendMessage(bar->GetParent()->GetHandle(), WM_LBARS_BARSIZE, WPARAM(bar->Thickness()), 0);
}

void AnnounceBarSize(int position)
{
    TBarWindow* bar = BarAt(position);
    if (!bar)
        return;
    // The callback takes the place of the message; the side window is not told as well.
    if (Lib().barSizeCallBack)
        Lib().barSizeCallBack(position, bar->Thickness());
    else
        AnnounceThickness(position);
}

HWND CreateBar(int position, HWND side, HWND frame)
{
    // Bars are widgets: without a widget application there are none.
    if (!Started() || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    TWindow* sideWindow = GetWindowPtr(side);
    // The side window must already exist, because the bar becomes its child and takes its first
    // size from it.
    if (!sideWindow || !sideWindow->IsWindow())
        return nullptr;
    Lib().frame = frame;
    // There is at most one bar at each position; creating it again replaces the earlier one.
    if (TBarWindow* old = BarAt(position))
        delete old;
    auto* bar = new TBarWindow(sideWindow, position);
    const RECT r = sideWindow->GetClientRect();
    // Starts as large as the side window. The thickness announced below lets the owner of the side
    // window fit it to the bar.
    bar->Attr.W = r.right - r.left;
    bar->Attr.H = r.bottom - r.top;
    if (!bar->Create()) {
        delete bar;
        return nullptr;
    }
    // Stored before the announcement, since AnnounceThickness finds the bar through this handle.
    Lib().bars[position] = bar->GetHandle();
    AnnounceThickness(position);
    return bar->GetHandle();
}

// ---------------------------------------------------------------- recent files in the registry

std::string RecentKey()
{
    return Lib().registryKey + "\\Recent File List";
}

// The recent files as the program's start-up wizard reads them: section
// "MRU" beside the library's own list, with "Count" and "MRU0", "MRU1" ...
// newest first. With onlyWhenMissing the section is written only when it
// has no count yet (the library's list is taken over once).
void SaveRecentSection(bool onlyWhenMissing)
{
    TLibrary& l = Lib();
    if (l.registryKey.empty())
        return;
    TRegistryKey key(HKEY_CURRENT_USER, (l.registryKey + "\\MRU").c_str(), KEY_READ | KEY_WRITE, true);
    if (!key.IsOpen() || (onlyWhenMissing && key.HasValue("Count")))
        return;
    // The old count decides how far to clean up, and stays 0 when there is none. With 5 stored and
    // 3 in the list, MRU0 to MRU2 are written, MRU3 and MRU4 are deleted, and the count becomes 3.
    DWORD before = 0;
    key.GetDword("Count", before);
    for (DWORD i = 0; i < std::max<DWORD>(before, DWORD(l.recent.size())); ++i) {
        const std::string name = "MRU" + std::to_string(i);
        if (i < l.recent.size())
            key.SetString(name.c_str(), l.recent[i]);
        else
            key.DeleteValue(name.c_str());
    }
    key.SetDword("Count", DWORD(l.recent.size()));
}

void LoadRecent()
{
    TLibrary& l = Lib();
    l.recent.clear();
    if (l.registryKey.empty())
        return;
    TRegistryKey key(HKEY_CURRENT_USER, RecentKey().c_str(), KEY_READ);
    if (!key.IsOpen())
        return;
    // Values are numbered from 1, with the newest first. Missing or empty ones are skipped, so the
    // list in memory has no gaps.
    for (int i = 1; i <= LBarsMaxRecentFiles; ++i) {
        std::string path;
        if (key.GetString(("File" + std::to_string(i)).c_str(), path) && !path.empty())
            l.recent.push_back(path);
    }
    // Copies the list into the wizard's section if that has no count yet; an existing section is
    // left alone.
    SaveRecentSection(true);
}

void SaveRecent()
{
    TLibrary& l = Lib();
    if (l.registryKey.empty())
        return;
    TRegistryKey key(HKEY_CURRENT_USER, RecentKey().c_str(), KEY_READ | KEY_WRITE, true);
    if (!key.IsOpen())
        return;
    // Goes through all possible slots, so values left over from a longer list are deleted.
    for (int i = 1; i <= LBarsMaxRecentFiles; ++i) {
        const std::string name = "File" + std::to_string(i);
        if (size_t(i) <= l.recent.size())
            key.SetString(name.c_str(), l.recent[size_t(i - 1)]);
        else
            key.DeleteValue(name.c_str());
    }
    SaveRecentSection(false);
}

// Font faces are named without regard to letter case.
bool SameFace(const std::string& a, const std::string& b)
{
    // The lengths are compared first because std::equal reads as many characters from b as a has.
    // The conversion to unsigned char is needed since tolower is not defined for the negative
    // values that ANSI letters can have.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

int CopyText(const std::string& text, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    // Cuts the text to fit and always ends it with a zero: "Arial" into a buffer of 4 gives "Ari"
    // and returns 3. The count leaves out the final zero.
    const int n = std::min<int>(int(text.size()), size - 1);
    std::memcpy(buffer, text.data(), size_t(n));
    buffer[n] = '\0';
    return n;
}

} // namespace

// ================================================================ start and end

int LBarsInit(int level, int languageId, const char* helpFile, int barHeight, const char* registryKey,
              const char* productName)
{
    // The recent files live under the caller's key: without one the library
    // cannot start.
    if (!registryKey || !*registryKey)
        return -1;
    // The texts are copied, so the caller may free its own after the call.
    TLibrary& l = Lib();
    l.helpFile = helpFile ? helpFile : "";
    l.registryKey = registryKey ? registryKey : "";
    l.productName = productName ? productName : "";
    l.state.started = true;
    l.state.level = level;
    l.state.languageId = languageId;
    l.state.barHeight = barHeight;
    // These pointers lead into the library's own strings. They hold only as long as those strings
    // are not changed, so a change of one has to set its pointer again.
    l.state.helpFile = l.helpFile.c_str();
    l.state.registryKey = l.registryKey.c_str();
    l.state.productName = l.productName.c_str();
    // Needs the registry key stored above. The list is read before any bar exists, so the first
    // menu already shows the recent files.
    LoadRecent();
    return 0;
}

// Like LBarsInit, this returns 0 for success and -1 for failure, unlike the calls that return 1
// when they succeed.
int LBarsSetProductID(int productId)
{
    if (!Started())
        return -1;
    Lib().state.productId = productId;
    return 0;
}

int LBarsCloseBars()
{
    TLibrary& l = Lib();
    // The bars are deleted while the library's state is still whole; the state is replaced only
    // afterwards.
    for (int i = 0; i < 4; ++i)
        if (TBarWindow* bar = BarAt(i))
            delete bar;
    gFontBox = nullptr;
    gSizeBox = nullptr;
    gColorButton = nullptr;
    gZoomBox = nullptr;
    gBarcodeBox = nullptr;
    gJustifyAction = nullptr;
    // Drops callbacks, lists, hidden commands and states together. The library is back where it
    // was before LBarsInit, which has to be called again before further use.
    l = TLibrary();
    return 0;
}

// Refers to the live state, not to a copy; its texts end with LBarsCloseBars.
const TLBarsState& LBarsState()
{
    return Lib().state;
}

// ================================================================ bars

HWND LBarsCreateTopBar(HWND sideWindow, HWND frameWindow)
{
    return CreateBar(0, sideWindow, frameWindow);
}

HWND LBarsCreateLeftBar(HWND sideWindow, HWND frameWindow)
{
    return CreateBar(1, sideWindow, frameWindow);
}

HWND LBarsCreateRightBar(HWND sideWindow, HWND frameWindow)
{
    return CreateBar(2, sideWindow, frameWindow);
}

HWND LBarsCreateBottomBar(HWND sideWindow, HWND frameWindow)
{
    return CreateBar(3, sideWindow, frameWindow);
}

int LBarsSetBarSizeCallBack(TLBarsBarSizeCallBack callback)
{
    if (!Started())
        return 0;
    // A null callback returns to telling the side window by message.
    Lib().barSizeCallBack = callback;
    return 1;
}

int LBarsSetMenuItemText(UINT commandId, const char* text)
{
    if (!Started())
        return 0;
    const auto it = Lib().actions.find(commandId);
    if (it == Lib().actions.end())
        return 1;
    for (const QPointer<QAction>& action : it->second) {
        // Only items whose owner is a menu are renamed. A tool-bar button of the same command
        // keeps its text.
        if (!action || !qobject_cast<QMenu*>(action->parent()))
            continue;
        // The text the menu was made with is kept on the item itself.
        QVariant made = action->property("kavexMadeText");
        // The first replacement remembers the menu's own text, and an empty or null text brings it
        // back. The memory is part of the item, so after a rebuild the item shows the menu's text
        // again until this is called anew.
        if (!made.isValid()) {
            if (!text || !*text)
                continue;
            made = action->text();
            action->setProperty("kavexMadeText", made);
        }
        const QString wanted = text && *text ? AnsiToQString(text) : made.toString();
        if (action->text() != wanted)
            action->setText(wanted);
    }
    return 1;
}

int LBarsSetMenuHelpCallBack(TLBarsMenuHelpCallBack callback)
{
    if (!Started())
        return 0;
    Lib().menuHelpCallBack = callback;
    return 1;
}

int LBarsSetCommandStateCallBack(TLBarsCommandStateCallBack callback)
{
    if (!Started())
        return 0;
    // Asked when a pull-down opens, once for each of its visible commands.
    Lib().commandStateCallBack = callback;
    return 1;
}

int LBarsSetShowInspectorCallBack(TLBarsShowInspectorCallBack callback)
{
    if (!Started())
        return 0;
    Lib().showInspectorCallBack = callback;
    return 1;
}

int LBarsUpdateBarPositions(int)
{
    if (!Started())
        return 0;
    for (int i = 0; i < 4; ++i)
        AnnounceBarSize(i);
    return 1;
}

int LBarsHideCommands(const UINT* ids, int count)
{
    if (!Started() || !ids || count <= 0)
        return 0;
    for (int i = 0; i < count; ++i) {
        // Recorded first, so the command stays hidden when a rebuild makes its actions again; the
        // loop below only deals with those that exist now.
        Lib().hidden.insert(ids[i]);
        auto it = Lib().actions.find(ids[i]);
        if (it != Lib().actions.end())
            for (QAction* a : it->second)
                if (a)
                    a->setVisible(false);
    }
    // Fewer buttons can change what a bar needs, so the sizes are told again.
    for (int i = 0; i < 4; ++i)
        AnnounceThickness(i);
    return count;
}

static int ShowAllBars(bool show)
{
    if (!Started())
        return 0;
    // Set before the announcements, because Thickness returns 0 while it is true.
    Lib().allHidden = !show;
    for (int i = 0; i < 4; ++i) {
        if (TBarWindow* bar = BarAt(i)) {
            if (bar->Holder)
                bar->Holder->setVisible(show);
            AnnounceThickness(i);
        }
    }
    return 1;
}

int LBarsHideAll()
{
    return ShowAllBars(false);
}

int LBarsShowAll()
{
    return ShowAllBars(true);
}

int LBarsActivate(int active)
{
    if (!Started())
        return 0;
    Lib().active = active != 0;
    return 1;
}

int LBarsSetMenu(const std::vector<TLBarsMenuItem>& items)
{
    if (!Started())
        return 0;
    Lib().customMenu = !items.empty();
    // An empty list brings back the built-in menu.
    Lib().menu = items.empty() ? BuiltInMenu() : items;
    RebuildMenu();
    return 1;
}

// ================================================================ buttons

int LBarsUpdateButtonState(int commandId, int enabled, int checkState)
{
    if (!Started())
        return 0;
    const UINT id = UINT(commandId);
    // Kept even when no action sends this command yet; one made later starts with it.
    Lib().states[id] = TCommandState{enabled != 0, checkState};
    auto it = Lib().actions.find(id);
    if (it != Lib().actions.end())
        for (QAction* a : it->second)
            if (a)
                ApplyState(id, a);
    return 1;
}

int LBarsUpdateButtonStates(TBarButtonState* records, int count)
{
    if (!Started() || !records || count <= 0)
        return 0;
    // Counts the calls that carry records, whether or not any of the records has changed.
    ++Lib().buttonStatesCalls;
    for (int i = 0; i < count; ++i) {
        TBarButtonState& r = records[i];
        // Records not marked as changed are skipped, so a caller can hand over its full table each
        // time at little cost.
        if (!r.Changed)
            continue;
        LBarsUpdateButtonState(r.CommandId, r.Enabled, r.CheckState);
        // Applied: the record now matches what the bars show.
        r.Changed = 0;
    }
    return 1;
}

int LBarsCheckToolbox(int toolCommand)
{
    if (!Started())
        return 0;
    // Remembered for the next rebuild of the tool box. Pressing a button here releases the one
    // before through the exclusive group and sends no command, since setChecked does not fire
    // triggered.
    Lib().checkedTool = toolCommand;
    auto it = Lib().actions.find(UINT(toolCommand));
    if (it != Lib().actions.end())
        for (QAction* a : it->second)
            if (a && a->isCheckable())
                a->setChecked(true);
    return 1;
}

// ================================================================ window menu

int LBarsAddWindowMenu(HWND child, const char* title)
{
    if (!Started() || !child)
        return 0;
    auto& w = Lib().windows;
    // A window that is already listed only gets the new title and keeps its place and number.
    auto it = std::find_if(w.begin(), w.end(), [child](const auto& e) { return e.first == child; });
    if (it != w.end())
        it->second = title ? title : "";
    else
        w.emplace_back(child, title ? title : "");
    RebuildMenu();
    return 1;
}

int LBarsUpdateWindowMenu(HWND child, const char* title)
{
    if (!Started() || !child)
        return 0;
    for (auto& e : Lib().windows)
        if (e.first == child) {
            e.second = title ? title : "";
            RebuildMenu();
            return 1;
        }
    // Unlike LBarsAddWindowMenu, an unknown window is not added; 0 tells the caller that nothing
    // was changed.
    return 0;
}

int LBarsRemoveWindowMenu(HWND child)
{
    if (!Started())
        return 0;
    auto& w = Lib().windows;
    const size_t before = w.size();
    w.erase(std::remove_if(w.begin(), w.end(), [child](const auto& e) { return e.first == child; }), w.end());
    // Cleared even when the window was not in the list, so the pickers post nothing to a window
    // that has been removed.
    if (Lib().activeChild == child)
        Lib().activeChild = nullptr;
    if (w.size() == before)
        return 0;
    RebuildMenu();
    return 1;
}

int LBarsSetActiveMDIChild(HWND child)
{
    if (!Started())
        return 0;
    // Rebuilding makes the whole top bar anew, so it is done only when the active window really
    // changes.
    if (Lib().activeChild != child) {
        Lib().activeChild = child;
        RebuildMenu();
    }
    return 1;
}

int LBarsAddToolsMenu(int commandId, const char* text)
{
    if (!Started())
        return 0;
    // A command is listed once. Adding it again keeps the first text and still counts as success.
    for (const auto& t : Lib().tools)
        if (t.first == commandId)
            return 1;
    Lib().tools.emplace_back(commandId, text ? text : "");
    RebuildMenu();
    return 1;
}

// ================================================================ recent files
// An entry is one file: paths are compared byte for byte ("a.lbl" and
// "A.lbl" are two files here, and both stay in the list).

int LBarsAddMRUItem(const char* path)
{
    if (!Started() || !path || !*path)
        return 0;
    auto& r = Lib().recent;
    // Removing the earlier entry first moves a known file to the front instead of listing it
    // twice: with a, b, c in the list, adding b gives b, a, c.
    r.erase(std::remove_if(r.begin(), r.end(), [path](const std::string& p) { return p == path; }), r.end());
    r.insert(r.begin(), path);
    // The oldest entry falls off the end when the list is full.
    if (r.size() > size_t(LBarsMaxRecentFiles))
        r.resize(size_t(LBarsMaxRecentFiles));
    SaveRecent();
    RebuildMenu();
    return 1;
}

int LBarsRemoveMRUItem(const char* path)
{
    if (!Started() || !path)
        return 0;
    auto& r = Lib().recent;
    const size_t before = r.size();
    r.erase(std::remove_if(r.begin(), r.end(), [path](const std::string& p) { return p == path; }), r.end());
    // Nothing was removed, so neither the registry nor the menu is touched.
    if (r.size() == before)
        return 0;
    SaveRecent();
    RebuildMenu();
    return 1;
}

int LBarsGetMRUText(int item, char* buffer, int size)
{
    if (!Started() || item < 0 || item >= int(Lib().recent.size()))
        return 0;
    // The item counts from 0, with the newest first. The text is cut when the buffer is too small.
    return CopyText(Lib().recent[size_t(item)], buffer, size);
}

int LBarsGetMRULength(int item)
{
    if (!Started() || item < 0 || item >= int(Lib().recent.size()))
        return 0;
    // Without the final zero, so a buffer for the whole path needs one more.
    return int(Lib().recent[size_t(item)].size());
}

// ================================================================ printer and label

int LBarsShowAbout(const char* systemFolder)
{
    if (!Started())
        return 0;
    // Falls back to a fixed name when LBarsInit was given no product name.
    std::string text = Lib().productName.empty() ? std::string("KavexDesigner") : Lib().productName;
    // The program's version, as the program set it.
    const std::string version = QCoreApplication::applicationVersion().toStdString();
    if (!version.empty())
        text += " " + version;
    text += "\nLabel designer.";
    if (systemFolder && *systemFolder)
        text += std::string("\n\nSystem folder: ") + systemFolder;
    ::MessageBox(Lib().frame, text.c_str(), "About", MB_OK | MB_ICONINFORMATION);
    return 1;
}

int LBarsSetPrinter(const char* deviceName, int languageClass)
{
    if (!Started())
        return 0;
    Lib().printer = deviceName ? deviceName : "";
    Lib().printerClass = languageClass;
    return 1;
}

int LBarsUpdatePrintLayout(int orientation, int rotate180)
{
    if (!Started())
        return 0;
    Lib().orientation = orientation;
    Lib().rotate180 = rotate180;
    // The button is registered under CM_ROTATE180 whichever command it will send next. A button
    // made later takes the stored setting from ApplyState.
    for (const QPointer<QAction>& a : Lib().actions[CM_ROTATE180])
        if (a)
            ApplyState(CM_ROTATE180, a);
    return 1;
}

int LBarsShowToolVariant(UINT command)
{
    if (!Started())
        return 0;
    const UINT kind = KindOfVariant(command);
    if (!kind)
        return 0;
    // Passing the kind's own command, such as CM_TOOL_TEXT, returns the button to the plain tool.
    Lib().activeVariant[kind] = command;
    ShowVariantOnButtons(kind);
    return 1;
}

UINT LBarsToolVariant(UINT kind)
{
    return ActiveVariant(kind);
}

int LBarsUpdateZoom(int zoomPercent)
{
    if (!Started())
        return 0;
    // Shown as given; the limits of LBarsPickZoom apply only to what is chosen in the bar.
    Lib().zoom = zoomPercent;
    FillZoomBox();
    return 1;
}

int LBarsUpdateBarcodeList(const void* records, int count)
{
    if (!Started() || !records || count <= 0)
        return 0;
    const auto* bytes = static_cast<const uint8_t*>(records);
    Lib().barcodeRecords.assign(bytes, bytes + size_t(count) * 76);
    Lib().barcodeCount = count;
    // A damaged record (negative kind, name without its end) is left out;
    // the others are listed.
    auto& list = Lib().barcodeList;
    list.clear();
    for (int i = 0; i < count; ++i) {
        // A record takes 76 bytes, with the kind in the first 4 and the name in a field of 40 from
        // byte 8 on. The record with index 2 therefore starts at byte 152 and its name at byte
        // 160.
        const uint8_t* r = bytes + size_t(i) * 76;
        // Put together from single bytes, lowest first, so the records need no alignment.
        const int32_t kind = int32_t(uint32_t(r[0]) | uint32_t(r[1]) << 8 | uint32_t(r[2]) << 16 | uint32_t(r[3]) << 24);
        const char* name = reinterpret_cast<const char*>(r + 8);
        // Reads no further than the field. A result of 40 means that no zero was found in it.
        const size_t length = strnlen(name, 40);
        if (kind < 0 || length == 0 || length == 40)
            continue;
        list.emplace_back(std::string(name, length), kind);
    }
    FillBarcodeBox();
    // The number of records received, which can be larger than the number listed.
    return count;
}

int LBarsSetSelectedColor(COLORREF color, int mixed)
{
    if (!Started())
        return 0;
    Lib().selectedColor = color;
    Lib().colorMixed = mixed;
    FillColorMenu();
    return 1;
}

int LBarsGetSelectedColor(int index, COLORREF* color)
{
    if (!Started() || !color)
        return 0;
    const auto& custom = Lib().customColors;
    if (index >= LBarsPaletteFirst && index < LBarsPaletteFirst + LBarsPaletteCount) {
        *color = Palette[index - LBarsPaletteFirst];
        return 0;
    }
    // 1 means that the index belongs to neither the palette nor the custom colours. LBarsPickColor
    // uses this to refuse it.
    if (index < 0 || index >= int(custom.size()))
        return 1;
    *color = custom[size_t(index)];
    return 0;
}

int LBarsSetCustomColors(const COLORREF* colors, int count, int)
{
    if (!Started())
        return 0;
    // At most 16 colours are taken: 20 becomes 16 and -3 becomes 0. A null pointer gives a count
    // of 0 and so empties the list.
    count = colors ? std::clamp(count, 0, 16) : 0;
    Lib().customColors.assign(colors, colors + count);
    FillColorMenu();
    return 1;
}

static int CollectFace(const LOGFONT* font, const TEXTMETRIC*, DWORD, LPARAM data)
{
    auto* faces = reinterpret_cast<std::vector<std::string>*>(data);
    // The face name may fill its array without a final zero, so the search for the end stops at
    // LF_FACESIZE.
    const std::string face(font->lfFaceName, strnlen(font->lfFaceName, LF_FACESIZE));
    // The same face can be reported several times, once for each character set, and is kept once.
    // Names with a leading '@' are the variants for vertical writing and are left out.
    if (!face.empty() && face[0] != '@' && std::find(faces->begin(), faces->end(), face) == faces->end())
        faces->push_back(face);
    // A non-zero result makes the enumeration go on.
    return 1;
}

int LBarsSelectFontDialog(HWND owner, TLBarsFontRecord* record)
{
    if (!Started() || !record || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return 0;
    // The fonts of the printer (the screen's when no printer context is given).
    std::vector<std::string> faces;
    HDC dc = record->PrinterDC;
    // Remembers a context made here, so that it alone is deleted below; the caller's printer
    // context stays the caller's.
    HDC screen = nullptr;
    if (!dc)
        dc = screen = ::CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    LOGFONT all{};
    // With no face name and this character set, the enumeration covers the fonts of all character
    // sets.
    all.lfCharSet = DEFAULT_CHARSET;
    ::EnumFontFamiliesEx(dc, &all, &CollectFace, LPARAM(&faces), 0);
    if (screen)
        ::DeleteDC(screen);

    TWindow* ownerWindow = GetWindowPtr(owner);
    QDialog dialog(ownerWindow ? ownerWindow->GetWidget() : nullptr);
    dialog.setObjectName(QStringLiteral("LBarsFontDialog"));
    dialog.setWindowTitle(QStringLiteral("Font"));
    auto* form = new QFormLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("fonts"));
    const std::string current(record->Font.lfFaceName, strnlen(record->Font.lfFaceName, LF_FACESIZE));
    for (const std::string& face : faces) {
        list->addItem(AnsiToQString(face));
        // The present font is preselected if the device has it, whatever its letter case.
        if (SameFace(face, current))
            list->setCurrentRow(list->count() - 1);
    }
    form->addRow(QStringLiteral("Font"), list);
    auto* size = new QSpinBox(&dialog);
    size->setObjectName(QStringLiteral("size"));
    size->setRange(1, 999);
    // The record counts in tenths of a point, and the box in whole points, rounded: 104 shows 10
    // and 105 shows 11. A size of 0 or less shows 10.
    size->setValue(record->PointSize > 0 ? std::clamp((record->PointSize + 5) / 10, 1, 999) : 10);
    form->addRow(QStringLiteral("Size"), size);
    auto* bold = new QCheckBox(QStringLiteral("Bold"), &dialog);
    bold->setObjectName(QStringLiteral("bold"));
    // Any weight above 400 shows as bold. On acceptance only 400 or 700 is written back, so a
    // weight of 600 becomes 700.
    bold->setChecked(record->Font.lfWeight > 400);
    auto* italic = new QCheckBox(QStringLiteral("Italic"), &dialog);
    italic->setObjectName(QStringLiteral("italic"));
    italic->setChecked(record->Font.lfItalic != 0);
    auto* underline = new QCheckBox(QStringLiteral("Underline"), &dialog);
    underline->setObjectName(QStringLiteral("underline"));
    underline->setChecked(record->Font.lfUnderline != 0);
    form->addRow(bold);
    form->addRow(italic);
    form->addRow(underline);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    // On cancel, or when no font is current, the record stays exactly as it was passed.
    if (dialog.exec() != QDialog::Accepted || !list->currentItem())
        return 0;
    SetLogFontFace(&record->Font, QStringToAnsi(list->currentItem()->text()).c_str());
    record->PointSize = size->value() * 10;
    record->Font.lfWeight = bold->isChecked() ? 700 : 400;
    record->Font.lfItalic = italic->isChecked() ? 1 : 0;
    record->Font.lfUnderline = underline->isChecked() ? 1 : 0;
    return 1;
}

int LBarsInstallPrinter(int, HWND)
{
    if (!Started())
        return 0;
    return RunInstallPrinter(nullptr);
}

int LBarsUninistalPrinter(const char* printersInUse, HWND)
{
    if (!Started())
        return 0;
    return RunRemovePrinter(nullptr, printersInUse);
}

// ================================================================ text bar

int LBarsTextBarSetTarget(HWND target)
{
    if (!Started())
        return 0;
    // Null sends the text bar's commands back to the frame.
    Lib().textTarget = target;
    return 1;
}

int LBarsTextBarClearFontList()
{
    if (!Started())
        return 0;
    Lib().fonts.clear();
    Lib().fontSel = -1;
    Lib().fontText.clear();
    FillTextBoxes();
    return 1;
}

int LBarsTextBarClearSizeList()
{
    if (!Started())
        return 0;
    Lib().sizes.clear();
    Lib().sizeSel = -1;
    Lib().sizeText.clear();
    FillTextBoxes();
    return 1;
}

int LBarsTextBarAddFont(const char* displayName, DWORD flags)
{
    if (!Started() || !displayName)
        return 0;
    std::string name(displayName);
    // 65 characters and the final zero make 66, the size that LBarsTextBarGetFontName copies.
    if (name.size() > 65)
        name.resize(65);
    Lib().fonts.emplace_back(name, flags);
    if (gFontBox)
        gFontBox->addItem(AnsiToQString(name));
    // The new number of fonts; the index of the font just added is one less.
    return int(Lib().fonts.size());
}

int LBarsTextBarGetCount()
{
    return Started() ? int(Lib().fonts.size()) : 0;
}

int LBarsTextBarGetFontName(char* buffer, int index)
{
    if (!Started() || index < 0 || index >= int(Lib().fonts.size()))
        return 0;
    // The caller's buffer has to hold 66 bytes, as no size is passed.
    return CopyText(Lib().fonts[size_t(index)].first, buffer, 66);
}

DWORD LBarsTextBarGetFontData(int index)
{
    if (!Started() || index < 0 || index >= int(Lib().fonts.size()))
        return 0;
    return Lib().fonts[size_t(index)].second;
}

int LBarsTextBarGetFontSelIndex()
{
    return Started() ? Lib().fontSel : 0;
}

int LBarsTextBarSetFontSelIndex(int index)
{
    if (!Started())
        return 0;
    // An index outside the list removes the selection, and the box falls back to the stored text.
    Lib().fontSel = index >= 0 && index < int(Lib().fonts.size()) ? index : -1;
    FillTextBoxes();
    return 1;
}

int LBarsTextBarSetFontText(const char* text)
{
    if (!Started())
        return 0;
    // Used for a font that is shown but not chosen from the list, so the selection is dropped
    // first.
    Lib().fontSel = -1;
    Lib().fontText = text ? text : "";
    FillTextBoxes();
    return 1;
}

int LBarsTextBarAddSize(const char* text)
{
    if (!Started() || !text)
        return 0;
    Lib().sizes.emplace_back(text);
    if (gSizeBox)
        gSizeBox->addItem(AnsiToQString(text));
    return int(Lib().sizes.size());
}

int LBarsTextBarGetSizeIndex(const char* text)
{
    if (!Started() || !text)
        return -1;
    const auto& s = Lib().sizes;
    // The texts must match exactly: "10" does not find "10.0".
    auto it = std::find(s.begin(), s.end(), std::string(text));
    return it == s.end() ? -1 : int(it - s.begin());
}

int LBarsTextBarSetSizeText(const char* text)
{
    if (!Started())
        return 0;
    Lib().sizeSel = -1;
    Lib().sizeText = text ? text : "";
    FillTextBoxes();
    return 1;
}

int LBarsTextBarGetSizeText(char* buffer, int size)
{
    if (!Started())
        return 0;
    std::string text = Lib().sizeText;
    // Without a chosen entry the user may have typed a size, so the text is taken from the box
    // itself. With a chosen entry, or without a box, the stored text counts.
    if (gSizeBox && Lib().sizeSel < 0)
        text = QStringToAnsi(gSizeBox->currentText());
    return CopyText(text, buffer, size);
}

int LBarsTextBarGetSizeSelIndex()
{
    return Started() ? Lib().sizeSel : 0;
}

int LBarsTextBarSetSizeSelIndex(int index)
{
    if (!Started())
        return 0;
    Lib().sizeSel = index >= 0 && index < int(Lib().sizes.size()) ? index : -1;
    // The text follows the chosen entry. When the selection is removed, the earlier text stays and
    // is shown in the box.
    if (Lib().sizeSel >= 0)
        Lib().sizeText = Lib().sizes[size_t(Lib().sizeSel)];
    FillTextBoxes();
    return 1;
}

int LBarsTextBarGetSizeTextByIndex(char* buffer, int index, int size)
{
    if (!Started() || index < 0 || index >= int(Lib().sizes.size()))
        return 0;
    return CopyText(Lib().sizes[size_t(index)], buffer, size);
}

int LBarsJustificationOn()
{
    return Started() && Lib().justification ? 1 : 0;
}

// ================================================================ state for tests

TLBarsCommandView LBarsCommandView(UINT commandId)
{
    TLBarsCommandView view;
    auto it = Lib().actions.find(commandId);
    if (it == Lib().actions.end())
        return view;
    for (QAction* a : it->second) {
        if (!a)
            continue;
        // Any of its buttons and items (a tool's variant list holds the
        // tool again, never pressed).
        view.present = true;
        // One action with the property is enough: a command hidden in one place but shown in
        // another counts as visible.
        view.visible = view.visible || a->isVisible();
        view.enabled = view.enabled || a->isEnabled();
        view.checked = view.checked || a->isChecked();
    }
    return view;
}

std::vector<UINT> LBarsShownCommands()
{
    std::vector<UINT> ids;
    // The table is ordered by command, so the result is in ascending order.
    for (const auto& [id, list] : Lib().actions)
        if (std::any_of(list.begin(), list.end(), [](const QPointer<QAction>& a) { return a && a->isVisible(); }))
            ids.push_back(id);
    return ids;
}

static QMenuBar* TopMenuBar()
{
    TBarWindow* top = BarAt(0);
    return top && top->Holder ? top->Holder->findChild<QMenuBar*>() : nullptr;
}

std::vector<std::string> LBarsMenuTitles()
{
    std::vector<std::string> titles;
    if (QMenuBar* bar = TopMenuBar())
        for (QAction* a : bar->actions())
            if (a->menu())
                titles.push_back(QStringToAnsi(a->text()));
    return titles;
}

std::vector<std::string> LBarsMenuItems(int pulldown)
{
    std::vector<std::string> items;
    QMenuBar* bar = TopMenuBar();
    if (!bar)
        return items;
    int n = 0;
    for (QAction* a : bar->actions()) {
        if (!a->menu())
            continue;
        // Counts only entries that open a menu, from 0, in the same order as LBarsMenuTitles.
        if (n++ != pulldown)
            continue;
        for (QAction* item : a->menu()->actions())
            items.push_back(item->isSeparator() ? std::string("-") : QStringToAnsi(item->text()));
    }
    return items;
}

bool LBarsOpenPulldown(int pulldown)
{
    QMenuBar* bar = TopMenuBar();
    if (!bar)
        return false;
    int n = 0;
    for (QAction* a : bar->actions()) {
        if (!a->menu())
            continue;
        if (n++ == pulldown) {
            // Fires the signal without showing the menu, so the states are asked for just as when
            // the user opens it.
            Q_EMIT a->menu()->aboutToShow();
            return true;
        }
    }
    return false;
}

std::vector<std::string> LBarsRecentFiles()
{
    return Lib().recent;
}

std::vector<std::string> LBarsWindowMenu()
{
    std::vector<std::string> list;
    for (const auto& w : Lib().windows)
        list.push_back(w.second);
    return list;
}

int LBarsCheckedTool()
{
    return Lib().checkedTool;
}

int LBarsButtonStatesCalls()
{
    return Lib().buttonStatesCalls;
}

bool LBarsTrigger(UINT commandId)
{
    auto it = Lib().actions.find(commandId);
    if (it == Lib().actions.end())
        return false;
    for (QAction* a : it->second)
        if (a && a->isEnabled() && a->isVisible()) {
            // The first usable action is enough, since the actions of one command lead to the same
            // handler. A checkable one also switches its state, as with a click.
            a->trigger();
            return true;
        }
    return false;
}

bool LBarsButtonHasPicture(UINT commandId)
{
    auto it = Lib().actions.find(commandId);
    if (it == Lib().actions.end())
        return false;
    for (QAction* a : it->second)
        if (a && !a->icon().isNull() && !a->icon().pixmap(16, 16).isNull())
            return true;
    return false;
}

bool LBarsPickColor(int index)
{
    COLORREF color = 0;
    // The lookup serves as the range check. The message carries the index, from which
    // LBarsGetSelectedColor gives the colour.
    if (!Started() || LBarsGetSelectedColor(index, &color) != 0)
        return false;
    return SendToActiveChild(WM_LBARS_COLORSELECTED, WPARAM(index), 0);
}

bool LBarsPickZoom(int percent)
{
    // Accepts 10 to 1600, both included. The shown zoom does not change here but with
    // LBarsUpdateZoom.
    if (!Started() || percent < 10 || percent > 1600)
        return false;
    return SendToActiveChild(WM_LBARS_ZOOM, WPARAM(percent), 0);
}

bool LBarsPickBarcode(int listIndex)
{
    const auto& list = Lib().barcodeList;
    if (!Started() || listIndex < 0 || listIndex >= int(list.size()))
        return false;
    // The position in the list is not the kind, because unusable records are left out; so the kind
    // is looked up and sent.
    const int kind = list[size_t(listIndex)].second;
    return SendToActiveChild(WM_LBARS_BARCODESELECTED, WPARAM(kind), LPARAM(kind));
}

bool LBarsPressJustification(bool down)
{
    if (!Started())
        return false;
    Lib().justification = down;
    if (gJustifyAction) {
        // The value is already stored, so the toggle's own handler need not run for this change.
        QSignalBlocker block(gJustifyAction);
        gJustifyAction->setChecked(down);
    }
    return true;
}

std::vector<std::pair<std::string, int>> LBarsBarcodeList()
{
    return Lib().barcodeList;
}

int LBarsShownZoom()
{
    return Lib().zoom;
}

bool LBarsColorMixed()
{
    return Lib().colorMixed != 0;
}
