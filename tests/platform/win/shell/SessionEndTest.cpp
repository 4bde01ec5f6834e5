/*
 * Checks how the program answers the end of a desktop session and how it asks to be restarted
 * afterwards. Handlers are asked through QuerySessionEnd, and a restart is kept as a command that
 * RegisterApplicationRestart sets. CommitSessionEnd joins the two: it passes the restart command
 * and a hint to the session manager, then asks the handlers with flags that depend on the
 * registration and on whether interaction is granted. Handlers and registration outlive a test, so
 * they are removed at its end.
 */
#include "platform/win/shell/SessionEnd.h"

#include "platform/win/folders/Folders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace session_end_test {

namespace {

// Registers handlers that log their calls, and removes them afterwards.
class SessionEndTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The handlers hold a pointer to this fixture and must be gone before it is destroyed. An
        // id that a test has already removed does no harm; the call just returns false.
        for (int id : ids)
            RemoveSessionEndHandler(id);
    }
    int Add(const std::string& name, bool answer)
    {
        // Each call is logged as name and flags in decimal, so "frame:1" means that frame was
        // asked with ENDSESSION_CLOSEAPP.
        int id = AddSessionEndHandler([this, name, answer](DWORD flags) {
            calls.push_back(name + ":" + std::to_string(flags));
            return answer;
        });
        ids.push_back(id);
        return id;
    }

    std::vector<int> ids;
    std::vector<std::string> calls;
};

TEST_F(SessionEndTest, WithoutHandlersTheSessionMayEnd)
{
    EXPECT_TRUE(QuerySessionEnd(ENDSESSION_LOGOFF));
    // A null handler is not registered; the answer 0 is not a usable id.
    EXPECT_EQ(AddSessionEndHandler(nullptr), 0);
}

TEST_F(SessionEndTest, EveryHandlerIsAskedInOrderAndOneRefusalKeepsTheSession)
{
    int first = Add("frame", true);
    int second = Add("documents", false);
    Add("log", true);
    EXPECT_GT(first, 0);
    EXPECT_NE(first, second);

    EXPECT_FALSE(QuerySessionEnd(ENDSESSION_CLOSEAPP));
    // The refusal of "documents" decides the result but does not end the round: "log" is still
    // asked after it.
    EXPECT_EQ(calls, (std::vector<std::string>{"frame:1", "documents:1", "log:1"}));

    calls.clear();
    EXPECT_TRUE(RemoveSessionEndHandler(second));
    EXPECT_FALSE(RemoveSessionEndHandler(second));
    EXPECT_TRUE(QuerySessionEnd(ENDSESSION_LOGOFF));
    // ENDSESSION_LOGOFF is 0x80000000, which is 2147483648 as an unsigned number.
    EXPECT_EQ(calls, (std::vector<std::string>{"frame:2147483648", "log:2147483648"}));
}

TEST_F(SessionEndTest, AHandlerMayRemoveOthersOrAddOneWhileAsked)
{
    // Both ids are captured by reference, because they are known only after the first handler has
    // been registered.
    int later = 0;
    int added = 0;
    ids.push_back(AddSessionEndHandler([&](DWORD) {
        calls.push_back("first");
        RemoveSessionEndHandler(later);
        // Without this check every further query would register one more handler.
        if (!added) {
            added = AddSessionEndHandler([&](DWORD) {
                calls.push_back("added");
                return true;
            });
            ids.push_back(added);
        }
        return true;
    }));
    later = Add("later", true);

    EXPECT_TRUE(QuerySessionEnd(ENDSESSION_LOGOFF));
    // "later" was registered when the round began, yet it is not called once removed. The handler
    // added during the round has to wait for the next one.
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    calls.clear();
    EXPECT_TRUE(QuerySessionEnd(ENDSESSION_LOGOFF));
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "added"}));
}

// ---------------------------------------------------------------- restart registration

class RestartRegistration : public ::testing::Test {
protected:
    void TearDown() override { UnregisterApplicationRestart(); }
};

