// Making new objects on the label (from the view's drawing tools, from the
// clipboard, from picture files) and opening the editor of an object at a
// double click.
//
// A new object takes the next id of the label's object counter. Every road
// that ends without adding the object (a cancelled wizard or dialog, a
// picture that does not load, a failure) deletes it and gives the id back,
// so that the counter stays as it was.
#include "designer/model/document/TLabel.h"

#include "components/ldibl/LDibl.h"
#include "components/lgood/TLumoContents.h"
#include "designer/model/document/TLabelHooks.h"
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
#include "platform/framework/TWindow.h"
#include "platform/framework/TXOwl.h"
#include "platform/framework/WindowApi.h"
#include "platform/win/shell/Clipboard.h"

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
// The longest rich text taken from the clipboard.
constexpr int MaxClipboardRichText = 4096;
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
    return label.Window ? label.Window->GetHandle() : nullptr;
}

// A thickness of a capability block (printer dots) in label units, at most
// 100.
int32_t CapsThickness(const TLabel& label, const BYTE* caps, size_t offset, bool horizontal)
{
    const int32_t dots = std::max<int32_t>(0, ShapeCaps::Word(caps, offset));
    return std::min(DeviceToLogical(label.PrinterScale, dots, horizontal), MaxCapsThickness);
}

// What every kind of text gets first: free rotation, its units, its class
// defaults and its printer metrics; texts in a right-to-left character set
// are anchored and justified on the right.
void PrepareText(TText& text, bool setRightToLeft)
{
    text.RotationMode = RotationFree;
    text.UnitsFromRect();
    text.LoadDefaults();
    text.UpdatePrinterMetrics();
    if (text.Font.lfCharSet == HebrewCharset || text.Font.lfCharSet == ArabicCharset) {
        text.RefPoint = 2;
        text.Alignment = 3;
        if (setRightToLeft)
            text.RightToLeft = true;
    }
}

// The object wizards of the program's windows. Without them (a program that
// did not install its windows, which its start-up refuses) the wizard counts
// as cancelled and the run log says so.
int RunNewObjectWizard(TLabel& label, TObject& object, bool notNew)
{
    if (!TLabelHooks::RunNewObjectWizard) {
        RunLog("....Label hook RunNewObjectWizard not set\r\n");
        return TLabelHooks::WizardCancelled;
    }
    return TLabelHooks::RunNewObjectWizard(label, object, notNew);
}

int RunEditObjectWizard(TLabel& label, TObject& object, TObject& copy, RECT& repaint, bool& deleted)
{
    if (!TLabelHooks::RunEditObjectWizard) {
        RunLog("....Label hook RunEditObjectWizard not set\r\n");
        return TLabelHooks::WizardCancelled;
    }
    return TLabelHooks::RunEditObjectWizard(label, object, copy, repaint, deleted);
}

