// Making new objects on the label and editing the object at a double click:
// which road a new object takes (wizard, on-screen editor, drag that sizes
// it) by type, flags, Ctrl and the preferences; the undo entries and the
// object counter on every road; pictures fitted to the label; pasting
// texts, pictures and rich texts; completing new paragraphs and rich texts;
// the editor opened per type and the label setup on empty space.
#include "tests/designer/model/LabelViewRecorder.h"
#include "designer/model/document/TLabelEditor.h"
#include "tests/support/WidgetApplication.h"
#include "tests/designer/model/EditingTestSupport.h"
#include "tests/designer/WizardAnswers.h"

#include "components/ldibl/LDibl.h"
#include "designer/model/automation/RichTextEditorServer.h"
#include "designer/model/document/TOnScreenEditLink.h"
#include "designer/model/objects/TBarcode.h"
#include "designer/model/objects/TGraphics.h"
#include "designer/model/objects/TParagraph.h"
#include "designer/model/objects/TRTFText.h"
#include "designer/model/objects/TShapeElements.h"
#include "designer/model/objects/TText.h"
#include "designer/model/services/ApplicationState.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/ui/document/LabelWindowCalls.h"
#include "designer/ui/wizards/TLabelWizard.h"
#include "designer/ui/wizards/TObjectWizards.h"
#include "platform/framework/KeyboardInput.h"
#include "platform/framework/TDC.h"
#include "platform/win/gdi/Gdi.h"

#include <QClipboard>
#include <QImage>
#include <QMimeData>

#include <filesystem>
#include <typeinfo>

namespace t_label_creation_test {

using namespace edittest;

namespace {

// The in-place editor as the view would run it: it holds the new text.
class TFakeEditor : public TOnScreenEditLink {
public:
    // Takes ownership of the text that CreateObject passes to the on-screen hook. That text is not
    // in the label's object list yet, so the destructor here has to free it. A null text is fine
    // for a test that just needs some editor to be running.
    explicit TFakeEditor(TObject* text) : Text(text) {}
    ~TFakeEditor() override { delete Text; }
    TObject* GetEditedObject() const override { return Text; }
    void HideCaret() override {}
    void ShowCaret() override {}
    void RebuildLines() override {}
    // Stores the mode instead of closing anything, so a test can read which mode the caller
    // passed. The initial 0 stands for a call that has not come.
    void EndEdit(int mode) override { EndMode = mode; }
    TObject* Text;
    int EndMode = 0;
};

// Which dialog ran, by kind.
enum class TOpened { None, Text, Rect, Ellipse, Barcode, LabelSetup, Other };

// The execute hook receives a plain TDialog, so the kind has to be found by dynamic_cast. A dialog
// that is none of the five wizards becomes Other and is still recorded, which lets a test notice a
// dialog it did not expect.
TOpened KindOf(const TDialog& dialog)
{
    if (dynamic_cast<const TTextWizard*>(&dialog))
        return TOpened::Text;
    if (dynamic_cast<const TRectWizard*>(&dialog))
        return TOpened::Rect;
    if (dynamic_cast<const TEllipseWizard*>(&dialog))
        return TOpened::Ellipse;
    if (dynamic_cast<const TBarcodeWizard*>(&dialog))
        return TOpened::Barcode;
    if (dynamic_cast<const TLabelWizard*>(&dialog))
        return TOpened::LabelSetup;
    return TOpened::Other;
}

// Replaces the whole keyboard state of the thread: 0x80 is the key-down bit, and keys left at zero
// count as up. The state outlasts the call, so the fixture resets it both before and after a test.
void SetCtrl(bool down)
{
    BYTE keys[256] = {};
    if (down)
        keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
}

// Shared ground for the creation and editing tests: a label of known size and scale, dialogs that
// answer themselves, and a record of which dialogs ran. Settings that live outside the label, such
// as the DeskTop preferences, the dialog hook and the picture chooser, are put back or removed in
// TearDown so that the order of the tests does not matter.
class Creation : public EditFixture {
protected:
    void SetUp() override
    {
        // Qt widgets and the clipboard need an application object, so it has to exist before the
        // rest of the set-up and before a wizard is built.
        testsupport::WidgetApplication();
        EditFixture::SetUp();
        // The program's wizards and dialogs, answered through the dialogs'
        // hook; no in-place editor unless a test starts one.
        windows.Behind = &ProgramLabelWindows();
        // Returning null tells the creation code that the view offers no in-place editor. Tests
        // that want the on-screen road replace this hook.
        windows.OnScreenEdit = [](TLabel&, TObject&) -> TOnScreenEditLink* { return nullptr; };
        savedOse = DeskTop.DefaultOSE;
        savedWizards = DeskTop.WizardUsageFlags;
        // 10 dots per millimetre on the printer: one dot is 10 units.
        label->PrinterScale.SetFromResolution(254, 254);
        label->PrinterScale.zoom = 100;
        // The sizes expected further down follow from these 10000 x 5000 units: a new box, for
        // example, gets one fifth each way, 2000 x 1000.
        ASSERT_TRUE(label->SetLabelSize(10000, 5000));
        label->Settings.PaperSize2.X = 9000;
        label->Settings.PaperSize2.Y = 4500;
        // The hook stands in for running a dialog modally. It reads answer when the dialog opens,
        // so a test may change the member after SetUp. On IDOK the helpers first supply contents
        // for the text and barcode wizards; with another answer the dialog is left as it was
        // built.
        TDialog::SetExecuteHook([this](TDialog& dialog) {
            opened.push_back(KindOf(dialog));
            if (answer == IDOK) {
                testsupport::AnswerTextWizardWithFixedText(dialog);
                testsupport::AnswerBarcodeWizardWithFixedContents(dialog);
            }
            return answer;
        });
        SetCtrl(false);
    }
    void TearDown() override
    {
        // The hook captured this fixture, so it has to be removed before the fixture goes away.
        TDialog::SetExecuteHook(nullptr);
        ldibl::SetPictureChooser(nullptr);
        UnregisterRichTextEditorServer();
        // The folder is a static member of TLabel and would otherwise carry over into the next
        // test's picture dialog.
        TLabel::LastPictureFolder.clear();
        DeskTop.DefaultOSE = savedOse;
        DeskTop.WizardUsageFlags = savedWizards;
        SetCtrl(false);
        // A text created on the on-screen road leaves its fake editor attached to the label. The
        // pointer is cleared before the delete, and both happen before the base TearDown, so the
        // label is not left pointing at a freed editor. Deleting the editor frees its text too.
        if (label && label->OnScreenEdit) {
            TOnScreenEditLink* editor = label->OnScreenEdit;
            label->OnScreenEdit = nullptr;
            delete editor;
        }
        EditFixture::TearDown();
    }
    // The kinds of the undo entries recorded since the ring was at count.
    std::vector<int> NewEntryKinds(int countBefore) const
    {
        // The undo count is a running number and the entries sit in a ring, so each number is
        // reduced modulo UndoRingSize to find its place. This holds for up to UndoRingSize new
        // entries; beyond that the places would repeat.
        std::vector<int> kinds;
        for (int i = countBefore; i < label->GetUndoCount(); ++i)
            kinds.push_back(label->GetUndoEntry(i % TLabel::UndoRingSize)->Kind);
        return kinds;
    }
    // A picture file of a size in the test's home folder.
    std::string PictureFile(const char* name, int w, int h)
    {
        // The format is given as BMP explicitly, so the extension in the name does not decide how
        // the file is written. The name is placed under the pictures folder of the test's home.
        const std::string path = testsupport::HomePath(std::string("pictures/") + name);
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::white);
        EXPECT_TRUE(image.save(QString::fromStdString(path), "BMP"));
        return path;
    }
    // Replaces the file dialog with a fixed reply. An empty path plays the user cancelling: the
    // chooser returns false and leaves the chosen name alone. The path is captured by value, but
    // asked and request are written through their pointers, so those variables must outlive the
    // call that opens the dialog.
    void ChoosePicture(const std::string& path, bool* asked = nullptr, ldibl::OpenRequest* request = nullptr)
    {
        ldibl::SetPictureChooser([=](const ldibl::OpenRequest& r, std::string* chosen) {
            if (asked)
                *asked = true;
            if (request)
                *request = r;
            if (path.empty())
                return false;
            *chosen = path;
            return true;
        });
    }

