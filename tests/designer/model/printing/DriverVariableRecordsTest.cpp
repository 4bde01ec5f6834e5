// The records of the variables the printer keeps (6121) and their text
// extensions (6144), byte by byte, as the virtual label printer receives them.
#include "tests/designer/model/DriverDialogueTestSupport.h"
#include "tests/designer/VarTestSupport.h"

#include "designer/model/variables/TPromptVar.h"

#include <gtest/gtest.h>

namespace driver_variable_records_test {

using namespace drivertest;

namespace {

// Longer than a text field of the record, which holds 31 characters and a closing zero, so a text
// of this length must be cut there.
const std::string Forty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";

// A test first chooses the virtual printer's settings, then puts variables on the label, and last
// calls SendRecords, which runs one job and returns its packets. Changes made to a variable after
// that call can't show in the packets.
class VariableRecords : public DriverDialogue {
protected:
    // A used counter whose objects all ask the printer to keep it.
    TPromptVar* Counter(int32_t id, const char* name)
    {
        auto* v = new TPromptVar(label.get(), id);
        v->InputType = VarPrompted;
        v->LongName = name;
        v->Value = TLumoContents("0001");
        v->IncrementType = IncrementUp;
        v->Length = 4;
        v->UseCount = 1;
        label->GetVariables().Add(v);
        Bind(v);
        return v;
    }
    // Gives the variable a text object on the label with PrinterSideVariable set. Counter calls it
    // for its own variable; a variable made by hand, such as the output of a concatenation, has to
    // be passed in separately.
    void Bind(TVar* v)
    {
        auto* object = new vartest::TTestObject(label.get(), ObjectText, v, true);
        object->Rect = RECT{100, 100, 1000, 500};
        object->PrinterSideVariable = true;
        label->AddObject(object, false);
    }
    // Runs one job around the call under test and checks its result against expected. The job is
    // ended even when a failure is expected, because the packets are collected by EndJob.
    std::vector<TPacket> SendRecords(std::vector<DriverRequestEntry> list, bool expected = true)
    {
        StartJob();
        EXPECT_EQ(SendDriverVariableRecords(*label, *dc, list.data(), int(list.size())), expected);
        std::vector<TPacket> out;
        // Other packets of the job are dropped, while records and extensions stay in one list in
        // the order sent, so a test can check that an extension follows its record.
        for (const TPacket& p : EndJob())
            if (p.command == 6121 || p.command == 6144)
                out.push_back(p);
        return out;
    }
};

TEST_F(VariableRecords, ACounterIsDescribedByteByByte)
{
    UseVirtualPrinter({});
    TPromptVar* v = Counter(5, "Serial");
    v->Prompt = "Start at";
    v->ValueRequired = true;
    v->Prefix = TLumoContents("No ");
    v->Suffix = TLumoContents("/A");
    v->Justification = JustifyRight;
    v->PadCharacter = '0';
    v->FixedLength = true;
    v->StepInfo.StepInt = 3;
    v->Count = 2;
    v->FormatID = 1;
    v->RollOver = false;
    const std::vector<TPacket> sent = SendRecords({{316, 0}});
    ASSERT_EQ(sent.size(), 1u);
    // Starts as all zeros, and the whole payload is compared at the end: a byte not set below must
    // be sent as zero, including the rest of each text field.
    Bytes expected(363, 0);
    // Writes a 16-bit word, low byte first: 363 is 0x016B, so offset 0 gets 0x6B and offset 1 gets
    // 0x01.
    const auto put = [&](size_t at, int value) {
        expected[at] = uint8_t(value & 0xFF);
        expected[at + 1] = uint8_t((value >> 8) & 0xFF);
    };
    // Copies no closing zero; the zeros already in expected supply it.
    const auto text = [&](size_t at, const std::string& s) { std::copy(s.begin(), s.end(), expected.begin() + long(at)); };
    put(0, 363);
    put(2, 4);
    put(4, 316);
    put(6, 0);   // right justification has no code of its own
    // The pad character takes a single byte, so the words after it lie at odd offsets, starting
    // with the variable's id at 9.
    expected[8] = '0';
    put(9, 5);
    // Five text fields follow one another from here, 32 bytes apart: name at 11, value at 43,
    // prompt at 75, prefix at 107 and suffix at 139, ending at 171.
    text(11, "Serial");
    text(43, "0001");
    text(75, "Start at");
    text(107, "No ");
    text(139, "/A");
    put(171, 1);
    put(173, 3);
    put(175, 2);
    text(177, "Serial");
    // The three flags share one word, 0x1A0. The clock test below, which also sets FixedLength,
    // expects 0x80 alone.
    put(305, 0x20 | 0x80 | 0x100);
    put(313, 1);
    EXPECT_EQ(sent[0].command, 6121);
    EXPECT_EQ(sent[0].payload, expected);
}

// One long-text case: the variable's texts, the printer's LimitsFlags, what the 32-byte fields
// then hold, and the extensions in the order they must arrive. In the cases below, part 1 is the
// value and part 2 the prefix.
struct TextCase {
    const char* what;
    std::string prefix;
    std::string value;
    bool pageCache;
    const char* limitsFlags;
    std::string sentPrefix;   // in the record
    std::string sentValue;
    std::vector<std::pair<int, std::string>> extensions;   // part, text
};

class LongTexts : public VariableRecords, public ::testing::WithParamInterface<TextCase> {};

TEST_P(LongTexts, AreCutInTheRecordAndSentWholeInExtensions)
{
    const TextCase& c = GetParam();
    UseVirtualPrinter({{"LimitsFlags", c.limitsFlags}});
    TPromptVar* v = Counter(9, "Lot");
    v->Prefix = TLumoContents(c.prefix.c_str());
    v->Value = TLumoContents(c.value.c_str());
    // The value goes out whole in an extension only in the cases that fill the page cache; without
    // it the same 40 characters are just cut to 31.
    if (c.pageCache) {
        v->AllocPageCache(1);
        v->PageValues[0] = TLumoContents(c.value.c_str());
    }
    const std::vector<TPacket> sent = SendRecords({{316, 0}});
    // Must stop the test on a mismatch, since the code below indexes sent by the number of
    // extensions.
    ASSERT_EQ(sent.size(), 1 + c.extensions.size()) << c.what;
    EXPECT_EQ(Text(sent[0].payload, 107, 32), c.sentPrefix) << c.what;
    EXPECT_EQ(Text(sent[0].payload, 43, 32), c.sentValue) << c.what;
    for (size_t i = 0; i < c.extensions.size(); ++i) {
        const Bytes& e = sent[i + 1].payload;
        const std::string& whole = c.extensions[i].second;
        EXPECT_EQ(sent[i + 1].command, 6144) << c.what;
        // An extension is 12 bytes of header, the text, its closing zero and one more zero byte.
        // For the 40 characters of Forty that makes 54 bytes.
        ASSERT_EQ(e.size(), whole.size() + 14) << c.what;
        EXPECT_EQ(Word(e, 0), 13) << c.what;
        EXPECT_EQ(Long(e, 2), 0u) << c.what;
        EXPECT_EQ(Word(e, 6), 9) << c.what;
        EXPECT_EQ(Word(e, 8), c.extensions[i].first) << c.what;
        // The length counts the closing zero but not the byte after it: 41 for Forty.
        EXPECT_EQ(Word(e, 10), int(whole.size()) + 1) << c.what;
        EXPECT_EQ(Text(e, 12, whole.size() + 1), whole) << c.what;
        EXPECT_EQ(e[12 + whole.size()], 0) << c.what;
        EXPECT_EQ(e.back(), 0) << c.what;
    }
}

const std::string Accented(16, '\xE9');                 // é in the narrow code page
// The same 16 letters at two bytes each, 32 in all. A cut at 31 bytes would split the last letter,
// so the record is expected to stop at 30.
const std::string AccentedUtf8 = [] {
    std::string s;
    for (int i = 0; i < 16; ++i)
        s += "\xC3\xA9";
    return s;
}();

INSTANTIATE_TEST_SUITE_P(
    Texts, LongTexts,
    ::testing::Values(
        TextCase{"prefix of 40", Forty, "0001", false, "0", Forty.substr(0, 31), "0001", {{2, Forty}}},
        TextCase{"prefix of 31 fits", Forty.substr(0, 31), "0001", false, "0", Forty.substr(0, 31), "0001", {}},
        TextCase{"value of 40 without a page cache", "", Forty, false, "0", "", Forty.substr(0, 31), {}},
        TextCase{"value of 40 from the page cache", "", Forty, true, "0", "", Forty.substr(0, 31), {{1, Forty}}},
        TextCase{"both: prefix first", Forty, Forty, true, "0", Forty.substr(0, 31), Forty.substr(0, 31),
                 {{2, Forty}, {1, Forty}}},
        TextCase{"UTF-8 prefix of 32 bytes", Accented, "0001", false, "0x200", AccentedUtf8.substr(0, 30), "0001",
                 {{2, AccentedUtf8}}},
        TextCase{"UTF-8 prefix of 30 bytes fits", Accented.substr(0, 15), "0001", false, "0x200",
                 AccentedUtf8.substr(0, 30), "0001", {}}));

// One setting changed on an otherwise plain counter, and the word expected at offset at. A
// negative expectation, such as -2 for counting down by 2, relies on Word reading the value as
// signed.
struct FieldCase {
    const char* what;
    std::function<void(TPromptVar&)> change;
    size_t at;
    int expected;
};

class CounterFields : public VariableRecords, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(CounterFields, TakeTheVariablesSettings)
{
    const FieldCase& c = GetParam();
    UseVirtualPrinter({});
    TPromptVar* v = Counter(4, "N");
    // Applied after Counter has set its defaults, so the case's own settings win.
    c.change(*v);
    const std::vector<TPacket> sent = SendRecords({{316, 0}});
    ASSERT_EQ(sent.size(), 1u) << c.what;
    EXPECT_EQ(Word(sent[0].payload, c.at), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Fields, CounterFields,
    ::testing::Values(
        FieldCase{"counting down by 2", [](TPromptVar& v) { v.IncrementType = IncrementDown; v.StepInfo.StepInt = 2; }, 173, -2},
        FieldCase{"format 12 is sent as 8", [](TPromptVar& v) { v.FormatID = 12; }, 313, 8},
        FieldCase{"left justified", [](TPromptVar& v) { v.Justification = JustifyLeft; }, 6, 1},
        FieldCase{"centred", [](TPromptVar& v) { v.Justification = JustifyCentre; }, 6, 2},
        FieldCase{"roll-over range flag",
                  [](TPromptVar& v) {
                      // The whole flags word is compared, so these settings must give 0x40 and no
                      // other flag.
                      v.RollOver = true;
                      v.MinMax = true;
                      v.FormatID = 1;
                      v.MinValue = TLumoContents("5");
                      v.MaxValue = TLumoContents("900");
                  },
                  305, 0x40},
        FieldCase{"roll-over maximum",
                  [](TPromptVar& v) {
                      v.RollOver = true;
                      v.FormatID = 2;
                      // The limit is set as text but sent as a binary word: "900" becomes 0x0384.
                      v.MaxValue = TLumoContents("900");
                  },
                  317, 900}));

TEST_F(VariableRecords, AFailedRecordStopsTheOthers)
{
    UseVirtualPrinter({{"Fail", "6121"}});
    // This prefix would need an extension if its record were accepted, so a single packet shows
    // that both the extension and the next variable were skipped.
    Counter(1, "A")->Prefix = TLumoContents(Forty.c_str());
    Counter(2, "B");
    const std::vector<TPacket> sent = SendRecords({{316, 0}}, false);
    EXPECT_EQ(sent.size(), 1u);   // the refused record of A; no extension, nothing of B
}

TEST_F(VariableRecords, APrinterSideConcatenationSendsItsTemplate)
{
    UseVirtualPrinter({});
    TPromptVar* n = Counter(3, "N");
    n->Prefix = TLumoContents("#");
    auto* out = new TVar(label.get(), 8);
    out->InputType = VarFunctionOutput;
    out->LongName = "Code";
    out->UseCount = 1;
    out->Prefix = TLumoContents("P");
    label->GetVariables().Add(out);
    Bind(out);
    auto* conc = new vartest::TTestConc(*label, 1);
    conc->printerEvaluated = true;
    conc->nVariables = 1;
    // Must be the id of the counter that Link connects as input below.
    conc->VarIDs[0] = 3;
    vartest::Link(conc, {n}, {out});
    label->GetOperators().push_back(conc);
    // Two requests in one call: each record carries the code of its request at offset 4, and 321
    // brings the concatenation's output, id 8.
    const std::vector<TPacket> sent = SendRecords({{316, 0}, {321, 0}});
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(Word(sent[0].payload, 4), 316);
    EXPECT_EQ(Word(sent[1].payload, 4), 321);
    EXPECT_EQ(Word(sent[1].payload, 9), 8);
    // The output's value field stays empty; the template travels in the extension that follows, as
    // part 4.
    EXPECT_EQ(Text(sent[1].payload, 43, 32), "");
    EXPECT_EQ(Text(sent[1].payload, 107, 32), "P");
    EXPECT_EQ(sent[2].command, 6144);
    EXPECT_EQ(Word(sent[2].payload, 8), 4);
    // Each hex escape ends before the next backslash or '#', so the digits after it are plain
    // characters of the template.
    EXPECT_EQ(Text(sent[2].payload, 12, 64), "#\x1b\x1b#003003");
}

// The clock is given no object through Bind and goes out through SendDriverClockRecords, without a
// request list, yet uses the same record layout as a counter.
TEST_F(VariableRecords, APrinterClockIsDescribed)
{
    UseVirtualPrinter({});
    auto* clock = new TVar(label.get(), 6);
    clock->InputType = VarPrinterClock;
    clock->LongName = "Today";
    clock->Prefix = TLumoContents("D:");
    clock->UseCount = 1;
    clock->FixedLength = true;
    label->GetVariables().Add(clock);
    StartJob();
    EXPECT_TRUE(SendDriverClockRecords(*label, *dc));
    const std::vector<TPacket> sent = Only(EndJob(), 6121);
    ASSERT_EQ(sent.size(), 1u);
    const Bytes& r = sent[0].payload;
    EXPECT_EQ(Word(r, 4), 317);
    EXPECT_EQ(Word(r, 9), 6);
    EXPECT_EQ(Text(r, 11, 32), "Today");
    // No prompt was set on the clock, and its name is expected in the prompt field.
    EXPECT_EQ(Text(r, 75, 32), "Today");
    EXPECT_EQ(Text(r, 107, 32), "D:");
    EXPECT_EQ(Word(r, 171), 0);
    EXPECT_EQ(Word(r, 305), 0x80);
}

} // namespace

}  // namespace driver_variable_records_test