int RunBarcodeEditWizard(TLabel& label, TObject& barcode, int flag, const std::function<void()>& beforeRun)
{
    if (!TLabelHooks::RunBarcodeEditWizard) {
        RunLog("....Label hook RunBarcodeEditWizard not set\r\n");
        beforeRun();
        return TLabelHooks::WizardCancelled;
    }
    return TLabelHooks::RunBarcodeEditWizard(label, barcode, flag, beforeRun);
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

void TLabel::CloseOnScreenEdit()
{
    if (!OnScreenEdit)
        return;
    TOnScreenEditLink* editor = OnScreenEdit;
    OnScreenEdit = nullptr;
    editor->EndEdit(2);
}

// ---------------------------------------------------------------- creating

int TLabel::CreateObject(uint32_t type, POINT devicePoint, unsigned flags, int clipboardFormat)
{
    const POINT at = DeviceToLabelPoint(devicePoint);
    int32_t width = GetLabelWidth() / 5;
    int32_t height = GetLabelHeight() / 5;
    const bool knownType = type == ObjectText || type == ObjectBox || type == ObjectPicture || type == ObjectBarcode ||
                           type == ObjectLine || type == ObjectInverseBox || type == ObjectEllipse ||
                           type == ObjectParagraph || type == ObjectRichText;
    if (!knownType)
        return 0;
    const int32_t id = NextObjectId();
    const auto giveBackId = [&] { SetObjectCounter(GetObjectCounter() - 1); };
    const bool notNew = (flags & CreateNoSizing) != 0;
    const bool ctrl = CtrlHeld();

    // Adds a finished object to the label as the new selection, with the
    // undo entry of its creation.
    const auto addSelected = [&](TObject* object) {
        PushUndo(UndoIdSnapshot);
        DeselectAll();
        object->SetSelected(true);
        AddObject(object, false);
        SaveUndoForObject(UndoCreate, object);
        InvalidateObjectArea(*object);
    };
    // The object is drawn to its size by the user: it waits in the resize
    // state on one of its handles.
    const auto startSizing = [&](TObject& object, int handle) {
        object.EditState = EditResizing;
        object.ActiveHandle = handle;
        object.SaveRectForResize();
        object.UnitsFromRect();
        DragStartRect = object.Rect;
    };

    int result = 0;
    try {
        switch (type) {
        case ObjectText: {
            auto text = std::make_unique<TText>(this, id, at.x, at.y);
            PrepareText(*text, true);
            if (flags & CreateMarked)
                text->DataSource = DataSourceRfid;
            CloseOnScreenEdit();
            if (flags & CreateFromClipboard) {
                text->SetContents(TLumoContents::FromClipboard(), -1, -1);
                text->UpdatePrinterMetrics();
                text->RecalcSize();
                addSelected(text.release());
                break;
            }
            bool onScreen = DeskTop.DefaultOSE;
            bool forceWizard = (DeskTop.WizardUsageFlags & WizardText) != 0;
            if (flags & CreateOnScreen) {
                onScreen = true;
                forceWizard = false;
            }
            if (ctrl) {
                if (forceWizard)
                    forceWizard = false;
                else
                    onScreen = !onScreen;
            }
            if (!text->Contents.empty() || (flags & (CreateMarked | CreateNoSizing)))
                onScreen = false;
            if (onScreen && !forceWizard && TLabelHooks::StartOnScreenEdit) {
                text->UpdatePrinterMetrics();
                text->RecalcSize();
                // The editor takes the text over; it is added when the edit
                // ends.
                if (TOnScreenEditLink* editor = TLabelHooks::StartOnScreenEdit(*this, *text)) {
                    text.release();
                    OnScreenEdit = editor;
                    break;
                }
            }
            // Drawn with a variable sub-command of the text tool, the
            // wizard opens on the page of the preselected kind.
            if (RunNewObjectWizard(*this, *text, notNew) == TLabelHooks::WizardAccepted) {
                addSelected(text.release());
                ApplyVariableValues();
                if (Window && Window->IsWindow())
                    Window->Invalidate();
            } else {
                giveBackId();
            }
            break;
        }
        case ObjectBox: {
            if (flags & CreateNoSizing) {
                const RECT s = GetSelectionRect(false);
                width = s.right - s.left;
                height = s.bottom - s.top;
            }
            auto box = std::make_unique<TRectangle>(this, id, at.x, at.y, width, height, false, false, false);
            box->RotationMode = RotationQuarterTurns;
            const BYTE* caps = svisor_.PrinterRectangleCaps.data();
            box->EdgeHeight = CapsThickness(*this, caps, ShapeCaps::MaxThickness, false);
            box->EdgeWidth = CapsThickness(*this, caps, ShapeCaps::BoxMaxSideEdge, true);
            box->OutlineWidth = CapsThickness(*this, caps, ShapeCaps::MaxThickness, false);
            if (box->GetWidth() < 2 * box->EdgeWidth || box->GetHeight() < 2 * box->EdgeHeight) {
                box->Rect.right = box->Rect.left + 2 * box->EdgeWidth;
                box->Rect.bottom = box->Rect.top + 2 * box->EdgeHeight;
                box->UpdatePrinterMetrics();
                box->RecalcSize();
            }
            PushUndo(UndoIdSnapshot);
            DeselectAll();
            if (NoObjectWizard || !ctrl) {
                if (!(flags & CreateNoSizing)) {
                    startSizing(*box, 8);
                    TObject* sized = box.release();
                    AddObject(sized, false);
                    UndoLastObject = sized;
                    break;
                }
                // A frame around the selection keeps thin lines: one
                // printer dot.
                box->EdgeHeight = std::max(1, DeviceToLogical(PrinterScale, 1, false));
                box->EdgeWidth = std::max(1, DeviceToLogical(PrinterScale, 1, true));
            } else {
                if (RunNewObjectWizard(*this, *box, notNew) != TLabelHooks::WizardAccepted) {
                    giveBackId();
                    break;
                }
                box->SetSelected(true);
                box->RecalcSize();
            }
            // Made without a drag: its creation is recorded here.
            TObject* made = box.release();
            AddObject(made, false);
            SaveUndoForObject(UndoCreate, made);
            break;
        }
        case ObjectLine:
        case ObjectInverseBox: {
            const bool line = type == ObjectLine;
            auto shape = std::make_unique<TRectangle>(this, id, at.x, at.y, width, line ? 100 : height, line,
                                                      !line, false);
            shape->RotationMode = RotationQuarterTurns;
            shape->OutlineWidth = CapsThickness(*this, svisor_.PrinterLineCaps.data(), ShapeCaps::MaxThickness, false);
            shape->UpdatePrinterMetrics();
            PushUndo(UndoIdSnapshot);
            DeselectAll();
            startSizing(*shape, line ? 5 : 8);
            TObject* sized = shape.release();
            AddObject(sized, false);
            UndoLastObject = sized;
            break;
        }
        case ObjectEllipse: {
            const int32_t side = std::min(width, height);
            auto ellipse = std::make_unique<TRectangle>(this, id, at.x, at.y, side, side, false, false, true);
            ellipse->RotationMode = RotationQuarterTurns;
            ellipse->OutlineWidth =
                CapsThickness(*this, svisor_.PrinterEllipseCaps.data(), ShapeCaps::MaxThickness, true);
            PushUndo(UndoIdSnapshot);
            DeselectAll();
            if (ctrl) {
                if (RunNewObjectWizard(*this, *ellipse, notNew) != TLabelHooks::WizardAccepted) {
                    giveBackId();
                    break;
                }
                ellipse->SetSelected(true);
                TObject* made = ellipse.release();
                AddObject(made, false);
                SaveUndoForObject(UndoCreate, made);
                break;
            }
            startSizing(*ellipse, 8);
            TObject* sized = ellipse.release();
            AddObject(sized, false);
            UndoLastObject = sized;
            break;
        }
        case ObjectPicture:
            result = CreatePicture(id, at, flags, clipboardFormat);
            break;
        case ObjectBarcode: {
            std::unique_ptr<TBarcode> barcode(TBarcode::TBarcodeAt(this, id, at.x, at.y));
            barcode->RotationMode = RotationQuarterTurns;
            barcode->UnitsFromRect();
            if (flags & CreateMarked)
                barcode->DataSource = DataSourceRfid;
            PushUndo(UndoIdSnapshot);
            DeselectAll();
            if (RunNewObjectWizard(*this, *barcode, notNew) != TLabelHooks::WizardAccepted) {
                giveBackId();
                break;
            }
            barcode->Rotation = barcode->Data.Rotation & 3;
            barcode->RotationMode = barcode->Data.RotationMode;
            barcode->RecalcSize();
            barcode->SetSelected(true);
            TObject* made = barcode.release();
            AddObject(made, false);
            SaveUndoForObject(UndoCreate, made);
            ApplyVariableValues();
            if (Window && Window->IsWindow())
                Window->Invalidate();
            break;
        }
        case ObjectParagraph: {
            auto paragraph = std::make_unique<TParagraph>(this, id, at.x, at.y);
            PrepareText(*paragraph, true);
            CloseOnScreenEdit();
            PushUndo(UndoIdSnapshot);
            DeselectAll();
            paragraph->MarkedNew = true;
            startSizing(*paragraph, 8);
            TObject* sized = paragraph.release();
            AddObject(sized, false);
            UndoLastObject = sized;
            ApplyVariableValues();
            break;
        }
        case ObjectRichText: {
            auto rich = std::make_unique<TRTFText>(this, id, at.x, at.y);
            PrepareText(*rich, false);
            CloseOnScreenEdit();
            if (flags & CreateFromClipboard) {
                const TLumoContents value = ClipboardRichText();
                if (value.length() > MaxClipboardRichText) {
                    MessageBeep(0);
                    rich.reset();
                    giveBackId();
                    result = -1;
                    break;
                }
                rich->Rect = RECT{rich->Rect.left, rich->Rect.top, rich->Rect.left + GetLabelWidth(),
                                  rich->Rect.top + GetLabelHeight() / 2};
                rich->SetContents(value, -1, -1);
                BindRichTextVariable(*rich);
                rich->RecalcSize();
                addSelected(rich.release());
                break;
            }
            PushUndo(UndoIdSnapshot);
            DeselectAll();
            rich->MarkedNew = true;
            startSizing(*rich, 8);
            TObject* sized = rich.release();
            AddObject(sized, false);
            UndoLastObject = sized;
            break;
        }
        default:
            break;
        }
    } catch (const std::bad_alloc&) {
        giveBackId();
        ShowMessageById(OwnerOf(*this), OutOfMemoryMessage);
        return -1;
    } catch (const TXOwl& error) {
        giveBackId();
        ShowMessageById(OwnerOf(*this), int32_t(error.GetErrorCode()));
        return -1;
    }

    if (!DeskTop.PictureCreationByReader) {
        RefreshObjects();
        const bool shape =
            type == ObjectBox || type == ObjectLine || type == ObjectInverseBox || type == ObjectEllipse;
        ShowSelectionStatus(!shape);
    }
    return result;
}

int TLabel::CreatePicture(int32_t id, POINT at, unsigned flags, int clipboardFormat)
{
    const auto giveBackId = [&] { SetObjectCounter(GetObjectCounter() - 1); };
    std::unique_ptr<TGraphics> picture;
    if (flags & CreateFromClipboard) {
        // The view passes 1 for a metafile format, 2 for a bitmap.
        TClipboard clipboard;
        const int wanted = clipboardFormat == 1 ? PictureMetafile : clipboardFormat == 2 ? PictureDib : 0;
        try {
            picture.reset(TGraphics::TGraphicsFromDib(this, id, at.x, at.y, clipboard, wanted));
        } catch (const TXOwl&) {
            if (wanted != PictureMetafile)
                throw;
            picture.reset(TGraphics::TGraphicsFromDib(this, id, at.x, at.y, clipboard, PictureEnhMetafile));
        }
        PushUndo(UndoIdSnapshot);
        DeselectAll();
        picture->UpdatePrinterMetrics();
        picture->RecalcSize();
        picture->SetSelected(true);
        picture->UnitsFromRect();
        TObject* made = picture.release();
        AddObject(made, false);
        SaveUndoForObject(UndoCreate, made);
        return 0;
    }

    char path[LDIBL_PATH_SIZE] = {};
    const int languageId = DeskTop.CurrentLanguage;
    if (flags & CreateClipart) {
        if (!ldibl4OpenClipart(OwnerOf(*this), path, LDIBL_INTERFACE_LEVEL, languageId)) {
            giveBackId();
            return 0;
        }
    } else {
        if (!ldibl4Open(OwnerOf(*this), path, LastPictureFolder.c_str(), LDIBL_INTERFACE_LEVEL, languageId, 0)) {
            giveBackId();
            return 0;
        }
        LastPictureFolder = std::filesystem::path(path).parent_path().string();
    }
    const std::string chosen(path);
    picture.reset(TGraphics::TGraphicsFromFile(this, id, at.x, at.y, chosen.c_str()));
    if (picture->State == ObjectStateError && !picture->ErrorText.empty()) {
        ShowMessageById(OwnerOf(*this), picture->ErrorNumber ? picture->ErrorNumber : int32_t(GraphLoadNotFound),
                        nullptr, picture->ErrorText.c_str());
        giveBackId();
        return 0;
    }
    // The loader replaced a file it could not read: the picture is refused.
    if (picture->FileName.narrow() != chosen) {
        ShowMessageById(OwnerOf(*this), int32_t(UnknownExtensionString), nullptr, ("FileName=" + chosen).c_str());
        giveBackId();
        return 0;
    }
    FitPicture(*this, *picture, at);
    PushUndo(UndoIdSnapshot);
    DeselectAll();
    picture->RecalcSize();
    if (!DeskTop.PictureCreationByReader)
        picture->SetSelected(true);
    picture->UnitsFromRect();
    TObject* made = picture.release();
    AddObject(made, false);
    SaveUndoForObject(UndoCreate, made);
    return 0;
}

// ---------------------------------------------------------------- completing new texts

void TLabel::CompleteNewTextObject(TObject& object)
{
    auto* paragraph = dynamic_cast<TParagraph*>(&object);
    auto* rich = dynamic_cast<TRTFText*>(&object);
    if ((!paragraph || !paragraph->MarkedNew) && (!rich || !rich->MarkedNew))
        return;
    if (object.Var)
        return;
    const POINT corner = [&] {
        const RECT device = LabelToDeviceRect(object.Rect);
        return POINT{device.left, device.top};
    }();
    const auto removeWhenEmpty = [&](bool editorRan) {
        // Only a text that an editor ran on and was left empty goes.
        if (!editorRan || !object.IsEmpty())
            return false;
        RemoveObject(&object, true);
        ShowSelectionStatus(true);
        return true;
    };

    if (paragraph) {
        paragraph->MarkedNew = false;
        EditObjectAt(corner, false, 0);
        removeWhenEmpty(editorRan_);
        return;
    }

    rich->MarkedNew = false;
    const bool ctrl = CtrlHeld();
    bool ran = false;
    if (ctrl) {
        EditObjectAt(corner, false, 0);
        ran = editorRan_;
    } else {
        // The editor answers false when it was cancelled on a text left
        // empty: such a new rich text goes as well.
        ran = rich->RunExternalEditor() || object.IsEmpty();
    }
    if (removeWhenEmpty(ran))
        return;
    if (!ctrl) {
        rich->RecalcSize();
        BindRichTextVariable(*rich);
    }
}

// ---------------------------------------------------------------- editing at a point

void TLabel::EditObjectAt(POINT devicePoint, bool all, int barcodeWizardFlag, const POINT* labelPoint)
{
    const POINT at = labelPoint ? *labelPoint : DeviceToLabelPoint(devicePoint);
    const std::vector<TObject*> list(selection_);
    editorRan_ = false;

    CloseOnScreenEdit();
    if (TLabelHooks::SetViewMode) {
        const RECT selection = GetSelectionDeviceRect(false);
        TLabelHooks::SetViewMode(*this, IsRectEmpty(&selection) ? 1 : 3);
    }

    bool found = false;
    bool accepted = false;
    RECT repaint{};
    const auto addToRepaint = [&](const RECT& labelRect) {
        RECT r = LabelToDeviceRect(labelRect);
        InflateRect(&r, 11, 11);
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
        if (FindObjectById(object->Id) != object)
            continue;
        found = true;
        std::unique_ptr<TObject> copy(object->Clone());
        if (object->UnitsStale)
            object->UnitsFromRect();
        object->ConvertUnits(GetUnitType());
        if (object->Var && object->Var->InputType == VarFromData)
            object->Var->InputType = object->Var->SavedInputType;
        const RECT before = object->Rect;
        bool handled = true;
        bool deleted = false;
        switch (object->Type) {
        case ObjectText: {
            const int r = RunEditObjectWizard(*this, *object, *copy, repaint, deleted);
            accepted = accepted || r == TLabelHooks::WizardAccepted;
            editorRan_ = true;
            break;
        }
        case ObjectBox:
            accepted = RunEditObjectWizard(*this, *object, *copy, repaint, deleted) == TLabelHooks::WizardAccepted || accepted;
            editorRan_ = true;
            break;
        case ObjectEllipse:
            accepted = RunEditObjectWizard(*this, *object, *copy, repaint, deleted) == TLabelHooks::WizardAccepted || accepted;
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
            const int r = RunBarcodeEditWizard(*this, *object, barcodeWizardFlag, [&] {
                PushUndo(UndoIdSnapshot);
                RemoveObject(object, false);
            });
            editorRan_ = true;
            if (r == TLabelHooks::WizardAccepted) {
                SaveUndoForObject(UndoModify, copy.get());
                object->RecalcSize();
                if (Window && Window->IsWindow())
                    Window->Invalidate();
            }
            AddObject(object, false);
            if (r == TLabelHooks::WizardAccepted) {
                ApplyVariableValues();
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
            // without one the double click is taken and nothing opens.
            if (TLabelHooks::EditTextObject) {
                editorRan_ = true;
                if (TLabelHooks::EditTextObject(*this, *object) == 1) {
                    PushUndo(UndoIdSnapshot);
                    SaveUndoForObject(UndoModify, copy.get());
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
        if (!deleted && Window && Window->IsWindow()) {
            addToRepaint(before);
            addToRepaint(object->Rect);
            if (object->Group)
                addToRepaint(object->Group->Rect);
        }
        if (!all)
            break;
    }
    if (!IsRectEmpty(&repaint) && Window && Window->IsWindow())
        Window->InvalidateRect(repaint);

    if (!found && !all) {
        LabelSetupPending = 0;
        ShowLabelSetup();
    } else if (accepted) {
        if (Document)
            Document->SetDirty(true);
        RefreshObjects();
    }
    ShowSelectionStatus(true);
}

bool TLabel::EditPicture(TGraphics& picture, TObject& copy)
{
    char path[LDIBL_PATH_SIZE] = {};
    const std::string current = picture.FileName.narrow();
    std::snprintf(path, sizeof path, "%s", current.c_str());
    if (!ldibl4Open(OwnerOf(*this), path, LastPictureFolder.c_str(), LDIBL_INTERFACE_LEVEL, DeskTop.CurrentLanguage,
                    0))
        return false;
    PushUndo(UndoIdSnapshot);
    RemoveObject(&picture, false);
    SaveUndoForObject(UndoModify, &copy);
    const TLumoContents previous = picture.FileName;
    const RECT frame = picture.Rect;
    picture.FileName = TLumoContents(std::string(path));
    try {
        picture.LoadPicture(true);
        // The chosen picture takes the old one's place in its own
        // proportions, fitted into the old frame by the size mode.
        picture.FitIntoFrame(frame);
        picture.UnitsFromRect();
    } catch (const TXOwl& error) {
        ShowMessageById(OwnerOf(*this), int32_t(error.GetErrorCode()), nullptr, path);
        picture.FileName = previous;
        try {
            picture.LoadPicture(true);
        } catch (const TXOwl&) {
            // The previous picture is gone too: the object shows none.
        }
    }
    picture.UpdatePrinterMetrics();
    picture.RecalcSize();
    AddObject(&picture, false);
    return true;
}
