/*
 * Checks how a supervisor decides from the trailer of a printer's device mode whether to talk to
 * the driver, and what then passes between them. Typically a test puts a device mode into a
 * printer, attaches a supervisor and then sends commands or reads the printer's records. Answers
 * come from a scripted device, whose callback edits the packet, or from a virtual printer
 * installed with a text profile. The fixture resets the global switches and the log file name
 * around its tests. Later tests hold counter variables against the printer's limits and collect
 * font sizes during enumeration.
 */
#include "designer/model/devices/TSVisor.h"

#include "designer/model/devices/TLumoPrinter.h"
#include "designer/model/document/PrinterElementChecks.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/objects/TText.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/ProgramFlags.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/services/TExtLumoError.h"
#include "designer/model/variables/TFormat.h"
#include "designer/model/variables/TVar.h"
#include "drivers/DriverInterface.h"
#include "platform/win/gdi/GdiQt.h"
#include "tests/designer/PrinterTestSupport.h"
#include "tests/support/WidgetApplication.h"

#include <cstring>
#include <filesystem>
#include <functional>

namespace ts_visor_test {

namespace {

using Bytes = std::vector<uint8_t>;

// A printer device whose pass-through escapes a test answers (and records).
class TScriptedDevice : public TMemoryPrinterDevice {
public:
    // One recorded escape. The packet is a copy, so it still shows what was sent after the answer
    // has overwritten the buffer.
    struct Call {
        bool extended;
        Bytes packet;
    };
    TScriptedDevice() : TMemoryPrinterDevice(TGdiDeviceInfo{}) {}
    // The presence of an output buffer tells the two paths apart: with one the call counts as
    // extended, without one as plain. Escapes other than PASSTHROUGH answer 0 and are not
    // recorded.
    int Escape(int escape, int inSize, const char* in, int outSize, char* out) override
    {
        if (escape != PASSTHROUGH)
            return 0;
        // Recording comes before the answerer runs, because on the plain path the answer is
        // written over the very bytes that were sent.
        calls.push_back(Call{out != nullptr && outSize > 0, Bytes(in, in + inSize)});
        // On the plain path the caller reads the answer out of its own input buffer, hence the
        // cast that makes it writable.
        char* answer = out && outSize > 0 ? out : const_cast<char*>(in);
        // Without an answerer the whole size is returned, which the sender takes as success with
        // an unchanged packet.
        return answerer ? answerer(reinterpret_cast<uint8_t*>(answer), inSize) : inSize;
    }
    // Edits the packet in place; its return value becomes the return code of the escape, so a
    // negative number plays a failing driver.
    std::function<int(uint8_t* packet, int size)> answerer;
    std::vector<Call> calls;
};

// A device mode of the maker's family: a private area of extra bytes that
// ends with a trailer carrying driverValue.
TDevModeBuffer LumoDevMode(WORD extra, int driverValue, const char* signature = "LUMOLabel")
{
    // The private area follows the public part of the device mode and is extra bytes long.
    TDevModeBuffer dm("Shelf", extra);
    // The trailer takes the last 15 bytes, so a shorter private area gets none.
    if (extra >= 15) {
        // Trailer layout, counted from its start: request word at 0, driver value at 2, second
        // driver value at 4, nine signature bytes from 6 to 14. The request word is left to the
        // caller and to the supervisor.
        BYTE* t = dm.DriverExtra() + extra - 15;
        WriteLE16(t + 2, uint16_t(driverValue));
        WriteLE16(t + 4, 77);
        // Exactly nine characters without a terminating zero; every signature used here has that
        // length, and a longer copy would run past the device mode.
        std::memcpy(t + 6, signature, 9);
    }
    return dm;
}

// The trailer's first word, read as signed from 15 bytes before the end. The device mode needs at
// least 15 private bytes, otherwise this reads from the public part.
int RequestWord(const TLumoPrinter& printer)
{
    const TDevModeBuffer dm = printer.CopyDevMode();
    return int16_t(ReadLE16(dm.Bytes() + dm.Size() - 15));
}

// Base of the supervisor tests. The log file name, the logging switch and the driver support
// switch are globals, so a value left behind would change the outcome of later tests.
class SVisor : public printertest::PrinterTest {
protected:
    void SetUp() override
    {
        PrinterTest::SetUp();
        savedLog = DriverLogFileName;
        // The log goes to a file under the test's home path, where DriverLogText reads it back.
        DriverLogFileName = TLumoContents(testsupport::HomePath("driver.log"));
        DeskTop.DriverCommunicationLogging = false;
        NoLumoFlag = false;
    }
    void TearDown() override
    {
        // The globals are put back before the base class tears down, in the reverse order of
        // SetUp.
        DeskTop.DriverCommunicationLogging = false;
        DriverLogFileName = savedLog;
        NoLumoFlag = false;
        PrinterTest::TearDown();
    }
    // Installs the virtual printer "Shelf" with the given profile values.
    static void InstallShelf(const std::map<std::string, std::string>& values)
    {
        // A failing ASSERT leaves only this helper, not the test that called it; the test then
        // goes on with an incomplete printer.
        ASSERT_TRUE(InstallVirtualLabelPrinter("Shelf"));
        for (const auto& [name, value] : values)
            ASSERT_TRUE(SetVirtualPrinterProfileValue("Shelf", name, value));
    }
    std::string DriverLogText() const
    {
        // A missing file reads as empty text, so tests that run without logging can still count
        // lines and get 0.
        const std::string path = testsupport::HomePath("driver.log");
        return std::filesystem::exists(path) ? testsupport::ReadFile(path) : std::string();
    }
    static int Count(const std::string& text, const std::string& part)
    {
        int n = 0;
        // The search resumes one character after each hit, so overlapping occurrences count too:
        // "aa" is found twice in "aaa".
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }
    TLumoContents savedLog;
};

// Input of one attachment followed by the state expected afterwards. The expected request is
// compared only when the private area can hold a trailer.
struct AttachCase {
    const char* what;
    WORD extra;
    const char* signature;
    int driverValue;
    bool noLumo;
    bool attached;
    int version;
    bool extended;
    int request;   // request word afterwards
};

class Attach : public SVisor, public ::testing::WithParamInterface<AttachCase> {};

// Attaching both reads and writes: it takes version and path from the trailer's driver value and
// stores a request word in the printer's device mode. The device mode is therefore copied back
// from the printer and not looked up in the local dm.
TEST_P(Attach, DecidesByTheTrailerAndWritesTheRequestWord)
{
    const AttachCase& c = GetParam();
    NoLumoFlag = c.noLumo;
    TLumoPrinter printer;
    TDevModeBuffer dm = LumoDevMode(c.extra, c.driverValue, c.signature);
    if (c.extra >= 15)
        WriteLE16(dm.DriverExtra() + c.extra - 15, 0x7777);   // junk the designer must replace (or keep)
    printer.SetDevMode(dm);
    TSVisor visor;
    visor.AttachPrinter(&printer);
    EXPECT_EQ(visor.IsAttached(), c.attached) << c.what;
    EXPECT_EQ(visor.GetInterfaceVersion(), c.version) << c.what;
    EXPECT_EQ(visor.UsesExtendedEscape(), c.extended) << c.what;
    // With 14 private bytes there is no trailer, and RequestWord would read outside the private
    // area.
    if (c.extra >= 15) {
        EXPECT_EQ(RequestWord(printer), c.request) << c.what;
    }
    // 77 is what LumoDevMode puts into every trailer; it counts only once the trailer has been
    // accepted.
    if (c.attached) {
        EXPECT_EQ(visor.GetSecondDriverValue(), 77) << c.what;
    }
}

// Driver values above 500 select the extended path and carry the version as the rest: 503 - 500 =
// 3, while 500 itself is still plain. The request word is 1 for versions 1 and 2 and 3 from
// version 3 on. A foreign signature leaves the junk 0x7777 untouched, whereas switched-off driver
// support overwrites it with 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, Attach,
    ::testing::Values(
        AttachCase{"trailer filling the whole private area", 15, "LUMOLabel", 2, false, true, 2, false, 1},
        AttachCase{"version 3 asks with 3", 40, "LUMOLabel", 3, false, true, 3, false, 3},
        AttachCase{"64-bit signature", 40, "LUMOLbl64", 6, false, true, 6, false, 3},
        AttachCase{"500 stays on the plain path", 40, "LUMOLabel", 500, false, true, 500, false, 3},
        AttachCase{"501 is version 1, extended", 40, "LUMOLabel", 501, false, true, 1, true, 1},
        AttachCase{"503 is version 3, extended", 40, "LUMOLabel", 503, false, true, 3, true, 3},
        AttachCase{"another driver's trailer", 40, "OTHERDRV1", 6, false, false, 0, false, 0x7777},
        AttachCase{"driver support off", 40, "LUMOLabel", 6, true, false, 0, false, 0},
        AttachCase{"private area too short", 14, "LUMOLabel", 6, false, false, 0, false, 0}));

// The trailer is a valid one here, so the refusal comes from the switch alone. The query answers
// -1 and the device sees no escape at all.
TEST_F(SVisor, WithoutDriverSupportNothingIsSentForAParameter)
{
    NoLumoFlag = true;
    TLumoPrinter printer;
    printer.SetDevMode(LumoDevMode(40, 6));
    TSVisor visor;
    visor.AttachPrinter(&printer);
    auto device = std::make_shared<TScriptedDevice>();
    HDC dc = CreatePrinterDC(device);
    EXPECT_EQ(visor.QueryParameter(dc, 304), -1);
    EXPECT_TRUE(device->calls.empty());
    DeleteDC(dc);
}

// The four sizes e, f, g and h determine where the language block lies, and blockAt is the place
// the test works out by hand. With blockAt -1 no block version word is planted.
struct LanguageCase {
    const char* what;
    int driverValue;
    int blockVersion;
    int e, f, g, h;
    long blockAt;   // offset of the block version word in the private area; -1 none
    bool written;
};

class LanguageBlock : public SVisor, public ::testing::WithParamInterface<LanguageCase> {};

// The complete device mode is compared byte by byte, so a write at any wrong place shows, not just
// a missing one.
TEST_P(LanguageBlock, IsWrittenOnlyInsideThePrivateArea)
{
    const LanguageCase& c = GetParam();
    constexpr WORD extra = 128;
    TDevModeBuffer dm = LumoDevMode(extra, c.driverValue);
    BYTE* p = dm.DriverExtra();
    // The four size words lie at fixed distances from the end of the device mode. With 128 private
    // bytes they take the offsets 67 to 74, well ahead of the trailer at 113.
    WriteLE16(p + extra - 61, uint16_t(c.e));
    WriteLE16(p + extra - 59, uint16_t(c.f));
    WriteLE16(p + extra - 57, uint16_t(c.g));
    WriteLE16(p + extra - 55, uint16_t(c.h));
    if (c.blockAt >= 0)
        WriteLE16(p + c.blockAt, uint16_t(c.blockVersion));
    // Taken before attaching; the expected bytes are this copy plus the writes the supervisor is
    // allowed to make.
    const Bytes before(dm.Bytes(), dm.Bytes() + dm.Size());
    TLumoPrinter printer;
    printer.SetDevMode(dm);
    const int savedLanguage = CurrentLanguageId;
    // A recognisable id for the time of attaching, which is when the supervisor writes it into the
    // block. The global is restored before the first ASSERT, so an early return cannot leave it
    // changed.
    CurrentLanguageId = 0x1234;
    TSVisor visor;
    visor.AttachPrinter(&printer);
    CurrentLanguageId = savedLanguage;
    const TDevModeBuffer after = printer.CopyDevMode();
    ASSERT_EQ(after.Size(), before.size());
    Bytes expected = before;
    // Every case has interface version 6 or 7, so the request word becomes 3 whether or not the
    // language is written.
    WriteLE16(expected.data() + expected.size() - 15, 3);
    // The private area starts at byte 156, and the language id follows the block's version word.
    // For a block at 54 that is byte 156 + 54 + 2 = 212.
    if (c.written)
        WriteLE16(expected.data() + 156 + c.blockAt + 2, 0x1234);
    EXPECT_EQ(Bytes(after.Bytes(), after.Bytes() + after.Size()), expected) << c.what;
}

// The language needs interface version 7 and block version 4. The last three cases compute places
// that must be refused: 128 - 59 - 30000 lies before the area, 128 - 59 + 4000 = 4069 beyond it,
// and 128 - 59 + 50 = 119 inside the trailer, which starts at 113.
INSTANTIATE_TEST_SUITE_P(
    Cases, LanguageBlock,
    ::testing::Values(
        // end - 59 - f*g - 4*e - h: 128 - 59 - 6 - 4 - 5 = 54
        LanguageCase{"block version 4", 7, 4, 1, 2, 3, 5, 54, true},
        LanguageCase{"block version 3", 7, 3, 1, 2, 3, 5, 54, false},
        LanguageCase{"interface 6 has no block", 6, 4, 1, 2, 3, 5, 54, false},
        LanguageCase{"extended version 7", 507, 4, 1, 2, 3, 5, 54, true},
        LanguageCase{"sizes pointing before the area", 7, 4, 0, 0, 0, 30000, -1, false},
        LanguageCase{"negative sizes", 7, 4, -1000, 0, 0, 0, -1, false},
        LanguageCase{"block inside the trailer", 7, 4, 0, 0, 0, -50, -1, false}));

// A packet is a length word that does not count itself, a command word, a result word and then the
// payload, all low byte first. A 4-byte record therefore makes 10 bytes with a length of 8.
TEST_F(SVisor, PacketsGoByteByByteOnBothPaths)
{
    for (int driverValue : {6, 506}) {
        TLumoPrinter printer;
        printer.SetDevMode(LumoDevMode(40, driverValue));
        TSVisor visor;
        visor.AttachPrinter(&printer);
        auto device = std::make_shared<TScriptedDevice>();
        // On the extended path this also runs for the confirmation. The device records each packet
        // before answering, so the recorded confirmation shows what the supervisor sent.
        device->answerer = [](uint8_t* packet, int size) {
            WriteLE16(packet + 4, uint16_t(-2));   // result word
            packet[6] = 0xAB;                      // an answered payload byte
            return size;
        };
        HDC dc = CreatePrinterDC(device);
        BYTE record[4] = {1, 2, 3, 4};
        // A value no answer contains, so a result that was not filled in would be noticed.
        int result = 99;
        EXPECT_EQ(visor.SendCommand(dc, 6117, 4, record, &result), 10);
        EXPECT_EQ(result, -2);
        // The payload of the answer is copied back into the caller's record: the first byte is the
        // device's, the other three return as they were sent.
        EXPECT_EQ(Bytes(record, record + 4), (Bytes{0xAB, 2, 3, 4}));
        // 6117 is 0x17E5, which gives E5 17 in the packet; the result word goes out as 0.
        const Bytes sent{8, 0, 0xE5, 0x17, 0, 0, 1, 2, 3, 4};
        if (driverValue > 500) {
            // ASSERT, because the next lines index both calls. An extended send is followed by a
            // second, plain escape.
            ASSERT_EQ(device->calls.size(), 2u);
            EXPECT_TRUE(device->calls[0].extended);
            EXPECT_EQ(device->calls[0].packet, sent);
            // The confirmation: the answered packet with the command negated.
            EXPECT_FALSE(device->calls[1].extended);
            // -6117 as a 16-bit word is 0xE81B, hence 1B E8; FE FF is the answered result -2.
            EXPECT_EQ(device->calls[1].packet, (Bytes{8, 0, 0x1B, 0xE8, 0xFE, 0xFF, 0xAB, 2, 3, 4}));
        } else {
            ASSERT_EQ(device->calls.size(), 1u);
            EXPECT_EQ(device->calls[0].packet, sent);
        }
        // A count query: a 6-byte packet, only the result comes back.
        device->calls.clear();
        EXPECT_GE(visor.SendCommand(dc, 5, 0, nullptr, &result), 0);
        // Without a payload the length word is 6 - 2 = 4.
        EXPECT_EQ(device->calls[0].packet, (Bytes{4, 0, 5, 0, 0, 0}));
        DeleteDC(dc);
    }
}

// Failures are consecutive, counted from the first escape. The expected numbers cover the escapes
// sent and the two kinds of log line, and recordTouched says whether the answer reached the
// caller's record.
struct RetryCase {
    const char* what;
    bool logging;
    int failures;      // escapes that fail before the device answers
    int code;          // what SendCommand answers
    int sends;
    int failedLines;
    int succeededLines;
    bool recordTouched;
};

class Retry : public SVisor, public ::testing::WithParamInterface<RetryCase> {};

// The retry depends on the logging switch: with it off, a failed escape is neither repeated nor
// logged. A successful send answers 8, the six header bytes plus the two of the record.
TEST_P(Retry, OnceWithLoggingAndTheRetrysOwnCodeWhenItSucceeds)
{
    const RetryCase& c = GetParam();
    DeskTop.DriverCommunicationLogging = c.logging;
    TLumoPrinter printer;
    printer.SetDevMode(LumoDevMode(40, 6));
    TSVisor visor;
    visor.AttachPrinter(&printer);
    auto device = std::make_shared<TScriptedDevice>();
    int failuresLeft = c.failures;
    device->answerer = [&](uint8_t* packet, int size) {
        // With one failure the first call sees 1 and fails, and the second sees 0 and answers.
        // With two failures the retry fails as well, and no third send follows.
        if (failuresLeft-- > 0)
            return -7;
        packet[6] = 0x55;
        return size;
    };
    HDC dc = CreatePrinterDC(device);
    BYTE record[2] = {0, 0};
    EXPECT_EQ(visor.SendCommand(dc, 2, 2, record), c.code) << c.what;
    EXPECT_EQ(int(device->calls.size()), c.sends) << c.what;
    const std::string log = DriverLogText();
    EXPECT_EQ(Count(log, "Send escape failed with return code: -7"), c.failedLines) << c.what;
    EXPECT_EQ(Count(log, "Resend data (SenEscape) succeeded with return code: 8"), c.succeededLines) << c.what;
    // A failed exchange must leave the record at its zeros; 0x55 arrives only with an accepted
    // answer.
    EXPECT_EQ(record[0] == 0x55, c.recordTouched) << c.what;
    DeleteDC(dc);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Retry,
    ::testing::Values(RetryCase{"success", true, 0, 8, 1, 0, 0, true},
                      RetryCase{"no logging: no retry", false, 1, -7, 1, 0, 0, false},
                      RetryCase{"a retry that succeeds", true, 1, 8, 2, 1, 1, true},
                      RetryCase{"a retry that fails too", true, 2, -7, 2, 2, 0, false}));

// One driver value and the readings that depend on it. The other expectations in ReadInfo are the
// same for every version.
struct ReadCase {
    const char* what;
    int driverValue;
    int copies;
    int clockEntries;       // time pictures fetched
    int storedPictures;
    int param306Offset;
};

class ReadInfo : public SVisor, public ::testing::WithParamInterface<ReadCase> {};

// The same profile is read at several interface versions, so a difference in the results comes
// from the version and not from the printer's data.
TEST_P(ReadInfo, ReadsEveryRecordOfAFullProfile)
{
    const ReadCase& c = GetParam();
    // The fields of an entry are separated by bars and the entries of a list by semicolons. In
    // Counter the first field is the kind (2), the third the largest count (500) and the fourth
    // the number of slots (4), as the checks below confirm.
    InstallShelf({{"DriverValue", std::to_string(c.driverValue)},
                  {"Counter", "2|100|500|4|10"},
                  {"MaxCopies", "777"},
                  {"LimitsFlags", "0x140"},
                  {"Fonts", "Kavex 4|1|1|15|0"},
                  {"Formats", "1000|Upper;1001|Digits"},
                  {"Options", "Cutter|1|306|1|0;Batch|2|307|5|0"},
                  {"Parameters", "251=7;497=1;291=3"},
                  {"Pictures", "LOGO;Star"},
                  {"Slots", "Card A;Card B"},
                  {"ExportTargets", "Host|3;Printer|1"},
                  {"Colors", "0x0000FF;0x00FF00;0xFF0000"},
                  {"Colors1", "0x123456"},
                  {"TagTypes", "3"},
                  {"DataFields", "2"},
                  {"ReadStore", "1"},
                  {"LanguageId", "231"},
                  {"ModelId", "323"},
                  {"ObjectMode", "3"}});
    TLumoPrinter printer;
    ASSERT_TRUE(printer.Bind("Shelf"));
    TSVisor visor;
    // Attaching has to come before reading: it sets the version and path by which the records are
    // then requested.
    visor.AttachPrinter(&printer);
    ASSERT_TRUE(visor.IsAttached());
    // No DC is passed, yet the records must still arrive from the printer bound above.
    visor.ReadPrinterInfo(&printer, nullptr, true);
    EXPECT_TRUE(printer.IsLumoDriver());
    // The copy limit is a 32-bit number at byte 2 of the limits record. Without such a record it
    // stays at the default 9999 and not at the profile's 777.
    EXPECT_EQ(int(ReadLE32(visor.GetLimits().Bytes + 2)), c.copies) << c.what;
    EXPECT_EQ(visor.GetCounterKind(), 2);
    EXPECT_EQ(visor.GetLargestCount(), 500);
    EXPECT_EQ(visor.GetCounterSlots(), 4);
    ASSERT_EQ(visor.GetOptionCount(), 2);
    EXPECT_STREQ(reinterpret_cast<const char*>(visor.GetOption(1).data() + 2), "Batch");
    EXPECT_EQ(visor.GetPrinterFormatCount(), 2);
    EXPECT_EQ(visor.GetPrinterLanguageId(), 231);
    EXPECT_EQ(visor.GetPrinterModelId(), 323);
    EXPECT_TRUE(visor.IsDriverObjectMode());
    EXPECT_EQ(visor.GetParameter251(), 7);
    EXPECT_TRUE(visor.HasParameter497());
    EXPECT_EQ(visor.GetRotate180(), 0);
    EXPECT_EQ(visor.GetSetting291(), 3);
    // The profile gives option 306, but its place in the device mode is known only from interface
    // 7 on; older versions report offset 0, meaning none.
    EXPECT_EQ(visor.GetStoredParameterOffset(306), c.param306Offset) << c.what;
    EXPECT_GT(visor.GetStoredParameterOffset(304), 0);
    EXPECT_TRUE(visor.HasMemoryCard());
    EXPECT_EQ(visor.GetCardSlotName(1), "Card B");
    EXPECT_EQ(visor.GetFunctionCaps().GetTargetCount(), 2);
    EXPECT_EQ(visor.GetFunctionCaps().GetTargetFlags(0), 3);
    // The colour lists are announced by the limits record (interface 3 on).
    const bool limits = c.copies != 9999;
    EXPECT_EQ(visor.GetColorCount(0), limits ? 3 : 0) << c.what;
    EXPECT_EQ(visor.GetColorCount(1), limits ? 1 : 0) << c.what;
    if (limits) {
        EXPECT_EQ(visor.GetColorList(1)[0], COLORREF(0x123456));
    }
    EXPECT_EQ(visor.GetTagTypeCount(), 3);
    EXPECT_EQ(visor.GetDataFieldTypeCount(), 2);
    EXPECT_TRUE(visor.SupportsReadStore());
    TClockCaps clock;
    visor.GetClockCaps(clock);
    EXPECT_EQ(clock.TimePictureCount, c.clockEntries) << c.what;
    EXPECT_EQ(visor.GetStoredPictureCount(), c.storedPictures) << c.what;
    TStoredPictureEntry entry;
    // The profile spells the name "Star", so the look-up has to ignore case.
    EXPECT_EQ(visor.FindStoredPicture("STAR", entry), c.storedPictures > 0) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Versions, ReadInfo,
    ::testing::Values(ReadCase{"interface 1: no limits record, no clock lists", 1, 9999, 0, 0, 0},
                      ReadCase{"interface 2: clock lists, no picture memory", 2, 9999, 2, 0, 0},
                      ReadCase{"interface 3 on the extended path", 503, 777, 2, 2, 0},
                      ReadCase{"interface 6", 6, 777, 2, 2, 0},
                      ReadCase{"interface 7: device-mode slots", 7, 777, 2, 2, 84}));

// Without a trailer nothing can be asked of the driver, so reading has to fill the records with
// usable default values instead of leaving them unset.
TEST_F(SVisor, AnOrdinaryPrinterGetsTheDefaults)
{
    TLumoPrinter printer;   // a device mode without a private area
    TSVisor visor;
    visor.AttachPrinter(&printer);
    visor.ReadPrinterInfo(&printer, nullptr, true);
    EXPECT_FALSE(visor.IsAttached());
    EXPECT_FALSE(printer.IsLumoDriver());
    EXPECT_EQ(int(ReadLE32(visor.GetLimits().Bytes + 2)), 9999);
    EXPECT_EQ(visor.GetCounterKind(), 0);
    EXPECT_EQ(visor.GetInterfaceVersion(), 0);
    const auto inverse = visor.GetInverseCaps();
    // Five words, low byte first: 12, 1, 2, 0 and 2.
    EXPECT_EQ(Bytes(inverse.begin(), inverse.begin() + 10), (Bytes{12, 0, 1, 0, 2, 0, 0, 0, 2, 0}));
    EXPECT_EQ(ReadLE16(visor.PrinterRectangleCaps.data() + 2), 1);
    EXPECT_EQ(ReadLE16(visor.PrinterRectangleCaps.data() + 12), 9999);
    EXPECT_EQ(ReadLE16(visor.GetDrawingCaps().data() + 2), 2);
    EXPECT_EQ(visor.GetObjectModeWord(), 1);
    // -1 marks the setting as absent, so that a real value of 0 stays distinguishable.
    EXPECT_EQ(visor.GetSetting291(), -1);
    EXPECT_FALSE(visor.HasSetting291());
    EXPECT_EQ(visor.GetStoredParameterOffset(306), 0);
    EXPECT_EQ(visor.GetColorCount(0), 0);
}

// The device reports success while its counts and lists make no sense. The supervisor has to bound
// each list itself, since the end word it waits for may not come.
TEST_F(SVisor, GarbageCountsAndAFailingEnumerationLeaveEmptyLists)
{
    TLumoPrinter printer;
    printer.SetDevMode(LumoDevMode(40, 6));
    TSVisor visor;
    visor.AttachPrinter(&printer);
    auto device = std::make_shared<TScriptedDevice>();
    int tagSends = 0;
    device->answerer = [&](uint8_t* packet, int size) {
        const int command = int16_t(ReadLE16(packet + 2));
        // The sixth request of this enumeration fails. The five entries already received are kept,
        // which is why the tag type count below is 5.
        if (command == 6125 && ++tagSends > 5)
            return -1;   // fails in the middle of the enumeration
        if (command == 6125)
            WriteLE16(packet + 6 + 4, 9);   // never an end word
        if (command == 6141)
            WriteLE16(packet + 6 + 10, 1);  // never an end word: the bound stops it
        // A negative count must give an empty list and not be used as a size.
        if (command == 5 || command == 6132)
            WriteLE16(packet + 4, uint16_t(-3));
        // A count far beyond the bounds, again delivered as a successful answer.
        if (command == 6113 || command == 6117)
            WriteLE16(packet + 4, 30000);
        // This record carries one count that is too large and one below zero. Both have to end up
        // as 0 in the clock data.
        if (command == 14) {
            WriteLE16(packet + 6 + 4, 32000);
            WriteLE16(packet + 6 + 6, uint16_t(-5));
        }
        return size;
    };
    HDC dc = CreatePrinterDC(device);
    visor.ReadPrinterInfo(&printer, dc, true);
    EXPECT_EQ(visor.GetOptionCount(), 0);
    EXPECT_EQ(visor.GetPrinterFormatCount(), 0);
    EXPECT_EQ(visor.GetTagTypeCount(), 5);
    // The device keeps announcing another entry, so the list ends exactly at the fixed maximum.
    EXPECT_EQ(visor.GetDataFieldTypeCount(), DriverRec::MaxDataFields);
    TClockCaps clock;
    visor.GetClockCaps(clock);
    EXPECT_EQ(clock.TimePictureCount, 0);   // beyond the bound: a broken answer
    EXPECT_EQ(clock.DatePictureCount, 0);
    DeleteDC(dc);
}

// The offset is counted backwards from the end of the device mode. Width is the number of bytes
// expected to change, 0 where the write must be refused.
struct DevModeWriteCase {
    const char* what;
    int offset;      // the device-mode offset the driver gives
    int id;
    bool written;
    int width;
};

class DevModeWrite : public SVisor, public ::testing::WithParamInterface<DevModeWriteCase> {};

// The offset comes from the driver and cannot be relied on, so each write is checked against the
// limits of the private area. Comparing the whole device mode reveals even a partial write.
TEST_P(DevModeWrite, LandsOnlyInsideThePrivateAreaBeforeTheTrailer)
{
    const DevModeWriteCase& c = GetParam();
    constexpr WORD extra = 64;
    TLumoPrinter printer;
    printer.SetDevMode(LumoDevMode(extra, 6));
    TSVisor visor;
    visor.AttachPrinter(&printer);
    auto device = std::make_shared<TScriptedDevice>();
    device->answerer = [&](uint8_t* packet, int size) {
        // Answers one stored parameter: the result word gives a count of 1, and the word at byte
        // 16 of the record holds the offset under test.
        if (ReadLE16(packet + 2) == 6127) {
            WriteLE16(packet + 4, 1);
            WriteLE16(packet + 6 + 4, 1);
            WriteLE16(packet + 6 + 16, uint16_t(c.offset));
        }
        return size;
    };
    HDC dc = CreatePrinterDC(device);
    visor.ReadPrinterInfo(&printer, dc, true);
    DeleteDC(dc);
    // Copied after attaching and reading, since attaching has already changed the request word;
    // any further difference is due to the next call.
    const TDevModeBuffer before = printer.CopyDevMode();
    // Four different bytes show both the width and the order of the write: two bytes leave 0D 0C,
    // four leave 0D 0C 0B 0A.
    visor.SetDevModeParameter(printer, c.id, 0x0A0B0C0D);
    const TDevModeBuffer after = printer.CopyDevMode();
    Bytes expected(before.Bytes(), before.Bytes() + before.Size());
    if (c.written) {
        // For example 156 + 64 = 220 bytes in all, so offset 40 means byte 180.
        const size_t at = expected.size() - size_t(c.offset);
        expected[at] = 0x0D;
        expected[at + 1] = 0x0C;
        if (c.width == 4) {
            expected[at + 2] = 0x0B;
            expected[at + 3] = 0x0A;
        }
    }
    EXPECT_EQ(Bytes(after.Bytes(), after.Bytes() + after.Size()), expected) << c.what;
}

// The trailer takes the last 15 bytes, so a four-byte write may start no later than 19 bytes
// before the end: 19 - 4 = 15 just fits, while 18 would reach one byte into it. An offset above 64
// leaves the private area at the front, and a negative one lies behind the end.
INSTANTIATE_TEST_SUITE_P(
    Cases, DevModeWrite,
    ::testing::Values(DevModeWriteCase{"304 writes two bytes", 40, 304, true, 2},
                      DevModeWriteCase{"306 writes four bytes", 40, 306, true, 4},
                      DevModeWriteCase{"382 right before the trailer", 19, 382, true, 4},
                      DevModeWriteCase{"an id the driver does not keep", 40, 308, false, 0},
                      DevModeWriteCase{"a place overlapping the trailer", 18, 306, false, 0},
                      DevModeWriteCase{"a place inside the trailer", 10, 304, false, 0},
                      DevModeWriteCase{"a place in the public part", 100, 306, false, 0},
                      DevModeWriteCase{"a place before the device mode", 30000, 306, false, 0},
                      DevModeWriteCase{"a negative offset", -4, 306, false, 0}));

// Label, printer and supervisor work together here: reading the printer's records also adds its
// formats to the label's own list.
TEST_F(SVisor, ALabelOnTheVirtualPrinterOffersItsFontsAndFormats)
{
    testsupport::WidgetApplication();   // fonts need a GUI application
    InstallShelf({{"Fonts", "Kavex 4|1|1|15|0;Kavex Hlv (4-0)|2|0|11|24"}, {"Formats", "1000|Upper;1001|Digits"}});
    TLabel label;
    ASSERT_TRUE(label.GetPrinter().Bind("Shelf"));
    TSVisor& visor = label.GetSVisor();
    visor.AttachPrinter(&label.GetPrinter());
    visor.ReadPrinterInfo(&label.GetPrinter(), nullptr, false);
    int printerFormats = 0;
    // The list may hold empty entries. Printer formats are recognised by an id from 1000 to 1999
    // together with both bits of 0x24, which keeps the label's other formats out of the count.
    for (const auto& format : label.GetFormats())
        if (format && format->ID >= 1000 && format->ID <= 1999 && (format->Flags & 0x24) == 0x24)
            ++printerFormats;
    EXPECT_EQ(printerFormats, 2);

    const TLumoPrinter& printer = label.GetPrinter();
    HDC dc = CreateDC(printer.DriverName.c_str(), printer.DeviceName.c_str(), nullptr, &printer.GetDevMode());
    ASSERT_NE(dc, nullptr);
    std::vector<std::pair<std::string, DWORD>> fonts;
    // With no face name the enumeration reports the installed typefaces. The callback captures
    // nothing, as a plain function pointer is required, and gets the vector through the LPARAM.
    EnumFonts(
        dc, nullptr,
        [](const LOGFONT* font, const TEXTMETRIC*, DWORD type, LPARAM data) {
            reinterpret_cast<std::vector<std::pair<std::string, DWORD>>*>(data)->emplace_back(font->lfFaceName,
                                                                                               type);
            // A nonzero return asks for the next font; 0 would end the enumeration.
            return 1;
        },
        LPARAM(&fonts));
    DeleteDC(dc);
    int deviceFonts = 0;
    for (const auto& [face, type] : fonts)
        if ((face == "Kavex 4" || face == "Kavex Hlv (4-0)") && (type & DEVICE_FONTTYPE))
            ++deviceFonts;
    EXPECT_EQ(deviceFonts, 2);
}

TEST_F(SVisor, InjectedFailuresShowInTheDriverLog)
{
    InstallShelf({{"Fail", "6117;2"}, {"Counter", "2|9|9|9|9"}});
    // Logging has to be on for two reasons: it writes the lines counted below, and it enables the
    // retry.
    DeskTop.DriverCommunicationLogging = true;
    TLumoPrinter printer;
    ASSERT_TRUE(printer.Bind("Shelf"));
    TSVisor visor;
    visor.AttachPrinter(&printer);
    visor.ReadPrinterInfo(&printer, nullptr, true);
    const std::string log = DriverLogText();
    // Each failing command: its failure and the failure of its one retry.
    EXPECT_EQ(Count(log, "Send escape failed with return code: -1"), 4) << log;
    EXPECT_EQ(visor.GetCounterKind(), 0);   // the record keeps its reset values
    EXPECT_EQ(visor.GetPrinterFormatCount(), 1);
}

// A supervisor refuses queries until it is attached, while the static query takes what it needs
// from the printer it is given and works before that.
TEST_F(SVisor, ParameterQueriesFollowTheKindRules)
{
    InstallShelf({{"DriverValue", "507"}, {"Parameters", "306=5;251=9"}});
    TLumoPrinter printer;
    ASSERT_TRUE(printer.Bind("Shelf"));
    HDC dc = CreateDC(printer.DriverName.c_str(), printer.DeviceName.c_str(), nullptr, &printer.GetDevMode());
    ASSERT_NE(dc, nullptr);
    // Not attached yet: the supervisor refuses, the printer's own path answers.
    TSVisor visor;
    EXPECT_EQ(visor.QueryParameter(dc, 251), -1);
    EXPECT_EQ(TSVisor::QueryParameterOnDC(dc, printer, 251), 9);
    EXPECT_EQ(TSVisor::QueryParameterOnDC(dc, printer, 304), 0);   // kind 4
    EXPECT_EQ(TSVisor::QueryParameterOnDC(dc, printer, 999), -1);  // absent
    visor.AttachPrinter(&printer);
    EXPECT_EQ(visor.QueryParameter(dc, 251), 9);
    DeleteDC(dc);
    // The rotation goes into the device mode where the driver keeps it.
    visor.SetParameter304(printer, 1);
    // The rotation is kept twice, in the supervisor and in the device mode, and both have to
    // agree.
    EXPECT_EQ(visor.GetRotate180(), 1);
    const TDevModeBuffer dm = printer.CopyDevMode();
    // The word lies 128 - 10 = 118 bytes before the end, the same place the offset query returns
    // next.
    EXPECT_EQ(ReadLE16(dm.Bytes() + dm.Size() - 128 + 10), 1);
    EXPECT_EQ(visor.GetParameterOffset(printer, 304), 118);
}

} // namespace

