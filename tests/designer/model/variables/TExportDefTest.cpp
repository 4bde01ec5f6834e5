/*
 * Runs the export definition against small export.def files written to a test folder that stands
 * in for the shared directory. Each test writes the file, drops the profile cache, loads a
 * TExportDef and asks which capabilities, target count and target names result. For printer
 * targets the driver's answer is first placed as raw records in the label's TSVisor, from which
 * the definition takes its limits. Message boxes are caught by a hook, so a test can check both
 * what was reported and that nothing was. The order matters: without dropping the cache after a
 * write, a load could still see the previous file.
 */
#include "designer/model/variables/TExportDef.h"

#include "designer/model/document/TLabel.h"
#include "designer/model/devices/TSVisor.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TLumoProfile.h"
#include "platform/win/shell/MessageBox.h"
#include "platform/win/types/WinTypes.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace t_export_def_test {

namespace {

// The capabilities a target of number 0 supports.
std::set<int> Supported(const TExportDef& def, int target = 0)
{
    std::set<int> caps;
    // Asks for one number beyond each end of the valid range 1 to 15. A definition that wrongly
    // supports 0 or 16 then differs from every set AllBut can build.
    for (int n = 0; n <= 16; ++n)
        if (def.IsSupported(n, target))
            caps.insert(n);
    return caps;
}

// Builds the expected set from its exceptions: AllBut({}) is 1 to 15, and AllBut({6, 7}) lacks
// just those two.
std::set<int> AllBut(std::set<int> excluded)
{
    std::set<int> caps;
    for (int n = 1; n <= 15; ++n)
        if (!excluded.count(n))
            caps.insert(n);
    return caps;
}

// What the label's printer driver reports: the capability word of its
// limits record and its function record, written at the driver's offsets.
struct TDriverAnswer {
    // The cases below show that the flags in the function record count only when 0x10 is set here;
    // with 0x100 alone nothing is supported.
    WORD capabilities = 0;
    std::vector<int> unsupported; // capabilities whose flag is not 0
    // May be negative or larger than the number of names, to try out counts a driver should not
    // report.
    int targetCount = 0;
    std::vector<std::string> names;
};

// Turns the readable answer into the two byte records and gives them to the label. It has to run
// before the limits are asked for.
void Answer(TLabel& label, const TDriverAnswer& a)
{
    TLimitsRecord limits;
    WriteLE16(limits.Bytes, 74);
    WriteLE16(limits.Bytes + 8, a.capabilities);
    TFunctionCapsRecord caps;
    // Each capability has a 16-bit flag, starting at offset 2: number 3 is at 2 + 2 * 2 = 6 and
    // number 15 at 30.
    for (int n : a.unsupported)
        WriteLE16(caps.Bytes + 2 + 2 * (n - 1), 1);
    // The cast through int16_t keeps a negative count as a 16-bit two's complement value, so -2 is
    // stored as FFFE hex.
    WriteLE16(caps.Bytes + 66, uint16_t(int16_t(a.targetCount)));
    // There are eight slots of 64 bytes from offset 68 on, so a ninth name is left out. A name of
    // 64 characters fills its slot and has no terminator.
    for (size_t i = 0; i < a.names.size() && i < 8; ++i)
        std::memcpy(caps.Bytes + 68 + 64 * i, a.names[i].data(), std::min<size_t>(a.names[i].size(), 64));
    label.GetSVisor().SetLimits(limits);
    label.GetSVisor().SetFunctionCaps(caps);
}

// The shared directory and the message box hook are global state. The fixture redirects both for
// one test and restores them afterwards.
class ExportDefinition : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedFolder_ = DeskTop.SystemDirectory;
        DeskTop.SystemDirectory = testsupport::HomePath("Shared");
        std::filesystem::create_directories(DeskTop.SystemDirectory);
        // Records the box and answers OK at once, so that no test waits for a user.
        SetMessageBoxHook([this](const TMessageBoxRecord& box) {
            boxes_.push_back(box);
            return IDOK;
        });
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it must be gone before the fixture is destroyed.
        SetMessageBoxHook(nullptr);
        // Otherwise the next test could read this test's export.def from the cache.
        DropProfileCache();
        DeskTop.SystemDirectory = savedFolder_;
    }
    // Writes one target, Export0, together with its Unsupported section. The Items line is present
    // even when it is empty; tests that need the section to be absent write the file themselves.
    void WriteExportDef(const std::string& limitation, const std::string& items = "")
    {
        testsupport::WriteFile(DeskTop.SystemDirectory + "/export.def",
                               "[Export0]\r\nLimitation=" + limitation + "\r\n\r\n[Export0.Unsupported]\r\nItems=" +
                                   items + "\r\n");
        DropProfileCache();
    }

    TLabel label_;
    // The boxes shown so far, in order. Many tests expect this to stay empty.
    std::vector<TMessageBoxRecord> boxes_;
    std::string savedFolder_;
};

