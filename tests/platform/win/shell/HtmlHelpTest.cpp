/*
 * Checks how Windows help commands turn into page URLs and how those pages are shown. A help path
 * may be a folder with one page per topic, optionally steered by a topics.map file, or a single
 * file whose topics become fragments. The HtmlHelpTest cases replace the opener with a recorder,
 * so they can compare URLs without a window. The HelpViewer case drives the real Qt window through
 * its browser and actions, and the last case looks at the URL recorded when nothing is shown.
 */
#include "platform/win/shell/HtmlHelp.h"

#include "platform/win/shell/HelpViewer.h"
#include "tests/platform/framework/FrameworkTestSupport.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QTextBrowser>
#include <QUrl>
#include <QWidget>

#include <string>
#include <vector>

namespace html_help_test {

namespace {

class HtmlHelpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The opener is shared by the whole process and this one captures the fixture, so TearDown
        // has to reset it before the fixture is destroyed. Its result is what the help calls take
        // as "the page was shown".
        SetHelpOpener([this](const std::string& url) {
            opened.push_back(url);
            return viewerAccepts;
        });
    }
    void TearDown() override { SetHelpOpener(nullptr); }

    std::string Url(const std::string& path) const
    {
        // Fully encoded, so that blanks or other special characters in the home path appear in the
        // same form as in the URLs under test.
        return QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded).toStdString();
    }

    std::vector<std::string> opened;
    // Set to false by a test to play a viewer that refuses the page; the URL is still recorded.
    bool viewerAccepts = true;
};

TEST_F(HtmlHelpTest, HelpFolderHasAContentsPageAndOnePagePerTopic)
{
    std::string folder = testsupport::HomePath("help/kdENG.chm");
    testsupport::WriteFile(folder + "/index.html", "<html/>");
    testsupport::WriteFile(folder + "/118.html", "<html/>");

    THtmlHelpDll help;
    EXPECT_EQ(help.HtmlHelpA(nullptr, folder.c_str(), HH_DISPLAY_TOC, 0), HelpViewerWindow());
    EXPECT_EQ(help.HtmlHelpA(nullptr, folder.c_str(), HH_HELP_CONTEXT, 118), HelpViewerWindow());
    // A topic without its page brings up no window and opens nothing.
    EXPECT_EQ(help.HtmlHelpA(nullptr, folder.c_str(), HH_HELP_CONTEXT, 119), nullptr);
    // Closing and the pop-up commands have no page.
    EXPECT_EQ(help.HtmlHelpA(nullptr, folder.c_str(), HH_CLOSE_ALL, 0), nullptr);
    EXPECT_EQ(help.HtmlHelpA(nullptr, folder.c_str(), HH_TP_HELP_WM_HELP, 0), nullptr);
    // Two entries after five calls: the missing topic and both commands without a page never
    // reached the opener.
    EXPECT_EQ(opened, (std::vector<std::string>{Url(folder + "/index.html"), Url(folder + "/118.html")}));
}

TEST_F(HtmlHelpTest, SingleHelpFileOpensTopicsAsFragments)
{
    std::string file = testsupport::HomePath("help/kdENG.html");
    testsupport::WriteFile(file, "<html/>");
    // Topic -1 asks for the contents, which for a single file is the file without a fragment; a
    // missing path gives an empty URL.
    EXPECT_EQ(HelpPageUrl(file, -1), Url(file));
    EXPECT_EQ(HelpPageUrl(file, 118), Url(file) + "#118");
    EXPECT_EQ(HelpPageUrl(testsupport::HomePath("help/missing.chm"), 1), "");
}

TEST_F(HtmlHelpTest, WinHelpQuitsWithoutAFileAndOpensTopics)
{
    std::string file = testsupport::HomePath("kdENG.hlp");
    testsupport::WriteFile(file, "x");
    // Quitting succeeds with an empty file name, so the name must not be checked first for this
    // command.
    EXPECT_EQ(WinHelp(nullptr, "", HELP_QUIT, 0), TRUE);
    EXPECT_EQ(WinHelp(nullptr, file.c_str(), HELP_CONTEXT, 12), TRUE);
    EXPECT_EQ(LastHelpUrl(), Url(file) + "#12");
    viewerAccepts = false;
    EXPECT_EQ(WinHelp(nullptr, file.c_str(), HELP_FINDER, 0), FALSE);
    // The last URL is recorded even though the viewer refused it and the call returned FALSE.
    // HELP_FINDER opens the file itself, so the "#12" of the call before is gone.
    EXPECT_EQ(LastHelpUrl(), Url(file));
}

