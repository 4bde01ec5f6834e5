// Making new objects on the label (from the view's drawing tools, from the
// clipboard, from picture files) and opening the editor of an object at a
// double click (TLabelEditor).
//
// A new object takes the next id of the label's object counter. Every road
// that ends without adding the object (a cancelled wizard or dialog, a
// picture that does not load, a failure) deletes it and gives the id back,
// so that the counter stays as it was.
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelEditor.h"

#include "components/lgood/TLumoContents.h"
#include "designer/model/label/TLabelWindows.h"
#include "designer/model/document/TLabelUndo.h"
#include "designer/model/document/TOnScreenEditLink.h"
#include "designer/model/objects/TBarcode.h"
#include "designer/model/objects/TGraphics.h"
#include "designer/model/objects/TGroup.h"
#include "designer/model/objects/TParagraph.h"
#include "designer/model/objects/TRTFText.h"
#include "designer/model/objects/TRectangle.h"
#include "designer/model/objects/TShapeElements.h"
#include "designer/model/objects/TText.h"
#include "designer/model/services/ApplicationState.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/variables/TVar.h"
#include "platform/framework/KeyboardInput.h"
#include "platform/framework/TDocument.h"
#include "platform/framework/TXOwl.h"
#include "platform/framework/WindowApi.h"
#include "platform/win/shell/Clipboard.h"
#include "platform/win/codepage/CodePage.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// Message numbers of creation.
constexpr int32_t OutOfMemoryMessage = 1001;
// Character sets written from right to left.
constexpr BYTE HebrewCharset = 177;
constexpr BYTE ArabicCharset = 178;
// The most a thickness taken from the printer's capabilities may be.
constexpr int32_t MaxCapsThickness = 100;

bool CtrlHeld()
{
    return (GetKeyState(VK_CONTROL) & 0x8000) != 0;
}

HWND OwnerOf(const TLabel& label)
{
    return label.Views.Owner();
}

// The windows' picture dialog (or clip-art browser): true and the chosen
// path, false when cancelled or when the label has no windows.
bool ChoosePicture(TLabel& label, bool clipart, std::string& path)
{
    TLabelWindows* windows = label.Windows();
    if (!windows) {
        RunLog("....Label without windows: no picture dialog\r\n");
        return false;
    }
    return windows->ChoosePicture(label, clipart, TLabel::LastPictureFolder, path);
}

// A thickness of a capability block (printer dots) in label units, at most
// 100.
int32_t CapsThickness(const TLabel& label, const BYTE* caps, size_t offset, bool horizontal)
{
    const int32_t dots = std::max<int32_t>(0, ShapeCaps::Word(caps, offset));
    return std::min(DeviceToLogical(label.PrinterScale, dots, horizontal), MaxCapsThickness);
}

// What every kind of text gets first: free rotation, its units, its class
// defaults (unless the creation leaves them out) and its printer metrics;
// texts in a right-to-left character set are anchored and justified on the
// right.
void PrepareText(TText& text, bool setRightToLeft, unsigned flags)
{
    text.RotationMode = RotationFree;
    text.UnitsFromRect();
    if (!(flags & TLabelEditor::CreateWithoutDefaults))
        text.LoadDefaults();
    text.UpdatePrinterMetrics();
    if (text.Font.lfCharSet == HebrewCharset || text.Font.lfCharSet == ArabicCharset) {
        text.RefPoint = 2;
        text.Alignment = 3;
        if (setRightToLeft)
            text.RightToLeft = true;
    }
}

// The object wizards of the program's windows. Without them (a label whose
// document manager was given no windows) the wizard counts as cancelled and
// the run log says so.
int RunNewObjectWizard(TLabel& label, TObject& object, bool notNew)
{
    TLabelWindows* windows = label.Windows();
    if (!windows) {
        RunLog("....Label without windows: no object wizard\r\n");
        return TLabelWindows::WizardCancelled;
    }
    return windows->RunNewObjectWizard(label, object, notNew);
}

