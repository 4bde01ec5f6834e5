/*
 * Checks the splash screen from settings text to rendered pixels. Settings are read from a
 * [Splash] section of an ini file, then turned into colours, font heights and rectangles by free
 * functions that need no window. TSplashDialog combines them: it looks up the picture, Prepare
 * fixes the layout for a screen size and resolution, and Render paints the result into an image.
 * The dialog tests depend on that order, and they find their pictures through a system directory
 * entry written to the current user's settings. Profile cache, settings entry and built-in module
 * table outlive a single call, so the tests reset or rewrite what they rely on.
 */
#include "designer/ui/shell/TSplashDialog.h"

#include "designer/model/services/StartupGlobals.h"
#include "designer/model/services/TLumoProfile.h"
#include "designer/model/services/Utilities.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/shell/Modules.h"
#include "tests/designer/SettingsTestSupport.h"
#include "tests/platform/framework/FrameworkTestSupport.h"
#include "tests/support/TestHome.h"

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace t_splash_dialog_test {

using testsupport::HomePath;
using testsupport::WriteFile;

namespace {

// Goes through a real file, so line splitting and section lookup are covered along with the value
// parsing.
TSplashSettings ReadFromText(const std::string& body)
{
    std::string path = HomePath("setup.ini");
    WriteFile(path, body);
    // Every call rewrites the same setup.ini, so a cached copy has to go before the read;
    // otherwise a test that loops over several texts could get the values of the previous one. The
    // second drop keeps this text from reaching later readers.
    DropProfileCache();
    TSplashSettings s = ReadSplashSettingsFrom(path);
    DropProfileCache();
    return s;
}

} // namespace

TEST(SplashSettings, MissingFileOrSectionKeepsEveryDefault)
{
    // The empty body stands for a file that does not exist: body[0] is then zero and absent.ini is
    // read, which no test here writes. The other body has a file and a known key, but under a
    // foreign section, so TextSize must stay 0 and not become 14.
    for (const char* body : {"", "[Other]\r\nTextSize=14\r\n"}) {
        TSplashSettings s = body[0] ? ReadFromText(body) : ReadSplashSettingsFrom(HomePath("absent.ini"));
        EXPECT_EQ(s.TextContent, "");
        EXPECT_EQ(s.BitmapFileName, "oemsplash.bmp");
        EXPECT_EQ(s.ApplicationNameContent, "KavexDesigner");
        EXPECT_EQ(s.TextFont, "Arial");
        EXPECT_EQ(s.ApplicationNameFont, "Arial");
        EXPECT_EQ(s.VersionFont, "Arial");
        EXPECT_EQ(s.TextColor, 0xFFFFFFu);
        EXPECT_EQ(s.ApplicationNameColor, 0xFFFFFFu);
        EXPECT_EQ(s.VersionColor, 0xFFFFFFu);
        EXPECT_EQ(s.AdditionalSpaceColor, 0xFFFFFFu);
        EXPECT_EQ(s.TextSize, 0);
        EXPECT_FALSE(s.TextBold);
        EXPECT_EQ(s.VersionContent, "");
    }
}

// Numbers and texts differ from key to key, so two keys read into each other's field would show
// up. No value equals the default checked above; AdditionalSpaceColor, for instance, is black
// against a default of white.
TEST(SplashSettings, ReadsEveryKeyOfTheSection)
{
    TSplashSettings s = ReadFromText(
        "[Splash]\r\n"
        "TextContent=Licensed to ACME\r\nTextTop=11\r\nTextLeft=12\r\nTextWidth=13\r\n"
        "BitmapFileName=acme.bmp\r\nTextBold=1\r\nTextItalic=1\r\nTextUderline=1\r\nTextSize=9\r\n"
        "TextColor=$102030\r\nTextFont=Courier\r\n"
        "AdditionalSpaceBottom=1\r\nAdditionalSpaceLeft=2\r\nAdditionalSpaceTop=3\r\nAdditionalSpaceRight=4\r\n"
        "AdditionalSpaceColor=$000000\r\n"
        "ApplicationNameContent=ACME Labels\r\nApplicationNameTop=21\r\nApplicationNameLeft=22\r\n"
        "ApplicationNameBold=1\r\nApplicationNameItalic=1\r\nApplicationNameUnderline=1\r\n"
        "ApplicationNameSize=20\r\nApplicationNameWidth=300\r\nApplicationNameColor=$00FF00\r\n"
        "ApplicationNameFont=Times\r\n"
        "VersionContent=9.9\r\nVersionFont=Helvetica\r\nVersionColor=$ABCDEF\r\nVersionTop=31\r\n"
        "VersionLeft=32\r\nVersionSize=14\r\nVersionBold=1\r\nVersionItalic=1\r\nVersionUnderline=1\r\n");
    EXPECT_EQ(s.TextContent, "Licensed to ACME");
    EXPECT_EQ(s.TextTop, 11);
    EXPECT_EQ(s.TextLeft, 12);
    EXPECT_EQ(s.TextWidth, 13);
    EXPECT_EQ(s.BitmapFileName, "acme.bmp");
    EXPECT_TRUE(s.TextBold && s.TextItalic && s.TextUnderline);
    EXPECT_EQ(s.TextSize, 9);
    EXPECT_EQ(s.TextColor, 0x102030u);
    EXPECT_EQ(s.TextFont, "Courier");
    EXPECT_EQ(s.AdditionalSpaceBottom, 1);
    EXPECT_EQ(s.AdditionalSpaceLeft, 2);
    EXPECT_EQ(s.AdditionalSpaceTop, 3);
    EXPECT_EQ(s.AdditionalSpaceRight, 4);
    EXPECT_EQ(s.AdditionalSpaceColor, 0u);
    EXPECT_EQ(s.ApplicationNameContent, "ACME Labels");
    EXPECT_EQ(s.ApplicationNameTop, 21);
    EXPECT_EQ(s.ApplicationNameLeft, 22);
    EXPECT_TRUE(s.ApplicationNameBold && s.ApplicationNameItalic && s.ApplicationNameUnderline);
    EXPECT_EQ(s.ApplicationNameSize, 20);
    EXPECT_EQ(s.ApplicationNameWidth, 300);
    EXPECT_EQ(s.ApplicationNameColor, 0x00FF00u);
    EXPECT_EQ(s.ApplicationNameFont, "Times");
    EXPECT_EQ(s.VersionContent, "9.9");
    EXPECT_EQ(s.VersionFont, "Helvetica");
    EXPECT_EQ(s.VersionColor, 0xABCDEFu);
    EXPECT_EQ(s.VersionTop, 31);
    EXPECT_EQ(s.VersionLeft, 32);
    EXPECT_EQ(s.VersionSize, 14);
    EXPECT_TRUE(s.VersionBold && s.VersionItalic && s.VersionUnderline);
}

// Only a value of exactly 1 switches a flag on; the underline key of the
// free text is read under its own spelling only.
TEST(SplashSettings, FlagsAreOnOnlyForOne)
{
    // Expected state of both flags after a section holding this one line, so a key that sets the
    // wrong flag is caught too.
    struct Case {
        const char* line;
        bool bold;
        bool underline;
    };
    // The value is compared as a number, not as text: "01" switches the flag on, while 2, -1 and
    // "yes" leave it off.
    const Case cases[] = {
        {"TextBold=1", true, false},       {"TextBold=2", false, false},       {"TextBold=-1", false, false},
        {"TextBold=yes", false, false},    {"TextUderline=1", false, true},    {"TextUnderline=1", false, false},
        {"TextUderline=01", false, true},
    };
    for (const Case& c : cases) {
        TSplashSettings s = ReadFromText(std::string("[Splash]\r\n") + c.line + "\r\n");
        EXPECT_EQ(s.TextBold, c.bold) << c.line;
        EXPECT_EQ(s.TextUnderline, c.underline) << c.line;
    }
}

// Colours are hexadecimal in COLORREF order, 0xBBGGRR, so the digits read blue, green, red from
// left to right.
TEST(SplashSettings, ColourTextIsBlueGreenRed)
{
    struct Case {
        const char* text;
        COLORREF colour;
    };
    // The first character is skipped whatever it is: "#12" gives 0x12 and "FF" only 0xF. Reading
    // stops at the first character that is no hex digit, so "$12G4" gives 0x12, and no digits at
    // all give 0. Nine digits still give 0xFFFFFFFF.
    const Case cases[] = {
        {"$FFFFFF", 0xFFFFFF}, {"$0000FF", 0x0000FF}, {"$ff8000", 0xFF8000}, {"#12", 0x12},
        {"$12G4", 0x12},       {"$", 0},              {"", 0},               {"FF", 0xF},
        {"$1FFFFFFFF", 0xFFFFFFFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplashColorFromText(c.text), c.colour) << c.text;
    // Red text: the low byte is red.
    TSplashSettings s = ReadFromText("[Splash]\r\nTextColor=$0000FF\r\n");
    // $0000FF must land in the low byte alone; the shift by 8 proves that green and blue are
    // empty.
    EXPECT_EQ(s.TextColor & 0xFF, 0xFFu);
    EXPECT_EQ(s.TextColor >> 8, 0u);
}

// The height is size * ppi / 72 with the fraction dropped, then negated, since a negative LOGFONT
// height means character height and not cell height. For 14 points at 96 ppi that is 1344 / 72 =
// 18.67, so -18. A size of zero or less counts as 11 points: 1056 / 72 = 14.67, so -14.
TEST(SplashSettings, FontHeightFromPointsAndResolution)
{
    struct Case {
        int size;
        int ppi;
        int height;
    };
    const Case cases[] = {
        {0, 96, -14}, {-3, 96, -14}, {11, 96, -14}, {14, 96, -18}, {1, 96, -1}, {12, 72, -12}, {10, 120, -16},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplashFontHeight(c.size, c.ppi), c.height) << c.size << " at " << c.ppi;
    // A version size with no free text size: 14 and 11 points.
    TSplashSettings s = ReadFromText("[Splash]\r\nVersionSize=14\r\n");
    // Each text falls back on its own: a version size of 14 does not lend itself to the free text,
    // whose size stays 0 and so takes the 11 point fallback.
    EXPECT_EQ(SplashFontHeight(s.VersionSize, 96), -18);
    EXPECT_EQ(SplashFontHeight(s.TextSize, 96), -14);
}

TEST(SplashLayout, PictureWithMarginsIsCentred)
{
    TSplashSettings s;
    s.AdditionalSpaceLeft = 10;
    s.AdditionalSpaceRight = 20;
    s.AdditionalSpaceTop = 5;
    s.AdditionalSpaceBottom = 6;
    s.TextLeft = 30;
    s.TextTop = 40;
    s.TextWidth = 200;
    s.ApplicationNameLeft = 50;
    s.ApplicationNameTop = 60;
    s.ApplicationNameWidth = 250;
    s.VersionLeft = 70;
    s.VersionTop = 80;
    // The last two arguments are the measured extent of the version text, 37 by 15. The window is
    // the picture plus its margins: 10 + 400 + 20 = 430 wide and 5 + 300 + 6 = 311 high.
    TSplashLayout l = ComputeSplashLayout(s, 400, 300, 1025, 769, 37, 15);
    // Centred on the screen: (1025 - 430) / 2 = 297 with the half dropped, and (769 - 311) / 2 =
    // 229.
    EXPECT_EQ(l.Window, (TSplashRect{297, 229, 430, 311}));
    EXPECT_EQ(l.Picture, (TSplashRect{10, 5, 400, 300}));
    // Free text and name take their width from the settings and reach down to the window's bottom
    // edge: 311 - 40 = 271 here and 311 - 60 = 251 for the name.
    EXPECT_EQ(l.FreeText, (TSplashRect{30, 40, 200, 271}));
    EXPECT_EQ(l.NameText, (TSplashRect{50, 60, 250, 251}));
    // The version has no width setting; it gets its measured width plus 10, so 37 + 10 = 47, and
    // its measured height.
    EXPECT_EQ(l.VersionText, (TSplashRect{70, 80, 47, 15}));
    EXPECT_TRUE(l.TextsVisible);
    EXPECT_FALSE(l.ButtonVisible);
}

TEST(SplashLayout, CentringRoundsTowardZero)
{
    struct Case {
        int pictureWidth, pictureHeight, screenWidth, screenHeight, left, top;
    };
    // Integer division drops the half: (1024 - 501) / 2 gives 261. For windows larger than the
    // screen -1 / 2 gives 0 and -3 / 2 gives -1; a shift or a floor would give -1 and -2.
    const Case cases[] = {
        {500, 400, 1024, 768, 262, 184},
        {501, 401, 1024, 768, 261, 183},
        // A window larger than the screen: a negative offset, rounded toward zero.
        {1025, 769, 1024, 768, 0, 0},
        {1027, 771, 1024, 768, -1, -1},
    };
    TSplashSettings s;
    for (const Case& c : cases) {
        TSplashLayout l = ComputeSplashLayout(s, c.pictureWidth, c.pictureHeight, c.screenWidth, c.screenHeight, 0, 0);
        EXPECT_EQ(l.Window.Left, c.left) << c.pictureWidth;
        EXPECT_EQ(l.Window.Top, c.top) << c.pictureHeight;
    }
}

// A picture width of 0 or -1 means there is no picture. The margins and text positions set here
// must then have no effect.
TEST(SplashLayout, WithoutPictureUsesTheFixedLayout)
{
    TSplashSettings s;
    s.AdditionalSpaceLeft = 10;
    s.TextLeft = 30;
    for (int w : {0, -1}) {
        TSplashLayout l = ComputeSplashLayout(s, w, 0, 1024, 768, 20, 10);
        // The fixed 500 by 400 picture area has a border of 2 on each side, which makes 504 by
        // 404, centred at (1024 - 504) / 2 = 260 and (768 - 404) / 2 = 182.
        EXPECT_EQ(l.Window, (TSplashRect{260, 182, 504, 404}));
        EXPECT_EQ(l.Picture, (TSplashRect{2, 2, 500, 400}));
        EXPECT_EQ(l.Button, (TSplashRect{0, 0, 504, 424}));
        EXPECT_FALSE(l.TextsVisible);
        EXPECT_TRUE(l.ButtonVisible);
    }
}

TEST(SplashVersion, EmptyContentShowsTheProductVersion)
{
    TSplashSettings s;
    s.VersionContent = "Special 1.0";
    EXPECT_EQ(SplashVersionText(s), "Special 1.0");
    s.VersionContent.clear();
    const char* version = nullptr;
    // Stays empty when the product version cannot be read, and the splash text is then expected to
    // be empty as well.
    std::string expected;
    if (ProjectRCVersion().GetProductVersion(&version) && version)
        expected = version;
    EXPECT_EQ(SplashVersionText(s), expected);
}

TEST(SplashDialog, PictureFromTheSystemFolderOrBuiltIn)
{
    std::string folder = HomePath("shared");
    std::filesystem::create_directories(folder);
    // The picture name in the settings has no folder; this entry supplies the one it is looked up
    // in.
    settingstest::Put(HKEY_CURRENT_USER, "DESKTOP", "System directory", settingstest::T(folder));

    TSplashSettings s;
    s.BitmapFileName = "acme.bmp";
    {
        // Named but missing: the built-in picture.
        TSplashDialog dialog(s);
        EXPECT_EQ(dialog.PicturePath(), "");
    }
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(folder + "/acme.bmp"), "BMP"));
    {
        TSplashDialog dialog(s);
        // The path is known without Prepare or Create, and is joined with a backslash although the
        // test saved the file with a forward slash.
        EXPECT_EQ(dialog.PicturePath(), folder + "\\acme.bmp");
        // No window in a headless run.
        EXPECT_FALSE(dialog.Create());
        EXPECT_EQ(dialog.Widget(), nullptr);
    }
    // With no name there must be no path either, even though the folder itself exists.
    s.BitmapFileName.clear();
    TSplashDialog builtIn(s);
    EXPECT_EQ(builtIn.PicturePath(), "");
}

