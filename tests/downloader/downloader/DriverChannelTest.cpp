/*
 * Checks how commands, slot data and device modes travel between the downloader and a printer
 * driver, using virtual label printers whose profile values decide how the driver answers. A test
 * installs a printer with its profile, selects it, which fills the shared printer state and
 * queries the driver, and then calls the function under test. Results are read back from the
 * driver's log, the bytes of the current device mode, the printer state and the recorded messages.
 * Current printer and printer state are global, so the fixture resets both before and after each
 * test.
 */
#include "downloader/DriverChannel.h"
#include "drivers/DriverInterface.h"
#include "drivers/Drivers.h"
#include "drivers/VirtualLabelPrinter.h"
#include "platform/win/printing/CurrentPrinter.h"
#include "platform/win/shell/MessageBox.h"
#include "tests/downloader/DownloaderTestSupport.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace driver_channel_test {

namespace {

// Two lowercase digits for each byte, high half first, without separators: 0x5A becomes "5a". The
// expected log lines are built with it and so depend on this form.
std::string Hex(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (uint8_t b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// Picks the log lines that begin with the tag, in the order the driver wrote them; a tag further
// inside a line does not count.
std::vector<std::string> LogLines(const std::string& path, const char* tag)
{
    std::istringstream in(testsupport::ReadFile(path));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (line.rfind(tag, 0) == 0)
            lines.push_back(line);
    return lines;
}

// A fresh current printer and printer state for each test, with the
// messages answered by the test.
class DriverChannel : public ::testing::Test {
protected:
    void SetUp() override
    {
        dltest::App();
        RegisterKavexDrivers();
        // Index -1 means no printer is selected.
        CurrentPrinter().SetPrinterIndex(-1);
        GetPrinterState() = PrinterState{};
        SetMessageBoxHook([this](const TMessageBoxRecord& r) {
            messages.push_back(QString::fromStdU16String(r.text).toStdString());
            return IDOK;
        });
        logPath = testsupport::HomePath("driver.log");
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it has to go before the fixture does.
        SetMessageBoxHook(nullptr);
        CurrentPrinter().SetPrinterIndex(-1);
        GetPrinterState() = PrinterState{};
    }

    // A virtual label printer with these profile values (and the driver log).
    void Install(const std::string& name, const std::map<std::string, std::string>& values)
    {
        // The printer has to exist before profile values can be set for it. A failed assertion
        // here leaves only this helper, not the test.
        ASSERT_TRUE(InstallVirtualLabelPrinter(name));
        ASSERT_TRUE(SetVirtualPrinterProfileValue(name, "DriverLog", logPath));
        for (const auto& [key, value] : values)
            ASSERT_TRUE(SetVirtualPrinterProfileValue(name, key, value));
    }
    // Gives the position in the current printer list, or -1 when the name is not in it. Indexes
    // are looked up afresh on each use, since installing another printer may shift them.
    int IndexOf(const std::string& name)
    {
        const std::vector<std::string> names = CurrentPrinter().Printers();
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                return int(i);
        return -1;
    }
    // Selects the printer and queries its driver, as the main window does.
    bool Select(const std::string& name)
    {
        if (!SelectPrinterChecked(IndexOf(name)))
            return false;
        // Device, driver, port and device mode are stored before the driver is queried, so they
        // name the new printer even when the query then fails.
        PrinterState& s = GetPrinterState();
        GetPrinterDevice(s.Device, s.Driver, s.Port, s.DevModeHandle);
        return QueryLumoDriver();
    }
    // The current device mode's bytes.
    std::vector<uint8_t> DevModeBytes()
    {
        std::string device, driver, port;
        HGLOBAL h = nullptr;
        CurrentPrinter().GetPrinter(device, driver, port, h);
        if (!h)
            return {};
        // Copies the bytes while the block is locked. The result is a snapshot that later changes
        // to the device mode do not touch, which the comparisons of before and after rely on.
        const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(h));
        std::vector<uint8_t> bytes(p, p + GlobalSize(h));
        GlobalUnlock(h);
        return bytes;
    }
    std::vector<std::string> messages;
    std::string logPath;
};

// Base profile of a printer with card slots. Semicolons separate the slots; a SlotPlugins entry is
// flag, plug-in name and plug-in info, split by bars. The flag 0x1ff is wider than a byte on
// purpose: it has to come back as 0xFF. Tests copy the map and change single values.
const std::map<std::string, std::string> CardPrinter = {
    {"SlotCount", "2"}, {"FirstSlot", "1"}, {"SlotDetails", "1"}, {"CardCaps", "3|4"},
    {"Slots", "Slot A;Slot B"}, {"SlotPlugins", "7|CardPlug|first;0x1ff|Other|second"}};

// ---------------------------------------------------------------- packets on both paths

struct PathCase {
    // The driver version the profile reports, and whether the extended escape is expected to be
    // used for it.
    int driverValue;
    bool extended;
};

class DriverChannelPaths : public DriverChannel, public ::testing::WithParamInterface<PathCase> {};

// Builds the expected packet by hand and compares it with what the driver logged. A packet has six
// header bytes, holding total length, command number and 0xFF85 as little-endian words, then the
// payload. Command 6099 with 30 payload bytes gives a packet of 36 bytes starting 24 00 d3 17 85
// ff.
TEST_P(DriverChannelPaths, SendsTheFourCommandsByteForByte)
{
    const PathCase& c = GetParam();
    auto values = CardPrinter;
    values["DriverValue"] = std::to_string(c.driverValue);
    values["LanguageId"] = "201";
    values["ModelId"] = "323";
    Install("Card", values);
    ASSERT_TRUE(Select("Card"));
    EXPECT_EQ(GetPrinterState().DriverVersion, c.driverValue);
    EXPECT_EQ(GetPrinterState().UseExtEscape, c.extended);
    // The request word 3 is in the current device mode.
    const std::vector<uint8_t> dm = DevModeBytes();
    const LumoDriverTrailer* t =
        GetLumoDriverTrailer(reinterpret_cast<const DEVMODE*>(dm.data()), dm.size());
    ASSERT_TRUE(t);
    EXPECT_EQ(TrailerRequestWord(*t), 3);

    struct Command {
        int number, length;
    };
    const Command commands[] = {{6099, 30}, {6100, 2322}, {6122, 818}, {6123, 76}};
    for (const Command& command : commands) {
        // Starts a new log for each command, so the line counts below belong to this command
        // alone.
        std::remove(logPath.c_str());
        std::vector<uint8_t> payload(size_t(command.length), 0);
        // The payload begins with its own length, apart from the packet length in the header.
        WriteLE16(payload.data(), uint16_t(command.length));
        payload[2] = 0x5A;   // request bytes go out as they are
        // Has to be built before the call, because SendDriverCommand writes the answer over the
        // payload.
        std::vector<uint8_t> packet(size_t(command.length + 6), 0);
        WriteLE16(packet.data(), uint16_t(command.length + 6));
        WriteLE16(packet.data() + 2, uint16_t(command.number));
        WriteLE16(packet.data() + 4, 0xFF85);
        std::memcpy(packet.data() + 6, payload.data(), payload.size());
        EXPECT_EQ(SendDriverCommand(command.number, command.length, payload.data()), 1) << command.number;

        const std::vector<std::string> sent = LogLines(logPath, "PASSTHROUGH");
        const std::vector<std::string> answers = LogLines(logPath, "ANSWER");
        // The extended path logs a second packet, the confirmation; the plain path logs the
        // request only.
        ASSERT_EQ(sent.size(), c.extended ? 2u : 1u) << command.number;
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(sent[0], "PASSTHROUGH " + std::to_string(packet.size()) + " " + Hex(packet));
        // The answer as the caller got it: the driver's status and payload.
        std::vector<uint8_t> answered = packet;
        // In the answer the status word 1 stands where the request carried 0xFF85; it is also the
        // value SendDriverCommand returned.
        answered[4] = 1;
        answered[5] = 0;
        // By now payload holds the answer the caller received, so this compares the caller's bytes
        // with those the driver logged.
        std::memcpy(answered.data() + 6, payload.data(), payload.size());
        EXPECT_EQ(answers[0], "ANSWER " + std::to_string(packet.size()) + " " + Hex(answered));
        if (c.extended) {
            // The answered packet goes back with the command negated.
            std::vector<uint8_t> confirm = answered;
            // The negative number is stored as a 16-bit two's complement word: -6099 becomes
            // 0xE82D, in the packet as 2d e8.
            WriteLE16(confirm.data() + 2, uint16_t(-command.number));
            EXPECT_EQ(sent[1], "PASSTHROUGH " + std::to_string(packet.size()) + " " + Hex(confirm));
        }
        if (command.number == 6099) {
            EXPECT_EQ(payload[2], 3);
        }
        if (command.number == 6123) {
            // In this answer the language id lies at byte 66 and the model id at byte 68; both
            // come from the profile set above.
            EXPECT_EQ(ReadLE16(payload.data() + 66), 201);
            EXPECT_EQ(ReadLE16(payload.data() + 68), 323);
        }
    }
}

// The values 499 and 500 lie on either side of the limit: from version 500 on the extended escape
// is used.
INSTANTIATE_TEST_SUITE_P(VersionRule, DriverChannelPaths,
                         ::testing::Values(PathCase{6, false}, PathCase{499, false}, PathCase{500, true},
                                           PathCase{501, true}));

// ---------------------------------------------------------------- trailer detection

struct TrailerCase {
    const char* what;
    // Size of the driver's extra bytes behind the public device mode; the signature is written
    // into the last nine of them.
    WORD extra;
    const char* signature;
    bool expected;
};

class DriverChannelTrailer : public ::testing::TestWithParam<TrailerCase> {};

TEST_P(DriverChannelTrailer, IsFoundOnlyWithAWholeSignature)
{
    const TrailerCase& c = GetParam();
    TDevModeBuffer dm("P", c.extra);
    // A smaller extra part could not hold the nine characters, and the copy would run into the
    // public part.
    if (c.extra >= 9)
        std::memcpy(dm.Bytes() + dm.Size() - 9, c.signature, 9);
    EXPECT_EQ(HasLumoDriverTrailer(dm.Get(), dm.Size()), c.expected) << c.what;
    // A header that claims more than the block holds has no trailer.
    EXPECT_FALSE(HasLumoDriverTrailer(dm.Get(), dm.Size() - 1)) << c.what;
}

// An extra part of 15 bytes is accepted and one of 14 refused, though the signature fits in both.
// "LUMOLabeL" differs only in the case of its last letter, so the comparison is exact.
INSTANTIATE_TEST_SUITE_P(
    Cases, DriverChannelTrailer,
    ::testing::Values(TrailerCase{"label", 15, "LUMOLabel", true}, TrailerCase{"64-bit", 64, "LUMOLbl64", true},
                      TrailerCase{"extra 14", 14, "LUMOLabel", false},
                      TrailerCase{"one character off", 64, "LUMOLabeL", false},
                      TrailerCase{"other family", 64, "LUMOLbl32", false}));

TEST_F(DriverChannel, QueryWithoutTrailerOrPrinterKeepsTheVersion)
{
    EXPECT_FALSE(QueryLumoDriver());   // no printer selected
    Install("Card", {{"DriverValue", "501"}});
    Install("Plain", {{"NoTrailer", "1"}, {"DriverValue", "6"}});
    ASSERT_TRUE(Select("Card"));
    EXPECT_TRUE(GetPrinterState().UseExtEscape);
    // The printer without a trailer fails the query, so version 501 and the extended escape stay
    // although its profile says 6. The device name is already the new one, because Select stores
    // it before querying.
    EXPECT_FALSE(Select("Plain"));
    EXPECT_EQ(GetPrinterState().DriverVersion, 501);
    EXPECT_TRUE(GetPrinterState().UseExtEscape);
    EXPECT_EQ(GetPrinterState().Device, "Plain");
}

// ---------------------------------------------------------------- failures of the channel

TEST_F(DriverChannel, UnhandledEchoedAndFailingCommandsFail)
{
    // One command for each kind of failure: 6099 is not handled, 6123 comes back as it was sent,
    // and 6100 makes the escape itself fail.
    Install("Card", {{"SlotCount", "1"}, {"Unhandled", "6099"}, {"Echo", "6123"}, {"Fail", "6100"}});
    ASSERT_TRUE(Select("Card"));
    DriverInfo info;
    // A command the driver left unhandled or merely echoed gives -123, while a failed escape gives
    // -1. ReadCardInfo turns the failure into false.
    EXPECT_EQ(SendDriverCommand(6099, 30, info.Bytes.data()), -123);
    EXPECT_FALSE(ReadCardInfo(info));
    // The initializer sets the low byte of the leading length word to 76, the size of the block.
    uint8_t identity[76] = {76};
    EXPECT_EQ(SendDriverCommand(6123, 76, identity), -123);
    uint8_t files[2322] = {};
    // A mark in the request that shows whether the failed call wrote into the caller's buffer.
    files[2] = 'x';
    EXPECT_EQ(SendDriverCommand(6100, 2322, files), -1);
    EXPECT_EQ(files[2], 'x');   // a failed escape copies nothing back
    // Without a device context: -1.
    GetPrinterState().Device = "Nowhere";
    GetPrinterState().Driver = "None";
    EXPECT_EQ(SendDriverCommand(6123, 76, identity), -1);
}

// ---------------------------------------------------------------- slots

TEST_F(DriverChannel, ReadsSlotsWithAndWithoutDetails)
{
    // The four slot files cover the ways to a card's name: an ORGNAME entry, an empty entry, a
    // file that is no ini file, and a file that does not exist.
    const std::string withOrg = testsupport::HomePath("cards/a.mmf");
    const std::string emptyOrg = testsupport::HomePath("cards/b.mmf");
    const std::string notIni = testsupport::HomePath("cards/c.mmf");
    testsupport::WriteFile(withOrg, "[CARD]\r\nORGNAME=/home/user/Fonts.mmf\r\n");
    testsupport::WriteFile(emptyOrg, "[CARD]\r\nORGNAME=\r\n");
    // The length is given because the text begins with a zero byte; without it the string would
    // come out empty.
    testsupport::WriteFile(notIni, std::string("\0\x01\x02", 3));
    const std::string missing = testsupport::HomePath("cards/none.mmf");
    auto values = CardPrinter;
    values["SlotCount"] = "4";
    values["SlotFiles"] = withOrg + ";" + emptyOrg + ";" + notIni + ";" + missing;
    Install("Card", values);
    ASSERT_TRUE(Select("Card"));
    DriverInfo info;
    ASSERT_TRUE(ReadCardInfo(info));
    EXPECT_EQ(info.Size(), 30);
    EXPECT_EQ(info.SlotCount(), 4);
    EXPECT_EQ(info.SlotDetails(), 1);
    EXPECT_EQ(info.FirstSlot(), 1);
    EXPECT_EQ(info.CapsA(), 3);
    EXPECT_EQ(info.CapsB(), 4);
    TSlots slots;
    ASSERT_TRUE(ReadCardSlots(info, slots));
    EXPECT_EQ(slots.Slots[0].SlotName, "Slot A");
    EXPECT_EQ(slots.Slots[1].SlotName, "Slot B");
    // ORGNAME replaces the card file, while InstalledFile keeps the path the driver reported. In
    // the three other cases the card file falls back to that reported path.
    EXPECT_EQ(slots.Slots[0].CardFile, "/home/user/Fonts.mmf");
    EXPECT_EQ(slots.Slots[0].InstalledFile, QString::fromStdString(withOrg));
    EXPECT_EQ(slots.Slots[1].CardFile, QString::fromStdString(emptyOrg));
    EXPECT_EQ(slots.Slots[2].CardFile, QString::fromStdString(notIni));
    EXPECT_EQ(slots.Slots[3].CardFile, QString::fromStdString(missing));
    EXPECT_EQ(slots.Slots[4].CardFile, "");
    EXPECT_EQ(slots.Slots[0].SlotFlag, 7);
    EXPECT_EQ(slots.Slots[1].SlotFlag, 0xFF);   // only the low byte
    EXPECT_EQ(slots.Slots[0].PluginName, "CardPlug");
    EXPECT_EQ(slots.Slots[1].PluginInfo, "second");
    // The profile describes plug-ins for two slots only, so the third has flag 0.
    EXPECT_EQ(slots.Slots[2].SlotFlag, 0);

    // Without details only 6100 is sent; the plug-in fields keep their values.
    TSlots kept;
    kept.Slots[0].PluginName = "Old";
    kept.Slots[0].SlotFlag = 9;
    DriverInfo noDetails = info;
    // The word at byte 22 is the one SlotDetails reads. With 0 there, the details command is left
    // out.
    WriteLE16(noDetails.Bytes.data() + 22, 0);
    std::remove(logPath.c_str());
    ASSERT_TRUE(ReadCardSlots(noDetails, kept));
    EXPECT_EQ(kept.Slots[0].PluginName, "Old");
    EXPECT_EQ(kept.Slots[0].SlotFlag, 9);
    EXPECT_EQ(kept.Slots[0].SlotName, "Slot A");
    EXPECT_EQ(LogLines(logPath, "PASSTHROUGH").size(), 1u);
}

// The two slot commands are independent. If either fails the whole read returns false, yet what
// the other one answered is stored, and the fields of the failed one keep their earlier values.
TEST_F(DriverChannel, FailedSlotCommandsKeepOldValues)
{
    auto values = CardPrinter;
    values["Fail"] = "6100";
    Install("Card", values);
    ASSERT_TRUE(Select("Card"));
    DriverInfo info;
    ASSERT_TRUE(ReadCardInfo(info));
    TSlots slots;
    slots.Slots[0].SlotName = "Before";
    slots.Slots[0].CardFile = "before.mmf";
    EXPECT_FALSE(ReadCardSlots(info, slots));
    EXPECT_EQ(slots.Slots[0].SlotName, "Before");
    EXPECT_EQ(slots.Slots[0].CardFile, "before.mmf");
    EXPECT_EQ(slots.Slots[0].PluginName, "CardPlug");   // 6122 still answered

    // The changed profile value takes effect at the next command, without selecting the printer
    // again. Now 6100 succeeds and 6122 fails.
    ASSERT_TRUE(SetVirtualPrinterProfileValue("Card", "Fail", "6122"));
    slots.Slots[1].PluginName = "Kept";
    EXPECT_FALSE(ReadCardSlots(info, slots));
    EXPECT_EQ(slots.Slots[0].SlotName, "Slot A");
    EXPECT_EQ(slots.Slots[1].PluginName, "Kept");
}

// Fills the text fields completely, with no zero byte to end them. Each text must then stop at its
// field width, 33 or 256 characters, instead of running on into the next slot's field.
TEST(DriverChannelReplies, TextsWithoutTerminatorEndWithTheirField)
{
    std::vector<uint8_t> files(2322, 0);
    // Layout of the files reply: a length word, eight names of 33 bytes up to byte 2 + 264 = 266,
    // then eight paths of 256 bytes up to byte 2314.
    std::fill(files.begin() + 2, files.begin() + 2 + 33 * 8, uint8_t('N'));
    std::fill(files.begin() + 266, files.begin() + 266 + 256 * 8, uint8_t('/'));
    TSlots slots;
    ParseSlotFilesReply(files.data(), slots);
    for (const TSlot& slot : slots.Slots) {
        EXPECT_EQ(slot.SlotName, QString(33, u'N'));
        EXPECT_EQ(slot.InstalledFile, QString(256, u'/'));
        EXPECT_EQ(slot.CardFile, slot.InstalledFile);
    }
    // With the whole reply set to one letter, the flag byte holds that letter as well.
    std::vector<uint8_t> details(818, 'T');
    ParseSlotDetailsReply(details.data(), slots);
    EXPECT_EQ(slots.Slots[7].PluginName, QString(33, u'T'));
    EXPECT_EQ(slots.Slots[7].PluginInfo, QString(33, u'T'));
    EXPECT_EQ(slots.Slots[7].SlotFlag, 'T');
}

// ---------------------------------------------------------------- slot table

struct TableCase {
    const char* what;
    int firstSlot;
    int count;
    bool shortPrivate;
    // Runs parallel to files: entry i of both lists describes slot i.
    std::vector<int> cardSizes;        // per slot
    std::vector<std::string> files;    // per slot
    std::map<int, uint32_t> words;     // value words expected (others 0)
    std::vector<std::string> names;    // the 8 name entries expected (16 bytes, zero-padded)
};

class DriverChannelTable : public DriverChannel, public ::testing::WithParamInterface<TableCase> {};

// Writes the slots into the device mode and compares each value word and name entry with the
// case's table, then checks that the bytes around the tables did not move. Value words a case does
// not list have to be 0, so a write to a wrong word is noticed.
TEST_P(DriverChannelTable, WritesStatesSizesAndNamesInsideTheTables)
{
    const TableCase& c = GetParam();
    auto values = CardPrinter;
    values["FirstSlot"] = std::to_string(c.firstSlot);
    values["ShortPrivate"] = c.shortPrivate ? "1" : "0";
    Install("Card", values);
    ASSERT_TRUE(Select("Card"));
    TSlots slots;
    slots.Count = c.count;
    for (size_t i = 0; i < c.files.size(); ++i) {
        slots.Slots[i].InstalledFile = QString::fromStdString(c.files[i]);
        slots.Slots[i].CardSize = c.cardSizes[i];
    }
    const std::vector<uint8_t> before = DevModeBytes();
    WriteSlotsToDevMode(slots);
    const std::vector<uint8_t> after = DevModeBytes();
    ASSERT_EQ(after.size(), before.size());
    // Words and names where the driver's header puts them.
    LumoPrivateBlock block;
    // The table positions are taken from the driver's own header, as both the place and the number
    // of entries depend on the driver's private data.
    ASSERT_TRUE(ReadLumoPrivateBlock(reinterpret_cast<const DEVMODE*>(after.data()), after.size(), block));
    EXPECT_EQ(block.ValueCount, c.shortPrivate ? 30 : 40);
    for (int w = 0; w < block.ValueCount; ++w) {
        const auto it = c.words.find(w);
        EXPECT_EQ(ReadLE32(after.data() + block.Values + 4 * size_t(w)), it == c.words.end() ? 0u : it->second)
            << c.what << " word " << w;
    }
    // Runs to the number of entries the driver has: with short tables only the first two expected
    // names are compared. All 16 bytes count, including the padding.
    for (int n = 0; n < block.NameCount; ++n)
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(after.data() + block.Names + 16 * size_t(n)), 16),
                  c.names[size_t(n)])
            << c.what << " name " << n;
    // Nothing outside the name table and the value array changed.
    const size_t end = block.End - 61;
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + long(block.Names), after.begin())) << c.what;
    EXPECT_TRUE(std::equal(before.begin() + long(end), before.end(), after.begin() + long(end))) << c.what;
}