int RunEditObjectWizard(TLabel& label, TObject& object, TObject& copy, RECT& repaint, bool& deleted)
{
    TLabelWindows* windows = label.Windows();
    if (!windows) {
        RunLog("....Label without windows: no object wizard\r\n");
        return TLabelWindows::WizardCancelled;
    }
    return windows->RunEditObjectWizard(label, object, copy, repaint, deleted);
}

int RunBarcodeEditWizard(TLabel& label, TObject& barcode, int flag, const std::function<void()>& beforeRun)
{
    TLabelWindows* windows = label.Windows();
    if (!windows) {
        RunLog("....Label without windows: no barcode wizard\r\n");
        beforeRun();
        return TLabelWindows::WizardCancelled;
    }
    return windows->RunBarcodeEditWizard(label, barcode, flag, beforeRun);
}

// The clipboard's rich text (RTF) when it holds one, else its plain text.
TLumoContents ClipboardRichText()
{
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (QClipboard* cb = app->clipboard()) {
            if (const QMimeData* data = cb->mimeData()) {
                for (const char* type : {"text/rtf", "application/rtf", "text/richtext"}) {
                    if (data->hasFormat(type)) {
                        const QByteArray bytes = data->data(type);
                        return TLumoContents(std::string(bytes.constData(), size_t(bytes.size())));
                    }
                }
            }
        }
    }
    return TLumoContents::FromClipboard();
}

// The picture's size when it is laid on the label: its natural size (pixels
// taken as printer dots) scaled down to the label, keeping its aspect, when
// it does not fit the printable area; then placed where it was drawn.
void FitPicture(TLabel& label, TGraphics& picture, POINT at)
{
    const int32_t W = label.GetLabelWidth();
    const int32_t H = label.GetLabelHeight();
    int32_t naturalW = picture.GetWidth();
    int32_t naturalH = picture.GetHeight();
    if (picture.NaturalWidth > 0 && picture.NaturalHeight > 0) {
        naturalW = DeviceToLogical(label.PrinterScale, picture.NaturalWidth, true);
        naturalH = DeviceToLogical(label.PrinterScale, picture.NaturalHeight, false);
    }
    if (naturalW <= 0 || naturalH <= 0 || W <= 0 || H <= 0)
        return;
    const int32_t printableW = label.Settings.PaperSize2.X;
    const int32_t printableH = label.Settings.PaperSize2.Y;
    RECT r{0, 0, naturalW, naturalH};
    if (naturalW > printableW || naturalH > printableH) {
        const int degrees = ((picture.Rotation % 360) + 360) % 360;
        if (degrees == 90 || degrees == 270)
            std::swap(naturalW, naturalH);
        const TXY& scale = *label.CurrentScale;
        const int32_t dotX = std::max(1, DeviceToLogical(scale, 1, true));
        const int32_t dotY = std::max(1, DeviceToLogical(scale, 1, false));
        const double aspect = double(naturalH) / double(naturalW);
        // Spans the label's width, vertically centred.
        const auto fullWidth = [&](int32_t height) {
            const int32_t top = (H - height) / 2;
            return RECT{dotX, top, W - 2 * dotX, top + height};
        };
        // Spans the label's height, horizontally centred.
        const auto fullHeight = [&](int32_t width) {
            const int32_t left = (W - width) / 2;
            return RECT{left, dotY, left + width, H - 2 * dotY};
        };
        if (naturalW > naturalH) {
            const auto height = int32_t(double(W) * aspect);
            r = height > H ? fullHeight(int32_t(double(H) / aspect)) : fullWidth(height);
        } else {
            const auto width = int32_t(double(H) / aspect);
            r = width > W ? fullWidth(int32_t(double(W) * aspect)) : fullHeight(width);
        }
    }
    // Its top-left corner where the picture tool was pressed, as every new
    // object starts at the point where it is drawn.
    picture.Rect = RECT{at.x, at.y, at.x + (r.right - r.left), at.y + (r.bottom - r.top)};
}

} // namespace

