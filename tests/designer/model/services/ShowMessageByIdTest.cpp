/*
 * Checks how ShowMessageById turns a message number, the collected details and an optional answer
 * variable into calls on the error-handler server, and what it leaves behind in the LastError
 * globals. Most tests register fakes under the server's class names; their calls land in the
 * fixture's log and are picked out by dispatch number. The last group runs on MessageRouteFixture
 * and looks at the resulting message boxes instead. The bound server, the detail list and
 * SilentMode outlive a single message, so the fixture resets them between tests.
 */
#include "designer/model/services/Messages.h"

#include "components/llog/LLogServer.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/ShowHelp.h"
#include "platform/win/codepage/CodePage.h"
#include "tests/designer/MessageRouteTestSupport.h"
#include "tests/designer/model/ShellWindowsDouble.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace show_message_by_id_test {

namespace {

// ---------------------------------------------------------------- test doubles
// A recording stand-in for the error-handler server and its silent object.

struct Call {
    int dispid;
    int kind;
    // Copies taken on entry, so a by-reference argument shows the value the caller passed in, not
    // the answer written later.
    std::vector<TAutoValue> args;
};

// Holds what the handler stored for the last silent message and gives it back on request. Any call
// other than the three read-outs throws, so an unexpected set-up call on this object makes the
// test fail.
class FakeSilent : public TAutoObject {
public:
    int32_t number = 0;
    std::u16string text;
    std::u16string detail;

    TAutoValue Invoke(int dispid, int, const std::vector<TAutoValue*>& args) override
    {
        if (dispid == 201)
            return TAutoValue::FromI4(number);
        // The string comes back through the first argument, which must arrive empty, and the
        // second must be 1; 206 reads the text and 207 the detail.
        if ((dispid == 206 || dispid == 207) && args.size() == 2 && args[0]->bstr.empty() && args[1]->i4 == 1) {
            args[0]->bstr = dispid == 206 ? text : detail;
            return TAutoValue();
        }
        throw TXAuto(DISP_E_MEMBERNOTFOUND, "unexpected call");
    }
};

class FakeHandler : public TAutoObject {
public:
    // Both pointers lead into the fixture. The reply is read at each message, so a test may change
    // it after the class is registered.
    std::vector<Call>* log = nullptr;
    const int32_t* reply = nullptr;

    TAutoValue Invoke(int dispid, int kind, const std::vector<TAutoValue*>& args) override
    {
        Call c{dispid, kind, {}};
        for (TAutoValue* a : args)
            c.args.push_back(a ? *a : TAutoValue());
        log->push_back(c);
        // 203 shows the message. Its arguments are the owner window, number, parameter text,
        // joined details, silent object, one that the tests expect to have no object, and the
        // answer by reference.
        if (dispid == 203) {
            // Without a silent object the cast gives null and nothing is stored. With one, message
            // 1021 leaves the text "text of 1021" for the caller to read back.
            if (auto silent = std::dynamic_pointer_cast<FakeSilent>(args.at(4)->dispatch)) {
                silent->number = args[1]->i4;
                silent->text = u"text of " + Utf8ToWide(std::to_string(args[1]->i4));
                silent->detail = args[3]->bstr;
            }
            args.at(6)->i4 = *reply;
            // 77 differs from the answer in argument 6, so a test can tell the return value from
            // the user's choice.
            return TAutoValue::FromI4(77);
        }
        return TAutoValue::FromI4(0);
    }
};

class ShowMessageByIdTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterFakes();
        ExtLumoError().Clear();
        LastErrorNumber = 0;
        LastErrorText.clear();
        LastErrorDetail.clear();
    }
    // The handler stays bound after a message and points at this fixture's log and reply, so it
    // has to be released before they go. The registered factory captures the fixture as well and
    // is removed for the same reason.
    void TearDown() override
    {
        ReleaseErrorHandler();
        ReleaseSilentError();
        UnregisterAutoClass("LLog5.ErrorHandler");
        UnregisterAutoClass("LLog5.SilentError");
        SilentMode = false;
        ExtLumoError().Clear();
    }

    void RegisterFakes()
    {
        RegisterAutoClass("LLog5.ErrorHandler", [this] {
            auto h = std::make_shared<FakeHandler>();
            h->log = &log;
            h->reply = &reply;
            return h;
        });
        RegisterAutoClass("LLog5.SilentError", [] { return std::make_shared<FakeSilent>(); });
    }

    // Gives the matching calls in the order they were made, over the whole test and not just the
    // last message.
    std::vector<Call> CallsOf(int dispid) const
    {
        std::vector<Call> r;
        for (const Call& c : log)
            if (c.dispid == dispid)
                r.push_back(c);
        return r;
    }
    // The ShowMessage call of the last message.
    Call LastShow() const
    {
        std::vector<Call> shows = CallsOf(203);
        // With no message logged, seven default arguments stand in, so that indexes up to 6 stay
        // valid and the expectation fails instead of the access.
        return shows.empty() ? Call{0, 0, std::vector<TAutoValue>(7)} : shows.back();
    }

    std::vector<Call> log;
    int32_t reply = MSG_ANSWER_YES;
};

