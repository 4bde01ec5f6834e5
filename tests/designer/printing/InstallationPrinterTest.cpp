#include "designer/shell/services/Installation.h"

#include "tests/designer/document/NeighbourTestSupport.h"

namespace {

TEST(InstallationPrinter, FreshInstallationGetsTheVirtualPrinterOnce)
{
    EnsureInstallation();
    std::vector<TPrinterEntry> printers = EnumPrinterEntries();
    ASSERT_EQ(printers.size(), 1u);
    EXPECT_EQ(printers[0].Name, "Kavex Virtual Printer");
    EXPECT_EQ(printers[0].Driver, "Kavex KDesigner Label Printer");
    EXPECT_EQ(printers[0].Port, "FILE:");
    std::string name;
    ASSERT_TRUE(GetDefaultPrinter(name));
    EXPECT_EQ(name, "Kavex Virtual Printer");

    // A user's change of the printer is kept by a later start.
    ASSERT_TRUE(AddPrinterEntry(TPrinterEntry{"Kavex Virtual Printer", "Kavex KDesigner Label Printer", "LPT1:"}));
    EnsureInstallation();
    printers = EnumPrinterEntries();
    ASSERT_EQ(printers.size(), 1u);
    EXPECT_EQ(printers[0].Port, "LPT1:");
}

TEST(InstallationPrinter, ConfiguredPrintersAreLeftAlone)
{
    neighbourtest::InstallPrinter("Office", true);
    EnsureInstallation();
    std::vector<TPrinterEntry> printers = EnumPrinterEntries();
    ASSERT_EQ(printers.size(), 1u);
    EXPECT_EQ(printers[0].Name, "Office");
}

} // namespace
