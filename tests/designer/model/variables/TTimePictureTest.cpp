/*
 * Checks how a time picture, a pattern such as HH:mm:ss or hh:mm{AM,PM}, writes, reads, steps,
 * compares and converts times. Tables of cases run against pictures whose text is set by a small
 * helper. The state that links the calls is Parsed: reading a text sets it, and from then on
 * stepping, converting and normalizing work from the picture's Hour, Minute and Second and ignore
 * the text passed in. Resetting the flag or restoring a page slot makes the next text count again.
 * The registry profile and the list of default pictures are shared by the whole process, so the
 * tests that change them put them back.
 */
#include "designer/model/variables/TTimePicture.h"

#include "designer/model/services/StartupGlobals.h"
#include "designer/model/variables/TIntlSettings.h"
#include "platform/framework/TComboBoxData.h"
#include "platform/framework/TXOwl.h"
#include "platform/win/system/SystemInfo.h"
#include "tests/designer/model/variables/PictureTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace t_time_picture_test {

namespace {

using picturetest::SetIntl;
using picturetest::TSampleSwitches;

// The constructor builds a text from the user's profile; the assignment replaces it, so each test
// works with the text it names.
TTimePicture Picture(const char* text)
{
    TTimePicture p;
    p.Text = text;
    return p;
}

std::string Written(const char* picture, int hour, int minute, int second)
{
    TLumoContents out;
    Picture(picture).WriteValue(out, hour, minute, second);
    return out.str();
}

// ---------------------------------------------------------------- construction

struct ConstructCase {
    const char* what;
    // Profile values to write before construction, as name and value. A setting that is not listed
    // stays absent, and the constructor falls back to its default.
    std::vector<std::pair<const char*, const char*>> settings;
    const char* picture;
};

// Each character of the profile's separator becomes one colon, so the two characters of " ." give
// h::mm::ss. Only separators are changed: the dots in a.m. stay. An iTime of 1 selects the capital
// H, an iTLZero of 1 doubles the hour letter, and two empty designators leave out the block in
// braces.
TEST(TTimePicture, DefaultPicturesUseColonsBetweenTheirParts)
{
    const ConstructCase cases[] = {
        {"empty profile", {}, "h:mm:ss{AM,PM}"},
        {"dots", {{"sTime", "."}}, "h:mm:ss{AM,PM}"},
        {"24 hours without designators",
         {{"iTime", "1"}, {"iTLZero", "1"}, {"s1159", ""}, {"s2359", ""}},
         "HH:mm:ss"},
        {"dots inside the designators stay",
         {{"sTime", "."}, {"s1159", "a.m."}, {"s2359", "p.m."}, {"iTLZero", "1"}},
         "hh:mm:ss{a.m.,p.m.}"},
        {"two-character separator", {{"sTime", " ."}}, "h::mm::ss{AM,PM}"},
    };
    for (const ConstructCase& c : cases) {
        // The settings have to be in the registry before the picture is constructed, because that
        // is when the default text is made.
        for (const auto& [name, value] : c.settings)
            SetIntl(name, value);
        TTimePicture p;
        EXPECT_EQ(p.Type, PictureTime);
        EXPECT_EQ(p.Text, c.picture) << c.what;
        // Put the profile back to its defaults for the next case.
        for (const auto& [name, value] : c.settings) {
            // The values are deleted rather than overwritten, since the default state is a profile
            // without them. If the iTLZero of the fourth case stayed behind, the fifth would give
            // hh instead of h.
            TRegistryKey key(HKEY_CURRENT_USER, INTL_REGISTRY_KEY, KEY_READ | KEY_WRITE, true);
            key.DeleteValue(name);
        }
    }
}

// ---------------------------------------------------------------- what a picture stands for

struct SettingsCase {
    const char* picture;
    int clock;
    const char* separator;
    const char* am;
    const char* pm;
    int leadingZero, seconds, minutes, hours;
};

// GoogleTest finds this overload through the argument's type and prints the picture for a failing
// case instead of the raw bytes of the struct.
void PrintTo(const SettingsCase& c, std::ostream* os)
{
    *os << c.picture;
}

class TimeSettings : public ::testing::TestWithParam<SettingsCase> {};

// ToTimeSettings turns the text into the fields of the Windows international settings: clock,
// separator, designators, leading zero and the parts to show.
TEST_P(TimeSettings, FollowTheLettersOfThePicture)
{
    const SettingsCase& c = GetParam();
    TIntlSettings s(0);
    Picture(c.picture).ToTimeSettings(s);
    EXPECT_EQ(s.iTime, c.clock);
    EXPECT_STREQ(s.sTime, c.separator);
    EXPECT_STREQ(s.s1159, c.am);
    EXPECT_STREQ(s.s2359, c.pm);
    EXPECT_EQ(s.iTLZero, c.leadingZero);
    EXPECT_EQ(s.ShowSeconds, c.seconds);
    EXPECT_EQ(s.ShowMinutes, c.minutes);
    EXPECT_EQ(s.ShowHours, c.hours);
}

// Capital H means the 24-hour clock and small h the 12-hour clock, unless a 12 or 24 follows the
// letter; without an hour letter the clock is 24-hour. A doubled hour letter asks for the leading
// zero. Designators may stand in braces or parentheses, split by a comma or a slash, and are cut
// to four characters: LONGER,LATER gives LONG and LATE. A block without a split, {AMPM}, gives no
// designators at all.
INSTANTIATE_TEST_SUITE_P(
    TTimePicture, TimeSettings,
    ::testing::Values(SettingsCase{"HH:mm:ss", 1, ":", "", "", 1, 1, 1, 1},
                      SettingsCase{"hh:mm{AM,PM}", 0, ":", "AM", "PM", 1, 0, 1, 1},
                      SettingsCase{"h.mm.ss{AM/PM}", 0, ".", "AM", "PM", 0, 1, 1, 1},
                      SettingsCase{"{AM,PM}h:mm", 0, ":", "AM", "PM", 0, 0, 1, 1},
                      SettingsCase{"(vorm,nm)HH:mm", 1, ":", "vorm", "nm", 1, 0, 1, 1},
                      SettingsCase{"hh:mm{LONGER,LATER}", 0, ":", "LONG", "LATE", 1, 0, 1, 1},
                      // letters count wherever they stand: the S of the block shows seconds
                      SettingsCase{"hh:mm{AM,PMS}", 0, ":", "AM", "PMS", 1, 1, 1, 1},
                      SettingsCase{"hh:mm{AMPM}", 0, ":", "", "", 1, 0, 1, 1},
                      // minutes and seconds without hours; the separator is taken after the first letter
                      SettingsCase{"MM:SS", 1, "M", "", "", 0, 1, 1, 0},
                      // the M of AM belongs to the designator
                      SettingsCase{"HH:SS AM", 1, ":", "", "", 1, 1, 0, 1},
                      SettingsCase{"HH:MM AM", 1, ":", "", "", 1, 0, 1, 1},
                      SettingsCase{"h12:mm", 0, ":", "", "", 0, 0, 1, 1},
                      SettingsCase{"h24:mm", 1, ":", "", "", 0, 0, 1, 1},
                      // no time letters: the picture itself holds the designators
                      SettingsCase{"AM,PM", 1, ",", "AM", "PM", 0, 0, 0, 0},
                      SettingsCase{"Noon", 1, "o", "Noon", "Noon", 0, 0, 0, 0},
                      SettingsCase{"HH", 1, "", "", "", 1, 0, 0, 1}));

// Only the position of the block counts, whether it uses braces or parentheses and whichever clock
// the hour letters select. A picture without a block answers false.
TEST(TTimePicture, DesignatorFirstOnlyWhenTheBlockLeads)
{
    const std::pair<const char*, bool> cases[] = {
        {"{AM,PM}h:mm", true},   {"hh:mm{AM,PM}", false},  {"h:mm", false},      {"(AM/PM) hh:mm", true},
        {"hh:mm (AM/PM)", false}, {"{AM,PM} HH:mm:ss", true}, {"HH:mm:ss", false},
    };
    for (const auto& [picture, first] : cases)
        EXPECT_EQ(Picture(picture).IsDesignatorFirst(), first) << picture;
}

// ---------------------------------------------------------------- writing and reading

struct WriteCase {
    const char* picture;
    int hour, minute, second;
    const char* text;
};

void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.picture << " " << c.hour << ":" << c.minute << ":" << c.second;
}

