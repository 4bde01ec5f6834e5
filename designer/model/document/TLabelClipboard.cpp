// Objects between labels: the label clipboard format "KavexDesigner6" on
// the clipboard, the drag buffer for drag and drop, and text pasted as a
// new text object.
//
// The stream: origin x and y of the selection (label units), then the
// variables, functions and objects of the selection in their clipboard
// forms, the objects placed relative to the origin and unanchored.
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelEditor.h"

#include "components/lgood/TIO.h"
#include "designer/model/document/TLabelUndo.h"
#include "designer/model/objects/TBarcode.h"
#include "designer/model/objects/TGraphics.h"
#include "designer/model/objects/TObject.h"
#include "designer/model/objects/TText.h"
#include "designer/model/services/LabelTexts.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TExtLumoError.h"
#include "designer/model/variables/TOperator.h"
#include "designer/model/variables/TVar.h"
#include "platform/win/shell/Clipboard.h"
#include "platform/win/shell/ClipboardFormats.h"
#include "platform/win/types/GlobalMemory.h"
#include "designer/model/document/PrinterElementChecks.h"

#include <cstring>
#include <memory>

namespace {

constexpr const char* LabelClipboardName = "KavexDesigner6";
constexpr int CopyFailedMessage = 1113;
constexpr int PasteFailedMessage = 1118;
constexpr int MergeRefusedMessage = 1124;
constexpr size_t FirstBlockSize = 1024;
constexpr int UndoPaste = 2;
// The stream of a paste is at most this long.
constexpr size_t MaxClipboardBlock = 256u * 1024 * 1024;

// The copy of the program waiting for its drop (null: none).
HGLOBAL DragBuffer = nullptr;

UINT LabelClipboardFormat()
{
    if (!DeskTop.LabelClipboardFormat)
        DeskTop.LabelClipboardFormat = uint16_t(RegisterClipboardFormat(LabelClipboardName));
    return DeskTop.LabelClipboardFormat;
}

void Show(int number)
{
    try {
        ShowMessageById(nullptr, number);
    } catch (const std::exception&) {
        ExtLumoError().Clear();
    }
}

void Move(TObject& object, int32_t dx, int32_t dy)
{
    object.Rect.left += dx;
    object.Rect.right += dx;
    object.Rect.top += dy;
    object.Rect.bottom += dy;
}

// The bytes of a global block.
std::vector<uint8_t> BlockBytes(HGLOBAL block)
{
    std::vector<uint8_t> bytes;
    if (!block)
        return bytes;
    const size_t size = GlobalSize(block);
    if (const void* data = GlobalLock(block)) {
        bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        GlobalUnlock(block);
    }
    return bytes;
}

HGLOBAL BlockOf(const std::vector<uint8_t>& bytes)
{
    HGLOBAL block = GlobalAlloc(GHND, bytes.size());
    if (!block)
        return nullptr;
    if (void* data = GlobalLock(block)) {
        if (!bytes.empty())
            std::memcpy(data, bytes.data(), bytes.size());
        GlobalUnlock(block);
    }
    return block;
}

} // namespace

bool TLabel::CanCopySelection() const
{
    const auto& selection = GetSelection();
    if (selection.empty())
        return false;
    if (selection.size() == 1)
        return true;
    for (const TObject* object : selection)
        if (object->Type == ObjectOle)
            return false;
    return true;
}