void TLabelEditor::CloseOnScreenEdit()
{
    if (!label_.OnScreenEdit)
        return;
    TOnScreenEditLink* editor = label_.OnScreenEdit;
    label_.OnScreenEdit = nullptr;
    editor->EndEdit(2);
}

// ---------------------------------------------------------------- creating

int TLabelEditor::CreateObject(uint32_t type, POINT devicePoint, unsigned flags, int clipboardFormat)
{
    const POINT at = label_.DeviceToLabelPoint(devicePoint);
    const bool knownType = type == ObjectText || type == ObjectBox || type == ObjectPicture || type == ObjectBarcode ||
                           type == ObjectLine || type == ObjectInverseBox || type == ObjectEllipse ||
                           type == ObjectParagraph || type == ObjectRichText;
    if (!knownType)
        return 0;
    const int32_t id = label_.NextObjectId();
    const bool notNew = (flags & TLabelEditor::CreateNoSizing) != 0;
    const bool ctrl = CtrlHeld();

    int result = 0;
    try {
        switch (type) {
        case ObjectText:
            result = CreateText(id, at, flags, notNew, ctrl);
            break;
        case ObjectBox:
            result = CreateBox(id, at, flags, notNew, ctrl);
            break;
        case ObjectLine:
        case ObjectInverseBox:
            result = CreateLineOrInverseBox(id, at, type == ObjectLine);
            break;
        case ObjectEllipse:
            result = CreateEllipse(id, at, notNew, ctrl);
            break;
        case ObjectPicture:
            result = CreatePicture(id, at, flags, clipboardFormat);
            break;
        case ObjectBarcode:
            result = CreateBarcode(id, at, flags, notNew);
            break;
        case ObjectParagraph:
            result = CreateParagraph(id, at, flags);
            break;
        case ObjectRichText:
            result = CreateRichText(id, at, flags);
            break;
        default:
            break;
        }
    } catch (const std::bad_alloc&) {
        GiveBackId();
        ShowMessageById(OwnerOf(label_), OutOfMemoryMessage);
        return -1;
    } catch (const TXOwl& error) {
        GiveBackId();
        ShowMessageById(OwnerOf(label_), int32_t(error.GetErrorCode()));
        return -1;
    }

    if (!DeskTop.PictureCreationByReader) {
        label_.RefreshObjects();
        const bool shape =
            type == ObjectBox || type == ObjectLine || type == ObjectInverseBox || type == ObjectEllipse;
        label_.ShowSelectionStatus(!shape);
    }
    return result;
}

SIZE TLabelEditor::NewShapeSize() const
{
    return SIZE{label_.GetLabelWidth() / 5, label_.GetLabelHeight() / 5};
}

void TLabelEditor::GiveBackId()
{
    label_.SetObjectCounter(label_.GetObjectCounter() - 1);
}

void TLabelEditor::RefuseLongText(int32_t code, int64_t size, int64_t limit)
{
    MessageBeep(0);
    GiveBackId();
    ReportTextTooLong(code, std::string(), size, limit);
    try {
        ShowMessageById(OwnerOf(label_), code);
    } catch (const std::exception&) {
        // No message server: nothing was pasted all the same.
        ExtLumoError().Clear();
    }
}

void TLabelEditor::AddSelected(TObject* object)
{
    label_.PushUndo(UndoIdSnapshot);
    label_.DeselectAll();
    object->SetSelected(true);
    AddMade(object);
    label_.InvalidateObjectArea(*object);
}

void TLabelEditor::AddMade(TObject* object)
{
    label_.AddObject(object, false);
    label_.SaveUndoForObject(UndoCreate, object);
}

void TLabelEditor::AddSized(TObject* object)
{
    label_.AddObject(object, false);
    label_.UndoLastObject = object;
}

void TLabelEditor::StartSizing(TObject& object, int handle)
{
    object.EditState = EditResizing;
    object.ActiveHandle = handle;
    object.SaveRectForResize();
    object.UnitsFromRect();
    label_.DragStartRect = object.Rect;
}

