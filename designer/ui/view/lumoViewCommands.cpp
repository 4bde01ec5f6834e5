// The label view's response table and its commands: zoom and scrolling,
// edit, clipboard and group commands, selection by type, commands on the
// object under the context menu, boxes around objects, sides, the printer's
// rotation, commands passed on to the MDI client and the frame, colour and
// barcode choices, focus, and the help-mode rule every command handler
// shares.
#include "designer/ui/view/lumoView.h"
#include "designer/model/services/MessageIds.h"
#include "designer/model/services/RunLog.h"

#include "components/barkern/TLabelBarServer.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelEditor.h"
#include "designer/model/document/TLabelUndo.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/objects/TBarcode.h"
#include "designer/model/objects/TGraphics.h"
#include "designer/model/objects/TGroup.h"
#include "designer/model/objects/TObject.h"
#include "designer/model/objects/TRectangle.h"
#include "platform/framework/TMDIClient.h"
#include "designer/ui/frame/TViewHost.h"
#include "designer/ui/frame/Toolbox.h"
#include "platform/framework/TApplication.h"
#include "designer/ui/frame/lumoChild.h"
#include "designer/model/services/ApplicationState.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/ShowHelp.h"
#include "designer/ui/frame/TBarsLibrary.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/variables/TVar.h"
#include "designer/ui/view/TAlignDialog.h"
#include "designer/ui/view/TOnScreenEdit.h"
#include "designer/ui/frame/TRuler.h"
#include "designer/ui/view/TZoomDialog.h"
#include "platform/framework/KeyboardInput.h"
#include "platform/framework/WindowApi.h"
#include "platform/framework/TScroller.h"
#include "platform/win/shell/Clipboard.h"
#include "platform/win/shell/ClipboardFormats.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QCoreApplication>
#include <QMimeData>
#include <QTimer>

#include <algorithm>

// ---------------------------------------------------------------- the table

// Framework messages the view answers.
constexpr UINT WM_BINDDROPPEDPARTS = 0x4C8;
constexpr UINT OcEventDropped = 518;
constexpr UINT TextBarNotifyCode = 0x702;
constexpr UINT TextBarControlId = 2345;
constexpr UINT ViewNotifyCommit = 5;

// The table names each command once, on a row of its id, its handler and
// its enabler. ROW: a command with a handler and an enabler; DO: a command
// that is always offered; POLL: a command carried out elsewhere whose state
// the view tells. ROWS, DOS and POLLS list the commands that share a handler
// (which takes the command's id) or an enabler.
#define ROW(id, handler, enabler) EV_COMMAND(id, handler), EV_COMMAND_ENABLE(id, enabler)
#define DO(id, handler) EV_COMMAND(id, handler)
#define POLL(id, enabler) EV_COMMAND_ENABLE(id, enabler)
#define ROW_ID_(id, handler, enabler) EV_COMMAND_AND_ID(id, handler), EV_COMMAND_ENABLE(id, enabler)
#define DO_ID_(id, handler, unused) EV_COMMAND_AND_ID(id, handler)
#define POLL_ID_(id, unused, enabler) EV_COMMAND_ENABLE(id, enabler)
#define ROWS(handler, enabler, ...) EACH_ID_(ROW_ID_, handler, enabler, __VA_ARGS__)
#define DOS(handler, ...) EACH_ID_(DO_ID_, handler, none, __VA_ARGS__)
#define POLLS(enabler, ...) EACH_ID_(POLL_ID_, none, enabler, __VA_ARGS__)
// row(id, handler, enabler) for each id of the list, comma separated. Each
// id takes one rescan of RESCAN_, which gives 41 (a longer list stops
// the build with the unexpanded rest).
#define EACH_ID_(row, handler, enabler, ...) RESCAN_(EACH_ID_NEXT_(row, handler, enabler, __VA_ARGS__))
#define EACH_ID_NEXT_(row, handler, enabler, id, ...) \
    row(id, handler, enabler) __VA_OPT__(, EACH_ID_AGAIN_ PARENS_(row, handler, enabler, __VA_ARGS__))
#define EACH_ID_AGAIN_() EACH_ID_NEXT_
#define PARENS_ ()
#define RESCAN_(...) RESCAN3_(RESCAN3_(RESCAN3_(__VA_ARGS__)))
#define RESCAN3_(...) RESCAN2_(RESCAN2_(RESCAN2_(__VA_ARGS__)))
#define RESCAN2_(...) RESCAN1_(RESCAN1_(RESCAN1_(__VA_ARGS__)))
#define RESCAN1_(...) __VA_ARGS__