// Cuts and pads by bytes, not characters. Five Japanese letters take 15 bytes and get one zero
// byte; a text cut here could lose part of a letter, so the cases pass whole ones.
std::string Name16(const std::string& text)
{
    std::string s = text.substr(0, 16);
    s.resize(16, '\0');
    return s;
}

const std::string Z = Name16("");

// With first slot f, slot i counted from 0 has its state in word 24 + f + i and its size in word
// 28 + f + i. Sizes are divided by 1000 without rounding: for f = 1 the sizes 1024000 and 999 give
// 1024 in word 29 and 0 in word 30. A used slot has state 2. The name is the file name without
// folder and last extension, so "b.x.mmf" gives "b.x".
INSTANTIATE_TEST_SUITE_P(
    Cases, DriverChannelTable,
    ::testing::Values(
        TableCase{"first slot 1", 1, 2, false, {1024000, 999}, {"/c/Fonts.mmf", "/c/b.x.mmf"},
                  {{25, 2}, {26, 2}, {29, 1024}, {30, 0}},
                  {Name16("Fonts"), Name16("b.x"), Z, Z, Z, Z, Z, Z}},
        TableCase{"first slot 0 counts as 1", 0, 1, false, {5000}, {"/c/A.mmf"}, {{25, 2}, {29, 5}},
                  {Name16("A"), Z, Z, Z, Z, Z, Z, Z}},
        TableCase{"first slot 3", 3, 1, false, {2000}, {"/c/Third.mmf"}, {{27, 2}, {31, 2}},
                  {Z, Z, Name16("Third"), Z, Z, Z, Z, Z}},
        TableCase{"name cut without terminator", 1, 1, false, {0}, {"/c/ABCDEFGHIJKLMNOPQRST.mmf"},
                  {{25, 2}, {29, 0}}, {"ABCDEFGHIJKLMNOP", Z, Z, Z, Z, Z, Z, Z}},
        // Names are the file system's UTF-8: 16 bytes hold eight Greek
        // letters whole; a cut never leaves half a character behind (the
        // sixth Japanese character would need bytes 16 to 18).
        TableCase{"names in other scripts", 1, 3, false, {0, 0, 0},
                  {"/c/Ετικέτα/Ετικέτα.mmf", "/c/ΕτικέταΕτικέτα.mmf", "/c/ラベルラベル.mmf"},
                  {{25, 2}, {26, 2}, {27, 2}},
                  {Name16("Ετικέτα"), "ΕτικέταΕ", Name16("ラベルラベ"), Z, Z, Z, Z, Z}},
        TableCase{"no slots", 1, 0, false, {}, {}, {}, {Z, Z, Z, Z, Z, Z, Z, Z}},
        // Six slots: the sizes overwrite the states of slots 5 and 6.
        TableCase{"sizes overlap later states", 1, 6, false, {1000, 2000, 3000, 4000, 5000, 6000},
                  {"/a", "/b", "/c", "/d", "/e", "/f"},
                  {{25, 2}, {26, 2}, {27, 2}, {28, 2}, {29, 1}, {30, 2}, {31, 3}, {32, 4}, {33, 5}, {34, 6}},
                  {Name16("a"), Name16("b"), Name16("c"), Name16("d"), Name16("e"), Name16("f"), Z, Z}},
        // The driver's tables hold 30 value words and 2 names: slot 2 has
        // no size word and no name entry, so it is skipped whole.
        TableCase{"short tables skip slots", 1, 2, true, {1000, 2000}, {"/a", "/b"}, {{25, 2}, {29, 1}},
                  {Name16("a"), Z, Z, Z, Z, Z, Z, Z}},
        // First slot 12: slot 1 would lie at size word 40, beyond the array.
        TableCase{"first slot beyond the table", 12, 1, false, {1000}, {"/a"}, {}, {Z, Z, Z, Z, Z, Z, Z, Z}}));

