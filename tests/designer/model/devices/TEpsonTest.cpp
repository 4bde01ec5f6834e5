#include "designer/model/devices/TEpson.h"

#include "tests/designer/PrinterTestSupport.h"

#include "designer/model/devices/TLumoPrintDC.h"
#include "designer/model/devices/TLumoPrinter.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelPrinterBinder.h"
#include "designer/model/services/TLumoProfile.h"
#include "designer/model/services/TRegProfile.h"
#include "platform/framework/TXOwl.h"

#include <cstring>
#include <map>
#include <set>

namespace t_epson_test {

namespace {

constexpr const char* EpsonDriver = "EPSON TM-C3500";

// Epson's layout library as the designer sees it: layouts by id with names,
// a current layout, ranges by kind, names it refuses, and what was asked.
struct TFakeEpson {
    // Maps a layout id to its name and 32-byte record. Lookups below use operator[], so asking for
    // an id that is not there silently adds an empty entry instead of failing.
    std::map<int, std::pair<std::string, TEpsonLayout>> layouts;
    int current = 1;
    std::vector<TEpsonRange> ranges;
    // Holds exact names, so a renumbered variant of a refused name is still accepted.
    std::set<std::string> refused;   // answered -9
    bool refuseAll = false;
    short orientation = DMORIENT_PORTRAIT;
    std::vector<std::string> added;
    std::vector<int> selected;
    int dcsMade = 0, dcsDeleted = 0, updates = 0;

    // The lambdas capture this fake by address, so the returned entry points must not be called
    // after it is destroyed.
    TEpsonEntryPoints Points()
    {
        TEpsonEntryPoints p;
        // The handle is a fixed nonzero value, which lets a test tell an opened wrapper from one
        // whose handle is still 0.
        p.EPDM_Open = [](const char*, const char*, int, const DEVMODE*, intptr_t* h) {
            *h = 77;
            return 0;
        };
        p.EPDM_Close = [](intptr_t) { return 0; };
        // Counts contexts made here against those given back through EPDM_DeleteDC, so a leaked or
        // wrongly released context shows up as unequal counters. The 180 dots per inch are read
        // back by the device context test.
        p.EPDM_CreateDC = [this](intptr_t) {
            ++dcsMade;
            return CreatePrinterDC(TMemoryPrinterDevice::Make(180, 180, 3, 2, 24));
        };
        p.EPDM_ResetDC = [](intptr_t, HDC dc) { return dc; };
        p.EPDM_DeleteDC = [this](intptr_t, HDC dc) {
            ++dcsDeleted;
            return DeleteDC(dc) ? 1 : 0;
        };
        // Supports a call in two passes: the header receives the number of layouts at byte 8 and
        // of ranges at byte 10 even when both arrays are null, and a later call with buffers of
        // that size fetches the ids and the 52-byte range records.
        p.EPDM_GetRange = [this](intptr_t, int, BYTE* header, uint16_t* ids, BYTE* out) {
            WriteLE16(header + 8, uint16_t(layouts.size()));
            WriteLE16(header + 10, uint16_t(ranges.size()));
            int i = 0;
            for (auto& [id, layout] : layouts)
                if (ids)
                    ids[i++] = uint16_t(id);
            for (size_t r = 0; out && r < ranges.size(); ++r)
                std::memcpy(out + 52 * r, ranges[r].Bytes.data(), 52);
            return 0;
        };
        // For a name query, bytes 16 to 19 of the record carry the layout id, and the name's
        // length without its terminator goes back at byte 8. A caller's name buffer therefore
        // needs one byte more than that length. Other queries get the current layout's record.
        p.EPDM_GetData = [this](intptr_t, int data, BYTE* record, char* name) {
            if (data == EpsonNameData) {
                const std::string& n = layouts[int(ReadLE32(record + 16))].first;
                WriteLE32(record + 8, uint32_t(n.size()));
                if (name)
                    std::memcpy(name, n.c_str(), n.size() + 1);
                return 0;
            }
            std::memcpy(record, layouts[current].second.Bytes.data(), 32);
            return 0;
        };
        // The layout part of an add record starts at byte 268, so its width at 276 is the layout's
        // byte 8, its height at 278 is byte 10 and its kind at 296 is byte 28.
        p.EPDM_AddData = [this](intptr_t, int, const BYTE* record) {
            const std::string name(reinterpret_cast<const char*>(record + 8));
            // Recorded before the refusal check, so refused attempts count too.
            added.push_back(name);
            if (refuseAll || refused.count(name))
                return -9;
            TEpsonLayout l = TEpsonLayout::Preset();
            l.Set(8, ReadLE16(record + 276));
            l.Set(10, ReadLE16(record + 278));
            l.Set(28, ReadLE16(record + 296));
            l.Set(30, 300);
            // New layouts go under the fixed id 300, so a second add replaces the first one
            // instead of sitting beside it.
            layouts[300] = {name, l};
            return 0;
        };
        // Accepts an id without checking that such a layout exists, so a test can follow
        // selections such as 5 or 2050 that the fake does not hold.
        p.EPDM_SetData = [this](intptr_t, int, int value) {
            selected.push_back(value);
            current = value;
            return 0;
        };
        // A null device mode asks for the size to allocate. With a buffer, the orientation is
        // written only if the stated size can hold a whole DEVMODE.
        p.EPDM_GetDevMode = [this](intptr_t, DEVMODE* dm, int size) {
            if (!dm)
                return int(sizeof(DEVMODE));
            if (size >= int(sizeof(DEVMODE)))
                dm->dmOrientation = orientation;
            return 0;
        };
        p.EPDM_UpdateDevMode = [this](intptr_t) {
            ++updates;
            return 0;
        };
        return p;
    }