DEFINE_RESPONSE_TABLE1(lumoView, TWindowView)
    EV_WM_GETMINMAXINFO,
    EV_WM_LBUTTONDBLCLK,
    EV_WM_LBUTTONDOWN,
    EV_WM_MOUSEMOVE,
    EV_WM_RBUTTONUP,
    EV_WM_LBUTTONUP,
    EV_WM_SETCURSOR,
    EV_WM_HSCROLL,
    EV_WM_VSCROLL,
    EV_CHILD_NOTIFY(TextBarControlId, TextBarNotifyCode, EvTextBarNotify),
    EV_EVENT(WM_OWLVIEW, ViewNotifyCommit, EvDocumentCommitted),
    EV_EVENT(WM_OCEVENT, OcEventDropped, EvOcDropped),
    EV_MESSAGE(WM_BINDDROPPEDPARTS, EvBindDroppedParts),
    EV_WM_KEYDOWN,
    EV_WM_SYSKEYDOWN,
    EV_WM_SYSKEYUP,
    EV_WM_KEYUP,
    EV_WM_SETFOCUS,
    EV_WM_KILLFOCUS,
    EV_WM_CHAR,
    EV_WM_MOUSEWHEEL,
    EV_MESSAGE(WM_IME_CHAR, EvImeChar),
    EV_MESSAGE(lumoView::ColorSelectedMessage, EvColorSelected),
    EV_MESSAGE(lumoView::BarcodeSelectedMessage, EvBarcodeSelected),
    // Edit and clipboard.
    ROW(CM_EDITUNDO, CmEditUndo, CeEditUndo), ROW(CM_EDITREDO, CmEditRedo, CeEditRedo),
    ROW(CM_EDITCUT, CmEditCut, CeEditCutCopy), ROW(CM_EDITCOPY, CmEditCopy, CeEditCutCopy),
    ROW(CM_EDITPASTE, CmEditPaste, CeEditPaste), ROW(CM_PASTEHERE, CmPasteHere, CeEditPaste),
    ROW(CM_EDITDELETE, CmEditDelete, CeEditDelete), ROW(CM_EDITPASTESPECIAL, CmEditPasteSpecial, CeOleCommand),
    ROW(CM_EDITPASTELINK, CmEditPasteLink, CeOleCommand), ROW(CM_EDITINSERTOBJECT, CmEditInsertObject, CeOleCommand),
    POLL(CM_EDITLINKS, CeOleCommand), ROW(CM_GROUP, CmGroup, CeGroup), ROW(CM_UNGROUP, CmUngroup, CeUngroup),
    // Tools.
    ROW(CM_TOOL_SELECT, CmPointer, CePointer), ROW(CM_TOOL_BARCODE, CmBarcodeTool, CeBarcodeTool),
    ROW(CM_TOOL_BARCODEVARIABLE, CmBarcodeVariableTool, CeBarcodeTool),
    ROWS(CmToolCommand, CePictureTool, CM_TOOL_GRAPHICS, CM_TOOL_GRAPHICSVARIABLE, CM_TOOL_GRAPHICS3),
    ROWS(CmToolCommand, CeDrawingTool, CM_TOOL_TEXT, CM_TOOL_TEXT3, CM_TOOL_TEXTVARIABLE, CM_TOOL_LINE,
         CM_TOOL_FREELINE, CM_TOOL_RECTANGLE, CM_TOOL_ELLIPSE, CM_TOOL_PARAGRAPH, CM_TOOL_PARAGRAPHVARIABLE,
         CM_TOOL_RICHTEXT),
    ROWS(CmToolCommand, CeInverseTool, CM_TOOL_INVERSE),
    DOS(CmTextVariableKind, CM_TOOL_TEXTVARKIND2, CM_TOOL_TEXTVARKIND1, CM_TOOL_TEXTVARKIND3, CM_TOOL_TEXTVARKIND4,
        CM_TOOL_TEXTVARKIND5),
    DOS(CmBarcodeVariableToolKind, CM_TOOL_BARCODEVARKIND2, CM_TOOL_BARCODEVARKIND1, CM_TOOL_BARCODEVARKIND3,
        CM_TOOL_BARCODEVARKIND4, CM_TOOL_BARCODEVARKIND5),
    DOS(CmParagraphVariableKind, CM_TOOL_PARAGRAPHVARKIND2, CM_TOOL_PARAGRAPHVARKIND1, CM_TOOL_PARAGRAPHVARKIND3,
        CM_TOOL_PARAGRAPHVARKIND4, CM_TOOL_PARAGRAPHVARKIND5),
    // Zoom.
    ROW(CM_ZOOMTOOL, CmZoomTool, CeZoomTool), ROW(CM_ZOOMBACK, CmZoomBack, CeZoomBack),
    DO(CM_ZOOMIN, CmZoomIn), DO(CM_ZOOMOUT, CmZoomOut), DO(CM_ZOOMTOLABEL, CmZoomToLabel),
    DO(CM_ZOOMTOPAPER, CmZoomToPaper), ROW(CM_ZOOMTOOBJECTS, CmZoomToObjects, CeZoomToObjects),
    DO(CM_TOGGLEFIT, CmToggleFit), DO(CM_ZOOMDIALOG, CmZoomDialog), DO(CM_LABELPROPERTIES, CmLabelProperties),
    // Selection and object commands.
    ROW(CM_ROTATESELECTION, CmRotateSelection, CeRotateSelection), ROW(CM_ALIGNDIALOG, CmAlignDialog, CeAlignDialog),
    ROW(CM_EMBEDPICTURES, CmEmbedPictures, CeEmbedPictures), ROW(CM_STOCKEDITING, CmStockEditing, CeStockEditing),
    ROW(CM_LOCKOBJECTS, CmLockObjects, CeLockObjects), ROW(CM_SELECTALL, CmSelectAll, CeSelectAll),
    ROW(CM_DESELECTALL, CmDeselectAll, CeDeselectAll),
    ROWS(CmSelectAllOfType, CeSelectAllOfType, CM_SELECTALLTEXTS, CM_SELECTALLPARAGRAPHS, CM_SELECTALLRICHTEXTS,
         CM_SELECTALLBARCODES, CM_SELECTALLPICTURES, CM_SELECTALLBOXES, CM_SELECTALLLINES, CM_SELECTALLELLIPSES,
         CM_SELECTALLINVERSEBOXES),
    DO(CM_SELECTCONTEXTOBJECT, CmSelectContextObject), DO(CM_DESELECTCONTEXTOBJECT, CmDeselectContextObject),
    ROW(CM_OBJECTPROPERTIES, CmContextObjectProperties, CeContextObjectProperties),
    ROW(CM_BARCODEPROPERTIES, CmContextBarcodeProperties, CeContextBarcodeProperties),
    ROW(CM_OBJECTVARIABLE, CmContextObjectVariable, CeContextObjectVariable),
    ROW(CM_CONTEXTVARKIND7, CmContextReserved, CeContextVariableKind7),
    ROW(CM_CONTEXTVARKIND5, CmContextReserved, CeContextVariableKind5),
    ROW(CM_CONTEXTOBJECTPLAIN, CmContextReserved, CeContextObjectPlain),
    DO(CM_BOXAROUNDSELECTION, CmBoxAroundSelection), DO(CM_BOXAROUNDEACHOBJECT, CmBoxAroundEachObject),
    DO(CM_LABELSETUP, CmLabelSetup), DO(CM_LABELSETUPALT, CmLabelSetup),
    ROW(CM_FIRSTSIDE, CmFirstSide, CeFirstSide), ROW(CM_SECONDSIDE, CmSecondSide, CeSecondSide),
    DO(CM_ROTATE180, CmPrinterRotationOff), DO(CM_ROTATE180ON, CmPrinterRotationOn),
    ROW(CM_HELPTOPIC178, CmHelpTopic178, CeAlwaysEnabled),
    // Passed on to the MDI client and the frame.
    ROWS(CmPassToClient, CePassToClient, CM_SNAPTOGRID, CM_SHOWGRID, CM_VIEWPRINTERELEMENTS, CM_VIEWPRINTERCOUNTERS,
         CM_VARIABLEVIEWMODE0, CM_VARIABLEVIEWMODE1, CM_SHOWHEADERLABEL, CM_SHOWTRAILERLABEL, CM_INSERTLABEL,
         CM_SHOWDATALABEL),
    ROW(CM_PASSTOFRAME503, CmPassToFrame503, CePassToFrame), ROW(CM_PASSTOFRAME506, CmPassToFrame506, CePassToFrame),
    // Enabled here, carried out by the frame or the application.
    POLLS(CeAlwaysEnabled, CM_POLLED_723, CM_POLLED_724, CM_POLLED_727, CM_POLLED_729, CM_POLLED_730, CM_POLLED_732,
          CM_POLLED_733, CM_POLLED_735, CM_POLLED_736),
    POLLS(CeUnlessModel323Language231, CM_POLLED_728, CM_POLLED_731, CM_POLLED_734),
    POLLS(CeOnlyModel323Language203, CM_POLLED_725, CM_POLLED_726),
    DO(CM_PRINTACTIVE, CmPrint), DO(CM_IMPORTRFIDSETTINGS, CmImportRfidSettings),
    ROW(CM_EXPORTRFIDSETTINGS, CmExportRfidSettings, CeExportRfidSettings),
END_RESPONSE_TABLE;

#undef ROW
#undef DO
#undef POLL
#undef ROW_ID_
#undef DO_ID_
#undef POLL_ID_
#undef ROWS
#undef DOS
#undef POLLS
#undef EACH_ID_
#undef EACH_ID_NEXT_
#undef EACH_ID_AGAIN_
#undef PARENS_
#undef RESCAN_
#undef RESCAN3_
#undef RESCAN2_
#undef RESCAN1_

size_t lumoView::ResponseTableSize()
{
    size_t n = 0;
    while (ResponseTableEntries_[n].Dispatch)
        ++n;
    return n;
}

// ---------------------------------------------------------------- help mode

namespace {

// The help topic of a command: its identifier, except for the commands
// that share another's topic.
UINT HelpTopicOf(UINT id)
{
    switch (id) {
    case CM_PASTEHERE:
    case CM_EDITPASTELINK: return CM_EDITPASTE;
    case CM_LABELSETUPALT: return CM_LABELSETUP;
    case CM_TOOL_TEXT3: return CM_TOOL_TEXT;
    default: break;
    }
    if ((id >= CM_TOOL_TEXTVARKIND2 && id <= CM_TOOL_TEXTVARKIND4) || id == CM_TOOL_TEXTVARKIND5)
        return CM_TOOL_TEXTVARIABLE;
    if ((id >= CM_TOOL_BARCODEVARKIND2 && id <= CM_TOOL_BARCODEVARKIND4) || id == CM_TOOL_BARCODEVARKIND5)
        return CM_TOOL_BARCODEVARIABLE;
    if (id >= CM_TOOL_PARAGRAPHVARKIND2 && id <= CM_TOOL_PARAGRAPHVARKIND5)
        return CM_TOOL_PARAGRAPHVARIABLE;
    return id;
}

bool AnySelected(TLabel* label)
{
    return label && !label->GetSelection().empty();
}

} // namespace