TEST_F(DriverChannel, SlotTableWordsOutsideThePrivateAreaAreRefused)
{
    Install("Card", CardPrinter);
    ASSERT_TRUE(Select("Card"));
    // The driver's header claims a value array larger than the private area.
    std::string device, driver, port;
    // The handle is the current printer's own block, not a copy, so the changes made through it
    // below are what WriteSlotsToDevMode meets.
    HGLOBAL h = nullptr;
    CurrentPrinter().GetPrinter(device, driver, port, h);
    auto* bytes = static_cast<uint8_t*>(GlobalLock(h));
    const size_t end = GlobalSize(h);
    // This header word holds the number of value words; 200 of them would not fit into the private
    // area.
    WriteLE16(bytes + end - 61, 200);
    GlobalUnlock(h);
    // Taken after the header was changed, so the comparison shows only what WriteSlotsToDevMode
    // did.
    const std::vector<uint8_t> before = DevModeBytes();
    TSlots slots;
    slots.Count = 1;
    slots.Slots[0].InstalledFile = "/a.mmf";
    WriteSlotsToDevMode(slots);
    EXPECT_EQ(DevModeBytes(), before);
    // A negative word likewise.
    bytes = static_cast<uint8_t*>(GlobalLock(h));
    // Puts the count back to 40, so that the negative word written next is the only reason left to
    // refuse.
    WriteLE16(bytes + end - 61, 40);
    WriteLE16(bytes + end - 59, uint16_t(-1));
    GlobalUnlock(h);
    const std::vector<uint8_t> negative = DevModeBytes();
    WriteSlotsToDevMode(slots);
    EXPECT_EQ(DevModeBytes(), negative);
}