// ---------------------------------------------------------------- limitation

struct LimitationCase {
    const char* limitation;
    const char* items;
    // The number the limitation word stands for: 1 for None, 2 for Printer and 3 for File.
    int kind;
    std::set<int> supported;
};

class ExportLimitation : public ExportDefinition, public ::testing::WithParamInterface<LimitationCase> {};

// Exactly one target results, with number 0, and a question about any other target number is
// answered with no.
TEST_P(ExportLimitation, GivesTheTargetItsCapabilities)
{
    const auto& c = GetParam();
    WriteExportDef(c.limitation, c.items);
    TExportDef def(&label_.GetSVisor());
    ASSERT_TRUE(def.Load());
    ASSERT_NE(def.GetFirstTarget(), nullptr);
    EXPECT_EQ(def.GetFirstTarget()->Number, 0);
    EXPECT_EQ(def.GetFirstTarget()->Limitation, c.kind);
    EXPECT_EQ(def.GetFirstTarget()->Next, nullptr);
    EXPECT_EQ(Supported(def), c.supported) << c.limitation << " / " << c.items;
    // Only target 0 exists.
    EXPECT_TRUE(Supported(def, 1).empty());
    EXPECT_TRUE(Supported(def, -1).empty());
    EXPECT_TRUE(boxes_.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ExportLimitation,
    ::testing::Values(LimitationCase{"None", "CON", 1, AllBut({})}, // Items are read for File targets only
                      LimitationCase{"NONE", "", 1, AllBut({})},
                      LimitationCase{"File", "", 3, AllBut({})},
                      LimitationCase{"file", "CUR,DAD", 3, AllBut({6, 7})},
                      LimitationCase{"FILE", "CONCUR", 3, AllBut({1, 7})},   // codes found as substrings
                      LimitationCase{"File", "cur; dad", 3, AllBut({})},     // codes are case-sensitive
                      LimitationCase{"File", "SSC VBS FCT ADC HBC LTB DAT CNT", 3, AllBut({8, 9, 10, 11, 12, 13, 14, 15})},
                      LimitationCase{"File", "CON LFN EA8 NSB UCD DAD CUR SSC VBS FCT ADC HBC LTB DAT CNT", 3, {}},
                      // The label's printer reports nothing: a driver without
                      // function capabilities supports nothing.
                      LimitationCase{"Printer", "", 2, {}},
                      LimitationCase{"printer", "CON", 2, {}}));

// A missing section means the same as an empty Items line: nothing is excluded.
TEST_F(ExportDefinition, FileTargetWithoutItsUnsupportedSectionSupportsEverything)
{
    testsupport::WriteFile(DeskTop.SystemDirectory + "/export.def", "[Export0]\r\nLimitation=File\r\n");
    DropProfileCache();
    TExportDef def(&label_.GetSVisor());
    ASSERT_TRUE(def.Load());
    EXPECT_EQ(Supported(def), AllBut({}));
}

struct UnknownCase {
    const char* file;
    // The limitation as the message must quote it; empty when the file has none for Export0.
    const char* shown;
};

class UnknownLimitation : public ExportDefinition, public ::testing::WithParamInterface<UnknownCase> {};

TEST_P(UnknownLimitation, IsReportedAndGivesNoTarget)
{
    testsupport::WriteFile(DeskTop.SystemDirectory + "/export.def", GetParam().file);
    DropProfileCache();
    TExportDef def(&label_.GetSVisor());
    // Load still succeeds, because the file itself could be read. A caller has to look at
    // GetFirstTarget to learn that there is no target.
    EXPECT_TRUE(def.Load());
    EXPECT_EQ(def.GetFirstTarget(), nullptr);
    EXPECT_TRUE(Supported(def).empty());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].caption, u"Unknown Limitation");
    // Copies the UTF-16 text character by character, which is enough for these ASCII messages.
    std::string text(boxes_[0].text.begin(), boxes_[0].text.end());
    EXPECT_EQ(text, std::string("Section: Export0\r\nLimitation: ") + GetParam().shown + "\r\n");
}

