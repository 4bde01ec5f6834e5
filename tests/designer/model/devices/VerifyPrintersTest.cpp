/*
 * Exercises the pass that builds the global list LumoPrinters from the installed printers and
 * settles the default, then the look-ups, list fillers and dialogs that read its result. A test
 * installs printers and sets switches or hooks first, because VerifyPrinters takes them in when it
 * runs; the getters then answer from the list it left. With the printer check on, two files carry
 * state between passes: xprint.inf holds printers that failed, chkprint.inf a marker for one that
 * crashed during its test. The last tests cover the parsing and matching of failure entries, a
 * bounded profile list, the properties prompt and the notice about adding a printer.
 */
#include "designer/model/devices/VerifyPrinters.h"
#include "designer/ui/frame/PrinterLists.h"
#include "designer/ui/printing/AddPrinterDialog.h"

#include "tests/designer/PrinterTestSupport.h"
#include "tests/platform/framework/FrameworkTestSupport.h"

#include "platform/framework/TComboBoxData.h"
#include "designer/model/services/TLumoProfile.h"
#include "platform/framework/TListBox.h"

#include <QGuiApplication>
#include <QScreen>

#include <filesystem>

namespace verify_printers_test {

namespace {

using printertest::PrinterTest;

class VerifyPass : public PrinterTest {};

TEST_F(VerifyPass, NoPrinterAnswersZeroWithMessage1282)
{
    EXPECT_EQ(VerifyPrinters(nullptr, false), 0);
    EXPECT_EQ(LumoPrinters.Count(), 0);
    EXPECT_TRUE(HasBox("No printer can be used."));
    EXPECT_EQ(GetDefaultPrinterName(), "");
    EXPECT_EQ(GetLPrinterDefaultName(), "");
}

struct DefaultCase {
    const char* what;
    std::vector<const char*> printers;
    const char* systemDefault;   // null: none set
    bool silent;
    const char* expected;        // the designer's default
    bool noticeShown;            // message 1283
};

// Each run installs the printers of its row in the given order, names a system default only if the
// row has one, and checks that the pass, the list and both default getters agree.
class DefaultPrinter : public PrinterTest, public ::testing::WithParamInterface<DefaultCase> {};

TEST_P(DefaultPrinter, IsTheWholeNamedSystemDefaultElseTheFirstUsable)
{
    const DefaultCase& c = GetParam();
    for (const char* name : c.printers)
        Install(name);
    if (c.systemDefault) {
        ASSERT_TRUE(SetDefaultPrinter(c.systemDefault));
    }
    SilentMode = c.silent;
    EXPECT_EQ(VerifyPrinters(nullptr, false), int(c.printers.size())) << c.what;
    // Adding up the flags proves that exactly one entry is marked; comparing names alone would not
    // notice a second marked entry.
    int marked = 0;
    for (TCXPrinterInfo* e : LumoPrinters)
        marked += e->IsDefault;
    EXPECT_EQ(marked, 1) << c.what;
    EXPECT_EQ(GetDefaultPrinterName(), c.expected) << c.what;
    EXPECT_EQ(GetLPrinterDefaultName(), c.expected) << c.what;
    EXPECT_FALSE(GetLPrinterDefaultDevMode().Empty());
    EXPECT_EQ(HasBox("is now the default printer"), c.noticeShown) << c.what;
}

// In the second row "Office" begins "Office Color", so a comparison cut to the shorter name would
// wrongly stop at the first entry. The third row installs Beta before Alpha yet expects Alpha, so
// "first" means the order of the finished list, not the order of installing.
INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultPrinter,
    ::testing::Values(
        DefaultCase{"the system default", {"Alpha", "Zulu"}, "Zulu", false, "Zulu", false},
        DefaultCase{"a shorter name that begins the default is not it", {"Office", "Office Color"}, "Office Color",
                    false, "Office Color", false},
        DefaultCase{"no default: the first, with a notice", {"Beta", "Alpha"}, nullptr, false, "Alpha", true},
        DefaultCase{"no default, silent: no notice", {"Beta"}, nullptr, true, "Beta", false}));

// The second argument is true here, yet no device is made: without PrinterCheckEnabled the
// argument alone starts no test. Even the printer with the broken driver is therefore counted and
// keeps status 0.
TEST_F(VerifyPass, CheckOffCreatesNoContextWritesNoFileAndLeavesStatusZero)
{
    Install("Shelf", printertest::BrokenDriverName);
    Install("Desk");
    EXPECT_EQ(VerifyPrinters(nullptr, true), 2);
    EXPECT_EQ(broken->DevicesMade, 0);
    for (TCXPrinterInfo* e : LumoPrinters) {
        EXPECT_EQ(e->Status, 0);
        EXPECT_EQ(e->Driver, "winspool");
    }
    EXPECT_FALSE(std::filesystem::exists(SystemFile("xprint.inf")));
    EXPECT_FALSE(std::filesystem::exists(SystemFile("chkprint.inf")));
}

// Three passes over the same files: the first tests Shelf and records it, the second recognises it
// from the record, and the third runs after Shelf is uninstalled.
TEST_F(VerifyPass, AFailingPrinterIsRememberedAndSkippedWithoutATestNextTime)
{
    DeskTop.PrinterCheckEnabled = true;
    Install("Shelf", printertest::BrokenDriverName);
    Install("Desk");
    EXPECT_EQ(VerifyPrinters(nullptr, false), 1);
    EXPECT_EQ(broken->DevicesMade, 1);
    EXPECT_EQ(LumoPrinters[0]->Name, "Desk");
    // An entry takes three lines: printer name, driver name and the size of its device mode as
    // decimal text. All three are compared when a later pass looks the printer up.
    EXPECT_EQ(testsupport::ReadFile(SystemFile("xprint.inf")), "Shelf\nBroken Driver\n156\n");
    EXPECT_FALSE(std::filesystem::exists(SystemFile("chkprint.inf")));

    EXPECT_EQ(VerifyPrinters(nullptr, false), 1);
    // The count stays at 1 from the first pass, so Shelf was left out this time by its entry alone
    // and its driver was not called on to make a device.
    EXPECT_EQ(broken->DevicesMade, 1);   // not tested again
    EXPECT_EQ(BadPrinterList.Count(), 1);
    EXPECT_EQ(testsupport::ReadFile(SystemFile("xprint.inf")), "Shelf\nBroken Driver\n156\n");

    // Gone printers leave the list at the end of the next pass.
    ASSERT_TRUE(DeletePrinterEntry("Shelf"));
    EXPECT_EQ(VerifyPrinters(nullptr, false), 1);
    EXPECT_EQ(testsupport::ReadFile(SystemFile("xprint.inf")), "");
}

TEST_F(VerifyPass, AFailureWhileTheHelperRunsEndsTheProcessWithAFailureCode)
{
    DeskTop.PrinterCheckEnabled = true;
    broken->NoContext = true;
    Install("Shelf", printertest::BrokenDriverName);
    std::vector<int> exits;
    TPrinterCheckHooks hooks;
    // The hook only notes the code and returns, so the test survives the exit and VerifyPrinters
    // comes back with 0 usable printers.
    hooks.ExitProcess = [&](int code) { exits.push_back(code); };
    SetPrinterCheckHooks(hooks);
    EXPECT_EQ(VerifyPrinters(nullptr, true), 0);
    // This must be an assertion that stops the test, since the next line reads exits[0].
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_NE(exits[0], 0);
    // The entry has to be on disk, because whatever the process held in memory ends with it.
    EXPECT_EQ(testsupport::ReadFile(SystemFile("xprint.inf")), "Shelf\nBroken Driver\n156\n");
}

TEST_F(VerifyPass, ACrashMarkerIsReportedOnceAndItsPrinterSkipped)
{
    DeskTop.PrinterCheckEnabled = true;
    Install("Shelf");
    Install("Desk");
    // The size comes from the printer's own device mode so that the marker matches the installed
    // printer; a marker with another size would describe a different entry.
    const size_t size = MakeVirtualDevMode("Shelf", {}).Size();
    testsupport::WriteFile(SystemFile("chkprint.inf"), "Shelf\n" + std::string(VirtualDriverName) + "\n" +
                                                           std::to_string(size) + "\n");
    EXPECT_EQ(VerifyPrinters(nullptr, false), 1);
    EXPECT_TRUE(HasBox("printer driver Shelf is not Windows compliant"));
    EXPECT_TRUE(HasBox("xprint.inf"));
    // The marker is used up by the pass, which is what keeps the same crash from being reported
    // again. Shelf moves to xprint.inf instead, as the last check shows.
    EXPECT_FALSE(std::filesystem::exists(SystemFile("chkprint.inf")));
    EXPECT_EQ(LumoPrinters[0]->Name, "Desk");
    EXPECT_NE(testsupport::ReadFile(SystemFile("xprint.inf")).find("Shelf\n"), std::string::npos);
}

// Shelf is both the system default and the printer named by the marker. It is dropped with a
// message and the default passes to Desk, but with the check off nothing is recorded in
// xprint.inf.
TEST_F(VerifyPass, WithTheCheckOffOnlyTheDefaultMeetsALeftoverCrashMarker)
{
    Install("Shelf", VirtualDriverName, true);
    Install("Desk");
    const size_t size = MakeVirtualDevMode("Shelf", {}).Size();
    testsupport::WriteFile(SystemFile("chkprint.inf"), "Shelf\n" + std::string(VirtualDriverName) + "\n" +
                                                           std::to_string(size) + "\n");
    EXPECT_EQ(VerifyPrinters(nullptr, false), 1);
    EXPECT_TRUE(HasBox("(Shelf) can not be used"));
    EXPECT_EQ(GetDefaultPrinterName(), "Desk");
    EXPECT_FALSE(std::filesystem::exists(SystemFile("xprint.inf")));
}

// The field read is the result code of the rights query, where 0 means success; rights counts only
// then. The expected status is 3 for unreadable rights, 2 for rights without administration and 1
// with it.
struct StatusCase {
    const char* what;
    DWORD read;
    uint32_t rights;
    int expected;
};

class SecurityStatus : public PrinterTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(SecurityStatus, FollowsTheRightsOfTheCurrentUser)
{
    const StatusCase& c = GetParam();
    DeskTop.PrinterCheckEnabled = true;
    Install("Shelf");
    TPrinterCheckHooks hooks;
    // Replaces the system's rights query, so the outcome does not depend on the account that runs
    // the tests.
    hooks.PrinterRights = [&](const std::string&, uint32_t& rights) {
        rights = c.rights;
        return c.read;
    };
    SetPrinterCheckHooks(hooks);
    VerifyPrinters(nullptr, false);
    ASSERT_EQ(LumoPrinters.Count(), 1);
    EXPECT_EQ(LumoPrinters[0]->Status, c.expected) << c.what;
}

// The administer bit is 0x4. 0x000F000C ends in 0xC, which is 0x8 + 0x4, so it gives 1, while 0x8
// alone gives 2. 0x10000000 lacks the 0x4 bit and still has to give 1, so generic access needs its
// own test.
INSTANTIATE_TEST_SUITE_P(Cases, SecurityStatus,
                         ::testing::Values(StatusCase{"unreadable", 5, 0, 3},
                                           StatusCase{"no rights", 0, 0, 2},
                                           StatusCase{"use only", 0, 0x8, 2},
                                           StatusCase{"administer", 0, 0x4, 1},
                                           StatusCase{"all access", 0, 0x000F000C, 1},
                                           StatusCase{"generic all", 0, 0x10000000, 1}));

TEST_F(VerifyPass, AnUnusablePrinterStaysListedButIsNeverOffered)
{
    DeskTop.PrinterCheckEnabled = true;
    Install("Locked", VirtualDriverName, true);
    Install("Open");
    TPrinterCheckHooks hooks;
    // Locked receives the administer right together with error 5; the error must win, or the
    // printer would count as usable.
    hooks.PrinterRights = [](const std::string& name, uint32_t& rights) {
        rights = 0x4;
        return name == "Locked" ? DWORD(5) : DWORD(0);
    };
    SetPrinterCheckHooks(hooks);
    // The result counts listed printers, so Locked is included although it is refused below.
    EXPECT_EQ(VerifyPrinters(nullptr, false), 2);
    std::string found;
    // A refusal still fills in the name as the list spells it, and case is ignored: "locked" finds
    // "Locked". Callers must go by the returned bool, not by whether the name was filled.
    EXPECT_FALSE(FindInstalledPrinter("locked", found));
    EXPECT_EQ(found, "Locked");
    EXPECT_TRUE(FindInstalledPrinter("OPEN", found));
    EXPECT_EQ(GetDefaultPrinterName(), "Open");
    TComboBoxData combo;
    FillPrinterComboBox(combo, "Open");
    ASSERT_EQ(combo.Count(), 1);
    EXPECT_EQ(combo.GetSelIndex(), 0);
    TListBoxData list;
    FillPrinterListBox(list, "Locked");
    EXPECT_EQ(list.Count(), 1);
    // Locked was asked for as the selection but is not among the rows, so nothing is selected
    // rather than the nearest row.
    EXPECT_EQ(list.GetSelIndex(), -1);
}

TEST_F(VerifyPass, LookUpsOfTheList)
{
    Install("Shelf");
    VerifyPrinters(nullptr, false);
    TCXPrinterInfo* e = FindPrinterInfo("SHELF");
    ASSERT_NE(e, nullptr);
    // The pointer refers to the live entry in the list, so these changes are seen by the next
    // look-up, which then matches the \\server\share form as well as the name.
    e->ServerName = "labs";
    e->ShareName = "shelf1";
    std::string found;
    EXPECT_TRUE(FindInstalledPrinter("\\\\labs\\shelf1", found));
    EXPECT_EQ(found, "Shelf");
    EXPECT_EQ(GetPrinterPort("shelf"), "FILE:");
    std::string driver, port;
    EXPECT_TRUE(GetPrinterDriverAndPort("Shelf", driver, port));
    EXPECT_EQ(driver, "winspool");
    EXPECT_FALSE(GetPrinterDriverAndPort("Nobody", driver, port));
    // The handle belongs to the list entry: repeated calls give the same one, and it is given back
    // through ReleasePrinterDevMode, not freed by the caller.
    HGLOBAL first = GetPrinterDevMode("Shelf");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetPrinterDevMode("Shelf"), first);   // kept by the entry
    EXPECT_EQ(GlobalSize(first), 156u + 64u);
    ReleasePrinterDevMode("Shelf");
    EXPECT_TRUE(IsPrinterInstalled("Shelf"));
    EXPECT_FALSE(IsPrinterInstalled("Nobody"));
}

