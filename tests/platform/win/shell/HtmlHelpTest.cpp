#include "platform/win/shell/HtmlHelp.h"

#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <QUrl>

#include <string>
#include <vector>

namespace {

class HtmlHelpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetHelpOpener([this](const std::string& url) {
            opened.push_back(url);
            return viewerAccepts;
        });
    }
    void TearDown() override { SetHelpOpener(nullptr); }

    std::string Url(const std::string& path) const
    {
        return QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded).toStdString();
    }

    std::vector<std::string> opened;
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
    EXPECT_EQ(opened, (std::vector<std::string>{Url(folder + "/index.html"), Url(folder + "/118.html")}));
}

TEST_F(HtmlHelpTest, SingleHelpFileOpensTopicsAsFragments)
{
    std::string file = testsupport::HomePath("help/kdENG.html");
    testsupport::WriteFile(file, "<html/>");
    EXPECT_EQ(HelpPageUrl(file, -1), Url(file));
    EXPECT_EQ(HelpPageUrl(file, 118), Url(file) + "#118");
    EXPECT_EQ(HelpPageUrl(testsupport::HomePath("help/missing.chm"), 1), "");
}

TEST_F(HtmlHelpTest, WinHelpQuitsWithoutAFileAndOpensTopics)
{
    std::string file = testsupport::HomePath("kdENG.hlp");
    testsupport::WriteFile(file, "x");
    EXPECT_EQ(WinHelp(nullptr, "", HELP_QUIT, 0), TRUE);
    EXPECT_EQ(WinHelp(nullptr, file.c_str(), HELP_CONTEXT, 12), TRUE);
    EXPECT_EQ(LastHelpUrl(), Url(file) + "#12");
    viewerAccepts = false;
    EXPECT_EQ(WinHelp(nullptr, file.c_str(), HELP_FINDER, 0), FALSE);
    EXPECT_EQ(LastHelpUrl(), Url(file));
}

TEST(HtmlHelpHeadless, NothingIsOpenedWithoutDisplayButThePageIsRecorded)
{
    std::string file = testsupport::HomePath("kdENG.html");
    testsupport::WriteFile(file, "x");
    THtmlHelpDll help;
    EXPECT_EQ(help.HtmlHelpA(nullptr, file.c_str(), HH_HELP_CONTEXT, 7), nullptr);
    EXPECT_NE(LastHelpUrl().find("kdENG.html#7"), std::string::npos);
}

} // namespace
