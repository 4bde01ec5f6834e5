/*
 * Drives TLabelPrinterBinder::BindPrinterOnLoad against a fake set of installed printers and
 * checks what the label ends up with. One group settles which printer is bound from the label's
 * name, the command language, the default flag, silent mode and a scripted dialog. The other feeds
 * in raw device mode bytes and checks how paper, orientation and driver data are combined with the
 * label's settings. Program-wide switches such as SilentMode and DeskTop.MergeDevMode steer the
 * outcome, so they must be set before the bind and put back afterwards.
 */
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelPrinterBinder.h"

#include "tests/designer/BindingTestSupport.h"
#include "tests/designer/LabelStreamTestSupport.h"
#include "tests/platform/framework/FrameworkTestSupport.h"

#include "designer/model/document/LabelStream.h"
#include "designer/ui/document/LabelWindowCalls.h"
#include "designer/ui/printing/TSelectPrinter.h"
#include "designer/model/services/ApplicationState.h"
#include "platform/framework/TListBox.h"

namespace t_label_printer_load_test {

namespace {

using bindingtest::BindingTest;

// ---------------------------------------------------------------- which printer

struct ChoiceCase {
    // Printed with a failing expectation, because the rows share one test body and would otherwise
    // be hard to tell apart.
    const char* what;
    const char* named;
    bool useDefault;
    const char* command;
    bool silent;
    bool commandFile;
    int dialog;            // the user's answer; 0: no dialog may open
    bool bound;
    // Compared only when bound is true; rows that expect a failed bind leave it empty.
    const char* device;
};

// Also used by a plain TEST_F below, which runs once without a row and therefore must not call
// GetParam().
class PrinterOnLoad : public BindingTest, public ::testing::WithParamInterface<ChoiceCase> {
protected:
    void SetUp() override
    {
        fwtest::App();
        BindingTest::SetUp();
    }
    void TearDown() override
    {
        // The hooks are lambdas that capture test locals by reference, so one left installed would
        // write into a dead stack frame when a later test opens a dialog.
        TDialog::SetExecuteHook(nullptr);
        CommandPrinterName.clear();
        SilentMode = false;
        CommandFileRunning = false;
        // The check on failed binds expects this to be false unless the dialog was cancelled, so a
        // value left over from the cancelled row would break a later one.
        OpenErrorReported = false;
        BindingTest::TearDown();
    }
};

TEST_P(PrinterOnLoad, BindsTheNamedTheChosenOrTheDefaultPrinter)
{
    const ChoiceCase& c = GetParam();
    // "Gone" is deliberately not installed here. The default is Desk while the dialog hook picks
    // Shelf, so the resulting name shows whether the default or the user's choice was taken.
    InstallTest({"Shelf", "Desk"}, "Desk");
    // A label with the program's windows, whose printer dialog asks.
    TLabel label(LabelKindLabel, &ProgramLabelWindows());
    label.GetPrinter().DeviceName = c.named;
    label.Settings.UseDefaultPrinter = c.useDefault;
    CommandPrinterName = c.command;
    SilentMode = c.silent;
    CommandFileRunning = c.commandFile;
    bool asked = false;
    TDialog::SetExecuteHook([&](TDialog& d) {
        asked = true;
        // The selection is made even when the answer is IDCANCEL, so the cancelled row also shows
        // that a highlighted printer is not bound without an OK.
        if (auto* list = dynamic_cast<TListBox*>(d.ChildWithId(TSelectPrinter::IdPrinterList)))
            list->SetSelString("Shelf");
        return c.dialog ? c.dialog : IDCANCEL;
    });
    EXPECT_EQ(TLabelPrinterBinder(label).BindPrinterOnLoad("Model", false, {}, {}), c.bound) << c.what;
    // Works in both directions: a row with 0 fails if a dialog opens, and a row with IDOK or
    // IDCANCEL fails if none does.
    EXPECT_EQ(asked, c.dialog != 0) << c.what;
    if (c.bound)
        EXPECT_EQ(label.GetPrinter().DeviceName, c.device) << c.what;
    else
        EXPECT_EQ(OpenErrorReported, c.dialog == IDCANCEL) << c.what;
}

TEST_F(PrinterOnLoad, ALabelSavedForAPrinterThatIsGoneOpensOnTheChosenOrTheDefaultPrinter)
{
    // "Gone" has to be installed while the label is saved, so that it can be selected and its name
    // written to the store; it is deleted only afterwards.
    InstallTest({"Shelf", "Desk", "Gone"}, "Desk");
    TLabel saved;
    saved.GetPrinter().SelectPrinterByName("Gone");
    streamtest::TStore store;
    ASSERT_TRUE(streamtest::Write(saved, streamtest::Form::Slots, store));
    ASSERT_TRUE(DeletePrinterEntry("Gone"));
    VerifyPrinters(nullptr, false);

    // Asked: the user's choice.
    TDialog::SetExecuteHook([&](TDialog& d) {
        if (auto* list = dynamic_cast<TListBox*>(d.ChildWithId(TSelectPrinter::IdPrinterList)))
            list->SetSelString("Shelf");
        return IDOK;
    });
    TLabel chosen(LabelKindLabel, &ProgramLabelWindows());
    ASSERT_TRUE(streamtest::Read(chosen, streamtest::Form::Slots, store));
    EXPECT_EQ(chosen.GetPrinter().DeviceName, "Shelf");

    // Silent: the default printer, no dialog.
    TDialog::SetExecuteHook([&](TDialog&) -> int {
        ADD_FAILURE() << "no dialog in silent mode";
        return IDCANCEL;
    });
    // Must be set before Read, since the printer is bound during reading. The same store is read a
    // second time, so only the mode differs from the first half.
    SilentMode = true;
    TLabel quiet(LabelKindLabel, &ProgramLabelWindows());
    ASSERT_TRUE(streamtest::Read(quiet, streamtest::Form::Slots, store));
    EXPECT_EQ(quiet.GetPrinter().DeviceName, "Desk");
}

// Row one names "shelf" and expects "Shelf". The command printer outranks the default flag: Desk
// with the flag set and command Shelf gives Shelf. A missing command printer in silent mode fails
// outright, even though the label's own Desk is installed.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterOnLoad,
    ::testing::Values(ChoiceCase{"installed", "shelf", false, "", false, false, 0, true, "Shelf"},
                      ChoiceCase{"missing: the user's choice", "Gone", false, "", false, false, IDOK, true, "Shelf"},
                      ChoiceCase{"missing: cancelled", "Gone", false, "", false, false, IDCANCEL, false, ""},
                      ChoiceCase{"missing, silent: the default", "Gone", false, "", true, false, 0, true, "Desk"},
                      ChoiceCase{"missing in a command file: the default", "Gone", false, "", false, true, 0, true,
                                 "Desk"},
                      ChoiceCase{"the label uses the default", "Shelf", true, "", false, false, 0, true, "Desk"},
                      ChoiceCase{"the command language's printer", "Desk", true, "Shelf", false, false, 0, true,
                                 "Shelf"},
                      ChoiceCase{"silent with a missing command printer", "Desk", false, "Gone", true, false, 0, false,
                                 ""}));

// ---------------------------------------------------------------- the stored page setup

enum StoredKind { Whole, PublicOnly, Short };

struct PageCase {
    const char* what;
    bool keep;
    bool merge;
    // Whole has 64 driver bytes after the public part, PublicOnly has none, and Short is cut to
    // 100 bytes, less than a public DEVMODE needs.
    StoredKind stored;
    short storedId;
    short storedOrientation;
    short printerId;      // the printer's paper before (9: no user sizes)
    // The label's own paper id, which may disagree with storedId; the sheet row stores 9 but has
    // 256 here and expects 256.
    int32_t settingsId;
    uint8_t sheets;
    // expected
    const char* device;
    short orientation;
    short paperId;
    short width, length;
    uint8_t paperNotApplied;
    uint8_t sheetPaper;
};

class PageOnLoad : public BindingTest, public ::testing::WithParamInterface<PageCase> {
protected:
    void TearDown() override
    {
        // Restored here rather than in the test body, so it also happens when an ASSERT ends the
        // test early.
        DeskTop.MergeDevMode = true;
        BindingTest::TearDown();
    }
};

TEST_P(PageOnLoad, FitsTheStoredPageSetupToThePrinter)
{
    const PageCase& c = GetParam();
    driver->PaperId = c.printerId;
    InstallTest({"Shelf", "Desk"}, "Desk");
    DeskTop.MergeDevMode = c.merge;
    TLabel label;
    label.GetPrinter().DeviceName = "Shelf";
    label.Settings.KeepPrinterSettings = c.keep;
    label.Settings.Sheets = c.sheets;
    label.Settings.PaperId = c.settingsId;
    // Ten times finer than the device mode's tenths of a millimetre: 21000 by 29700 becomes 2100
    // by 2970.
    label.Settings.PaperSize = TSizePair{21000, 29700};

    TDevModeBuffer stored("Shelf", c.stored == Whole ? 64 : 0);
    stored.Get()->dmOrientation = c.storedOrientation;
    stored.Get()->dmPaperSize = c.storedId;
    // 1111 by 2222 matches neither the settings' 2100 by 2970 nor the 1000 by 1500 expected from
    // Desk, so the final size reveals which source won.
    stored.Get()->dmPaperWidth = 1111;
    stored.Get()->dmPaperLength = 2222;
    if (c.stored == Whole) {
        // The trailer occupies the last bytes of the buffer, so its address is counted back from
        // the end. Only Whole has driver bytes to hold it.
        auto* trailer = reinterpret_cast<LumoDriverTrailer*>(stored.Bytes() + stored.Size() - DEVMODE_TRAILER_SIZE);
        WriteLumoDriverTrailer(*trailer, 3, 6, 0);
        stored.Bytes()[170] = 0x5A;   // a driver setting of the stored label
    }
    // Copied only after all edits, because the vector is what gets passed to the binder and later
    // changes to stored would not reach it.
    std::vector<uint8_t> bytes(stored.Bytes(), stored.Bytes() + stored.Size());
    if (c.stored == Short)
        bytes.resize(100);

    ASSERT_TRUE(TLabelPrinterBinder(label).BindPrinterOnLoad("", true, bytes, {})) << c.what;
    const DEVMODE& dm = label.GetPrinter().GetDevMode();
    EXPECT_EQ(label.GetPrinter().DeviceName, c.device) << c.what;
    EXPECT_EQ(dm.dmOrientation, c.orientation) << c.what;
    EXPECT_EQ(dm.dmPaperSize, c.paperId) << c.what;
    EXPECT_EQ(dm.dmPaperWidth, c.width) << c.what;
    EXPECT_EQ(dm.dmPaperLength, c.length) << c.what;
    EXPECT_EQ(label.PaperNotApplied, c.paperNotApplied) << c.what;
    EXPECT_EQ(label.SheetPaper, c.sheetPaper) << c.what;
    // The printer's own device mode stays whole, trailer included.
    const TDevModeBuffer& now = label.GetPrinter().GetSetup().GetDevModeBuffer();
    // For PublicOnly and Short the stored bytes carry no trailer, so here it can only come from
    // the printer's own device mode.
    EXPECT_TRUE(IsLumoDriverDevMode(now.Get(), now.Size())) << c.what;
}

// Without keep, the size comes from the settings, and landscape swaps it: 2100 by 2970 with
// orientation 2 gives 2970 by 2100. A whole device mode that is kept retains 1111 by 2222
// unswapped. Custom paper 256 on a printer limited to 9 moves the label to Desk with paper 9, sets
// PaperNotApplied and still keeps the stored orientation.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageOnLoad,
    ::testing::Values(
        PageCase{"paper merged, landscape", false, true, Whole, 9, 2, 9, 9, 0, "Shelf", 2, 9, 2970, 2100, 0, 0},
        PageCase{"custom paper on a printer without user sizes: the default's page", false, true, Whole, 256, 2, 9,
                 256, 0, "Desk", 2, 9, 1000, 1500, 1, 0},
        PageCase{"a short stored device mode: the settings alone", false, true, Short, 0, 0, 256, 256, 0, "Shelf", 0,
                 256, 2100, 2970, 0, 0},
        PageCase{"a sheet label now on custom paper", false, true, Whole, 9, 1, 256, 256, 1, "Shelf", 1, 256, 2100,
                 2970, 0, 1},
        PageCase{"kept whole, same size", true, false, Whole, 256, 2, 256, 256, 0, "Shelf", 2, 256, 1111, 2222, 0, 0},
        PageCase{"kept, another size: public part with the settings' paper", true, false, PublicOnly, 256, 2, 256, 256,
                 0, "Shelf", 2, 256, 2970, 2100, 0, 0},
        PageCase{"merged through the driver", true, true, Whole, 256, 1, 256, 256, 0, "Shelf", 1, 256, 1111, 2222, 0,
                 0},
        PageCase{"merged custom on a printer without user sizes", true, true, Whole, 256, 2, 9, 256, 0, "Desk", 2, 9,
                 1000, 1500, 1, 0}));