class TimeWriting : public ::testing::TestWithParam<WriteCase> {};

TEST_P(TimeWriting, FollowsThePicture)
{
    const WriteCase& c = GetParam();
    EXPECT_EQ(Written(c.picture, c.hour, c.minute, c.second), c.text);
}

// On the 12-hour clock hour 0 is written as 12 AM, 12 stays 12 PM and 23 becomes 11 PM. A blank is
// put before a closing designator although the picture has none. A single h drops the leading zero
// of the hour alone: 9, 5, 3 gives 9:05:03 AM.
INSTANTIATE_TEST_SUITE_P(
    TTimePicture, TimeWriting,
    ::testing::Values(WriteCase{"HH:mm:ss", 13, 5, 9, "13:05:09"}, WriteCase{"HH:mm:ss", 0, 0, 0, "00:00:00"},
                      WriteCase{"hh:mm{AM,PM}", 0, 5, 0, "12:05 AM"}, WriteCase{"hh:mm{AM,PM}", 12, 0, 0, "12:00 PM"},
                      WriteCase{"hh:mm{AM,PM}", 23, 59, 0, "11:59 PM"},
                      WriteCase{"hh:mm{AM,PM}", 9, 30, 0, "09:30 AM"},
                      WriteCase{"h:mm:ss{AM,PM}", 9, 5, 3, "9:05:03 AM"},
                      // a leading designator is followed by a blank only before all three parts,
                      // and the end still gets its blank
                      WriteCase{"{AM,PM}h:mm", 14, 30, 0, "PM2:30 "},
                      WriteCase{"{AM,PM}hh:mm:ss", 14, 30, 0, "PM 02:30:00 "},
                      WriteCase{"HH:mm", 7, 8, 0, "07:08"}, WriteCase{"H:mm", 7, 8, 0, "7:08"},
                      WriteCase{"HH", 7, 8, 9, "07"}, WriteCase{"mm", 7, 8, 9, "08"}, WriteCase{"ss", 7, 8, 9, "09"},
                      WriteCase{"HH.mm", 7, 8, 0, "07.08"},
                      // the 24-hour clock ends with the afternoon designator at every hour
                      WriteCase{"HH:mm{AM,PM}", 7, 8, 0, "07:08 PM"},
                      // minutes and seconds without hours show the designator alone, here none
                      WriteCase{"MM:SS", 0, 12, 34, ""}));