namespace {

// One variable with its text and counter settings, then the expected verdict and first error code.
// Each refused case departs from an acceptable one in the property its name gives.
struct VariableCase {
    const char* what;
    int flags;           // the text's printer-font flags
    int counterKind;
    int across;
    int length, justification, formatId, stepKind, step, count, increment;
    const char* prefix;
    bool report, countSlots;
    bool ok;
    int code;            // first error code, 0 none
};

class PrinterVariable : public SVisor, public ::testing::WithParamInterface<VariableCase> {};

// The check needs no device: the counter limits are set directly on an attached supervisor, and
// the refusal is read from the collected errors.
TEST_P(PrinterVariable, IsKeptByThePrinterOnlyWithinItsLimits)
{
    const VariableCase& c = GetParam();
    TLabel label;
    label.GetPrinter().SetDevMode(LumoDevMode(40, 6));
    TSVisor& visor = label.GetSVisor();
    visor.AttachPrinter(&label.GetPrinter());
    ASSERT_TRUE(visor.IsActive());
    // These limits are what the cases are built around: step and count up to 100, four slots and a
    // length of up to 10.
    visor.SetCounterRecord(c.counterKind, 100, 100, 4, 10);
    label.Settings.LabelCount = TSizePair{c.across, 1};
    // Five objects of the label ask the printer to keep their variable.
    std::vector<std::unique_ptr<TText>> texts;
    // One object more than the four slots, so a check that counts slots must refuse the variable,
    // while one that does not may still accept it.
    for (int i = 0; i < 5; ++i) {
        texts.push_back(std::make_unique<TText>(&label, 10 + i, 0, 0));
        texts.back()->PrinterSideVariable = true;
        label.AddObject(texts.back().get(), false);
    }
    TText& text = *texts[0];
    text.PrinterFont = true;
    text.PrinterElementFlags = 0x1;
    text.PrinterFontFlags = uint16_t(c.flags);
    TFormat format(c.formatId, TLumoContents("Digits"));
    TVar var(&label, 1);
    var.Length = c.length;
    var.Justification = c.justification;
    var.Format = c.formatId ? &format : nullptr;
    var.StepInfo.StepKind = c.stepKind;
    var.StepInfo.StepInt = c.step;
    var.Count = c.count;
    var.IncrementType = c.increment;
    var.Prefix = TLumoContents(c.prefix);
    EXPECT_EQ(CheckPrinterVariable(visor, &text, &var, c.report, c.countSlots, 0), c.ok) << c.what;
    int32_t code = 0;
    TLumoContents detail;
    // The code stays 0 when nothing was collected; otherwise the first entry is compared.
    if (ExtLumoError().GetCodeCount() > 0)
        ExtLumoError().GetEntry(code, detail, 0);
    EXPECT_EQ(code, c.code) << c.what;
    // The vector owns the texts and is destroyed before the label, so they have to leave the label
    // first or it would be left with dangling pointers.
    for (auto& t : texts)
        label.RemoveObject(t.get(), false);
    // The error collection outlives the case; uncleared, its first entry would be compared in the
    // next one.
    ExtLumoError().Clear();
}

// The failing numbers lie just past the limits: length 11 against 10, step and count 101 against
// 100, five objects against four slots. A silent check of a printer without counters leaves no
// code, but a missing flag 0x01 still gives 1336 and counting down still gives 15040.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterVariable,
    ::testing::Values(
        VariableCase{"a digits counter that fits", 0x0F, 2, 1, 5, 0, 1, 0, 1, 1, 1, "", true, false, true, 0},
        VariableCase{"four slots for five objects", 0x0F, 2, 1, 5, 0, 1, 0, 1, 1, 1, "", true, true, false, 1341},
        VariableCase{"two labels across", 0x0F, 2, 2, 5, 0, 1, 0, 1, 1, 1, "", true, false, false, 1342},
        VariableCase{"a prefix the flags refuse", 0x01, 2, 1, 5, 0, 1, 0, 1, 1, 1, "A", true, false, false, 1346},
        VariableCase{"a date step: no code", 0x0F, 2, 1, 5, 0, 1, 1, 1, 1, 1, "", true, false, false, 0},
        VariableCase{"no printer variable possible, silent", 0x0E, 2, 1, 5, 0, 1, 0, 1, 1, 1, "", false, false,
                     false, 1336},
        VariableCase{"no counters, silent", 0x0F, 0, 1, 5, 0, 1, 0, 1, 1, 1, "", false, false, false, 0},
        VariableCase{"no counters, reported", 0x0F, 0, 1, 5, 0, 1, 0, 1, 1, 1, "", true, false, false, 1336},
        VariableCase{"longer than the printer keeps", 0x0F, 2, 1, 11, 0, 1, 0, 1, 1, 1, "", true, false, false,
                     1338},
        VariableCase{"justified on counter kind 1", 0x0F, 1, 1, 5, 1, 1, 0, 1, 1, 1, "", true, false, false, 1344},
        VariableCase{"no format", 0x0F, 2, 1, 5, 0, 0, 0, 1, 1, 1, "", true, false, false, 1345},
        VariableCase{"letters without flag 0x08", 0x07, 2, 1, 5, 0, 2, 0, 1, 1, 1, "", true, false, false, 1345},
        VariableCase{"letters with flag 0x08", 0x0F, 2, 1, 5, 0, 2, 0, 1, 1, 1, "", true, false, true, 0},
        VariableCase{"step above the largest", 0x0F, 2, 1, 5, 0, 1, 0, 101, 1, 1, "", true, false, false, 1340},
        VariableCase{"count above the largest", 0x0F, 2, 1, 5, 0, 1, 0, 1, 101, 1, "", true, false, false, 1339},
        VariableCase{"counting down, silent", 0x0F, 2, 1, 5, 0, 1, 0, 1, 1, 2, "", false, false, false, 15040}));

} // namespace

