#include "designer/model/document/LabelFileLibrary.h"
#include "designer/ui/document/LabelFileDialogs.h"

#include "platform/win/codepage/CodePage.h"
#include "platform/win/registry/Registry.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>

namespace label_file_store_test {

namespace {

struct SplitCase {
    const char* name;
    std::u16string path;
    // The path up to the first '?'. It is expected in the refused cases too, so a bad version does
    // not stop the cut.
    std::u16string cut;
    // What the caller's variable holds before the call. Most cases that must leave it alone start
    // from 4, which a reset to -1 would show.
    int versionBefore;
    int versionAfter;
    bool ok;
};

// gtest finds this by argument lookup and prints the case name instead of the raw bytes of the
// struct.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitQuery : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitQuery, CutsAtTheQueryAndReadsOnlyTheVersionKey)
{
    const SplitCase& c = GetParam();
    std::u16string out = u"stale";
    int version = c.versionBefore;
    EXPECT_EQ(SplitLabelFileQuery(c.path, out, &version), c.ok);
    EXPECT_EQ(out, c.cut);
    EXPECT_EQ(version, c.versionAfter);
    // Without a version address only the cut is made.
    std::u16string bare;
    // True even for "?v=abc", which the call above refuses: with no address the number is not
    // judged.
    EXPECT_TRUE(SplitLabelFileQuery(c.path, bare, nullptr));
    EXPECT_EQ(bare, c.cut);
}

// The key counts only as a whole, at the start of the query or after '&', so "?rev=3" and
// "?x=av=3" leave 4 in place. Digits are read up to the next '&': "?v=12&x=1" gives 12.
// "a?b.lbl?v=2" is cut at its first mark, which leaves the query "b.lbl?v=2" with no such key, and
// the version stays -1. 2147483647 still fits an int; 99999999999 does not and is refused with the
// old value kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitQuery,
    ::testing::Values(
        SplitCase{"NoQuery", u"http://s/a.lbl", u"http://s/a.lbl", -1, -1, true},
        SplitCase{"Version", u"http://s/a.lbl?v=3", u"http://s/a.lbl", -1, 3, true},
        SplitCase{"AfterOtherKeys", u"http://s/a.lbl?user=x&v=3", u"http://s/a.lbl", -1, 3, true},
        SplitCase{"LeadingDigits", u"http://s/a.lbl?v=12&x=1", u"http://s/a.lbl", -1, 12, true},
        SplitCase{"InsideAnotherKey", u"http://s/a.lbl?rev=3", u"http://s/a.lbl", 4, 4, true},
        SplitCase{"InsideAValue", u"http://s/a.lbl?x=av=3", u"http://s/a.lbl", 4, 4, true},
        SplitCase{"OtherKeysOnly", u"http://s/a.lbl?x=1", u"http://s/a.lbl", 4, 4, true},
        SplitCase{"FirstQuestionMark", u"http://s/a?b.lbl?v=2", u"http://s/a", -1, -1, true},
        SplitCase{"EmptyQuery", u"http://s/a.lbl?", u"http://s/a.lbl", 4, 4, true},
        SplitCase{"NotANumber", u"http://s/a.lbl?v=abc", u"http://s/a.lbl", 4, 4, false},
        SplitCase{"NoValue", u"http://s/a.lbl?v=", u"http://s/a.lbl", 4, 4, false},
        SplitCase{"TooLarge", u"http://s/a.lbl?v=99999999999", u"http://s/a.lbl", 4, 4, false},
        SplitCase{"Largest", u"http://s/a.lbl?v=2147483647", u"http://s/a.lbl", 4, INT_MAX, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StorePath, SchemeAnywhereInAnyCase)
{
    struct Case { const char* path; bool store; } cases[] = {
        {"http://s/a.lbl", true}, {"HTTP://S/A.LBL", true}, {"Http://s", true}, {"see http://s", true},
        {"/labels/http/a.lbl", false}, {"C:\\http\\a.lbl", false}, {"https://s/a.lbl", false}, {"", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(IsUrlPath(TLumoContents(c.path)), c.store) << c.path;
        EXPECT_EQ(IsUrlPath(TLumoContents(Utf8ToWide(c.path))), c.store) << c.path;
        EXPECT_EQ(IsUrlPathString(c.path), c.store) << c.path;
    }
}

class StoreBinding : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = testsupport::HomePath("store");
        TRegistryKey key(HKEY_CURRENT_USER, lopen::StoreKey, KEY_ALL_ACCESS, true);
        ASSERT_EQ(key.SetString(lopen::StoreFolderValue, store), ERROR_SUCCESS);
        for (int v : {1, 2, 3}) {
            std::string bytes = std::to_string(v);
            bytes.insert(bytes.begin(), 'v');
            testsupport::WriteFile(store + "/shop/price.lbl/" + std::to_string(v), bytes);
        }
    }
    void TearDown() override { ReleaseLabelFileLibrary(); }
    std::string store;
};

TEST_F(StoreBinding, TheQueryChoosesTheVersionAndIsNotPassedOn)
{
    std::u16string local;
    int mode = LabelFileOpen;
    int version = -1;
    ASSERT_EQ(OpenLabelFile(u"http://shop/price.lbl?user=x&v=2", local, mode, &version), 0);
    EXPECT_EQ(version, 2);
    EXPECT_EQ(testsupport::ReadFile(WideToUtf8(local)), "v2");
    EXPECT_EQ(local.find(u'?'), std::u16string::npos);

    // A query without the key fetches the caller's version.
    version = 1;
    ASSERT_EQ(OpenLabelFile(u"http://shop/price.lbl?rev=2", local, mode, &version), 0);
    EXPECT_EQ(testsupport::ReadFile(WideToUtf8(local)), "v1");

    // Without a version address the current one.
    ASSERT_EQ(OpenLabelFile(u"http://shop/price.lbl?v=1", local, mode, nullptr), 0);
    // The newest of the three versions, although the query says v=1: without an address that
    // number is dropped.
    EXPECT_EQ(testsupport::ReadFile(WideToUtf8(local)), "v3");
}

// In name-only mode a local name comes back but the version is not written, not even when the
// query carries one. 17 is no version of the store, so a value taken from there would show.
TEST_F(StoreBinding, NoVersionAnswerKeepsTheCallersValue)
{
    std::u16string local;
    int mode = LabelFileLocalNameOnly;
    int version = 17;
    ASSERT_EQ(OpenLabelFile(u"http://shop/price.lbl", local, mode, &version), 0);
    EXPECT_EQ(version, 17);
    EXPECT_FALSE(local.empty());
    version = 17;
    ASSERT_EQ(OpenLabelFile(u"http://shop/price.lbl?v=2", local, mode, &version), 0);
    EXPECT_EQ(version, 17);
}

TEST_F(StoreBinding, AVersionThatIsNoNumberIsRefusedWithItsName)
{
    std::u16string local = u"stale";
    int mode = LabelFileOpen;
    int version = -1;
    EXPECT_EQ(OpenLabelFile(u"http://shop/price.lbl?v=latest", local, mode, &version), LabelFileErrorBadVersion);
    EXPECT_TRUE(local.empty());
    EXPECT_EQ(version, -1);
    std::string text;
    EXPECT_EQ(GetLabelFileLibraryError(text), LabelFileErrorBadVersion);
    EXPECT_NE(text.find("http://shop/price.lbl?v=latest"), std::string::npos) << text;
}

// The name-only open gives the place to edit; saving then stores those bytes as the next number, 3
// + 1 = 4, and a later open without a version finds it.
TEST_F(StoreBinding, SavingBackAddsAVersionThatOpensNext)
{
    std::u16string local;
    int mode = LabelFileLocalNameOnly;
    ASSERT_EQ(OpenLabelFile(u"http://shop/price.lbl", local, mode, nullptr), 0);
    testsupport::WriteFile(WideToUtf8(local), "edited");
    EXPECT_EQ(GetLabelFileAccess(1, TLumoContents("http://shop/price.lbl")), 0);
    ASSERT_EQ(SaveLabelFile(u"http://shop/price.lbl", local), 0);
    EXPECT_EQ(testsupport::ReadFile(store + "/shop/price.lbl/4"), "edited");
    mode = LabelFileReadOnly;
    int version = -1;
    ASSERT_EQ(OpenLabelFile(u"http://shop/price.lbl", local, mode, &version), 0);
    EXPECT_EQ(version, 4);
    EXPECT_EQ(CloseLabelFile(u"http://shop/price.lbl"), 0);
    // A single close was enough for the name, so a second one has to return nonzero.
    EXPECT_NE(CloseLabelFile(u"http://shop/price.lbl"), 0);
}

TEST_F(StoreBinding, ExistenceAndAccessOfEmptyAndMissingPaths)
{
    EXPECT_NE(LabelFileExists(u"http://shop/price.lbl"), 0);
    EXPECT_EQ(LabelFileExists(u"http://shop/other.lbl"), 0);
    EXPECT_EQ(LabelFileExists(u""), 0);
    // An empty path answers -1, apart from the not-found code that a named but absent file gets.
    EXPECT_EQ(GetLabelFileAccess(1, TLumoContents("")), -1);
    EXPECT_EQ(GetLabelFileAccess(1, TLumoContents("/no/such/folder/a.lbl")), LabelFileErrorNotFound);
}

TEST(LabelFileError, NoTextLeavesTheOutputAsItWas)
{
    std::u16string local;
    int mode = LabelFileLocalNameOnly;
    ASSERT_EQ(OpenLabelFile(u"/labels/a.lbl", local, mode, nullptr), 0);
    TLumoContents text("kept");
    EXPECT_EQ(GetLabelFileLibraryError(text), 0);
    EXPECT_EQ(text.utf8(), "kept");

    mode = LabelFileOpen;
    ASSERT_NE(OpenLabelFile(u"/no/such/a.lbl", local, mode, nullptr), 0);
    EXPECT_EQ(GetLabelFileLibraryError(text), LabelFileErrorNotFound);
    EXPECT_NE(text.utf8().find("/no/such/a.lbl"), std::string::npos);
}

TEST(LabelDialogs, TheBindingPassesTheBlockThrough)
{
    auto block = std::make_unique<FileDialogBlock>();
    std::memset(block.get(), 0, sizeof *block);
    block->Size = lopen::kFileDialogBlockSize;
    SetLabelFileLibrarySilent(true);
    EXPECT_NE(ShowLabelOpenDialog(*block), 0);
    const std::u16string chosen = u"/labels/a.lbl";
    // No terminator is copied: the block was zeroed above, so the character after the path is
    // already 0. With the library silent, the open call returns nonzero for an empty Result and 0
    // for a filled one.
    std::copy(chosen.begin(), chosen.end(), block->Result);
    EXPECT_EQ(ShowLabelOpenDialog(*block), 0);
    EXPECT_EQ(ShowLabelSaveDialog(*block), 0);
    // Result is still filled here, so only the size can cause the refusal.
    block->Size = 0;
    EXPECT_EQ(ShowLabelSaveDialog(*block), lopen::ErrorBadBlock);
    ReleaseLabelFileLibrary();
}

} // namespace

}  // namespace label_file_store_test
