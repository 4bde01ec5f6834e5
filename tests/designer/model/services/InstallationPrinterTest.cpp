#include "designer/model/services/Installation.h"

#include "tests/designer/NeighbourTestSupport.h"

#include "drivers/Drivers.h"
#include "drivers/PdfPrinter.h"
#include "drivers/VirtualCardPrinter.h"
#include "drivers/VirtualLabelPrinter.h"
#include "platform/win/folders/Folders.h"

namespace installation_printer_test {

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
    ASSERT_EQ(printers.size(), 3u);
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
    // Beside them the virtual label printer with memory-card slots, and the
    // plug-in of its slots, found beside the program.
    const TPrinterEntry card = Installed(printers, VirtualCardPrinterName);
    EXPECT_EQ(card.Driver, "Kavex KDesigner Label Printer");
    EXPECT_EQ(card.Port, "FILE:");
    TVirtualPrinterProfile profile;
    ASSERT_TRUE(ReadVirtualPrinterProfile(VirtualCardPrinterName, profile));
    EXPECT_EQ(profile.Driver.SlotCount, 2);
    EXPECT_EQ(RegisteredReferenceCardPlugin(), FindReferenceCardPlugin(ProgramFolder()));
    EXPECT_FALSE(RegisteredReferenceCardPlugin().empty());
    // All are bound to a driver of this suite.
    RegisterKavexDrivers();
    for (const char* printer : {"Kavex Virtual Printer", "Kavex PDF Printer", VirtualCardPrinterName}) {
        TPrinterEntry entry = Installed(printers, printer);
        EXPECT_NE(FindPrinterDriver(entry.Driver), nullptr) << printer;
    }

    // A user's change of a printer is kept by a later start.
    ASSERT_TRUE(AddPrinterEntry(TPrinterEntry{"Kavex Virtual Printer", "Kavex KDesigner Label Printer", "LPT1:"}));
    EnsureInstallation();
    printers = EnumPrinterEntries();
    ASSERT_EQ(printers.size(), 3u);
    EXPECT_EQ(Installed(printers, "Kavex Virtual Printer").Port, "LPT1:");

    // So is the removal of one: the PDF printer does not come back.
    ASSERT_TRUE(DeletePrinterEntry("Kavex PDF Printer"));
    EnsureInstallation();
    printers = EnumPrinterEntries();
    ASSERT_EQ(printers.size(), 2u);
    EXPECT_EQ(Installed(printers, "Kavex Virtual Printer").Name, "Kavex Virtual Printer");
    EXPECT_EQ(Installed(printers, "Kavex PDF Printer").Name, "");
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

}  // namespace installation_printer_test