TEST_F(ShowMessageByIdTest, ElevenCodesReachTheServerAsTen)
{
    // The list takes ten codes, each answered with 0; the eleventh is refused with -1 and never
    // reaches the server. Each accepted code travels in its own 205 call, number first and
    // contents second.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(ExtLumoError().AddCode(15000 + i, TLumoContents(std::to_string(500 + i))), 0);
    EXPECT_EQ(ExtLumoError().AddCode(16000, "eleventh"), -1);
    ShowMessageById(nullptr, 1021);
    std::vector<Call> codes = CallsOf(205);
    ASSERT_EQ(codes.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(codes[i].args[0].i4, 15000 + i);
        EXPECT_EQ(codes[i].args[1].bstr, Utf8ToWide(std::to_string(500 + i)));
    }
}

struct JoinCase {
    bool silent;
    std::vector<const char*> texts;
    std::u16string details;
};

// The fixture is already a gtest Test, so the parameter comes in through WithParamInterface and
// not through TestWithParam.
class DetailJoining : public ShowMessageByIdTest, public ::testing::WithParamInterface<JoinCase> {};

TEST_P(DetailJoining, MessageTextsAreJoinedAndSourcesStayBehind)
{
    const JoinCase& c = GetParam();
    SilentMode = c.silent;
    for (const char* t : c.texts)
        ExtLumoError().AddMessage(t, "Stock Management Module");
    ShowMessageById(nullptr, 1160);
    Call show = LastShow();
    EXPECT_EQ(show.args[3].bstr, c.details);
    // The silent object is handed over only in silent mode.
    EXPECT_EQ(show.args[4].dispatch != nullptr, c.silent);
    EXPECT_EQ(show.args[5].dispatch, nullptr);
}

// Outside silent mode the texts run together without a separator, "one" and "two" giving "onetwo".
// In silent mode CR LF stands between them, with none after the last.
INSTANTIATE_TEST_SUITE_P(
    Modes, DetailJoining,
    ::testing::Values(JoinCase{false, {}, u""}, JoinCase{false, {"one"}, u"one"},
                      JoinCase{false, {"one", "two"}, u"onetwo"}, JoinCase{true, {}, u""},
                      JoinCase{true, {"one"}, u"one"}, JoinCase{true, {"one", "two", "three"}, u"one\r\ntwo\r\nthree"}));

TEST_F(ShowMessageByIdTest, ListIsEmptyAfterAMessageSoTheNextCarriesNoDetails)
{
    ExtLumoError().AddCode(1095, "Price");
    ExtLumoError().AddMessage("library text", "");
    ShowMessageById(nullptr, 1022);
    EXPECT_EQ(ExtLumoError().GetCodeCount(), 0);
    EXPECT_EQ(ExtLumoError().GetCount(), 0);

    // The log still holds the 205 call of the first message, so the count is compared with its
    // earlier value and not with zero.
    size_t codesBefore = CallsOf(205).size();
    ShowMessageById(nullptr, 1023);
    EXPECT_EQ(CallsOf(205).size(), codesBefore);
    EXPECT_EQ(LastShow().args[3].bstr, u"");
}

