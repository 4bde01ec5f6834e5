/*
 * Runs the store functions against a store kept in the test's own home folder, and the dialog
 * functions against a block filled by hand with no dialog shown. The store fixture names its
 * folder in the registry and writes numbered version files; its open helper then sends a path
 * through and hands back the result code, the granted mode, the version and the local name. A
 * failing call leaves a code and a text behind, which a later successful open clears, so the tests
 * read them straight after the failure. Both fixtures end with LOpenRelease, because open files
 * and the last error are kept between calls.
 */
#include "components/lopen/LOpen.h"
#include "components/lopen/LOpenInternal.h"

#include "platform/win/codepage/CodePage.h"
#include "platform/win/registry/Registry.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace l_open_store_test {

namespace {

namespace fs = std::filesystem;

std::u16string W(const std::string& s) { return Utf8ToWide(s); }

// Two calls are needed: with a null buffer the function returns the length of the text, with a
// buffer it fills it and returns the code. The one extra place is for the closing null and is cut
// off again. With no error the result is empty and the code 0.
std::u16string LastError(int* code = nullptr)
{
    std::u16string text(size_t(lopen::LGetLastError(nullptr)) + 1, u'\0');
    const int c = lopen::LGetLastError(text.data(), int(text.size()));
    if (code)
        *code = c;
    text.resize(text.size() - 1);
    return text;
}

// A store folder named in the registry, with "http://shop/labels/price.lbl"
// in versions 1 and 2.
class Store : public ::testing::Test {
protected:
    // The folder is set first because AddVersion builds its paths from it. A label is a folder in
    // the store and its versions are files named by number, here store/shop/labels/price.lbl/1 and
    // /2.
    void SetUp() override
    {
        store = testsupport::HomePath("store");
        SetStoreFolder(store);
        AddVersion("shop/labels/price.lbl", 1, "first");
        AddVersion("shop/labels/price.lbl", 2, "second");
    }
    void TearDown() override { lopen::LOpenRelease(); }

    static void SetStoreFolder(const std::string& folder)
    {
        TRegistryKey key(HKEY_CURRENT_USER, lopen::StoreKey, KEY_ALL_ACCESS, true);
        ASSERT_EQ(key.SetString(lopen::StoreFolderValue, folder), ERROR_SUCCESS);
    }
    void AddVersion(const std::string& file, int version, const std::string& bytes)
    {
        testsupport::WriteFile(store + "/" + file + "/" + std::to_string(version), bytes);
    }
    // A null version picks the call without one. The mode goes in as asked and comes back in
    // lastMode as granted, which may be less: edit turns to read-only where saving is not
    // possible.
    int Open(const std::u16string& path, int mode, int* version, std::u16string* local = nullptr)
    {
        // The buffer starts as "x", so an empty local name after a failure proves that the call
        // cleared it.
        char16_t buffer[lopen::LocalNameSize] = {u'x'};
        lastMode = mode;
        const int rc = version ? lopen::LumoFileOpenEx(path.c_str(), buffer, &lastMode, version)
                               : lopen::LumoFileOpen(path.c_str(), buffer, &lastMode);
        if (local)
            *local = buffer;
        return rc;
    }

