// Registered clipboard formats: one number per name, letter case ignored.
#include "platform/win/shell/ClipboardFormats.h"

#include <gtest/gtest.h>

#include <string>

namespace clipboard_formats_test {

TEST(ClipboardFormats, OneNumberPerNameWhateverItsCase)
{
    const UINT a = RegisterClipboardFormat("KavexDesigner6");
    EXPECT_GE(a, FirstRegisteredClipboardFormat);
    EXPECT_EQ(RegisterClipboardFormat("kavexdesigner6"), a);
    const UINT b = RegisterClipboardFormat("Another Format");
    EXPECT_NE(b, a);
    EXPECT_GE(b, FirstRegisteredClipboardFormat);

    char name[64];
    EXPECT_EQ(GetClipboardFormatName(a, name, sizeof name), 14);
    EXPECT_STREQ(name, "KavexDesigner6");  // as first registered
    char small[6];
    EXPECT_EQ(GetClipboardFormatName(a, small, sizeof small), 5);
    EXPECT_STREQ(small, "Kavex");
}

TEST(ClipboardFormats, EmptyNamesAndUnknownFormatsAreRefused)
{
    EXPECT_EQ(RegisterClipboardFormat(nullptr), 0u);
    EXPECT_EQ(RegisterClipboardFormat(""), 0u);
    char name[16] = "x";
    EXPECT_EQ(GetClipboardFormatName(1, name, sizeof name), 0);      // a standard format has no name here
    EXPECT_EQ(GetClipboardFormatName(0xFFFF, name, sizeof name), 0); // never handed out
    EXPECT_EQ(GetClipboardFormatName(RegisterClipboardFormat("F"), name, 0), 0);
}

}  // namespace clipboard_formats_test
