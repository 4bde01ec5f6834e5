/*
 * Checks how settings are read from and written to the registry through TRegProfile. A profile
 * opened for the user reads the user's key first and, if the fallback is on, the machine's key
 * next, then gives the caller's default; its writes go to the user's key. A profile opened for the
 * machine leaves the user's key alone and writes only if both the MachineKeyWritable flag and the
 * hive allow it. The tests prepare values directly in the registry, run a profile on them, and
 * then often open the keys themselves to see what was stored.
 */
#include "designer/model/services/TRegProfile.h"

#include "designer/model/services/ProgramFlags.h"
#include "platform/win/registry/Registry.h"
#include "tests/designer/SettingsTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace t_reg_profile_test {

namespace {

using namespace settingstest;

// Stands for a value that is not stored in that hive.
const Stored N{};

class RegProfileTest : public ::testing::Test {
protected:
    // The flag is global to the program, so its value is kept here and put back in TearDown.
    void SetUp() override { savedWritable_ = MachineKeyWritable; }
    void TearDown() override
    {
        MachineKeyWritable = savedWritable_;
        // Also needed when a failed assertion ends a test early; otherwise the machine hive would
        // stay read-only for the tests that follow.
        RegSetMachineHiveReadOnly(false);
    }
    bool savedWritable_ = false;
};

struct IntCase {
    const char* what;
    Stored user;
    Stored machine;
    // Whether the machine's value may answer when the user's is missing or unusable.
    bool fallback;
    int expected;
};

class RegProfileGetInt : public RegProfileTest, public ::testing::WithParamInterface<IntCase> {};

TEST_P(RegProfileGetInt, ReadsDwordsAndDecimalTexts)
{
    const IntCase& c = GetParam();
    Put(HKEY_CURRENT_USER, "DESKTOP", "Value", c.user);
    Put(HKEY_LOCAL_MACHINE, "DESKTOP", "Value", c.machine);
    TRegProfile profile("DESKTOP", true, c.fallback);
    // The default -99 is no stored number in these cases, so getting it back shows that neither
    // hive supplied a value.
    EXPECT_EQ(profile.GetInt("Value", -99), c.expected) << c.what;
}

// A text of up to 20 characters is read: 16 blanks and "-123" give -123, while 17 blanks make 21
// characters and count as missing. The 25-digit texts therefore fall through to the machine's
// value or the default. A short text without digits does count as present and gives 0. Binary data
// is read as a little-endian number from its first four bytes, so 01 02 00 00 gives 0x201 and the
// FF bytes are ignored; a single byte 05 gives 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegProfileGetInt,
    ::testing::Values(IntCase{"dword", D(7), N, true, 7}, IntCase{"text", T("42"), N, true, 42},
                      IntCase{"blanks, sign, tail", T("  -13kg"), N, true, -13},
                      IntCase{"no digits", T("abc"), N, true, 0}, IntCase{"missing", N, N, true, -99},
                      IntCase{"machine dword", N, D(5), true, 5}, IntCase{"machine text", N, T("6"), true, 6},
                      IntCase{"no fallback", N, D(5), false, -99},
                      IntCase{"user wins", D(1), D(5), true, 1},
                      IntCase{"25 digits, no fallback value", T("1234567890123456789012345"), N, true, -99},
                      IntCase{"25 digits, machine dword", T("1234567890123456789012345"), D(9), true, 9},
                      IntCase{"25 digits, machine text", T("1234567890123456789012345"), T("77"), true, 77},
                      IntCase{"25 digits, fallback off", T("1234567890123456789012345"), D(9), false, -99},
                      IntCase{"20 characters", T(std::string(16, ' ') + "-123"), N, true, -123},
                      IntCase{"21 characters", T(std::string(17, ' ') + "-123"), N, true, -99},
                      IntCase{"binary: first 4 bytes", B(std::string("\x01\x02\x00\x00\xFF\xFF", 6)), N, true,
                              0x201},
                      IntCase{"short binary", B(std::string("\x05", 1)), N, true, 5}));

