#include "designer/model/services/TExtLumoError.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace t_ext_lumo_error_test {

namespace {

TEST(TExtLumoError, EleventhEntryOfEachKindIsRefusedAndEarlierOnesStay)
{
    TExtLumoError list;
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(list.AddCode(1000 + i, TLumoContents(std::to_string(i))), 0);
        EXPECT_EQ(list.AddMessage(TLumoContents("text"), TLumoContents("source")), 0);
    }
    EXPECT_EQ(list.AddCode(2000, "eleventh"), -1);
    EXPECT_EQ(list.AddMessage("eleventh", ""), -1);
    EXPECT_EQ(list.GetCodeCount(), 10);
    EXPECT_EQ(list.GetCount(), 10);
    int32_t code = 0;
    TLumoContents text;
    EXPECT_EQ(list.GetEntry(code, text, 9), 0);
    EXPECT_EQ(code, 1009);
    EXPECT_EQ(text, TLumoContents("9"));
}

struct EntryCase {
    int n;
    int result;
};

class TExtLumoErrorBounds : public ::testing::TestWithParam<EntryCase> {};

// Two code entries and one text entry are held.
TEST_P(TExtLumoErrorBounds, EntriesOutsideTheCountAnswerMinusOneAndEmptyTexts)
{
    TExtLumoError list;
    list.AddCode(1095, "A");
    list.AddCode(15004, "B");
    list.AddMessage("T", "S");
    const EntryCase& c = GetParam();

    int32_t code = 77;
    TLumoContents text("old");
    EXPECT_EQ(list.GetEntry(code, text, c.n), c.result);
    if (c.result < 0) {
        EXPECT_EQ(code, -1);
        EXPECT_TRUE(text.empty());
    } else {
        EXPECT_EQ(code, c.n == 0 ? 1095 : 15004);
    }

    TLumoContents t("old"), s("old");
    int textResult = list.GetTextEntry(c.n, t, s);
    EXPECT_EQ(textResult, c.n == 0 ? 0 : -1);
    if (textResult < 0) {
        EXPECT_TRUE(t.empty());
        EXPECT_TRUE(s.empty());
    } else {
        EXPECT_EQ(t, TLumoContents("T"));
        EXPECT_EQ(s, TLumoContents("S"));
    }
}

INSTANTIATE_TEST_SUITE_P(Indexes, TExtLumoErrorBounds,
                         ::testing::Values(EntryCase{0, 0}, EntryCase{1, 0}, EntryCase{2, -1}, EntryCase{10, -1},
                                           EntryCase{-1, -1}));

TEST(TExtLumoError, ResetEmptiesEntriesButKeepsCountsAndClearEmptiesAll)
{
    TExtLumoError list;
    list.AddCode(1095, "A");
    list.AddMessage("T", "S");
    list.Reset();
    EXPECT_EQ(list.GetCodeCount(), 1);
    int32_t code = -5;
    TLumoContents text;
    EXPECT_EQ(list.GetEntry(code, text, 0), 0);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(text.empty());

    list.Clear();
    EXPECT_EQ(list.GetCodeCount(), 0);
    EXPECT_EQ(list.GetCount(), 0);
    list.Clear();  // on an empty list: nothing
    EXPECT_EQ(list.AddCode(1, "again"), 0);
}

// Details that an action collected and did not show are dropped when the
// action ends; a later action starts with an empty list and all ten places.
TEST(TExtLumoErrorActions, DetailsOfAnEndedActionAreDropped)
{
    TExtLumoError list;
    for (int i = 0; i < 10; ++i)
        list.AddCode(1095, "stale");
    list.AddMessage("stale text", "");
    TExtLumoError::EndOfAction();

    EXPECT_EQ(list.GetCodeCount(), 0);
    EXPECT_EQ(list.GetCount(), 0);
    int32_t code = 0;
    TLumoContents text;
    EXPECT_EQ(list.GetEntry(code, text, 0), -1);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(list.AddCode(15001 + i, "fresh"), 0);
    EXPECT_EQ(list.GetEntry(code, text, 0), 0);
    EXPECT_EQ(code, 15001);
    EXPECT_EQ(text, TLumoContents("fresh"));
}

TEST(TExtLumoErrorActions, DetailsCollectedInTheCurrentActionStay)
{
    TExtLumoError list;
    TExtLumoError::EndOfAction();
    list.AddCode(1095, "a");
    list.AddMessage("b", "");
    // Several reads and adds within one action see everything collected.
    EXPECT_EQ(list.GetCodeCount(), 1);
    list.AddCode(1130, "c");
    EXPECT_EQ(list.GetCodeCount(), 2);
    EXPECT_EQ(list.GetCount(), 1);
}

TEST(TExtLumoErrorActions, GlobalListIsOneInstance)
{
    EXPECT_EQ(&ExtLumoError(), &ExtLumoError());
}

// The outermost message loop ends an action each time it falls idle; nested
// loops (message boxes, modal dialogs) do not.
TEST(TExtLumoErrorActions, IdleMessageLoopEndsTheAction)
{
    if (!QCoreApplication::instance()) {
        EXPECT_FALSE(ExpireErrorDetailsWhenIdle());
    }
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "test";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    ASSERT_TRUE(ExpireErrorDetailsWhenIdle());
    ASSERT_TRUE(ExpireErrorDetailsWhenIdle());  // a second call changes nothing

    TExtLumoError& list = ExtLumoError();
    list.Clear();
    int countInNestedLoop = -1;
    QTimer::singleShot(0, [&] {
        // A user command: collects a detail, then runs a modal loop that
        // waits for the user.
        list.AddCode(1095, "collected");
        QEventLoop modal;
        QTimer::singleShot(20, &modal, &QEventLoop::quit);
        modal.exec();
        countInNestedLoop = list.GetCodeCount();
        // The command ends without a message; the main loop then idles.
        QTimer::singleShot(20, qApp, &QCoreApplication::quit);
    });
    QCoreApplication::exec();
    EXPECT_EQ(countInNestedLoop, 1);
    EXPECT_EQ(list.GetCodeCount(), 0);
}

} // namespace

}  // namespace t_ext_lumo_error_test
