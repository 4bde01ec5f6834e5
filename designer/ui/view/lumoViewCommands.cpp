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

#define TOOL(id, enabler) EV_COMMAND_AND_ID(id, CmToolCommand), EV_COMMAND_ENABLE(id, enabler)
#define SUBKIND(id, handler) EV_COMMAND_AND_ID(id, handler)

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
    EV_COMMAND(CM_EDITUNDO, CmEditUndo), EV_COMMAND_ENABLE(CM_EDITUNDO, CeEditUndo),
    EV_COMMAND(CM_EDITREDO, CmEditRedo), EV_COMMAND_ENABLE(CM_EDITREDO, CeEditRedo),
    EV_COMMAND(CM_EDITCUT, CmEditCut), EV_COMMAND_ENABLE(CM_EDITCUT, CeEditCutCopy),
    EV_COMMAND(CM_EDITCOPY, CmEditCopy), EV_COMMAND_ENABLE(CM_EDITCOPY, CeEditCutCopy),
    EV_COMMAND(CM_EDITPASTE, CmEditPaste), EV_COMMAND_ENABLE(CM_EDITPASTE, CeEditPaste),
    EV_COMMAND(CM_PASTEHERE, CmPasteHere), EV_COMMAND_ENABLE(CM_PASTEHERE, CeEditPaste),
    EV_COMMAND(CM_EDITDELETE, CmEditDelete), EV_COMMAND_ENABLE(CM_EDITDELETE, CeEditDelete),
    EV_COMMAND(CM_EDITPASTESPECIAL, CmEditPasteSpecial), EV_COMMAND_ENABLE(CM_EDITPASTESPECIAL, CeOleCommand),
    EV_COMMAND(CM_EDITPASTELINK, CmEditPasteLink), EV_COMMAND_ENABLE(CM_EDITPASTELINK, CeOleCommand),
    EV_COMMAND(CM_EDITINSERTOBJECT, CmEditInsertObject), EV_COMMAND_ENABLE(CM_EDITINSERTOBJECT, CeOleCommand),
    EV_COMMAND_ENABLE(CM_EDITLINKS, CeOleCommand),
    EV_COMMAND(CM_GROUP, CmGroup), EV_COMMAND_ENABLE(CM_GROUP, CeGroup),
    EV_COMMAND(CM_UNGROUP, CmUngroup), EV_COMMAND_ENABLE(CM_UNGROUP, CeUngroup),
    // Tools.
    EV_COMMAND(CM_TOOL_SELECT, CmPointer), EV_COMMAND_ENABLE(CM_TOOL_SELECT, CePointer),
    EV_COMMAND(CM_TOOL_BARCODE, CmBarcodeTool), EV_COMMAND_ENABLE(CM_TOOL_BARCODE, CeBarcodeTool),
    EV_COMMAND(CM_TOOL_BARCODEVARIABLE, CmBarcodeVariableTool),
    EV_COMMAND_ENABLE(CM_TOOL_BARCODEVARIABLE, CeBarcodeTool),
    TOOL(CM_TOOL_GRAPHICS, CePictureTool), TOOL(CM_TOOL_GRAPHICSVARIABLE, CePictureTool),
    TOOL(CM_TOOL_GRAPHICS3, CePictureTool), TOOL(CM_TOOL_TEXT, CeDrawingTool), TOOL(CM_TOOL_TEXT3, CeDrawingTool),
    TOOL(CM_TOOL_TEXTVARIABLE, CeDrawingTool), TOOL(CM_TOOL_INVERSE, CeInverseTool),
    TOOL(CM_TOOL_LINE, CeDrawingTool), TOOL(CM_TOOL_FREELINE, CeDrawingTool), TOOL(CM_TOOL_RECTANGLE, CeDrawingTool),
    TOOL(CM_TOOL_ELLIPSE, CeDrawingTool), TOOL(CM_TOOL_PARAGRAPH, CeDrawingTool),
    TOOL(CM_TOOL_PARAGRAPHVARIABLE, CeDrawingTool), TOOL(CM_TOOL_RICHTEXT, CeDrawingTool),
    SUBKIND(CM_TOOL_TEXTVARKIND2, CmTextVariableKind), SUBKIND(CM_TOOL_TEXTVARKIND1, CmTextVariableKind),
    SUBKIND(CM_TOOL_TEXTVARKIND3, CmTextVariableKind), SUBKIND(CM_TOOL_TEXTVARKIND4, CmTextVariableKind),
    SUBKIND(CM_TOOL_TEXTVARKIND5, CmTextVariableKind),
    SUBKIND(CM_TOOL_BARCODEVARKIND2, CmBarcodeVariableToolKind),
    SUBKIND(CM_TOOL_BARCODEVARKIND1, CmBarcodeVariableToolKind),
    SUBKIND(CM_TOOL_BARCODEVARKIND3, CmBarcodeVariableToolKind),
    SUBKIND(CM_TOOL_BARCODEVARKIND4, CmBarcodeVariableToolKind),
    SUBKIND(CM_TOOL_BARCODEVARKIND5, CmBarcodeVariableToolKind),
    SUBKIND(CM_TOOL_PARAGRAPHVARKIND2, CmParagraphVariableKind),
    SUBKIND(CM_TOOL_PARAGRAPHVARKIND1, CmParagraphVariableKind),
    SUBKIND(CM_TOOL_PARAGRAPHVARKIND3, CmParagraphVariableKind),
    SUBKIND(CM_TOOL_PARAGRAPHVARKIND4, CmParagraphVariableKind),
    SUBKIND(CM_TOOL_PARAGRAPHVARKIND5, CmParagraphVariableKind),
    // Zoom.
    EV_COMMAND(CM_ZOOMTOOL, CmZoomTool), EV_COMMAND_ENABLE(CM_ZOOMTOOL, CeZoomTool),
    EV_COMMAND(CM_ZOOMBACK, CmZoomBack), EV_COMMAND_ENABLE(CM_ZOOMBACK, CeZoomBack),
    EV_COMMAND(CM_ZOOMIN, CmZoomIn), EV_COMMAND(CM_ZOOMOUT, CmZoomOut),
    EV_COMMAND(CM_ZOOMTOLABEL, CmZoomToLabel), EV_COMMAND(CM_ZOOMTOPAPER, CmZoomToPaper),
    EV_COMMAND(CM_ZOOMTOOBJECTS, CmZoomToObjects), EV_COMMAND_ENABLE(CM_ZOOMTOOBJECTS, CeZoomToObjects),
    EV_COMMAND(CM_TOGGLEFIT, CmToggleFit), EV_COMMAND(CM_ZOOMDIALOG, CmZoomDialog),
    EV_COMMAND(CM_LABELPROPERTIES, CmLabelProperties),
    // Selection and object commands.
    EV_COMMAND(CM_ROTATESELECTION, CmRotateSelection), EV_COMMAND_ENABLE(CM_ROTATESELECTION, CeRotateSelection),
    EV_COMMAND(CM_ALIGNDIALOG, CmAlignDialog), EV_COMMAND_ENABLE(CM_ALIGNDIALOG, CeAlignDialog),
    EV_COMMAND(CM_EMBEDPICTURES, CmEmbedPictures), EV_COMMAND_ENABLE(CM_EMBEDPICTURES, CeEmbedPictures),
    EV_COMMAND(CM_STOCKEDITING, CmStockEditing), EV_COMMAND_ENABLE(CM_STOCKEDITING, CeStockEditing),
    EV_COMMAND(CM_LOCKOBJECTS, CmLockObjects), EV_COMMAND_ENABLE(CM_LOCKOBJECTS, CeLockObjects),
    EV_COMMAND(CM_SELECTALL, CmSelectAll), EV_COMMAND_ENABLE(CM_SELECTALL, CeSelectAll),
    EV_COMMAND(CM_DESELECTALL, CmDeselectAll), EV_COMMAND_ENABLE(CM_DESELECTALL, CeDeselectAll),
    EV_COMMAND_AND_ID(CM_SELECTALLTEXTS, CmSelectAllOfType), EV_COMMAND_ENABLE(CM_SELECTALLTEXTS, CeSelectAllOfType),
    EV_COMMAND_AND_ID(CM_SELECTALLPARAGRAPHS, CmSelectAllOfType),
    EV_COMMAND_ENABLE(CM_SELECTALLPARAGRAPHS, CeSelectAllOfType),
    EV_COMMAND_AND_ID(CM_SELECTALLRICHTEXTS, CmSelectAllOfType),
    EV_COMMAND_ENABLE(CM_SELECTALLRICHTEXTS, CeSelectAllOfType),
    EV_COMMAND_AND_ID(CM_SELECTALLBARCODES, CmSelectAllOfType),
    EV_COMMAND_ENABLE(CM_SELECTALLBARCODES, CeSelectAllOfType),
    EV_COMMAND_AND_ID(CM_SELECTALLPICTURES, CmSelectAllOfType),
    EV_COMMAND_ENABLE(CM_SELECTALLPICTURES, CeSelectAllOfType),
    EV_COMMAND_AND_ID(CM_SELECTALLBOXES, CmSelectAllOfType), EV_COMMAND_ENABLE(CM_SELECTALLBOXES, CeSelectAllOfType),
    EV_COMMAND_AND_ID(CM_SELECTALLLINES, CmSelectAllOfType), EV_COMMAND_ENABLE(CM_SELECTALLLINES, CeSelectAllOfType),
    EV_COMMAND_AND_ID(CM_SELECTALLELLIPSES, CmSelectAllOfType),
    EV_COMMAND_ENABLE(CM_SELECTALLELLIPSES, CeSelectAllOfType),
    EV_COMMAND_AND_ID(CM_SELECTALLINVERSEBOXES, CmSelectAllOfType),
    EV_COMMAND_ENABLE(CM_SELECTALLINVERSEBOXES, CeSelectAllOfType),
    EV_COMMAND(CM_SELECTCONTEXTOBJECT, CmSelectContextObject),
    EV_COMMAND(CM_DESELECTCONTEXTOBJECT, CmDeselectContextObject),
    EV_COMMAND(CM_OBJECTPROPERTIES, CmContextObjectProperties),
    EV_COMMAND_ENABLE(CM_OBJECTPROPERTIES, CeContextObjectProperties),
    EV_COMMAND(CM_BARCODEPROPERTIES, CmContextBarcodeProperties),
    EV_COMMAND_ENABLE(CM_BARCODEPROPERTIES, CeContextBarcodeProperties),
    EV_COMMAND(CM_OBJECTVARIABLE, CmContextObjectVariable),
    EV_COMMAND_ENABLE(CM_OBJECTVARIABLE, CeContextObjectVariable),
    EV_COMMAND(CM_CONTEXTVARKIND7, CmContextReserved), EV_COMMAND_ENABLE(CM_CONTEXTVARKIND7, CeContextVariableKind7),
    EV_COMMAND(CM_CONTEXTVARKIND5, CmContextReserved), EV_COMMAND_ENABLE(CM_CONTEXTVARKIND5, CeContextVariableKind5),
    EV_COMMAND(CM_CONTEXTOBJECTPLAIN, CmContextReserved),
    EV_COMMAND_ENABLE(CM_CONTEXTOBJECTPLAIN, CeContextObjectPlain),
    EV_COMMAND(CM_BOXAROUNDSELECTION, CmBoxAroundSelection),
    EV_COMMAND(CM_BOXAROUNDEACHOBJECT, CmBoxAroundEachObject),
    EV_COMMAND(CM_LABELSETUP, CmLabelSetup), EV_COMMAND(CM_LABELSETUPALT, CmLabelSetup),
    EV_COMMAND(CM_FIRSTSIDE, CmFirstSide), EV_COMMAND_ENABLE(CM_FIRSTSIDE, CeFirstSide),
    EV_COMMAND(CM_SECONDSIDE, CmSecondSide), EV_COMMAND_ENABLE(CM_SECONDSIDE, CeSecondSide),
    EV_COMMAND(CM_ROTATE180, CmPrinterRotationOff), EV_COMMAND(CM_ROTATE180ON, CmPrinterRotationOn),
    EV_COMMAND(CM_HELPTOPIC178, CmHelpTopic178), EV_COMMAND_ENABLE(CM_HELPTOPIC178, CeAlwaysEnabled),
    // Passed on to the MDI client and the frame.
    EV_COMMAND_AND_ID(CM_SNAPTOGRID, CmPassToClient), EV_COMMAND_ENABLE(CM_SNAPTOGRID, CePassToClient),
    EV_COMMAND_AND_ID(CM_SHOWGRID, CmPassToClient), EV_COMMAND_ENABLE(CM_SHOWGRID, CePassToClient),
    EV_COMMAND_AND_ID(CM_VIEWPRINTERELEMENTS, CmPassToClient),
    EV_COMMAND_ENABLE(CM_VIEWPRINTERELEMENTS, CePassToClient),
    EV_COMMAND_AND_ID(CM_VIEWPRINTERCOUNTERS, CmPassToClient),
    EV_COMMAND_ENABLE(CM_VIEWPRINTERCOUNTERS, CePassToClient),
    EV_COMMAND_AND_ID(CM_VARIABLEVIEWMODE0, CmPassToClient), EV_COMMAND_ENABLE(CM_VARIABLEVIEWMODE0, CePassToClient),
    EV_COMMAND_AND_ID(CM_VARIABLEVIEWMODE1, CmPassToClient), EV_COMMAND_ENABLE(CM_VARIABLEVIEWMODE1, CePassToClient),
    EV_COMMAND_AND_ID(CM_SHOWHEADERLABEL, CmPassToClient), EV_COMMAND_ENABLE(CM_SHOWHEADERLABEL, CePassToClient),
    EV_COMMAND_AND_ID(CM_SHOWTRAILERLABEL, CmPassToClient), EV_COMMAND_ENABLE(CM_SHOWTRAILERLABEL, CePassToClient),
    EV_COMMAND_AND_ID(CM_INSERTLABEL, CmPassToClient), EV_COMMAND_ENABLE(CM_INSERTLABEL, CePassToClient),
    EV_COMMAND_AND_ID(CM_SHOWDATALABEL, CmPassToClient), EV_COMMAND_ENABLE(CM_SHOWDATALABEL, CePassToClient),
    EV_COMMAND(CM_PASSTOFRAME503, CmPassToFrame503), EV_COMMAND_ENABLE(CM_PASSTOFRAME503, CePassToFrame),
    EV_COMMAND(CM_PASSTOFRAME506, CmPassToFrame506), EV_COMMAND_ENABLE(CM_PASSTOFRAME506, CePassToFrame),
    // Enabled here, carried out by the frame or the application.
    EV_COMMAND_ENABLE(CM_POLLED_723, CeAlwaysEnabled), EV_COMMAND_ENABLE(CM_POLLED_724, CeAlwaysEnabled),
    EV_COMMAND_ENABLE(CM_POLLED_727, CeAlwaysEnabled), EV_COMMAND_ENABLE(CM_POLLED_729, CeAlwaysEnabled),
    EV_COMMAND_ENABLE(CM_POLLED_730, CeAlwaysEnabled), EV_COMMAND_ENABLE(CM_POLLED_732, CeAlwaysEnabled),
    EV_COMMAND_ENABLE(CM_POLLED_733, CeAlwaysEnabled), EV_COMMAND_ENABLE(CM_POLLED_735, CeAlwaysEnabled),
    EV_COMMAND_ENABLE(CM_POLLED_736, CeAlwaysEnabled),
    EV_COMMAND_ENABLE(CM_POLLED_728, CeUnlessModel323Language231),
    EV_COMMAND_ENABLE(CM_POLLED_731, CeUnlessModel323Language231),
    EV_COMMAND_ENABLE(CM_POLLED_734, CeUnlessModel323Language231),
    EV_COMMAND_ENABLE(CM_POLLED_725, CeOnlyModel323Language203),
    EV_COMMAND_ENABLE(CM_POLLED_726, CeOnlyModel323Language203),
    EV_COMMAND(CM_PRINTACTIVE, CmPrint),
    EV_COMMAND(CM_IMPORTRFIDSETTINGS, CmImportRfidSettings),
    EV_COMMAND(CM_EXPORTRFIDSETTINGS, CmExportRfidSettings),
    EV_COMMAND_ENABLE(CM_EXPORTRFIDSETTINGS, CeExportRfidSettings),