// ---------------------------------------------------------------- device-mode files

TEST_F(DriverChannel, DevModeFileKeepsTheSlotTableThroughTheMerge)
{
    Install("Card", CardPrinter);
    ASSERT_TRUE(Select("Card"));
    TSlots slots;
    slots.Count = 2;
    slots.Slots[0].InstalledFile = "/c/Fonts.mmf";
    slots.Slots[0].CardSize = 64000;
    slots.Slots[1].InstalledFile = "/c/Logos.mmf";
    slots.Slots[1].CardSize = 128000;
    WriteSlotsToDevMode(slots);
    const std::vector<uint8_t> written = DevModeBytes();
    const QString file = QString::fromStdString(testsupport::HomePath("printer.dvm"));
    ASSERT_TRUE(SaveDevModeToFile(file));
    const std::string saved = testsupport::ReadFile(file.toStdString());
    // The file is the plain device-mode block, byte for byte, with nothing added around it.
    ASSERT_EQ(saved.size(), written.size());
    EXPECT_EQ(std::memcmp(saved.data(), written.data(), saved.size()), 0);

    // A fresh device mode has an empty table; loading the file brings it back.
    ASSERT_TRUE(Select("Card"));
    // Makes sure the table is really gone; otherwise the checks after loading would pass without
    // the file having any effect.
    ASSERT_NE(DevModeBytes(), written);
    ASSERT_TRUE(LoadDevModeFromFile(file));
    const std::vector<uint8_t> loaded = DevModeBytes();
    // Offset at which the driver's private structure starts in the block.
    const size_t priv = 156;
    const size_t from = priv + offsetof(TVirtualDevModePrivateCard, Names);
    const size_t to = priv + offsetof(TVirtualDevModePrivateCard, SizeE);
    // Compares only the range from Names up to SizeE, which holds the slot table. Loading merges
    // the file through the driver, so the rest need not come back unchanged.
    EXPECT_TRUE(std::equal(written.begin() + long(from), written.begin() + long(to), loaded.begin() + long(from)));
    const auto* card = reinterpret_cast<const TVirtualDevModePrivateCard*>(loaded.data() + priv);
    // The second slot's size lies in word 28 + 1 + 1 = 30, and 128000 / 1000 is 128.
    EXPECT_EQ(ReadLE32(card->Values[30]), 128u);
    EXPECT_EQ(std::string(card->Names[0]), "Fonts");
    EXPECT_TRUE(messages.empty());
}

