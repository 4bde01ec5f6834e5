/*
 * Checks how a label picks its printer, how a binder attaches one to it, and which sizes and zooms
 * it accepts. SetDefaultSetup gives the label's printer a device name; ChangePrinter then works
 * from that name, or from a printer passed in, and reports 0 or a failure code. Each test installs
 * its printers by name before the label uses them.
 */
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelPrinterBinder.h"

#include "tests/designer/NeighbourTestSupport.h"

namespace t_label_printer_test {

namespace {

using neighbourtest::InstallPrinter;

TEST(TLabelPrinter, DefaultSetupTakesTheDefaultOrTheFirstPrinter)
{
    TLabel none;
    none.SetDefaultSetup();
    EXPECT_EQ(none.GetPrinter().DeviceName, "");
    EXPECT_EQ(TLabelPrinterBinder(none).ChangePrinter(), TLabelPrinterBinder::NoPrinterName);

    // Beta is installed before Alpha, so getting Alpha shows that "first" does not mean first
    // installed.
    InstallPrinter("Beta");
    InstallPrinter("Alpha");
    TLabel first;
    first.SetDefaultSetup();
    EXPECT_EQ(first.GetPrinter().DeviceName, "Alpha");
    EXPECT_EQ(first.Settings.LabelSize, (TSizePair{10000, 5000}));
    EXPECT_EQ(first.Settings.LabelCount, (TSizePair{1, 1}));

    ASSERT_TRUE(SetDefaultPrinter("Beta"));
    TLabel chosen;
    chosen.SetDefaultSetup();
    EXPECT_EQ(chosen.GetPrinter().DeviceName, "Beta");
}

TEST(TLabelPrinter, ChangePrinterBindsKeepingTheSettingsOrFailsWithAMessage)
{
    InstallPrinter("Kavex Virtual Printer", true);
    TLabel label;
    label.SetDefaultSetup();
    label.SetLabelSize(3000, 2000);
    // A failure mark left from earlier; a successful bind has to reset it to 0.
    label.PrinterFailure = 1;
    ASSERT_EQ(TLabelPrinterBinder(label).ChangePrinter(), 0);
    EXPECT_TRUE(label.GetPrinter().IsBound());
    EXPECT_EQ(label.GetPrinter().DriverName, "Kavex Label Printer");
    EXPECT_EQ(label.GetPrinter().PortName, "FILE:");
    EXPECT_STREQ(reinterpret_cast<const char*>(label.GetPrinter().GetDevMode().dmDeviceName), "Kavex Virtual Printer");
    EXPECT_EQ(label.PrinterFailure, 0);
    EXPECT_EQ(label.GetLabelWidth(), 3000);

    // Another printer with its own device mode.
    InstallPrinter("Office");
    TLumoPrinter office;
    office.DeviceName = "Office";
    TDevModeBuffer mode("Office");
    mode.Get()->dmOrientation = 2;
    office.SetDevMode(mode);
    ASSERT_EQ(TLabelPrinterBinder(label).ChangePrinter(&office), 0);
    EXPECT_EQ(label.GetPrinter().DeviceName, "Office");
    EXPECT_EQ(label.GetPrinter().GetDevMode().dmOrientation, 2);

    // A printer that is not installed leaves the label as it was.
    label.GetPrinter().DeviceName = "Gone";
    EXPECT_EQ(TLabelPrinterBinder(label).ChangePrinter(), TLabelPrinterBinder::PrinterNotInstalled);
    EXPECT_EQ(label.GetPrinter().DriverName, "Kavex Label Printer");
}

TEST(TLabelPrinter, SizeAndZoomStayInRange)
{
    TLabel label;
    EXPECT_FALSE(label.SetLabelSize(0, 100));
    // One above the upper limit. The next call takes both accepted ends at once, 1000000 and 1.
    EXPECT_FALSE(label.SetLabelSize(100, 1000001));
    EXPECT_TRUE(label.SetLabelSize(1000000, 1));
    // Zoom is clamped to the nearer end of 3 to 3000, whereas an unknown unit type falls back to
    // 0.
    label.SetZoom(1);
    EXPECT_EQ(label.GetZoom(), 3);
    label.SetZoom(5000);
    EXPECT_EQ(label.GetZoom(), 3000);
    label.SetUnitType(7);
    EXPECT_EQ(label.GetUnitType(), 0);
}

} // namespace

}  // namespace t_label_printer_test