bool lumoView::HelpModeShown(UINT topic)
{
    if (!HelpPending)
        return false;
    HelpPending = false;
    ShowHelp(GetHandle(), HELP_CONTEXT, HelpTopicOf(topic));
    return true;
}

// ---------------------------------------------------------------- scrolling and zoom

void lumoView::EvGetMinMaxInfo(MINMAXINFO& info)
{
    if (RunningPrintJobs() != 0) {
        info.ptMaxSize = POINT{32000, 32000};
        info.ptMaxTrackSize = POINT{32000, 32000};
        return;
    }
    DefaultProcessing();
}

void lumoView::AfterScroll(bool horizontal)
{
    TLabel* label = GetLabel();
    TScroller* scroller = GetScroller();
    if (!label || !scroller)
        return;
    label->ViewScroll = POINT{int32_t(scroller->GetXPos() * scroller->GetXUnit()),
                              int32_t(scroller->GetYPos() * scroller->GetYUnit())};
    label->SyncScrollOrigin();
    if (TRuler* ruler = Ruler(horizontal)) {
        ruler->ShowPosition(-1, 0, true);
        ruler->SetOrigin(-int(horizontal ? label->ViewScroll.x : label->ViewScroll.y));
    }
    if (StockEditingFlag && IsWindow())
        Invalidate(true);
}

void lumoView::EvHScroll(UINT scrollCode, UINT thumbPos, HWND)
{
    if (TScroller* scroller = GetScroller())
        scroller->HScroll(scrollCode, int(thumbPos));
    AfterScroll(true);
}

void lumoView::EvVScroll(UINT scrollCode, UINT thumbPos, HWND)
{
    if (TScroller* scroller = GetScroller())
        scroller->VScroll(scrollCode, int(thumbPos));
    AfterScroll(false);
}

void lumoView::ScrollLines(bool horizontal, bool up, int count)
{
    for (int i = 0; i < count; ++i) {
        if (horizontal)
            EvHScroll(up ? SB_LINEUP : SB_LINEDOWN, 0, nullptr);
        else
            EvVScroll(up ? SB_LINEUP : SB_LINEDOWN, 0, nullptr);
    }
}

void lumoView::ApplyZoomChange()
{
    ResetRulerMarkers();
    InvalidateRulers();
    if (TLabel* label = GetLabel())
        BarsLibrary.UpdateZoom(label->GetZoom());
    if (IsWindow())
        Invalidate(true);
}

// Zooming in or out by one step; while a text is edited on screen the
// command's key goes to the edit instead.
void lumoView::ZoomStep(UINT command, bool in)
{
    if (HelpModeShown(command))
        return;
    if (TOnScreenEdit* editor = GetOnScreenEdit()) {
        if (editor->KeyDown(in ? '+' : '-', 1, true) != TOnScreenEdit::Editing)
            EndOnScreenEdit();
        return;
    }
    if (TLabel* label = GetLabel()) {
        if (in)
            label->ZoomIn(false);
        else
            label->ZoomOut(false);
        ApplyZoomChange();
    }
}

void lumoView::CmZoomIn()
{
    ZoomStep(CM_ZOOMIN, true);
}

void lumoView::CmZoomOut()
{
    ZoomStep(CM_ZOOMOUT, false);
}

// The zoom that fits the label (1), the paper (2) or the objects (3) into
// the view; the zoom tool's work is done then.
void lumoView::ZoomToFit(int kind)
{
    if (TLabel* label = GetLabel()) {
        label->ZoomToFit(kind);
        label->UpdateScrollRange(1);
    }
    ApplyZoomChange();
    if (Mode == ViewModeZoomTool)
        SetModeBySelection();
}

void lumoView::CmZoomToLabel()
{
    ZoomToFit(1);
}

void lumoView::CmZoomToPaper()
{
    ZoomToFit(2);
}

void lumoView::CmZoomToObjects()
{
    ZoomToFit(3);
}

void lumoView::CeZoomToObjects(TCommandEnabler& ce)
{
    TLabel* label = GetLabel();
    const RECT all = label ? label->GetObjectsRect(false) : RECT{};
    ce.Enable(label && !IsRectEmpty(&all));
}

void lumoView::CmToggleFit()
{
    if (DeskTop.DefaultZoom == 1)
        CmZoomToLabel();
    else
        CmZoomToPaper();
}

void lumoView::CmPrint()
{
    // The MDI client prints the active label.
    if (auto* client = dynamic_cast<TMDIClient*>(GetChild() ? GetChild()->GetParent() : nullptr))
        client->HandleMessage(WM_COMMAND, CM_PRINTACTIVE, 0);
}

void lumoView::CmZoomTool()
{
    if (HelpModeShown(CM_ZOOMTOOL))
        return;
    PreviousMode = Mode;
    Mode = ViewModeZoomTool;
    RefreshCursor();
}

void lumoView::CeZoomTool(TCommandEnabler& ce)
{
    ce.Enable(!StockEditingFlag && GetLabel());
}

void lumoView::CmZoomBack()
{
    TLabel* label = GetLabel();
    if (!label)
        return;
    if (label->CanZoomPrevious()) {
        label->ZoomPrevious();
        ApplyZoomChange();
    } else {
        label->ZoomOut(false);
        ApplyZoomChange();
    }
    CheckToolboxSelect();
    StickyMode = 0;
    if (label->OnScreenEdit)
        Mode = ViewModeTextEdit;
    else
        SetModeBySelection();
}

void lumoView::CeZoomBack(TCommandEnabler& ce)
{
    ce.Enable(!StockEditingFlag && GetLabel());
}

void lumoView::CmZoomDialog()
{
    if (HelpModeShown(CM_ZOOMDIALOG))
        return;
    TLabel* label = GetLabel();
    if (!label)
        return;
    const RECT all = label->GetObjectsRect(false);
    TZoomXfer xfer{label->GetZoom()};
    TZoomDialog dialog(this, !IsRectEmpty(&all), xfer);
    switch (dialog.Execute()) {
    case IDOK:
        label->SetZoom(xfer.Percent);
        label->UpdateScrollRange(0);
        ApplyZoomChange();
        break;
    case TZoomDialog::Id100:
        label->SetZoom(100);
        label->UpdateScrollRange(0);
        ApplyZoomChange();
        break;
    case TZoomDialog::IdFitLabel: CmZoomToLabel(); break;
    case TZoomDialog::IdFitPaper: CmZoomToPaper(); break;
    case TZoomDialog::IdFitObjects: CmZoomToObjects(); break;
    default: break;
    }
}

// ---------------------------------------------------------------- undo, clipboard, delete

void lumoView::UndoStep(UINT command, bool redo)
{
    if (HelpModeShown(command))
        return;
    if (TLabel* label = GetLabel()) {
        if (redo)
            label->Redo();
        else
            label->Undo(true);
        SetModeBySelection();
        MarkModified();
        if (IsWindow())
            Invalidate(true);
    }
}

void lumoView::CmEditUndo()
{
    UndoStep(CM_EDITUNDO, false);
}

void lumoView::CmEditRedo()
{
    UndoStep(CM_EDITREDO, true);
}