// Damaged files raise EDevModeFileError, whereas a driver that refuses a sound file makes the call
// return false with a message. In both cases the current device mode has to stay as it was.
TEST_F(DriverChannel, BadDevModeFilesChangeNothing)
{
    Install("Card", CardPrinter);
    ASSERT_TRUE(Select("Card"));
    const std::vector<uint8_t> current = DevModeBytes();
    const std::string good(reinterpret_cast<const char*>(current.data()), current.size());
    struct Bad {
        const char* what;
        std::string bytes;
    };
    // The block keeps its length while its header announces 2000 extra bytes, more than the file
    // holds.
    std::string claims = good;
    WriteLE16(claims.data() + offsetof(DEVMODE, dmDriverExtra), 2000);
    const Bad bad[] = {{"empty", ""},
                       {"header only in part", good.substr(0, 40)},
                       {"truncated", good.substr(0, good.size() - 1)},
                       {"header claims more", claims},
                       {"huge", std::string(MaxDevModeFileSize + 1, 'x')}};
    for (const Bad& b : bad) {
        const std::string path = testsupport::HomePath("bad.dvm");
        testsupport::WriteFile(path, b.bytes);
        EXPECT_THROW(LoadDevModeFromFile(QString::fromStdString(path)), EDevModeFileError) << b.what;
        EXPECT_EQ(DevModeBytes(), current) << b.what;
    }
    EXPECT_THROW(LoadDevModeFromFile(QString::fromStdString(testsupport::HomePath("none.dvm"))), EDevModeFileError);
    // A driver that refuses the merge (its profile broke meanwhile).
    const std::string path = testsupport::HomePath("good.dvm");
    testsupport::WriteFile(path, good);
    // With this profile value the driver no longer accepts a device mode, which makes the merge of
    // an otherwise good file fail.
    ASSERT_TRUE(SetVirtualPrinterProfileValue("Card", "Resolution", "5"));
    EXPECT_FALSE(LoadDevModeFromFile(QString::fromStdString(path)));
    EXPECT_EQ(DevModeBytes(), current);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Can not get device mode!");
    // A file that cannot be written is an error; the old file stays.
    EXPECT_THROW(SaveDevModeToFile(QString::fromStdString(testsupport::HomePath("nofolder/x/")) ), EDevModeFileError);
}

