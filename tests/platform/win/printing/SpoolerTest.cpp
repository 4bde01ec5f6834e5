/*
 * Runs the printer spooler functions against a fake driver and fake queue sources, so no real
 * printer or print server is needed. The fixture registers one driver object under "Test Driver";
 * registry printers reach it by that name, while a source carries the same object in its Driver
 * field. Tests then list, look up and open printers, make device contexts and merge device modes
 * through it. Registrations outlive a test's local variables, so TearDown replaces them. The
 * snapshot and paper table tests need none of this setup.
 */
#include "platform/win/printing/Spooler.h"

#include <gtest/gtest.h>

#include <cstring>

namespace spooler_test {

namespace {

// A driver of fixed-size device modes (156 + 8 bytes) that takes the
// orientation of what it is given.
class TTestDriver : public TPrinterDriver {
public:
    // Portrait is the starting orientation, so a landscape result in a merge must have come from
    // somewhere else.
    bool GetDevMode(const TPrinterEntry& printer, TDevModeBuffer& devMode) override
    {
        devMode = TDevModeBuffer(printer.Name.c_str(), 8);
        devMode.Get()->dmOrientation = DMORIENT_PORTRAIT;
        // Marks the first driver byte. It lies right behind the 156 public bytes, where the
        // DocumentProperties test looks for it as out[156].
        devMode.DriverExtra()[0] = 0x5A;
        return true;
    }
    // Starts from the driver's own device mode and takes over nothing but a landscape orientation.
    // Name, size and driver bytes of the input are dropped, so an input with 200 extra bytes still
    // gives 156 + 8 = 164.
    bool MergeDevMode(const TPrinterEntry& printer, const TDevModeBuffer& in, TDevModeBuffer& out) override
    {
        GetDevMode(printer, out);
        if (in.Get()->dmOrientation == DMORIENT_LANDSCAPE)
            out.Get()->dmOrientation = DMORIENT_LANDSCAPE;
        return true;
    }
    // Knows one capability and one paper. A null output asks for the count alone; otherwise the
    // caller must have room for two bytes, the paper id 9 in little-endian order.
    int DeviceCapabilities(const TPrinterEntry&, WORD capability, char* output, const DEVMODE*) override
    {
        if (capability != DC_PAPERS)
            return -1;
        if (output)
            WriteLE16(output, 9);
        return 1;
    }
    std::shared_ptr<TGdiPrinterDevice> CreateDevice(const TPrinterEntry&, const std::string&, const DEVMODE*) override
    {
        return TMemoryPrinterDevice::Make(100, 100, 1, 1, 1);
    }
};

class Spooler : public ::testing::Test {
protected:
    void SetUp() override
    {
        driver = std::make_shared<TTestDriver>();
        RegisterPrinterDriver("Test Driver", driver);
    }
    void TearDown() override
    {
        RegisterPrinterDriver("Test Driver", nullptr);
        // Sources and prompt handlers set by the tests hold lambdas that refer to locals of the
        // test body, which are gone by now. Replacing them keeps later tests from calling into
        // dead variables.
        RegisterPrinterSource("queues", TPrinterSource{});
        SetDevModePromptHandler(nullptr);
    }
    std::shared_ptr<TTestDriver> driver;
};

TEST_F(Spooler, ListsRegistryPrintersThenTheSourcesWithoutTakenNames)
{
    // The driver is named in lower case here but registered as "Test Driver"; the 164-byte device
    // mode expected below shows that the two still match.
    ASSERT_TRUE(AddPrinterEntry(TPrinterEntry{"Shelf", "test driver", "FILE:"}));
    ASSERT_TRUE(AddPrinterEntry(TPrinterEntry{"Orphan", "Missing Driver", "FILE:"}));
    TPrinterSource source;
    source.List = [] {
        // "shelf" differs from the registry's "Shelf" by case alone, so it is dropped: two
        // registry printers and two queues give three printers, not four.
        return std::vector<TPrinterEntry>{{"shelf", "Queue", "CUPS:"}, {"Laser", "Queue", "CUPS:"}};
    };
    source.DefaultPrinter = [] { return std::string("Laser"); };
    source.Driver = driver;
    RegisterPrinterSource("queues", source);

    const std::vector<TSpoolerPrinter> printers = EnumPrinters();
    ASSERT_EQ(printers.size(), 3u);
    // Shelf was added first, yet Orphan is listed first: registry printers come in name order, and
    // the source's follow them.
    EXPECT_EQ(printers[0].Name, "Orphan");
    EXPECT_TRUE(printers[0].DevMode.Empty());   // no driver: no device mode
    EXPECT_EQ(printers[1].Name, "Shelf");
    EXPECT_EQ(printers[1].DevMode.Size(), 164u);
    EXPECT_EQ(printers[2].Name, "Laser");
    EXPECT_EQ(printers[2].Port, "CUPS:");
    // The text is name, driver and port joined by commas. No default was set yet, so the source's
    // answer is used; SetDefaultPrinter then takes precedence over it.
    EXPECT_EQ(GetDefaultPrinterText(), "Laser,Queue,CUPS:");
    ASSERT_TRUE(SetDefaultPrinter("Shelf"));
    EXPECT_EQ(GetDefaultPrinterText(), "Shelf,test driver,FILE:");

    HPRINTER handle = nullptr;
    // A printer whose driver is not registered is listed but cannot be opened, and the handle
    // stays null.
    EXPECT_FALSE(OpenPrinter("Orphan", &handle, nullptr));
    EXPECT_EQ(handle, nullptr);
    ASSERT_TRUE(OpenPrinter("laser", &handle, nullptr));
    EXPECT_TRUE(ClosePrinter(handle));
    HDC dc = CreateDC("winspool", "Laser", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 100);
    DeleteDC(dc);
    EXPECT_EQ(CreateDC("winspool", "Orphan", nullptr, nullptr), nullptr);
    char papers[2];
    EXPECT_EQ(DeviceCapabilities("Shelf", "FILE:", DC_PAPERS, papers, nullptr), 1);
    EXPECT_EQ(ReadLE16(papers), 9);
    EXPECT_EQ(DeviceCapabilities("Orphan", "FILE:", DC_PAPERS, papers, nullptr), -1);
    EXPECT_EQ(EnumPrinterDriverNames(), std::vector<std::string>{"Test Driver"});
}

// Asking the system for its queues is a round trip to their server: a
// printer of the registry is found without it, and hides a queue of its name.
TEST_F(Spooler, FindsARegistryPrinterWithoutAskingTheSources)
{
    ASSERT_TRUE(AddPrinterEntry(TPrinterEntry{"Bench", "test driver", "FILE:"}));
    // Counts the calls of List. The lambda holds it by reference, so the count can be compared
    // after each group of lookups.
    int asked = 0;
    TPrinterSource source;
    source.List = [&asked] {
        ++asked;
        return std::vector<TPrinterEntry>{{"BENCH", "Queue", "CUPS:"}, {"Queue Only", "Queue", "CUPS:"}};
    };
    source.Driver = driver;
    RegisterPrinterSource("queues", source);

    TPrinterEntry entry;
    ASSERT_TRUE(FindSpoolerPrinter("bench", &entry, nullptr));
    EXPECT_EQ(entry.Name, "Bench");
    EXPECT_EQ(entry.Port, "FILE:");
    HPRINTER handle = nullptr;
    ASSERT_TRUE(OpenPrinter("Bench", &handle, nullptr));
    EXPECT_TRUE(ClosePrinter(handle));
    EXPECT_EQ(asked, 0);

    ASSERT_TRUE(FindSpoolerPrinter("queue only", &entry, nullptr));
    EXPECT_EQ(entry.Port, "CUPS:");
    EXPECT_FALSE(FindSpoolerPrinter("Nowhere", &entry, nullptr));
    // One call for each name the registry does not have: "queue only", which the source knows, and
    // "Nowhere", which nobody knows.
    EXPECT_EQ(asked, 2);
}

// Nested snapshots are one: they share the outermost one's number, which a
// later snapshot does not take again; none living, the number is 0.
TEST(SpoolerSnapshot, NestedSnapshotsShareTheOutermostsNumber)
{
    EXPECT_EQ(SpoolerSnapshotNumber(), 0u);
    uint64_t first = 0;
    {
        TSpoolerSnapshot outer;
        first = SpoolerSnapshotNumber();
        EXPECT_NE(first, 0u);
        {
            TSpoolerSnapshot inner;
            EXPECT_EQ(SpoolerSnapshotNumber(), first);
        }
        EXPECT_EQ(SpoolerSnapshotNumber(), first);
    }
    EXPECT_EQ(SpoolerSnapshotNumber(), 0u);
    TSpoolerSnapshot later;
    EXPECT_NE(SpoolerSnapshotNumber(), first);
    EXPECT_NE(SpoolerSnapshotNumber(), 0u);
}

TEST_F(Spooler, DocumentPropertiesMergesAndPrompts)
{
    ASSERT_TRUE(AddPrinterEntry(TPrinterEntry{"Shelf", "Test Driver", "FILE:"}));
    HPRINTER handle = nullptr;
    ASSERT_TRUE(OpenPrinter("Shelf", &handle, nullptr));
    // With mode 0 and no buffers the answer is the size a caller must provide: 156 + 8.
    EXPECT_EQ(DocumentProperties(nullptr, handle, "Shelf", nullptr, nullptr, 0), 164);
    TDevModeBuffer in("Other", 200);
    in.Get()->dmOrientation = DMORIENT_LANDSCAPE;
    // Exactly the size answered above, filled with 0xCC so that the fields checked below must have
    // been written by the call.
    std::vector<BYTE> out(164, 0xCC);
    EXPECT_EQ(DocumentProperties(nullptr, handle, "Shelf", reinterpret_cast<DEVMODE*>(out.data()), in.Get(),
                                 DM_IN_BUFFER | DM_OUT_BUFFER),
              DOCPROP_OK);
    // Points into out, so it also shows what later calls write there; out must not be resized
    // while dm is in use.
    const DEVMODE* dm = reinterpret_cast<const DEVMODE*>(out.data());
    EXPECT_EQ(dm->dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(dm->dmDriverExtra, 8);
    EXPECT_STREQ(reinterpret_cast<const char*>(dm->dmDeviceName), "Shelf");
    EXPECT_EQ(out[156], 0x5A);

    // Without a user interface the prompt is cancelled; a handler answers.
    EXPECT_EQ(DocumentProperties(nullptr, handle, "Shelf", reinterpret_cast<DEVMODE*>(out.data()), nullptr,
                                 DM_IN_PROMPT | DM_OUT_BUFFER),
              DOCPROP_CANCEL);
    std::string shownFor;
    // The handler edits the device mode in place, and its return value becomes the answer of
    // DocumentProperties.
    SetDevModePromptHandler([&](HWND, const std::string& device, TDevModeBuffer& shown) {
        shownFor = device;
        shown.Get()->dmOrientation = DMORIENT_LANDSCAPE;
        return int(DOCPROP_OK);
    });
    EXPECT_EQ(DocumentProperties(nullptr, handle, "Shelf", reinterpret_cast<DEVMODE*>(out.data()), nullptr,
                                 DM_IN_PROMPT | DM_OUT_BUFFER),
              DOCPROP_OK);
    EXPECT_EQ(shownFor, "Shelf");
    EXPECT_EQ(dm->dmOrientation, DMORIENT_LANDSCAPE);
    ClosePrinter(handle);
    EXPECT_EQ(DocumentProperties(nullptr, nullptr, "Nobody", nullptr, nullptr, 0), -1);
}

TEST(PaperTable, IdsAndSizes)
{
    int w = 0, l = 0;
    // Sizes are in tenths of a millimetre: 210 by 297 mm is 2100 by 2970.
    EXPECT_TRUE(StandardPaperSize(9, w, l));
    EXPECT_EQ(w, 2100);
    EXPECT_EQ(l, 2970);
    EXPECT_FALSE(StandardPaperSize(0, w, l));
    EXPECT_FALSE(StandardPaperSize(42, w, l));
    EXPECT_EQ(StandardPaperId(2100, 2970), 9);
    EXPECT_EQ(StandardPaperId(2159, 2794), 1);   // letter, the first of its size
    // No standard paper measures 100 by 150 mm, and such a size is answered with 256.
    EXPECT_EQ(StandardPaperId(1000, 1500), 256);
}

} // namespace

}  // namespace spooler_test