// A picture keeps what it worked out of its text from one value to the
// next, and works it out again when the text changes.
TEST(TTimePicture, FollowsChangesOfItsText)
{
    TTimePicture p = Picture("HH:mm:ss");
    TLumoContents out;
    p.WriteValue(out, 13, 5, 9);
    EXPECT_EQ(out.str(), "13:05:09");
    p.Text = "{AM,PM}hh:mm:ss";
    p.WriteValue(out, 14, 30, 0);
    EXPECT_EQ(out.str(), "PM 02:30:00 ");
    p.Text = "HH:mm";
    p.ReadValue(TLumoContents("09:30 PM"));
    EXPECT_EQ(p.Hour, 9) << "the 24-hour clock";
    EXPECT_EQ(p.Minute, 30);
    // The same text is read twice. The second result of 21 shows that neither the 24-hour clock of
    // the previous picture nor the hour 9 it produced is carried over.
    p.Text = "hh:mm{AM,PM}";
    p.ReadValue(TLumoContents("09:30 PM"));
    EXPECT_EQ(p.Hour, 21) << "the 12-hour clock";
}

struct ReadCase {
    const char* picture;
    const char* text;
    int hour, minute, second;
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.picture << " <- " << c.text;
}

class TimeReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(TimeReading, GivesHourMinuteAndSecond)
{
    const ReadCase& c = GetParam();
    TTimePicture p = Picture(c.picture);
    // No case expects 99, so a part that ReadValue fails to set cannot pass for a zero. This
    // matters for the empty text, which must write 0 to all three fields.
    p.Hour = p.Minute = p.Second = 99;
    p.ReadValue(TLumoContents(c.text));
    EXPECT_TRUE(p.Parsed);
    EXPECT_EQ(p.Hour, c.hour);
    EXPECT_EQ(p.Minute, c.minute);
    EXPECT_EQ(p.Second, c.second);
}