int TLabelEditor::CreateText(int32_t id, POINT at, unsigned flags, bool notNew, bool ctrl)
{
    auto text = std::make_unique<TText>(&label_, id, at.x, at.y);
    PrepareText(*text, true, flags);
    if (flags & TLabelEditor::CreateMarked)
        text->DataSource = DataSourceRfid;
    CloseOnScreenEdit();
    if (flags & TLabelEditor::CreateFromClipboard) {
        const TLumoContents value = TLumoContents::FromClipboard();
        if (value.length() > TextMaxStoredLength) {
            // More than a text keeps: nothing is pasted, and the message
            // says how long the text is and how long it may be.
            RefuseLongText(TextTooLong, value.length(), TextMaxStoredLength);
            return -1;
        }
        text->SetContents(value, -1, -1);
        text->UpdatePrinterMetrics();
        text->RecalcSize();
        AddSelected(text.release());
        return 0;
    }
    bool onScreen = DeskTop.DefaultOSE;
    bool forceWizard = (DeskTop.WizardUsageFlags & WizardText) != 0;
    if (flags & TLabelEditor::CreateOnScreen) {
        onScreen = true;
        forceWizard = false;
    }
    if (ctrl) {
        if (forceWizard)
            forceWizard = false;
        else
            onScreen = !onScreen;
    }
    if (!text->Contents.empty() || (flags & (TLabelEditor::CreateMarked | TLabelEditor::CreateNoSizing)))
        onScreen = false;
    if (onScreen && !forceWizard && label_.Windows()) {
        text->UpdatePrinterMetrics();
        text->RecalcSize();
        // The editor takes the text over; it is added when the edit
        // ends.
        if (TOnScreenEditLink* editor = label_.Windows()->StartOnScreenEdit(label_, *text)) {
            text.release();
            label_.OnScreenEdit = editor;
            return 0;
        }
    }
    // Drawn with a variable sub-command of the text tool, the
    // wizard opens on the page of the preselected kind.
    if (RunNewObjectWizard(label_, *text, notNew) == TLabelWindows::WizardAccepted) {
        AddSelected(text.release());
        label_.ApplyVariableValues();
        label_.Views.Changed();
    } else {
        GiveBackId();
    }
    return 0;
}

int TLabelEditor::CreateBox(int32_t id, POINT at, unsigned flags, bool notNew, bool ctrl)
{
    SIZE size = NewShapeSize();
    if (flags & TLabelEditor::CreateNoSizing) {
        const RECT s = label_.GetSelectionRect(false);
        size.cx = s.right - s.left;
        size.cy = s.bottom - s.top;
    }
    auto box = std::make_unique<TRectangle>(&label_, id, at.x, at.y, size.cx, size.cy, false, false, false);
    box->RotationMode = RotationQuarterTurns;
    const BYTE* caps = label_.GetSVisor().PrinterRectangleCaps.data();
    box->EdgeHeight = CapsThickness(label_, caps, ShapeCaps::MaxThickness, false);
    box->EdgeWidth = CapsThickness(label_, caps, ShapeCaps::BoxMaxSideEdge, true);
    box->OutlineWidth = CapsThickness(label_, caps, ShapeCaps::MaxThickness, false);
    if (box->GetWidth() < 2 * box->EdgeWidth || box->GetHeight() < 2 * box->EdgeHeight) {
        box->Rect.right = box->Rect.left + 2 * box->EdgeWidth;
        box->Rect.bottom = box->Rect.top + 2 * box->EdgeHeight;
        box->UpdatePrinterMetrics();
        box->RecalcSize();
    }
    label_.PushUndo(UndoIdSnapshot);
    label_.DeselectAll();
    if (label_.NoObjectWizard || !ctrl) {
        if (!(flags & TLabelEditor::CreateNoSizing)) {
            StartSizing(*box, 8);
            AddSized(box.release());
            return 0;
        }
        // A frame around the selection keeps thin lines: one
        // printer dot.
        box->EdgeHeight = std::max(1, DeviceToLogical(label_.PrinterScale, 1, false));
        box->EdgeWidth = std::max(1, DeviceToLogical(label_.PrinterScale, 1, true));
    } else {
        if (RunNewObjectWizard(label_, *box, notNew) != TLabelWindows::WizardAccepted) {
            GiveBackId();
            return 0;
        }
        box->SetSelected(true);
        box->RecalcSize();
    }
    // Made without a drag: its creation is recorded here.
    AddMade(box.release());
    return 0;
}

