/*
 * Checks how a message box call gets its answer when no person can give one. A table pins the
 * buttons and the default that each listed type gives. The later tests then expect that default
 * without a display, while boxes are suppressed, and when a hook replies with something that is
 * not a button. The hook and the suppression outlive a single call, so MessageBoxTest resets both
 * after each test, and captured stderr shows where the text of an unseen box goes.
 */
#include "platform/win/shell/MessageBox.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace message_box_test {

namespace {

// Leaves no hook and no suppression behind for the next test.
class MessageBoxTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The hooks set below capture locals of the test body by reference, so one left in place
        // would refer to variables that are gone.
        SetMessageBoxHook(nullptr);
        SetMessageBoxesSuppressed(false);
    }
};

struct ButtonCase {
    UINT type;
    std::vector<int> buttons;
    int defaultAnswer;
};

class MessageBoxButtonsTest : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(MessageBoxButtonsTest, TypeGivesButtonsAndDefault)
{
    const ButtonCase& c = GetParam();
    EXPECT_EQ(MessageBoxButtons(c.type), c.buttons);
    EXPECT_EQ(MessageBoxDefaultAnswer(c.type), c.defaultAnswer);
}

// The MB_DEFBUTTON bits pick a position in the button list: MB_YESNO gives {IDYES, IDNO}, so
// MB_DEFBUTTON2 answers IDNO. Icon bits such as MB_ICONQUESTION change neither column.
INSTANTIATE_TEST_SUITE_P(
    Types, MessageBoxButtonsTest,
    ::testing::Values(ButtonCase{MB_OK, {IDOK}, IDOK},
                      ButtonCase{MB_OKCANCEL | MB_DEFBUTTON2, {IDOK, IDCANCEL}, IDCANCEL},
                      ButtonCase{MB_YESNO | MB_ICONQUESTION, {IDYES, IDNO}, IDYES},
                      ButtonCase{MB_YESNO | MB_DEFBUTTON2, {IDYES, IDNO}, IDNO},
                      ButtonCase{MB_YESNOCANCEL | MB_DEFBUTTON3, {IDYES, IDNO, IDCANCEL}, IDCANCEL},
                      // A default beyond the buttons falls back to the first one.
                      ButtonCase{MB_YESNO | MB_DEFBUTTON3, {IDYES, IDNO}, IDYES},
                      ButtonCase{MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}, IDABORT},
                      ButtonCase{MB_RETRYCANCEL, {IDRETRY, IDCANCEL}, IDRETRY},
                      ButtonCase{MB_CANCELTRYCONTINUE | MB_DEFBUTTON2, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}, IDTRYAGAIN},
                      // An unknown button set shows OK.
                      ButtonCase{0x0000000F, {IDOK}, IDOK}));

TEST_F(MessageBoxTest, WithoutDisplayAnswersTheDefaultAndWritesTheTextToStderr)
{
    // This case needs a process without any Qt application object, so it is skipped when one
    // already exists.
    if (QCoreApplication::instance())
        GTEST_SKIP() << "another test left an application behind";
    EXPECT_FALSE(CanShowDialogs());
    ::testing::internal::CaptureStderr();
    int answer = MessageBox(nullptr, "Save the label?", "KavexDesigner", MB_YESNO | MB_DEFBUTTON2);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, IDNO);
    EXPECT_NE(err.find("KavexDesigner: Save the label?"), std::string::npos) << err;
}

TEST_F(MessageBoxTest, OffscreenApplicationCountsAsNoDisplay)
{
    std::unique_ptr<QApplication> app;
    if (!QCoreApplication::instance()) {
        // QApplication keeps references to argc and argv for its whole lifetime, hence the static
        // storage.
        static int argc = 1;
        static char name[] = "test";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
    }
    // The run has to select Qt's offscreen platform, for instance through QT_QPA_PLATFORM; on
    // another platform the test stops here, before a box could open.
    ASSERT_EQ(QGuiApplication::platformName(), "offscreen");
    EXPECT_FALSE(CanShowDialogs());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxW(nullptr, u"Text", u"Caption", MB_OKCANCEL), IDOK);
    ::testing::internal::GetCapturedStderr();
}

TEST_F(MessageBoxTest, HookStandsInForTheUser)
{
    std::vector<TMessageBoxRecord> seen;
    // Captured by reference, so changing it later changes what the installed hook answers.
    int reply = IDNO;
    SetMessageBoxHook([&](const TMessageBoxRecord& r) {
        seen.push_back(r);
        return reply;
    });
    EXPECT_EQ(MessageBox(LongToHwnd(42), "Delete?", "Caption", MB_YESNO), IDNO);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].owner, LongToHwnd(42));
    EXPECT_EQ(seen[0].text, u"Delete?");
    EXPECT_EQ(seen[0].caption, u"Caption");
    EXPECT_EQ(seen[0].type, MB_YESNO);

    // An answer that is not one of the buttons counts as the default button.
    reply = IDCANCEL;
    // IDCANCEL is not among Yes and No, so the second button, IDNO, is the answer.
    EXPECT_EQ(MessageBox(nullptr, "Delete?", nullptr, MB_YESNO | MB_DEFBUTTON2), IDNO);
    // A null caption reaches the hook as "Error".
    EXPECT_EQ(seen.back().caption, u"Error");
}

TEST_F(MessageBoxTest, SuppressedBoxesReachNobodyAndAnswerTheirDefault)
{
    bool called = false;
    SetMessageBoxHook([&](const TMessageBoxRecord&) {
        called = true;
        return IDCANCEL;
    });
    SetMessageBoxesSuppressed(true);
    EXPECT_TRUE(MessageBoxesSuppressed());
    ::testing::internal::CaptureStderr();
    // The hook would answer IDCANCEL, so IDOK can only be the default of the box.
    EXPECT_EQ(MessageBox(nullptr, "Text", "Caption", MB_OKCANCEL), IDOK);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(called);
    EXPECT_NE(err.find("Caption: Text"), std::string::npos);
}

TEST(WindowHandles, SurviveTheTripThroughAutomationIntegers)
{
    // The large value and the negative one show that widening to a handle and narrowing back loses
    // neither high bits nor the sign.
    for (int32_t v : {0, 1, 0x7FFF0001, -5})
        EXPECT_EQ(HandleToLong(LongToHwnd(v)), v);
    EXPECT_EQ(LongToHwnd(0), nullptr);
}

} // namespace

}  // namespace message_box_test