TEST_F(ShowMessageByIdTest, AnswerVariableIsOptional)
{
    // Server reply NO, preset CANCEL and the fixture's default YES all differ, so each value seen
    // below can have come from one place only.
    reply = MSG_ANSWER_NO;
    EXPECT_EQ(ShowMessageById(nullptr, 1025), 77);  // the server's result
    Call show = LastShow();
    EXPECT_EQ(show.args[6].type, TAutoValue::I4);  // a valid by-reference answer all the same

    int32_t answer = MSG_ANSWER_CANCEL;
    ShowMessageById(nullptr, 1025, &answer, "LabelName=a.lbl");
    EXPECT_EQ(LastShow().args[6].i4, MSG_ANSWER_CANCEL);  // the preset reaches the server
    EXPECT_EQ(answer, MSG_ANSWER_NO);
    EXPECT_EQ(LastShow().args[2].bstr, u"LabelName=a.lbl");
}

struct NumberCase {
    int32_t given;
    int32_t sent;
};

class MessageNumbers : public ShowMessageByIdTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(MessageNumbers, OnlyMinusTwoIsTranslated)
{
    ShowMessageById(nullptr, GetParam().given);
    EXPECT_EQ(LastShow().args[1].i4, GetParam().sent);
}

// -2 is sent as 91083, while its neighbours -1 and 0 and the ordinary numbers go through
// unchanged.
INSTANTIATE_TEST_SUITE_P(Numbers, MessageNumbers,
                         ::testing::Values(NumberCase{-2, 91083}, NumberCase{-1, -1}, NumberCase{0, 0},
                                           NumberCase{91083, 91083}, NumberCase{180123, 180123}));

TEST_F(ShowMessageByIdTest, ServerIsSetUpOnceAndResetBeforeEveryMessage)
{
    CurrentLanguageId = 4;
    std::strcpy(HtmlHelpFileName, "/opt/kavex/kdGER.chm");
    ShowMessageById(nullptr, 1);
    ShowMessageById(nullptr, 2);
    std::vector<int> order;
    for (const Call& c : log)
        if (c.dispid != 205)
            order.push_back(c.dispid);
    // 201 and 206 run once, when the server is bound; after that each message is a 204 reset
    // followed by the 203 call.
    EXPECT_EQ(order, (std::vector<int>{201, 206, 204, 203, 204, 203}));
    Call init = CallsOf(201).at(0);
    EXPECT_EQ(init.args[0].i4, 6);
    EXPECT_EQ(init.args[1].i4, 4);
    EXPECT_EQ(init.args[2].bstr, u"/opt/kavex/kdGER.chm");
    EXPECT_EQ(CallsOf(206).at(0).args[0].i4, 3);
    // TearDown does not restore these two globals, so the test does it itself.
    CurrentLanguageId = 1;
    HtmlHelpFileName[0] = '\0';
}

TEST_F(ShowMessageByIdTest, SilentModeKeepsTheLastErrorFromTheSilentObject)
{
    SilentMode = true;
    EXPECT_TRUE(MessageBoxesSuppressed());
    ExtLumoError().AddMessage("first", "");
    ExtLumoError().AddMessage("second", "");
    int32_t answer = 0;
    ShowMessageById(nullptr, -2, &answer);
    // -2 is translated before the call, so the fake stores 91083 in the silent object, and the
    // LastError values are then read back from there.
    EXPECT_EQ(LastErrorNumber, 91083);
    EXPECT_EQ(LastErrorText, "text of 91083");
    EXPECT_EQ(LastErrorDetail, "first\r\nsecond");
    EXPECT_EQ(answer, MSG_ANSWER_YES);
    // The silent object is bound once, without any set-up call.
    ShowMessageById(nullptr, 1021);
    EXPECT_EQ(LastErrorNumber, 1021);
    // The log spans both messages, so a single 201 shows that the second one reused the bound
    // server.
    EXPECT_EQ(CallsOf(201).size(), 1u);
    SilentMode = false;
    EXPECT_FALSE(MessageBoxesSuppressed());
}