namespace {

// The text of the Edit menu's Undo (redo false) or Redo item: it names the
// step the command would undo or redo ("Undo Move"), plain when there is
// none. Empty when the language module lacks the texts.
std::string UndoItemText(const TLabel* label, bool offered, bool redo)
{
    const int action = label && offered ? label->GetUndoActionName(redo) : 0;
    std::string text, name;
    if (action && LoadStringById(nullptr, UINT(action), name) > 0 &&
        LoadStringById(nullptr, UINT(redo ? RedoMenuNamed : UndoMenuNamed), text) > 0) {
        const size_t at = text.find("%s");
        if (at != std::string::npos)
            return text.replace(at, 2, name);
    }
    return LoadStringById(nullptr, UINT(redo ? RedoMenuPlain : UndoMenuPlain), text) > 0 ? text : std::string();
}

void AnswerUndoItem(TCommandEnabler& ce, const TLabel* label, bool offered, bool redo)
{
    ce.Enable(offered);
    if (ce.IsToolTip())
        return;
    const std::string text = UndoItemText(label, offered, redo);
    if (!text.empty())
        ce.SetText(text.c_str());
}

} // namespace

void lumoView::CeEditUndo(TCommandEnabler& ce)
{
    TLabel* label = GetLabel();
    AnswerUndoItem(ce, label,
                   label && CanEditLabel(false, false) && !StockEditingFlag &&
                       label->GetUndoneCount() < label->GetUndoCount(),
                   false);
}

void lumoView::CeEditRedo(TCommandEnabler& ce)
{
    TLabel* label = GetLabel();
    AnswerUndoItem(ce, label, label && CanEditLabel(false, false) && !StockEditingFlag && label->GetUndoneCount() > 0,
                   true);
}

void lumoView::CmEditCopy()
{
    if (HelpModeShown(CM_EDITCOPY))
        return;
    TLabel* label = GetLabel();
    if (!AnySelected(label))
        return;
    label->CopyToClipboard();
}

void lumoView::CmEditCut()
{
    if (HelpModeShown(CM_EDITCUT))
        return;
    TLabel* label = GetLabel();
    if (!AnySelected(label))
        return;
    const RECT before = SelectionClientRect(true);
    label->CutToClipboard();
    MarkModified();
    InvalidateClientRect(before);
    Mode = label->GetSelection().empty() ? ViewModePointer : ViewModeSelected;
    HandleCode = 0;
    RefreshCursor();
}

void lumoView::CeEditCutCopy(TCommandEnabler& ce)
{
    TLabel* label = GetLabel();
    ce.Enable(label && CanEditLabel(false, false) && !StockEditingFlag && label->CanCopySelection());
}

namespace {

UINT PrivateFormat()
{
    return RegisterClipboardFormat("KavexDesigner6");
}

// The first clipboard format whose name contains "RTF" or, else, "Rich Text
// Format"; empty when none.
std::string FindRichTextFormat()
{
    const QMimeData* data = QGuiApplication::clipboard() ? QGuiApplication::clipboard()->mimeData() : nullptr;
    if (!data)
        return {};
    const QStringList formats = data->formats();
    for (const QString& f : formats)
        if (f.contains("RTF", Qt::CaseInsensitive))
            return f.toStdString();
    for (const QString& f : formats)
        if (f.contains("Rich Text Format", Qt::CaseInsensitive))
            return f.toStdString();
    return {};
}

bool ClipboardOffersLabelData()
{
    TClipboard clipboard;
    return clipboard.IsClipboardFormatAvailable(PrivateFormat()) || clipboard.IsClipboardFormatAvailable(CF_TEXT) ||
           clipboard.IsClipboardFormatAvailable(CF_UNICODETEXT);
}

// The picture another program put on the clipboard, as the label's picture
// creation asks for it: 2 a bitmap (an image of any kind the clipboard
// decodes), 1 a metafile; 0 when there is none.
int ClipboardPictureFormat()
{
    TClipboard clipboard;
    if (clipboard.IsClipboardFormatAvailable(CF_DIB) || clipboard.IsClipboardFormatAvailable(CF_BITMAP))
        return 2;
    if (clipboard.IsClipboardFormatAvailable(CF_METAFILEPICT) || clipboard.IsClipboardFormatAvailable(CF_ENHMETAFILE))
        return 1;
    return 0;
}

} // namespace

void lumoView::DoPaste(bool atContextPoint)
{
    TLabel* label = GetLabel();
    if (!label)
        return;
    const RECT before = SelectionClientRect(true);
    label->DeselectAll();
    const std::string richFormat = atContextPoint ? FindRichTextFormat() : std::string();
    TClipboard clipboard;
    const bool unicode = clipboard.IsClipboardFormatAvailable(CF_UNICODETEXT);
    const bool text = clipboard.IsClipboardFormatAvailable(CF_TEXT);
    const bool labelData = clipboard.IsClipboardFormatAvailable(PrivateFormat());
    if (labelData || text || unicode || !richFormat.empty()) {
        POINT place{};
        const POINT* at = nullptr;
        if (atContextPoint) {
            place = label->DeviceToLabelPoint(ToLabelDevice(ContextPoint));
            at = &place;
        }
        if (!richFormat.empty() && !labelData) {
            // Rich text from another program becomes a rich-text object
            // where the context menu was opened.
            TLabelEditor(*label).CreateObject(ObjectRichText, ToLabelDevice(ContextPoint), TLabelEditor::CreateFromClipboard,
                                int(RegisterClipboardFormat(richFormat.c_str())));
        } else if (labelData) {
            label->PasteFromClipboard(0, at, false);
        } else {
            label->PasteFromClipboard(unicode ? 13 : 1, at, false);
        }
    } else if (const int pictureFormat = ClipboardPictureFormat()) {
        // A picture of another program becomes a picture object (there are
        // no embedded parts here), at the insertion place of the view or
        // where the context menu was opened.
        const POINT device = atContextPoint ? ToLabelDevice(ContextPoint) : InsertPosition();
        TLabelEditor(*label).CreateObject(ObjectPicture, device, TLabelEditor::CreateFromClipboard, pictureFormat);
    } else {
        // Nothing the label reads: the framework's object paste, which
        // this system does not offer.
        ShowMessageById(GetHandle(), msg::NoForeignObjects);
    }
    MarkModified();
    InvalidateClientRect(before);
    InvalidateSelection();
    SetModeBySelection();
    RefreshCursor();
}

void lumoView::CmEditPaste()
{
    if (HelpModeShown(CM_EDITPASTE))
        return;
    DoPaste(false);
}

void lumoView::CmPasteHere()
{
    if (HelpModeShown(CM_PASTEHERE))
        return;
    DoPaste(true);
}

void lumoView::CeEditPaste(TCommandEnabler& ce)
{
    if (!CanEditLabel(false, false) || StockEditingFlag) {
        ce.Enable(false);
        return;
    }
    ce.Enable(ClipboardOffersLabelData() || ClipboardPictureFormat() != 0 ||
              (ce.GetId() == CM_PASTEHERE && !FindRichTextFormat().empty()));
}

void lumoView::CmEditDelete()
{
    if (HelpModeShown(CM_EDITDELETE))
        return;
    TLabel* label = GetLabel();
    if (!label)
        return;
    // While a text is edited in place, Delete edits it.
    if (TOnScreenEdit* editor = GetOnScreenEdit()) {
        if (editor->KeyDown(VK_DELETE, 1, false) != TOnScreenEdit::Editing)
            EndOnScreenEdit();
        return;
    }
    if (label->GetSelection().empty())
        return;
    // A docked bar's edit field with the focus takes the key instead.
    if (IsWindow() && !OwnsFocus()) {
        if (HWND focus = ::GetFocus())
            if (TWindow* window = GetWindowPtr(focus); window && !dynamic_cast<lumoView*>(window)) {
                window->HandleMessage(WM_KEYDOWN, VK_DELETE, 0);
                return;
            }
    }
    DeleteSelectionNow();
}