// Parts missing at the end become 0, so 7 reads as 07:00, and a separator other than the picture's
// is accepted, as in 7.8. With the 12-hour clock 12:05 AM gives hour 0, and 9:30 without a
// designator gives 9 + 12 = 21. Nothing is checked against the range of a clock here: 25:61:61 is
// kept as it stands, and refusing it is the task of IsValid.
INSTANTIATE_TEST_SUITE_P(TTimePicture, TimeReading,
                         ::testing::Values(ReadCase{"HH:mm:ss", "13:05:09", 13, 5, 9},
                                           ReadCase{"hh:mm{AM,PM}", "12:05 AM", 0, 5, 0},
                                           ReadCase{"hh:mm{AM,PM}", "12:00 PM", 12, 0, 0},
                                           ReadCase{"hh:mm{AM,PM}", "09:30 AM", 9, 30, 0},
                                           ReadCase{"hh:mm{AM,PM}", "11:59 PM", 23, 59, 0},
                                           // a 12-hour time without "A" is an afternoon time
                                           ReadCase{"hh:mm{AM,PM}", "9:30", 21, 30, 0},
                                           ReadCase{"HH:mm", "7", 7, 0, 0}, ReadCase{"HH:mm", "7.8", 7, 8, 0},
                                           ReadCase{"HH:mm:ss", "", 0, 0, 0},
                                           ReadCase{"HH:mm:ss", "25:61:61", 25, 61, 61}));

// The range check runs on the numbers that were read, not on the form of the text. An empty text
// reads as 00:00:00 and is therefore valid, and so is abc.
TEST(TTimePicture, AcceptsOnlyTimesOfTheDayAndCorrectsNothing)
{
    const std::pair<const char*, bool> cases[] = {
        {"23:59:59", true}, {"24:00:00", false}, {"12:60", false}, {"12:00:60", false},
        {"", true},         {"abc", true},       {"0:0:0", true},
    };
    for (const auto& [text, valid] : cases) {
        TTimePicture p = Picture("HH:mm:ss");
        EXPECT_EQ(p.IsValid(TLumoContents(text)), valid) << text;
    }
    // After a refused text the fields hold what was read, here 24 and 75. A caller has to go by
    // the returned value before using them.
    TTimePicture p = Picture("HH:mm:ss");
    p.IsValid(TLumoContents("24:75:00"));
    EXPECT_EQ(p.Hour, 24);
    EXPECT_EQ(p.Minute, 75);
}

// ---------------------------------------------------------------- stepping

struct StepCase {
    const char* picture;
    const char* value;
    int hours, minutes, seconds;
    // 1 and 3 step forward, 2 steps back, and 0 leaves the time alone but still writes it in the
    // form of the picture, so 7:8:9 becomes 07:08:09.
    int incrementType;
    const char* result;
};

void PrintTo(const StepCase& c, std::ostream* os)
{
    *os << c.value << " by " << c.hours << "h " << c.minutes << "m " << c.seconds << "s, type " << c.incrementType;
}

class TimeStepping : public ::testing::TestWithParam<StepCase> {};

TEST_P(TimeStepping, CarriesRoundTheClock)
{
    const StepCase& c = GetParam();
    TTimePicture p = Picture(c.picture);
    TStepInfo step(TStepInfo::TimeStep);
    // All three parts are set for every case because a new time step is not empty: left alone it
    // moves by one hour, as the test after this table shows. The parts are single bytes, so 255 is
    // the largest step.
    step.StepHour = uint8_t(c.hours);
    step.StepMin = uint8_t(c.minutes);
    step.StepSec = uint8_t(c.seconds);
    TLumoContents value(c.value);
    EXPECT_EQ(p.Step(value, step, c.incrementType), 0);
    EXPECT_EQ(value.str(), c.result);
}

