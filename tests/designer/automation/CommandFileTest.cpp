#include "designer/automation/CommandFile.h"

#include "designer/shell/lumoApp.h"
#include "tests/designer/document/NeighbourTestSupport.h"
#include "tests/platform/framework/FrameworkTestSupport.h"

namespace {

using neighbourtest::TRunLogCapture;

class CommandFile : public neighbourtest::MessageRouteTest {
protected:
    void SetUp() override
    {
        fwtest::App();
        MessageRouteTest::SetUp();
        app = std::make_unique<lumoApp>();
    }
    void TearDown() override
    {
        app.reset();
        MessageRouteTest::TearDown();
    }
    std::unique_ptr<lumoApp> app;
};

TEST_F(CommandFile, MissingFileIsReportedAndAnswersNonZero)
{
    TRunLogCapture log;
    const std::string path = testsupport::HomePath("missing.job");
    EXPECT_NE(app->RunCommandFile(path.c_str(), 1), 0);
    EXPECT_FALSE(CommandFileRunning);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(u"The command file cannot be read."), std::u16string::npos);
    EXPECT_TRUE(log.Has("cannot be read"));
}

TEST_F(CommandFile, EachNonEmptyLineIsLoggedWhileTheFileRuns)
{
    TRunLogCapture log;
    const std::string path = testsupport::HomePath("print.job");
    testsupport::WriteFile(path, "LABEL \"a.lbl\"\r\n\r\n   \nSET x,1\rPRINT 1");
    EXPECT_EQ(app->RunCommandFile(path.c_str(), 3), 0);
    EXPECT_FALSE(CommandFileRunning);
    EXPECT_TRUE(boxes.empty());
    const std::string text = log.Text();
    const size_t a = text.find("....Command file line: LABEL \"a.lbl\"\r\n");
    const size_t b = text.find("....Command file line: SET x,1\r\n");
    const size_t c = text.find("....Command file line: PRINT 1\r\n");
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    ASSERT_NE(c, std::string::npos);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_EQ(text.find("Command file line:  "), std::string::npos);
}

TEST(CommandFileLines, SplitOnEveryLineEnd)
{
    const std::string path = testsupport::HomePath("lines.job");
    testsupport::WriteFile(path, "a\r\nb\nc\rd");
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadCommandFileLines(path.c_str(), lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_FALSE(ReadCommandFileLines(testsupport::Home().c_str(), lines));  // a folder
    EXPECT_FALSE(ReadCommandFileLines(nullptr, lines));
}

} // namespace