// The map file sends topics to named pages (and their sections); a topic
// the map lacks falls back to "<n>.html", one whose page is missing has none.
TEST_F(HtmlHelpTest, HelpFolderMapSendsTopicsToNamedPages)
{
    const std::string folder = testsupport::HomePath("help/kdENG.chm");
    testsupport::WriteFile(folder + "/index.html", "<html/>");
    testsupport::WriteFile(folder + "/file-new.html", "<html/>");
    testsupport::WriteFile(folder + "/wizard.html", "<html/>");
    testsupport::WriteFile(folder + "/7.html", "<html/>");
    // The text mixes what the parser has to accept: a comment line, CRLF and LF endings, several
    // blanks before the page and a tab after it. A leftover "\r" or "\t" would become part of the
    // page name and the page would not be found.
    testsupport::WriteFile(folder + "/topics.map",
                           "# topic page\r\n24331 file-new.html\r\n44 wizard.html#printer\n"
                           "45   wizard.html\t\n46 gone.html\n");
    EXPECT_EQ(HelpPageUrl(folder, 24331), Url(folder + "/file-new.html"));
    // The section is split off before looking for the file, since "wizard.html#printer" does not
    // exist under that name, and is put back on the URL.
    EXPECT_EQ(HelpPageUrl(folder, 44), Url(folder + "/wizard.html") + "#printer");
    EXPECT_EQ(HelpPageUrl(folder, 45), Url(folder + "/wizard.html"));
    EXPECT_EQ(HelpPageUrl(folder, 7), Url(folder + "/7.html"));
    EXPECT_EQ(HelpPageUrl(folder, 46), "") << "a mapped page that is missing";
    // Topic 8 is neither in the map nor present as 8.html, while 7 is missing from the map but has
    // 7.html to fall back to.
    EXPECT_EQ(HelpPageUrl(folder, 8), "");
    EXPECT_EQ(HelpPageUrl(folder, -1), Url(folder + "/index.html"));
}

struct MapLineCase {
    const char* name;
    const char* text;
    // Wider than 32 bits, because the digit limit cases use 9999999999 and 12345678901.
    long long topic;
    const char* page;  // null: the line gives no page for the topic
};

// GoogleTest finds this function by the argument's type and then prints a failing row by its name
// instead of its raw bytes.
void PrintTo(const MapLineCase& c, std::ostream* os)
{
    *os << c.name;
}

class HelpMapLines : public ::testing::TestWithParam<MapLineCase> {};

TEST_P(HelpMapLines, OnlyWellFormedLinesNamePagesOfTheFolder)
{
    const MapLineCase& c = GetParam();
    const auto map = ParseHelpMap(c.text);
    const auto it = map.find(c.topic);
    // For rows without a page the topic must be absent altogether, not present with an empty page.
    if (!c.page) {
        EXPECT_EQ(it, map.end());
        return;
    }
    ASSERT_NE(it, map.end()) << c.text;
    EXPECT_EQ(it->second, c.page);
}

