// One label prints the same runs of copies and cuts on every road a user
// prints it by: a command file's PRINT, a command file's print session and
// the print dialog's print. Every label holds a tag object; only a label
// that encodes tags prints its labels one at a time.
#include "designer/model/document/TRFIDTag.h"
#include "tests/designer/CommandFileTestSupport.h"

#include "designer/model/label/TProductionParams.h"

#include <gtest/gtest.h>

namespace runs_of_copies_test {

using namespace printjobtest;

namespace {

struct RunCase {
    const char* what;
    int32_t count;        // labels a value of the serial lasts (0: the serial does not count)
    int32_t cutEvery;     // the cutter cuts every so many labels (0: no cutter)
    bool encodesTags;     // the label encodes a tag on every label
    int quantity;
    const char* pages;    // each page's "labels cutter interval", pages joined by '|'
};

class RunsOfCopies : public CommandFileTest, public ::testing::WithParamInterface<RunCase> {
protected:
    void SetUp() override
    {
        CommandFileTest::SetUp();
        // A printer with a cutter (parameter 219) whose driver lists the
        // cutter option and a tag type.
        InstallLabelPrinter("Cutter", {{"Options", "Cutter|0|306|0|0"}, {"Parameters", "304=0;219=1"},
                                       {"RfidTags", "TagID:12|TagName:Gen2 EPC|NumberOfBlocks:16|BlockSize:2|Version:1"},
                                       {"PrintFile", out + "dialog.prn"}});
        ReadPrinterList();
    }

    // The labels of each page of a print file (a page printed n times
    // holds n rasters) and, when the driver was told, the page record's
    // cutter word and interval: "copies" or "copies cutter interval".
    static std::string Pages(const std::string& printed)
    {
        std::string pages, record;
        int rasters = 0;
        const std::string head = "DRIVER 6098 SIZE 22 PAGE COPIES ";
        std::istringstream in(printed);
        for (std::string line; std::getline(in, line);) {
            int copies = 0, cutter = 0, interval = 0;
            if (line.rfind(head, 0) == 0 &&
                std::sscanf(line.c_str() + head.size(), "%d CUTTER %d INTERVAL %d", &copies, &cutter, &interval) == 3)
                record = " " + std::to_string(cutter) + " " + std::to_string(interval);
            else if (line.rfind("RASTER", 0) == 0)
                ++rasters;
            else if (line.rfind("ENDPAGE", 0) == 0) {
                pages += (pages.empty() ? "" : "|") + std::to_string(rasters) + record;
                rasters = 0;
                record.clear();
            }
        }
        return pages;
    }
};

TEST_P(RunsOfCopies, AreTheSameOnEveryRoad)
{
    const RunCase& c = GetParam();
    lumoDocument* doc = NewDocument("Cutter", true);
    ASSERT_NE(doc, nullptr);
    TLabel& label = *doc->GetLabel();
    ASSERT_NE(label.GetRFIDTag(), nullptr) << "every label holds a tag object";
    auto* serial = dynamic_cast<TPromptVar*>(FindVarByName(label.GetVariables(), "Serial", -1));
    ASSERT_NE(serial, nullptr);
    serial->IncrementType = c.count > 0 ? IncrementUp : IncrementNone;
    serial->Count = std::max(c.count, 1);
    serial->DefaultType = DefaultFixed;  // no one need answer for it
    label.Settings.CutterOn = c.cutEvery > 0 ? 1 : 0;
    label.Settings.CutMode = 1;
    label.Settings.CutInterval = c.cutEvery;
    if (c.encodesTags) {
        label.GetRFIDTag()->SelectTag(12, false);
        label.RfTagInLabel = true;
        ASSERT_TRUE(label.GetRFIDTag()->EncodesTags());
    }
    const std::string file = testsupport::HomePath("runs.lbl");
    doc->SetDocPath(file.c_str());
    ASSERT_TRUE(doc->Commit(true));

    // The print dialog's print of the open label (into the printer's file).
    TProductionParams params;
    InitProductionParams(params);
    params.Quantity = c.quantity;
    client->GetPrintJob().PrintAccepted(label, params);
    ASSERT_TRUE(manager->CloseDoc(*doc));

    // A command file's PRINT and its print session, on the saved label as
    // LABEL opens it (bound to the printer it names, as a window binds it).
    const std::string print = "LABEL \"" + file + "\"\nPORT \"" + out + "print.prn\"\nPRINT " +
                              std::to_string(c.quantity) + "\n";
    const std::string session = "LABEL \"" + file + "\"\nPORT \"" + out + "session.prn\"\nSESSIONSTART\nSESSIONPRINT " +
                                std::to_string(c.quantity) + "\nSESSIONEND\n";
    for (const std::string& text : {print, session})
        EXPECT_EQ(CommandRunStatus(Run(text)), CommandRunComplete) << c.what << "\n" << text;

    for (const char* road : {"dialog.prn", "print.prn", "session.prn"}) {
        const std::string printed = ReadText(out + road);
        EXPECT_EQ(Pages(printed), c.pages) << c.what << ": " << road;
        // Every label comes out: a page of n copies is n rasters.
        EXPECT_EQ(Lines(printed, "RASTER").size(), size_t(c.quantity)) << c.what << ": " << road;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunsOfCopies,
    ::testing::Values(
        // The cutter every 10 labels: runs of 10, 10 and 5, each cut.
        RunCase{"cut every ten labels", 0, 10, false, 25, "10 306 10|10 306 10|5 306 5"},
        // A serial that lasts two labels: each value one page of 2 copies.
        RunCase{"two labels a value", 2, 0, false, 6, "2 0 0|2 0 0|2 0 0"},
        // A label that encodes tags prints one label (one tag) a page.
        RunCase{"encodes tags", 2, 0, true, 3, "1 0 0|1 0 0|1 0 0"}),
    [](const ::testing::TestParamInfo<RunCase>& info) {
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(uint8_t(ch)))
                ch = '_';
        return name;
    });

} // namespace

}  // namespace runs_of_copies_test
