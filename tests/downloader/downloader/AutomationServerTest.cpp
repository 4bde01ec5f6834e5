// The automation object's operations in process, on the virtual printer
// and the test memory-card plug-in: device-mode files, the item matching,
// the streams written, the error fields and the per-client state.
#include "tests/downloader/downloader/CardWindowTestSupport.h"

#include "downloader/AutomationServer.h"
#include "drivers/Drivers.h"
#include "drivers/VirtualLabelPrinter.h"
#include "platform/win/printing/CurrentPrinter.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QMenu>

namespace automation_server_test {

using namespace dltest;

namespace {

// Makes the fixture's window the automation window of this process, so that the TApp objects
// created in the tests work on it directly, without a bus.
class Automation : public CardWindowTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, because it provides the window that is registered below.
        CardWindowTest::SetUp();
        RegisterKavexDrivers();
        SetDownloaderStartMode(TStartMode::Automation);
        SetAutomationMainWindow(window.get());
        devMode = Path("setting.dm");
    }
    void TearDown() override
    {
        // The registered pointer is withdrawn before the fixture and its window go. Start mode and
        // printer selection are process-wide and are put back so that later tests do not inherit
        // them.
        SetAutomationMainWindow(nullptr);
        SetDownloaderStartMode(TStartMode::Desktop);
        CurrentPrinter().SetPrinterIndex(-1);
        CardWindowTest::TearDown();
    }
    // A printer with one slot of plug-in plugin holding the card body, and
    // the device-mode file of its setting.
    void Printer(const std::string& body, const std::string& plugin = "TEST")
    {
        // The ASSERT macros in this helper leave only the helper, not the calling test; the
        // failure is recorded and the test runs on.
        const QString card = WriteCard("cards/card.mmf", body);
        ASSERT_TRUE(InstallVirtualLabelPrinter("Card"));
        // The plug-in name becomes the middle part of SlotPlugins, so a test can name one other
        // than the test plug-in. SlotFiles ties the slot to the card file just written.
        for (const auto& [key, value] : std::map<std::string, std::string>{
                 {"SlotCount", "1"}, {"FirstSlot", "1"}, {"SlotDetails", "1"}, {"CardCaps", "3|4"},
                 {"Slots", "Flash"}, {"SlotPlugins", "1|" + plugin + "|info"}, {"SlotFiles", card.toStdString()}})
            ASSERT_TRUE(SetVirtualPrinterProfileValue("Card", key, value));
        // The printer's index is looked up by name, since its place in the list is not fixed by
        // this test.
        const std::vector<std::string> printers = CurrentPrinter().Printers();
        const int index = int(std::find(printers.begin(), printers.end(), "Card") - printers.begin());
        // Selecting comes before saving: the save takes no printer name and works on the current
        // printer.
        ASSERT_TRUE(SelectPrinterChecked(index));
        ASSERT_TRUE(SaveDevModeToFile(devMode));
    }
    QByteArray Read(const QString& file)
    {
        // The marker tells a file that was never written from one written empty.
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    QString devMode;
};

// Fonts "Arial 10" and "Mono"; pictures LOGO.BMP in a folder and other.bmp.
const std::string Card = "1024000\tcard\n"
                         "0\tArial 10\t1\t0\t100\t0\tF1\n"
                         "0\tMono\t1\t0\t100\t0\tF2\n"
                         "1\tC:\\art\\LOGO.BMP\t1\t0\t100\t0\tP1\n"
                         "1\t/p/other.bmp\t1\t0\t100\t0\tP2\t7\t9\tbad picture\tthe detail\n";

// Shows how an item is chosen and what a call returns when nothing matches. Having no match is no
// error: the result is 0 and no file is written.
TEST_F(Automation, GenerateMatchesTheFirstItemOfItsKind)
{
    Printer(Card);
    struct Case {
        int32_t kind;
        const char* objectData;
        const char* moreInfo;
        int32_t result;
        const char* written;
    };
    // Kind 1 compares the font name exactly, so "arial 10" finds nothing. Kind 2 looks only at the
    // last text and ignores folder, extension and case: "logo" finds C:\art\LOGO.BMP, while the
    // "x" beside "OTHER" does not matter. Kinds 3 and 0 match nothing, even with texts that fit.
    const Case cases[] = {{1, "Arial 10", "", 0, "F1"},       {1, "arial 10", "", 0, "<none>"},
                          {2, "", "logo", 0, "P1"},           {2, "x", "OTHER", 7, "<none>"},
                          {3, "Arial 10", "logo", 0, "<none>"}, {0, "", "", 0, "<none>"}};
    for (const Case& c : cases) {
        // A new object for each case starts with error id 0, so an id seen below comes from this
        // call alone.
        TApp app;
        const QString temp = Path("out.bin");
        // Without this the F1 written by the first case would still be there when the second case
        // should write nothing.
        QFile::remove(temp);
        EXPECT_EQ(app.GenerateDownloadStream(devMode, "Card", temp, c.kind, c.objectData, c.moreInfo), c.result)
            << c.kind << c.objectData;
        EXPECT_EQ(Read(temp), QByteArray(c.written)) << c.kind << c.objectData;
        // The failing row holds 7 and 9: the 7 comes back as the result and the 9 as the error id,
        // followed by its two texts.
        EXPECT_EQ(app.LastErrorID, c.result ? 9 : 0);
        if (c.result) {
            EXPECT_EQ(app.LastErrorMessage(), QStringLiteral("bad picture"));
            EXPECT_EQ(app.LastDetailedErrorMessage(), QStringLiteral("the detail"));
        }
    }
}

// Only pictures are written, one after another into the same file. The first failure ends the run
// with that picture's result, and what was written before it stays.
TEST_F(Automation, GenerateForAllKeepsThePicturesBeforeAFailure)
{
    Printer(Card);
    TApp app;
    const QString temp = Path("all.bin");
    testsupport::WriteFile(temp.toStdString(), "old contents");
    // P1 is written, then other.bmp fails with 7. The file holds just "P1", so the old contents
    // were replaced and not appended to.
    EXPECT_EQ(app.GenerateDownloadStreamForAll(devMode, "Card", temp, 0), 7);
    EXPECT_EQ(Read(temp), QByteArray("P1"));
    EXPECT_EQ(app.LastErrorID, 9);
    // Without the failing picture every picture is there, in order.
    Printer("1024000\t\n1\ta.bmp\t1\t0\t1\t0\tA\n0\tfont\t1\t0\t1\t0\tF\n1\tb.bmp\t1\t0\t1\t0\tB\n");
    // The font row between the two pictures is passed over, which gives "AB" and not "AFB".
    EXPECT_EQ(app.GenerateDownloadStreamForAll(devMode, "Card", temp, 0), 0);
    EXPECT_EQ(Read(temp), QByteArray("AB"));
    // The error fields keep their values.
    EXPECT_EQ(app.LastErrorID, 9);
}

// The file is checked before the printer: every case names a printer that does not exist, yet the
// first two report the file, with id 1. Only the readable file gets as far as id 2. The return
// value is 1 each time, so a caller needs the id to tell the cases apart.
TEST_F(Automation, BadDeviceModesAndPrintersGiveTheirErrorIds)
{
    Printer(Card, "NOPE");
    const QString missing = Path("missing.dm");
    const QString truncated = Path("short.dm");
    // Three bytes are too few for a device mode; such a file is reported with the same message as
    // one that is not there.
    testsupport::WriteFile(truncated.toStdString(), std::string("\x01\x02\x03", 3));
    struct Case {
        QString file;
        int32_t id;
        const char* message;
        QString detail;
    };
    const Case cases[] = {
        {missing, 1, "Device mode file can not be found!", "File " + missing + " can not be found on the computer."},
        {truncated, 1, "Device mode file can not be found!", "File " + truncated + " can not be found on the computer."},
        {devMode, 2, "Printer is either missing our corrupted!",
         "Can not found printer Nowhere. Please check if printer drivers are installed correctly."}};
    for (const Case& c : cases) {
        TApp app;
        EXPECT_EQ(app.GenerateDownloadStream(c.file, "Nowhere", Path("t"), 1, "Arial 10", ""), 1);
        EXPECT_EQ(app.LastErrorID, c.id);
        EXPECT_EQ(app.LastErrorMessage(), QString::fromLatin1(c.message));
        EXPECT_EQ(app.LastDetailedErrorMessage(), c.detail);
        // A second object is used so that its id cannot be left over from the call before.
        TApp all;
        EXPECT_EQ(all.GenerateDownloadStreamForAll(c.file, "Nowhere", Path("t"), 1), 1);
        EXPECT_EQ(all.LastErrorID, c.id);
    }
}

// The callback stands in for the user: it gets the editing window, and its return value says
// whether the changes are accepted. Accepting gives 1 and cancelling 0, and in both cases the
// client loses its window afterwards.
TEST_F(Automation, EditingWritesTheSlotTableBackAndEndsTheClientsWindow)
{
    Printer(Card);
    const QByteArray before = Read(devMode);
    struct Case {
        bool ok;
        int16_t result;
    };
    for (const Case& c : {Case{false, 0}, Case{true, 1}}) {
        TApp app;
        // Without this flag a callback that never ran would go unnoticed, because the checks
        // inside it would simply be skipped.
        bool shown = false;
        const int16_t result = app.SetMemoryCards(devMode, "Card", "", "", [&](TfrmMain& w) {
            shown = true;
            // Editing happens in a window of its own, which takes the place of the automation
            // window while it is open. After the call the fixture's window is back in that place.
            EXPECT_NE(&w, window.get());
            EXPECT_EQ(AutomationMainWindow(), &w);
            EXPECT_FALSE(w.actCardExit->isVisible());
            EXPECT_TRUE(w.actCardReturnToServerApp->isVisible());
            EXPECT_TRUE(w.actCardCancel->isVisible());
            // The caller has named the printer, so the user cannot pick another one here.
            EXPECT_FALSE(w.actCardPrinterSelection->isEnabled());
            EXPECT_FALSE(w.mnuTools->menuAction()->isVisible());
            EXPECT_EQ(w.cmbSlots->count(), 1);
            return c.ok;
        });
        EXPECT_TRUE(shown);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(AutomationMainWindow(), window.get());
        // This client's window reference is gone: the generate operations
        // and SetProperty fail, and nothing crashes.
        EXPECT_EQ(app.GenerateDownloadStream(devMode, "Card", Path("x"), 1, "Arial 10", ""), 1);
        EXPECT_EQ(app.LastErrorID, 5);
        EXPECT_EQ(app.GenerateDownloadStreamForAll(devMode, "Card", Path("x"), 1), 1);
        // The same property text is accepted from a client that still has its window, so the 1
        // comes from the lost window alone.
        EXPECT_EQ(app.SetProperty("LCOLNFA"), 1);
    }
    // Writing the slot table back must neither lengthen nor shorten the device-mode file.
    EXPECT_EQ(Read(devMode).size(), before.size());
    // Another client still works on the process's window.
    TApp other;
    EXPECT_EQ(other.GenerateDownloadStream(devMode, "Card", Path("x"), 1, "Arial 10", ""), 0);
    TApp missing;
    // The callback would accept and so lead to 1; the 2 shows that a missing file ends the call
    // with a failure of its own.
    EXPECT_EQ(missing.SetMemoryCards(Path("none.dm"), "Card", "", "", [](TfrmMain&) { return true; }), 2);
}

// The property name is compared whole and without regard to case. One more letter or an empty text
// is refused with 1.
TEST_F(Automation, PropertiesAndLoginAreKeptPerClient)
{
    TApp a, b;
    EXPECT_TRUE(a.Login("someone"));
    const std::pair<const char*, int32_t> cases[] = {{"LCOLNFA", 0}, {"lcolnfa", 0}, {"LCOLNFAX", 1}, {"", 1}};
    for (const auto& [property, result] : cases)
        EXPECT_EQ(b.SetProperty(property), result) << property;
    // The two refused names came after the accepted ones, so a refusal leaves the mode as it was.
    // Client a never set the property and is not affected by b.
    EXPECT_TRUE(b.DesignerMode);
    EXPECT_FALSE(a.DesignerMode);
    // Client a was created while the window was registered. Its call must fail once the window is
    // withdrawn, and not go on using the old pointer.
    SetAutomationMainWindow(nullptr);
    EXPECT_EQ(a.SetProperty("LCOLNFA"), 1);
}

} // namespace

}  // namespace automation_server_test