void lumoView::DeleteSelectionNow()
{
    TLabel* label = GetLabel();
    if (!label || label->GetSelection().empty())
        return;
    const RECT before = SelectionClientRect(true);
    label->DeleteSelection();
    MarkModified();
    InvalidateClientRect(before);
    SetModeBySelection();
    HandleCode = 0;
    RefreshCursor();
}

bool lumoView::OwnsFocus() const
{
    HWND focus = ::GetFocus();
    return !focus || focus == GetHandle();
}

void lumoView::CeEditDelete(TCommandEnabler& ce)
{
    TLabel* label = GetLabel();
    if (label && label->OnScreenEdit) {
        ce.Enable(true);
        return;
    }
    ce.Enable(AnySelected(label) && CanEditLabel(false, false) && !StockEditingFlag);
}

void lumoView::CmEditPasteSpecial()
{
    if (HelpModeShown(CM_EDITPASTESPECIAL))
        return;
    ShowMessageById(GetHandle(), msg::NoForeignObjects);
}

void lumoView::CmEditPasteLink()
{
    if (HelpModeShown(CM_EDITPASTELINK))
        return;
    ShowMessageById(GetHandle(), msg::NoForeignObjects);
}

void lumoView::CmEditInsertObject()
{
    if (HelpModeShown(CM_EDITINSERTOBJECT))
        return;
    // Embedded objects of other programs cannot be made here.
    ShowMessageById(GetHandle(), msg::NoForeignObjects);
}

void lumoView::CeOleCommand(TCommandEnabler& ce)
{
    // An editable label outside stock editing leaves the decision to the
    // framework's object linking: paste special and paste link need an
    // object or a link source on the clipboard, insert object a registered
    // server, links a linked part. Nothing here can make or offer a part,
    // so the framework enables none of them.
    constexpr bool frameworkEnables = false;
    ce.Enable(CanEditLabel(false, false) && !StockEditingFlag && frameworkEnables);
}

// ---------------------------------------------------------------- groups

void lumoView::CeGroup(TCommandEnabler& ce)
{
    TLabel* label = GetLabel();
    int free = 0;
    if (label)
        for (const TObject* object : label->GetSelection())
            if (!object->Group)
                ++free;
    ce.Enable(CanEditLabel(true, false) && AnySelected(label) && !StockEditingFlag && free >= 2);
}

void lumoView::CeUngroup(TCommandEnabler& ce)
{
    TLabel* label = GetLabel();
    ce.Enable(CanEditLabel(true, false) && AnySelected(label) && !StockEditingFlag &&
              label->CountSelectedOfType(ObjectGroup) > 0);
}

void lumoView::Ungroup()
{
    TLabel* label = GetLabel();
    for (;;) {
        TGroup* group = nullptr;
        for (TObject* object : label->GetSelection())
            if ((group = dynamic_cast<TGroup*>(object)))
                break;
        if (!group)
            break;
        label->PushUndo(UndoIdSnapshot);
        label->SaveUndoForObject(UndoDelete, group, UndoActionUngroup);
        const std::vector<TObject*> members = group->Members;
        group->ReleaseMembers();
        InvalidateObject(group);
        label->RemoveObject(group, true);
        // The members stay selected.
        for (TObject* member : members) {
            member->Group = nullptr;
            member->GroupId = 0;
            member->EditState = EditSelected;
            label->AddToSelectionList(member);
        }
    }
    label->SyncSelectionList();
}

void lumoView::CmUngroup()
{
    TLabel* label = GetLabel();
    if (!AnySelected(label))
        return;
    Ungroup();
    MarkModified();
    InvalidateSelection();
}

void lumoView::CmGroup()
{
    TLabel* label = GetLabel();
    if (!AnySelected(label))
        return;
    // Anchor targets join the selection (and their groups), until nothing
    // changes.
    for (bool changed = true; changed;) {
        changed = false;
        for (TObject* object : label->GetSelection()) {
            if (!object->Anchor.IsAnchoredToObject())
                continue;
            TObject* target = object->Anchor.GetHorizontalTarget();
            if (!target || target->EditState != EditIdle)
                target = object->Anchor.GetVerticalTarget();
            if (!target || target->EditState != EditIdle)
                continue;
            label->SetObjectSelected(target, true);
            if (target->Group)
                label->SetObjectSelected(target->Group, true);
            changed = true;
            break;
        }
    }
    // Locked and marker objects refuse the group.
    std::string names;
    for (const TObject* object : label->GetSelection())
        if (object->Locked || object->MarkerLine)
            names += (names.empty() ? "" : ",") + object->GetName();
    if (!names.empty()) {
        ExtLumoError().Clear();
        ExtLumoError().AddMessage(TLumoContents(("LockedObject=" + names).c_str()), TLumoContents(""));
        ShowMessageById(GetHandle(), msg::LockedNotGrouped);
        return;
    }
    // No nested groups: the selected groups are dissolved first.
    Ungroup();
    const std::vector<TObject*> selected = label->GetSelection();
    auto group = std::make_unique<TGroup>(label, label->NextObjectId());
    group->SetDefaultName(nullptr, false, nullptr);
    RECT all{};
    bool first = true;
    for (TObject* object : selected) {
        if (object->Group)
            continue;
        group->Members.push_back(object);
        object->Group = group.get();
        object->GroupId = group->Id;
        all = first ? object->Rect
                    : RECT{std::min(all.left, object->Rect.left), std::min(all.top, object->Rect.top),
                           std::max(all.right, object->Rect.right), std::max(all.bottom, object->Rect.bottom)};
        first = false;
    }
    if (group->Members.size() < 2) {
        group->ReleaseMembers();
        return;
    }
    group->Rect = all;
    group->UnitsFromRect();
    TGroup* made = group.release();
    made->EditState = EditSelected;
    label->AddObject(made, false);
    made->SetSelected(true);
    label->SyncSelectionList();
    label->PushUndo(UndoIdSnapshot);
    label->SaveUndoForObject(UndoCreate, made, UndoActionGroup);
    InvalidateObject(made);
    MarkModified();
}

// ---------------------------------------------------------------- rotate, align, embed

void lumoView::CeRotateSelection(TCommandEnabler& ce)
{
    TLabel* label = GetLabel();
    bool rotatable = false;
    if (label)
        for (const TObject* object : label->GetSelection())
            if (object->RotationMode != 0) {
                rotatable = true;
                break;
            }
    ce.Enable(CanEditLabel(true, false) && AnySelected(label) && !StockEditingFlag && rotatable);
}

void lumoView::CmRotateSelection()
{
    if (HelpModeShown(CM_ROTATESELECTION))
        return;
    TLabel* label = GetLabel();
    if (!AnySelected(label))
        return;
    for (const TObject* object : label->GetSelection())
        if (object->RotationMode == 0)
            return;
    InvalidateSelection();
    TLabelEditor(*label).RotateSelection90();
    InvalidateSelection();
    CheckToolboxSelect();
    StickyMode = 0;
    if (label->OnScreenEdit)
        Mode = ViewModeTextEdit;
    else
        Mode = ViewModeSelected;
    MarkModified();
}

void lumoView::CeAlignDialog(TCommandEnabler& ce)
{
    ce.Enable(CanEditLabel(false, false) && AnySelected(GetLabel()) && !StockEditingFlag);
}

