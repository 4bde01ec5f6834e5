// The printers of a fresh installation (the card printer among them, the
// label printer without slots the default) and the registration of our
// memory-card plug-in.
#include "drivers/VirtualCardPrinter.h"

#include "drivers/VirtualLabelPrinter.h"
#include "platform/win/printing/Printers.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace virtual_card_printer_test {

namespace {

std::vector<std::string> PrinterNames()
{
    std::vector<std::string> names;
    for (const TPrinterEntry& p : EnumPrinterEntries())
        names.push_back(p.Name);
    std::sort(names.begin(), names.end());
    return names;
}

TEST(VirtualCardPrinter, FreshInstallationHasTheCardPrinterBesideTheDefault)
{
    ASSERT_TRUE(InstallFreshPrinters());
    EXPECT_EQ(PrinterNames(),
              (std::vector<std::string>{"Kavex PDF Printer", "Kavex Virtual Card Printer", "Kavex Virtual Printer"}));
    std::string standard;
    ASSERT_TRUE(GetDefaultPrinter(standard));
    EXPECT_EQ(standard, "Kavex Virtual Printer");

    // The default printer has no slots; the card printer two, each naming
    // our plug-in, and a driver log in the card store.
    TVirtualPrinterProfile label, card;
    ASSERT_TRUE(ReadVirtualPrinterProfile("Kavex Virtual Printer", label));
    EXPECT_EQ(label.Driver.SlotCount, 0);
    // It offers the variable export to two targets.
    EXPECT_EQ(label.Driver.LimitsFlags & 1, 1);
    ASSERT_EQ(label.Driver.ExportTargets.size(), 2u);
    EXPECT_EQ(label.Driver.ExportTargets[0].first, "Printer memory");
    EXPECT_EQ(label.Driver.ExportTargets[1].first, "Memory card");
    std::string error;
    ASSERT_TRUE(ReadVirtualPrinterProfile(VirtualCardPrinterName, card, &error)) << error;
    EXPECT_EQ(card.Driver.SlotCount, 2);
    EXPECT_EQ(card.Driver.Slots, (std::vector<std::string>{"Flash", "Card"}));
    EXPECT_EQ(card.Driver.SlotDetails, 1);
    ASSERT_EQ(card.Driver.SlotPlugins.size(), 2u);
    for (const auto& plugin : card.Driver.SlotPlugins)
        EXPECT_EQ(plugin.Name, VirtualCardPluginName);
    EXPECT_EQ(card.Driver.CardStore, testsupport::HomePath("virtual-cards"));
    EXPECT_EQ(card.Driver.DriverLog, testsupport::HomePath("virtual-cards") + "/driver.log");

    // Installed once: a printer removed later is not installed again.
    ASSERT_TRUE(DeletePrinterEntry(VirtualCardPrinterName));
    EXPECT_FALSE(InstallFreshPrinters());
    EXPECT_EQ(PrinterNames(), (std::vector<std::string>{"Kavex PDF Printer", "Kavex Virtual Printer"}));
}

TEST(VirtualCardPrinter, ConfiguredPrintersAreLeftAlone)
{
    ASSERT_TRUE(InstallVirtualLabelPrinter("Office"));
    EXPECT_FALSE(InstallFreshPrinters());
    EXPECT_EQ(PrinterNames(), std::vector<std::string>{"Office"});
}

TEST(VirtualCardPrinter, PluginIsFoundBesideTheProgramOrAboveIt)
{
    namespace fs = std::filesystem;
    const std::string programs = testsupport::HomePath("programs");
    fs::create_directories(programs + "/downloader");
    fs::create_directories(programs + "/other");
    EXPECT_EQ(FindReferenceCardPlugin(programs + "/downloader"), "");
    testsupport::WriteFile(programs + "/" + ReferenceCardPluginFile, "library");
    const std::string library = programs + "/" + ReferenceCardPluginFile;
    EXPECT_EQ(FindReferenceCardPlugin(programs), library);
    EXPECT_EQ(FindReferenceCardPlugin(programs + "/downloader"), library);
    EXPECT_EQ(FindReferenceCardPlugin(programs + "/downloader/"), library);
    EXPECT_EQ(FindReferenceCardPlugin(""), "");
    // Beside the program wins over the folder above.
    testsupport::WriteFile(programs + "/other/" + ReferenceCardPluginFile, "library");
    EXPECT_EQ(FindReferenceCardPlugin(programs + "/other"), programs + "/other/" + ReferenceCardPluginFile);

    // Only an existing file by its absolute path is registered.
    EXPECT_FALSE(RegisterReferenceCardPluginLibrary(""));
    EXPECT_FALSE(RegisterReferenceCardPluginLibrary(ReferenceCardPluginFile));
    EXPECT_FALSE(RegisterReferenceCardPluginLibrary(programs + "/missing.so"));
    EXPECT_EQ(RegisteredReferenceCardPlugin(), "");
    ASSERT_TRUE(RegisterReferenceCardPluginLibrary(library));
    EXPECT_EQ(RegisteredReferenceCardPlugin(), library);
}

} // namespace

}  // namespace virtual_card_printer_test