int TLabelEditor::CreateLineOrInverseBox(int32_t id, POINT at, bool line)
{
    const SIZE size = NewShapeSize();
    auto shape = std::make_unique<TRectangle>(&label_, id, at.x, at.y, size.cx, line ? 100 : size.cy, line, !line,
                                              false);
    shape->RotationMode = RotationQuarterTurns;
    shape->OutlineWidth =
        CapsThickness(label_, label_.GetSVisor().PrinterLineCaps.data(), ShapeCaps::MaxThickness, false);
    shape->UpdatePrinterMetrics();
    label_.PushUndo(UndoIdSnapshot);
    label_.DeselectAll();
    StartSizing(*shape, line ? 5 : 8);
    AddSized(shape.release());
    return 0;
}

int TLabelEditor::CreateEllipse(int32_t id, POINT at, bool notNew, bool ctrl)
{
    const SIZE size = NewShapeSize();
    const int32_t side = std::min(size.cx, size.cy);
    auto ellipse = std::make_unique<TRectangle>(&label_, id, at.x, at.y, side, side, false, false, true);
    ellipse->RotationMode = RotationQuarterTurns;
    ellipse->OutlineWidth =
        CapsThickness(label_, label_.GetSVisor().PrinterEllipseCaps.data(), ShapeCaps::MaxThickness, true);
    label_.PushUndo(UndoIdSnapshot);
    label_.DeselectAll();
    if (ctrl) {
        if (RunNewObjectWizard(label_, *ellipse, notNew) != TLabelWindows::WizardAccepted) {
            GiveBackId();
            return 0;
        }
        ellipse->SetSelected(true);
        AddMade(ellipse.release());
        return 0;
    }
    StartSizing(*ellipse, 8);
    AddSized(ellipse.release());
    return 0;
}

int TLabelEditor::CreatePicture(int32_t id, POINT at, unsigned flags, int clipboardFormat)
{
    std::unique_ptr<TGraphics> picture;
    if (flags & TLabelEditor::CreateFromClipboard) {
        // The view passes 1 for a metafile format, 2 for a bitmap.
        TClipboard clipboard;
        const int wanted = clipboardFormat == 1 ? PictureMetafile : clipboardFormat == 2 ? PictureDib : 0;
        try {
            picture.reset(TGraphics::TGraphicsFromDib(&label_, id, at.x, at.y, clipboard, wanted));
        } catch (const TXOwl&) {
            if (wanted != PictureMetafile)
                throw;
            picture.reset(TGraphics::TGraphicsFromDib(&label_, id, at.x, at.y, clipboard, PictureEnhMetafile));
        }
        label_.PushUndo(UndoIdSnapshot);
        label_.DeselectAll();
        picture->UpdatePrinterMetrics();
        picture->RecalcSize();
        picture->SetSelected(true);
        picture->UnitsFromRect();
        AddMade(picture.release());
        return 0;
    }

    std::string path;
    const bool clipart = (flags & TLabelEditor::CreateClipart) != 0;
    if (!ChoosePicture(label_, clipart, path)) {
        GiveBackId();
        return 0;
    }
    if (!clipart)
        TLabel::LastPictureFolder = std::filesystem::path(path).parent_path().string();
    const std::string chosen = path;
    picture.reset(TGraphics::TGraphicsFromFile(&label_, id, at.x, at.y, chosen.c_str()));
    if (picture->State == ObjectStateError && !picture->ErrorText.empty()) {
        ShowMessageById(OwnerOf(label_), picture->ErrorNumber ? picture->ErrorNumber : int32_t(GraphLoadNotFound),
                        nullptr, picture->ErrorText.c_str());
        GiveBackId();
        return 0;
    }
    // The loader replaced a file it could not read: the picture is refused.
    if (picture->FileName.utf8() != chosen) {
        ShowMessageById(OwnerOf(label_), int32_t(UnknownExtensionString), nullptr,
                        TLumoContents(Utf8ToWide("FileName=" + chosen)));
        GiveBackId();
        return 0;
    }
    FitPicture(label_, *picture, at);
    label_.PushUndo(UndoIdSnapshot);
    label_.DeselectAll();
    picture->RecalcSize();
    if (!DeskTop.PictureCreationByReader)
        picture->SetSelected(true);
    picture->UnitsFromRect();
    AddMade(picture.release());
    return 0;
}