void lumoView::CmAlignDialog()
{
    if (HelpModeShown(CM_ALIGNDIALOG))
        return;
    TLabel* label = GetLabel();
    if (!AnySelected(label))
        return;
    int32_t flags = 0;
    TAlignDialog dialog(this, &flags);
    if (dialog.Execute() != IDOK)
        return;
    InvalidateSelection();
    TLabelEditor(*label).AlignSelection(unsigned(flags));
    InvalidateSelection();
    MarkModified();
}

namespace {

bool HasEmbeddablePicture(const TLabel& label)
{
    for (const TObject* object : label.GetObjects())
        if (object->Type == ObjectPicture && !object->Var)
            if (const auto* picture = dynamic_cast<const TGraphics*>(object); picture && !picture->FileName.empty())
                return true;
    return false;
}

} // namespace

void lumoView::CeEmbedPictures(TCommandEnabler& ce)
{
    TLabel* label = GetLabel();
    ce.Enable(label && CanEditLabel(false, false) && HasEmbeddablePicture(*label));
}

void lumoView::CmEmbedPictures()
{
    if (HelpModeShown(CM_EMBEDPICTURES))
        return;
    TLabel* label = GetLabel();
    if (!label)
        return;
    ExtLumoError().Clear();
    int32_t answer = MSG_ANSWER_NONE;
    ShowMessageById(GetHandle(), msg::EmbedPicturesQuestion, &answer);
    if (answer != MSG_ANSWER_YES)
        return;
    label->ClearPictureContents();
    MarkModified();
}

// ---------------------------------------------------------------- label-wide commands

void lumoView::CmStockEditing()
{
    if (HelpModeShown(CM_STOCKEDITING))
        return;
    TLabel* label = GetLabel();
    if (!label)
        return;
    StockEditingFlag = StockEditingFlag == 1 ? 0 : 1;
    label->SetStockMode(StockEditingFlag == 1);
    if (!StockEditingFlag)
        label->RefreshObjects();
    if (IsWindow())
        Invalidate(true);
}

void lumoView::CeStockEditing(TCommandEnabler& ce)
{
    ce.SetCheck(StockEditingFlag == 1 ? TCommandEnabler::Checked : TCommandEnabler::Unchecked);
    const bool mode = Mode == 1 || Mode == 2 || Mode == 3 || Mode == 4 || Mode == 8;
    ce.Enable(GetLabel() && mode && (CanEditLabel(false, false) || StockEditingFlag));
}

void lumoView::CmLockObjects()
{
    if (HelpModeShown(CM_LOCKOBJECTS))
        return;
    TLabel* label = GetLabel();
    if (!AnySelected(label))
        return;
    bool anyUnlocked = false;
    for (const TObject* object : label->GetSelection())
        anyUnlocked = anyUnlocked || !object->Locked;
    for (TObject* object : label->GetSelection())
        object->Locked = anyUnlocked;
    InvalidateSelection();
}

void lumoView::CeLockObjects(TCommandEnabler& ce)
{
    TLabel* label = GetLabel();
    bool allLocked = AnySelected(label);
    if (label)
        for (const TObject* object : label->GetSelection())
            allLocked = allLocked && object->Locked;
    ce.SetCheck(allLocked ? TCommandEnabler::Checked : TCommandEnabler::Unchecked);
    ce.Enable(AnySelected(label) && !StockEditingFlag && CanEditLabel(false, false));
}

namespace {

uint32_t TypeOfSelectCommand(UINT id)
{
    static constexpr uint32_t Types[] = {ObjectText, ObjectParagraph, ObjectRichText, ObjectBarcode,  ObjectPicture,
                                         ObjectBox,  ObjectLine,      ObjectEllipse,  ObjectInverseBox};
    return id >= CM_SELECTALLTEXTS && id <= CM_SELECTALLINVERSEBOXES ? Types[id - CM_SELECTALLTEXTS] : ObjectBase;
}

} // namespace

void lumoView::CmSelectAll()
{
    if (HelpModeShown(CM_SELECTALL))
        return;
    CmSelectAllOfType(CM_SELECTALL);
}

void lumoView::CmSelectAllOfType(UINT id)
{
    if (id != CM_SELECTALL && HelpModeShown(id))
        return;
    TLabel* label = GetLabel();
    if (!label)
        return;
    InvalidateSelection();
    label->SelectAllOfType(id == CM_SELECTALL ? ObjectBase : TypeOfSelectCommand(id));
    Mode = ViewModeSelected;
    InvalidateSelection();
    label->ShowSelectionStatus(true);
}

void lumoView::CeSelectAll(TCommandEnabler& ce)
{
    TLabel* label = GetLabel();
    ce.Enable(label && CanEditLabel(false, false) && !StockEditingFlag && !label->GetObjects().empty());
}

void lumoView::CeSelectAllOfType(TCommandEnabler& ce)
{
    TLabel* label = GetLabel();
    ce.Enable(label && CanEditLabel(false, false) && !StockEditingFlag && !label->GetObjects().empty() &&
              label->HasObjectOfType(TypeOfSelectCommand(ce.GetId())));
}

void lumoView::CmDeselectAll()
{
    if (HelpModeShown(CM_DESELECTALL))
        return;
    TLabel* label = GetLabel();
    if (!label)
        return;
    const RECT before = SelectionClientRect(true);
    label->DeselectAll();
    Mode = ViewModePointer;
    InvalidateClientRect(before);
    label->ShowSelectionStatus(true);
}

void lumoView::CeDeselectAll(TCommandEnabler& ce)
{
    TLabel* label = GetLabel();
    const RECT r = label ? label->GetSelectionRect(false) : RECT{};
    ce.Enable(label && CanEditLabel(false, false) && !StockEditingFlag && !IsRectEmpty(&r));
}

// Selects or deselects the object under the context menu; the menu's
// object is used up either way.
void lumoView::SelectContextObject(UINT command, bool select)
{
    if (HelpModeShown(command))
        return;
    TLabel* label = GetLabel();
    TObject* object = ContextObject;
    ContextObject = nullptr;
    if (!label || !object)
        return;
    label->SetObjectSelected(object, select);
    InvalidateObject(object);
    SetModeBySelection();
    label->ShowSelectionStatus(true);
}

void lumoView::CmSelectContextObject()
{
    SelectContextObject(CM_SELECTCONTEXTOBJECT, true);
}

void lumoView::CmDeselectContextObject()
{
    SelectContextObject(CM_DESELECTCONTEXTOBJECT, false);
}

namespace {

// The context object is still one of the label's objects.
bool Listed(TLabel* label, const TObject* object)
{
    return label && object && std::find(label->GetObjects().begin(), label->GetObjects().end(), object) !=
                                  label->GetObjects().end();
}

} // namespace

// Opens the properties of the object under the context menu (barcode: its
// barcode properties, for a barcode only); the menu's object is used up.
void lumoView::EditContextObject(UINT command, bool barcode)
{
    if (HelpModeShown(command))
        return;
    TLabel* label = GetLabel();
    TObject* object = ContextObject;
    ContextObject = nullptr;
    if (!Listed(label, object) || (barcode && object->Type != ObjectBarcode))
        return;
    TLabelEditor(*label).EditObjectAt(ToLabelDevice(ContextPoint), false, barcode ? 1 : 0, nullptr);
    if (auto* child = dynamic_cast<lumoChild*>(GetChild()))
        child->StatusBarSetModified(Doc.IsDirty());
}

void lumoView::CmContextObjectProperties()
{
    EditContextObject(CM_OBJECTPROPERTIES, false);
}

void lumoView::CeContextObjectProperties(TCommandEnabler& ce)
{
    TLabel* label = GetLabel();
    ce.Enable(Listed(label, ContextObject) && !ContextObject->MarkerLine && CanEditLabel(false, false) &&
              ContextObject->EditState != EditIdle);
}