    // Sizes are in tenths of a millimetre, as in 2100 by 2970 for A4. An existing id is
    // overwritten, and the current layout is left as it was.
    void AddLayout(int id, const std::string& name, int kind, int width, int height)
    {
        TEpsonLayout l = TEpsonLayout::Preset();
        l.Set(8, width);
        l.Set(10, height);
        l.Set(28, kind);
        l.Set(30, id);
        layouts[id] = {name, l};
    }
};

// A printer driver of Epson's kind: its device mode carries the model name
// as wide text at byte 160.
class TEpsonDriver : public printertest::TBrokenDriver {
public:
    // The model is written as two bytes per character, so the 14 characters fill bytes 160 to 187.
    // It is the driver name rather than the printer's own name, and the same string stands in
    // epson.ini.
    bool GetDevMode(const TPrinterEntry& printer, TDevModeBuffer& devMode) override
    {
        devMode = TDevModeBuffer(printer.Name.c_str(), 200);
        const std::string model = EpsonDriver;
        for (size_t i = 0; i < model.size(); ++i)
            WriteLE16(devMode.Bytes() + 160 + 2 * i, uint16_t(model[i]));
        return true;
    }
};

// The library is a single shared instance, so the fixture must replace its loader before a test
// and detach it afterwards.
class EpsonLayouts : public printertest::PrinterTest {
protected:
    void SetUp() override
    {
        PrinterTest::SetUp();
        RegisterPrinterDriver(EpsonDriver, std::make_shared<TEpsonDriver>());
        Install("Receipts", EpsonDriver);
        testsupport::WriteFile(SystemFile("epson.ini"),
                               std::string("[SupportedPrinters]\nNumPrinters=1\nPrinter1=") + EpsonDriver + "\n");
        // The profile cache has to be dropped after epson.ini is written, or an earlier reading of
        // the file could still be in use.
        DropProfileCache();
        fake.AddLayout(1, "A4", 1, 2100, 2970);
        fake.current = 1;
        TEpsonLibrary::SetModuleLoader([this](const std::string&) { return std::optional(fake.Points()); });
        // Unloading makes the next use go through the loader just set, not through entry points
        // left from before.
        TEpsonLibrary::Instance().Unload();
    }
    void TearDown() override
    {
        // The loader is removed before the unload, so nothing can load the library again from a
        // fake that is about to be destroyed.
        TEpsonLibrary::SetModuleLoader(nullptr);
        TEpsonLibrary::Instance().Unload();
        RegisterPrinterDriver(EpsonDriver, nullptr);
        PrinterTest::TearDown();
    }
    static void StoreName(const std::string& name) { TEpsonWrapper::SetCustomLayoutName(name); }