// Whole days drop out in both directions. Stepping 00:00:00 back by 255 h 255 min 255 s is 933555
// seconds, or ten days and 69555 seconds; the 16845 seconds left of the day are 04:40:45. Likewise
// 255 minutes are 4 h 15 min, so 10:00:00 becomes 14:15:00.
INSTANTIATE_TEST_SUITE_P(
    TTimePicture, TimeStepping,
    ::testing::Values(StepCase{"HH:mm:ss", "23:59:50", 0, 0, 15, 1, "00:00:05"},
                      StepCase{"HH:mm:ss", "00:10:00", 0, 15, 0, 2, "23:55:00"},
                      StepCase{"HH:mm:ss", "23:00:00", 1, 0, 0, 1, "00:00:00"},
                      StepCase{"HH:mm:ss", "00:00:00", 1, 0, 0, 2, "23:00:00"},
                      StepCase{"HH:mm:ss", "10:59:59", 0, 0, 1, 3, "11:00:00"},
                      StepCase{"HH:mm:ss", "00:00:00", 0, 0, 1, 2, "23:59:59"},
                      StepCase{"HH:mm:ss", "12:30:00", 1, 45, 45, 1, "14:15:45"},
                      StepCase{"HH:mm:ss", "10:00:00", 0, 255, 0, 1, "14:15:00"},
                      StepCase{"HH:mm:ss", "00:00:00", 255, 255, 255, 2, "04:40:45"},
                      StepCase{"HH:mm:ss", "7:8:9", 1, 1, 1, 0, "07:08:09"},
                      // minutes beyond the hour are carried even without a minute step
                      StepCase{"HH:mm:ss", "10:75:00", 1, 0, 0, 1, "12:15:00"},
                      StepCase{"hh:mm{AM,PM}", "11:30 PM", 1, 0, 0, 1, "12:30 AM"},
                      StepCase{"hh:mm{AM,PM}", "12:10 AM", 0, 15, 0, 2, "11:55 PM"}));

TEST(TTimePicture, StepsFromTheParsedFieldsUntilTheyAreRestored)
{
    TTimePicture p = Picture("HH:mm");
    TStepInfo step(TStepInfo::TimeStep);
    TLumoContents value("08:00");
    // A count of 0 still gives one slot, number 0, which is used below.
    p.AllocPageCache(0);
    p.Step(value, step, 1);
    EXPECT_EQ(value.str(), "09:00");
    // Slot 0 now holds 09:00, the result of the first step.
    p.StorePageValue(0);
    TLumoContents other("17:00");
    // Parsed is still set from the first step, so the 17:00 is ignored and the hour is added to
    // the 09:00 in the fields.
    p.Step(other, step, 1);
    EXPECT_EQ(other.str(), "10:00") << "the fields, not the text";
    // Restoring brings back 09:00 and also clears Parsed. Without the second effect the next step
    // would give 10:00 again instead of 18:00.
    p.RestorePageValue(0);
    EXPECT_EQ(p.Hour, 9);
    EXPECT_FALSE(p.Parsed);
    TLumoContents third("17:00");
    p.Step(third, step, 1);
    EXPECT_EQ(third.str(), "18:00") << "after a restore the text is read again";
}

// ---------------------------------------------------------------- comparing, converting, defaults