TEST_F(BindingTest, AStoredDeviceModeOfTheSameSizeReplacesThePrintersByteForByte)
{
    InstallTest({"Shelf"}, "Shelf");
    DeskTop.MergeDevMode = false;
    TLabel label;
    label.GetPrinter().DeviceName = "Shelf";
    label.Settings.KeepPrinterSettings = 1;
    TDevModeBuffer stored = driver->Make(TPrinterEntry{"Shelf", "", ""});
    // Changed after Make, so that the stored copy can be told from the device mode the printer
    // starts with.
    stored.Bytes()[170] = 0x5A;
    const std::vector<uint8_t> bytes(stored.Bytes(), stored.Bytes() + stored.Size());
    ASSERT_TRUE(TLabelPrinterBinder(label).BindPrinterOnLoad("", true, bytes, {}));
    const TDevModeBuffer& now = label.GetPrinter().GetSetup().GetDevModeBuffer();
    // Compares the full buffers, driver bytes included, which checks of single public fields would
    // not cover.
    EXPECT_EQ(std::vector<uint8_t>(now.Bytes(), now.Bytes() + now.Size()), bytes);
    DeskTop.MergeDevMode = true;
}

TEST_F(BindingTest, WithoutAStoredDeviceModeThePaperComesFromTheSettings)
{
    InstallTest({"Shelf"}, "Shelf");
    TLabel label;
    label.GetPrinter().DeviceName = "Shelf";
    label.Settings.PaperId = 256;
    // Scaled down by ten, this gives the expected 500 by 300.
    label.Settings.PaperSize = TSizePair{5000, 3000};
    label.Settings.PrintQuality = 300;
    label.Settings.ResolutionY = 300;
    ASSERT_TRUE(TLabelPrinterBinder(label).BindPrinterOnLoad("", false, {}, {}));
    const DEVMODE& dm = label.GetPrinter().GetDevMode();
    EXPECT_EQ(dm.dmPaperWidth, 500);
    EXPECT_EQ(dm.dmPaperLength, 300);
    EXPECT_EQ(dm.dmPrintQuality, 300);
    EXPECT_EQ(dm.dmYResolution, 300);

    // A label bound to no printer keeps no own-driver flag.
    TLabel none;
    none.NoPrinter = true;
    // Set by hand first, so the false expected below can only come from the bind clearing it. The
    // bind still returns true for a label without a printer.
    none.GetPrinter().SetLumoDriver(true);
    ASSERT_TRUE(TLabelPrinterBinder(none).BindPrinterOnLoad("", false, {}, {}));
    EXPECT_FALSE(none.GetPrinter().IsLumoDriver());
}

} // namespace