namespace {

// A face asked for at one driver value and the answer expected. An id of -1 stands for a face the
// printer does not have.
struct FontQueryCase {
    const char* what;
    int driverValue;
    const char* face;
    int id;
    size_t factors;
    int baseHeight;
    const char* printerName;
};

class FontQuery : public SVisor, public ::testing::WithParamInterface<FontQueryCase> {};

// The record exchanged for a font grows with the interface version, and what a shorter one cannot
// carry is filled in from the request or left empty.
TEST_P(FontQuery, TakesTheFormOfTheInterfaceVersion)
{
    const FontQueryCase& c = GetParam();
    InstallShelf({{"DriverValue", std::to_string(c.driverValue)},
                  {"Fonts", "Kavex 4|1|1|15|0;Kavex Hlv (4-0)|2|0|11|24"}});
    TLumoPrinter printer;
    ASSERT_TRUE(printer.Bind("Shelf"));
    TSVisor visor;
    visor.AttachPrinter(&printer);
    HDC dc = CreateDC(printer.DriverName.c_str(), printer.DeviceName.c_str(), nullptr, &printer.GetDevMode());
    ASSERT_NE(dc, nullptr);
    LOGFONT font{};
    std::strcpy(font.lfFaceName, c.face);
    // A negative height asks for the character height. Its magnitude, 30, returns as the base
    // height wherever the answer brings none of its own.
    font.lfHeight = -30;
    TSVisor::TPrinterFontAnswer answer;
    // Success means that the query was answered, not that the font exists: it also holds for the
    // missing face, where FontId is -1.
    ASSERT_TRUE(visor.QueryPrinterFont(dc, font, answer)) << c.what;
    DeleteDC(dc);
    EXPECT_EQ(answer.FontId, c.id) << c.what;
    EXPECT_EQ(answer.HeightFactors.size(), c.factors) << c.what;
    EXPECT_EQ(answer.BaseHeight, c.baseHeight) << c.what;
    EXPECT_EQ(answer.PrinterName, c.printerName) << c.what;
    // The profile entry "2|0|11|24" reads as id 2, not scalable, flags 11 and base height 24.
    if (c.id == 2) {
        EXPECT_FALSE(answer.Scalable) << c.what;
        EXPECT_EQ(answer.Flags, 11) << c.what;
    }
    if (c.id == 1) {
        // A scalable font: one base size, and none of the size asked for
        // made its smallest (the designer takes a base of 0 as one dot).
        EXPECT_TRUE(answer.Scalable) << c.what;
        EXPECT_TRUE(answer.OneSize) << c.what;
        EXPECT_EQ(answer.BaseWidth, 0) << c.what;
        EXPECT_EQ(answer.Leading, 0) << c.what;
    }
}

// For the same font, version 2 gives neither factors nor a base height, so 30 is used; version 3
// adds three factors; version 6 also brings the font's own height 24 and the screen face.
INSTANTIATE_TEST_SUITE_P(
    Versions, FontQuery,
    ::testing::Values(FontQueryCase{"26 bytes below version 3", 2, "Kavex Hlv (4-0)", 2, 0, 30, ""},
                      FontQueryCase{"68 bytes for version 3, extended", 503, "Kavex Hlv (4-0)", 2, 3, 30, ""},
                      FontQueryCase{"128 bytes from version 5, naming the screen face", 6, "Kavex Hlv (4-0)", 2, 3, 24,
                                    "Liberation Mono"},
                      FontQueryCase{"a face the printer lacks", 6, "Arial", -1, 0, 30, ""},
                      FontQueryCase{"a scalable font from version 5: a base of its own", 6, "Kavex 4", 1, 0, 0,
                                    "Liberation Mono"},
                      FontQueryCase{"a scalable font in 68 bytes: the base is the size asked for", 503, "Kavex 4", 1,
                                    0, 30, ""}));

} // namespace