TEST(SplashSettings, SampleSetupIniIsReadable)
{
    DropProfileCache();
    TSplashSettings s = ReadSplashSettingsFrom(std::string(KAVEX_SOURCE_DIR) + "/resources/setup.ini");
    DropProfileCache();
    EXPECT_EQ(s.ApplicationNameContent, "KavexDesigner");
    EXPECT_EQ(s.BitmapFileName, "oemsplash.bmp");
}

namespace {

// Whether some pixel of image inside r has exactly colour c.
bool HasColour(const QImage& image, QRect r, QRgb c)
{
    // Clipping keeps pixel() inside the image. A rectangle wholly outside becomes empty, the loops
    // do not run and the answer is false.
    r = r.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (c & 0xFFFFFF))
                return true;
    return false;
}

} // namespace

// The match in HasColour is exact, so each text needs at least one fully covered pixel; large wide
// letters such as WWW and MMM provide them.
TEST(SplashDialog, TextsLieOnThePictureInTheirColours)
{
    fwtest::App();
    std::string folder = HomePath("shared");
    std::filesystem::create_directories(folder);
    settingstest::Put(HKEY_CURRENT_USER, "DESKTOP", "System directory", settingstest::T(folder));
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 0));
    ASSERT_TRUE(image.save(QString::fromStdString(folder + "/pic.bmp"), "BMP"));

    // ApplicationNameContent is set to nothing on purpose: left out, it would take its default and
    // draw a third text over the picture.
    TSplashSettings s = ReadFromText("[Splash]\r\nBitmapFileName=pic.bmp\r\nAdditionalSpaceLeft=10\r\n"
                                     "AdditionalSpaceTop=10\r\nAdditionalSpaceColor=$FF0000\r\n"
                                     "TextContent=WWW\r\nTextLeft=20\r\nTextTop=20\r\nTextWidth=100\r\n"
                                     "TextColor=$0000FF\r\nTextSize=20\r\nApplicationNameContent=\r\n"
                                     "VersionContent=MMM\r\nVersionLeft=20\r\nVersionTop=70\r\n"
                                     "VersionColor=$00FF00\r\n");
    TSplashDialog dialog(s);
    // Before Prepare there is no layout to paint, so the image is null.
    EXPECT_TRUE(dialog.Render().isNull());
    dialog.Prepare(1000, 800, 96);
    // Only left and top have margins: 200 + 10 by 100 + 10, centred at (1000 - 210) / 2 = 395 and
    // (800 - 110) / 2 = 345.
    EXPECT_EQ(dialog.Layout().Window, (TSplashRect{395, 345, 210, 110}));
    // The layout adds 10 to the measured width, so more than 10 proves that the text was really
    // measured.
    EXPECT_GT(dialog.Layout().VersionText.Width, 10);
    QImage shown = dialog.Render();
    ASSERT_EQ(shown.size(), QSize(210, 110));
    // Margin in the background colour (blue: $BBGGRR), the picture beside it.
    EXPECT_EQ(shown.pixel(2, 2) & 0xFFFFFF, qRgb(0, 0, 255) & 0xFFFFFF);
    // The picture starts at (10, 10) and the first text at (20, 20), so this pixel shows the bare
    // black picture.
    EXPECT_EQ(shown.pixel(15, 15) & 0xFFFFFF, 0u);
    // Red free text and green version text on the picture.
    EXPECT_TRUE(HasColour(shown, QRect(20, 20, 100, 40), qRgb(255, 0, 0)));
    EXPECT_FALSE(HasColour(shown, QRect(20, 20, 100, 40), qRgb(0, 255, 0)));
    EXPECT_TRUE(HasColour(shown, QRect(20, 70, 100, 30), qRgb(0, 255, 0)));
}

