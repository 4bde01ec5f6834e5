/*
 * Checks how the setup.ini of a folder becomes the texts, positions, fonts and colours of the
 * about box and the splash screen. The colour cases feed ParseAboutColor directly. The other tests
 * build a TCustomizableAboutData on a folder, load a section and look at its fields, with
 * ExpectDefaults as the shared picture of an object that took nothing from the file. A load starts
 * again from the defaults, so values of one section must not survive loading the other. The last
 * test reads the shipped folder instead of a setup.ini written by the test.
 */
#include "downloader/TCustomizableAboutData.h"
#include "tests/downloader/DownloaderTestSupport.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <string>

namespace t_customizable_about_data_test {

// ---------------------------------------------------------------- colours

struct ColourCase {
    const char* text;
    // A COLORREF keeps red in its lowest byte, then green, then blue, so the numbers look reversed
    // against the text: $0000FF is expected as 0xFF0000.
    COLORREF expected;
};
class AboutColour : public ::testing::TestWithParam<ColourCase> {};

// One leading $ may be there or not; then two digits each give red, green and blue. $12345 splits
// into 12, 34 and 5, which makes 18, 52 and 5. $FFF leaves nothing for blue, and one unreadable
// part turns the whole colour black, even though its red part is good.
TEST_P(AboutColour, RedGreenBlueFromTwoDigitsEach)
{
    EXPECT_EQ(ParseAboutColor(QString::fromUtf8(GetParam().text)), GetParam().expected);
}

// A second $ is not dropped, so it spoils the red part, and the full-width letter in the last case
// must not count as a hexadecimal digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, AboutColour,
    ::testing::Values(ColourCase{"$FF0000", 255}, ColourCase{"00FF00", 0xFF00}, ColourCase{"$0000FF", 0xFF0000},
                      ColourCase{"$EEEEEE", 0xEEEEEE}, ColourCase{"$ffffff", 0xFFFFFF},
                      // Too short: the missing part makes it black.
                      ColourCase{"$FFF", 0}, ColourCase{"$12345", 18 + 256 * 52 + 65536 * 5}, ColourCase{"", 0},
                      ColourCase{"$", 0},
                      // Characters after the sixth are ignored.
                      ColourCase{"$123456zz", 0x563412}, ColourCase{"$1234567890abcdef", 0x563412},
                      // Not hexadecimal.
                      ColourCase{"$GG0000", 0}, ColourCase{"$00 000", 0}, ColourCase{"$-10000", 0},
                      ColourCase{"$$FF0000", 0}, ColourCase{"$Ｆ00000", 0}));

// ---------------------------------------------------------------- the data

namespace {

class AboutData : public ::testing::Test {
protected:
    void SetUp() override
    {
        dltest::App();
        // Chopping the x leaves the path of the program folder with its slash, which Write needs
        // because it appends setup.ini directly.
        folder = QString::fromStdString(testsupport::HomePath("program/x")).chopped(1);
    }
    void Write(const std::string& text) { testsupport::WriteFile(folder.toStdString() + "setup.ini", text); }

    QString folder; // with a trailing delimiter
};

// FolderPath is left out because it depends on the test. A default that changes in the class has
// to change here too, or every test that expects an untouched object fails.
void ExpectDefaults(const TCustomizableAboutData& d)
{
    EXPECT_EQ(d.IniFileName, QStringLiteral("setup.ini"));
    EXPECT_EQ(d.WindowTitle, QString());
    EXPECT_EQ(d.BitmapFileName, QStringLiteral("About.bmp"));
    EXPECT_EQ(d.AdditionalSpaceBottom, 0);
    EXPECT_EQ(d.AdditionalSpaceLeft, 0);
    EXPECT_EQ(d.AdditionalSpaceTop, 0);
    EXPECT_EQ(d.AdditionalSpaceRight, 0);
    EXPECT_EQ(d.AdditionalSpaceColor, QStringLiteral("$EEEEEE"));
    EXPECT_EQ(d.WWWLinkTop, 10);
    EXPECT_EQ(d.WWWLinkLeft, 10);
    EXPECT_FALSE(d.WWWLinkBold || d.WWWLinkItalic || d.WWWLinkUnderline);
    EXPECT_EQ(d.WWWLinkSize, 10);
    EXPECT_EQ(d.WWWLinkColor, QStringLiteral("$FFFFFF"));
    EXPECT_EQ(d.WWWLinkContent, QStringLiteral("Url Link"));
    EXPECT_EQ(d.WWWLinkFont, QStringLiteral("Arial"));
    EXPECT_EQ(d.WWWLink, QStringLiteral("www.example.com"));
    EXPECT_EQ(d.ApplicationNameTop, 40);
    EXPECT_EQ(d.ApplicationNameLeft, 10);
    EXPECT_FALSE(d.ApplicationNameBold || d.ApplicationNameItalic || d.ApplicationNameUnderline);
    EXPECT_EQ(d.ApplicationNameSize, 10);
    EXPECT_EQ(d.ApplicationNameColor, QStringLiteral("$FFFFFF"));
    EXPECT_EQ(d.ApplicationNameContent, QStringLiteral("Application Name"));
    EXPECT_EQ(d.ApplicationNameFont, QStringLiteral("Arial"));
    EXPECT_EQ(d.ApplicationNameWidth, 200);
    EXPECT_EQ(d.VersionTop, 80);
    EXPECT_EQ(d.VersionLeft, 10);
    EXPECT_FALSE(d.VersionBold || d.VersionItalic || d.VersionUnderline);
    EXPECT_EQ(d.VersionSize, 10);
    EXPECT_EQ(d.VersionColor, QStringLiteral("$FFFFFF"));
    EXPECT_EQ(d.VersionContent, QStringLiteral("1.0.0.0"));
    EXPECT_EQ(d.VersionFont, QStringLiteral("Arial"));
    EXPECT_EQ(d.VersionWidth, 150);
    EXPECT_EQ(d.TextTop, 120);
    EXPECT_EQ(d.TextLeft, 10);
    EXPECT_FALSE(d.TextBold || d.TextItalic || d.TextUnderline);
    EXPECT_EQ(d.TextSize, 10);
    EXPECT_EQ(d.TextColor, QStringLiteral("$FFFFFF"));
    EXPECT_EQ(d.TextContent, QStringLiteral("Sample text"));
    EXPECT_EQ(d.TextFont, QStringLiteral("Arial"));
    EXPECT_EQ(d.TextWidth, 200);
}

} // namespace

