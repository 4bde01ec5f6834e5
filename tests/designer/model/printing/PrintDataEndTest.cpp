// Prints whose quantity the data decide: a counter whose value comes from
// outside lives a number of labels and then has no next value, which ends
// the data; a counter asked for at print time restarts its lifetime and
// never ends it.
#include "tests/designer/PrintJobTestSupport.h"

#include "designer/model/services/ApplicationState.h"

#include <gtest/gtest.h>

namespace print_data_end_test {

using namespace printjobtest;

namespace {

class PrintDataEnd : public PrintJobTest {
protected:
    // The sample label on a virtual label printer whose batches hold at
    // most maxCopies labels; its counter lives 3 labels.
    lumoDocument* NewLabel(bool attached, const std::string& maxCopies = "9999")
    {
        const std::string printer = attached ? "Batching" : "Shelf";
        InstallLabelPrinter(printer, {{"MaxCopies", maxCopies}, {"PagePictures", "0"}});
        if (!SetVirtualPrinterProfileValue(printer, "PrintFile", out + "job.prn"))
            return nullptr;
        lumoDocument* doc = NewDocument(printer, attached);
        if (doc)
            Counter(doc).Lifetime = 3;
        return doc;
    }
    static TVar& Counter(lumoDocument* doc) { return *doc->GetLabel()->GetVariables()[0]; }
    std::string Print(lumoDocument* doc, int quantity)
    {
        client->GetPrintJob().Print(doc, PrintOrderOf(quantity, 0, 1, 1, (out + "job.prn").c_str(), 1));
        return ReadText(out + "job.prn");
    }
};

TEST_F(PrintDataEnd, AValueFromOutsideEndsThePrintWhenItsLifetimeEnds)
{
    struct Case {
        const char* kind;
        bool attached;
        int quantity;
        size_t pages;
        bool dataEndShown;  // the data ended before a fixed quantity
    };
    const Case cases[] = {
        {"unlimited, drawn", false, -1, 3, false},
        {"unlimited, through the driver", true, -1, 3, false},
        {"from the quantity variable", false, -2, 3, false},
        {"fixed, within the data", false, 2, 2, false},
        {"fixed, beyond the data", false, 5, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        lumoDocument* doc = NewLabel(c.attached);
        ASSERT_NE(doc, nullptr);
        // Set from outside once, without a queue of further values: it lives
        // its 3 labels and the data end there.
        TStepInfo step;
        int32_t count = 0;
        ASSERT_EQ(Counter(doc).SetValueFromData(TLumoContents("100001"), step, count), 0);
        Counter(doc).Lifetime = 3;
        boxes.clear();
        std::filesystem::remove(out + "job.prn");
        const std::string printed = Print(doc, c.quantity);
        EXPECT_EQ(Lines(printed, "PAGE").size(), c.pages) << printed;
        if (!c.attached) {
            EXPECT_EQ(Serials(printed).size(), c.pages);
        }
        EXPECT_EQ(HasBox(std::to_string(VarNoValueQueue)), c.dataEndShown);
        EXPECT_EQ(RunningPrintJobs(), 0);
    }
}

// A counter asked for at print time takes up its value again after its
// lifetime: its data never end, and an unlimited print runs to the greatest
// batch the printer makes of one label, as the simulation runs to its bound.
TEST_F(PrintDataEnd, APromptedCountersLifetimeDoesNotEndAnUnlimitedPrint)
{
    lumoDocument* doc = NewLabel(true, "7");
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(Counter(doc).InputType, VarPrompted);
    const std::string printed = Print(doc, -1);
    EXPECT_EQ(Lines(printed, "PAGE").size(), 7u);
    EXPECT_TRUE(boxes.empty());
}

} // namespace

}  // namespace print_data_end_test
