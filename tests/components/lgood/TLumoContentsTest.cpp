/*
 * Pins down a string class that holds its text in a narrow or a wide form and converts between the
 * two through the selected ANSI code page. The first tests fix which form a construction or a
 * mixed operation gives, the later ones cover editing, searching and the code page itself.
 * Expected bytes above 0x7F rest on code page 1252, which is state outside the objects: the last
 * test selects another page and has to put 1252 back.
 */
#include "components/lgood/TLumoContents.h"
#include "platform/win/codepage/CodePage.h"

#include <gtest/gtest.h>

namespace t_lumo_contents_test {

namespace {

TEST(TLumoContents, ConstructionAndBothForms)
{
    EXPECT_TRUE(TLumoContents().empty());
    EXPECT_EQ(TLumoContents(3, 'x').str(), "xxx");
    EXPECT_EQ(TLumoContents("abcdef", 3).str(), "abc");
    TLumoContents narrow("Caf\xE9");
    EXPECT_FALSE(narrow.is_wide());
    EXPECT_EQ(std::u16string(narrow.w_str()), u"Caf\u00E9");
    TLumoContents wide(u"Caf\u00E9 \u4E2D");
    EXPECT_TRUE(wide.is_wide());
    // Length counts characters, not bytes: three letters, the accented one, the space and the CJK
    // one make 6, while the UTF-8 form below takes 9 bytes.
    EXPECT_EQ(wide.length(), 6);
    EXPECT_STREQ(wide.c_str(), "Caf\xE9 ?");  // no place for the CJK character in 1252
    EXPECT_EQ(wide.utf8(), "Caf\xC3\xA9 \xE4\xB8\xAD");
}

TEST(TLumoContents, MixedOperationsGiveWideResultsAndCompareByCharacter)
{
    TLumoContents n("Caf\xE9");
    TLumoContents w(u"Caf\u00E9");
    EXPECT_TRUE(n == w);
    EXPECT_FALSE(n != w);
    TLumoContents sum = n + TLumoContents(u" \u20AC");
    EXPECT_TRUE(sum.is_wide());
    EXPECT_EQ(sum.wstr(), u"Caf\u00E9 \u20AC");
    TLumoContents nn = n + TLumoContents("!");
    EXPECT_FALSE(nn.is_wide());
    EXPECT_TRUE(TLumoContents("b") > TLumoContents("a"));
    EXPECT_TRUE(TLumoContents("\xE9") > TLumoContents("z"));  // bytes compare unsigned
    EXPECT_TRUE(TLumoContents(u"b") > TLumoContents("a"));
}

TEST(TLumoContents, EditingOperations)
{
    struct Case {
        TLumoContents (*op)();
        const char* expected;
    };
    // Positions past the end are no error: substr from 10 gives an empty text and insert at 99
    // appends. A count left out means up to the end.
    const Case cases[] = {
        {[] { return TLumoContents("hello world").substr(6); }, "world"},
        {[] { return TLumoContents("hello").substr(1, 3); }, "ell"},
        {[] { return TLumoContents("hello").substr(10, 3); }, ""},
        {[] { return TLumoContents("hello").insert(0, TLumoContents(">")); }, ">hello"},
        {[] { return TLumoContents("hello").insert(99, TLumoContents("!")); }, "hello!"},
        {[] { return TLumoContents("hello").remove(1, 3); }, "ho"},
        {[] { return TLumoContents("hello").remove(2); }, "he"},
        {[] { return TLumoContents("hello").replace(1, 4, TLumoContents("ELP")); }, "hELP"},
        {[] { return TLumoContents("ab").resize(4, u'*'); }, "ab**"},
        {[] { return TLumoContents("abcd").resize(1); }, "a"},
        {[] { return TLumoContents("  pad  ").strip(); }, "pad"},
        {[] { return TLumoContents("  pad  ").strip(TLumoContents::Leading); }, "pad  "},
        {[] { return TLumoContents("00120").strip(TLumoContents::Leading, u'0'); }, "120"},
        {[] { return TLumoContents("\xC9T\xC9").to_lower(); }, "\xE9t\xE9"},
        {[] { return TLumoContents("\xE9t\xE9").to_upper(); }, "\xC9T\xC9"},
    };
    for (const Case& c : cases) {
        TLumoContents r = c.op();
        EXPECT_EQ(r.narrow(), c.expected);
    }
    TLumoContents w(u"  \u00E9T\u00C9  ");
    // Both calls work on w itself, so the chain changes the original and its result need not be
    // kept.
    w.strip().to_lower();
    EXPECT_EQ(w.wstr(), u"\u00E9t\u00E9");
}

TEST(TLumoContents, FindAnswersMinusOneWhenAbsent)
{
    TLumoContents t("a,b,,c");
    EXPECT_EQ(t.find(','), 1);
    // The search starts at index 2, past the first comma, but the answer still counts from the
    // start of the text.
    EXPECT_EQ(t.find(',', 2), 3);
    EXPECT_EQ(t.find(TLumoContents(",,")), 3);
    EXPECT_EQ(t.find('x'), -1);
    EXPECT_EQ(t.find(',', 99), -1);
    EXPECT_EQ(TLumoContents(u"\u4E2D\u6587").find(u'\u6587'), 1);
    EXPECT_EQ(t.find(TLumoContents(u",c")), 4);
}

TEST(TLumoContents, FollowsTheSelectedAnsiCodePage)
{
    ASSERT_TRUE(SetACP(1251));
    TLumoContents cyr("\xC4\xE0");  // "Да" in Windows-1251
    EXPECT_EQ(cyr.wide(), u"\u0414\u0430");
    // Reached even if the check above fails, since EXPECT does not leave the test; otherwise later
    // tests would convert with 1251.
    SetACP(1252);
}

} // namespace

}  // namespace t_lumo_contents_test