namespace {

TEST_F(BindingTest, AStocksOwnDeviceModeStandsInForTheStoredOne)
{
    InstallTest({"Shelf"}, "Shelf");
    DeskTop.MergeDevMode = false;
    TLabel label;
    label.GetPrinter().DeviceName = "Shelf";
    label.Settings.KeepPrinterSettings = 1;
    TDevModeBuffer stock = driver->Make(TPrinterEntry{"Shelf", "", ""});
    // The two device modes differ only in width, 4321 for the stock and 1234 for the stored one,
    // so the final width tells which argument was used; the stock's, passed last, must win.
    stock.Get()->dmPaperWidth = 4321;
    const std::vector<uint8_t> stockBytes(stock.Bytes(), stock.Bytes() + stock.Size());
    TDevModeBuffer stored = driver->Make(TPrinterEntry{"Shelf", "", ""});
    stored.Get()->dmPaperWidth = 1234;
    const std::vector<uint8_t> storedBytes(stored.Bytes(), stored.Bytes() + stored.Size());
    ASSERT_TRUE(TLabelPrinterBinder(label).BindPrinterOnLoad("", true, storedBytes, stockBytes));
    EXPECT_EQ(label.GetPrinter().GetDevMode().dmPaperWidth, 4321);
    DeskTop.MergeDevMode = true;
}

} // namespace

}  // namespace t_label_printer_load_test