TEST(TTimePicture, ComparesTimesAndKeepsItsOwnValue)
{
    TTimePicture p = Picture("HH:mm:ss");
    TLumoContents own;
    // A marker value that occurs in none of the cases. Compare has to read two texts, and the
    // checks after the loop show that it leaves neither of them in the fields.
    p.FormatValue(own, TNativeValue::Time(1, 2, 3));
    const struct {
        const char* picture;
        const char* a;
        const char* b;
        // The sign of a compared with b, judged as times and not as characters: 9:5:0 equals
        // 09:05:00, and 01:00 AM is later than 12:30 AM, which is half past midnight.
        int result;
    } cases[] = {
        {"HH:mm:ss", "10:00:00", "09:59:59", 1}, {"HH:mm:ss", "09:59:59", "10:00:00", -1},
        {"HH:mm:ss", "9:5:0", "09:05:00", 0},    {"HH:mm:ss", "00:00:01", "00:00:00", 1},
        {"hh:mm{AM,PM}", "01:00 AM", "12:30 AM", 1}, {"hh:mm{AM,PM}", "11:00 AM", "1:00 PM", -1},
    };
    for (const auto& c : cases) {
        p.Text = c.picture;
        EXPECT_EQ(p.Compare(TLumoContents(c.a), TLumoContents(c.b)), c.result) << c.a << " " << c.b;
    }
    EXPECT_EQ(p.Hour, 1);
    EXPECT_EQ(p.Minute, 2);
    EXPECT_EQ(p.Second, 3);
    // Compare must not leave Parsed set either, or the next step would start from the fields and
    // pass over its text.
    EXPECT_FALSE(p.Parsed);
}

TEST(TTimePicture, ConvertsThroughTheSourcePicturesFields)
{
    TTimePicture input = Picture("HH:mm:ss");
    TTimePicture output = Picture("hh:mm{AM,PM}");
    TLumoContents out;
    // The source picture reads the text and the output picture writes the result, so 13:05:09
    // turns into 01:05 PM and the seconds are lost because the output does not show them.
    EXPECT_EQ(output.Convert(TLumoContents("13:05:09"), out, &input), 0);
    EXPECT_EQ(out.str(), "01:05 PM");
    EXPECT_TRUE(input.Parsed);

    // A parsed source picture gives its fields, whatever the text.
    output.Convert(TLumoContents("02:00:00"), out, &input);
    EXPECT_EQ(out.str(), "01:05 PM");
    // Whoever converts several texts through one source picture has to reset it between them.
    input.ResetParsed();
    output.Convert(TLumoContents("02:00:00"), out, &input);
    EXPECT_EQ(out.str(), "02:00 AM");

    // Without a source picture the picture reads the text by itself.
    TTimePicture alone = Picture("HH:mm");
    alone.Convert(TLumoContents("7:5"), out, nullptr);
    EXPECT_EQ(out.str(), "07:05");
}

TEST(TTimePicture, NormalizeWritesTheValueAgain)
{
    TTimePicture p = Picture("HH:mm:ss");
    TLumoContents out;
    EXPECT_EQ(p.Normalize(TLumoContents("7:8:9"), out), 0);
    EXPECT_EQ(out.str(), "07:08:09");
    // The first call left 07:08:09 in the fields with Parsed set, so this text is not looked at
    // until ResetParsed.
    EXPECT_EQ(p.Normalize(TLumoContents("10:00:00"), out), 0);
    EXPECT_EQ(out.str(), "07:08:09") << "a parsed picture writes its fields";
    p.ResetParsed();
    p.Normalize(TLumoContents("10:00:00"), out);
    EXPECT_EQ(out.str(), "10:00:00");
    // FormatValue writes the time it is handed, whatever was read before.
    p.FormatValue(out, TNativeValue::Time(23, 0, 5));
    EXPECT_EQ(out.str(), "23:00:05");
}