struct BadTextCase {
    const char* what;
    std::string text;
    std::vector<std::string> names;
    std::vector<std::string> sizes;
};

class BadPrinterText : public ::testing::TestWithParam<BadTextCase> {};

// Names and Sizes are parallel lists, so position i in both must describe the same printer even
// after a damaged entry.
TEST_P(BadPrinterText, KeepsEntriesInStep)
{
    const BadTextCase& c = GetParam();
    TBadPrinterList list;
    ParseBadPrinterText(c.text, list);
    EXPECT_EQ(list.Names, c.names) << c.what;
    EXPECT_EQ(list.Sizes, c.sizes) << c.what;
}

// In the second row 300 characters are cut to 254 and the other 46 are thrown away. Were they read
// as a line of their own, they would become the driver, "D" the size, and each later entry would
// shift by one line. In the third row B has no size line, so the whole entry goes.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadPrinterText,
    ::testing::Values(
        BadTextCase{"two entries", "A\nDA\n156\nB\nDB\n220\n", {"A", "B"}, {"156", "220"}},
        BadTextCase{"a line over 254 characters is cut, not split",
                    std::string(300, 'x') + "\nD\n156\nB\nDB\n220\n",
                    {std::string(254, 'x'), "B"},
                    {"156", "220"}},
        BadTextCase{"an incomplete entry is dropped", "A\nDA\n156\nB\nDB", {"A"}, {"156"}},
        BadTextCase{"Windows line ends", "A\r\nDA\r\n156\r\n", {"A"}, {"156"}},
        BadTextCase{"empty", "", {}, {}}));