    std::string store;
    int lastMode = 0;
};

TEST_F(Store, OpensTheCurrentOrTheAskedVersionIntoTheLocalCopy)
{
    // Asking for the current version must write the number found, 2, back into version. The three
    // cases share one local path, so the copy has to be replaced each time: second, then first,
    // then second.
    struct Case { int version; int opened; const char* bytes; } cases[] = {
        {lopen::CurrentVersion, 2, "second"}, {1, 1, "first"}, {2, 2, "second"}};
    for (const Case& c : cases) {
        int version = c.version;
        std::u16string local;
        ASSERT_EQ(Open(u"HTTP://shop/labels/price.lbl", lopen::ModeEdit, &version, &local), 0) << c.version;
        EXPECT_EQ(version, c.opened);
        EXPECT_EQ(lastMode, lopen::ModeEdit);
        EXPECT_EQ(testsupport::ReadFile(WideToUtf8(local)), c.bytes);
        EXPECT_EQ(local, W(testsupport::HomePath("lopen/local/shop/labels/price.lbl")));
    }
    std::u16string local;
    ASSERT_EQ(Open(u"http://shop/labels/price.lbl", lopen::ModeReadOnly, nullptr, &local), 0);
    EXPECT_EQ(lastMode, lopen::ModeReadOnly);
    EXPECT_EQ(testsupport::ReadFile(WideToUtf8(local)), "second");
}

TEST_F(Store, LocalNameOnlyFetchesNothingAndNoVersionApplies)
{
    // The 5 is there to be overwritten. This mode just works out a local name, so the label need
    // not be in the store.
    int version = 5;
    std::u16string local;
    ASSERT_EQ(Open(u"http://shop/new/label.lbl", lopen::ModeLocalName, &version, &local), 0);
    EXPECT_EQ(version, lopen::NoVersion);
    EXPECT_EQ(local, W(testsupport::HomePath("lopen/local/shop/new/label.lbl")));
    EXPECT_FALSE(fs::exists(WideToUtf8(local)));
}

struct StoreFailure {
    const char* name;
    std::u16string path;
    int version;
    int code;
    const char* mentioned;  // a piece the error text must hold
};

// GoogleTest finds this by argument lookup and shows the case name in reports; without it the
// struct is printed as raw bytes.
void PrintTo(const StoreFailure& c, std::ostream* os) { *os << c.name; }

class StoreOpenFailure : public Store, public ::testing::WithParamInterface<StoreFailure> {};

// The open call and the last error must give the same code. Not even the lopen/local folder may
// appear, so the checks have to come before anything is written.
TEST_P(StoreOpenFailure, NamesTheFileAndFetchesNothing)
{
    const StoreFailure& c = GetParam();
    int version = c.version;
    std::u16string local;
    EXPECT_EQ(Open(c.path, lopen::ModeEdit, &version, &local), c.code);
    EXPECT_TRUE(local.empty());
    int code = 0;
    const std::string text = WideToUtf8(LastError(&code));
    EXPECT_EQ(code, c.code);
    EXPECT_NE(text.find(c.mentioned), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(testsupport::HomePath("lopen/local")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoreOpenFailure,
    ::testing::Values(
        StoreFailure{"UnknownFile", u"http://shop/labels/none.lbl", -1, lopen::ErrorNotFound, "none.lbl"},
        StoreFailure{"MissingVersion", u"http://shop/labels/price.lbl", 7, lopen::ErrorNoVersion, "Version 7"},
        StoreFailure{"VersionZero", u"http://shop/labels/price.lbl", 0, lopen::ErrorNoVersion, "price.lbl"},
        StoreFailure{"NegativeVersion", u"http://shop/labels/price.lbl", -5, lopen::ErrorBadVersion, "-5"},
        StoreFailure{"EscapesTheStore", u"http://shop/../../etc/passwd", -1, lopen::ErrorBadStorePath, "passwd"},
        StoreFailure{"NoFileName", u"http://shop", -1, lopen::ErrorBadStorePath, "shop"},
        StoreFailure{"EmptyPart", u"http://shop//a.lbl", -1, lopen::ErrorBadStorePath, "a.lbl"},
        StoreFailure{"TooLong", u"http://shop/" + std::u16string(lopen::MaxName, u'a'), -1, lopen::ErrorNameTooLong, "aaaa"},
        StoreFailure{"Empty", u"", -1, lopen::ErrorEmptyName, "No label"}),
    [](const auto& info) { return std::string(info.param.name); });

// No folder named in the registry and a named folder that is not there are different errors. The
// first is refused even for ModeLocalName, which fetches nothing.
TEST_F(Store, WithoutAStoreFolderAStorePathIsRefusedClearly)
{
    TRegistryKey key(HKEY_CURRENT_USER, lopen::StoreKey, KEY_ALL_ACCESS, true);
    ASSERT_EQ(key.DeleteValue(lopen::StoreFolderValue), ERROR_SUCCESS);
    int version = -1;
    EXPECT_EQ(Open(u"http://shop/labels/price.lbl", lopen::ModeLocalName, &version), lopen::ErrorNoStore);
    EXPECT_NE(WideToUtf8(LastError()).find("StoreFolder"), std::string::npos);

    SetStoreFolder(testsupport::HomePath("gone"));
    EXPECT_EQ(Open(u"http://shop/labels/price.lbl", lopen::ModeEdit, &version), lopen::ErrorStoreMissing);
    EXPECT_NE(WideToUtf8(LastError()).find("gone"), std::string::npos);
}

TEST_F(Store, VersionFilesOtherThanNumbersAreIgnored)
{
    // Read loosely, 07 would be 7, 3.bak would be 3, and 1234567890 still fits a 32-bit int, so
    // each of the three would beat version 2 as the newest. The folder named 9 must not count
    // either, since a version is a plain file.
    for (const char* name : {"07", "3.bak", "x", "1234567890"})
        testsupport::WriteFile(store + "/shop/labels/price.lbl/" + name, "junk");
    fs::create_directories(store + "/shop/labels/price.lbl/9");
    int version = -1;
    std::u16string local;
    ASSERT_EQ(Open(u"http://shop/labels/price.lbl", lopen::ModeEdit, &version, &local), 0);
    EXPECT_EQ(version, 2);
    EXPECT_EQ(testsupport::ReadFile(WideToUtf8(local)), "second");
}

TEST_F(Store, SavingAddsTheNextVersionAndAFailureChangesNothing)
{
    const std::string local = testsupport::HomePath("work/price.lbl");
    testsupport::WriteFile(local, "third");
    // The ?v=1 does not choose the version to write: a save takes the newest number plus one, 2 +
    // 1 = 3, and file 2 keeps its bytes.
    ASSERT_EQ(lopen::LumoFileSave(u"http://shop/labels/price.lbl?v=1", W(local).c_str()), 0);
    EXPECT_EQ(testsupport::ReadFile(store + "/shop/labels/price.lbl/3"), "third");
    EXPECT_EQ(testsupport::ReadFile(store + "/shop/labels/price.lbl/2"), "second");
    int version = -1;
    ASSERT_EQ(Open(u"http://shop/labels/price.lbl", lopen::ModeReadOnly, &version), 0);
    EXPECT_EQ(version, 3);

    // A new store file starts at version 1.
    ASSERT_EQ(lopen::LumoFileSave(u"http://shop/new/a.lbl", W(local).c_str()), 0);
    EXPECT_EQ(testsupport::ReadFile(store + "/shop/new/a.lbl/1"), "third");

    // A missing local copy: an error naming it, and no new version.
    EXPECT_EQ(lopen::LumoFileSave(u"http://shop/labels/price.lbl", u"/no/such/copy.lbl"), lopen::ErrorNotFound);
    EXPECT_NE(WideToUtf8(LastError()).find("/no/such/copy.lbl"), std::string::npos);
    EXPECT_FALSE(fs::exists(store + "/shop/labels/price.lbl/4"));
    EXPECT_EQ(lopen::LumoFileSave(u"", W(local).c_str()), lopen::ErrorEmptyName);
    EXPECT_EQ(lopen::LumoFileSave(u"http://shop/../x.lbl", W(local).c_str()), lopen::ErrorBadStorePath);
}

TEST_F(Store, ExistsAndAccess)
{
    EXPECT_NE(lopen::LumoFileExists(u"http://shop/labels/price.lbl"), 0);
    // Existence is asked of the label, not the version: ?v=9 gets a yes though just 1 and 2 are
    // there.
    EXPECT_NE(lopen::LumoFileExists(u"http://shop/labels/price.lbl?v=9"), 0);
    EXPECT_EQ(lopen::LumoFileExists(u"http://shop/labels/none.lbl"), 0);
    EXPECT_EQ(lopen::LumoFileExists(u""), 0);
    EXPECT_EQ(lopen::LumoFileExists(nullptr), 0);
    const std::string localFile = testsupport::HomePath("a.lbl");
    testsupport::WriteFile(localFile, "x");
    EXPECT_NE(lopen::LumoFileExists(W(localFile).c_str()), 0);
    EXPECT_EQ(lopen::LumoFileExists(u"/no/such/a.lbl"), 0);

    EXPECT_EQ(lopen::LumoGetAccess(u"http://shop/labels/price.lbl", 1), 0);
    // A store path in a folder not yet made is writable, since a save creates the folders, as with
    // shop/new/a.lbl above. For a local path a missing folder is an error.
    EXPECT_EQ(lopen::LumoGetAccess(u"http://shop/brand/new.lbl", 1), 0);
    EXPECT_EQ(lopen::LumoGetAccess(u"/no/such/folder/a.lbl", 1), lopen::ErrorNotFound);
    EXPECT_NE(WideToUtf8(LastError()).find("/no/such/folder/a.lbl"), std::string::npos);
    if (geteuid() != 0) {  // the superuser may write anywhere
        // Versions are new files in the label's folder, so taking write permission from that
        // folder blocks saving while reading still works. The open succeeds, with ModeEdit lowered
        // to ModeReadOnly.
        ASSERT_EQ(chmod((store + "/shop/labels/price.lbl").c_str(), 0555), 0);
        EXPECT_EQ(lopen::LumoGetAccess(u"http://shop/labels/price.lbl", 1), lopen::ErrorAccess);
        const std::string local = testsupport::HomePath("work/p.lbl");
        testsupport::WriteFile(local, "x");
        EXPECT_EQ(lopen::LumoFileSave(u"http://shop/labels/price.lbl", W(local).c_str()), lopen::ErrorAccess);
        int version = -1;
        ASSERT_EQ(Open(u"http://shop/labels/price.lbl", lopen::ModeEdit, &version), 0);
        EXPECT_EQ(lastMode, lopen::ModeReadOnly);
        chmod((store + "/shop/labels/price.lbl").c_str(), 0755);
    }
}

TEST_F(Store, CloseLetsGoOfOpenedFilesOnly)
{
    int version = -1;
    ASSERT_EQ(Open(u"http://shop/labels/price.lbl", lopen::ModeEdit, &version), 0);
    // The file was opened without a version, yet the name with ?v=2 closes it. The second close
    // then finds nothing open.
    EXPECT_EQ(lopen::LumoFileClose(u"http://shop/labels/price.lbl?v=2", u""), 0);
    EXPECT_EQ(lopen::LumoFileClose(u"http://shop/labels/price.lbl", u""), lopen::ErrorNotOpen);
    EXPECT_EQ(lopen::LumoFileClose(nullptr, u""), lopen::ErrorNotOpen);
}

TEST_F(Store, LastErrorIsCutToTheBufferAndClearedBySuccess)
{
    int version = 9;
    ASSERT_NE(Open(u"http://shop/labels/price.lbl", lopen::ModeEdit, &version), 0);
    // The marks stand for old contents. A limit of 4 leaves room for three characters and the
    // closing null, so "Ver" remains.
    char16_t small[6] = {u'#', u'#', u'#', u'#', u'#', u'#'};
    EXPECT_EQ(lopen::LGetLastError(small, 4), lopen::ErrorNoVersion);
    EXPECT_EQ(std::u16string(small), u"Ver");
    version = -1;
    ASSERT_EQ(Open(u"http://shop/labels/price.lbl", lopen::ModeEdit, &version), 0);
    EXPECT_EQ(lopen::LGetLastError(nullptr), 0);
    EXPECT_EQ(lopen::LGetLastError(small, 6), 0);
}

// ---------------------------------------------------------------- dialog block

TEST(FileDialogBlockLayout, FieldsSitAtTheirByteOffsets)
{
    auto block = std::make_unique<lopen::FileDialogBlock>();
    std::memset(block.get(), 0, sizeof *block);
    block->Size = lopen::kFileDialogBlockSize;
    block->Owner = 0x11223344;
    block->Result[0] = u'R';
    block->Filter[0] = u'F';
    block->InitialFolder[0] = u'I';
    block->FileName[0] = u'N';
    block->DefaultExtension[0] = u'D';
    block->DefaultExtension[262] = u'E';
    block->Flags = 0x55667788;
    block->FilterIndex = 0x0A0B0C0D;
    const auto* bytes = reinterpret_cast<const unsigned char*>(block.get());
    auto int32At = [&](size_t at) {
        int32_t v;
        std::memcpy(&v, bytes + at, 4);
        return v;
    };
    auto charAt = [&](size_t at) {
        char16_t c;
        std::memcpy(&c, bytes + at, 2);
        return c;
    };
    // The gaps between offsets give the room for each array: 66066 - 530 = 65536 bytes, or 32768
    // characters, for Result, and 70162 - 66066 = 4096 bytes, or 2048 characters, for Filter.
    // DefaultExtension[262] sits at 71206 + 524 = 71730, right before Flags at 71732.
    EXPECT_EQ(sizeof *block, 71740u);
    EXPECT_EQ(int32At(0), 71740);
    EXPECT_EQ(int32At(4), 0x11223344);
    EXPECT_EQ(charAt(530), u'R');
    EXPECT_EQ(charAt(66066), u'F');
    EXPECT_EQ(charAt(70162), u'I');
    EXPECT_EQ(charAt(70684), u'N');
    EXPECT_EQ(charAt(71206), u'D');
    EXPECT_EQ(charAt(71206 + 2 * 262), u'E');
    EXPECT_EQ(int32At(71732), 0x55667788);
    EXPECT_EQ(int32At(71736), 0x0A0B0C0D);
    for (size_t at = 8; at < 530; ++at)
        ASSERT_EQ(bytes[at], 0) << at;
}

class DialogBlock : public ::testing::Test {
protected:
    // Also called by hand to get a fresh block. In silent mode the dialog calls take what already
    // stands in Result as the answer.
    void SetUp() override
    {
        block = std::make_unique<lopen::FileDialogBlock>();
        std::memset(block.get(), 0, sizeof *block);
        block->Size = lopen::kFileDialogBlockSize;
        lopen::LSetSilentMode(true);
    }
    void TearDown() override { lopen::LOpenRelease(); }
    // No closing null is added: the text ends because the rest of Result is zero, so a shorter
    // text put over a longer one keeps the old tail.
    void Put(const std::u16string& list)
    {
        std::copy(list.begin(), list.end(), block->Result);
    }
    std::unique_ptr<lopen::FileDialogBlock> block;
};

TEST_F(DialogBlock, WithoutADialogTheGivenAnswerIsChecked)
{
    EXPECT_EQ(lopen::LumoFileOpenDialog(block.get()), lopen::ErrorCancelled);
    Put(std::u16string(u"/labels/a.lbl"));
    EXPECT_EQ(lopen::LumoFileOpenDialog(block.get()), 0);
    EXPECT_EQ(block->FilterIndex, 1);
    EXPECT_EQ(lopen::LumoFileSaveDialog(block.get()), 0);

    block->Flags = lopen::DialogMultiSelect;
    // The length is given because the text holds nulls: 7 + 1 for the folder, 5 + 1 for each of
    // two names, and a last null that ends the list, 21 in all.
    Put(std::u16string(u"/labels\0a.lbl\0b.lbl\0\0", 21));
    EXPECT_EQ(lopen::LumoFileOpenDialog(block.get()), 0);
}

TEST_F(DialogBlock, UnendedTextsAndWrongSizesAreRefused)
{
    struct Case { const char* name; std::function<void(lopen::FileDialogBlock&)> spoil; const char* mentioned; };
    const Case cases[] = {
        {"size", [](auto& b) { b.Size = 71736; }, "71736"},
        {"result", [](auto& b) { std::fill(std::begin(b.Result), std::end(b.Result), u'a'); }, "result"},
        {"multi list", [](auto& b) {
             b.Flags = lopen::DialogMultiSelect;
             std::fill(std::begin(b.Result), std::end(b.Result), u'a');
             b.Result[3] = 0;
         }, "result"},
        {"multi end", [](auto& b) {
             b.Flags = lopen::DialogMultiSelect;
             std::fill(std::begin(b.Result), std::end(b.Result), u'a');
             // Nulls at 3, 7 and so on up to 32767 end each three-letter name, the last in the
             // final place, so no room is left for the empty name that closes the list.
             for (size_t i = 3; i < 32768; i += 4)
                 b.Result[i] = 0;
         }, "empty name"},
        {"filter", [](auto& b) { std::fill(std::begin(b.Filter), std::end(b.Filter), u'f'); }, "filter"},
        {"folder", [](auto& b) { std::fill(std::begin(b.InitialFolder), std::end(b.InitialFolder), u'f'); },
         "initial folder"},
        {"extension", [](auto& b) {
             std::fill(std::begin(b.DefaultExtension), std::end(b.DefaultExtension), u'e');
         }, "default extension"},
    };
    for (const Case& c : cases) {
        // A new zeroed block each time, so neither the damage nor the flags of one case reach the
        // next.
        SetUp();
        Put(std::u16string(u"/labels/a.lbl"));
        c.spoil(*block);
        EXPECT_EQ(lopen::LumoFileOpenDialog(block.get()), lopen::ErrorBadBlock) << c.name;
        EXPECT_NE(WideToUtf8(LastError()).find(c.mentioned), std::string::npos) << c.name;
    }
    EXPECT_EQ(lopen::LumoFileOpenDialog(nullptr), lopen::ErrorBadBlock);
}

TEST_F(DialogBlock, ChosenFilesAreWrittenAsOnePathOrAFolderAndNames)
{
    ASSERT_TRUE(lopen::WriteDialogResult(*block, {"/labels/a.lbl"}));
    EXPECT_EQ(std::u16string(block->Result, 14), std::u16string(u"/labels/a.lbl\0", 14));

    ASSERT_TRUE(lopen::WriteDialogResult(*block, {"/labels/a.lbl", "/labels/b.lbl"}));
    EXPECT_EQ(std::u16string(block->Result, 21), std::u16string(u"/labels\0a.lbl\0b.lbl\0\0", 21));
    block->Flags = lopen::DialogMultiSelect;
    EXPECT_EQ(lopen::LumoFileOpenDialog(block.get()), 0);

    // Names that do not fit leave the result as it was.
    const std::vector<std::string> many(4000, "/labels/" + std::string(10, 'n'));
    // 4000 names of 10 letters and a null need 44000 characters, more than the 32768 of Result,
    // and the earlier two-file list must still be there afterwards.
    EXPECT_FALSE(lopen::WriteDialogResult(*block, many));
    EXPECT_EQ(std::u16string(block->Result, 7), u"/labels");
    EXPECT_EQ(std::u16string(block->Result + 8), u"a.lbl");
    EXPECT_FALSE(lopen::WriteDialogResult(*block, {}));
}

} // namespace

}  // namespace l_open_store_test