int TLabelEditor::CreateBarcode(int32_t id, POINT at, unsigned flags, bool notNew)
{
    std::unique_ptr<TBarcode> barcode(TBarcode::TBarcodeAt(&label_, id, at.x, at.y));
    barcode->RotationMode = RotationQuarterTurns;
    barcode->UnitsFromRect();
    if (!(flags & TLabelEditor::CreateWithoutDefaults))
        barcode->LoadDefaults();
    if (flags & TLabelEditor::CreateMarked)
        barcode->DataSource = DataSourceRfid;
    label_.PushUndo(UndoIdSnapshot);
    label_.DeselectAll();
    if (RunNewObjectWizard(label_, *barcode, notNew) != TLabelWindows::WizardAccepted) {
        GiveBackId();
        return 0;
    }
    barcode->Rotation = barcode->Data.Rotation & 3;
    barcode->RotationMode = barcode->Data.RotationMode;
    barcode->RecalcSize();
    barcode->SetSelected(true);
    AddMade(barcode.release());
    label_.ApplyVariableValues();
    label_.Views.Changed();
    return 0;
}

int TLabelEditor::CreateParagraph(int32_t id, POINT at, unsigned flags)
{
    auto paragraph = std::make_unique<TParagraph>(&label_, id, at.x, at.y);
    PrepareText(*paragraph, true, flags);
    CloseOnScreenEdit();
    label_.PushUndo(UndoIdSnapshot);
    label_.DeselectAll();
    paragraph->MarkedNew = true;
    StartSizing(*paragraph, 8);
    AddSized(paragraph.release());
    label_.ApplyVariableValues();
    return 0;
}

int TLabelEditor::CreateRichText(int32_t id, POINT at, unsigned flags)
{
    auto rich = std::make_unique<TRTFText>(&label_, id, at.x, at.y);
    PrepareText(*rich, false, flags);
    CloseOnScreenEdit();
    if (flags & TLabelEditor::CreateFromClipboard) {
        const TLumoContents value = ClipboardRichText();
        if (value.length() > RichTextMaxLength) {
            rich.reset();
            RefuseLongText(RichTextTooLong, value.length(), RichTextMaxLength);
            return -1;
        }
        rich->Rect = RECT{rich->Rect.left, rich->Rect.top, rich->Rect.left + label_.GetLabelWidth(),
                          rich->Rect.top + label_.GetLabelHeight() / 2};
        // Text that does not fit its frame, or damaged RTF, is pasted all the
        // same: the object shows its state, and no detail of it is left for
        // a later message.
        if (!rich->SetContents(value, -1, -1))
            ExtLumoError().Clear();
        BindRichTextVariable(*rich);
        rich->RecalcSize();
        AddSelected(rich.release());
        return 0;
    }
    label_.PushUndo(UndoIdSnapshot);
    label_.DeselectAll();
    rich->MarkedNew = true;
    StartSizing(*rich, 8);
    AddSized(rich.release());
    return 0;
}

// ---------------------------------------------------------------- completing new texts