// Page names with "/" or "\" are refused, which keeps a map within its own folder. Topics have at
// most ten digits, so 9999999999 passes and 12345678901 does not. When a topic appears twice the
// first line counts: "5 a.html" followed by "5 b.html" gives a.html. The row names become part of
// the test names, so they have to be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Table, HelpMapLines,
    ::testing::Values(MapLineCase{"Plain", "118 language.html", 118, "language.html"},
                      MapLineCase{"Fragment", "44 w.html#printer", 44, "w.html#printer"},
                      MapLineCase{"FirstLineWins", "5 a.html\n5 b.html", 5, "a.html"},
                      MapLineCase{"Comment", "# 5 a.html", 5, nullptr},
                      MapLineCase{"NoPage", "5", 5, nullptr},
                      MapLineCase{"NoBlank", "5a.html", 5, nullptr},
                      MapLineCase{"OtherFolder", "5 ../secret.html", 5, nullptr},
                      MapLineCase{"SubFolder", "5 sub/a.html", 5, nullptr},
                      MapLineCase{"Backslash", "5 sub\\a.html", 5, nullptr},
                      MapLineCase{"ControlCharacter", "5 a\x01.html", 5, nullptr},
                      MapLineCase{"TooManyDigits", "12345678901 a.html", 12345678901LL, nullptr},
                      MapLineCase{"TenDigits", "9999999999 a.html", 9999999999LL, "a.html"},
                      MapLineCase{"Negative", "-5 a.html", -5, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The help window shows the pages of a help folder with their titles, walks
// links back and forward, goes home to the contents, and closes.
TEST(HelpViewer, ShowsPagesWithContentsBackAndForward)
{
    // Comes first, because Qt widgets cannot be created without an application object.
    fwtest::App();
    const std::string folder = testsupport::HomePath("help/kdENG.chm");
    testsupport::WriteFile(folder + "/index.html",
                           "<html><head><title>Contents</title></head><body><a href=\"a.html\">A</a></body></html>");
    testsupport::WriteFile(folder + "/a.html", "<html><head><title>Page A</title></head><body><p>Alpha text.</p>"
                                               "<a href=\"b.html#part\">to B</a></body></html>");
    testsupport::WriteFile(folder + "/b.html", "<html><head><title>Page B</title></head><body><p>Beta text.</p>"
                                               "<h2><a name=\"part\"></a>Part</h2></body></html>");
    const QUrl a = QUrl::fromLocalFile(QString::fromStdString(folder + "/a.html"));
    ASSERT_TRUE(ShowHelpPage(a.toString().toStdString()));
    THelpViewerState state = HelpViewerState();
    EXPECT_TRUE(state.open);
    EXPECT_EQ(state.title, "Page A");
    EXPECT_NE(state.text.find("Alpha text."), std::string::npos);
    // The first page of a new window has no page before it, so there is no way back yet.
    EXPECT_FALSE(state.canGoBack);

    auto* browser = HelpViewerWidget()->findChild<QTextBrowser*>();
    ASSERT_NE(browser, nullptr);
    // Resolving against page A gives the address a click on its link would lead to; the "#part"
    // must not keep page B from loading.
    browser->setSource(a.resolved(QUrl("b.html#part")));
    state = HelpViewerState();
    EXPECT_EQ(state.title, "Page B");
    EXPECT_TRUE(state.canGoBack);
    // Actions are found by object name, so "back", "forward" and "contents" are names the viewer
    // has to keep.
    auto action = [](const char* name) { return HelpViewerWidget()->findChild<QAction*>(name); };
    ASSERT_NE(action("back"), nullptr);
    action("back")->trigger();
    EXPECT_EQ(HelpViewerState().title, "Page A");
    EXPECT_TRUE(HelpViewerState().canGoForward);
    action("forward")->trigger();
    EXPECT_EQ(HelpViewerState().title, "Page B");
    // Goes to index.html of the folder the current page lies in, although that page has not been
    // visited before.
    action("contents")->trigger();
    EXPECT_EQ(HelpViewerState().title, "Contents");

    // One window: a second page comes into the same window.
    QWidget* window = HelpViewerWidget();
    ASSERT_TRUE(ShowHelpPage(a.toString().toStdString()));
    // Comparing the widget pointers proves reuse; a second window showing the same title would
    // pass the check below.
    EXPECT_EQ(HelpViewerWidget(), window);
    EXPECT_EQ(HelpViewerState().title, "Page A");

    // A page that is not there opens nothing; closing the help closes the window.
    EXPECT_FALSE(ShowHelpPage(QUrl::fromLocalFile(QString::fromStdString(folder + "/none.html")).toString().toStdString()));
    THtmlHelpDll help;
    EXPECT_EQ(help.HtmlHelpA(nullptr, folder.c_str(), HH_CLOSE_ALL, 0), nullptr);
    // Lets pending events run before the check, as Qt may leave the deletion of a closed window to
    // the event loop.
    fwtest::Pump();
    EXPECT_EQ(HelpViewerWidget(), nullptr);
    EXPECT_FALSE(HelpViewerState().open);
}

TEST(HtmlHelpHeadless, NothingIsOpenedWithoutDisplayButThePageIsRecorded)
{
    std::string file = testsupport::HomePath("kdENG.html");
    testsupport::WriteFile(file, "x");
    THtmlHelpDll help;
    // A plain TEST without the fixture, so no recorder stands in for the viewer. The null result
    // says no window came up, yet the URL with its topic fragment is kept.
    EXPECT_EQ(help.HtmlHelpA(nullptr, file.c_str(), HH_HELP_CONTEXT, 7), nullptr);
    EXPECT_NE(LastHelpUrl().find("kdENG.html#7"), std::string::npos);
}

} // namespace

}  // namespace html_help_test