// Find answers the index of the entry or -1. "0156" and "156" are both the number 156 and match,
// while "shelf" differs from "Shelf" by case and does not.
TEST(BadPrinterListFind, ComparesNamesExactlyAndSizesAsNumbers)
{
    TBadPrinterList list;
    list.Add("Shelf", "Drv", "0156");
    EXPECT_EQ(list.Find("Shelf", "Drv", "156"), 0);
    EXPECT_EQ(list.Find("shelf", "Drv", "156"), -1);
    EXPECT_EQ(list.Find("Shelf", "Drv", "220"), -1);
}

// The claimed count is not believed: two thousand million is announced, but one filled key yields
// one name, and the blank Printer2 adds nothing. A count of -3 yields an empty list although
// Printer1 is there.
TEST_F(VerifyPass, EpsonListIsBoundedByTheKeysItHolds)
{
    testsupport::WriteFile(SystemFile("epson.ini"),
                           "[SupportedPrinters]\nNumPrinters=2000000000\nPrinter1=EPSON TM-C3500\nPrinter2=\n");
    EXPECT_EQ(ReadEpsonPrinterList(SystemFile("epson.ini")), std::vector<std::string>{"EPSON TM-C3500"});
    testsupport::WriteFile(SystemFile("epson.ini"), "[SupportedPrinters]\nNumPrinters=-3\nPrinter1=EPSON A\n");
    // The file was rewritten behind the profile cache, which has to be dropped for the new text to
    // be read.
    DropProfileCache();
    EXPECT_TRUE(ReadEpsonPrinterList(SystemFile("epson.ini")).empty());
}