// ---------------------------------------------------------------- printer selection and lists

TEST_F(DriverChannel, FailedQuietSelectionKeepsThePreviousPrinter)
{
    Install("Alpha", CardPrinter);
    Install("Broken", {});
    ASSERT_TRUE(SetVirtualPrinterProfileValue("Broken", "Resolution", "5"));
    ASSERT_TRUE(Select("Alpha"));
    const std::vector<uint8_t> before = DevModeBytes();
    std::string device, driver, port;
    HGLOBAL dm = nullptr;
    // The quiet form shows no message and hands back the data of the printer that is still
    // selected.
    EXPECT_FALSE(SelectPrinterDevMode(IndexOf("Broken"), device, driver, port, dm));
    EXPECT_EQ(device, "Alpha");
    EXPECT_EQ(CurrentPrinter().PrinterIndex(), IndexOf("Alpha"));
    EXPECT_EQ(DevModeBytes(), before);
    EXPECT_TRUE(messages.empty());
    // The checked form says why (a broken driver gives no size: no message);
    // an unknown printer cannot be opened.
    EXPECT_FALSE(SelectPrinterChecked(IndexOf("Broken")));
    EXPECT_TRUE(messages.empty());
    // No printer has index 99, so unlike the broken driver this one is reported.
    EXPECT_FALSE(SelectPrinterChecked(99));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Can not open printer!");
    EXPECT_EQ(CurrentPrinter().PrinterIndex(), IndexOf("Alpha"));
    EXPECT_EQ(DeviceNameByIndex(IndexOf("Alpha")), "Alpha");
    EXPECT_EQ(DeviceNameByIndex(-1), "");
    // A device name that matches no printer exactly comes back as it was given; "alpha" is not
    // turned into "Alpha".
    EXPECT_EQ(PrinterNameForDevice("Alpha"), "Alpha");
    EXPECT_EQ(PrinterNameForDevice("alpha"), "alpha");
}