    // What a hooked dialog returns. Accepting is the default, so a test about cancelling has to
    // set it before the dialog opens.
    int answer = IDOK;
    // The dialogs in the order they ran. Tests compare the complete list, so an extra dialog fails
    // them just as a missing one does.
    std::vector<TOpened> opened;
    // The DeskTop preferences as they were before SetUp, kept so that TearDown can restore them.
    bool savedOse = true;
    int32_t savedWizards = 0;
};

// ---------------------------------------------------------------- texts

enum class TRoad { OnScreen, Wizard };

// One combination of tool flags, preferences and Ctrl, with the road it must lead to. alwaysWizard
// is turned into the WizardText usage flag, which is separate from the DefaultOSE preference.
struct TextCase {
    const char* name;
    unsigned flags;
    bool defaultOse;
    bool alwaysWizard;
    bool ctrl;
    TRoad road;
};

class NewText : public Creation, public ::testing::WithParamInterface<TextCase> {};

TEST_P(NewText, TakesTheRoadOfFlagsCtrlAndPreferences)
{
    const TextCase& c = GetParam();
    DeskTop.DefaultOSE = c.defaultOse;
    DeskTop.WizardUsageFlags = c.alwaysWizard ? WizardText : 0;
    TFakeEditor* editor = nullptr;
    // The hook hands back an editor that owns the new text, and the local pointer keeps track of
    // it. If the pointer is still null after CreateObject, the on-screen road was not tried.
    windows.OnScreenEdit = [&](TLabel&, TObject& text) {
        editor = new TFakeEditor(&text);
        return editor;
    };
    SetCtrl(c.ctrl);
    const int32_t counter = label->GetObjectCounter();
    const int undo = label->GetUndoCount();
    ASSERT_EQ(TLabelEditor(*label).CreateObject(ObjectText, POINT{300, 400}, c.flags, 0), 0);
    if (c.road == TRoad::OnScreen) {
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(label->OnScreenEdit, editor);
        EXPECT_TRUE(opened.empty());
        // The editor holds the text; it is not on the label yet.
        EXPECT_TRUE(label->GetObjects().empty());
        EXPECT_EQ(editor->Text->Rect.left, 300);
        // The id is used up as soon as the editor starts, although the text is not on the label
        // yet.
        EXPECT_EQ(label->GetObjectCounter(), counter + 1);
    } else {
        EXPECT_EQ(editor, nullptr);
        EXPECT_EQ(opened, std::vector<TOpened>{TOpened::Text});
        ASSERT_EQ(label->GetObjects().size(), 1u);
        auto* text = dynamic_cast<TText*>(label->GetObjects()[0]);
        ASSERT_NE(text, nullptr);
        // The new object's id is the counter's value from before the creation, which is why the
        // counter is read first.
        EXPECT_EQ(text->Id, counter);
        EXPECT_EQ(Selected(), std::vector<std::string>{text->Name});
        EXPECT_EQ(text->RotationMode, RotationFree);
        // The marked tool differs from the plain one in the data source it gives the object; the
        // undo entry is the same.
        EXPECT_EQ(text->DataSource, (c.flags & TLabelEditor::CreateMarked) ? DataSourceRfid : DataSourceOwn);
        EXPECT_EQ(NewEntryKinds(undo), std::vector<int>{UndoCreate});
    }
}

// Ctrl reverses the road that the tool and preferences would choose: oseOn goes to the editor and
// oseOnCtrl to the wizard, oseOff the other way round. WizardText outweighs DefaultOSE, and the
// on-screen tool outweighs both. CreateNoSizing and CreateMarked lead to the wizard even with
// DefaultOSE on, and CreateMarked does so even together with CreateOnScreen.
INSTANTIATE_TEST_SUITE_P(
    Roads, NewText,
    ::testing::Values(TextCase{"oseOn", 0, true, false, false, TRoad::OnScreen},
                      TextCase{"oseOnCtrl", 0, true, false, true, TRoad::Wizard},
                      TextCase{"oseOff", 0, false, false, false, TRoad::Wizard},
                      TextCase{"oseOffCtrl", 0, false, false, true, TRoad::OnScreen},
                      TextCase{"alwaysWizard", 0, true, true, false, TRoad::Wizard},
                      TextCase{"alwaysWizardCtrl", 0, true, true, true, TRoad::OnScreen},
                      TextCase{"onScreenTool", TLabelEditor::CreateOnScreen, false, true, false, TRoad::OnScreen},
                      TextCase{"onScreenToolCtrl", TLabelEditor::CreateOnScreen, true, true, true, TRoad::Wizard},
                      TextCase{"noSizing", TLabelEditor::CreateNoSizing, true, false, false, TRoad::Wizard},
                      TextCase{"marked", TLabelEditor::CreateMarked, true, false, false, TRoad::Wizard},
                      TextCase{"markedOnScreenTool", TLabelEditor::CreateMarked | TLabelEditor::CreateOnScreen, true, false,
                               false, TRoad::Wizard}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Creation, ACancelledTextWizardLeavesTheLabelAndTheCounterAsTheyWere)
{
    DeskTop.DefaultOSE = false;
    answer = IDCANCEL;
    const int32_t counter = label->GetObjectCounter();
    const int undo = label->GetUndoCount();
    // The result is 0 although nothing was made, so a caller cannot tell a cancelled wizard from a
    // finished one by it. The paste tests further down get -1 for data that is refused.
    EXPECT_EQ(TLabelEditor(*label).CreateObject(ObjectText, POINT{10, 10}, 0, 0), 0);
    EXPECT_EQ(opened, std::vector<TOpened>{TOpened::Text});
    EXPECT_TRUE(label->GetObjects().empty());
    // The id taken for the cancelled text is handed back, so the next object gets the same number.
    EXPECT_EQ(label->GetObjectCounter(), counter);
    EXPECT_EQ(label->GetUndoCount(), undo);
}

TEST_F(Creation, WithoutAnOnScreenEditorTheTextWizardRuns)
{
    // The preferences ask for the on-screen road, but the hook from SetUp returns no editor. The
    // creation then falls back to the wizard, and the text is still made.
    DeskTop.DefaultOSE = true;
    DeskTop.WizardUsageFlags = 0;
    EXPECT_EQ(TLabelEditor(*label).CreateObject(ObjectText, POINT{10, 10}, 0, 0), 0);
    EXPECT_EQ(opened, std::vector<TOpened>{TOpened::Text});
    EXPECT_EQ(label->GetObjects().size(), 1u);
}

// The variable tools' sub-commands reach the wizard of the object they
// draw: it opens on the page of the preselected kind; the plain tools open
// on the first page whatever was preselected before.
TEST_F(Creation, TheVariableToolsSubKindChoosesTheWizardsStartPage)
{
    struct Case {
        uint32_t type;
        unsigned flags;
        int kind;
        int page;
    };
    // The flags decide whether the preselected kind counts. Kind 2 opens a text wizard on
    // PageGeneral with flags 0 but on PageCounter with CreateNoSizing. A kind without a page of
    // its own, such as -1 for a text or 5 for a barcode, leads to PageKind.
    const Case cases[] = {
        {ObjectText, 0, 2, TTextWizard::PageGeneral},
        {ObjectText, TLabelEditor::CreateNoSizing, 1, TTextWizard::PagePrompt},
        {ObjectText, TLabelEditor::CreateNoSizing, 2, TTextWizard::PageCounter},
        {ObjectText, TLabelEditor::CreateNoSizing, 4, TTextWizard::PageClock},
        {ObjectText, TLabelEditor::CreateNoSizing, -1, TTextWizard::PageKind},
        {ObjectBarcode, 0, 3, TBarcodeWizard::PageGeneral},
        {ObjectBarcode, TLabelEditor::CreateNoSizing, 3, TBarcodeWizard::PageClock},
        {ObjectBarcode, TLabelEditor::CreateNoSizing, 5, TBarcodeWizard::PageKind},
    };
    DeskTop.DefaultOSE = false;
    const int saved = PreselectedVariableKind;
    for (const Case& c : cases) {
        int page = -1;
        // Takes the place of the fixture's hook in order to read the start page. page begins at
        // -1, so a wizard that did not open fails the comparison, and the cancel keeps objects
        // from piling up between the cases.
        TDialog::SetExecuteHook([&](TDialog& dialog) {
            if (auto* text = dynamic_cast<TTextWizard*>(&dialog))
                page = text->GetStartPage();
            if (auto* barcode = dynamic_cast<TBarcodeWizard*>(&dialog))
                page = barcode->GetStartPage();
            return IDCANCEL;
        });
        PreselectedVariableKind = c.kind;
        EXPECT_EQ(TLabelEditor(*label).CreateObject(c.type, POINT{10, 10}, c.flags, 0), 0);
        EXPECT_EQ(page, c.page) << c.type << " flags " << c.flags << " kind " << c.kind;
    }
    // TearDown does not restore this global, so the test has to.
    PreselectedVariableKind = saved;
}

TEST_F(Creation, ARunningOnScreenEditorIsEndedBeforeANewText)
{
    auto* running = new TFakeEditor(nullptr);
    label->OnScreenEdit = running;
    EXPECT_EQ(TLabelEditor(*label).CreateObject(ObjectText, POINT{10, 10}, TLabelEditor::CreateNoSizing, 0), 0);
    // The label ends the running editor with mode 2 and lets go of its pointer, but does not
    // delete it. That is why the test frees the editor itself.
    EXPECT_EQ(running->EndMode, 2);
    EXPECT_EQ(label->OnScreenEdit, nullptr);
    delete running;
}

TEST_F(Creation, OtherTypesMakeNothing)
{
    const int32_t counter = label->GetObjectCounter();
    // These types, including 0 and a number that is no type at all, have no road in CreateObject.
    // It still returns 0, and no dialog, object or used-up id may remain.
    for (uint32_t type : {ObjectText320, ObjectGroup, ObjectOle, 0u, 99999u})
        EXPECT_EQ(TLabelEditor(*label).CreateObject(type, POINT{10, 10}, 0, 0), 0);
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(label->GetObjects().empty());
    EXPECT_EQ(label->GetObjectCounter(), counter);
}

// ---------------------------------------------------------------- shapes

enum class TShapeEnd { Sizing, Selected, Idle, Gone };

// end names the state after CreateObject: Sizing waits for the drag, Selected was accepted in a
// wizard, Idle was added without being selected, and Gone was cancelled. handle is compared for
// Sizing alone.
struct ShapeCase {
    const char* name;
    uint32_t type;
    unsigned flags;
    bool ctrl;
    bool noObjectWizard;
    int answer;
    TOpened wizard;
    TShapeEnd end;
    int handle;
};

class NewShape : public Creation, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(NewShape, IsSizedByADragOrMadeByItsWizard)
{
    const ShapeCase& c = GetParam();
    answer = c.answer;
    label->NoObjectWizard = c.noObjectWizard;
    SetCtrl(c.ctrl);
    const int32_t counter = label->GetObjectCounter();
    const int undo = label->GetUndoCount();
    ASSERT_EQ(TLabelEditor(*label).CreateObject(c.type, POINT{1000, 500}, c.flags, 0), 0);
    EXPECT_EQ(opened, c.wizard == TOpened::None ? std::vector<TOpened>{} : std::vector<TOpened>{c.wizard});
    // A cancelled wizard has to undo everything the creation had begun: the object, its id and the
    // pointer to the shape being drawn.
    if (c.end == TShapeEnd::Gone) {
        EXPECT_TRUE(label->GetObjects().empty());
        EXPECT_EQ(label->GetObjectCounter(), counter);
        EXPECT_EQ(label->UndoLastObject, nullptr);
        EXPECT_EQ(label->GetUndoCount(), undo);
        return;
    }
    ASSERT_EQ(label->GetObjects().size(), 1u);
    TObject* shape = label->GetObjects()[0];
    EXPECT_EQ(shape->Type, c.type);
    EXPECT_EQ(shape->Id, counter);
    EXPECT_EQ(label->GetObjectCounter(), counter + 1);
    // Shapes turn in quarter steps, whereas a new text is checked for RotationFree.
    EXPECT_EQ(shape->RotationMode, RotationQuarterTurns);
    EXPECT_EQ(shape->Rect.left, 1000);
    switch (c.end) {
    case TShapeEnd::Sizing:
        EXPECT_EQ(shape->EditState, EditResizing);
        EXPECT_EQ(shape->ActiveHandle, c.handle);
        // UndoLastObject keeps hold of the new shape while it is being sized, so that its creation
        // can be recorded once the final size is known.
        EXPECT_EQ(label->UndoLastObject, shape);
        // The creation is recorded when the drag ends.
        EXPECT_EQ(label->GetUndoCount(), undo);
        break;
    case TShapeEnd::Selected:
        EXPECT_EQ(shape->EditState, EditSelected);
        EXPECT_EQ(label->UndoLastObject, nullptr);
        EXPECT_EQ(NewEntryKinds(undo), std::vector<int>{UndoCreate});
        break;
    // Reached for Idle alone, since Gone has already returned above.
    default:
        EXPECT_EQ(shape->EditState, EditIdle);
        EXPECT_EQ(NewEntryKinds(undo), std::vector<int>{UndoCreate});
        break;
    }
}

// Ctrl opens a wizard for a box and for an ellipse, but a line keeps its drag with or without it.
// NoObjectWizard cancels the effect of Ctrl on a box. Box, inverse box and ellipse are sized by
// handle 8 and a line by handle 5. CreateNoSizing together with NoObjectWizard gives a finished
// box with neither drag nor wizard.
INSTANTIATE_TEST_SUITE_P(
    Shapes, NewShape,
    ::testing::Values(
        ShapeCase{"box", ObjectBox, 0, false, false, IDOK, TOpened::None, TShapeEnd::Sizing, 8},
        ShapeCase{"boxCtrl", ObjectBox, 0, true, false, IDOK, TOpened::Rect, TShapeEnd::Selected, 0},
        ShapeCase{"boxCtrlCancelled", ObjectBox, 0, true, false, IDCANCEL, TOpened::Rect, TShapeEnd::Gone, 0},
        ShapeCase{"boxCtrlNoWizard", ObjectBox, 0, true, true, IDOK, TOpened::None, TShapeEnd::Sizing, 8},
        ShapeCase{"boxFrame", ObjectBox, TLabelEditor::CreateNoSizing, false, true, IDOK, TOpened::None, TShapeEnd::Idle, 0},
        ShapeCase{"line", ObjectLine, 0, false, false, IDOK, TOpened::None, TShapeEnd::Sizing, 5},
        ShapeCase{"lineCtrl", ObjectLine, 0, true, false, IDOK, TOpened::None, TShapeEnd::Sizing, 5},
        ShapeCase{"inverse", ObjectInverseBox, 0, false, false, IDOK, TOpened::None, TShapeEnd::Sizing, 8},
        ShapeCase{"ellipse", ObjectEllipse, 0, false, false, IDOK, TOpened::None, TShapeEnd::Sizing, 8},
        ShapeCase{"ellipseCtrl", ObjectEllipse, 0, true, false, IDOK, TOpened::Ellipse, TShapeEnd::Selected, 0},
        ShapeCase{"ellipseCtrlCancelled", ObjectEllipse, 0, true, false, IDCANCEL, TOpened::Ellipse,
                  TShapeEnd::Gone, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Creation, AShapeSizedByADragIsOneUndoStep)
{
    const int undo = label->GetUndoCount();
    ASSERT_EQ(TLabelEditor(*label).CreateObject(ObjectBox, POINT{100, 100}, 0, 0), 0);
    TObject* box = label->UndoLastObject;
    ASSERT_NE(box, nullptr);
    // The step moves the active handle by 300 and 200 units. The width grows from the default
    // 2000, one fifth of the label's 10000, to 2300.
    TLabelEditor(*label).ResizeSelectionStep(POINT{300, 200});
    TLabelEditor(*label).FinishDrag();
    EXPECT_EQ(box->GetWidth(), 2000 + 300);
    EXPECT_EQ(box->EditState, EditSelected);
    // Neither the creation nor the step left an entry of its own; the one entry comes from
    // FinishDrag. A single undo therefore removes the box, and a single redo brings it back.
    EXPECT_EQ(NewEntryKinds(undo), std::vector<int>{UndoCreate});
    ASSERT_EQ(label->Undo(true), 1);
    EXPECT_TRUE(label->GetObjects().empty());
    ASSERT_EQ(label->Redo(), 1);
    EXPECT_EQ(label->GetObjects().size(), 1u);
}

TEST_F(Creation, ShapesTakeTheirThicknessesFromThePrinterLimitedTo100)
{
    // Writes a 16-bit value into a capability block, low byte first.
    auto put = [](BYTE* block, size_t offset, int16_t value) {
        block[offset] = BYTE(value & 0xFF);
        block[offset + 1] = BYTE((value >> 8) & 0xFF);
    };
    TSVisor& sv = label->GetSVisor();
    put(sv.PrinterRectangleCaps.data(), ShapeCaps::MaxThickness, 30);  // 300 units: limited
    // The blocks hold printer dots and the objects hold label units, ten to a dot at the fixture's
    // scale. 4 dots become a side edge of 40 units, and 30 dots would be 300 but are cut to 100.
    put(sv.PrinterRectangleCaps.data(), ShapeCaps::BoxMaxSideEdge, 4); // 40 units
    put(sv.PrinterLineCaps.data(), ShapeCaps::MaxThickness, 6);
    put(sv.PrinterEllipseCaps.data(), ShapeCaps::MaxThickness, 8);

    ASSERT_EQ(TLabelEditor(*label).CreateObject(ObjectBox, POINT{0, 0}, 0, 0), 0);
    auto* box = dynamic_cast<TRectangle*>(label->UndoLastObject);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->EdgeHeight, 100);
    EXPECT_EQ(box->EdgeWidth, 40);
    EXPECT_EQ(box->OutlineWidth, 100);
    // One fifth of the label each way.
    EXPECT_EQ(box->GetWidth(), 2000);
    EXPECT_EQ(box->GetHeight(), 1000);

    // The box's drag was not finished. The next creation simply moves UndoLastObject on to the
    // newest shape, so it has to be read right after each CreateObject.
    ASSERT_EQ(TLabelEditor(*label).CreateObject(ObjectLine, POINT{0, 0}, 0, 0), 0);
    auto* line = dynamic_cast<TRectangle*>(label->UndoLastObject);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->OutlineWidth, 60);

    ASSERT_EQ(TLabelEditor(*label).CreateObject(ObjectEllipse, POINT{0, 0}, 0, 0), 0);
    auto* ellipse = dynamic_cast<TRectangle*>(label->UndoLastObject);
    ASSERT_NE(ellipse, nullptr);
    // 8 dots at ten units each give 80, which lies below the limit of 100 and is kept.
    EXPECT_EQ(ellipse->OutlineWidth, 80);
    // The smaller of the default sizes, both ways.
    EXPECT_EQ(ellipse->GetWidth(), 1000);
    EXPECT_EQ(ellipse->GetHeight(), 1000);
}

TEST_F(Creation, AFrameAroundTheSelectionTakesItsSizeAndThinLines)
{
    TObject* a = Add(900, "A", RECT{100, 200, 600, 500});
    TObject* b = Add(901, "B", RECT{400, 300, 1100, 900});
    label->SetObjectSelected(a, true);
    label->SetObjectSelected(b, true);
    // With CreateNoSizing this flag gives the frame its final size at once, without a wizard or a
    // drag.
    label->NoObjectWizard = true;
    ASSERT_EQ(TLabelEditor(*label).CreateObject(ObjectBox, POINT{100, 200}, TLabelEditor::CreateNoSizing, 0), 0);
    TRectangle* frame = nullptr;
    for (TObject* o : label->GetObjects())
        if (o->Type == ObjectBox)
            frame = dynamic_cast<TRectangle*>(o);
    ASSERT_NE(frame, nullptr);
    // The frame is the union of both rectangles: the left and top edges come from A at 100 and
    // 200, the right and bottom edges from B at 1100 and 900.
    EXPECT_TRUE(SameRect(frame->Rect, RECT{100, 200, 1100, 900}));
    // Ten units are one printer dot here, in contrast to a drawn box, which takes its thickness
    // from the printer's capabilities.
    EXPECT_EQ(frame->EdgeHeight, 10);
    EXPECT_EQ(frame->EdgeWidth, 10);
    // A and B lose their selection, and the new frame is not selected either.
    EXPECT_TRUE(label->GetSelection().empty());
}

// ---------------------------------------------------------------- barcodes

struct BarcodeCase {
    // A way of leaving the barcode wizard and whether a barcode must then be on the label. Unlike
    // a shape, a barcode has no drag to fall back on, so the wizard opens in each case of the
    // table.
    const char* name;
    unsigned flags;
    int answer;
    bool added;
};

class NewBarcode : public Creation, public ::testing::WithParamInterface<BarcodeCase> {};

TEST_P(NewBarcode, IsAddedOnlyWhenItsWizardIsAccepted)
{
    const BarcodeCase& c = GetParam();
    answer = c.answer;
    const int32_t counter = label->GetObjectCounter();
    const int undo = label->GetUndoCount();
    ASSERT_EQ(TLabelEditor(*label).CreateObject(ObjectBarcode, POINT{50, 60}, c.flags, 0), 0);
    EXPECT_EQ(opened, std::vector<TOpened>{TOpened::Barcode});
    // Any way out but accepting leaves no object, no used-up id and no undo entry.
    if (!c.added) {
        EXPECT_TRUE(label->GetObjects().empty());
        EXPECT_EQ(label->GetObjectCounter(), counter);
        EXPECT_EQ(label->GetUndoCount(), undo);
        return;
    }
    ASSERT_EQ(label->GetObjects().size(), 1u);
    TObject* barcode = label->GetObjects()[0];
    EXPECT_EQ(barcode->Type, ObjectBarcode);
    EXPECT_EQ(barcode->EditState, EditSelected);
    EXPECT_EQ(barcode->DataSource, (c.flags & TLabelEditor::CreateMarked) ? DataSourceRfid : DataSourceOwn);
    EXPECT_EQ(NewEntryKinds(undo), std::vector<int>{UndoCreate});
    // Undo takes it off again.
    ASSERT_EQ(label->Undo(true), 1);
    EXPECT_TRUE(label->GetObjects().empty());
}

// The answer 7 is neither IDOK nor IDCANCEL. It shows that the creation tests for acceptance and
// treats other results as a cancel.
INSTANTIATE_TEST_SUITE_P(Answers, NewBarcode,
                         ::testing::Values(BarcodeCase{"accepted", 0, IDOK, true},
                                           BarcodeCase{"marked", TLabelEditor::CreateMarked, IDOK, true},
                                           BarcodeCase{"cancelled", 0, IDCANCEL, false},
                                           BarcodeCase{"otherAnswer", TLabelEditor::CreateNoSizing, 7, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A new text or barcode takes its class's stored defaults unless its
// creation leaves them out.
TEST_F(Creation, StoredDefaultsAreTakenUnlessTheCreationLeavesThemOut)
{
    DeskTop.WizardUsageFlags = 0;
    // kind names the DeskTop block that belongs to type, so that the test can clear the very block
    // it stored. color is the stored colour, or 0 when the creation leaves the defaults out.
    struct Case {
        uint32_t type;
        TDeskTop::TDefaultsKind kind;
        unsigned flags;
        COLORREF color;
    };
    const COLORREF stored = 0x00123456;
    for (const Case& c : {Case{ObjectText, TDeskTop::DefaultsText, 0, stored},
                          Case{ObjectText, TDeskTop::DefaultsText, TLabelEditor::CreateWithoutDefaults, 0},
                          Case{ObjectBarcode, TDeskTop::DefaultsBarcode, 0, stored},
                          Case{ObjectBarcode, TDeskTop::DefaultsBarcode, TLabelEditor::CreateWithoutDefaults, 0}}) {
        {
            // The model is a throwaway object that is not added to the label; it just carries the
            // colour into the stored defaults. The cast gives both branches of the conditional the
            // common type TObject*, without which it would not compile.
            std::unique_ptr<TObject> model(c.type == ObjectText ? static_cast<TObject*>(new TText(label.get(), 0, 0, 0))
                                                                : new TBarcode(label.get(), 0));
            model->Color = TColor(stored);
            ASSERT_TRUE(StoreClassDefaultsBlock(*model));
        }
        // Objects from the earlier cases stay on the label, so the check is for one more than
        // before rather than for a total.
        const size_t before = label->GetObjects().size();
        // CreateNoSizing sends the text to its wizard whatever DefaultOSE says, so both types are
        // finished when the call returns.
        ASSERT_EQ(TLabelEditor(*label).CreateObject(c.type, POINT{50, 60}, c.flags | TLabelEditor::CreateNoSizing, 0),
                  0);
        // Clears the stored block before the assertions. A failing ASSERT leaves the test at once,
        // and the defaults would otherwise stay in the global DeskTop.
        DeskTop.SetDefaultsBlock(c.kind, nullptr);
        ASSERT_EQ(label->GetObjects().size(), before + 1) << c.type << " " << c.flags;
        const TObject* made = label->GetSelection().front();
        EXPECT_EQ(made->Type, c.type);
        EXPECT_EQ(made->Color.GetValue(), c.color) << c.type << " " << c.flags;
    }
}

// ---------------------------------------------------------------- pictures

TEST_F(Creation, ALargePictureIsScaledToTheLabelWidthAtTheClick)
{
    const std::string file = PictureFile("wide.bmp", 2000, 1000);
    ldibl::OpenRequest request;
    ChoosePicture(file, nullptr, &request);
    // The remembered folder goes into the dialog as its start folder and is then replaced by the
    // folder of the file that was chosen.
    label->LastPictureFolder = "/start/here";
    const int32_t counter = label->GetObjectCounter();
    const int undo = label->GetUndoCount();
    ASSERT_EQ(TLabelEditor(*label).CreateObject(ObjectPicture, POINT{0, 0}, 0, 0), 0);
    EXPECT_FALSE(request.clipart);
    EXPECT_EQ(request.startFolder, "/start/here");
    EXPECT_EQ(TLabel::LastPictureFolder, std::filesystem::path(file).parent_path().string());
    ASSERT_EQ(label->GetObjects().size(), 1u);
    auto* picture = dynamic_cast<TGraphics*>(label->GetObjects()[0]);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Id, counter);
    // 20000 x 10000 units natural: the label's width less three screen
    // dots, half as high; its top-left corner at the click point.
    EXPECT_EQ(picture->GetWidth(), 10000 - 3);
    EXPECT_EQ(picture->GetHeight(), 5000);
    EXPECT_EQ(picture->Rect.left, 1 - 1);
    EXPECT_EQ(picture->Rect.top, 0);
    EXPECT_EQ(picture->EditState, EditSelected);
    EXPECT_EQ(NewEntryKinds(undo), std::vector<int>{UndoCreate});
}

TEST_F(Creation, APictureThatFitsKeepsItsNaturalSize)
{
    // At ten units to a pixel, 100 x 50 pixels make 1000 x 500 units. That fits on the 10000 x
    // 5000 label, so no scaling takes place.
    ChoosePicture(PictureFile("small.bmp", 100, 50));
    ASSERT_EQ(TLabelEditor(*label).CreateObject(ObjectPicture, POINT{2000, 1000}, 0, 0), 0);
    ASSERT_EQ(label->GetObjects().size(), 1u);
    TObject* picture = label->GetObjects()[0];
    EXPECT_EQ(picture->GetWidth(), 1000);
    EXPECT_EQ(picture->GetHeight(), 500);
    // Its top-left corner where it was drawn, on the label.
    EXPECT_EQ(picture->Rect.left, 2000);
    EXPECT_EQ(picture->Rect.top, 1000);
}

TEST_F(Creation, AHighPictureIsScaledToTheLabelHeight)
{
    // 500 x 1000 pixels would be 5000 x 10000 units. The width fits but the height is twice the
    // label's, so the height sets the scale and the width shrinks along with it.
    ChoosePicture(PictureFile("high.bmp", 500, 1000));
    ASSERT_EQ(TLabelEditor(*label).CreateObject(ObjectPicture, POINT{0, 0}, 0, 0), 0);
    ASSERT_EQ(label->GetObjects().size(), 1u);
    TObject* picture = label->GetObjects()[0];
    EXPECT_EQ(picture->GetHeight(), 5000 - 3);
    EXPECT_EQ(picture->GetWidth(), 2500);
}

// A picture creation that must fail. The flags choose between the ordinary and the clipart dialog,
// and file names something that exists but cannot be read as a picture.
struct PictureFailureCase {
    const char* name;
    unsigned flags;
    const char* file; // null: cancelled
};

class PictureRefused : public Creation, public ::testing::WithParamInterface<PictureFailureCase> {};

TEST_P(PictureRefused, GivesTheIdBackAndAddsNothing)
{
    const PictureFailureCase& c = GetParam();
    TDetailRecorder messages;
    std::string path;
    // Without a file the path stays empty, which ChoosePicture plays as a cancel. Otherwise the
    // file gets plain text, so it can be opened but not decoded.
    if (c.file) {
        path = testsupport::HomePath(std::string("pictures/") + c.file);
        testsupport::WriteFile(path, "not a picture");
    }
    bool asked = false;
    ldibl::OpenRequest request;
    ChoosePicture(path, &asked, &request);
    const int32_t counter = label->GetObjectCounter();
    const int undo = label->GetUndoCount();
    EXPECT_EQ(TLabelEditor(*label).CreateObject(ObjectPicture, POINT{0, 0}, c.flags, 0), 0);
    EXPECT_TRUE(asked);
    EXPECT_EQ(request.clipart, (c.flags & TLabelEditor::CreateClipart) != 0);
    EXPECT_TRUE(label->GetObjects().empty());
    EXPECT_EQ(label->GetObjectCounter(), counter);
    EXPECT_EQ(label->GetUndoCount(), undo);
    // Cancelling is the user's own choice and stays silent, while an unreadable file is reported
    // with exactly one message.
    EXPECT_EQ(messages.Shown.size(), c.file ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Roads, PictureRefused,
                         ::testing::Values(PictureFailureCase{"cancelled", 0, nullptr},
                                           PictureFailureCase{"clipartCancelled", TLabelEditor::CreateClipart, nullptr},
                                           PictureFailureCase{"damaged", 0, "broken.bmp"},
                                           PictureFailureCase{"unknownKind", 0, "broken.xyz"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- pasting

TEST_F(Creation, PastedTextIsAddedSelectedWithItsCreation)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("Pasted"));
    const int undo = label->GetUndoCount();
    ASSERT_EQ(TLabelEditor(*label).CreateObject(ObjectText, POINT{200, 300}, TLabelEditor::CreateFromClipboard, 1), 0);
    // A paste takes its contents from the clipboard, so neither the wizard nor an on-screen editor
    // gets in between.
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(label->GetObjects().size(), 1u);
    auto* text = dynamic_cast<TText*>(label->GetObjects()[0]);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Contents.narrow(), "Pasted");
    EXPECT_EQ(text->EditState, EditSelected);
    EXPECT_EQ(NewEntryKinds(undo), std::vector<int>{UndoCreate});
}

TEST_F(Creation, APastedPictureIsAddedSelected)
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::black);
    QGuiApplication::clipboard()->setImage(image);
    const int undo = label->GetUndoCount();
    ASSERT_EQ(TLabelEditor(*label).CreateObject(ObjectPicture, POINT{70, 80}, TLabelEditor::CreateFromClipboard, 2), 0);
    ASSERT_EQ(label->GetObjects().size(), 1u);
    TObject* picture = label->GetObjects()[0];
    EXPECT_EQ(picture->Type, ObjectPicture);
    EXPECT_EQ(picture->Rect.left, 70);
    // 40 pixels at ten units each. The pasted picture follows the same scale as one read from a
    // file.
    EXPECT_EQ(picture->GetWidth(), 400);
    EXPECT_EQ(picture->EditState, EditSelected);
    EXPECT_EQ(NewEntryKinds(undo), std::vector<int>{UndoCreate});
}

// A pasted text keeps at most 4095 characters: a longer one is refused with
// its size and the limit, rather than cut when the label is saved.
TEST_F(Creation, PastedTextLongerThanATextKeepsIsRefused)
{
    // Runs on both sides of the limit: 4095 characters are taken and 4096 refused. The recorder is
    // made anew in each round, so the messages of one round do not count in the other.
    for (const int length : {TextMaxStoredLength, TextMaxStoredLength + 1}) {
        TDetailRecorder messages;
        QGuiApplication::clipboard()->setText(QString(length, QLatin1Char('t')));
        const int32_t counter = label->GetObjectCounter();
        const int result = TLabelEditor(*label).CreateObject(ObjectText, POINT{200, 300}, TLabelEditor::CreateFromClipboard, 1);
        if (length == TextMaxStoredLength) {
            EXPECT_EQ(result, 0);
            ASSERT_EQ(label->GetObjects().size(), 1u);
            EXPECT_EQ(dynamic_cast<TText*>(label->GetObjects()[0])->Contents.length(), length);
            EXPECT_TRUE(messages.Shown.empty());
            // Takes the accepted text off again, because the refused round expects an empty label.
            label->RemoveObject(label->GetObjects()[0], true);
            continue;
        }
        EXPECT_EQ(result, -1);
        EXPECT_TRUE(label->GetObjects().empty());
        EXPECT_EQ(label->GetObjectCounter(), counter);
        ASSERT_EQ(messages.Shown.size(), 1u);
        EXPECT_EQ(messages.Shown[0].number, TextTooLong);
        EXPECT_EQ(messages.Shown[0].codes,
                  (std::vector<std::pair<int, std::string>>{{TextTooLong, "Size=4096\r\nLimit=4095"}}));
    }
}

TEST_F(Creation, PastingWithoutAPictureFailsAndGivesTheIdBack)
{
    TDetailRecorder messages;
    // The clipboard is not empty but holds no picture. The paste reports that and returns -1,
    // unlike a cancelled file dialog, which returns 0 without a message.
    QGuiApplication::clipboard()->setText(QStringLiteral("no picture"));
    const int32_t counter = label->GetObjectCounter();
    EXPECT_EQ(TLabelEditor(*label).CreateObject(ObjectPicture, POINT{0, 0}, TLabelEditor::CreateFromClipboard, 2), -1);
    EXPECT_TRUE(label->GetObjects().empty());
    EXPECT_EQ(label->GetObjectCounter(), counter);
    ASSERT_EQ(messages.Shown.size(), 1u);
    EXPECT_EQ(messages.Shown[0].number, int(NoClipboardPictureString));
}

struct RichPasteCase {
    // A length in bytes of RTF and whether a paste of that size is taken. The longest case exceeds
    // RichTextMaxLength by one.
    const char* name;
    int length;
    bool added;
};

class RichPaste : public Creation, public ::testing::WithParamInterface<RichPasteCase> {};

// Rich text of any length a word processor puts on the clipboard is taken
// whole, up to a rich text's limit; past it nothing is pasted, and the
// message gives the size and the limit.
TEST_P(RichPaste, TakesTextsUpToTheRichTextLimitWithAVariable)
{
    const RichPasteCase& c = GetParam();
    TDetailRecorder messages;
    // RTF of the case's length: words in a document group.
    QByteArray rtf("{\\rtf1 ");
    // Stops one byte short so that the closing brace brings the text to the exact length. For 20
    // that is 7 bytes of opening, 12 of filling and the brace. A space is put in wherever the size
    // so far divides by 6, which gives word-like runs.
    while (rtf.size() < c.length - 1)
        rtf += rtf.size() % 6 ? 'w' : ' ';
    rtf += '}';
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/rtf"), rtf);
    // The clipboard takes ownership of the data object, so the test must not delete it.
    QGuiApplication::clipboard()->setMimeData(data);
    const int32_t counter = label->GetObjectCounter();
    const int undo = label->GetUndoCount();
    const int result = TLabelEditor(*label).CreateObject(ObjectRichText, POINT{100, 200}, TLabelEditor::CreateFromClipboard, 1);
    if (!c.added) {
        EXPECT_EQ(result, -1);
        EXPECT_TRUE(label->GetObjects().empty());
        EXPECT_EQ(label->GetObjectCounter(), counter);
        // A refused text must not leave a variable behind, since the variable would serve no
        // object.
        EXPECT_EQ(label->GetVariables().size(), 0u);
        ASSERT_EQ(messages.Shown.size(), 1u);
        EXPECT_EQ(messages.Shown[0].number, RichTextTooLong);
        EXPECT_EQ(messages.Shown[0].codes,
                  (std::vector<std::pair<int, std::string>>{
                      {RichTextTooLong, "Size=" + std::to_string(c.length) + "\r\nLimit=4194304"}}));
        return;
    }
    EXPECT_TRUE(messages.Shown.empty());
    EXPECT_EQ(result, 0);
    ASSERT_EQ(label->GetObjects().size(), 1u);
    auto* rich = dynamic_cast<TRTFText*>(label->GetObjects()[0]);
    ASSERT_NE(rich, nullptr);
    EXPECT_EQ(rich->Type, ObjectRichText);
    EXPECT_EQ(rich->Contents.length(), c.length);
    // MarkedNew is off because a pasted text already has its contents and needs no completing
    // after a drag.
    EXPECT_FALSE(rich->MarkedNew);
    EXPECT_EQ(rich->EditState, EditSelected);
    ASSERT_EQ(label->GetVariables().size(), 1u);
    TVar* var = label->GetVariables()[0];
    EXPECT_EQ(var->InputType, VarRichText);
    // rfind with start 0 can match at the beginning alone, so this checks that the name starts
    // with RTF and leaves the rest open.
    EXPECT_EQ(var->LongName.rfind("RTF", 0), 0u);
    EXPECT_EQ(rich->Var, var);
    EXPECT_EQ(NewEntryKinds(undo), std::vector<int>{UndoCreate});
}

INSTANTIATE_TEST_SUITE_P(Lengths, RichPaste,
                         ::testing::Values(RichPasteCase{"short", 20, true}, RichPasteCase{"wordProcessorSize", 40000, true},
                                           RichPasteCase{"tooLong", RichTextMaxLength + 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- new paragraphs and rich texts

struct CompleteCase {
    // editor says whether somebody can edit the new object, fills whether that editing gives it
    // contents, and stays whether the object must still be on the label afterwards.
    const char* name;
    uint32_t type;
    bool editor;       // an editor of the kind is there
    bool fills;        // the user gives it contents
    bool stays;
};

class CompleteNew : public Creation, public ::testing::WithParamInterface<CompleteCase> {
protected:
    void SetUp() override
    {
        // A paragraph has no editor but the program's windows: without an
        // editor means a label without windows.
        if (GetParam().type == ObjectParagraph && !GetParam().editor)
            labelHasWindows = false;
        // The flag above has to be set first, because this call prepares the label and its
        // windows.
        Creation::SetUp();
    }
};

TEST_P(CompleteNew, IsEditedAfterItsDragAndRemovedOnlyWhenLeftEmpty)
{
    const CompleteCase& c = GetParam();
    int edited = 0;
    // Both kinds of editor count in the same variable, so the later check also catches an object
    // that was edited twice. Leaving the contents alone plays a user who closes the editor without
    // typing.
    const auto edit = [&](TObject& object) {
        ++edited;
        if (c.fills)
            dynamic_cast<TText&>(object).SetContents(TLumoContents("Filled"), -1, -1);
    };
    if (c.editor) {
        // Both roads are registered whatever the type. The in-place hook serves the paragraph and
        // the server below serves the rich text.
        windows.TextObjectEditor = [&](TLabel&, TObject& object) {
            edit(object);
            return 1;
        };
        // The outside rich-text editor's server.
        RegisterRichTextEditorServer([&](HWND, std::string& rtf) {
            ++edited;
            if (c.fills)
                rtf = "Filled";
            return true;
        });
    }
    // CreateObject just starts the sizing drag here. Editing, and removal if the object was left
    // empty, come with FinishDrag.
    ASSERT_EQ(TLabelEditor(*label).CreateObject(c.type, POINT{100, 100}, 0, 0), 0);
    TObject* made = label->UndoLastObject;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Type, c.type);
    EXPECT_EQ(made->EditState, EditResizing);
    TLabelEditor(*label).FinishDrag();
    EXPECT_EQ(edited, c.editor ? 1 : 0);
    // Never the label setup; without the outside editor a rich text opens
    // our own rich-edit dialog.
    const bool ownDialog = c.type == ObjectRichText && !c.editor;
    EXPECT_EQ(opened, ownDialog ? std::vector<TOpened>{TOpened::Other} : std::vector<TOpened>{});
    EXPECT_EQ(label->GetObjects().size(), c.stays ? 1u : 0u);
    // The label has dropped the object by now, so made must not be read any further.
    if (!c.stays)
        return;
    if (auto* paragraph = dynamic_cast<TParagraph*>(made)) {
        EXPECT_FALSE(paragraph->MarkedNew);
    }
    if (auto* rich = dynamic_cast<TRTFText*>(made)) {
        EXPECT_FALSE(rich->MarkedNew);
        ASSERT_NE(rich->Var, nullptr);
        EXPECT_EQ(rich->Var->InputType, VarRichText);
    }
}

// A paragraph without an editor stays although it is empty, because nobody had the chance to fill
// it. A rich text without the outside editor goes to the program's own dialog, which the hook
// accepts without putting anything in; it counts as left empty and is removed.
INSTANTIATE_TEST_SUITE_P(Kinds, CompleteNew,
                         ::testing::Values(CompleteCase{"paragraphFilled", ObjectParagraph, true, true, true},
                                           CompleteCase{"paragraphLeftEmpty", ObjectParagraph, true, false, false},
                                           CompleteCase{"paragraphNoEditor", ObjectParagraph, false, false, true},
                                           CompleteCase{"richFilled", ObjectRichText, true, true, true},
                                           CompleteCase{"richLeftEmpty", ObjectRichText, true, false, false},
                                           CompleteCase{"richOwnDialogLeftEmpty", ObjectRichText, false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Creation, ANewRichTextWithCtrlIsEditedAtItsCornerWithoutAVariable)
{
    int edited = 0;
    windows.TextObjectEditor = [&](TLabel&, TObject& object) {
        ++edited;
        dynamic_cast<TText&>(object).SetContents(TLumoContents("{\\rtf1 x}"), -1, -1);
        return 1;
    };
    RegisterRichTextEditorServer([](HWND, std::string&) {
        ADD_FAILURE() << "the outside editor runs only without Ctrl";
        return true;
    });
    ASSERT_EQ(TLabelEditor(*label).CreateObject(ObjectRichText, POINT{100, 100}, 0, 0), 0);
    // Ctrl is pressed after CreateObject, since the choice of editor is made when the drag ends.
    // With Ctrl down the in-place editor runs, and the registered server must not be called.
    SetCtrl(true);
    TLabelEditor(*label).FinishDrag();
    EXPECT_EQ(edited, 1);
    ASSERT_EQ(label->GetObjects().size(), 1u);
    // This road makes no variable, whereas a rich text filled by the outside editor gets one of
    // the kind VarRichText.
    EXPECT_EQ(label->GetVariables().size(), 0u);
}

// ---------------------------------------------------------------- editing at a point

struct EditCase {
    // An object type with the dialog it must open, and whether the windows' text editor hook runs
    // in place of a dialog.
    const char* name;
    uint32_t type;
    TOpened dialog;
    bool hook; // the kind's editor hook runs
};

class EditAt : public Creation, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditAt, OpensTheEditorOfTheTypeAndNeverTheLabelSetup)
{
    const EditCase& c = GetParam();
    TObject* object = nullptr;
    switch (c.type) {
    case ObjectText:
    case ObjectText311:
        object = new TText(label.get(), 50, 100, 100);
        break;
    case ObjectParagraph:
        object = new TParagraph(label.get(), 50, 100, 100);
        break;
    case ObjectRichText:
        object = new TRTFText(label.get(), 50, 100, 100);
        break;
    case ObjectBarcode:
        object = TBarcode::TBarcodeAt(label.get(), 50, 100, 100);
        // The rectangle is set by hand so that the barcode has a known extent around the point
        // used for editing.
        object->Rect = RECT{100, 100, 300, 300};
        break;
    default:
        // Box, line, inverse box and ellipse share one class; the three flags pick the variant,
        // and a plain box has none of them set.
        object = new TRectangle(label.get(), 50, 100, 100, 200, 200, c.type == ObjectLine,
                                c.type == ObjectInverseBox, c.type == ObjectEllipse);
        break;
    }
    // One class serves several types, for instance TText for both ObjectText and ObjectText311, so
    // the type is set after construction. The editor is chosen by this type: the first opens the
    // wizard and the second the hook.
    object->Type = c.type;
    label->AddObject(object, false);
    label->SetObjectSelected(object, true);
    int hooked = 0;
    windows.TextObjectEditor = [&](TLabel&, TObject& edited) {
        EXPECT_EQ(&edited, object);
        ++hooked;
        return 2;
    };
    TLabelEditor(*label).EditObjectAt(POINT{150, 150}, false, 0);
    EXPECT_EQ(opened, c.dialog == TOpened::None ? std::vector<TOpened>{} : std::vector<TOpened>{c.dialog});
    EXPECT_EQ(hooked, c.hook ? 1 : 0);
    EXPECT_EQ(label->FindObjectById(50), object);
}

// A line and an inverse box have no editor, and a double click on them does nothing at all; it
// does not fall through to the label setup.
INSTANTIATE_TEST_SUITE_P(Types, EditAt,
                         ::testing::Values(EditCase{"text", ObjectText, TOpened::Text, false},
                                           EditCase{"box", ObjectBox, TOpened::Rect, false},
                                           EditCase{"ellipse", ObjectEllipse, TOpened::Ellipse, false},
                                           EditCase{"barcode", ObjectBarcode, TOpened::Barcode, false},
                                           EditCase{"line", ObjectLine, TOpened::None, false},
                                           EditCase{"inverse", ObjectInverseBox, TOpened::None, false},
                                           EditCase{"paragraph", ObjectParagraph, TOpened::None, true},
                                           EditCase{"richText", ObjectRichText, TOpened::None, true},
                                           EditCase{"furtherTextKind", ObjectText311, TOpened::None, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct PictureEditCase {
    // The reply of the file dialog and whether the picture must take the new file. An empty name
    // is kept apart from null: it stands for a chosen but damaged file, null for a cancel.
    const char* name;
    const char* chosen; // null: cancelled; "": the damaged file
    bool changed;
};

class PictureEdit : public Creation, public ::testing::WithParamInterface<PictureEditCase> {};

TEST_P(PictureEdit, TakesTheChosenFileOrKeepsTheOldOne)
{
    const PictureEditCase& c = GetParam();
    TDetailRecorder messages;
    const std::string old = PictureFile("old.bmp", 100, 50);
    std::unique_ptr<TGraphics> made(TGraphics::TGraphicsFromFile(label.get(), 90, 100, 100, old.c_str()));
    // The label takes over the picture with AddObject, so the unique_ptr has to give it up first.
    TGraphics* picture = made.release();
    label->AddObject(picture, false);
    label->SetObjectSelected(picture, true);
    std::string path;
    if (c.chosen && *c.chosen)
        path = PictureFile(c.chosen, 30, 30);
    else if (c.chosen) {
        path = testsupport::HomePath("pictures/damaged.bmp");
        // The text starts with the two letters that open a bitmap file, but no valid header
        // follows, so reading it fails on the contents.
        testsupport::WriteFile(path, "BMnot really");
    }
    ldibl::OpenRequest request;
    ChoosePicture(path, nullptr, &request);
    const int undo = label->GetUndoCount();
    TLabelEditor(*label).EditObjectAt(POINT{150, 150}, false, 0);
    // The dialog starts at the picture's own file.
    EXPECT_EQ(request.currentFile, old);
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(label->FindObjectById(90), picture);
    if (!c.chosen) {
        // A cancel must leave no undo entry, since nothing was attempted.
        EXPECT_EQ(label->GetUndoCount(), undo);
        EXPECT_EQ(picture->FileName.narrow(), old);
        return;
    }
    // The entry is expected for the damaged file as well: choosing a file counts as an edit, even
    // when the old picture and its name are kept.
    EXPECT_EQ(NewEntryKinds(undo), std::vector<int>{UndoModify});
    EXPECT_EQ(picture->FileName.narrow(), c.changed ? path : old);
    EXPECT_EQ(messages.Shown.size(), c.changed ? 0u : 1u);
    EXPECT_TRUE(picture->Dib != nullptr);
}

INSTANTIATE_TEST_SUITE_P(Choices, PictureEdit,
                         ::testing::Values(PictureEditCase{"cancelled", nullptr, false},
                                           PictureEditCase{"newFile", "new.bmp", true},
                                           PictureEditCase{"damaged", "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Creation, ATextKindWithoutAnEditorOpensNothingAtADoubleClick)
{
    // Windows that have no editor of the kind.
    windows.Behind = nullptr;
    auto* paragraph = new TParagraph(label.get(), 60, 100, 100);
    label->AddObject(paragraph, false);
    label->SetObjectSelected(paragraph, true);
    TLabelEditor(*label).EditObjectAt(POINT{150, 150}, false, 0);
    EXPECT_TRUE(opened.empty());
}

TEST_F(Creation, DoubleClickingEmptySpaceOpensTheLabelSetup)
{
    TObject* box = new TRectangle(label.get(), 70, 100, 100, 200, 200, false, false, false);
    label->AddObject(box, false);
    label->SetObjectSelected(box, true);
    // The setup is cancelled so that the label stays unchanged for the second half of the test.
    answer = IDCANCEL;
    TLabelViewRecorder shown(*label);
    const std::vector<int>& modes = shown.EditorModes;
    TLabelEditor(*label).EditObjectAt(POINT{2000, 2000}, false, 0);
    EXPECT_EQ(opened, std::vector<TOpened>{TOpened::LabelSetup});
    EXPECT_EQ(modes, std::vector<int>{3});
    EXPECT_EQ(label->LabelSetupPending, 0);
    // With the all flag every selected object is edited and the setup stays shut.
    opened.clear();
    // The same empty spot as before; the flag makes the selection count instead of the point, so
    // the selected box opens its wizard.
    TLabelEditor(*label).EditObjectAt(POINT{2000, 2000}, true, 0);
    EXPECT_EQ(opened, std::vector<TOpened>{TOpened::Rect});
}

TEST_F(Creation, AnAcceptedTextWizardIsOneUndoStepBackToTheOldText)
{
    auto* text = new TText(label.get(), 80, 100, 100);
    text->SetContents(TLumoContents("Before"), -1, -1);
    label->AddObject(text, false);
    label->SetObjectSelected(text, true);
    // Plays the wizard: it changes the text while the dialog is open, as a user would, and then
    // accepts.
    TDialog::SetExecuteHook([&](TDialog& dialog) {
        opened.push_back(KindOf(dialog));
        text->SetContents(TLumoContents("After"), -1, -1);
        return IDOK;
    });
    const int undo = label->GetUndoCount();
    const POINT inLabel{120, 120};
    // Passes the point in label units as well, 20 units in from the text's corner at 100, 100.
    TLabelEditor(*label).EditObjectAt(POINT{0, 0}, false, 0, &inLabel);
    EXPECT_EQ(opened, std::vector<TOpened>{TOpened::Text});
    EXPECT_EQ(NewEntryKinds(undo), std::vector<int>{UndoModify});
    ASSERT_EQ(label->Undo(true), 1);
    // Looks the text up by its id again rather than using the old pointer, because undoing may put
    // another object in its place.
    auto* restored = dynamic_cast<TText*>(label->FindObjectById(80));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->Contents.narrow(), "Before");
}

} // namespace

}  // namespace t_label_creation_test
