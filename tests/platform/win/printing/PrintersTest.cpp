/*
 * Checks the list of installed printers and the default printer, both of which live in the
 * registry. Tests add, find and delete entries through the printer functions, then compare the
 * enumerated list or the raw device string. Two of them write to the registry directly, to stand
 * for changes made by others. The last tests cover the spooler snapshot, during which a list once
 * read is reused. The exact counts require that each test starts with no printers installed.
 */
#include "platform/win/printing/Printers.h"

#include "platform/win/printing/Spooler.h"
#include "platform/win/registry/Registry.h"

#include <gtest/gtest.h>

namespace printers_test {

namespace {

TPrinterEntry Printer(const char* name, const char* driver = "Kavex Label Printer", const char* port = "FILE:")
{
    return TPrinterEntry{name, driver, port};
}

// Reads the stored string itself, past the checks of GetDefaultPrinter. A key that cannot be
// opened also gives "", so an empty result does not tell which of the two it was.
std::string DeviceValue()
{
    TRegistryKey key;
    std::string device;
    if (key.Open(HKEY_CURRENT_USER, WindowsProfileKeyPath) == ERROR_SUCCESS)
        key.GetString(DefaultDeviceValue, device);
    return device;
}

} // namespace

TEST(Printers, NoneInstalledInAFreshRegistry)
{
    EXPECT_TRUE(EnumPrinterEntries().empty());
    // Starts non-empty to show that a failed call clears the string.
    std::string name = "x";
    EXPECT_FALSE(GetDefaultPrinter(name));
    EXPECT_EQ(name, "");
    EXPECT_FALSE(SetDefaultPrinter("Nobody"));
    EXPECT_FALSE(FindPrinterEntry("Nobody", nullptr));
}

TEST(Printers, ListedInNameOrderWithDriverAndPort)
{
    // Added in reverse order of name, so the sorted result below cannot come from the order of
    // insertion.
    ASSERT_TRUE(AddPrinterEntry(Printer("Zebra Desk", "Zebra", "USB001")));
    ASSERT_TRUE(AddPrinterEntry(Printer("Kavex Virtual Printer")));
    std::vector<TPrinterEntry> printers = EnumPrinterEntries();
    ASSERT_EQ(printers.size(), 2u);
    EXPECT_EQ(printers[0].Name, "Kavex Virtual Printer");
    EXPECT_EQ(printers[0].Driver, "Kavex Label Printer");
    EXPECT_EQ(printers[0].Port, "FILE:");
    EXPECT_EQ(printers[1].Name, "Zebra Desk");
    EXPECT_EQ(printers[1].Port, "USB001");

    // Names compare without regard to case and keep their own spelling.
    TPrinterEntry found;
    ASSERT_TRUE(FindPrinterEntry("zebra desk", &found));
    EXPECT_EQ(found.Name, "Zebra Desk");
    // Adding a name that differs just in case updates the existing entry: driver and port are
    // replaced, the first spelling stays.
    ASSERT_TRUE(AddPrinterEntry(Printer("ZEBRA DESK", "Zebra 2", "USB002")));
    printers = EnumPrinterEntries();
    ASSERT_EQ(printers.size(), 2u);
    EXPECT_EQ(printers[1].Name, "Zebra Desk");
    EXPECT_EQ(printers[1].Driver, "Zebra 2");
}

TEST(Printers, NamesThatCannotBeStoredAreRefused)
{
    // A printer's name is a registry key name, where a backslash separates levels, and the first
    // field of the comma-separated device string.
    for (const char* name : {"", "\\\\server\\queue", "a,b"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(AddPrinterEntry(Printer(name)));
    }
    EXPECT_TRUE(EnumPrinterEntries().empty());
}

TEST(Printers, DefaultPrinterIsWrittenAsDeviceAndFollowsRemoval)
{
    ASSERT_TRUE(AddPrinterEntry(Printer("Kavex Virtual Printer")));
    ASSERT_TRUE(AddPrinterEntry(Printer("Office", "PCL", "LPT1:")));
    ASSERT_TRUE(SetDefaultPrinter("office"));
    // The device string takes the spelling of the installed entry, not that of the call.
    EXPECT_EQ(DeviceValue(), "Office,PCL,LPT1:");
    std::string name;
    ASSERT_TRUE(GetDefaultPrinter(name));
    EXPECT_EQ(name, "Office");

    // A default that names a printer no longer installed is no default.
    ASSERT_TRUE(DeletePrinterEntry("Office"));
    EXPECT_FALSE(GetDefaultPrinter(name));
    EXPECT_EQ(DeviceValue(), "");
    EXPECT_FALSE(DeletePrinterEntry("Office"));
    ASSERT_EQ(EnumPrinterEntries().size(), 1u);

    TRegistryKey key(HKEY_CURRENT_USER, WindowsProfileKeyPath, KEY_READ | KEY_WRITE, true);
    // Written past SetDefaultPrinter, which refuses unknown names, to leave a default without a
    // printer.
    ASSERT_EQ(key.SetString(DefaultDeviceValue, "Gone,x,y"), ERROR_SUCCESS);
    EXPECT_FALSE(GetDefaultPrinter(name));
}

// While a spooler snapshot lives the list read first serves again, and the
// printers added or deleted meanwhile through these functions are seen.
TEST(Printers, AListKeptForASnapshotSeesPrintersAddedAndDeletedHere)
{
    ASSERT_TRUE(AddPrinterEntry(Printer("Office")));
    TSpoolerSnapshot snapshot;
    // This first read inside the snapshot fills the list that the later calls must keep up to
    // date.
    ASSERT_EQ(EnumPrinterEntries().size(), 1u);
    ASSERT_TRUE(AddPrinterEntry(Printer("Warehouse")));
    EXPECT_EQ(EnumPrinterEntries().size(), 2u);
    ASSERT_TRUE(DeletePrinterEntry("Office"));
    const std::vector<TPrinterEntry> printers = EnumPrinterEntries();
    ASSERT_EQ(printers.size(), 1u);
    EXPECT_EQ(printers[0].Name, "Warehouse");
}

// A printer written to the registry another way (by another program) is
// seen at once outside a snapshot, and by the next snapshot.
TEST(Printers, ARegistryChangeIsSeenOutsideASnapshotAndByTheNext)
{
    {
        // The inner scope ends this snapshot, and its empty list, before the registry changes.
        TSpoolerSnapshot snapshot;
        EXPECT_TRUE(EnumPrinterEntries().empty());
    }
    TRegistryKey key;
    ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, (std::string(PrintersKeyPath) + "\\Elsewhere").c_str()), ERROR_SUCCESS);
    // Only the driver is written; an entry without a port is still listed.
    ASSERT_EQ(key.SetString(PrinterDriverValue, "Zebra"), ERROR_SUCCESS);
    key.Close();
    EXPECT_EQ(EnumPrinterEntries().size(), 1u);
    TSpoolerSnapshot snapshot;
    ASSERT_EQ(EnumPrinterEntries().size(), 1u);
    EXPECT_EQ(EnumPrinterEntries()[0].Driver, "Zebra");
}

}  // namespace printers_test
