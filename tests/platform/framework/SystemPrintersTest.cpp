#include "platform/framework/SystemPrinters.h"

#include "platform/win/printing/Spooler.h"

#include <gtest/gtest.h>

namespace {

TEST(PrinterListWatch, AnnouncesChangesOfTheListOrTheDefaultOnly)
{
    std::vector<std::string> names{"Laser", "Inkjet"};
    std::string def = "Laser";
    int notices = 0;
    SetPrinterChangeHandler([&] { ++notices; });
    TPrinterListWatch watch([&] { return std::make_pair(names, def); });
    EXPECT_FALSE(watch.Check());   // the first check takes the state
    names = {"Inkjet", "Laser"};   // another order is no change
    EXPECT_FALSE(watch.Check());
    names.push_back("Plotter");
    EXPECT_TRUE(watch.Check());
    def = "Plotter";
    EXPECT_TRUE(watch.Check());
    EXPECT_FALSE(watch.Check());
    EXPECT_EQ(notices, 2);
    SetPrinterChangeHandler(nullptr);
}

} // namespace