END_RESPONSE_TABLE;

#undef TOOL
#undef SUBKIND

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

void lumoView::CmZoomIn()
{
    if (HelpModeShown(CM_ZOOMIN))
        return;
    if (TOnScreenEdit* editor = GetOnScreenEdit()) {
        if (editor->KeyDown('+', 1, true) != TOnScreenEdit::Editing)
            EndOnScreenEdit();
        return;
    }
    if (TLabel* label = GetLabel()) {
        label->ZoomIn(false);
        ApplyZoomChange();
    }
}

void lumoView::CmZoomOut()
{
    if (HelpModeShown(CM_ZOOMOUT))
        return;
    if (TOnScreenEdit* editor = GetOnScreenEdit()) {
        if (editor->KeyDown('-', 1, true) != TOnScreenEdit::Editing)
            EndOnScreenEdit();
        return;
    }
    if (TLabel* label = GetLabel()) {
        label->ZoomOut(false);
        ApplyZoomChange();
    }
}

namespace {

void FitZoom(lumoView& view, int kind)
{
    TLabel* label = view.GetLabel();
    if (!label)
        return;
    label->ZoomToFit(kind);
    label->UpdateScrollRange(1);
}

} // namespace

void lumoView::CmZoomToLabel()
{
    FitZoom(*this, 1);
    ApplyZoomChange();
    if (Mode == ViewModeZoomTool)
        SetModeBySelection();
}

