// A date prints in every output picture offered for dates, whatever order
// its parts take and whatever the input picture: the date label of the
// label-text records, its output (and input) picture changed, printed by a
// command file on the virtual label printer, shown on the label view and
// bound to the text anew.
#include "tests/designer/CommandFileTestSupport.h"

#include "designer/model/variables/TDateTime.h"
#include "designer/model/variables/TPicture.h"

#include <gtest/gtest.h>

#include <regex>

namespace t_text_printed_dates_test {

using namespace printjobtest;

namespace {

struct DateCase {
    const char* input;    // the input picture
    const char* output;   // the output picture
    const char* printed;  // the text printed on 13 January 2027
};

class PrintedDates : public CommandFileTest, public ::testing::WithParamInterface<DateCase> {
protected:
    void SetUp() override
    {
        CommandFileTest::SetUp();
        InstallLabelPrinter("Shelf");
        ReadPrinterList();
        // A day past the 12th: a month and a day taken for each other fail.
        SetClockSource([] { return TTime{TDate(13, 1, 2027), 9, 0, 0}; });
    }
    void TearDown() override
    {
        SetClockSource(nullptr);
        CommandFileTest::TearDown();
    }
    // The date label with the case's pictures, written beside the test.
    std::string DateLabel(const DateCase& c)
    {
        std::string text = ReadText(std::string(KAVEX_SOURCE_DIR) + "/tests/data/labels/records/clock.lbt");
        text = std::regex_replace(text, std::regex("variable37.InPicture=\"[^\"]*\""),
                                  std::string("variable37.InPicture=\"") + c.input + "\"");
        text = std::regex_replace(text, std::regex("variable42.OutPicture=\"[^\"]*\""),
                                  std::string("variable42.OutPicture=\"") + c.output + "\"");
        const std::string path = testsupport::HomePath("clock.lbt");
        testsupport::WriteFile(path, text);
        return path;
    }
};

TEST_P(PrintedDates, PrintInEveryOutputPicture)
{
    const DateCase& c = GetParam();
    const std::string label = DateLabel(c), target = out + "date.prn";
    const TCommandFileOutcome outcome = Run("LABEL \"" + label + "\"\nPORT \"" + target + "\"\nPRINT 1\n");
    EXPECT_EQ(CommandRunStatus(outcome), CommandRunComplete)
        << c.output << ": message " << outcome.Message << " " << LastErrorText;
    // The date is in the printer's font: drawn by the program (a TEXT line)
    // or, on a label bound to the printer's driver, sent to the driver (its
    // text record); the printed text is the line's last quoted string.
    const std::string printed = ReadText(target);
    auto texts = Lines(printed, "TEXT");
    for (const std::string& line : Lines(printed, "DRIVER "))
        if (line.find(" TEXT ") != std::string::npos)
            texts.push_back(line);
    ASSERT_EQ(texts.size(), 1u) << c.output << "\n" << printed;
    const size_t close = texts[0].rfind('"'), open = texts[0].rfind('"', close - 1);
    EXPECT_EQ(texts[0].substr(open, close - open + 1), std::string("\"") + c.printed + "\"") << c.output;

    // The label view shows the date as it prints, not a stand-in.
    auto* doc = dynamic_cast<lumoDocument*>(manager->CreateDoc(LabelTemplate(), label.c_str(), nullptr, dtNoAutoView));
    ASSERT_NE(doc, nullptr);
    doc->GetLabel()->ApplyVariableValues(nullptr, true, true);
    auto* text = dynamic_cast<TText*>(doc->GetLabel()->GetObjects().front());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Contents.narrow(), c.printed) << c.output;
    // Binding the date anew (as the text wizard does) takes it too.
    EXPECT_TRUE(text->BindVariable(text->Var, true)) << c.output;
    manager->CloseDoc(*doc);
}

INSTANTIATE_TEST_SUITE_P(
    DatePictures, PrintedDates,
    ::testing::Values(DateCase{"DD.MM.YYYY", "DD.MM.YYYY", "13.01.2027"},
                      DateCase{"DD.MM.YYYY", "DD.MM.YY", "13.01.27"},
                      DateCase{"DD.MM.YYYY", "DD/MM/YYYY", "13/01/2027"},
                      DateCase{"DD.MM.YYYY", "DD/MM/YY", "13/01/27"},
                      DateCase{"DD.MM.YYYY", "MM/DD/YYYY", "01/13/2027"},
                      DateCase{"DD.MM.YYYY", "MM/DD/YY", "01/13/27"},
                      DateCase{"DD.MM.YYYY", "YYYY-MM-DD", "2027-01-13"},
                      DateCase{"DD.MM.YYYY", "YYMMDD", "270113"},
                      DateCase{"DD.MM.YYYY", "DDMMYY", "130127"},
                      DateCase{"DD.MM.YYYY", "DD MMM YYYY", "13 Jan 2027"},
                      DateCase{"DD.MM.YYYY", "DD MMMM YYYY", "13 January 2027"},
                      DateCase{"DD.MM.YYYY", "JJJ", "013"},
                      DateCase{"DD.MM.YYYY", "WW", "02"},
                      // Input pictures of another order print as well.
                      DateCase{"MM/DD/YYYY", "DD.MM.YYYY", "13.01.2027"},
                      DateCase{"YYYY-MM-DD", "DDMMYY", "130127"}));

} // namespace

}  // namespace t_text_printed_dates_test