    TFakeEpson fake;
};

TEST_F(EpsonLayouts, AListedEpsonPrinterIsMarkedOnlyWithItsLibrary)
{
    VerifyPrinters(nullptr, false);
    ASSERT_EQ(LumoPrinters.Count(), 1);
    EXPECT_EQ(LumoPrinters[0]->IsEpson, 1);
    EXPECT_EQ(fake.dcsMade, 1);
    EXPECT_EQ(fake.dcsDeleted, 1);
    // Its current layout was stored as the designer's custom layout.
    EXPECT_EQ(fake.added, std::vector<std::string>{TEpsonWrapper::GetDefaultCustomLayoutName()});
    EXPECT_EQ(fake.updates, 1);

    // Without the library (this system's case) nothing is marked.
    TEpsonLibrary::SetModuleLoader(nullptr);
    // Changing the loader alone does not affect a library that is already loaded, hence the unload
    // before the printers are verified again.
    TEpsonLibrary::Instance().Unload();
    VerifyPrinters(nullptr, false);
    EXPECT_EQ(LumoPrinters[0]->IsEpson, 0);
}

TEST_F(EpsonLayouts, ALibraryWithoutAnEntryPointIsNotLoaded)
{
    TEpsonLibrary::SetModuleLoader([this](const std::string&) {
        TEpsonEntryPoints p = fake.Points();
        // One missing function is enough to reject the library. The error must name that function,
        // and no half-filled table may stay loaded.
        p.EPDM_SetData = nullptr;
        return std::optional(p);
    });
    try {
        TEpsonLibrary::Instance().Load("Receipts");
        FAIL() << "no exception";
    } catch (const TXOwl& e) {
        EXPECT_STREQ(e.what(), "EPDM_SetData function not found in Epson library.");
    }
    EXPECT_FALSE(TEpsonLibrary::Instance().IsLoaded());
}

// An Epson printer whose layout library is gone gives no device context:
// a label moved to it answers the binding's error and stays on the
// printer, paper and layout it had, measured on that printer again.
TEST_F(EpsonLayouts, AFailedPrinterChangeLeavesTheLabelAsItWas)
{
    Install("Shelf");
    VerifyPrinters(nullptr, false);
    TLabel label;
    label.SetDefaultSetup();
    TLumoPrinter shelf;
    ASSERT_TRUE(shelf.Bind("Shelf"));
    ASSERT_EQ(TLabelPrinterBinder(label).ChangePrinter(&shelf), 0);
    // This is a reference, so the later comparisons see the label's live settings, while the
    // copies taken below keep the state from before the failed change.
    TLabelSettings& s = label.Settings;
    s.LabelSize = {4000, 2500};
    s.Gap = {0, 300};
    s.SetupUnits(label);
    const TLabelSettings before = s;
    const DEVMODE modeBefore = label.GetPrinter().GetDevMode();
    const int resolution = label.GetResolutionX();

    // An empty optional tells the library that the module could not be loaded. The printers are
    // not verified again, so Receipts keeps the Epson mark it got earlier.
    TEpsonLibrary::SetModuleLoader([](const std::string&) { return std::optional<TEpsonEntryPoints>(); });
    TEpsonLibrary::Instance().Unload();
    TLumoPrinter receipts;
    ASSERT_TRUE(receipts.Bind("Receipts"));
    EXPECT_NE(TLabelPrinterBinder(label).ChangePrinter(&receipts), 0);
    EXPECT_EQ(label.GetPrinter().DeviceName, "Shelf");
    EXPECT_TRUE(label.GetPrinter().IsLumoDriver());
    // Compares the public DEVMODE part; private driver data behind it is not covered.
    EXPECT_EQ(std::memcmp(&label.GetPrinter().GetDevMode(), &modeBefore, sizeof modeBefore), 0);
    EXPECT_EQ(s.PaperSize, before.PaperSize);
    EXPECT_EQ(s.PhysicalSize, before.PhysicalSize);
    EXPECT_EQ(s.LabelSize, before.LabelSize);
    EXPECT_EQ(s.Gap, before.Gap);
    EXPECT_EQ(s.LabelCount, before.LabelCount);
    EXPECT_EQ(s.Sheets, before.Sheets);
    EXPECT_EQ(label.GetResolutionX(), resolution);
    EXPECT_NE(label.MakePrinterContext(), nullptr) << "the label measures on its printer again";
    // The printer it kept still binds.
    EXPECT_EQ(TLabelPrinterBinder(label).ChangePrinter(nullptr), 0);
    EXPECT_EQ(label.GetPrinter().DeviceName, "Shelf");
}

TEST_F(EpsonLayouts, TheDeviceContextOfAnEpsonPrinterComesFromTheLibrary)
{
    VerifyPrinters(nullptr, false);
    {
        // The inner scope destroys the context, which must hand it back through the library and so
        // even out the two counters.
        TLumoPrintDC dc("winspool", "Receipts", "FILE:", nullptr);
        EXPECT_TRUE(dc.IsEpsonMade());
        EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSX), 180);
    }
    EXPECT_EQ(fake.dcsDeleted, fake.dcsMade);
    TEpsonWrapper wrapper;
    const int before = fake.dcsDeleted;
    // A null context reports success without reaching the library, as the unchanged counter shows.
    EXPECT_EQ(wrapper.DeleteDC(nullptr), 1);
    EXPECT_EQ(fake.dcsDeleted, before);
}