void lumoView::CmZoomToPaper()
{
    FitZoom(*this, 2);
    ApplyZoomChange();
    if (Mode == ViewModeZoomTool)
        SetModeBySelection();
}

void lumoView::CmZoomToObjects()
{
    FitZoom(*this, 3);
    ApplyZoomChange();
    if (Mode == ViewModeZoomTool)
        SetModeBySelection();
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

void lumoView::CmEditUndo()
{
    if (HelpModeShown(CM_EDITUNDO))
        return;
    if (TLabel* label = GetLabel()) {
        label->Undo(true);
        SetModeBySelection();
        MarkModified();
        if (IsWindow())
            Invalidate(true);
    }
}

void lumoView::CmEditRedo()
{
    if (HelpModeShown(CM_EDITREDO))
        return;
    if (TLabel* label = GetLabel()) {
        label->Redo();
        SetModeBySelection();
        MarkModified();
        if (IsWindow())
            Invalidate(true);
    }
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

void lumoView::CmSelectContextObject()
{
    if (HelpModeShown(CM_SELECTCONTEXTOBJECT))
        return;
    TLabel* label = GetLabel();
    TObject* object = ContextObject;
    ContextObject = nullptr;
    if (!label || !object)
        return;
    label->SetObjectSelected(object, true);
    InvalidateObject(object);
    SetModeBySelection();
    label->ShowSelectionStatus(true);
}

void lumoView::CmDeselectContextObject()
{
    if (HelpModeShown(CM_DESELECTCONTEXTOBJECT))
        return;
    TLabel* label = GetLabel();
    TObject* object = ContextObject;
    ContextObject = nullptr;
    if (!label || !object)
        return;
    label->SetObjectSelected(object, false);
    InvalidateObject(object);
    SetModeBySelection();
    label->ShowSelectionStatus(true);
}

namespace {

// The context object is still one of the label's objects.
bool Listed(TLabel* label, const TObject* object)
{
    return label && object && std::find(label->GetObjects().begin(), label->GetObjects().end(), object) !=
                                  label->GetObjects().end();
}

} // namespace

void lumoView::CmContextObjectProperties()
{
    if (HelpModeShown(CM_OBJECTPROPERTIES))
        return;
    TLabel* label = GetLabel();
    TObject* object = ContextObject;
    ContextObject = nullptr;
    if (!Listed(label, object))
        return;
    TLabelEditor(*label).EditObjectAt(ToLabelDevice(ContextPoint), false, 0, nullptr);
    if (auto* child = dynamic_cast<lumoChild*>(GetChild()))
        child->StatusBarSetModified(Doc.IsDirty());
}

void lumoView::CeContextObjectProperties(TCommandEnabler& ce)
{
    TLabel* label = GetLabel();
    ce.Enable(Listed(label, ContextObject) && !ContextObject->MarkerLine && CanEditLabel(false, false) &&
              ContextObject->EditState != EditIdle);
}

void lumoView::CmContextBarcodeProperties()
{
    if (HelpModeShown(CM_BARCODEPROPERTIES))
        return;
    TLabel* label = GetLabel();
    TObject* object = ContextObject;
    ContextObject = nullptr;
    if (!Listed(label, object) || object->Type != ObjectBarcode)
        return;
    TLabelEditor(*label).EditObjectAt(ToLabelDevice(ContextPoint), false, 1, nullptr);
    if (auto* child = dynamic_cast<lumoChild*>(GetChild()))
        child->StatusBarSetModified(Doc.IsDirty());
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
        // next barcode skip its stored defaults.
        TBarcode probe(label, label->GetObjectCounter());
        probe.LoadDefaults();
        if (int(kind) != int(probe.Data.Kind) || int(kind) == 49)
            label->SetSkipDefaultsOnce(true);
    }
    CmBarcodeTool();
    return 0;
}
