#include "designer/shell/services/Installation.h"

#include "tests/designer/document/NeighbourTestSupport.h"

#include "drivers/Drivers.h"
#include "drivers/PdfPrinter.h"

namespace {

// The installed printer of that name, or an entry with an empty name.
TPrinterEntry Installed(const std::vector<TPrinterEntry>& printers, const std::string& name)
{
    for (const TPrinterEntry& p : printers)
        if (p.Name == name)
            return p;
    return {};
}

TEST(InstallationPrinter, FreshInstallationGetsTheVirtualAndThePdfPrinterOnce)
{
    EnsureInstallation();
    std::vector<TPrinterEntry> printers = EnumPrinterEntries();
    ASSERT_EQ(printers.size(), 2u);
    const TPrinterEntry label = Installed(printers, "Kavex Virtual Printer");
    EXPECT_EQ(label.Driver, "Kavex KDesigner Label Printer");
    EXPECT_EQ(label.Port, "FILE:");
    const TPrinterEntry pdf = Installed(printers, "Kavex PDF Printer");
    EXPECT_EQ(pdf.Driver, PdfDriverName);
    EXPECT_EQ(pdf.Port, "FILE:");
    // The virtual label printer stays the default.
    std::string name;
    ASSERT_TRUE(GetDefaultPrinter(name));
    EXPECT_EQ(name, "Kavex Virtual Printer");
    // Both are bound to a driver of this suite.
    RegisterKavexDrivers();
    for (const char* printer : {"Kavex Virtual Printer", "Kavex PDF Printer"}) {
        TPrinterEntry entry = Installed(printers, printer);
        EXPECT_NE(FindPrinterDriver(entry.Driver), nullptr) << printer;
    }

    // A user's change of a printer is kept by a later start.
    ASSERT_TRUE(AddPrinterEntry(TPrinterEntry{"Kavex Virtual Printer", "Kavex KDesigner Label Printer", "LPT1:"}));
    EnsureInstallation();
    printers = EnumPrinterEntries();
    ASSERT_EQ(printers.size(), 2u);
    EXPECT_EQ(Installed(printers, "Kavex Virtual Printer").Port, "LPT1:");

    // So is the removal of one: the PDF printer does not come back.
    ASSERT_TRUE(DeletePrinterEntry("Kavex PDF Printer"));
    EnsureInstallation();
    printers = EnumPrinterEntries();
    ASSERT_EQ(printers.size(), 1u);
    EXPECT_EQ(printers[0].Name, "Kavex Virtual Printer");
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