void lumoView::CmContextBarcodeProperties()
{
    EditContextObject(CM_BARCODEPROPERTIES, true);
}

void lumoView::CeContextBarcodeProperties(TCommandEnabler& ce)
{
    TLabel* label = GetLabel();
    ce.Enable(Listed(label, ContextObject) && CanEditLabel(false, false) && ContextObject->EditState != EditIdle &&
              ContextObject->Type == ObjectBarcode);
}

void lumoView::CmContextObjectVariable()
{
    if (HelpModeShown(CM_OBJECTVARIABLE))
        return;
    TLabel* label = GetLabel();
    TObject* object = ContextObject;
    ContextObject = nullptr;
    if (!Listed(label, object) || !object->Var)
        return;
    label->SetObjectSelected(object, true);
    InvalidateObject(object);
    SetModeBySelection();
    // The main frame's variables window takes the command.
    if (TWindow* frame = GetApplication() ? GetApplication()->GetMainWindow() : nullptr)
        frame->HandleMessage(WM_COMMAND, CM_VARIABLES403, 0);
}

void lumoView::CeContextObjectVariable(TCommandEnabler& ce)
{
    TLabel* label = GetLabel();
    ce.Enable(Listed(label, ContextObject) && CanEditLabel(false, false) && ContextObject->Var &&
              ContextObject->Var->InputType != 8 && ContextObject->EditState != EditIdle);
}

void lumoView::CmContextReserved() {}

void lumoView::CeContextVariableKind7(TCommandEnabler& ce)
{
    TLabel* label = GetLabel();
    ce.Enable(Listed(label, ContextObject) && CanEditLabel(false, false) && ContextObject->Var &&
              ContextObject->Var->InputType == 7 && ContextObject->EditState != EditIdle);
}

void lumoView::CeContextVariableKind5(TCommandEnabler& ce)
{
    TLabel* label = GetLabel();
    ce.Enable(Listed(label, ContextObject) && CanEditLabel(false, false) && ContextObject->Var &&
              ContextObject->Var->InputType == 5 && ContextObject->EditState != EditIdle);
}

void lumoView::CeContextObjectPlain(TCommandEnabler& ce)
{
    TLabel* label = GetLabel();
    ce.Enable(CanEditLabel(false, false) && Listed(label, ContextObject) && ContextObject->Type != ObjectGroup &&
              !ContextObject->MarkerLine && ContextObject->EditState != EditIdle);
}

void lumoView::CmBoxAroundSelection()
{
    TLabel* label = GetLabel();
    if (!AnySelected(label))
        return;
    const RECT around = label->GetSelectionRect(false);
    CheckToolboxSelect();
    InvalidateSelection();
    const bool noWizard = label->NoObjectWizard;
    label->NoObjectWizard = true;
    const RECT device = label->LabelToDeviceRect(around);
    const POINT scroll = GetScrollOffset();
    const int result =
        TLabelEditor(*label).CreateObject(ObjectBox, POINT{device.left + scroll.x, device.top + scroll.y}, TLabelEditor::CreateNoSizing, 0);
    label->NoObjectWizard = noWizard;
    Mode = ViewModePointer;
    if (result < 0)
        return;
    InvalidateSelection();
    MarkModified();
}

void lumoView::CmBoxAroundEachObject()
{
    TLabel* label = GetLabel();
    if (!AnySelected(label))
        return;
    const bool snap = DeskTop.SnapToGrid;
    DeskTop.SnapToGrid = false;
    std::vector<TObject*> list(label->GetSelection().begin(), label->GetSelection().end());
    label->DeselectAll();
    // The old boxes go.
    bool anyBox = false;
    for (auto it = list.begin(); it != list.end();) {
        if ((*it)->Type == ObjectBox) {
            label->SetObjectSelected(*it, true);
            it = list.erase(it);
            anyBox = true;
        } else {
            ++it;
        }
    }
    if (anyBox)
        CmEditDelete();
    const bool noWizard = label->NoObjectWizard;
    label->NoObjectWizard = true;
    bool failed = false;
    for (TObject* object : list) {
        label->DeselectAll();
        label->SetObjectSelected(object, true);
        CheckToolboxSelect();
        InvalidateSelection();
        const RECT device = label->LabelToDeviceRect(label->GetSelectionRect(false));
        const POINT scroll = GetScrollOffset();
        if (TLabelEditor(*label).CreateObject(ObjectBox, POINT{device.left + scroll.x, device.top + scroll.y},
                                TLabelEditor::CreateNoSizing, 0) < 0) {
            failed = true;
            break;
        }
        InvalidateSelection();
        label->DeselectAll();
    }
    label->NoObjectWizard = noWizard;
    DeskTop.SnapToGrid = snap;
    label->DeselectAll();
    Mode = ViewModePointer;
    if (IsWindow())
        Invalidate(true);
    if (!failed || !list.empty())
        MarkModified();
}

void lumoView::CmLabelSetup()
{
    if (HelpModeShown(CM_LABELSETUP))
        return;
    RunLog("....Label setup asked for\r\n");
    if (TLabel* label = GetLabel())
        label->ShowLabelSetup();
}

namespace {

// The two ways of a label to have sides: two faces (current face 0 or 1),
// or a two-sided sheet without excluded sides (printed side 1 or 2).
bool HasFaces(const TLabel& label)
{
    return label.Settings.TwoFaceMode;
}

bool HasSheetSides(const TLabel& label)
{
    return label.Settings.SideCount >= 2 && !label.Settings.LeadingSide && !label.Settings.TrailingSide;
}

} // namespace

void lumoView::CmFirstSide()
{
    TLabel* label = GetLabel();
    if (!label || (!HasFaces(*label) && !HasSheetSides(*label)))
        return;
    if (HasFaces(*label) && label->Settings.CurrentFace == 0)
        return;
    EndOnScreenEdit();
    label->DeselectAll();
    if (HasFaces(*label)) {
        label->Settings.CurrentFace = 0;
    } else {
        label->Settings.CurrentSide = 1;
        label->Settings.RestoreOffsets();
    }
    SetModeBySelection();
    if (IsWindow())
        Invalidate(true);
    label->ShowSideStatus();
    MarkModified();
}

void lumoView::CmSecondSide()
{
    TLabel* label = GetLabel();
    if (!label || (!HasFaces(*label) && !HasSheetSides(*label)))
        return;
    if (HasFaces(*label) && label->Settings.CurrentFace == 1)
        return;
    EndOnScreenEdit();
    label->DeselectAll();
    if (HasFaces(*label)) {
        label->Settings.CurrentFace = 1;
    } else {
        if (label->Settings.CurrentSide != 2) {
            label->Settings.SaveOffsets();
            label->Settings.MirrorHorizontalOffset();
        }
        label->Settings.CurrentSide = 2;
    }
    SetModeBySelection();
    if (IsWindow())
        Invalidate(true);
    label->ShowSideStatus();
    MarkModified();
}

void lumoView::CeFirstSide(TCommandEnabler& ce)
{
    TLabel* label = GetLabel();
    ce.Enable(label && (HasFaces(*label) || HasSheetSides(*label)));
    ce.SetCheck(label && !label->Settings.IsColumnOrderReversed() ? TCommandEnabler::Checked
                                                                  : TCommandEnabler::Unchecked);
}

void lumoView::CeSecondSide(TCommandEnabler& ce)
{
    TLabel* label = GetLabel();
    ce.Enable(label && (HasFaces(*label) || HasSheetSides(*label)));
    ce.SetCheck(label && label->Settings.IsColumnOrderReversed() ? TCommandEnabler::Checked
                                                                 : TCommandEnabler::Unchecked);
}