// Files shows that a word that merely begins with a known one does not count. A file with only
// Export1, or with no section at all, is reported under Export0 with an empty limitation.
INSTANTIATE_TEST_SUITE_P(Values, UnknownLimitation,
                         ::testing::Values(UnknownCase{"[Export0]\r\nLimitation=Disk\r\n", "Disk"},
                                           UnknownCase{"[Export0]\r\nLimitation=Files\r\n", "Files"},
                                           UnknownCase{"[Export0]\r\nLimitation=\r\n", ""},
                                           UnknownCase{"[Export1]\r\nLimitation=None\r\n", ""},
                                           UnknownCase{"; nothing here\r\n", ""}));

// Silent mode suppresses only the box: loading still returns true and still gives no target.
TEST_F(ExportDefinition, SilentRunsReportAnUnknownLimitationWithoutABox)
{
    WriteExportDef("Disk");
    SilentMode = true;
    TExportDef def(&label_.GetSVisor());
    bool loaded = def.Load();
    // The flag is global, so it is reset before the checks and not left on for later tests.
    SilentMode = false;
    EXPECT_TRUE(loaded);
    EXPECT_EQ(def.GetFirstTarget(), nullptr);
    EXPECT_TRUE(boxes_.empty());
}

// The whole word has to match apart from case. A leading space, a shortened word, an added letter
// and a null pointer all give 0, the value for unknown.
TEST_F(ExportDefinition, ParseLimitationIgnoresCase)
{
    struct {
        const char* text;
        int kind;
    } cases[] = {{"None", 1}, {"nOnE", 1}, {"Printer", 2}, {"PRINTER", 2}, {"File", 3}, {"file", 3},
                 {"", 0},     {" File", 0}, {"Fil", 0},   {"Printers", 0}, {nullptr, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(TExportDef::ParseLimitation(c.text), c.kind) << (c.text ? c.text : "(null)");
}

// The order of this table is the numbering used for the driver's flags and for Items, so moving a
// code would change what a driver's answer means. Numbers outside 1 to 15 have no code and give
// null.
TEST_F(ExportDefinition, CapabilityCodesAreNumberedOneToFifteen)
{
    const char* codes[] = {"CON", "LFN", "EA8", "NSB", "UCD", "DAD", "CUR", "SSC",
                           "VBS", "FCT", "ADC", "HBC", "LTB", "DAT", "CNT"};
    for (int n = 1; n <= 15; ++n)
        EXPECT_STREQ(ExportCapabilityCode(n), codes[n - 1]) << n;
    EXPECT_EQ(ExportCapabilityCode(0), nullptr);
    EXPECT_EQ(ExportCapabilityCode(16), nullptr);
    EXPECT_STREQ(ExportCapabilityCode(ExportCapabilityGs1128), "EA8");
    EXPECT_STREQ(ExportCapabilityCode(ExportCapabilityCurrency), "CUR");
}

// ---------------------------------------------------------------- missing file

TEST_F(ExportDefinition, UnreadableFileLoadsNothingAndDefaultsSupportNothing)
{
    TExportDef def(&label_.GetSVisor());
    EXPECT_FALSE(def.Load()); // no export.def at all
    EXPECT_EQ(def.GetFirstTarget(), nullptr);
    // The path now exists but cannot be read as a file, which must count as missing too.
    std::filesystem::create_directories(DeskTop.SystemDirectory + "/export.def"); // a folder of that name
    EXPECT_FALSE(def.Load());
    EXPECT_EQ(def.GetFirstTarget(), nullptr);

    // The default target has the limitation None but supports nothing, whereas a None target read
    // from a file supports all fifteen. The limitation alone therefore does not tell what is
    // supported.
    def.SetDefaults();
    ASSERT_NE(def.GetFirstTarget(), nullptr);
    EXPECT_EQ(def.GetFirstTarget()->Number, 0);
    EXPECT_EQ(def.GetFirstTarget()->Limitation, ExportLimitationNone);
    EXPECT_TRUE(Supported(def).empty());
    EXPECT_TRUE(boxes_.empty());
}

// The label builds its definition on the first request and returns the same object after that. A
// file written later is thus seen only by a label that has not asked yet.
TEST_F(ExportDefinition, TheLabelMakesItsDefinitionOnce)
{
    // Without export.def the label gets the default target.
    TExportDef* def = label_.GetExportDef();
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(label_.GetExportDef(), def);
    ASSERT_NE(def->GetFirstTarget(), nullptr);
    EXPECT_EQ(def->GetFirstTarget()->Limitation, ExportLimitationNone);
    EXPECT_FALSE(def->IsSupported(ExportCapabilityConcatenation, 0));

    // With one, another label reads it.
    WriteExportDef("None");
    TLabel other;
    EXPECT_TRUE(other.GetExportDef()->IsSupported(ExportCapabilityConcatenation, 0));
    // The number for no capability is refused even by a target without limitation.
    EXPECT_FALSE(other.GetExportDef()->IsSupported(ExportCapabilityNone, 0));
}

// Both targets have number 0, and the list is searched from the front. If the default one were
// found first, the set would be empty.
TEST_F(ExportDefinition, AnotherLoadPutsItsTargetInFront)
{
    WriteExportDef("None");
    TExportDef def(&label_.GetSVisor());
    def.SetDefaults();
    ASSERT_TRUE(def.Load());
    ASSERT_NE(def.GetFirstTarget(), nullptr);
    EXPECT_EQ(def.GetFirstTarget()->Limitation, ExportLimitationNone);
    ASSERT_NE(def.GetFirstTarget()->Next, nullptr);
    // The first target of number 0 answers: the one just read.
    EXPECT_EQ(Supported(def), AllBut({}));
}

// ---------------------------------------------------------------- printer targets

struct PrinterCase {
    const char* what;
    TDriverAnswer driver;
    std::set<int> supported;
    // The expected target count, which is at least 1 whatever the driver says.
    int count;
    // Whether the names are handed out; if not, the caller's buffer must stay untouched.
    bool names;
};

class PrinterTarget : public ExportDefinition, public ::testing::WithParamInterface<PrinterCase> {};

// The count and the names belong to the printer limitation. Asked for None or File, the definition
// answers with one target and no names, even though the driver reports more.
TEST_P(PrinterTarget, TakesItsLimitsFromTheDriver)
{
    const auto& c = GetParam();
    Answer(label_, c.driver);
    WriteExportDef("Printer");
    TExportDef def(&label_.GetSVisor());
    ASSERT_TRUE(def.Load());
    EXPECT_EQ(Supported(def), c.supported) << c.what;
    EXPECT_EQ(def.GetPrinterTargetCount(ExportLimitationPrinter), c.count) << c.what;
    EXPECT_EQ(def.GetPrinterTargetCount(ExportLimitationNone), 1) << c.what;
    EXPECT_EQ(def.GetPrinterTargetCount(ExportLimitationFile), 1) << c.what;

    // Room for eight names of 64 bytes and one byte more, filled with x so that a write beyond the
    // names can be seen.
    std::vector<char> names(8 * 64 + 1, 'x');
    EXPECT_EQ(def.GetPrinterTargetNames(ExportLimitationPrinter, names.data()), c.names) << c.what;
    if (c.names) {
        for (int i = 0; i < c.count; ++i) {
            // A name is cut to 63 characters to leave room for the terminator, so the one with 64
            // N loses its last letter.
            std::string expected = c.driver.names[size_t(i)].substr(0, 63);
            EXPECT_STREQ(names.data() + 64 * i, expected.c_str()) << c.what << " name " << i;
        }
        // For three names this is byte 192; for eight it is byte 512, the extra one.
        EXPECT_EQ(names[size_t(64 * c.count)], 'x') << "nothing written past the names";
    } else {
        // The refusal must come before anything is written, so the whole buffer is compared.
        EXPECT_EQ(names, std::vector<char>(8 * 64 + 1, 'x')) << c.what;
    }
    EXPECT_FALSE(def.GetPrinterTargetNames(ExportLimitationNone, names.data()));
    EXPECT_FALSE(def.GetPrinterTargetNames(ExportLimitationPrinter, nullptr));
}

// One name more than there are slots, for the cases with eight and nine targets.
const std::vector<std::string> kNames = {"Flash", "Card A", "Card B", "RAM", "Slot 5", "Slot 6", "Slot 7",
                                         "Slot 8", "Slot 9"};

// The edges are the counts 0 and -2, which become 1 without names, and 9, which is returned as it
// is but gives no names because only eight slots exist. The case with 0x100 alone shows that count
// and names do not depend on the reported capabilities.
INSTANTIATE_TEST_SUITE_P(
    Drivers, PrinterTarget,
    ::testing::Values(
        PrinterCase{"all supported, no targets", {0x10, {}, 0, {}}, AllBut({}), 1, false},
        PrinterCase{"some unsupported", {0x10 | 0x100, {3, 7, 15}, 1, {"Flash"}}, AllBut({3, 7, 15}), 1, true},
        PrinterCase{"not reported: nothing supported", {0x100, {}, 3, {"Flash", "Card A", "Card B"}}, {}, 3, true},
        PrinterCase{"three targets", {0x10, {}, 3, {"Flash", "Card A", "Card B"}}, AllBut({}), 3, true},
        PrinterCase{"eight targets", {0x10, {}, 8, kNames}, AllBut({}), 8, true},
        PrinterCase{"nine targets: counted, not named", {0x10, {}, 9, kNames}, AllBut({}), 9, false},
        PrinterCase{"negative count", {0x10, {}, -2, {"Flash"}}, AllBut({}), 1, false},
        PrinterCase{"a name filling its slot", {0x10, {}, 1, {std::string(64, 'N')}}, AllBut({}), 1, true}));

// The driver does offer three named targets here, but without a printer target in the definition
// its answer is not used.
TEST_F(ExportDefinition, WithoutAPrinterTargetThereIsOneTargetAndNoNames)
{
    Answer(label_, {0x10, {}, 3, {"Flash", "Card A", "Card B"}});
    char names[8 * 64] = {};
    for (const char* limitation : {"None", "File"}) {
        WriteExportDef(limitation);
        TExportDef def(&label_.GetSVisor());
        ASSERT_TRUE(def.Load());
        EXPECT_EQ(def.GetPrinterTargetCount(ExportLimitationPrinter), 1) << limitation;
        EXPECT_FALSE(def.GetPrinterTargetNames(ExportLimitationPrinter, names)) << limitation;
    }
    // A definition that was not loaded has no targets and still counts one.
    TExportDef empty(&label_.GetSVisor());
    EXPECT_EQ(empty.GetPrinterTargetCount(ExportLimitationPrinter), 1);
    EXPECT_FALSE(empty.GetPrinterTargetNames(ExportLimitationPrinter, names));
}

// Without a TSVisor there is no driver to ask. The target is still created, but it supports
// nothing and counts as one.
TEST_F(ExportDefinition, PrinterTargetWithoutALabelSupportsNothing)
{
    WriteExportDef("Printer");
    TExportDef def(nullptr);
    ASSERT_TRUE(def.Load());
    EXPECT_TRUE(Supported(def).empty());
    EXPECT_EQ(def.GetPrinterTargetCount(ExportLimitationPrinter), 1);
}

// Uses the real export.def from the resources, so a change to that file that no longer leaves the
// limits to the printer makes this test fail.
TEST_F(ExportDefinition, ShippedFileHandsTheFunctionsToThePrinter)
{
    testsupport::WriteFile(DeskTop.SystemDirectory + "/export.def",
                           testsupport::ReadFile(std::string(KAVEX_SOURCE_DIR) + "/resources/export.def"));
    DropProfileCache();
    Answer(label_, {0x10, {ExportCapabilityCurrency}, 2, {"Flash", "Card A"}});
    // The label was created before the file was written, but it reads the definition only at this
    // first request.
    TExportDef* def = label_.GetExportDef();
    ASSERT_NE(def->GetFirstTarget(), nullptr);
    EXPECT_EQ(def->GetFirstTarget()->Limitation, ExportLimitationPrinter);
    EXPECT_EQ(Supported(*def), AllBut({ExportCapabilityCurrency}));
    EXPECT_EQ(def->GetPrinterTargetCount(ExportLimitationPrinter), 2);
    EXPECT_TRUE(boxes_.empty());
}

} // namespace

}  // namespace t_export_def_test