bool TLabel::CopyToClipboard()
{
    CopyInProgress = true;
    const bool toDragBuffer = DragCopy;
    struct Done {
        TLabel& label;
        ~Done()
        {
            label.CopyInProgress = false;
            label.DragCopy = false;
        }
    } done{*this};

    const std::vector<TObject*> selection = GetSelection();
    const RECT frame = GetSelectionRect(false);
    const POINT origin{frame.left, frame.top};

    // The objects relative to the origin, without anchors, and what they
    // use.
    TVars vars(nullptr, false);
    TOperators functions;
    for (TObject* object : selection) {
        if (object->Var)
            CollectVariableChain(object->Var, vars, functions);
        Move(*object, -origin.x, -origin.y);
        object->UnitsFromRect();
        if (object->Anchor.IsAnchored()) {
            object->SavedAnchor = std::make_unique<TObjectAnchor>(this, object);
            object->SavedAnchor->Assign(object->Anchor);
            object->Anchor.Clear();
        }
    }

    HGLOBAL block = GlobalAlloc(GHND, FirstBlockSize);
    TIO io;
    io.AttachBuffer2(block);
    bool written = false;
    try {
        // The records' whole texts go after the objects, where readers that
        // know no more have stopped reading.
        TRecordTexts recordTexts(io);
        io.Open();
        io.Rewind();
        io.WriteLong(nullptr, origin.x);
        io.WriteLong(nullptr, origin.y);
        written = SaveVariables(vars, io, true) && SaveOperators(functions, io, true) &&
                  SaveObjects(selection, io, true);
        if (written) {
            recordTexts.Write();
            io.Close();
            io.Strip();
        }
    } catch (const std::exception&) {
        written = false;
    }
    block = io.GetBuffer();
    io.DetachAll();

    // The objects back in their places, with their anchors.
    for (TObject* object : selection) {
        Move(*object, origin.x, origin.y);
        if (object->SavedAnchor) {
            object->Anchor.Assign(*object->SavedAnchor);
            object->SavedAnchor.reset();
        }
        object->UnitsFromRect();
    }

    if (!written) {
        if (block)
            GlobalFree(block);
        Show(CopyFailedMessage);
        return false;
    }
    if (toDragBuffer) {
        if (DragBuffer)
            GlobalFree(DragBuffer);
        DragBuffer = block;
        return true;
    }
    TClipboard clipboard;
    clipboard.EmptyClipboard();
    clipboard.SetData(LabelClipboardFormat(), BlockBytes(block));
    GlobalFree(block);
    return true;
}

void TLabel::CutToClipboard()
{
    // Only what the copy carried is deleted: nothing after a failed copy,
    // and no embedded object (the clipboard form leaves them out).
    if (CopyToClipboard()) {
        const std::vector<TObject*> selection = GetSelection();
        for (TObject* object : selection)
            if (object->Type == ObjectOle)
                SetObjectSelected(object, false);
        if (!GetSelection().empty())
            DeleteSelection();
    }
    ShowSelectionStatus(true);
}