namespace {

// The path must follow the driver value in the printer that is passed in, since this supervisor
// has read no trailer yet.
TEST_F(SVisor, APrintersOwnDeviceModeChoosesThePathBeforeAttaching)
{
    for (int driverValue : {6, 506}) {
        TLumoPrinter printer;
        printer.SetDevMode(LumoDevMode(40, driverValue));
        TSVisor visor;   // not attached: its own driver value would choose the plain path
        auto device = std::make_shared<TScriptedDevice>();
        HDC dc = CreatePrinterDC(device);
        BYTE record[2] = {};
        EXPECT_GE(visor.SendCommandForPrinter(dc, printer, 13, 2, record), 0);
        // The first call has to exist before it is indexed. A confirmation may follow it, so the
        // number of calls is not compared.
        ASSERT_FALSE(device->calls.empty());
        EXPECT_EQ(device->calls[0].extended, driverValue > 500) << driverValue;
        DeleteDC(dc);
    }
}

} // namespace

namespace {

struct EnumFont {
    const char* face;
    int weight, height, width;
    DWORD type;
};

// Fonts in the order of their arrival and the state expected after the last one taken. The call
// count includes the font at which the callback stopped.
struct EnumCase {
    const char* what;
    std::vector<EnumFont> fonts;
    int calls;          // fonts taken before the callback stopped
    int kind;
    std::vector<int32_t> heights;
    int matched;
};

class EnumAll : public ::testing::TestWithParam<EnumCase> {};

// Calls the enumeration callback directly, without a DC, which gives full control over the order
// and type of the fonts.
TEST_P(EnumAll, FillsTheEnumerationStateAsFontsArrive)
{
    const EnumCase& c = GetParam();
    TAxisData widths(true), heights(false);
    LOGFONT request{};
    request.lfWeight = 400;
    // The state holds plain pointers to the axes and the request, so these have to live as long as
    // it does.
    TDriverFontEnumer e;
    e.WidthAxis = &widths;
    e.HeightAxis = &heights;
    e.Request = &request;
    int calls = 0;
    for (const EnumFont& f : c.fonts) {
        LOGFONT font{};
        std::strcpy(font.lfFaceName, f.face);
        font.lfWeight = f.weight;
        font.lfHeight = f.height;
        font.lfWidth = f.width;
        TEXTMETRIC metric{};
        ++calls;
        // A return of 0 ends the loop, just as it would end a real enumeration.
        if (!EnumAllFonts(&font, &metric, f.type, LPARAM(&e)))
            break;
    }
    EXPECT_EQ(calls, c.calls) << c.what;
    EXPECT_EQ(e.ResultKind, c.kind) << c.what;
    // Only the first StepCount entries are compared, since the vector may be longer than the part
    // in use.
    EXPECT_EQ(std::vector<int32_t>(heights.Steps.begin(), heights.Steps.begin() + heights.StepCount), c.heights)
        << c.what;
    EXPECT_EQ(e.Matched, c.matched) << c.what;
}

// The kinds are 1 for raster, 2 for device and 3 for TrueType fonts, and 0 when nothing matched.
// The first TrueType font matches in spite of weight 700 against the requested 400, whereas the
// raster font of weight 700 is passed over. The heights arrive as 20 and 10 and are stored as 10
// and 20.
INSTANTIATE_TEST_SUITE_P(
    Cases, EnumAll,
    ::testing::Values(
        EnumCase{"TrueType stops at the first", {{"Arial", 700, 20, 8, TRUETYPE_FONTTYPE}, {"Arial", 400, 20, 8, TRUETYPE_FONTTYPE}},
                 1, 3, {}, 1},
        EnumCase{"two raster fonts give a sorted list", {{"Sys", 400, 20, 9, RASTER_FONTTYPE}, {"Sys", 400, 10, 5, RASTER_FONTTYPE}},
                 2, 1, {10, 20}, 2},
        EnumCase{"another weight does not match", {{"Sys", 700, 20, 9, RASTER_FONTTYPE}}, 1, 0, {}, 0},
        EnumCase{"a device font without a driver", {{"Kavex 4", 400, 20, 9, DEVICE_FONTTYPE}}, 1, 2, {}, 1}));

// Unlike the direct calls above, this enumeration has a driver behind it, so the callback can
// replace the bare metrics of a device font by the sizes and flags the driver reports.
TEST_F(SVisor, EnumerationAsksTheDriverForItsResidentFonts)
{
    testsupport::WidgetApplication();
    InstallShelf({{"Fonts", "Kavex Hlv (4-0)|2|0|11|24"}});
    TLumoPrinter printer;
    ASSERT_TRUE(printer.Bind("Shelf"));
    TSVisor visor;
    visor.AttachPrinter(&printer);
    HDC dc = CreateDC(printer.DriverName.c_str(), printer.DeviceName.c_str(), nullptr, &printer.GetDevMode());
    ASSERT_NE(dc, nullptr);
    TAxisData widths(true), heights(false);
    LOGFONT request{};
    request.lfWeight = 400;
    std::strcpy(request.lfFaceName, "Kavex Hlv (4-0)");
    TDriverFontEnumer e;
    e.WidthAxis = &widths;
    e.HeightAxis = &heights;
    e.Request = &request;
    // Flag, DC and supervisor belong together: the callback needs all three to query the driver
    // while the fonts arrive. The DC may therefore be deleted only after EnumFonts has returned.
    e.DriverAttached = 1;
    e.Dc = dc;
    e.Visor = &visor;
    EnumFonts(dc, request.lfFaceName, &EnumAllFonts, LPARAM(&e));
    DeleteDC(dc);
    EXPECT_EQ(e.PrinterFont, 1);
    EXPECT_EQ(e.PrinterFontId, 2);
    EXPECT_EQ(e.ResultKind, 1);
    EXPECT_EQ(e.FontFlags, 11);
    EXPECT_STREQ(e.PrinterFontName, "Liberation Mono") << "the face that shows the font on the screen";
    // Base height 24 times the factors 1, 2, 3.
    EXPECT_EQ(heights.Steps, (std::vector<int32_t>{24, 48, 72}));
}

} // namespace

}  // namespace ts_visor_test