TEST_F(AboutData, DefaultsAndAMissingFile)
{
    TCustomizableAboutData d(folder);
    EXPECT_EQ(d.FolderPath, folder);
    ExpectDefaults(d);
    // Without this change the next check would pass even if Load left the fields as they were.
    d.TextContent = QStringLiteral("changed");
    // With no setup.ini Load answers true; the tests that load About from an existing file expect
    // false.
    EXPECT_TRUE(d.Load(QStringLiteral("About")));
    ExpectDefaults(d);
    d.LoadSplash();
    ExpectDefaults(d);
}

TEST_F(AboutData, AboutAndSplashAreReadEachFromItsOwnSection)
{
    // TextContent is the one key both sections have. Every other key stands in one section, so it
    // shows whether a value leaks from one load into the next. VersionItalic=-1 covers a true
    // value other than 1.
    Write("[About]\n"
          "WindowTitle=About the downloader\n"
          "TextContent=Licensed to Example Ltd.\n"
          "TextBold=1\n"
          "TextColor=$102030\n"
          "AdditionalSpaceLeft=12\n"
          "WWWLink=www.kavex.example\n"
          "[Splash]\n"
          "TextContent=\n"
          "VersionItalic=-1\n"
          "VersionTop=5\n");
    TCustomizableAboutData d(folder);
    EXPECT_FALSE(d.Load(QStringLiteral("About")));
    EXPECT_EQ(d.WindowTitle, QStringLiteral("About the downloader"));
    EXPECT_EQ(d.TextContent, QStringLiteral("Licensed to Example Ltd."));
    EXPECT_TRUE(d.TextBold);
    // $102030 is red 0x10, green 0x20 and blue 0x30, which as a COLORREF reads 0x302010.
    EXPECT_EQ(ParseAboutColor(d.TextColor), COLORREF(0x302010));
    EXPECT_EQ(d.AdditionalSpaceLeft, 12);
    EXPECT_EQ(d.WWWLink, QStringLiteral("www.kavex.example"));
    EXPECT_FALSE(d.VersionItalic);
    EXPECT_EQ(d.VersionTop, 80);

    // The same object is loaded again: fields that Splash does not name must return to their
    // defaults instead of keeping what About gave them.
    d.LoadSplash();
    // An empty content hides its element: it is read as empty, not as the default.
    EXPECT_EQ(d.TextContent, QString());
    EXPECT_TRUE(d.VersionItalic);
    EXPECT_EQ(d.VersionTop, 5);
    EXPECT_EQ(d.WindowTitle, QString());
    EXPECT_FALSE(d.TextBold);
    EXPECT_EQ(d.AdditionalSpaceLeft, 0);
    EXPECT_EQ(d.WWWLink, QStringLiteral("www.example.com"));

    d.LoadAbout();
    EXPECT_EQ(d.TextContent, QStringLiteral("Licensed to Example Ltd."));
    EXPECT_FALSE(d.VersionItalic);
}