TEST_F(VerifyPass, PropertiesOfAnotherSizeAreNotTakenAndSaySo)
{
    Install("Shelf");
    VerifyPrinters(nullptr, false);
    // Plays the user who picks landscape and presses OK, so an unchanged orientation below means
    // that the answer was refused, not that nothing was chosen.
    SetDevModePromptHandler([](HWND, const std::string&, TDevModeBuffer& dm) {
        dm.Get()->dmOrientation = DMORIENT_LANDSCAPE;
        dm.Get()->dmFields |= DM_ORIENTATION;
        return int(DOCPROP_OK);
    });
    // The driver's own size: taken.
    TDevModeBuffer own = MakeVirtualDevMode("Shelf", {});
    EXPECT_TRUE(ShowPrinterProperties(nullptr, own.Get(), own.Size(), "Shelf"));
    EXPECT_EQ(own.Get()->dmOrientation, DMORIENT_LANDSCAPE);
    // A device mode without the private area: left as it was.
    TDevModeBuffer plain("Shelf");
    // The prompt would have set landscape here too; the orientation stays 0 because the buffer's
    // size differs from that of the driver's device mode.
    EXPECT_FALSE(ShowPrinterProperties(nullptr, plain.Get(), plain.Size(), "Shelf"));
    EXPECT_EQ(plain.Get()->dmOrientation, 0);
    // Cancelled: nothing taken.
    SetDevModePromptHandler(nullptr);
    TDevModeBuffer again = MakeVirtualDevMode("Shelf", {});
    EXPECT_FALSE(ShowPrinterProperties(nullptr, again.Get(), again.Size(), "Shelf"));
    EXPECT_EQ(again.Get()->dmOrientation, DMORIENT_PORTRAIT);
    EXPECT_FALSE(ShowPrinterProperties(nullptr, again.Get(), again.Size(), "Nobody"));
}