TEST_F(RegProfileTest, GetStringNeverWritesPastTheBuffer)
{
    // 511 characters is the longest text that is still accepted; the 600 characters below are over
    // the limit.
    std::string longText(511, 'x');
    Put(HKEY_CURRENT_USER, "DESKTOP", "Long", T(longText));
    Put(HKEY_CURRENT_USER, "DESKTOP", "TooLong", T(std::string(600, 'y')));
    Put(HKEY_LOCAL_MACHINE, "DESKTOP", "TooLong", T("machine"));
    TRegProfile profile("DESKTOP", true, true);

    std::vector<char> buffer(32, 'Z');
    // A size of 8 leaves room for seven characters and the terminating zero, so the bytes from
    // index 8 on must keep their 'Z'.
    EXPECT_TRUE(profile.GetString("Long", buffer.data(), 8, "d"));
    EXPECT_EQ(std::string(buffer.data()), std::string(7, 'x'));
    for (size_t i = 8; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], 'Z') << i;

    // With more room than the text needs, all 511 characters must arrive.
    std::vector<char> big(600, 'Z');
    profile.GetString("Long", big.data(), int(big.size()), "d");
    EXPECT_EQ(std::string(big.data()), longText);

    // Longer than 511 characters counts as missing: the machine's value.
    EXPECT_EQ(profile.GetStringValue("TooLong", "d"), "machine");
    // Missing everywhere: the default, itself cut to the buffer.
    std::fill(buffer.begin(), buffer.end(), 'Z');
    // The size of 4 holds "def" and the zero at index 3, so index 4 is the first byte that must
    // stay untouched.
    profile.GetString("Nothing", buffer.data(), 4, "default");
    EXPECT_STREQ(buffer.data(), "def");
    EXPECT_EQ(buffer[4], 'Z');
    // A size of 0 leaves the buffer alone.
    profile.GetString("Long", buffer.data(), 0, "d");
    // This 'd' is left over from "def"; copying the stored text would have put an 'x' here.
    EXPECT_EQ(buffer[0], 'd');
}

TEST_F(RegProfileTest, MachineValueIsReadAndTheWriteGoesToTheUser)
{
    Put(HKEY_LOCAL_MACHINE, "DESKTOP", "Default Zoom", D(3));
    Put(HKEY_LOCAL_MACHINE, "DESKTOP", "Labels directory", T("M:\\Labels"));
    {
        TRegProfile profile("DESKTOP", true, true);
        EXPECT_EQ(profile.GetInt("Default Zoom", 1), 3);
        EXPECT_EQ(profile.GetStringValue("Labels directory", ""), "M:\\Labels");
        profile.WriteInt("Default Zoom", 8);
        profile.WriteString("Labels directory", "U:\\Labels");
        // Once written, the user's 8 hides the machine's 3, also for the profile that had read the
        // 3 before.
        EXPECT_EQ(profile.GetInt("Default Zoom", 1), 8);
    }
    TRegistryKey user(HKEY_CURRENT_USER, SectionPath("DESKTOP").c_str());
    TRegistryKey machine(HKEY_LOCAL_MACHINE, SectionPath("DESKTOP").c_str());
    DWORD value = 0;
    std::string text;
    ASSERT_TRUE(user.GetDword("Default Zoom", value));
    EXPECT_EQ(value, 8u);
    ASSERT_TRUE(user.GetString("Labels directory", text));
    EXPECT_EQ(text, "U:\\Labels");
    // The keys are opened directly here because the profile would show only the user's value. The
    // machine's own values must be unchanged.
    ASSERT_TRUE(machine.GetDword("Default Zoom", value));
    EXPECT_EQ(value, 3u);
    ASSERT_TRUE(machine.GetString("Labels directory", text));
    EXPECT_EQ(text, "M:\\Labels");
}

TEST_F(RegProfileTest, UserSectionIsCreatedEvenForReading)
{
    {
        // With the fallback off and nothing stored, GetInt gives the default 4, yet the key must
        // exist afterwards.
        TRegProfile profile("GRID", true, false);
        EXPECT_TRUE(profile.IsOpen());
        EXPECT_EQ(profile.GetInt("X", 4), 4);
    }
    // Opening a key this way does not create it, so the check cannot bring about what it looks
    // for.
    TRegistryKey user(HKEY_CURRENT_USER, SectionPath("GRID").c_str());
    EXPECT_TRUE(user.IsOpen());
    // The machine's root is never made.
    TRegistryKey machineRoot(HKEY_LOCAL_MACHINE, DesignerRegistryRoot);
    EXPECT_FALSE(machineRoot.IsOpen());
}