TEST_F(DriverChannel, PrinterListFiltersByDriverName)
{
    // Added out of alphabetical order on purpose: the expected lists below are sorted by printer
    // name.
    ASSERT_TRUE(AddPrinterEntry(TPrinterEntry{"Zeta", "KDesigner 203", "FILE:"}));
    ASSERT_TRUE(AddPrinterEntry(TPrinterEntry{"Beta", "Office Laser", "FILE:"}));
    ASSERT_TRUE(AddPrinterEntry(TPrinterEntry{"Alpha", "kdesigner 300", "FILE:"}));
    ASSERT_TRUE(AddPrinterEntry(TPrinterEntry{"Gamma", "Office Jet", "FILE:"}));
    struct Case {
        const char* filter;
        bool exact;
        QStringList expected;
    };
    // Blanks, commas and semicolons separate the items, and quotes keep a name with blanks
    // together. Without exact an item may match any part of the driver name; with it the whole
    // name has to match. Case is ignored in both. So "office jet" without quotes becomes two items
    // that match no whole name, and a filter without items lists every printer.
    const Case cases[] = {
        {"KDesigner", false, {"Alpha", "Zeta"}},
        {"", false, {"Alpha", "Beta", "Gamma", "Zeta"}},
        {"KDesigner 203", true, {}},   // a blank separates items
        {"\"KDESIGNER 203\"", true, {"Zeta"}},
        {"\"KDESIGNER 203\",office jet", true, {"Zeta"}},
        {"\"KDESIGNER 203\";\"office jet\"", true, {"Gamma", "Zeta"}},
        {"KDesigner", true, {}},
        {"laser;jet", false, {"Beta", "Gamma"}},
        {"laser jet", false, {"Beta", "Gamma"}},
        {";", false, {"Alpha", "Beta", "Gamma", "Zeta"}},
    };
    for (const Case& c : cases) {
        // The stale entry shows that the list is replaced, not added to.
        QStringList list{"stale"};
        ListPrintersByDriver(list, QString::fromLatin1(c.filter), c.exact);
        EXPECT_EQ(list, c.expected) << c.filter;
    }
    EXPECT_EQ(GetPrinterDriverName("Zeta"), "KDesigner 203");
    EXPECT_EQ(GetPrinterDriverName("Nowhere"), "");
    // The virtual printers belong to the family.
    Install("Virtual", {});
    QStringList list;
    // This works because the driver name of a virtual printer contains the filter text.
    ListPrintersByDriver(list, "KDesigner", false);
    EXPECT_TRUE(list.contains("Virtual"));
}