TEST_F(ShowMessageByIdTest, OwnerDefaultsToTheMainWindowAndTheActiveChildIsGivenBack)
{
    // Without a route: no owner, nothing activated.
    ShowMessageById(nullptr, 1);
    EXPECT_EQ(LastShow().args[0].i4, 0);

    // The double serves as the route for as long as it exists, here to the end of the test.
    TShellWindowsDouble shell;
    shell.Main = LongToHwnd(100);
    shell.Active = LongToHwnd(200);
    ShowMessageById(nullptr, 1);
    EXPECT_EQ(LastShow().args[0].i4, 100);
    ShowMessageById(LongToHwnd(300), 1);
    EXPECT_EQ(LastShow().args[0].i4, 300);
    // One entry for each of the two messages sent while the double stood; an explicit owner makes
    // no difference to which child is activated again.
    EXPECT_EQ(shell.Activated, (std::vector<HWND>{LongToHwnd(200), LongToHwnd(200)}));

    ActivateMdiChild(nullptr);  // no child: nothing
    EXPECT_EQ(shell.Activated.size(), 2u);

    // A route made while another stands takes its place until it goes, even
    // when the earlier one goes first.
    {
        auto first = std::make_unique<TShellWindowsDouble>();
        first->Main = LongToHwnd(400);
        TShellWindowsDouble second;
        second.Main = LongToHwnd(500);
        first.reset();
        EXPECT_EQ(MainWindowHandle(), LongToHwnd(500));
    }
    // With both inner routes gone, the outer double answers again.
    EXPECT_EQ(MainWindowHandle(), LongToHwnd(100));
}

TEST_F(ShowMessageByIdTest, MissingServerRaisesAndKeepsTheDetails)
{
    UnregisterAutoClass("LLog5.ErrorHandler");
    TShellWindowsDouble shell;
    shell.Active = LongToHwnd(200);

    ExtLumoError().AddCode(1095, "Price");
    try {
        ShowMessageById(nullptr, 1021);
        // FAIL returns from the test and does not throw, so the handler below sees only what
        // ShowMessageById raises.
        FAIL() << "no error raised";
    } catch (const TXAuto& e) {
        EXPECT_EQ(e.Code(), REGDB_E_CLASSNOTREG);
    }
    // The failure comes before the list is emptied and before any child is activated, so the code
    // is still there for the next message.
    EXPECT_EQ(ExtLumoError().GetCodeCount(), 1);
    EXPECT_TRUE(shell.Activated.empty());

    // Once the server is there, the next message binds it and carries the details.
    RegisterFakes();
    ShowMessageById(nullptr, 1021);
    EXPECT_EQ(CallsOf(201).size(), 1u);
    EXPECT_EQ(CallsOf(205).size(), 1u);
    EXPECT_EQ(shell.Activated, std::vector<HWND>{LongToHwnd(200)});
}

// Details that an action added and then abandoned without a message do not
// appear under the message of a later action.
TEST_F(ShowMessageByIdTest, AbandonedDetailsDoNotLeakIntoTheNextMessage)
{
    ExtLumoError().AddCode(1095, "abandoned");
    ExtLumoError().AddMessage("abandoned text", "");
    // Ends the action on the shared list: what was collected up to here no longer goes out with a
    // later message.
    TExtLumoError::EndOfAction();

    ExtLumoError().AddCode(15030, "FileName=a.png");
    ShowMessageById(nullptr, 1064);
    std::vector<Call> codes = CallsOf(205);
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(codes[0].args[0].i4, 15030);
    EXPECT_EQ(LastShow().args[3].bstr, u"");

    // Also when the later message brings no details of its own.
    ExtLumoError().AddCode(1095, "abandoned again");
    TExtLumoError::EndOfAction();
    ShowMessageById(nullptr, 32504);
    // The one call is still that of message 1064, so the second abandoned code was never sent.
    EXPECT_EQ(CallsOf(205).size(), 1u);
}