void TLabelEditor::CompleteNewTextObject(TObject& object)
{
    auto* paragraph = dynamic_cast<TParagraph*>(&object);
    auto* rich = dynamic_cast<TRTFText*>(&object);
    if ((!paragraph || !paragraph->MarkedNew) && (!rich || !rich->MarkedNew))
        return;
    if (object.Var)
        return;
    const POINT corner = [&] {
        const RECT device = label_.LabelToDeviceRect(object.Rect);
        return POINT{device.left, device.top};
    }();
    const auto removeWhenEmpty = [&](bool editorRan) {
        // Only a text that an editor ran on and was left empty goes.
        if (!editorRan || !object.IsEmpty())
            return false;
        label_.RemoveObject(&object, true);
        label_.ShowSelectionStatus(true);
        return true;
    };

    if (paragraph) {
        paragraph->MarkedNew = false;
        EditObjectAt(corner, false, 0, nullptr);
        removeWhenEmpty(editorRan_);
        return;
    }

    rich->MarkedNew = false;
    const bool ctrl = CtrlHeld();
    bool ran = false;
    if (ctrl) {
        EditObjectAt(corner, false, 0, nullptr);
        ran = editorRan_;
    } else {
        // The editor answers false when it was cancelled on a text left
        // empty: such a new rich text goes as well.
        std::function<bool(std::string&)> ownEditor;
        if (TLabelWindows* windows = label_.Windows())
            ownEditor = [windows, rich](std::string& rtf) { return windows->EditRichText(*rich, rtf); };
        ran = rich->RunExternalEditor(ownEditor) || object.IsEmpty();
    }
    if (removeWhenEmpty(ran))
        return;
    if (!ctrl) {
        rich->RecalcSize();
        BindRichTextVariable(*rich);
    }
}

// ---------------------------------------------------------------- editing at a point