TEST_F(RestartRegistration, GivesTheSessionManagerTheProgramAndItsArguments)
{
    EXPECT_TRUE(RestartCommand().empty());
    // The blank at the end of the arguments yields no empty item.
    EXPECT_EQ(RegisterApplicationRestart(u"/restartmanager ", RESTART_NO_CRASH | RESTART_NO_HANG), 0);
    EXPECT_EQ(RestartCommand(), (std::vector<std::string>{ProgramFilePath(), "/restartmanager"}));
    // A later registration replaces it; quotes group blanks.
    EXPECT_EQ(RegisterApplicationRestart(u"-x \"my jobs/a b.job\"  /dde", 0), 0);
    EXPECT_EQ(RestartCommand(), (std::vector<std::string>{ProgramFilePath(), "-x", "my jobs/a b.job", "/dde"}));
    EXPECT_EQ(RegisterApplicationRestart(nullptr, 0), 0);
    // Null arguments still register a restart, with the program path as the whole command.
    EXPECT_EQ(RestartCommand(), std::vector<std::string>{ProgramFilePath()});
    EXPECT_EQ(UnregisterApplicationRestart(), 0);
    EXPECT_TRUE(RestartCommand().empty());
}

TEST_F(RestartRegistration, RefusesWhatWindowsRefusesAndKeepsTheEarlierOne)
{
    ASSERT_EQ(RegisterApplicationRestart(u"/restartmanager", RESTART_NO_CRASH), 0);
    // Exactly RESTART_MAX_CMD_LINE characters are accepted further down; one more is refused.
    const std::u16string longest(RESTART_MAX_CMD_LINE, u'a');
    EXPECT_EQ(RegisterApplicationRestart((longest + u"a").c_str(), 0), E_INVALIDARG);
    // 0x10 lies outside the four RESTART_NO_ flags, which take the values 1, 2, 4 and 8.
    EXPECT_EQ(RegisterApplicationRestart(u"/other", 0x10), E_INVALIDARG);
    // Neither refused call has replaced the registration made at the start.
    EXPECT_EQ(RestartCommand(), (std::vector<std::string>{ProgramFilePath(), "/restartmanager"}));
    EXPECT_EQ(RegisterApplicationRestart(longest.c_str(), 0), 0);
    // No restart after a reboot: the end of a session restarts nothing.
    EXPECT_EQ(RegisterApplicationRestart(u"/restartmanager", RESTART_NO_REBOOT), 0);
    // The registration succeeds, but it yields no command to hand to the session manager.
    EXPECT_TRUE(RestartCommand().empty());
}

// ---------------------------------------------------------------- the session manager's request

// Stands in for the desktop's session manager: records what it is told and
// grants interaction as set.
class TFakeSessionManager : public TSessionManagerRequest {
public:
    explicit TFakeSessionManager(bool grantsInteraction) : grants(grantsInteraction) {}
    bool AllowsInteraction() override
    {
        ++interactionAsked;
        return grants;
    }
    void Release() override { ++released; }
    void Cancel() override { ++cancelled; }
    void SetRestartCommand(const std::vector<std::string>& c) override { command = c; }
    void SetRestartHint(TRestartHint h) override { hint = h; }

    bool grants;
    int interactionAsked = 0, released = 0, cancelled = 0;
    std::vector<std::string> command;
    // As this is also the starting value, a test that expects IfRunning shows that the hint was
    // not changed to something else, not that it was set.
    TRestartHint hint = TRestartHint::IfRunning;  // Qt's default
};

struct CommitCase {
    // Also becomes the last part of the test's name, where GoogleTest accepts letters, digits and
    // underscores.
    const char* name;
    bool registered;        // a restart is registered
    bool grants;            // the session manager lets the program ask
    bool handlerAnswer;     // what the one handler answers
    DWORD flags;            // the flags the handler is asked with
    // The expected result of CommitSessionEnd.
    bool mayEnd;
    int cancelled;
    TRestartHint hint;
};

// GoogleTest finds this by its name and parameter types and uses it to print the case in messages,
// in place of the raw bytes of the struct.
void PrintTo(const CommitCase& c, std::ostream* os)
{
    *os << c.name;
}

class SessionCommit : public ::testing::TestWithParam<CommitCase> {
protected:
    void TearDown() override
    {
        RemoveSessionEndHandler(id);
        UnregisterApplicationRestart();
    }
    // TearDown runs even when the test stops before it adds a handler; 0 is never the id of a
    // registered one.
    int id = 0;
};