namespace {

void SetPrinterRotation(lumoView& view, int value)
{
    TLabel* label = view.GetLabel();
    if (!label || !label->GetPrinter().IsBound())
        return;
    TSVisor& svisor = label->GetSVisor();
    const int before = svisor.GetRotate180();
    if (!svisor.HasSetting291() || (before != 0 && before != 1))
        return;
    svisor.SetParameter304(label->GetPrinter(), value);
    if (svisor.GetRotate180() != before)
        view.MarkModified();
}

} // namespace

void lumoView::CmPrinterRotationOff()
{
    SetPrinterRotation(*this, 0);
}

void lumoView::CmPrinterRotationOn()
{
    SetPrinterRotation(*this, 1);
}

void lumoView::CmHelpTopic178()
{
    HelpModeShown(CM_HELPTOPIC178);
}

void lumoView::CeAlwaysEnabled(TCommandEnabler& ce)
{
    ce.Enable(true);
}

namespace {

TMDIClient* ClientOf(lumoView& view)
{
    TWindow* child = view.GetChild();
    return child ? dynamic_cast<TMDIClient*>(child->GetParent()) : nullptr;
}

// The frame's window that carries commands 503 and 506: the first window
// of the main frame whose own table answers them; null when there is none.
TWindow* FrameToolWindow(lumoView& view)
{
    TWindow* frame = view.GetApplication() ? view.GetApplication()->GetMainWindow() : nullptr;
    if (!frame)
        return nullptr;
    for (TWindow* child : frame->GetChildren())
        if (child && child != &view && child->Find(WM_COMMAND, CM_PASSTOFRAME503, 0))
            return child;
    return nullptr;
}

} // namespace

void lumoView::CmPassToClient(UINT id)
{
    if (TMDIClient* client = ClientOf(*this))
        client->HandleMessage(WM_COMMAND, id, 0);
}

void lumoView::CePassToClient(TCommandEnabler& ce)
{
    if (TMDIClient* client = ClientOf(*this))
        client->EvCommandEnable(ce);
}

void lumoView::CmPassToFrame503()
{
    if (TWindow* window = FrameToolWindow(*this))
        window->HandleMessage(WM_COMMAND, CM_PASSTOFRAME503, 0);
}

void lumoView::CmPassToFrame506()
{
    if (TWindow* window = FrameToolWindow(*this))
        window->HandleMessage(WM_COMMAND, CM_PASSTOFRAME506, 0);
}

void lumoView::CePassToFrame(TCommandEnabler& ce)
{
    if (TWindow* window = FrameToolWindow(*this))
        window->EvCommandEnable(ce);
}

void lumoView::CeUnlessModel323Language231(TCommandEnabler& ce)
{
    TLabel* label = GetLabel();
    const bool match = label && label->GetSVisor().GetPrinterModelId() == 323 &&
                       label->GetSVisor().GetPrinterLanguageId() == 231;
    ce.Enable(!match);
}

void lumoView::CeOnlyModel323Language203(TCommandEnabler& ce)
{
    TLabel* label = GetLabel();
    ce.Enable(label && label->GetSVisor().GetPrinterModelId() == 323 &&
              label->GetSVisor().GetPrinterLanguageId() == 203);
}

// ---------------------------------------------------------------- messages

void lumoView::EvSetFocus(HWND lostFocus)
{
    (void)lostFocus;
    if (StickyMode == -999)
        return;
    if (TOnScreenEdit* editor = GetOnScreenEdit())
        editor->ShowCaret();
    TLabel* label = GetLabel();
    if (label) {
        label->ShowSideStatus();
        label->ShowPrinterName();
    }
    if (auto* child = dynamic_cast<lumoChild*>(GetChild()))
        child->StatusBarSetModified(Doc.IsDirty());
}

void lumoView::EvKillFocus(HWND)
{
    if (TOnScreenEdit* editor = GetOnScreenEdit())
        editor->HideCaret();
}

LRESULT lumoView::EvOcDropped(WPARAM, LPARAM)
{
    PostMessage(WM_BINDDROPPEDPARTS);
    return 1;
}

LRESULT lumoView::EvBindDroppedParts(WPARAM, LPARAM)
{
    TLabel* label = GetLabel();
    if (!label)
        return 0;
    const RECT before = SelectionClientRect(true);
    label->DeselectAll();
    label->BindOleParts(&Doc, 1);
    if (IsWindow())
        Invalidate(true);
    MarkModified();
    InvalidateClientRect(before);
    InvalidateSelection();
    Mode = label->GetSelection().empty() && !label->GetSelectedOlePart() ? ViewModePointer : ViewModeSelected;
    RefreshCursor();
    return 0;
}

void lumoView::EvTextBarNotify()
{
    // The frame's panes take the label.
    if (TViewHost* host = ViewHostOf(GetApplication()))
        host->ShowSelectionInPanes(GetLabel());
}

LRESULT lumoView::EvDocumentCommitted(WPARAM, LPARAM)
{
    // The views hear of a save before the file is written, and the write
    // may still fail: the mark shows the label's state once the save is
    // over, saved or still modified (the message of a failed save shows it
    // already).
    const HWND handle = GetHandle();
    if (handle && QCoreApplication::instance())
        QTimer::singleShot(0, QCoreApplication::instance(), [handle] {
            // The view may have gone meanwhile (a closed label).
            auto* view = dynamic_cast<lumoView*>(GetWindowPtr(handle));
            if (auto* child = view ? dynamic_cast<lumoChild*>(view->GetChild()) : nullptr)
                child->StatusBarSetModified(view->Doc.IsDirty());
        });
    return 1;
}

LRESULT lumoView::EvColorSelected(WPARAM colorIndex, LPARAM)
{
    TLabel* label = GetLabel();
    COLORREF color = 0;
    if (!label || label->GetSelection().empty() || !CanEditLabel(false, false))
        return 0;
    if (BarsLibrary.GetSelectedColor(int(colorIndex), &color) != 0)
        return 0;
    label->PushUndo(UndoIdSnapshot);
    label->SaveUndo(UndoModify, label->GetSelection(), UndoActionColour);
    const bool ctrl = (GetKeyState(VK_LCONTROL) & 0x8000) || (GetKeyState(VK_RCONTROL) & 0x8000) ||
                      (GetKeyState(VK_CONTROL) & 0x8000);
    for (TObject* object : label->GetSelection()) {
        const bool fill = ctrl && (object->Type == ObjectBox || object->Type == ObjectEllipse);
        if (fill) {
            if (auto* shape = dynamic_cast<TRectangle*>(object))
                shape->FillColor = TColor(color);
        } else {
            object->Color = TColor(color);
        }
        object->ColorIndex = int32_t(colorIndex);
        // A rich text is drawn again in its new colour.
        if (object->Type == ObjectRichText) {
            object->Color = TColor(color);
            object->NeedsRecalc = 1;
        }
        object->Invalidate();
    }
    MarkModified();
    if (IsWindow())
        Invalidate();
    label->ShowSelectionStatus(true);
    return 0;
}

LRESULT lumoView::EvBarcodeSelected(WPARAM kind, LPARAM variant)
{
    TLabel* label = GetLabel();
    if (!label)
        return 0;
    if (TLabelBarServer* server = label->GetBarServer()) {
        server->SetDefaultBarcode(int(kind), int(variant));
        // A kind other than the stored defaults' (or kind 49) makes the
        // next barcode placed here leave its stored defaults out.
        TBarcode probe(label, label->GetObjectCounter());
        probe.LoadDefaults();
        NextBarcodeWithoutDefaults = int(kind) != int(probe.Data.Kind) || int(kind) == 49;
    }
    CmBarcodeTool();
    return 0;
}