// Both fields are suffixes to the default layout name. A stored " 7" must continue with " 8",
// while a name without a number starts at " 1".
struct RenameCase {
    const char* stored;       // "" keeps the default name
    const char* expectedNext;
};

class LayoutNames : public EpsonLayouts, public ::testing::WithParamInterface<RenameCase> {};

TEST_P(LayoutNames, ATakenNameIsRenumberedAndStored)
{
    const RenameCase& c = GetParam();
    const std::string base = TEpsonWrapper::GetDefaultCustomLayoutName();
    if (*c.stored)
        StoreName(base + c.stored);
    VerifyPrinters(nullptr, false);
    fake.updates = 0;
    // Refused only after VerifyPrinters, so the first store succeeds and the renaming happens in
    // SetCustomLayoutSize. The list then holds that first name, at least one refused attempt and
    // the accepted name.
    fake.refused.insert(TEpsonWrapper::GetCustomLayoutName());
    TEpsonWrapper wrapper;
    wrapper.SetCustomLayoutSize("Receipts", 500, 300);
    ASSERT_GE(fake.added.size(), 3u);
    EXPECT_EQ(fake.added.back(), base + c.expectedNext);
    EXPECT_EQ(TEpsonWrapper::GetCustomLayoutName(), base + c.expectedNext);
    EXPECT_EQ(fake.updates, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, LayoutNames,
                         ::testing::Values(RenameCase{" 7", " 8"}, RenameCase{"", " 1"}));

// Clears what VerifyPrinters recorded, then counts 103 refused adds: 2 before the renumbering and
// 101 within it. The id 5 exists only in the record passed in, so selecting it last proves that
// the previous layout is restored from there. A failed store must not update the device mode.
TEST_F(EpsonLayouts, EveryNameRefusedGivesUpAfter101AttemptsWithMessage1664)
{
    VerifyPrinters(nullptr, false);
    fake.refuseAll = true;
    fake.added.clear();
    fake.selected.clear();
    fake.updates = 0;
    TEpsonWrapper wrapper;
    TEpsonLayout layout = TEpsonLayout::Preset();
    layout.Set(30, 5);
    wrapper.Open("Receipts", nullptr);
    EXPECT_EQ(wrapper.AddCustomLayout("Receipts", layout, false), -9);
    EXPECT_EQ(fake.added.size(), 2u + 101u);
    ASSERT_FALSE(fake.selected.empty());
    EXPECT_EQ(fake.selected.front(), 2050);
    EXPECT_EQ(fake.selected.back(), 5);   // the previous layout again
    EXPECT_TRUE(HasBox("The layout cannot be stored."));
    EXPECT_EQ(fake.updates, 0);
}

// Expected printable size for a layout kind, from a range of 1000 by 800. Kinds 5 and 8 lose 40 in
// both directions, giving 960 by 760; kind 1 loses 40 in width only, giving 960 by 800.
struct ExtentCase {
    int kind;
    int width, height;
};

class MaxExtent : public EpsonLayouts, public ::testing::WithParamInterface<ExtentCase> {};

TEST_P(MaxExtent, LeavesTheMarginOutByKind)
{
    const ExtentCase& c = GetParam();
    VerifyPrinters(nullptr, false);
    fake.AddLayout(1, "Current", c.kind, 1000, 800);
    TEpsonRange range;
    range.Set(8, 1000);
    range.Set(10, 800);
    range.Set(28, 100);
    // The smallest heights stand at bytes 30, 34 and 38. Leaving the first two at 0 forces the
    // search on to the 55. Unlike the maximum, the minimum comes back without the 40 taken off.
    range.Set(30, 0);
    range.Set(34, 0);
    range.Set(38, 55);
    range.Set(48, c.kind);
    fake.ranges.push_back(range);
    TEpsonWrapper wrapper;
    int w = 0, h = 0;
    ASSERT_TRUE(wrapper.GetMaxExtent("Receipts", nullptr, w, h));
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    ASSERT_TRUE(wrapper.GetMinExtent("Receipts", nullptr, w, h));
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 55);   // the third smallest height when the others are 0
}