void TLabelEditor::EditObjectAt(POINT devicePoint, bool all, int barcodeWizardFlag, const POINT* labelPoint)
{
    const POINT at = labelPoint ? *labelPoint : label_.DeviceToLabelPoint(devicePoint);
    const std::vector<TObject*> list(label_.GetSelection());
    editorRan_ = false;

    CloseOnScreenEdit();
    {
        const RECT selection = label_.GetSelectionDeviceRect(false);
        label_.Views.EditorOpened(IsRectEmpty(&selection) ? 1 : 3);
    }

    bool found = false;
    bool accepted = false;
    RECT repaint{};
    const auto addToRepaint = [&](const RECT& labelRect) {
        RECT r = label_.LabelToDeviceRect(labelRect);
        InflateRect(&r, ObjectScreenReach, ObjectScreenReach);
        if (IsRectEmpty(&repaint))
            repaint = r;
        else
            UnionRect(&repaint, &repaint, &r);
    };

    for (TObject* object : list) {
        // The frame holds the point with its edges (a frame without extent
        // still holds its corner).
        if (!all && (at.x < object->Rect.left || at.x > object->Rect.right || at.y < object->Rect.top ||
                     at.y > object->Rect.bottom))
            continue;
        // A member of a group is edited through its group.
        if (object->Group) {
            addToRepaint(object->Group->Rect);
            continue;
        }
        // Only objects still on the label (an editor may have removed one).
        if (label_.FindObjectById(object->Id) != object)
            continue;
        found = true;
        std::unique_ptr<TObject> copy(object->Clone());
        if (object->UnitsStale)
            object->UnitsFromRect();
        object->ConvertUnits(label_.GetUnitType());
        if (object->Var && object->Var->InputType == VarFromData)
            object->Var->InputType = object->Var->SavedInputType;
        const RECT before = object->Rect;
        bool handled = true;
        bool deleted = false;
        switch (object->Type) {
        case ObjectText: {
            const int r = RunEditObjectWizard(label_, *object, *copy, repaint, deleted);
            accepted = accepted || r == TLabelWindows::WizardAccepted;
            editorRan_ = true;
            break;
        }
        case ObjectBox:
            accepted = RunEditObjectWizard(label_, *object, *copy, repaint, deleted) == TLabelWindows::WizardAccepted || accepted;
            editorRan_ = true;
            break;
        case ObjectEllipse:
            accepted = RunEditObjectWizard(label_, *object, *copy, repaint, deleted) == TLabelWindows::WizardAccepted || accepted;
            editorRan_ = true;
            break;
        case ObjectPicture:
            if (auto* picture = dynamic_cast<TGraphics*>(object)) {
                if (EditPicture(*picture, *copy))
                    accepted = true;
                editorRan_ = true;
            }
            break;
        case ObjectBarcode: {
            // The barcode is off the label while its wizard runs.
            const int r = RunBarcodeEditWizard(label_, *object, barcodeWizardFlag, [&] {
                label_.PushUndo(UndoIdSnapshot);
                label_.RemoveObject(object, false);
            });
            editorRan_ = true;
            if (r == TLabelWindows::WizardAccepted) {
                label_.SaveUndoForObject(UndoModify, copy.get(), UndoActionProperties);
                object->RecalcSize();
                label_.Views.Changed();
            }
            label_.AddObject(object, false);
            if (r == TLabelWindows::WizardAccepted) {
                label_.ApplyVariableValues();
                accepted = true;
            }
            break;
        }
        case ObjectLine:
        case ObjectInverseBox:
            // Nothing to open; the double click is taken all the same.
            break;
        case ObjectOle:
        case ObjectStoredPicture:
        case ObjectParagraph:
        case 310:
        case ObjectText311:
        case ObjectRichText:
            // The editors of these kinds belong to the program's editors;
            // without them the double click is taken and nothing opens.
            if (TLabelWindows* windows = label_.Windows()) {
                editorRan_ = true;
                if (windows->EditTextObject(label_, *object) == 1) {
                    label_.PushUndo(UndoIdSnapshot);
                    label_.SaveUndoForObject(UndoModify, copy.get(), UndoActionProperties);
                    object->NeedsRecalc = 1;
                    accepted = true;
                }
            }
            break;
        default:
            handled = false;
            break;
        }
        copy.reset();
        if (!handled)
            continue;
        if (!deleted && label_.Views.Shown()) {
            addToRepaint(before);
            addToRepaint(object->Rect);
            if (object->Group)
                addToRepaint(object->Group->Rect);
        }
        if (!all)
            break;
    }
    if (!IsRectEmpty(&repaint))
        label_.Views.Changed(repaint);

    if (!found && !all) {
        label_.LabelSetupPending = 0;
        label_.ShowLabelSetup();
    } else if (accepted) {
        if (label_.Document)
            label_.Document->SetDirty(true);
        label_.RefreshObjects();
    }
    label_.ShowSelectionStatus(true);
}

bool TLabelEditor::EditPicture(TGraphics& picture, TObject& copy)
{
    std::string path = picture.FileName.utf8();
    if (!ChoosePicture(label_, false, path))
        return false;
    label_.PushUndo(UndoIdSnapshot);
    label_.RemoveObject(&picture, false);
    label_.SaveUndoForObject(UndoModify, &copy, UndoActionProperties);
    const TLumoContents previous = picture.FileName;
    const RECT frame = picture.Rect;
    picture.FileName = TLumoContents::FromUtf8(path);
    try {
        picture.LoadPicture(true);
        // The chosen picture takes the old one's place in its own
        // proportions, fitted into the old frame by the size mode.
        picture.FitIntoFrame(frame);
        picture.UnitsFromRect();
    } catch (const TXOwl& error) {
        ShowMessageById(OwnerOf(label_), int32_t(error.GetErrorCode()), nullptr, TLumoContents(Utf8ToWide(path)));
        picture.FileName = previous;
        try {
            picture.LoadPicture(true);
        } catch (const TXOwl&) {
            // The previous picture is gone too: the object shows none.
        }
    }
    picture.UpdatePrinterMetrics();
    picture.RecalcSize();
    label_.AddObject(&picture, false);
    return true;
}

// ---------------------------------------------------------------- the label's operations