// Runs without the fixture, so it must leave the flag false itself. It also expects to find it
// false, which relies on other tests resetting it.
TEST(SilentModeFlag, ReadsAndAssignsLikeABoolAndSuppressesBoxes)
{
    EXPECT_FALSE(SilentMode);
    SilentMode = true;
    EXPECT_TRUE(SilentMode);
    EXPECT_TRUE(MessageBoxesSuppressed());
    SilentMode = false;
    EXPECT_FALSE(SilentMode);
    EXPECT_FALSE(MessageBoxesSuppressed());
    EXPECT_EQ(sizeof(TSilentModeFlag), 1u);
}

// ---------------------------------------------------------------- with the stand-in server

class MessagesWithServer : public designertest::MessageRouteFixture {
protected:
    MessagesWithServer()
        : MessageRouteFixture("4711=Replace %s?\n1095=Variable:\n15004=Wrong length:\n", "4711=YESNO,NO\n", IDYES)
    {
    }
};

TEST_F(MessagesWithServer, MessageIsShownWithItsDetailsAndTheButtonComesBack)
{
    ExtLumoError().AddCode(1095, "'Price'");
    ExtLumoError().AddMessage("Library: file locked.", "lopen");
    int32_t answer = MSG_ANSWER_CANCEL;
    ShowMessageById(nullptr, 4711, &answer, "a.lbl");
    ASSERT_EQ(boxes.size(), 1u);
    // The parameter replaces %s, a blank line follows, then the library text, and last each code
    // as its own text from the table with its contents below.
    EXPECT_EQ(boxes[0].text, u"Replace a.lbl?\n\nLibrary: file locked.\nVariable:\n'Price'");
    // The type also carries other flags, so only the button bits are compared.
    EXPECT_EQ(boxes[0].type & MB_TYPEMASK, MB_YESNO);
    EXPECT_EQ(answer, MSG_ANSWER_YES);
}

TEST_F(MessagesWithServer, SilentModeShowsNothingAndKeepsTheLastError)
{
    SilentMode = true;
    ExtLumoError().AddCode(15004, "Length=5");
    ExtLumoError().AddMessage("one", "");
    ExtLumoError().AddMessage("two", "");
    int32_t answer = 0;
    ShowMessageById(nullptr, 4711, &answer, "b.lbl");
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(answer, MSG_ANSWER_NO);  // the message's default answer
    EXPECT_EQ(LastErrorNumber, 4711);
    EXPECT_EQ(LastErrorText, "Replace b.lbl?");
    // Two separators meet here: the library messages are joined with CR LF, while the code's text
    // and its contents are each added after a plain line feed.
    EXPECT_EQ(LastErrorDetail, "one\r\ntwo\nWrong length:\nLength=5");

    // A plain message box in silent mode is suppressed as well.
    ::testing::internal::CaptureStderr();
    // IDOK comes back without a box, although a shown one would be answered with IDYES.
    EXPECT_EQ(MessageBox(nullptr, "Unknown Limitation", "Error", MB_OKCANCEL), IDOK);
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MessagesWithServer, UnknownMessageNumberStillShowsSomething)
{
    ShowMessageById(nullptr, 123456);
    ASSERT_EQ(boxes.size(), 1u);
    // 123456 is in neither table, so the text is built from the number itself and the box has just
    // an OK button.
    EXPECT_EQ(boxes[0].text, u"Message 123456.");
    EXPECT_EQ(boxes[0].type & MB_TYPEMASK, MB_OK);
}

} // namespace

}  // namespace show_message_by_id_test