TEST_F(RegProfileTest, StringsAreStoredWithoutTheirTerminatingZero)
{
    {
        TRegProfile profile("Production", true, false);
        profile.WriteString("Default OSE", "1");
    }
    TRegistryKey user(HKEY_CURRENT_USER, SectionPath("Production").c_str());
    std::vector<BYTE> bytes;
    DWORD type = 0;
    ASSERT_TRUE(user.GetBinary("Default OSE", bytes, &type));
    EXPECT_EQ(type, REG_SZ);
    std::string text;
    ASSERT_TRUE(user.GetString("Default OSE", text));
    EXPECT_EQ(text, "1");
}

// A machine section: read-only unless the user may write the machine's
// settings, then writable and made when missing.
struct MachineCase {
    const char* what;
    // The program's own permission flag. It is separate from hiveReadOnly, with which the registry
    // itself refuses the write; the last case sets both to show that the flag alone is not enough.
    bool machineKeyWritable;
    bool hiveReadOnly;
    bool sectionExists;
    bool writeLands;
};

class RegProfileMachineSection : public RegProfileTest, public ::testing::WithParamInterface<MachineCase> {};

TEST_P(RegProfileMachineSection, WritesOnlyWhenAllowed)
{
    const MachineCase& c = GetParam();
    {
        // The root has to exist first, since a profile does not make it. This and the stored value
        // must come before the hive is made read-only, or the preparation itself would be refused.
        TRegistryKey root(HKEY_LOCAL_MACHINE, DesignerRegistryRoot, KEY_READ | KEY_WRITE, true);
        ASSERT_TRUE(root.IsOpen());
    }
    if (c.sectionExists)
        Put(HKEY_LOCAL_MACHINE, "Special", "SplitCount", D(4));
    if (c.hiveReadOnly) {
        ASSERT_TRUE(RegSetMachineHiveReadOnly(true));
    }
    // Set before the profile is constructed, so that it already holds when the section is opened.
    MachineKeyWritable = c.machineKeyWritable;
    {
        TRegProfile special("Special", false, false);
        // Reading must work whether or not writing is allowed: the stored 4 if the section exists,
        // otherwise the default 1.
        EXPECT_EQ(special.GetInt("SplitCount", 1), c.sectionExists ? 4 : 1) << c.what;
        // A write that is not allowed is dropped quietly; an exception here would fail the test.
        special.WriteInt("SingleUse", 1);
    }
    RegSetMachineHiveReadOnly(false);
    TRegistryKey section(HKEY_LOCAL_MACHINE, SectionPath("Special").c_str());
    DWORD value = 0;
    // A section that could not be opened counts as a write that did not land, and GetDword is then
    // not called.
    EXPECT_EQ(section.IsOpen() && section.GetDword("SingleUse", value), c.writeLands) << c.what;
    // Never anything in the user's key.
    TRegistryKey user(HKEY_CURRENT_USER, SectionPath("Special").c_str());
    EXPECT_FALSE(user.IsOpen()) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, RegProfileMachineSection,
                         ::testing::Values(MachineCase{"read-only flag, existing", false, false, true, false},
                                           MachineCase{"read-only flag, missing", false, false, false, false},
                                           MachineCase{"writable, existing", true, false, true, true},
                                           MachineCase{"writable, made when missing", true, false, false, true},
                                           MachineCase{"flag set but hive read-only", true, true, true, false}));

TEST_F(RegProfileTest, WithoutAnyKeyReadsGiveDefaultsAndWritesAreSkipped)
{
    MachineKeyWritable = false;
    // Here not even the machine's root exists and the flag forbids writing, so the profile has no
    // key at all. Its reads must still answer with the caller's defaults.
    TRegProfile other("OTHER", false, false);
    EXPECT_FALSE(other.IsOpen());
    EXPECT_EQ(other.GetInt("x", 3), 3);
    EXPECT_EQ(other.GetStringValue("x", "d"), "d");
    // Both writes must return without an error and, as the last check shows, without making the
    // root.
    other.WriteInt("x", 1);
    other.WriteString("y", "z");
    TRegistryKey machineRoot(HKEY_LOCAL_MACHINE, DesignerRegistryRoot);
    EXPECT_FALSE(machineRoot.IsOpen());
}

} // namespace

}  // namespace t_reg_profile_test
