/*
 * Checks a dictionary that maps source texts to translations by language index. Tests hand it
 * bytes through LoadFromBytes, or a file through FileName and Open, then choose a language and
 * compare what Translate gives. A lookup that finds nothing returns the source text, so a failed
 * load shows as untranslated text as well as in the return value or the problem count. The chosen
 * language is kept apart from the entries and outlives a reload.
 */
#include "platform/vcl/Multilizer.h"
#include "tests/downloader/DownloaderTestSupport.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace dictionary_test {

namespace {

// Three entries: a line with > opens a source text, and the numbered lines below it are its
// translations. Language 5 has translations but no @ line, so it has no name. The doubled
// backslashes put escapes in the bytes, which loading has to turn into a line feed, a tab and a
// backslash.
const char* const Sample = "# a comment\n"
                           "@3 German\n"
                           "> Cancel\n"
                           "3 Abbrechen\n"
                           "5 Отмена\n"
                           "\n"
                           "> Two\\nlines\n"
                           "3 Zwei\\nZeilen\\t\\\\\n"
                           "> Only Russian\n"
                           "5 Только\n";

QString Tr(const vcl::TIvBinaryDictionary& d, const char* text)
{
    return d.Translate(QString::fromUtf8(text));
}

} // namespace

struct LookupCase {
    int language;
    const char* text;
    const char* expected;
};
class DictionaryLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(DictionaryLookup, TranslatesOrGivesTheSourceText)
{
    vcl::TIvBinaryDictionary d;
    ASSERT_TRUE(d.LoadFromBytes(Sample));
    EXPECT_EQ(d.ProblemCount(), 0) << d.Problems().join(u'\n').toStdString();
    d.SetLanguage(GetParam().language);
    EXPECT_EQ(Tr(d, GetParam().text), QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DictionaryLookup,
    ::testing::Values(LookupCase{3, "Cancel", "Abbrechen"}, LookupCase{5, "Cancel", "Отмена"},
                      LookupCase{3, "Two\nlines", "Zwei\nZeilen\t\\"},
                      // Index 0 is the source language.
                      LookupCase{0, "Cancel", "Cancel"},
                      // A text the language lacks, and a text the dictionary lacks, stay.
                      LookupCase{3, "Only Russian", "Only Russian"}, LookupCase{3, "Unknown", "Unknown"},
                      LookupCase{25, "Cancel", "Cancel"}, LookupCase{3, "cancel", "cancel"},
                      LookupCase{3, "", ""},
                      // Indexes outside the dictionary's range count as the source language.
                      LookupCase{256, "Cancel", "Cancel"}, LookupCase{-1, "Cancel", "Cancel"}));

TEST(Dictionary, KnowsItsLanguages)
{
    vcl::TIvBinaryDictionary d;
    d.LoadFromBytes(Sample);
    EXPECT_EQ(d.EntryCount(), 3);
    EXPECT_TRUE(d.HasLanguage(3));
    EXPECT_TRUE(d.HasLanguage(5));
    // The source language is not listed as a language, though SetLanguage accepts 0.
    EXPECT_FALSE(d.HasLanguage(0));
    EXPECT_FALSE(d.HasLanguage(4));
    EXPECT_EQ(d.LanguageName(3), QStringLiteral("German"));
    EXPECT_EQ(d.LanguageName(5), QString());
}

// Each bad line is skipped and reported with its line number; the good
// lines around it are kept.
struct BadLineCase {
    const char* line;
};
class DictionaryBadLine : public ::testing::TestWithParam<BadLineCase> {};

TEST_P(DictionaryBadLine, IsSkippedAndReported)
{
    const QByteArray bytes = QByteArray("> Cancel\n3 Abbrechen\n") + GetParam().line + "\n> OK\n3 Gut\n5 Хорошо\n";
    vcl::TIvBinaryDictionary d;
    ASSERT_TRUE(d.LoadFromBytes(bytes, QStringLiteral("test.mld")));
    ASSERT_EQ(d.ProblemCount(), 1);
    EXPECT_TRUE(d.Problems()[0].startsWith(QStringLiteral("test.mld:3: "))) << d.Problems()[0].toStdString();
    d.SetLanguage(3);
    EXPECT_EQ(Tr(d, "Cancel"), QStringLiteral("Abbrechen"));
    EXPECT_EQ(Tr(d, "OK"), QStringLiteral("Gut"));
    d.SetLanguage(5);
    EXPECT_EQ(Tr(d, "OK"), QStringLiteral("Хорошо"));
}

// Some rows are well formed but still refused: 0 is the source language, 256 is beyond the range,
// and Zweimal is a second German text for Cancel, where the first must stay. In the row with
// \xC3\x28 the first byte needs a continuation byte and 0x28 is none, so the line is not valid
// UTF-8.
INSTANTIATE_TEST_SUITE_P(Cases, DictionaryBadLine,
                         ::testing::Values(BadLineCase{"0 Null"}, BadLineCase{"256 Zu groß"}, BadLineCase{"3x Abc"},
                                           BadLineCase{"3"}, BadLineCase{"3 "}, BadLineCase{"Abbrechen"},
                                           BadLineCase{">Cancel"}, BadLineCase{"> "}, BadLineCase{"3 a\\qb"},
                                           BadLineCase{"3 trailing\\"}, BadLineCase{"3 Zweimal"},
                                           BadLineCase{"3 \xC3\x28"}, BadLineCase{"@0 Nothing"},
                                           BadLineCase{"-3 minus"}, BadLineCase{"0003 Vorn"}));

TEST(Dictionary, TranslationBeforeAnySourceIsReported)
{
    vcl::TIvBinaryDictionary d;
    // The first line has no source text above it to belong to. Only that line is lost, and the
    // same language number works once Cancel has been opened.
    d.LoadFromBytes("3 Waise\n> Cancel\n3 Abbrechen\n", QStringLiteral("x"));
    ASSERT_EQ(d.ProblemCount(), 1);
    EXPECT_TRUE(d.Problems()[0].startsWith(QStringLiteral("x:1: ")));
    d.SetLanguage(3);
    EXPECT_EQ(Tr(d, "Cancel"), QStringLiteral("Abbrechen"));
}

TEST(Dictionary, ByteOrderMarkAndWindowsLineEnds)
{
    vcl::TIvBinaryDictionary d;
    d.LoadFromBytes("\xEF\xBB\xBF> Cancel\r\n3 Abbrechen\r\n");
    EXPECT_EQ(d.ProblemCount(), 0);
    d.SetLanguage(3);
    EXPECT_EQ(Tr(d, "Cancel"), QStringLiteral("Abbrechen"));
}

TEST(Dictionary, AMissingFileLeavesEveryTextAsItIs)
{
    vcl::TIvBinaryDictionary d;
    d.FileName = QString::fromStdString(testsupport::HomePath("nowhere/Tarnwick.mld"));
    EXPECT_FALSE(d.Open());
    // A file that cannot be opened counts as a problem itself, though no line was read.
    EXPECT_EQ(d.ProblemCount(), 1);
    d.SetLanguage(3);
    EXPECT_EQ(Tr(d, "Cancel"), QStringLiteral("Cancel"));
}

TEST(Dictionary, ReloadingForgetsWhatWasLoaded)
{
    vcl::TIvBinaryDictionary d;
    d.LoadFromBytes(Sample);
    d.SetLanguage(3);
    // The language is not set again after this load: OK comes out German because index 3 is kept,
    // while Cancel is forgotten with the old entries.
    d.LoadFromBytes("> OK\n3 Gut\n");
    EXPECT_EQ(Tr(d, "Cancel"), QStringLiteral("Cancel"));
    EXPECT_EQ(Tr(d, "OK"), QStringLiteral("Gut"));
    EXPECT_EQ(d.Language(), 3);
}

TEST(Dictionary, BinaryGarbageLoadsNothingAndKeepsFewProblems)
{
    QByteArray garbage;
    // The bytes are the same on every run. 251 is prime and does not divide 7919, so they go
    // through all values from 0 to 250, zero bytes and line feeds included.
    for (int i = 0; i < 20000; ++i)
        garbage += char((i * 7919) % 251);
    // These lines are neither sources, translations nor comments, and are there to push the count
    // past the limit. ProblemCount goes on counting when Problems has stopped keeping texts.
    for (int i = 0; i < 300; ++i)
        garbage += "\nno good\n";
    vcl::TIvBinaryDictionary d;
    EXPECT_TRUE(d.LoadFromBytes(garbage));
    EXPECT_GT(d.ProblemCount(), vcl::TIvBinaryDictionary::MaxKeptProblems);
    EXPECT_EQ(d.Problems().size(), vcl::TIvBinaryDictionary::MaxKeptProblems);
    d.SetLanguage(3);
    EXPECT_EQ(Tr(d, "no good"), QStringLiteral("no good"));
}

TEST(Dictionary, AFileTooLargeIsRefusedWhole)
{
    const std::string path = testsupport::HomePath("big.mld");
    std::string big = "> Cancel\n3 Abbrechen\n";
    // The file begins with a valid entry and is padded to 10 bytes over the limit with one long
    // comment line. Reading just the allowed part would therefore translate Cancel, which the last
    // check rules out.
    big.resize(size_t(vcl::TIvBinaryDictionary::MaxFileSize) + 10, '#');
    testsupport::WriteFile(path, big);
    vcl::TIvBinaryDictionary d;
    d.FileName = QString::fromStdString(path);
    EXPECT_FALSE(d.Open());
    d.SetLanguage(3);
    EXPECT_EQ(Tr(d, "Cancel"), QStringLiteral("Cancel"));
}

// The shipped dictionary loads cleanly and is German throughout.
TEST(ShippedDictionary, IsCleanAndFullyGerman)
{
    vcl::TIvBinaryDictionary d;
    d.FileName = dltest::ShippedFolder() + QStringLiteral("/Tarnwick.mld");
    ASSERT_TRUE(d.Open());
    EXPECT_EQ(d.ProblemCount(), 0) << d.Problems().join(u'\n').toStdString();
    EXPECT_GT(d.EntryCount(), 100);
    EXPECT_EQ(d.LanguageName(3), QStringLiteral("German"));

    // Every source text has its German translation with the same places.
    const QString text = QString::fromUtf8(testsupport::ReadFile(d.FileName.toStdString()));
    // Matches plain places such as %s and numbered ones such as %0:d. The matches are compared as
    // lists, so their order counts too: a translation that swaps %0:s and %1:s fails.
    static const QRegularExpression places(QStringLiteral("%(\\d+:)?[sd]"));
    int sources = 0;
    for (const QString& line : text.split(u'\n')) {
        if (!line.startsWith(QStringLiteral("> ")))
            continue;
        ++sources;
        const QString source = line.mid(2);
        // TranslateTo names its language, so this loop does not depend on SetLanguage, which is
        // called only after it.
        const QString german = d.TranslateTo(source, 3);
        EXPECT_TRUE(d.HasTranslation(source, 3)) << source.toStdString();
        QStringList a, b;
        for (auto it = places.globalMatch(source); it.hasNext();)
            a << it.next().captured();
        for (auto it = places.globalMatch(german); it.hasNext();)
            b << it.next().captured();
        EXPECT_EQ(a, b) << source.toStdString();
    }
    // Equal counts show that no source line of the file was dropped or merged with another.
    EXPECT_EQ(sources, d.EntryCount());
    d.SetLanguage(3);
    EXPECT_EQ(Tr(d, "Cancel"), QStringLiteral("Abbrechen"));
    EXPECT_EQ(Tr(d, "Memory card size must be greater than zero!"),
              QStringLiteral("Die Größe der Speicherkarte muss größer als null sein!"));
}

}  // namespace dictionary_test
