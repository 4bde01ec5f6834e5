#include "platform/win/shell/SessionEnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Registers handlers that log their calls, and removes them afterwards.
class SessionEndTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (int id : ids)
            RemoveSessionEndHandler(id);
    }
    int Add(const std::string& name, bool answer)
    {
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
    EXPECT_EQ(calls, (std::vector<std::string>{"frame:1", "documents:1", "log:1"}));

    calls.clear();
    EXPECT_TRUE(RemoveSessionEndHandler(second));
    EXPECT_FALSE(RemoveSessionEndHandler(second));
    EXPECT_TRUE(QuerySessionEnd(ENDSESSION_LOGOFF));
    EXPECT_EQ(calls, (std::vector<std::string>{"frame:2147483648", "log:2147483648"}));
}

TEST_F(SessionEndTest, AHandlerMayRemoveOthersOrAddOneWhileAsked)
{
    int later = 0;
    int added = 0;
    ids.push_back(AddSessionEndHandler([&](DWORD) {
        calls.push_back("first");
        RemoveSessionEndHandler(later);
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
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    calls.clear();
    EXPECT_TRUE(QuerySessionEnd(ENDSESSION_LOGOFF));
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "added"}));
}

} // namespace