TEST_F(AboutData, AFileWithOnlyAnAboutSectionGivesTheSplashAllDefaults)
{
    Write("[About]\nTextContent=About only\nVersionSize=20\n");
    TCustomizableAboutData d(folder);
    d.LoadSplash();
    ExpectDefaults(d);
    // Finding the About values now proves that the file was readable, so the defaults seen before
    // did not come from a failed read.
    d.LoadAbout();
    EXPECT_EQ(d.TextContent, QStringLiteral("About only"));
    EXPECT_EQ(d.VersionSize, 20);
}

TEST_F(AboutData, TheFolderMayLackItsDelimiter)
{
    Write("[About]\nTextContent=found\n");
    // The folder comes without its slash here; the file is found only if the class puts a
    // delimiter between folder and name.
    TCustomizableAboutData d(folder.chopped(1));
    d.LoadAbout();
    EXPECT_EQ(d.TextContent, QStringLiteral("found"));
}

// Bad numbers and sizes keep the defaults; bad colours stay texts that
// make black.
struct BadValueCase {
    const char* line;
};
// Takes the folder and Write from AboutData and adds the parameter, so that each bad line gets a
// fresh fixture.
class AboutBadValue : public AboutData, public ::testing::WithParamInterface<BadValueCase> {};

TEST_P(AboutBadValue, KeepsTheDefault)
{
    Write(std::string("[About]\n") + GetParam().line + "\n");
    TCustomizableAboutData d(folder);
    d.LoadAbout();
    ExpectDefaults(d);
}

// A number must be good as a whole: 12pt is not cut to 12, 0x10 is not read as 16 and +5 is
// refused for its sign. Zero and 100000 are refused as sizes, and 40000 as a position. An empty
// number keeps the default, unlike an empty content, which is read as empty.
INSTANTIATE_TEST_SUITE_P(Cases, AboutBadValue,
                         ::testing::Values(BadValueCase{"TextSize=abc"}, BadValueCase{"TextSize=0"},
                                           BadValueCase{"TextSize=-12"}, BadValueCase{"TextSize=100000"},
                                           BadValueCase{"TextSize=12pt"}, BadValueCase{"TextWidth=-5"},
                                           BadValueCase{"TextWidth=99999999999999999999"},
                                           BadValueCase{"AdditionalSpaceTop=-1"},
                                           BadValueCase{"AdditionalSpaceRight=1e3"}, BadValueCase{"VersionTop=40000"},
                                           BadValueCase{"TextBold=yes"}, BadValueCase{"WWWLinkSize="},
                                           BadValueCase{"TextTop=+5"}, BadValueCase{"TextTop=0x10"}));

TEST_F(AboutData, BadColoursMakeBlack)
{
    Write("[About]\nAdditionalSpaceColor=white\nTextColor=$FFF\nVersionColor=\n");
    TCustomizableAboutData d(folder);
    d.LoadAbout();
    EXPECT_EQ(ParseAboutColor(d.AdditionalSpaceColor), COLORREF(0));
    EXPECT_EQ(ParseAboutColor(d.TextColor), COLORREF(0));
    EXPECT_EQ(ParseAboutColor(d.VersionColor), COLORREF(0));
    // This key is not in the file, so its default $FFFFFF must still give white next to the three
    // black ones.
    EXPECT_EQ(ParseAboutColor(d.ApplicationNameColor), COLORREF(0xFFFFFF));
}

TEST_F(AboutData, LongValuesAndOtherEncodingsAreReadWhole)
{
    const std::string address(100000, 'w');
    // The same word stands once in Latin-1 bytes and once in UTF-8, so one encoding for the whole
    // file could not read both. The literals are split before the e because it would otherwise be
    // taken as another digit of the hexadecimal escape.
    Write("[About]\nWWWLink=" + address + "\nTextContent=Gr\xFC\xDF" "e\nVersionContent=Gr\xC3\xBC\xC3\x9F" "e\n");
    TCustomizableAboutData d(folder);
    d.LoadAbout();
    EXPECT_EQ(d.WWWLink.size(), 100000);
    EXPECT_EQ(d.TextContent, QStringLiteral("Grüße"));
    EXPECT_EQ(d.VersionContent, QStringLiteral("Grüße"));
}

TEST_F(AboutData, TheShippedFileBrandsTheDownloader)
{
    // ShippedFolder has no trailing delimiter, so this load also depends on the class adding one.
    TCustomizableAboutData d(dltest::ShippedFolder());
    EXPECT_FALSE(d.Load(QStringLiteral("About")));
    EXPECT_EQ(d.ApplicationNameContent, QStringLiteral("KavexDesigner Fonts and Graphics Downloader"));
    d.LoadSplash();
    EXPECT_EQ(d.ApplicationNameContent, QStringLiteral("KavexDesigner Fonts and Graphics Downloader"));
    // The downloader's colours are red, green, blue.
    EXPECT_EQ(ParseAboutColor(d.AdditionalSpaceColor), COLORREF(0x804020));
}

}  // namespace t_customizable_about_data_test