TEST_P(SessionCommit, TellsTheRestartAndAsksWithTheFlagsOfTheEnd)
{
    const CommitCase& c = GetParam();
    if (c.registered) {
        ASSERT_EQ(RegisterApplicationRestart(u"/restartmanager ", RESTART_NO_CRASH | RESTART_NO_HANG), 0);
    }
    std::vector<DWORD> asked;
    // The handler refers to locals of this test. TearDown removes it before another test can ask.
    id = AddSessionEndHandler([&](DWORD flags) {
        asked.push_back(flags);
        return c.handlerAnswer;
    });
    TFakeSessionManager manager(c.grants);
    DWORD used = 0;
    EXPECT_EQ(CommitSessionEnd(manager, &used), c.mayEnd);
    EXPECT_EQ(used, c.flags);
    // One entry means that the handler was asked a single time, with the same flags that are
    // reported in used.
    EXPECT_EQ(asked, std::vector<DWORD>{c.flags});
    EXPECT_EQ(manager.hint, c.hint);
    EXPECT_EQ(manager.cancelled, c.cancelled);
    if (c.registered) {
        EXPECT_EQ(manager.command, (std::vector<std::string>{ProgramFilePath(), "/restartmanager"}));
        EXPECT_EQ(manager.interactionAsked, 0);  // nothing to ask: the work is kept
    } else {
        EXPECT_TRUE(manager.command.empty());
        EXPECT_EQ(manager.interactionAsked, 1);
        // Interaction is given back only where it was granted; after a refusal there is nothing to
        // release.
        EXPECT_EQ(manager.released, c.grants ? 1 : 0);
    }
}

constexpr DWORD CloseApp = DWORD(ENDSESSION_CLOSEAPP);
constexpr DWORD Logoff = DWORD(ENDSESSION_LOGOFF);
// Combines two bits: 0x80000000 and 0x40000000 give 0xC0000000.
constexpr DWORD Critical = DWORD(ENDSESSION_LOGOFF | ENDSESSION_CRITICAL);

// A registered restart asks with CloseApp. Without one, the grant of interaction decides between
// Logoff and Critical. In the last row the handler refuses and the result is false, but cancelled
// stays 0, since the end may be cancelled only with interaction.
INSTANTIATE_TEST_SUITE_P(
    Table, SessionCommit,
    ::testing::Values(
        CommitCase{"RestartKeepsTheWork", true, true, true, CloseApp, true, 0, TRestartHint::IfRunning},
        CommitCase{"NoRestartAsksTheUser", false, true, true, Logoff, true, 0, TRestartHint::Never},
        CommitCase{"ARefusalCancelsTheEnd", false, true, false, Logoff, false, 1, TRestartHint::Never},
        CommitCase{"WithoutInteractionNothingCancels", false, false, false, Critical, false, 0,
                   TRestartHint::Never}),
    [](const auto& info) { return std::string(info.param.name); });

// Work that could not be kept for the restart: the user is asked after all.
TEST_F(RestartRegistration, ARefusedRestartEndAsksTheUserAfterAll)
{
    ASSERT_EQ(RegisterApplicationRestart(u"/restartmanager", 0), 0);
    std::vector<DWORD> asked;
    const int id = AddSessionEndHandler([&](DWORD flags) {
        asked.push_back(flags);
        // Refuses the first question, asked with CLOSEAPP, and accepts the second, asked with
        // LOGOFF.
        return flags != DWORD(ENDSESSION_CLOSEAPP);  // the copy failed; the user saves
    });
    TFakeSessionManager manager(true);
    DWORD used = 0;
    EXPECT_TRUE(CommitSessionEnd(manager, &used));
    // This fixture's TearDown removes only the restart registration, and the handler refers to the
    // local asked, so it is removed here.
    RemoveSessionEndHandler(id);
    EXPECT_EQ(asked, (std::vector<DWORD>{DWORD(ENDSESSION_CLOSEAPP), DWORD(ENDSESSION_LOGOFF)}));
    EXPECT_EQ(used, DWORD(ENDSESSION_LOGOFF));
    // The refusal leads to one request for interaction, which is granted and released again. As
    // the second answer is yes, nothing is cancelled.
    EXPECT_EQ(manager.interactionAsked, 1);
    EXPECT_EQ(manager.released, 1);
    EXPECT_EQ(manager.cancelled, 0);
    // The restart stays registered, so the hint does not become Never as it does when there is no
    // registration.
    EXPECT_EQ(manager.hint, TRestartHint::IfRunning);
}

} // namespace

}  // namespace session_end_test