TEST(SplashDialog, UnreadablePictureGivesThePlainLayout)
{
    fwtest::App();
    std::string folder = HomePath("shared");
    std::filesystem::create_directories(folder);
    settingstest::Put(HKEY_CURRENT_USER, "DESKTOP", "System directory", settingstest::T(folder));
    WriteFile(folder + "/broken.bmp", "not a picture");
    TSplashSettings s;
    s.BitmapFileName = "broken.bmp";
    s.TextContent = "hidden";
    s.TextColor = 0x0000FF;
    TSplashDialog dialog(s);
    // The file exists, so its path is reported; that it holds no picture only shows in Prepare. A
    // missing file gives an empty path and the built-in picture instead.
    EXPECT_EQ(dialog.PicturePath(), folder + "\\broken.bmp");
    dialog.Prepare(1024, 768, 96);
    EXPECT_FALSE(dialog.Layout().TextsVisible);
    EXPECT_EQ(dialog.Layout().Window, (TSplashRect{260, 182, 504, 404}));
    QImage shown = dialog.Render();
    // The free text is set in red, so a single red pixel would mean it was drawn in spite of the
    // plain layout.
    EXPECT_FALSE(HasColour(shown, shown.rect(), qRgb(255, 0, 0)));
}

namespace {

TEST(SplashDialog, BuiltInPictureIsTheDesignersGradient)
{
    fwtest::App();
    TSplashSettings s;
    s.BitmapFileName.clear();
    // Builds a new dialog for each call, so the second picture is painted afresh after the module
    // table has changed.
    auto picture = [&s] {
        TSplashDialog dialog(s);
        dialog.Prepare(1000, 800, 96);
        return dialog.Render();
    };
    QImage shown = picture();
    ASSERT_EQ(shown.size(), QSize(500, 400));
    // Light blue at the top, dark blue at the bottom, the same across a row.
    const QColor top = shown.pixelColor(250, 0), bottom = shown.pixelColor(250, 399);
    EXPECT_NEAR(top.red(), 0x1F, 1);
    EXPECT_NEAR(top.green(), 0x3A, 1);
    EXPECT_NEAR(top.blue(), 0x68, 1);
    EXPECT_NEAR(bottom.red(), 0x0B, 1);
    EXPECT_NEAR(bottom.blue(), 0x2C, 1);
    EXPECT_EQ(shown.pixel(0, 200), shown.pixel(499, 200));
    // Blue falls from 0x68 (104) to 0x2C (44) over 400 rows, so about 89 at row 100 and 59 at row
    // 300; a plain two-colour split is not what is wanted, but a steady fall.
    EXPECT_GT(shown.pixelColor(250, 100).blue(), shown.pixelColor(250, 300).blue());

    // Without the gradient the picture is the dark blue alone.
    RegisterBuiltinModule("msimg32.dll", {});
    // msimg32.dll is now registered without GradientFill; the library has to be forgotten so that
    // the next paint looks it up again and misses it.
    ForgetGradientLibrary();
    QImage plain = picture();
    EXPECT_EQ(plain.pixel(250, 0), plain.pixel(250, 399));
    EXPECT_EQ(plain.pixelColor(250, 0), QColor(0x0B, 0x16, 0x2C));
    RegisterBuiltinModule("msimg32.dll", {{"GradientFill", reinterpret_cast<FARPROC>(&GradientFill)}});
    // Needed after putting GradientFill back too, or later tests would go on painting without the
    // gradient.
    ForgetGradientLibrary();
}

} // namespace

}  // namespace t_splash_dialog_test