void TLabel::PasteFromClipboard(int format, const POINT* at, bool atOriginalPlace)
{
    struct Refresh {
        TLabel& label;
        ~Refresh()
        {
            label.ShowSelectionStatus(true);
            label.RefreshObjects();
        }
    } refresh{*this};

    // Text becomes a new text object.
    if (format == int(CF_TEXT) || format == int(CF_UNICODETEXT)) {
        POINT device{0, 0};
        if (at) {
            const RECT r = LabelToDeviceRect(RECT{at->x, at->y, at->x, at->y});
            device = POINT{r.left, r.top};
        }
        TLabelEditor(*this).CreateObject(ObjectText, device, TLabelEditor::CreateFromClipboard, format);
        return;
    }

    PasteInProgress = true;
    const bool fromDragBuffer = DragCopy;
    std::vector<uint8_t> bytes;
    if (fromDragBuffer) {
        bytes = BlockBytes(DragBuffer);
        if (DragBuffer)
            GlobalFree(DragBuffer);
        DragBuffer = nullptr;
        DragCopy = false;
    } else {
        bytes = TClipboard().GetData(LabelClipboardFormat());
    }

    // The pasted lists; what is not taken into the label goes with them.
    TUndoData pastedData(this, 0);
    std::vector<TObject*>& objects = pastedData.Objects;
    TVars& vars = pastedData.Variables;
    TOperators& functions = pastedData.Functions;

    bool read = false;
    POINT origin{0, 0};
    PasteVariables = &vars;
    if (!bytes.empty() && bytes.size() <= MaxClipboardBlock) {
        HGLOBAL block = BlockOf(bytes);
        TIO io;
        io.AttachBuffer2(block);
        try {
            TRecordTexts recordTexts(io);
            io.Open();
            io.Rewind();
            recordTexts.Find();
            origin.x = io.ReadLong();
            origin.y = io.ReadLong();
            read = LoadVariables(vars, io, true) && LoadOperators(functions, io, true) &&
                   LoadObjects(objects, io, true);
            io.Close();
        } catch (const std::exception&) {
            read = false;
        }
        io.DetachAll();
        GlobalFree(block);
    }
    if (!read) {
        PasteInProgress = false;
        PasteVariables = nullptr;
        Show(PasteFailedMessage);
        return;
    }

    // The pasted objects refer to the pasted variables.
    for (TObject* object : objects) {
        object->Var = object->VarId > 0 ? FindVarById(vars, object->VarId) : nullptr;
        if (!object->Var)
            object->VarId = 0;
    }

    const POINT offset = at ? *at : atOriginalPlace ? origin : POINT{origin.x + 200, origin.y + 200};
    int printerKept = 1;
    for (TObject* object : objects) {
        // A counter the printer keeps stays with the printer while this
        // printer has room for one more; otherwise the program counts.
        bool keptByPrinter = false;
        if ((object->Type == ObjectText || object->Type == ObjectBarcode) && object->Var &&
            object->Var->PrinterCounterMode == 1) {
            object->UpdatePrinterMetrics();
            keptByPrinter = CheckPrinterVariable(GetSVisor(), object, object->Var, false, true, printerKept);
            if (keptByPrinter)
                ++printerKept;
        }
        if (!keptByPrinter) {
            object->PrinterSideVariable = false;
            if (auto* barcode = object->Type == ObjectBarcode ? dynamic_cast<TBarcode*>(object) : nullptr)
                barcode->Data.OptionBits &= ~BarOptionPrinterVariable;
        }
        object->Side = GetCurrentSide();
        object->Pass = GetCurrentPass();
        Move(*object, offset.x, offset.y);
        object->UpdatePrinterMetrics();
        if (object->Type == ObjectText || object->Type == ObjectParagraph || object->Type == ObjectText311)
            if (auto* text = dynamic_cast<TText*>(object))
                text->MatchPrinterFontSize(false);
        object->SetUnitResolution();
        object->RecalcSize();
        object->UnitsFromRect();
        // A picture named by its variable shows the variable's picture.
        if (auto* picture = object->Type == ObjectPicture ? dynamic_cast<TGraphics*>(object) : nullptr;
            picture && picture->Var) {
            TLumoContents name;
            picture->Var->GetDisplayValue(name, false, false);
            picture->FileName = name;
            try {
                picture->LoadPicture(true);
            } catch (const std::exception&) {
                // The placeholder or the old picture stays; painting shows it.
            }
            picture->UpdatePrinterMetrics();
            picture->RecalcSize();
            picture->UnitsFromRect();
            InvalidateObjectArea(*picture);
        }
    }
    for (TOperator* function : functions)
        function->SaveReferences();

    const std::vector<TObject*> pasted = objects;
    if (!MergePastedFunctions(objects, vars, functions)) {
        Show(MergeRefusedMessage);
        PasteInProgress = false;
        PasteVariables = nullptr;
        return;
    }
    AddPastedObjects(objects, vars, functions);
    for (TOperator* function : GetOperators())
        function->RestoreReferences();
    std::vector<TObject*> refreshed = pasted;
    RefreshPastedContents(refreshed);
    SaveUndo(UndoPaste, GetSelection(), UndoActionPaste);
    PasteInProgress = false;
    PasteVariables = nullptr;
}

void TLabel::CopyForDrag()
{
    DragCopy = true;
    CopyToClipboard();
}

void TLabel::DropAt(POINT devicePoint)
{
    const RECT before = GetSelectionViewRect(true);
    DeselectAll();
    DragCopy = true;
    const POINT at = DeviceToLabelPoint(devicePoint);
    PasteFromClipboard(0, &at, false);
    Views.Changed(before);
    Views.Changed(GetSelectionViewRect(true));
}
