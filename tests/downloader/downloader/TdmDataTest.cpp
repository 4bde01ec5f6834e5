/*
 * Checks the data module that holds the downloader's dictionary and image lists. While a TdmData
 * lives, dmData and DataDictionary point to it, and text lookups and translated forms reach the
 * dictionary that way. The tests therefore create the module first, then open the dictionary,
 * select a language by its stored id and only then translate a text or create a form. A missing or
 * damaged dictionary must leave the source texts standing.
 */
#include "LSuite/Common/MultLang.h"
#include "downloader/Languages.h"
#include "downloader/TdmData.h"
#include "tests/downloader/DownloaderTestSupport.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>

#include <memory>

namespace tdm_data_test {

TEST(TdmData, PublishesItsDictionaryAndImages)
{
    dltest::App();
    EXPECT_EQ(dmData, nullptr);
    {
        // The inner block ends the life of data before the test does, so that the checks after it
        // can see both pointers cleared again.
        TdmData data(dltest::ShippedFolder());
        EXPECT_EQ(dmData, &data);
        EXPECT_EQ(DataDictionary(), &data.Dictionary);
        EXPECT_EQ(data.Dictionary.FileName, dltest::ShippedFolder() + QStringLiteral("/Tarnwick.mld"));

        // Image lists: the sizes of the table, disabled lists as long as their
        // normal ones, and the two dialog images.
        EXPECT_EQ(data.ilImages.Width(), 16);
        EXPECT_EQ(data.ilLargeImages.Width(), 24);
        EXPECT_EQ(data.ilDialogs.Height(), 24);
        EXPECT_EQ(data.ilDialogs.Count(), 2);
        EXPECT_GT(data.ilImages.Count(), 0);
        EXPECT_EQ(data.ilImagesDisabled.Count(), data.ilImages.Count());
        EXPECT_EQ(data.ilLargeImagesDisabled.Count(), data.ilLargeImages.Count());
        EXPECT_NE(data.ilImages.Image(0).toImage(), data.ilImagesDisabled.Image(0).toImage());
        EXPECT_EQ(data.ilLargeImages.Image(0).size(), QSize(24, 24));
        // The list has two images, at 0 and 1, so index 2 is the first one past the end and must
        // give a null image.
        EXPECT_TRUE(data.ilDialogs.Image(2).isNull());

        ASSERT_TRUE(data.OpenDictionary());
        // The stored language id chooses the dictionary index.
        data.SelectLanguage(4);
        // Stored ids and dictionary indexes are different numbers: id 4 maps to index 3, id 1 to
        // index 25 and the unknown id 255 to index 0.
        EXPECT_EQ(data.Dictionary.Language(), 3);
        EXPECT_EQ(TranslateGlobalText(QStringLiteral("Options")), QStringLiteral("Optionen"));
        // English has its own index, without translations: the source texts.
        data.SelectLanguage(1);
        EXPECT_EQ(data.Dictionary.Language(), 25);
        EXPECT_EQ(TranslateGlobalText(QStringLiteral("Options")), QStringLiteral("Options"));
        // A language without a dictionary index, and an unknown id.
        data.SelectLanguage(11);
        EXPECT_EQ(TranslateGlobalText(QStringLiteral("Options")), QStringLiteral("Options"));
        data.SelectLanguage(255);
        EXPECT_EQ(data.Dictionary.Language(), 0);
    }
    EXPECT_EQ(dmData, nullptr);
    EXPECT_EQ(DataDictionary(), nullptr);
    // Process-wide, one instance.
    EXPECT_EQ(&GetPrinterState(), &GetPrinterState());
}

struct BadDictionaryCase {
    const char* what;
    const char* bytes; // null: no file
    // What OpenDictionary should return. Only the missing file gives false; damaged contents still
    // count as opened.
    bool opens;
    const char* options; // "Options" in German after the load
};
class DataDictionaryFile : public ::testing::TestWithParam<BadDictionaryCase> {};

TEST_P(DataDictionaryFile, MissingOrDamagedLeavesTextsAlone)
{
    dltest::App();
    const std::string folder = testsupport::HomePath("program/Tarnwick.mld");
    const auto& c = GetParam();
    if (c.bytes)
        testsupport::WriteFile(folder, c.bytes);
    // Despite its name, folder holds the path of the file. Tarnwick.mld has 12 characters, so
    // chopping 13 removes the slash as well and leaves the plain folder.
    TdmData data(QString::fromStdString(folder).chopped(13));
    EXPECT_EQ(data.OpenDictionary(), c.opens);
    data.SelectLanguage(4);
    EXPECT_EQ(TranslateGlobalText(QStringLiteral("Options")), QString::fromUtf8(c.options));
    EXPECT_EQ(TranslateGlobalText(QStringLiteral("Cancel")), QStringLiteral("Cancel"));
}

// In the half good file, the line with 3 gives the text for index 3, which id 4 selects. The
// second such line holds an invalid byte and must not replace Optionen. Cancel has no translation
// and stays as it is.
INSTANTIATE_TEST_SUITE_P(Cases, DataDictionaryFile,
                         ::testing::Values(BadDictionaryCase{"missing", nullptr, false, "Options"},
                                           BadDictionaryCase{"empty", "", true, "Options"},
                                           BadDictionaryCase{"garbage", "\x01\x02\xff\xfe\n\n>\n3\n", true, "Options"},
                                           BadDictionaryCase{"half good", "> Options\n3 Optionen\n3 \xff\n> Cancel\n", true,
                                                             "Optionen"}));

namespace {

// The controls of the Options dialog, as a translated form sees them.
class TOptionsLikeForm : public TMultiLangForm {
public:
    // The base constructor runs before these texts are set, so translating has to wait until the
    // whole form is built; Create takes care of that. The texts given here are the source texts
    // looked up in the dictionary.
    explicit TOptionsLikeForm(QWidget* owner) : TMultiLangForm(owner)
    {
        setWindowTitle(QStringLiteral("Options"));
        pictures = new QLabel(QStringLiteral("&Pictures:"), this);
        ok = new QLabel(QStringLiteral("Cancel"), this);
    }
    QLabel* pictures;
    QLabel* ok;
};

} // namespace

TEST(TdmData, FormsAreTranslatedThroughTheShippedDictionary)
{
    dltest::App();
    TdmData data(dltest::ShippedFolder());
    ASSERT_TRUE(data.OpenDictionary());
    data.SelectLanguage(4);
    std::unique_ptr<TOptionsLikeForm> german(TMultiLangForm::Create<TOptionsLikeForm>(nullptr));
    EXPECT_EQ(german->windowTitle(), QStringLiteral("Optionen"));
    EXPECT_EQ(german->pictures->text(), QStringLiteral("&Bilder:"));
    EXPECT_EQ(german->ok->text(), QStringLiteral("Abbrechen"));
    // The language is read when a form is created, so the switch has to come before the second
    // Create.
    data.SelectLanguage(1);
    std::unique_ptr<TOptionsLikeForm> english(TMultiLangForm::Create<TOptionsLikeForm>(nullptr));
    EXPECT_EQ(english->windowTitle(), QStringLiteral("Options"));
    EXPECT_EQ(english->pictures->text(), QStringLiteral("&Pictures:"));
}

}  // namespace tdm_data_test