// The execute hook is static to TDialog, so it outlives the test body; it is cleared before the
// base class tears down, or it would go on answering dialogs of later tests.
class AddPrinterNotice : public fwtest::FrameworkTest {
protected:
    void TearDown() override
    {
        TDialog::SetExecuteHook(nullptr);
        FrameworkTest::TearDown();
    }
};

TEST_F(AddPrinterNotice, AnswersOneOnlyWhenInstallIsChosen)
{
    {
        TAddPrnDlg notice(nullptr, TAddPrnDlg::DialogId, nullptr);
        EXPECT_EQ(notice.GetResId(), 307);
        EXPECT_NE(notice.Execute(), TAddPrnDlg::InstallAnswer);  // no answer: cancelled
    }
    // The hook runs inside Execute in place of the user, while the window exists and can be
    // measured; the IDOK it returns becomes InstallAnswer. For centring, a dialog 300 wide on a
    // screen 800 wide must start at (800 - 300) / 2 = 250.
    TDialog::SetExecuteHook([](TDialog& dialog) {
        EXPECT_NE(dialog.GetDlgItem(IDOK), nullptr);
        // Centred on the screen.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const RECT r = dialog.GetWindowRect();
        EXPECT_EQ(r.left, (screen.width() - (r.right - r.left)) / 2);
        EXPECT_EQ(r.top, (screen.height() - (r.bottom - r.top)) / 2);
        return IDOK;
    });
    TAddPrnDlg notice(nullptr);
    EXPECT_EQ(notice.Execute(), TAddPrnDlg::InstallAnswer);
}

} // namespace

}  // namespace verify_printers_test