INSTANTIATE_TEST_SUITE_P(Kinds, MaxExtent,
                         ::testing::Values(ExtentCase{5, 960, 760}, ExtentCase{1, 960, 800}, ExtentCase{8, 960, 760}));

TEST_F(EpsonLayouts, OtherPrintersAreAnsweredWithoutTheLibrary)
{
    Install("Plain");
    VerifyPrinters(nullptr, false);
    TEpsonWrapper wrapper;
    int w = 0, h = 0;
    EXPECT_EQ(wrapper.GetOrientation("Plain", nullptr), -1);
    EXPECT_FALSE(wrapper.GetMaxExtent("Plain", nullptr, w, h));
    // The fake does hold a layout with id 1, so a false answer here means the library was not
    // asked. The handle of 0 confirms that nothing was opened.
    EXPECT_FALSE(wrapper.IsPaperSupported("Plain", 1));
    EXPECT_EQ(wrapper.GetHandle(), 0);
    fake.orientation = DMORIENT_LANDSCAPE;
    EXPECT_EQ(wrapper.GetOrientation("Receipts", nullptr), DMORIENT_LANDSCAPE);
}

TEST_F(EpsonLayouts, TheCustomLayoutGoesIntoADeviceMode)
{
    VerifyPrinters(nullptr, false);
    fake.AddLayout(300, TEpsonWrapper::GetCustomLayoutName(), 5, 540, 340);
    TDevModeBuffer dm("Receipts");
    TEpsonWrapper wrapper;
    // The stored 540 by 340 reaches the device mode as 500 by 300, already without the 40 of
    // margin. AdjustDevModeMargins takes off another 40, so calling it twice would shrink the
    // paper twice.
    wrapper.ApplyCustomLayoutToDevMode("Receipts", dm.Get());
    EXPECT_EQ(dm.Get()->dmPaperSize, 300);
    EXPECT_EQ(dm.Get()->dmPaperWidth, 500);
    EXPECT_EQ(dm.Get()->dmPaperLength, 300);
    wrapper.AdjustDevModeMargins("Receipts", dm.Get());
    EXPECT_EQ(dm.Get()->dmPaperWidth, 460);
    EXPECT_EQ(dm.Get()->dmPaperLength, 260);
    EXPECT_TRUE(wrapper.IsCustomLayout(300, "Receipts", nullptr));
    EXPECT_TRUE(wrapper.IsPaperSupported("Receipts", 300));
}

// In landscape the pairs at layout bytes 8/10, 12/14 and 24/26 trade places: byte 276 of the
// record then holds 340 instead of 540, byte 280 holds 22 instead of 11 and byte 292 holds 44
// instead of 33. The kind at 296 stays.
TEST(EpsonAddRecord, SwapsTheSizesForLandscape)
{
    TEpsonLayout l = TEpsonLayout::Preset();
    l.Set(8, 540);
    l.Set(10, 340);
    l.Set(12, 11);
    l.Set(14, 22);
    l.Set(24, 33);
    l.Set(26, 44);
    l.Set(28, 3);
    const auto portrait = MakeEpsonAddRecord("Name", l, false);
    const auto landscape = MakeEpsonAddRecord("Name", l, true);
    EXPECT_EQ(ReadLE32(portrait.data() + 4), 300u);
    EXPECT_STREQ(reinterpret_cast<const char*>(portrait.data() + 8), "Name");
    EXPECT_EQ(ReadLE32(portrait.data() + 272), 32u);
    EXPECT_EQ(ReadLE16(portrait.data() + 276), 540);
    EXPECT_EQ(ReadLE16(landscape.data() + 276), 340);
    EXPECT_EQ(ReadLE16(landscape.data() + 280), 22);
    EXPECT_EQ(ReadLE16(landscape.data() + 292), 44);
    EXPECT_EQ(ReadLE16(landscape.data() + 296), 3);
}

} // namespace

}  // namespace t_epson_test
