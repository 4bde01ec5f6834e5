/*
 * Tests the registry functions and their TRegistryKey wrapper on hives kept as REGEDIT4 text
 * files, one per root key, in the registry folder under KAVEX_HOME. Changes are first held in
 * memory and reach the file on a flush, when the last open key of the hive closes, at exit, or
 * before another program is started. Many checks therefore run twice: once in memory and once on a
 * copy of the files under another home. Tests with forked processes show that waiting changes are
 * merged with what others wrote. Damaged or read-only hives must refuse changes and keep their
 * bytes.
 */
#include "platform/win/registry/Registry.h"
#include "platform/win/shell/Process.h"

#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace registry_test {

namespace fs = std::filesystem;

namespace {

// Three levels deep, so creating it also creates its parents, which the hive text test expects to
// see as headers of their own.
const char* const kKey = "Software\\KavexTechnologies\\Test";

std::string HiveFile(const char* hive)
{
    return testsupport::Home() + "/registry/" + hive + ".reg";
}

// Takes the length explicitly, so zeros inside a value are compared as well.
std::string Bytes(const BYTE* data, size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

// A value as RegQueryValueEx answers it, or nothing.
std::optional<std::string> Query(HKEY root, const char* path, const char* name, DWORD* type = nullptr)
{
    // A missing key and a missing value both give nothing; a test that needs the reason prints
    // RegLastErrorText.
    TRegistryKey key(root, path, KEY_READ);
    if (!key.IsOpen())
        return std::nullopt;
    // The value is read in two steps: a call without a buffer answers the size, and the second one
    // fetches that many bytes.
    DWORD size = 0;
    if (RegQueryValueEx(key.GetHandle(), name, nullptr, type, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    // The spare byte keeps the vector from being empty for a value of no bytes, so the second call
    // gets a real buffer rather than a null one, which would ask for the size again.
    std::vector<BYTE> buf(size + 1);
    if (RegQueryValueEx(key.GetHandle(), name, nullptr, type, buf.data(), &size) != ERROR_SUCCESS)
        return std::nullopt;
    return Bytes(buf.data(), size);
}

// Runs f against a copy of the registry folder as its files hold it now
// (without writing what this process has not yet written), under another
// KAVEX_HOME, so what f reads comes from the files, not from memory.
void FilesAsTheyAre(const std::function<void()>& f)
{
    const std::string home = testsupport::Home();
    const std::string copy = home + "/copy";
    // A test may call this several times, and files left from the previous copy would mix with the
    // present ones.
    fs::remove_all(copy);
    fs::create_directories(copy);
    // The folder is made by the first change written (none: no files).
    if (fs::exists(home + "/registry"))
        fs::copy(home + "/registry", copy + "/registry", fs::copy_options::recursive);
    // The registry folder follows this variable, so root keys opened in f lead to the copied files
    // and not to the hives this process holds in memory.
    setenv("KAVEX_HOME", copy.c_str(), 1);
    f();
    // A failed ASSERT inside f returns from f alone, so the real home is still put back for the
    // rest of the test.
    setenv("KAVEX_HOME", home.c_str(), 1);
}

// The same after this process wrote its waiting changes into the files.
void FromDisk(const std::function<void()>& f)
{
    // Each root key has its own file and is flushed by itself. If one flush fails, the ASSERT
    // leaves this function and f does not run on outdated files.
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT})
        ASSERT_EQ(RegFlushKey(root), ERROR_SUCCESS) << RegLastErrorText();
    FilesAsTheyAre(f);
}

// Passes the text without an ending zero; the registry adds it, so "hello" goes in as 5 bytes and
// comes back as 6. Takes a plain handle, so it also serves the root keys.
LONG SetString(HKEY key, const char* name, const std::string& text)
{
    return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()), DWORD(text.size()));
}

// Creates the test key and keeps it open for the whole test. That matters for more than
// convenience: while a key of the hive is open, changes wait in memory, and the tests about
// flushing and merging rely on this. A test that needs the last key closed does it by hand.
class Registry : public ::testing::Test {
protected:
    void SetUp() override
    {
        key_.Create(HKEY_CURRENT_USER, kKey, KEY_ALL_ACCESS);
        ASSERT_TRUE(key_.IsOpen()) << RegLastErrorText();
    }
    HKEY Key() const { return key_.GetHandle(); }

    TRegistryKey key_;
};

// ---------------------------------------------------------------- typed values
struct TypedCase {
    const char* label;
    // Null and "" both name the default value of the key.
    const char* name;
    DWORD type;
    std::string written;
    // Differs from written for strings alone: a missing zero is added, and anything behind the
    // first zero is cut off.
    std::string answered;
};

// Registry already brings the gtest base class, so the parameter comes from WithParamInterface;
// TestWithParam would bring that base a second time.
class TypedRoundTrip : public Registry, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(TypedRoundTrip, AnswersWhatWasWrittenInMemoryAndFromTheFile)
{
    const TypedCase& c = GetParam();
    ASSERT_EQ(RegSetValueEx(Key(), c.name, 0, c.type, reinterpret_cast<const BYTE*>(c.written.data()),
                            DWORD(c.written.size())),
              ERROR_SUCCESS);
    // Run twice, first on the hive in memory and then on the file, so an error in writing or
    // parsing the text shows up apart from one in storing the value.
    auto check = [&] {
        DWORD type = 0;
        auto got = Query(HKEY_CURRENT_USER, kKey, c.name, &type);
        ASSERT_TRUE(got.has_value()) << RegLastErrorText();
        EXPECT_EQ(*got, c.answered);
        EXPECT_EQ(type, c.type);
    };
    check();
    FromDisk(check);
}

// Holds each byte value once, so zeros, quotes, backslashes and line ends must all survive the way
// through the text file.
const std::string kAllBytes = [] {
    std::string s;
    for (int i = 0; i < 256; ++i)
        s += char(i);
    return s;
}();