TEST(TTimePicture, DefaultValueIsTheReadablePictureOrTheCurrentTime)
{
    TSampleSwitches off(0, false);
    // A block with two designators is replaced by the first one, and what follows it is dropped:
    // {AM,PM}hh:mm shows only AM. A block that cannot be split disappears, and one in parentheses
    // stays as plain text.
    const std::pair<const char*, const char*> cases[] = {
        {"hh:mm{AM,PM}", "hh:mmAM"}, {"hh:mm", "hh:mm"}, {"hh:mm{AMPM}", "hh:mm"},
        {"{AM,PM}hh:mm", "AM"},      {"hh:mm(AM,PM)", "hh:mm(AM,PM)"},
    };
    TLumoContents out;
    for (const auto& [picture, shown] : cases) {
        TTimePicture p = Picture(picture);
        EXPECT_EQ(p.GetDefaultValue(out, false), 0);
        EXPECT_EQ(out.str(), shown) << picture;
    }

    TTimePicture p = Picture("HH:mm");
    // Formats through a copy, so that taking the clock time does not alter the fields of the
    // picture under test.
    auto now = [&p] {
        SYSTEMTIME t;
        GetLocalTime(&t);
        TLumoContents text;
        TTimePicture(p).FormatValue(text, TNativeValue::Time(t.wHour, t.wMinute, t.wSecond));
        return text.str();
    };
    const std::string before = now();
    EXPECT_EQ(p.GetDefaultValue(out, true), 0);
    // The minute may change between the two clock readings, so the result may match the one taken
    // before the call or the one taken after it.
    EXPECT_TRUE(out.str() == before || out.str() == now()) << out.str();
    // With this switch on, the current time is given even though the argument asks for the
    // picture.
    TSampleSwitches printing(0, true);
    p.GetDefaultValue(out, false);
    EXPECT_NE(out.str(), "HH:mm");
}

TEST(TTimePicture, ComboListEndsWithItsOwnPicture)
{
    std::vector<std::unique_ptr<TDefPicture>> saved;
    // Takes the process-wide list away so that only the two entries made below count; the swap at
    // the end of the test puts it back.
    saved.swap(DefaultPictures);
    for (const char* text : {"HH:MM", "hh:mm{AM,PM}"}) {
        auto def = std::make_unique<TDefPicture>();
        def->PictureType = PictureTime;
        def->Picture = text;
        DefaultPictures.push_back(std::move(def));
    }
    TComboBoxData combo;
    TTimePicture p = Picture("HH:mm:ss");
    // The picture's own text is not among the defaults and is added last, making three. Once the
    // text equals an entry it is not added a second time, and the count is two.
    EXPECT_EQ(p.FillPictureCombo(combo, false, nullptr, false), 3);
    EXPECT_EQ(combo.GetStrings(), (std::vector<std::string>{"HH:MM", "hh:mm{AM,PM}", "HH:mm:ss"}));
    p.Text = "HH:MM";
    EXPECT_EQ(p.FillPictureCombo(combo, false, nullptr, false), 2);
    DefaultPictures.swap(saved);
}

// ---------------------------------------------------------------- page cache

TEST(TTimePicture, PageCacheKeepsOneTimePerLabel)
{
    TTimePicture p = Picture("HH:mm:ss");
    TLumoContents out;
    p.AllocPageCache(3);
    EXPECT_EQ(p.PageCount, 3);
    // One slot more than the page count, numbered 0 to 3. The loop below fills them all, so its
    // upper bound is included.
    ASSERT_EQ(p.PageTimes.Size(), 4u);
    for (int slot = 0; slot <= 3; ++slot) {
        p.FormatValue(out, TNativeValue::Time(slot, slot + 10, slot + 20));
        p.StorePageValue(slot);
    }
    // There is no slot 4: the call is ignored and must not enlarge the cache.
    p.StorePageValue(4);
    // The copy is taken after the slots are filled and must carry them along, since it restores
    // slot 3 below without storing anything itself.
    TTimePicture copy(p);
    p.RestorePageValue(2);
    EXPECT_EQ(p.Hour, 2);
    EXPECT_EQ(p.Minute, 12);
    EXPECT_EQ(p.Second, 22);
    copy.RestorePageValue(3);
    EXPECT_EQ(copy.Hour, 3);
    EXPECT_EQ(copy.Second, 23);
    // One slot more than INT_MAX does not fit in an int. The request has to end in the exception
    // and leave the four existing slots in place.
    EXPECT_THROW(p.AllocPageCache(INT_MAX), TXOutOfMemory);
    EXPECT_EQ(p.PageTimes.Size(), 4u);
}

} // namespace

}  // namespace t_time_picture_test
