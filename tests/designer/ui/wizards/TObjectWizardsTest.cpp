/*
 * Checks the object wizards for text, rectangle, ellipse and barcode, and the Run functions that
 * wrap them for an object on a label. A hook on TDialog answers in place of the user and may
 * change the object while the wizard is "open". The Run tests then look at what is left behind:
 * the result, the undo entry and the area to repaint. Each test works on a fresh label whose scale
 * makes screen and label coordinates equal.
 */
#include "designer/ui/wizards/TObjectWizards.h"

#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelUndo.h"
#include "designer/model/objects/TRectangle.h"
#include "designer/model/objects/TText.h"

#include "tests/platform/framework/FrameworkTestSupport.h"

#include <memory>

namespace t_object_wizards_test {

namespace {

class ObjectWizards : public fwtest::FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        label = std::make_unique<TLabel>();
        // With this resolution, zoom 100 and no margin, one label unit is one screen pixel, so the
        // repaint areas below can be compared with object coordinates directly.
        label->ScreenScale.SetFromResolution(2540, 2540);
        label->ScreenScale.zoom = 100;
        label->ViewMargin = POINT{0, 0};
    }
    void TearDown() override
    {
        TDialog::SetExecuteHook(nullptr);
        // Taken down in the reverse order of SetUp: the label goes while the framework it was
        // built on is still up.
        label.reset();
        FrameworkTest::TearDown();
    }
    std::unique_ptr<TLabel> label;
};

struct AnswerCase {
    const char* name;
    int answer;
    int result;
};

class ObjectWizardAnswer : public ObjectWizards, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(ObjectWizardAnswer, EveryWizardIsAcceptedOnlyByOk)
{
    const AnswerCase& c = GetParam();
    TDialog::SetExecuteHook([&](TDialog&) { return c.answer; });
    // This box lives on the stack and is not added to the label; the wizards only get its address.
    TRectangle box(label.get(), 1, 0, 0, 100, 100, false, false, false);
    TTextWizard text(nullptr, label.get(), &box, true);
    TRectWizard rect(nullptr, label.get(), &box, true);
    TEllipseWizard ellipse(nullptr, label.get(), &box, false);
    TBarcodeWizard barcode(nullptr, label.get(), &box, true, 3);
    // A braced list in a range-for needs one element type, so the four different pointers are cast
    // to their common base.
    for (TObjectWizard* w : {static_cast<TObjectWizard*>(&text), static_cast<TObjectWizard*>(&rect),
                             static_cast<TObjectWizard*>(&ellipse), static_cast<TObjectWizard*>(&barcode)})
        EXPECT_EQ(w->Execute(), c.result);
    // The flag has opposite senses: true makes the text wizard one for a new object, but tells the
    // rectangle wizard that its object is not new.
    EXPECT_FALSE(text.IsNotNew());
    EXPECT_TRUE(rect.IsNotNew());
    EXPECT_EQ(barcode.GetBarcodeFlag(), 3);
    EXPECT_EQ(rect.GetObject(), &box);
}

INSTANTIATE_TEST_SUITE_P(Answers, ObjectWizardAnswer,
                         ::testing::Values(AnswerCase{"ok", IDOK, TObjectWizard::Accepted},
                                           AnswerCase{"cancel", IDCANCEL, TObjectWizard::Cancelled},
                                           AnswerCase{"other", 9, TObjectWizard::Cancelled}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ObjectWizards, WithoutAnAnswerAWizardIsCancelled)
{
    TRectangle box(label.get(), 1, 0, 0, 100, 100, false, false, false);
    TEllipseWizard wizard(nullptr, label.get(), &box, false);
    EXPECT_EQ(wizard.Execute(), TObjectWizard::Cancelled);
}

struct RunCase {
    const char* name;
    int answer;
    bool recorded;
};

class RunWizard : public ObjectWizards, public ::testing::WithParamInterface<RunCase> {};

TEST_P(RunWizard, AnAcceptedRunIsOneUndoStepAndRepaintsTheObject)
{
    const RunCase& c = GetParam();
    auto* box = new TRectangle(label.get(), 5, 100, 100, 200, 200, false, false, false);
    label->AddObject(box, false);
    // Taken before the wizard runs, this copy holds the state that undo has to bring back.
    std::unique_ptr<TObject> copy(box->Clone());
    // The box grows from 100..300 to 100..500 whatever the answer is, so the cases differ only in
    // how the run is closed.
    TDialog::SetExecuteHook([&](TDialog&) {
        box->Rect = RECT{100, 100, 500, 500};
        return c.answer;
    });
    RECT repaint{};
    const int undo = label->GetUndoCount();
    const int result = RunRectangleWizard(label.get(), box, copy.get(), repaint);
    EXPECT_EQ(result == TObjectWizard::Accepted, c.recorded);
    EXPECT_EQ(label->GetUndoCount(), undo + (c.recorded ? 1 : 0));
    // The area before the wizard, and after it when it was accepted, with
    // what is drawn around an object (handles, a printer font's mark).
    EXPECT_EQ(repaint.left, 100 - ObjectScreenReach);
    // The right edge was 100 + 200 = 300. An accepted run must also cover the new edge at 500; a
    // cancelled one reports just the old area, although the hook moved the edge there too.
    EXPECT_EQ(repaint.right, (c.recorded ? 500 : 300) + ObjectScreenReach);
    if (c.recorded) {
        // GetUndoCurrent points one past the latest step, hence the minus one.
        const TUndoData* entry = label->GetUndoEntry(label->GetUndoCurrent() - 1);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->Kind, UndoModify);
        ASSERT_EQ(label->Undo(true), 1);
        // Looked up by its id, so the check does not rely on the box pointer still being the
        // label's object after Undo.
        EXPECT_EQ(label->FindObjectById(5)->Rect.right, 300);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, RunWizard,
                         ::testing::Values(RunCase{"accepted", IDOK, true}, RunCase{"cancelled", IDCANCEL, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ObjectWizards, TheTextWizardRunReportsTheTextKept)
{
    auto* text = new TText(label.get(), 7, 10, 10);
    text->Contents = "kept";
    label->AddObject(text, false);
    // The cast proves that RunTextWizard opened a text wizard and not some other dialog.
    TDialog::SetExecuteHook([](TDialog& dialog) {
        EXPECT_NE(dynamic_cast<TTextWizard*>(&dialog), nullptr);
        return IDOK;
    });
    RECT repaint{};
    // Starts as true, so the false expected below can only come from RunTextWizard writing it.
    bool deleted = true;
    EXPECT_EQ(RunTextWizard(label.get(), text, nullptr, repaint, deleted), TObjectWizard::Accepted);
    EXPECT_FALSE(deleted);
    // Without a text the run is cancelled, even though the hook would still answer IDOK.
    EXPECT_EQ(RunTextWizard(label.get(), nullptr, nullptr, repaint, deleted), TObjectWizard::Cancelled);
}

} // namespace

}  // namespace t_object_wizards_test