TEST_F(DriverChannel, FilterPrinterListRemovesOtherLanguagesOfTheModel)
{
    Install("Same", {{"ModelId", "323"}, {"LanguageId", "201"}});
    Install("Other", {{"ModelId", "323"}, {"LanguageId", "203"}});
    Install("OtherModel", {{"ModelId", "100"}, {"LanguageId", "203"}});
    // Silent and Failing differ from the wanted language like Other does, but give no valid
    // identity answer; a printer that cannot be identified stays in the list.
    Install("Silent", {{"ModelId", "323"}, {"LanguageId", "203"}, {"Unhandled", "6123"}});
    Install("Failing", {{"ModelId", "323"}, {"LanguageId", "203"}, {"Fail", "6123"}});
    const QStringList all{"Failing", "Other", "OtherModel", "Same", "Silent"};
    QStringList list = all;
    FilterPrinterList(list, 323, 201);
    // Only Other goes: it has the wanted model 323 but language 203 instead of 201. OtherModel has
    // that language too and stays because its model differs.
    EXPECT_EQ(list, (QStringList{"Failing", "OtherModel", "Same", "Silent"}));
    // Filtering selects each printer in turn and leaves its data in the printer state. The first
    // entry is examined last, so the list is walked from its end, which lets entries be removed on
    // the way.
    EXPECT_EQ(GetPrinterState().Device, "Failing");   // the last one examined
    // A listed printer that cannot be selected is not judged by the
    // answer of the printer examined before it.
    list = QStringList{"Ghost", "Other"};
    FilterPrinterList(list, 323, 201);
    EXPECT_EQ(list, QStringList{"Ghost"});
    // Language 0 removes nothing.
    list = all;
    FilterPrinterList(list, 323, 0);
    EXPECT_EQ(list, all);
}

} // namespace

}  // namespace driver_channel_test