// Text containing zeros is built with an explicit length, because the literal alone would end at
// the first one. "ab", zero, "cd" shows the cut: 5 bytes written, 3 answered. Types other than
// strings keep their exact length, so a REG_DWORD of two bytes stays two bytes, and a type number
// without its own text form, such as 11, is kept as well.
INSTANTIATE_TEST_SUITE_P(
    Types, TypedRoundTrip,
    ::testing::Values(
        TypedCase{"StringWithZero", "s", REG_SZ, std::string("hello\0", 6), std::string("hello\0", 6)},
        TypedCase{"StringWithoutZero", "s", REG_SZ, "hello", std::string("hello\0", 6)},
        TypedCase{"EmptyString", "s", REG_SZ, "", std::string("\0", 1)},
        TypedCase{"StringCutAtItsZero", "s", REG_SZ, std::string("ab\0cd", 5), std::string("ab\0", 3)},
        TypedCase{"Escapes", "quote\"back\\slash", REG_SZ, "C:\\dir\\\"q\"\r\nline2\ttab\\",
                  std::string("C:\\dir\\\"q\"\r\nline2\ttab\\") + '\0'},
        TypedCase{"AnsiText", "caf\xe9", REG_SZ, "\xe9t\xe9", std::string("\xe9t\xe9\0", 4)},
        TypedCase{"ExpandString", "e", REG_EXPAND_SZ, "%TEMP%\\x", std::string("%TEMP%\\x\0", 9)},
        TypedCase{"Dword", "d", REG_DWORD, std::string("\x2a\0\0\x80", 4), std::string("\x2a\0\0\x80", 4)},
        TypedCase{"ShortDword", "d", REG_DWORD, std::string("\x01\x02", 2), std::string("\x01\x02", 2)},
        TypedCase{"Binary", "b", REG_BINARY, kAllBytes, kAllBytes},
        TypedCase{"EmptyBinary", "b", REG_BINARY, "", ""},
        TypedCase{"MultiString", "m", REG_MULTI_SZ, std::string("a\0bc\0\0", 6), std::string("a\0bc\0\0", 6)},
        TypedCase{"OtherType", "q", 11, std::string("\1\2\3\4\5\6\7\x08", 8), std::string("\1\2\3\4\5\6\7\x08", 8)},
        TypedCase{"DefaultValue", nullptr, REG_SZ, "dflt", std::string("dflt\0", 5)},
        TypedCase{"EmptyNameIsTheDefault", "", REG_DWORD, std::string("\1\0\0\0", 4), std::string("\1\0\0\0", 4)}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(Registry, HiveFileIsRegedit4Text)
{
    ASSERT_EQ(SetString(Key(), nullptr, "dflt"), ERROR_SUCCESS);
    ASSERT_EQ(key_.SetDword("Answer", 42), ERROR_SUCCESS);
    ASSERT_EQ(key_.SetString("Path", "C:\\a \"b\""), ERROR_SUCCESS);
    const BYTE bin[] = {0x00, 0xFF};
    ASSERT_EQ(key_.SetBinary("Bin", bin, 2), ERROR_SUCCESS);
    ASSERT_EQ(key_.SetExpandString("Exp", "%"), ERROR_SUCCESS);
    ASSERT_EQ(key_.SetMultiString("Multi", {"a"}), ERROR_SUCCESS);
    ASSERT_EQ(key_.SetString("Lines", "a\r\nb"), ERROR_SUCCESS);
    ASSERT_EQ(RegFlushKey(Key()), ERROR_SUCCESS);
    // The parents get headers although they hold no values, and the values stand in the order they
    // were set. Plain strings are quoted with backslashes and quotes escaped, and 42 becomes
    // 0000002a. Other types are written as hex with the type number in brackets. "Multi" shows
    // both zeros, the one ending the item and the one ending the list. "Lines" is a string too,
    // but its line end cannot stand inside quotes, so it is written as hex(1).
    EXPECT_EQ(testsupport::ReadFile(HiveFile("HKEY_CURRENT_USER")),
              "REGEDIT4\r\n\r\n"
              "[HKEY_CURRENT_USER\\Software]\r\n\r\n"
              "[HKEY_CURRENT_USER\\Software\\KavexTechnologies]\r\n\r\n"
              "[HKEY_CURRENT_USER\\Software\\KavexTechnologies\\Test]\r\n"
              "@=\"dflt\"\r\n"
              "\"Answer\"=dword:0000002a\r\n"
              "\"Path\"=\"C:\\\\a \\\"b\\\"\"\r\n"
              "\"Bin\"=hex:00,ff\r\n"
              "\"Exp\"=hex(2):25,00\r\n"
              "\"Multi\"=hex(7):61,00,00\r\n"
              "\"Lines\"=hex(1):61,0d,0a,62,00\r\n"
              "\r\n");
}

TEST(RegistryFile, ReadsHandWrittenRegedit4)
{
    // More liberal than what the registry writes itself: LF line ends, blanks around the equals
    // sign and behind a header, a short dword, a hex value continued on the next line, and headers
    // in other spellings. The same key appears twice, and its second part must be merged into the
    // first.
    testsupport::WriteFile(HiveFile("HKEY_LOCAL_MACHINE"),
                           "REGEDIT4\n"
                           "; written by hand, with LF line ends\n"
                           "\n"
                           "[HKEY_LOCAL_MACHINE\\Software\\Kavex]\n"
                           "\"AppDir\" = \"/opt/kavex\"\n"
                           "\"Small\"=dword:2A\n"
                           "\"Long\"=hex:01,02,03,\\\n"
                           "  0A,0b\n"
                           "@=\"default\"\n"
                           "[hkey_local_machine\\SOFTWARE\\kavex\\Sub]   \n"
                           "[HKEY_LOCAL_MACHINE\\software\\KAVEX]\n"
                           "\"small\"=dword:00000007\n");
    struct Expect {
        const char* name;
        DWORD type;
        std::string bytes;
    };
    for (const Expect& e : {Expect{"AppDir", REG_SZ, std::string("/opt/kavex\0", 11)},
                            Expect{"SMALL", REG_DWORD, std::string("\7\0\0\0", 4)}, // a later line wins
                            Expect{"Long", REG_BINARY, "\1\2\3\x0a\x0b"},
                            Expect{"", REG_SZ, std::string("default\0", 8)}}) {
        DWORD type = 0;
        auto got = Query(HKEY_LOCAL_MACHINE, "Software\\Kavex", e.name, &type);
        ASSERT_TRUE(got.has_value()) << e.name << ": " << RegLastErrorText();
        EXPECT_EQ(*got, e.bytes) << e.name;
        EXPECT_EQ(type, e.type) << e.name;
    }
    TRegistryKey kavex(HKEY_LOCAL_MACHINE, "Software\\Kavex");
    // Sub was given under another spelling of the parent, yet it is found below the one key.
    EXPECT_EQ(kavex.EnumKeys(), std::vector<std::string>{"Sub"});
    // "Small" was set again at the end of the file but keeps its first place and spelling. The
    // default value is listed with an empty name.
    EXPECT_EQ(kavex.EnumValues(), (std::vector<std::string>{"AppDir", "Small", "Long", ""}));
}

// ---------------------------------------------------------------- names
TEST_F(Registry, NamesIgnoreCaseAndKeepTheirFirstSpelling)
{
    ASSERT_EQ(key_.SetDword("MixedValue", 1), ERROR_SUCCESS);
    // Sets the same value again under another spelling: the data changes to 2, the stored name
    // does not.
    ASSERT_EQ(key_.SetDword("MIXEDVALUE", 2), ERROR_SUCCESS);
    DWORD v = 0;
    ASSERT_TRUE(key_.GetDword("mixedvalue", v));
    EXPECT_EQ(v, 2u);
    EXPECT_EQ(key_.EnumValues(), std::vector<std::string>{"MixedValue"});

    TRegistryKey sub;
    ASSERT_EQ(sub.Create(Key(), "MixedKey"), ERROR_SUCCESS);
    TRegistryKey again;
    DWORD disposition = 0;
    // Reaches the key by its full path in mixed spellings; the disposition tells that it was
    // opened and not created a second time.
    ASSERT_EQ(again.Create(HKEY_CURRENT_USER, "SOFTWARE\\kavextechnologies\\TEST\\mixedkey", KEY_ALL_ACCESS,
                           &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    EXPECT_EQ(key_.EnumKeys(), std::vector<std::string>{"MixedKey"});
}

TEST_F(Registry, WrapperReadsTypedValues)
{
    ASSERT_EQ(key_.SetMultiString("List", {"one", "two", "three"}), ERROR_SUCCESS);
    ASSERT_EQ(key_.SetString("Text", "value"), ERROR_SUCCESS);
    ASSERT_EQ(key_.SetDword("Number", 7), ERROR_SUCCESS);
    std::vector<std::string> list;
    // The items come back without the zeros that separate and end them in the stored form.
    ASSERT_TRUE(key_.GetMultiString("list", list));
    EXPECT_EQ(list, (std::vector<std::string>{"one", "two", "three"}));
    std::string text;
    ASSERT_TRUE(key_.GetString("text", text));
    EXPECT_EQ(text, "value");
    // Getters answer false for a value of another type or none at all.
    DWORD n = 0;
    EXPECT_FALSE(key_.GetDword("Text", n));
    EXPECT_FALSE(key_.GetString("Number", text));
    EXPECT_FALSE(key_.GetString("Missing", text));
    EXPECT_TRUE(key_.HasValue("NUMBER"));
    EXPECT_EQ(key_.DeleteValue("number"), ERROR_SUCCESS);
    EXPECT_FALSE(key_.HasValue("Number"));
    // The first deletion has already removed the value, so a second one reports that it is missing
    // instead of succeeding quietly.
    EXPECT_EQ(key_.DeleteValue("number"), ERROR_FILE_NOT_FOUND);
}

// ---------------------------------------------------------------- buffers
TEST_F(Registry, TooSmallBuffersAnswerMoreDataAndStayUntouched)
{
    ASSERT_EQ(SetString(Key(), "Greeting", "hello"), ERROR_SUCCESS);
    BYTE buf[8];
    std::memset(buf, 0xCC, sizeof buf);
    // "hello" needs 6 bytes with its zero, so 5 is one too few. The needed size is answered, and
    // no part of the value is copied.
    DWORD size = 5;
    DWORD type = 0;
    EXPECT_EQ(RegQueryValueEx(Key(), "Greeting", nullptr, &type, buf, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 6u);
    for (BYTE b : buf)
        EXPECT_EQ(b, 0xCC);

    // Without a buffer only the size is answered.
    size = 0;
    EXPECT_EQ(RegQueryValueEx(Key(), "Greeting", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(type, REG_SZ);
    size = 6;
    EXPECT_EQ(RegQueryValueEx(Key(), "Greeting", nullptr, nullptr, buf, &size), ERROR_SUCCESS);
    // Six bytes are written and the seventh still holds the filler, so the call stays within the
    // size it was given.
    EXPECT_EQ(Bytes(buf, 7), std::string("hello\0\xCC", 7));
    // Without a size the function cannot know how much the buffer holds, so a buffer alone is
    // refused.
    EXPECT_EQ(RegQueryValueEx(Key(), "Greeting", nullptr, nullptr, buf, nullptr), ERROR_INVALID_PARAMETER);

    // Enumeration: a name or a value that does not fit.
    char name[8];
    DWORD cch = 8; // "Greeting" needs 9 with its zero
    EXPECT_EQ(RegEnumValue(Key(), 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    char wide[16];
    cch = sizeof wide;
    // Here the name fits and the data does not; the size needed for the data is answered as it is
    // by RegQueryValueEx.
    size = 2;
    EXPECT_EQ(RegEnumValue(Key(), 0, wide, &cch, nullptr, nullptr, buf, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 6u);
    TRegistryKey sub;
    ASSERT_EQ(sub.Create(Key(), "LongerName"), ERROR_SUCCESS);
    // "LongerName" has ten characters and needs eleven with its zero.
    cch = 10;
    char key[10];
    EXPECT_EQ(RegEnumKeyEx(Key(), 0, key, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
}

// ---------------------------------------------------------------- enumeration
TEST_F(Registry, EnumeratesKeysInNameOrderAndValuesInCreationOrder)
{
    // Created out of order on purpose, so the sorted result below cannot be the order of creation.
    for (const char* k : {"beta", "Alpha", "gamma"}) {
        TRegistryKey sub;
        ASSERT_EQ(sub.Create(Key(), k), ERROR_SUCCESS);
    }
    for (const char* v : {"z", "a", "m"})
        ASSERT_EQ(key_.SetDword(v, 1), ERROR_SUCCESS);
    ASSERT_EQ(SetString(Key(), "longest name", "123456789"), ERROR_SUCCESS);

    std::vector<std::string> keys;
    char name[64];
    DWORD index = 0;
    LONG rc;
    while (true) {
        // Goes in as the room in the buffer and comes out as the length of the name without its
        // zero. It must be set again for each key, or a short name would shrink the room for the
        // next one.
        DWORD cch = sizeof name;
        rc = RegEnumKeyEx(Key(), index++, name, &cch, nullptr, nullptr, nullptr, nullptr);
        if (rc != ERROR_SUCCESS)
            break;
        EXPECT_EQ(cch, std::strlen(name));
        keys.push_back(name);
    }
    EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(keys, (std::vector<std::string>{"Alpha", "beta", "gamma"}));
    EXPECT_EQ(key_.EnumValues(), (std::vector<std::string>{"z", "a", "m", "longest name"}));

    DWORD subKeys = 0, maxKey = 0, values = 0, maxName = 0, maxValue = 0;
    ASSERT_EQ(RegQueryInfoKey(Key(), nullptr, nullptr, nullptr, &subKeys, &maxKey, nullptr, &values, &maxName,
                              &maxValue, nullptr, nullptr),
              ERROR_SUCCESS);
    // Name lengths leave out the ending zero and data sizes include it: "Alpha" gives 5 and
    // "longest name" 12, while "123456789" takes 9 + 1 = 10 bytes.
    EXPECT_EQ(subKeys, 3u);
    EXPECT_EQ(maxKey, 5u);
    EXPECT_EQ(values, 4u);
    EXPECT_EQ(maxName, 12u);
    EXPECT_EQ(maxValue, 10u);
}

// ---------------------------------------------------------------- deleting
TEST_F(Registry, DeleteKeyRefusesSubkeysAndDeleteTreeRemovesThem)
{
    TRegistryKey leaf;
    ASSERT_EQ(leaf.Create(Key(), "Parent\\Child\\Leaf"), ERROR_SUCCESS);
    ASSERT_EQ(leaf.SetDword("v", 1), ERROR_SUCCESS);

    // Parent still has Child below it, so RegDeleteKey refuses; a key without subkeys, such as
    // Leaf, can be deleted even if it holds values.
    EXPECT_EQ(RegDeleteKey(Key(), "Parent"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKey(Key(), "Missing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKey(Key(), "Parent\\Child\\Leaf"), ERROR_SUCCESS);
    // A handle to a deleted key answers so.
    EXPECT_EQ(leaf.SetDword("v", 2), ERROR_KEY_DELETED);

    // Parent and Child survived the deletion of Leaf. A new key below them makes sure that
    // RegDeleteTree has several levels to remove.
    ASSERT_EQ(TRegistryKey(Key(), "Parent\\Child\\Again", KEY_ALL_ACCESS, true).GetResult(), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteTree(Key(), "PARENT"), ERROR_SUCCESS);
    HKEY h = nullptr;
    EXPECT_EQ(RegOpenKeyEx(Key(), "Parent", 0, KEY_READ, &h), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(h, nullptr);

    // Without a subkey name the key itself is emptied but kept.
    ASSERT_EQ(key_.SetDword("x", 1), ERROR_SUCCESS);
    ASSERT_EQ(TRegistryKey(Key(), "Other", KEY_ALL_ACCESS, true).GetResult(), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteTree(Key(), nullptr), ERROR_SUCCESS);
    EXPECT_TRUE(key_.EnumKeys().empty());
    EXPECT_TRUE(key_.EnumValues().empty());
    EXPECT_TRUE(TRegistryKey(HKEY_CURRENT_USER, kKey).IsOpen());
    // The emptied key must also reach the file: it is still there, but without subkeys.
    FromDisk([] { EXPECT_TRUE(TRegistryKey(HKEY_CURRENT_USER, kKey).EnumKeys().empty()); });
}

TEST_F(Registry, ClosedAndUnknownHandlesAreRefused)
{
    HKEY h = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &h), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(h), ERROR_SUCCESS);
    // A closed handle is recognised as such; closing or using it again is an error and does not
    // reach another key.
    EXPECT_EQ(RegCloseKey(h), ERROR_INVALID_HANDLE);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueEx(h, "x", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
    // Root keys are not opened, so closing one succeeds without closing anything, and the next
    // line goes on using it.
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
    // An empty part in a path, whether from a leading or a doubled backslash, is an invalid
    // parameter and not a missing key.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "\\Software", 0, KEY_READ, &h), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\\\Kavex", 0, KEY_READ, &h), ERROR_INVALID_PARAMETER);
}

// ---------------------------------------------------------------- rights
TEST_F(Registry, ReadOnlyHandleRefusesEveryChange)
{
    ASSERT_EQ(key_.SetDword("keep", 1), ERROR_SUCCESS);
    ASSERT_EQ(TRegistryKey(Key(), "Sub", KEY_ALL_ACCESS, true).GetResult(), ERROR_SUCCESS);
    // Writes the setup into the file first, so the text kept in before is complete and no earlier
    // change is left to alter it.
    ASSERT_EQ(RegFlushKey(Key()), ERROR_SUCCESS);
    const std::string before = testsupport::ReadFile(HiveFile("HKEY_CURRENT_USER"));

    // The key is open twice, with all rights through key_ and for reading through ro. Rights
    // belong to the handle, so the changes below must be refused even though key_ could make them.
    TRegistryKey ro(HKEY_CURRENT_USER, kKey, KEY_READ);
    ASSERT_TRUE(ro.IsOpen());
    HKEY h = ro.GetHandle();
    HKEY created = nullptr;
    // Each change goes with a name for the failure message. The list covers values, single keys
    // and whole trees, since each kind has its own function that must check the rights.
    const std::vector<std::pair<const char*, std::function<LONG()>>> changes = {
        {"set", [&] { return ro.SetDword("new", 2); }},
        {"delete value", [&] { return RegDeleteValue(h, "keep"); }},
        {"create key", [&] { return RegCreateKeyEx(h, "New", 0, nullptr, 0, KEY_READ, nullptr, &created, nullptr); }},
        {"delete key", [&] { return RegDeleteKey(h, "Sub"); }},
        {"delete tree", [&] { return RegDeleteTree(h, nullptr); }},
    };
    for (const auto& [what, change] : changes)
        EXPECT_EQ(change(), ERROR_ACCESS_DENIED) << what;
    EXPECT_EQ(testsupport::ReadFile(HiveFile("HKEY_CURRENT_USER")), before);
    DWORD v = 0;
    EXPECT_TRUE(ro.GetDword("keep", v));

    // Without KEY_QUERY_VALUE a handle cannot read values.
    TRegistryKey writeOnly(HKEY_CURRENT_USER, kKey, KEY_SET_VALUE);
    EXPECT_FALSE(writeOnly.GetDword("keep", v));
    // Writing needs KEY_SET_VALUE alone; the same handle was just refused a read.
    EXPECT_EQ(writeOnly.SetDword("other", 3), ERROR_SUCCESS);
}

TEST(RegistryMachine, ReadOnlyMachineHiveAllowsReadsOnly)
{
    EXPECT_TRUE(RegMachineHiveWritable());
    {
        // This is the hive's one open key, so its closing at the end of the block writes the
        // value, and nothing is waiting when the hive becomes read-only.
        TRegistryKey key(HKEY_LOCAL_MACHINE, kKey, KEY_ALL_ACCESS, true);
        ASSERT_TRUE(key.IsOpen()) << RegLastErrorText();
        ASSERT_EQ(key.SetString("DESTINATION", "/opt/kavex"), ERROR_SUCCESS);
    }
    // Opened with write access before the hive becomes read-only, to show that each change is
    // checked again and not just the opening.
    TRegistryKey openedForWriting(HKEY_LOCAL_MACHINE, kKey, KEY_WRITE);
    ASSERT_TRUE(openedForWriting.IsOpen());

    ASSERT_TRUE(RegSetMachineHiveReadOnly(true));
    EXPECT_FALSE(RegMachineHiveWritable());
    const std::string before = testsupport::ReadFile(HiveFile("HKEY_LOCAL_MACHINE"));

    HKEY h = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, kKey, 0, KEY_WRITE, &h), ERROR_ACCESS_DENIED);
    // One write right among the requested ones is enough to refuse the opening; the handle is not
    // quietly reduced to reading.
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ | KEY_SET_VALUE, &h), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\New", 0, nullptr, 0, KEY_READ, nullptr, &h, nullptr),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(openedForWriting.SetDword("x", 1), ERROR_ACCESS_DENIED);
    const BYTE one[4] = {1, 0, 0, 0};
    // The root key needs no opening, so changes made directly through it have to be checked as
    // well.
    EXPECT_EQ(RegSetValueEx(HKEY_LOCAL_MACHINE, "x", 0, REG_DWORD, one, 4), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteTree(HKEY_LOCAL_MACHINE, "Software"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(testsupport::ReadFile(HiveFile("HKEY_LOCAL_MACHINE")), before);

    // Reading, and opening an existing key through RegCreateKeyEx, still work.
    std::string text;
    EXPECT_TRUE(TRegistryKey(HKEY_LOCAL_MACHINE, kKey).GetString("destination", text));
    EXPECT_EQ(text, "/opt/kavex");
    DWORD disposition = 0;
    TRegistryKey existing;
    EXPECT_EQ(existing.Create(HKEY_LOCAL_MACHINE, kKey, KEY_READ, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    // The user's hive is not affected.
    EXPECT_EQ(TRegistryKey(HKEY_CURRENT_USER, kKey, KEY_ALL_ACCESS, true).SetDword("x", 1), ERROR_SUCCESS);

    ASSERT_TRUE(RegSetMachineHiveReadOnly(false));
    EXPECT_TRUE(RegMachineHiveWritable());
    // The handle from before the switch can write again without being reopened.
    EXPECT_EQ(openedForWriting.SetDword("x", 1), ERROR_SUCCESS);
}

TEST(RegistryMachine, ReadOnlyRegistryFolderMakesTheMachineHiveReadOnly)
{
    const std::string folder = testsupport::Home() + "/registry";
    ASSERT_TRUE(RegMachineHiveWritable()); // also makes the folder
    // Takes the write permission from the folder rather than using the switch of the test above;
    // the answer must follow the folder's present state.
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    EXPECT_FALSE(RegMachineHiveWritable());
    HKEY h = nullptr;
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software", 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr),
              ERROR_ACCESS_DENIED);
    // Gives the permission back, both to see the hive become writable again and so that the folder
    // can be changed afterwards.
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    EXPECT_TRUE(RegMachineHiveWritable());
}

// ---------------------------------------------------------------- damaged hives
struct DamageCase {
    const char* label;
    std::string text;
    // The line that the error text must name, counted from 1.
    int line;
};

class DamagedHive : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedHive, FailsEveryCallAndIsNeverOverwritten)
{
    const DamageCase& c = GetParam();
    const std::string path = HiveFile("HKEY_CURRENT_USER");
    testsupport::WriteFile(path, c.text);

    HKEY h = nullptr;
    // ERROR_BADDB rather than a missing key or an empty hive: a program that took the damaged file
    // for an empty registry would go on to write over it.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "A", 0, KEY_READ, &h), ERROR_BADDB);
    const std::string why = RegLastErrorText();
    // The message must name the file and the line, so that a user can find and repair the damage
    // by hand.
    EXPECT_NE(why.find(path), std::string::npos) << why;
    EXPECT_NE(why.find("line " + std::to_string(c.line)), std::string::npos) << why;

    const BYTE one[4] = {1, 0, 0, 0};
    char name[32];
    DWORD cch = sizeof name;
    // Creating, setting, deleting and even enumerating fail alike, and the file is compared
    // afterwards to show that none of them touched it.
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "B", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_BADDB);
    EXPECT_EQ(RegSetValueEx(HKEY_CURRENT_USER, "v", 0, REG_DWORD, one, 4), ERROR_BADDB);
    EXPECT_EQ(RegDeleteTree(HKEY_CURRENT_USER, nullptr), ERROR_BADDB);
    EXPECT_EQ(RegEnumKeyEx(HKEY_CURRENT_USER, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_BADDB);
    EXPECT_EQ(testsupport::ReadFile(path), c.text);

    // The other hives are not affected.
    EXPECT_EQ(TRegistryKey(HKEY_CLASSES_ROOT, "KDDownloader2.App", KEY_ALL_ACCESS, true).GetResult(), ERROR_SUCCESS);
}

// One fault per file, such as a hex byte with three digits, a dword with nine, or a backslash
// before a letter that is no escape. In "ContinuedPastTheEnd" the line named is the one with the
// dangling backslash. The zero byte is inserted between two pieces because a literal would end
// there.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedHive,
    ::testing::Values(
        DamageCase{"NoHeader", "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\A]\r\n", 1},
        DamageCase{"GarbageLine", "REGEDIT4\r\n[HKEY_CURRENT_USER\\A]\r\n\"x\"=\"1\"\r\nnot a value\r\n", 4},
        DamageCase{"BadHex", "REGEDIT4\r\n[HKEY_CURRENT_USER\\A]\r\n\"x\"=hex:01,zz\r\n", 3},
        DamageCase{"HexTooLong", "REGEDIT4\r\n[HKEY_CURRENT_USER\\A]\r\n\"x\"=hex:01,123\r\n", 3},
        DamageCase{"BadDword", "REGEDIT4\r\n[HKEY_CURRENT_USER\\A]\r\n\"x\"=dword:123456789\r\n", 3},
        DamageCase{"BadEscape", "REGEDIT4\r\n[HKEY_CURRENT_USER\\A]\r\n\"x\"=\"C:\\dir\"\r\n", 3},
        DamageCase{"OpenQuote", "REGEDIT4\r\n[HKEY_CURRENT_USER\\A]\r\n\"x\"=\"abc\r\n", 3},
        DamageCase{"ValueBeforeKey", "REGEDIT4\r\n\"x\"=\"1\"\r\n", 2},
        DamageCase{"OtherHive", "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\A]\r\n", 2},
        DamageCase{"OpenBracket", "REGEDIT4\r\n[HKEY_CURRENT_USER\\A\r\n", 2},
        DamageCase{"ContinuedPastTheEnd", "REGEDIT4\r\n[HKEY_CURRENT_USER\\A]\r\n\"x\"=hex:01,\\\r\n", 3},
        DamageCase{"ZeroByte", std::string("REGEDIT4\r\n[HKEY_CURRENT_USER\\A]\r\n\"x\"=\"a") + '\0' + "b\"\r\n", 3}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(Registry, RepairedHiveIsUsedAgain)
{
    ASSERT_EQ(key_.SetDword("v", 1), ERROR_SUCCESS);
    ASSERT_EQ(RegFlushKey(Key()), ERROR_SUCCESS);
    const std::string path = HiveFile("HKEY_CURRENT_USER");
    const std::string good = testsupport::ReadFile(path);
    testsupport::WriteFile(path, "garbage");
    DWORD v = 0;
    // key_ is still open, but the hive is read again once its file has changed, so the damage
    // shows through the old handle too.
    EXPECT_FALSE(key_.GetDword("v", v));
    EXPECT_EQ(key_.SetDword("v", 2), ERROR_BADDB);
    EXPECT_EQ(testsupport::ReadFile(path), "garbage");
    testsupport::WriteFile(path, good);
    EXPECT_TRUE(key_.GetDword("v", v));
    // The value comes from the repaired file. The refused SetDword of 2 was not kept for later.
    EXPECT_EQ(v, 1u);
    EXPECT_EQ(key_.SetDword("v", 2), ERROR_SUCCESS);
}

// ---------------------------------------------------------------- batched writes
DWORD Dword(HKEY root, const char* path, const char* name)
{
    // A number that none of the tests using this helper store, so a value that is missing does not
    // look like an expected one.
    DWORD v = 0xFFFFFFFF;
    TRegistryKey(root, path).GetDword(name, v);
    return v;
}

bool KeyExists(HKEY root, const std::string& path)
{
    return TRegistryKey(root, path.c_str()).IsOpen();
}

TEST_F(Registry, ChangesWaitInMemoryUntilFlushedOrTheLastKeyCloses)
{
    const std::string sub = std::string(kKey) + "\\Sub";
    // Both counters are compared with their values at this point, because earlier work in the same
    // process may already have raised them.
    const unsigned long long writes = RegHiveWriteCount();
    const unsigned long long changes = RegChangeCount();
    ASSERT_EQ(key_.SetDword("a", 1), ERROR_SUCCESS);
    ASSERT_EQ(key_.SetString("b", "text"), ERROR_SUCCESS);
    // The temporary key closes at the end of the statement, but key_ is still open, so this
    // closing does not write the hive.
    ASSERT_EQ(TRegistryKey(Key(), "Sub", KEY_ALL_ACCESS, true).SetDword("c", 3), ERROR_SUCCESS);
    ASSERT_EQ(key_.DeleteValue("b"), ERROR_SUCCESS);
    // This process reads its own changes at once; the file has none of them.
    EXPECT_EQ(RegHiveWriteCount(), writes);
    // The change counter moves as soon as something changes in memory, while the write counter
    // waits for the file.
    EXPECT_GT(RegChangeCount(), changes);
    EXPECT_EQ(Dword(HKEY_CURRENT_USER, kKey, "a"), 1u);
    EXPECT_FALSE(key_.HasValue("b"));
    EXPECT_EQ(Dword(HKEY_CURRENT_USER, sub.c_str(), "c"), 3u);
    // Even the key made by SetUp is missing from the file, as creating a key waits like any other
    // change.
    FilesAsTheyAre([] { EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kKey)); });

    // One flush writes them all, once.
    ASSERT_EQ(RegFlushKey(Key()), ERROR_SUCCESS);
    EXPECT_EQ(RegHiveWriteCount(), writes + 1);
    ASSERT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_SUCCESS); // nothing waits: nothing written
    EXPECT_EQ(RegHiveWriteCount(), writes + 1);
    FilesAsTheyAre([&] {
        EXPECT_EQ(Dword(HKEY_CURRENT_USER, kKey, "a"), 1u);
        EXPECT_FALSE(TRegistryKey(HKEY_CURRENT_USER, kKey).HasValue("b"));
        EXPECT_EQ(Dword(HKEY_CURRENT_USER, sub.c_str(), "c"), 3u);
    });

    // Closing the last open key of the hive writes what waits.
    ASSERT_EQ(key_.SetDword("a", 2), ERROR_SUCCESS);
    // key_ is the last open key of the hive, so the count goes from one write to two.
    key_.Close();
    EXPECT_EQ(RegHiveWriteCount(), writes + 2);
    // With no key open, a change through a root key is written at once.
    ASSERT_EQ(SetString(HKEY_CURRENT_USER, "root", "r"), ERROR_SUCCESS);
    // Nothing is open that could later trigger the write, so the change does not wait: this is the
    // third write.
    EXPECT_EQ(RegHiveWriteCount(), writes + 3);
    FilesAsTheyAre([] {
        EXPECT_EQ(Dword(HKEY_CURRENT_USER, kKey, "a"), 2u);
        EXPECT_EQ(Query(HKEY_CURRENT_USER, nullptr, "root"), std::string("r\0", 2));
    });
}

// While this process has changes waiting, another process changes the same
// keys and writes them: the flush applies this process's changes, in order,
// onto the file as the other left it, so neither loses what it changed.
TEST_F(Registry, FlushMergesOwnChangesOntoWhatAnotherProcessWrote)
{
    // The common starting point, flushed so that both processes find it in the file: a=1, b=2 and
    // the keys Gone and Doomed.
    ASSERT_EQ(key_.SetDword("a", 1), ERROR_SUCCESS);
    ASSERT_EQ(key_.SetDword("b", 2), ERROR_SUCCESS);
    ASSERT_EQ(TRegistryKey(Key(), "Gone", KEY_ALL_ACCESS, true).SetDword("x", 1), ERROR_SUCCESS);
    ASSERT_EQ(TRegistryKey(Key(), "Doomed", KEY_ALL_ACCESS, true).SetDword("y", 1), ERROR_SUCCESS);
    ASSERT_EQ(RegFlushKey(Key()), ERROR_SUCCESS);

    // This process: deletes a and the key Gone, sets c, makes New, and sets
    // a value in Doomed, which the other process deletes.
    ASSERT_EQ(key_.DeleteValue("a"), ERROR_SUCCESS);
    ASSERT_EQ(key_.SetDword("c", 3), ERROR_SUCCESS);
    ASSERT_EQ(key_.DeleteTree("Gone"), ERROR_SUCCESS);
    ASSERT_EQ(TRegistryKey(Key(), "New", KEY_ALL_ACCESS, true).SetDword("n", 1), ERROR_SUCCESS);
    ASSERT_EQ(TRegistryKey(Key(), "Doomed", KEY_ALL_ACCESS).SetDword("w", 7), ERROR_SUCCESS);

    // Empties the output buffers before the fork; otherwise the child would hold a copy of the
    // pending text, which could be printed twice.
    std::fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int bad = 0;
        {
            // It sees the file, not the waiting changes of its parent.
            TRegistryKey key(HKEY_CURRENT_USER, kKey, KEY_ALL_ACCESS);
            // All three are waiting changes of the parent: a and Gone are already deleted there,
            // and c is set. The child must see none of it.
            bad += !key.HasValue("a") || key.HasValue("c") || !TRegistryKey(key.GetHandle(), "Gone").IsOpen();
            bad += key.SetDword("b", 20) != ERROR_SUCCESS;
            bad += key.SetDword("d", 4) != ERROR_SUCCESS;
            bad += TRegistryKey(key.GetHandle(), "Child", KEY_ALL_ACCESS, true).SetDword("v", 1) != ERROR_SUCCESS;
            bad += key.DeleteTree("Doomed") != ERROR_SUCCESS;
        } // its last own key: written
        // Only the low 8 bits of an exit status reach the parent, so a count of failures is capped
        // lest 256 look like 0. The block above had to end first, because _exit does not close
        // keys that are still in scope.
        _exit(std::min(bad, 100));
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    // What both processes changed must come together. b is 20 because this process had nothing
    // waiting for it; c and New are its own, d and Child the other's. a and Gone are deleted here.
    // Doomed stays deleted: the value w waiting for it does not bring the key back.
    auto expectMerged = [] {
        TRegistryKey key(HKEY_CURRENT_USER, kKey);
        ASSERT_TRUE(key.IsOpen()) << RegLastErrorText();
        EXPECT_FALSE(key.HasValue("a"));
        EXPECT_EQ(Dword(HKEY_CURRENT_USER, kKey, "b"), 20u);
        EXPECT_EQ(Dword(HKEY_CURRENT_USER, kKey, "c"), 3u);
        EXPECT_EQ(Dword(HKEY_CURRENT_USER, kKey, "d"), 4u);
        EXPECT_EQ(key.EnumKeys(), (std::vector<std::string>{"Child", "New"}));
        EXPECT_EQ(Dword(HKEY_CURRENT_USER, (std::string(kKey) + "\\New").c_str(), "n"), 1u);
    };
    // Reading already combines the waiting changes with the other's file, so the result must not
    // change when it is written.
    expectMerged(); // as this process reads it before writing
    FilesAsTheyAre([] {
        // The other's changes only: b, d, Child, no Doomed.
        EXPECT_EQ(Dword(HKEY_CURRENT_USER, kKey, "a"), 1u);
        EXPECT_EQ(Dword(HKEY_CURRENT_USER, kKey, "b"), 20u);
        EXPECT_FALSE(TRegistryKey(HKEY_CURRENT_USER, kKey).HasValue("c"));
        EXPECT_EQ(TRegistryKey(HKEY_CURRENT_USER, kKey).EnumKeys(), (std::vector<std::string>{"Child", "Gone"}));
    });
    FromDisk(expectMerged);
}

// A flush that cannot write leaves the file as it was and keeps the changes
// waiting for a later flush; a change that was to be written at once is
// refused instead.
enum class Spoil { LockIsAFolder, DamagedHive };

class FailedFlush : public ::testing::TestWithParam<Spoil> {};

// Sets up one saved value "one" and one waiting value "two", then makes writing impossible in one
// of two ways. After each failure the file must be as it was, and once the cause is removed a
// later flush must deliver "two".
TEST_P(FailedFlush, LeavesTheFileAndKeepsTheChangesForLater)
{
    const std::string path = HiveFile("HKEY_CURRENT_USER");
    const std::string lock = testsupport::Home() + "/registry/registry.lock";
    HKEY h = nullptr;
    // Uses a handle of its own instead of the fixture's, because what RegCloseKey answers is part
    // of the test.
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(SetString(h, "v", "one"), ERROR_SUCCESS);
    ASSERT_EQ(RegFlushKey(h), ERROR_SUCCESS);
    const std::string good = testsupport::ReadFile(path);
    ASSERT_EQ(SetString(h, "v", "two"), ERROR_SUCCESS);

    const bool damaged = GetParam() == Spoil::DamagedHive;
    if (damaged) {
        testsupport::WriteFile(path, "garbage");
    } else {
        // A folder in place of the lock file cannot be opened for writing, so the flush fails
        // before it touches the hive.
        fs::remove(lock);
        fs::create_directory(lock);
    }
    const LONG expected = damaged ? ERROR_BADDB : ERROR_CANTWRITE;
    const std::string spoiled = testsupport::ReadFile(path);
    EXPECT_EQ(RegFlushKey(h), expected);
    // Closing the last key tries to write and reports the failure, but the handle is gone even so,
    // as the next line shows.
    EXPECT_EQ(RegCloseKey(h), expected); // released all the same
    EXPECT_EQ(RegCloseKey(h), ERROR_INVALID_HANDLE);
    // With no key open this change would have to be written at once. It fails and is dropped,
    // which the end of the test confirms.
    EXPECT_EQ(SetString(HKEY_CURRENT_USER, "now", "x"), expected);
    EXPECT_EQ(testsupport::ReadFile(path), spoiled);
    if (!damaged) {
        // The waiting value can still be read while the lock is blocked. With a damaged hive
        // reading fails too, so there is nothing to compare.
        EXPECT_EQ(Query(HKEY_CURRENT_USER, kKey, "v"), std::string("two\0", 4));
    }

    if (damaged)
        testsupport::WriteFile(path, good);
    else
        fs::remove(lock);
    // h is closed, so the flush goes through the root key; the waiting change belongs to the hive
    // and not to the handle.
    ASSERT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_SUCCESS) << RegLastErrorText();
    FilesAsTheyAre([] {
        EXPECT_EQ(Query(HKEY_CURRENT_USER, kKey, "v"), std::string("two\0", 4));
        EXPECT_FALSE(Query(HKEY_CURRENT_USER, nullptr, "now").has_value());
    });
}

INSTANTIATE_TEST_SUITE_P(Causes, FailedFlush, ::testing::Values(Spoil::LockIsAFolder, Spoil::DamagedHive),
                         [](const auto& info) {
                             return std::string(info.param == Spoil::DamagedHive ? "DamagedHive" : "LockIsAFolder");
                         });

// Changes still waiting when the process ends, or when the hive is dropped
// from memory to make room for others, are written then.
TEST_F(Registry, WaitingChangesAreWrittenAtExitAndWhenTheHiveIsForgotten)
{
    std::fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Compared after the change to make sure that it is still waiting, so that nothing but the
        // exit can have written it.
        const unsigned long long writes = RegHiveWriteCount();
        HKEY h = nullptr; // never closed
        if (RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Exit", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h,
                           nullptr) != ERROR_SUCCESS ||
            SetString(h, "v", "at exit") != ERROR_SUCCESS || RegHiveWriteCount() != writes)
            _exit(1);
        // std::exit runs the exit handlers, which is what this test is about; _exit, used for
        // failures above, would end the process without them.
        std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    FilesAsTheyAre([] { EXPECT_EQ(Query(HKEY_CURRENT_USER, "Software\\Exit", "v"), std::string("at exit\0", 8)); });

    ASSERT_EQ(key_.SetDword("forgotten", 1), ERROR_SUCCESS);
    const std::string home = testsupport::Home();
    // Ten other registry folders are looked at in turn, enough to push the first hive out of
    // memory. key_ stays open and nothing is flushed, so the value can reach the file only through
    // that.
    for (int i = 0; i < 10; ++i) {
        const std::string other = home + "/other" + std::to_string(i);
        setenv("KAVEX_HOME", other.c_str(), 1);
        EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kKey));
    }
    setenv("KAVEX_HOME", home.c_str(), 1);
    FilesAsTheyAre([] { EXPECT_EQ(Dword(HKEY_CURRENT_USER, kKey, "forgotten"), 1u); });
}

// A program started by this process sees the changes it made so far, in
// every registry folder it used.
TEST_F(Registry, ProgramsStartedLaterSeeTheWaitingChanges)
{
    ASSERT_EQ(key_.SetString("seen", "by the child"), ERROR_SUCCESS);
    const std::string home = testsupport::Home();
    const std::string other = home + "/other";
    setenv("KAVEX_HOME", other.c_str(), 1);
    // Stays open until the end of the test, so its change is waiting as well: two hives in two
    // folders now have something to write.
    TRegistryKey elsewhere(HKEY_CURRENT_USER, kKey, KEY_ALL_ACCESS, true);
    ASSERT_EQ(elsewhere.SetString("seen", "there too"), ERROR_SUCCESS);
    setenv("KAVEX_HOME", home.c_str(), 1);

    // grep knows nothing of the registry functions and reads the bare files, so a match proves
    // that the change is on disk.
    const std::string grep = FindProgramOnPath("grep");
    ASSERT_FALSE(grep.empty());
    for (const auto& [file, line] : {std::pair{HiveFile("HKEY_CURRENT_USER"), "\"seen\"=\"by the child\""},
                                     std::pair{other + "/registry/HKEY_CURRENT_USER.reg", "\"seen\"=\"there too\""}})
        EXPECT_EQ(RunProgramBriefly(grep, {"grep", "-qF", line, file}, 10000), 0) << file;
}

// ---------------------------------------------------------------- sharing
TEST_F(Registry, HandleStaysWithTheHiveItWasOpenedIn)
{
    const std::string home = testsupport::Home();
    const std::string other = home + "/elsewhere";
    setenv("KAVEX_HOME", other.c_str(), 1);
    // key_ was opened under the first home and goes on writing there, while root keys follow the
    // variable. The value is therefore missing under the new home and found again under the old
    // one.
    EXPECT_EQ(key_.SetDword("bound", 5), ERROR_SUCCESS);
    EXPECT_FALSE(Query(HKEY_CURRENT_USER, kKey, "bound").has_value());
    setenv("KAVEX_HOME", home.c_str(), 1);
    EXPECT_TRUE(Query(HKEY_CURRENT_USER, kKey, "bound").has_value());
}

// A reader's watch on the current user's hive: changes made through this
// process and a moved registry folder show at once; a change that another
// program writes into the file shows once the interval has passed, and not
// before (the file is not looked at on every call).
TEST_F(Registry, ChangeWatchSeesOwnChangesAtOnceAndOthersAfterItsInterval)
{
    const std::string path = HiveFile("HKEY_CURRENT_USER");
    // The watches' own clock: time passes only when the test says so.
    auto now = std::chrono::steady_clock::time_point();
    auto clock = [&now] { return now; };
    // Its hour does not pass during the test, so when this watch answers true, it has seen a
    // change of its own process or a new folder, not a look at the file.
    TRegChangeWatch slow(std::chrono::hours(1), clock);
    TRegChangeWatch quick(std::chrono::milliseconds(20), clock);
    // A new watch answers true at first, so a reader loads once without a special case. Each watch
    // keeps its own state, and asking one does not use up the change for the other.
    EXPECT_TRUE(slow.Changed());
    EXPECT_TRUE(quick.Changed());
    EXPECT_FALSE(slow.Changed());

    ASSERT_EQ(key_.SetDword("v", 1), ERROR_SUCCESS);
    EXPECT_TRUE(slow.Changed());
    EXPECT_TRUE(quick.Changed());
    EXPECT_FALSE(slow.Changed());
    // A change of another hive is not one of the user's.
    ASSERT_EQ(TRegistryKey(HKEY_LOCAL_MACHINE, kKey, KEY_ALL_ACCESS, true).SetDword("m", 1), ERROR_SUCCESS);
    EXPECT_FALSE(slow.Changed());
    EXPECT_FALSE(quick.Changed());

    // Another program rewrites the file (this process's change written first).
    ASSERT_EQ(RegFlushKey(Key()), ERROR_SUCCESS);
    const std::string before = testsupport::ReadFile(path);
    testsupport::WriteFile(path, before + "\n[HKEY_CURRENT_USER\\Software\\Other]\n");
    EXPECT_FALSE(slow.Changed());
    EXPECT_FALSE(quick.Changed()) << "looked at again only after its interval";
    // 40 ms is past the interval of quick and far below that of slow. The next call sees the
    // file's change, and the one after it finds nothing new.
    now += std::chrono::milliseconds(40);
    EXPECT_TRUE(quick.Changed());
    EXPECT_FALSE(quick.Changed());

    // Another registry folder.
    const std::string home = testsupport::Home();
    const std::string other = home + "/elsewhere";
    setenv("KAVEX_HOME", other.c_str(), 1);
    // A different folder shows at once, although the interval of an hour has not passed. Going
    // back counts as a change again.
    EXPECT_TRUE(slow.Changed());
    setenv("KAVEX_HOME", home.c_str(), 1);
    EXPECT_TRUE(slow.Changed());
}

// The writer's number is part of the name, so no two processes write the same value and a lost one
// can be traced to its writer.
std::string RaceName(int writer, int i)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "w%d_%d", writer, i);
    return buf;
}

// Repeats the name and adds a number derived from it, such as "w1_5=35", so a value stored under
// the wrong name is noticed.
std::string RaceText(int writer, int i)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "w%d_%d=%d", writer, i, i * 7);
    return buf;
}

// Two child processes and this one write distinct values into one key at the
// same time, each writing its hive file once at the end or after every value;
// afterwards every value is there and the file parses.
class ConcurrentWriters : public Registry, public ::testing::WithParamInterface<bool> {};

TEST_P(ConcurrentWriters, InSeveralProcessesLoseNothing)
{
    constexpr int kWriters = 3;
    constexpr int kValuesEach = 200;
    const bool flushEach = GetParam();
    // Returns the number of failed calls, because a child cannot report through gtest. The key is
    // local to the lambda and is closed before a child reaches _exit, which writes what the child
    // still has waiting.
    auto writeAll = [flushEach](int writer) {
        int failures = 0;
        TRegistryKey key(HKEY_CURRENT_USER, "Software\\Race", KEY_ALL_ACCESS, true);
        for (int i = 0; i < kValuesEach; ++i) {
            if (key.SetString(RaceName(writer, i).c_str(), RaceText(writer, i)) != ERROR_SUCCESS)
                ++failures;
            if (flushEach && RegFlushKey(key.GetHandle()) != ERROR_SUCCESS)
                ++failures;
        }
        return failures;
    };
    std::vector<pid_t> children;
    // Starts writers 1 and 2 as children; this process then acts as writer 0, so all three
    // overlap.
    for (int writer = 1; writer < kWriters; ++writer) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            _exit(std::min(writeAll(writer), 100));
        children.push_back(pid);
    }
    EXPECT_EQ(writeAll(0), 0);
    // All children must have ended before the check, since a value still to be written would look
    // like a lost one.
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    auto checkAll = [] {
        TRegistryKey key(HKEY_CURRENT_USER, "Software\\Race");
        ASSERT_TRUE(key.IsOpen()) << RegLastErrorText();
        // 3 * 200 = 600 values. The count would reveal extra ones, and the loops below check each
        // name and its text.
        EXPECT_EQ(key.EnumValues().size(), size_t(kWriters * kValuesEach));
        for (int writer = 0; writer < kWriters; ++writer) {
            for (int i = 0; i < kValuesEach; ++i) {
                const std::string name = RaceName(writer, i);
                std::string text;
                ASSERT_TRUE(key.GetString(name.c_str(), text)) << name;
                EXPECT_EQ(text, RaceText(writer, i));
            }
        }
    };
    // First as this process sees the hive, with its own changes possibly still waiting, then from
    // the file after a flush.
    checkAll();
    FromDisk(checkAll);
    // No temporary files are left beside the hive.
    for (const auto& entry : fs::directory_iterator(testsupport::Home() + "/registry"))
        EXPECT_EQ(entry.path().filename().string().front() == '.', false) << entry.path();
}

INSTANTIATE_TEST_SUITE_P(Flushes, ConcurrentWriters, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "AfterEveryValue" : "AtTheEnd"); });

} // namespace

}  // namespace registry_test
