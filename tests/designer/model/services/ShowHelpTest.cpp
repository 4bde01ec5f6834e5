/*
 * Checks where ShowHelp sends a WinHelp-style request: to the object in HtmlHelpLibrary when one
 * is set, otherwise to the opener installed with SetHelpOpener. A recording subclass of the HTML
 * Help library notes each call and decides, by topic, whether a window comes back. The library
 * pointer, both file names and the opener are global, so the fixture sets the names before a test
 * and clears all of them afterwards.
 */
#include "designer/model/services/ShowHelp.h"

#include "designer/model/services/Messages.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace show_help_test {

namespace {

struct MapCase {
    UINT winHelp;
    UINT htmlHelp;
};

class HelpCommandMap : public ::testing::TestWithParam<MapCase> {};

TEST_P(HelpCommandMap, WinHelpCommandsBecomeHtmlHelpCommands)
{
    EXPECT_EQ(MapHelpCommand(GetParam().winHelp), GetParam().htmlHelp);
}

// HELP_CONTENTS and HELP_FINDER both give HH_DISPLAY_TOC, so the mapping cannot be reversed.
INSTANTIATE_TEST_SUITE_P(Commands, HelpCommandMap,
                         ::testing::Values(MapCase{HELP_CONTEXT, HH_HELP_CONTEXT}, MapCase{HELP_QUIT, HH_CLOSE_ALL},
                                           MapCase{HELP_CONTENTS, HH_DISPLAY_TOC},
                                           MapCase{HELP_CONTEXTMENU, HH_TP_HELP_CONTEXTMENU},
                                           MapCase{HELP_FINDER, HH_DISPLAY_TOC},
                                           MapCase{HELP_PARTIALKEY, HH_DISPLAY_INDEX},
                                           MapCase{HELP_WM_HELP, HH_TP_HELP_WM_HELP}, MapCase{257, HH_HELP_CONTEXT}));

// Records the calls on the HTML Help library; answers a window only for the
// topics it knows.
class RecordingHelp : public THtmlHelpDll {
public:
    struct Call {
        std::string file;
        UINT command;
        DWORD_PTR data;
    };
    std::vector<Call> calls;
    // Data values that are answered with a window. While this is empty, every call returns null,
    // which ShowHelp takes as failure.
    std::vector<DWORD_PTR> topics;

    HWND HtmlHelpA(HWND, const char* file, UINT command, DWORD_PTR data) override
    {
        // Recorded before the lookup, so failed attempts count too; the retry test depends on
        // that.
        calls.push_back({file, command, data});
        for (DWORD_PTR t : topics)
            if (t == data)
                return HelpViewerWindow();
        return nullptr;
    }
};

class ShowHelpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::strcpy(HtmlHelpFileName, "/opt/kavex/kdENG.chm");
        std::strcpy(WinHelpFileName, "/opt/kavex/kdENG.hlp");
    }
    // The globals would otherwise keep pointing at the help member and at an opener that captured
    // a test's local variables.
    void TearDown() override
    {
        HtmlHelpLibrary = nullptr;
        HtmlHelpFileName[0] = WinHelpFileName[0] = '\0';
        SetHelpOpener(nullptr);
    }
    RecordingHelp help;
};

TEST_F(ShowHelpTest, TopicGoesToHtmlHelp)
{
    HtmlHelpLibrary = &help;
    help.topics = {118};
    EXPECT_TRUE(ShowHelp(nullptr, HELP_CONTEXT, 118));
    ASSERT_EQ(help.calls.size(), 1u);
    EXPECT_EQ(help.calls[0].file, "/opt/kavex/kdENG.chm");
    EXPECT_EQ(help.calls[0].command, HH_HELP_CONTEXT);
}

TEST_F(ShowHelpTest, MissingTopicIsRetriedWithTheFallbackTopic)
{
    HtmlHelpLibrary = &help;
    help.topics = {HelpFallbackTopic};
    // 4711 is not in topics, so the first call returns null; the second carries the fallback
    // topic, gets a window and makes the result true.
    EXPECT_TRUE(ShowHelp(nullptr, HELP_CONTEXT, 4711));
    ASSERT_EQ(help.calls.size(), 2u);
    EXPECT_EQ(help.calls[1].data, 9999999u);

    help.topics.clear();
    EXPECT_FALSE(ShowHelp(nullptr, HELP_CONTEXT, 4711));
}

TEST_F(ShowHelpTest, QuitClosesAllHtmlHelp)
{
    HtmlHelpLibrary = &help;
    ShowHelp(nullptr, HELP_QUIT, 0);
    ASSERT_FALSE(help.calls.empty());
    EXPECT_EQ(help.calls[0].command, HH_CLOSE_ALL);
}

TEST_F(ShowHelpTest, WithoutHtmlHelpEveryRequestGoesToWinHelp)
{
    std::string hlp = testsupport::HomePath("kdENG.hlp");
    testsupport::WriteFile(hlp, "x");
    std::strcpy(WinHelpFileName, hlp.c_str());
    std::vector<std::string> opened;
    SetHelpOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    EXPECT_TRUE(ShowHelp(nullptr, HELP_CONTEXT, 118));
    EXPECT_TRUE(ShowHelp(nullptr, HELP_FINDER, 0));
    EXPECT_TRUE(ShowHelp(nullptr, HELP_QUIT, 0));
    // Three requests succeed but only two open something: HELP_QUIT has nothing to show. The topic
    // becomes the fragment "#118", while HELP_FINDER yields an address without one.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_NE(opened[0].find("kdENG.hlp#118"), std::string::npos);
    EXPECT_EQ(opened[1].find('#'), std::string::npos);
}

// The real library without a display: nothing opens, and the page it would
// have opened is known.
TEST_F(ShowHelpTest, HeadlessHelpOpensNothingButNamesThePage)
{
    // Here the .chm name is a folder that holds the topic as a page, 118.html.
    std::string folder = testsupport::HomePath("program/kdENG.chm");
    testsupport::WriteFile(folder + "/118.html", "<html/>");
    std::strcpy(HtmlHelpFileName, folder.c_str());
    THtmlHelpDll real;
    HtmlHelpLibrary = &real;
    EXPECT_FALSE(ShowHelp(nullptr, HELP_CONTEXT, 118));
    EXPECT_NE(LastHelpUrl().find("kdENG.chm/"), std::string::npos);
}

} // namespace

}  // namespace show_help_test
