/*
 * Checks how foreign-file converters are listed, how a choice in the import dialog finds its
 * converter, and what an import leaves behind. The listing tests need no application:
 * ReadImporters numbers the formats of all modules in a row, BuildImportFilter turns them into the
 * dialog's filter, and FindImportConverter maps a filter index back to a module and its own
 * format. The running tests drive lumoApp on a fixture that replaces global state (the DeskTop
 * import settings, the language module, the message box hook) and puts it back afterwards. The
 * test converters write what they do to converter.log in the test home, and the tests read there
 * which module ran and with which format.
 */
#include "designer/ui/shell/ImportConverters.h"

#include "designer/model/document/DocTemplates.h"
#include "designer/ui/document/lumoDocManager.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/ui/shell/lumoApp.h"
#include "platform/framework/TDocTemplate.h"
#include "platform/framework/TOpenSaveDialog.h"
#include "platform/win/shell/MessageBox.h"
#include "tests/designer/MessageRecorder.h"
#include "tests/platform/framework/FrameworkTestSupport.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace import_converters_test {

using namespace fwtest;

namespace {

std::string Module(const char* name)
{
    // Named the Windows way; the module loader finds "conv<name>.so".
    return std::string(KAVEX_TEST_CONVERTERS) + "/conv" + name + ".dll";
}

// Reads the log afresh on each call. When no converter has written yet the file cannot be opened,
// the loop ends at once and the result is empty.
std::vector<std::string> LogLines()
{
    std::ifstream in(testsupport::Home() + "/converter.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// ---------------------------------------------------------------- listing formats
TEST(ImportListing, TwoConvertersOfferTheirFiveFormatsInListOrder)
{
    int total = 0;
    // The order of the list matters: "two" takes positions 0 and 1, so the first format of "three"
    // stands at position 2.
    auto importers = ReadImporters({Module("two"), Module("three")}, total);
    ASSERT_EQ(importers.size(), 2u);
    EXPECT_EQ(total, 5);
    EXPECT_TRUE(importers[0]->Valid);
    EXPECT_EQ(importers[0]->FirstIndex, 0);
    EXPECT_EQ(importers[0]->FormatCount, 2);
    EXPECT_EQ(importers[1]->FirstIndex, 2);
    EXPECT_EQ(importers[1]->FormatCount, 3);
    EXPECT_EQ(importers[0]->Module, nullptr);  // unloaded after listing

    int listed = 0;
    // Each format adds its name and its mask, both closed by a bar, so the text ends with a bar as
    // well.
    EXPECT_EQ(BuildImportFilter(importers, listed),
              "two format 1|*.t1|two format 2|*.t2|three format 1|*.t1|three format 2|*.t2|three format 3|*.t3|");
    EXPECT_EQ(listed, 5);
}

// One choice in the dialog and what it must lead to. The filter index counts from 1 over the
// formats of all loaded modules; the converter is a position in the module list from 0; the format
// counts from 1 within its module. A choice that fits nothing gives converter -1.
struct IndexCase {
    bool brokenFirst;  // a module that does not load stands first in the list
    int filterIndex;
    int converter;
    int format;
};
class ImportIndex : public ::testing::TestWithParam<IndexCase> {};

TEST_P(ImportIndex, MapsToTheRightConverterAndFormat)
{
    const IndexCase& c = GetParam();
    std::vector<std::string> list;
    // A module that does not load adds no formats but keeps its place in the list, so the total
    // stays 5 while the converter positions move up by one.
    if (c.brokenFirst)
        list.push_back(testsupport::HomePath("missing/convnone.dll"));
    list.push_back(Module("two"));
    list.push_back(Module("three"));
    int total = 0;
    auto importers = ReadImporters(list, total);
    EXPECT_EQ(total, 5);
    int format = 0;
    EXPECT_EQ(FindImportConverter(importers, c.filterIndex, format), c.converter);
    EXPECT_EQ(format, c.format);
}
// Index 4 shows the mapping: "two" owns 1 and 2, "three" owns 3 to 5, so 4 is format 2 of
// converter 1. With the broken module in front the same index gives format 2 of converter 2. Index
// 0 lies before the first format and 6 behind the last.
INSTANTIATE_TEST_SUITE_P(
    Indexes, ImportIndex,
    ::testing::Values(IndexCase{false, 1, 0, 1}, IndexCase{false, 2, 0, 2}, IndexCase{false, 3, 1, 1},
                      IndexCase{false, 4, 1, 2}, IndexCase{false, 5, 1, 3}, IndexCase{false, 6, -1, 0},
                      IndexCase{false, 0, -1, 0}, IndexCase{true, 1, 1, 1}, IndexCase{true, 4, 2, 2},
                      IndexCase{true, 5, 2, 3}));

// Three kinds of entry stand side by side: a file that exists but is no library, a path with
// nothing there, and a converter that lacks the error exports.
TEST(ImportListing, ModulesThatDoNotLoadOrAreNoConvertersAreNotOffered)
{
    const std::string notALibrary = testsupport::HomePath("conv/convjunk.so");
    testsupport::WriteFile(notALibrary, "this is not a library");
    int total = 0;
    auto importers = ReadImporters({notALibrary, testsupport::HomePath("conv/absent.dll"), Module("bare")}, total);
    ASSERT_EQ(importers.size(), 3u);
    EXPECT_FALSE(importers[0]->Valid);
    EXPECT_FALSE(importers[1]->Valid);
    EXPECT_TRUE(importers[2]->Valid);  // listing needs no error exports
    // The two entries in front are not valid and use up no positions, so numbering still starts at
    // 0 here.
    EXPECT_EQ(importers[2]->FirstIndex, 0);
    EXPECT_EQ(total, 1);
    int listed = 0;
    EXPECT_EQ(BuildImportFilter(importers, listed), "bare format 1|*.b1|");
}

TEST(ImportListing, FullSlotsAreCutAndTheFilterKeepsItsRoom)
{
    int total = 0;
    auto importers = ReadImporters({Module("long"), Module("two")}, total);
    ASSERT_TRUE(importers[0]->Valid);
    // 40 formats of "long" and 2 of "two".
    EXPECT_EQ(total, 42);
    for (int i = 0; i < importers[0]->FormatCount; ++i) {
        EXPECT_EQ(std::string(importers[0]->GetFormatName(i)), std::string(31, 'N'));
        EXPECT_EQ(std::string(importers[0]->GetFileMask(i)), std::string(9, 'M'));
    }
    // Position 40 is one past the last format of "long" and must give an empty text instead of
    // reading beyond the table.
    EXPECT_STREQ(importers[0]->GetFormatName(40), "");

    int listed = 0;
    const std::string filter = BuildImportFilter(importers, listed);
    // Strictly less, so that the closing null still fits into a buffer of ImportFilterSize.
    EXPECT_LT(filter.size(), size_t(ImportFilterSize));
    // An entry of "long" takes 31 + 9 characters and two bars, 42 in all. The number listed is
    // therefore how many whole entries fit into the size less one.
    EXPECT_EQ(listed, int((ImportFilterSize - 1) / (31 + 9 + 2)));
    // The formats that fit are whole entries from the first on.
    EXPECT_EQ(filter.size(), size_t(listed) * (31 + 9 + 2));
    // The highest index the shortened filter can return must still find its format. "long" stands
    // first in the list, so index and format number are the same.
    int format = 0;
    EXPECT_EQ(FindImportConverter(importers, listed, format), 0);
    EXPECT_EQ(format, listed);
}

// ---------------------------------------------------------------- converting
class ImportRun : public FrameworkTest {
protected:
    // The globals are saved before anything replaces them, because TearDown restores them from
    // these copies.
    void SetUp() override
    {
        FrameworkTest::SetUp();
        savedFilters = DeskTop.ImportFilters;
        savedCount = DeskTop.ImportFilterCount;
        savedFolder = DeskTop.ImportDirectory;
        savedModule = CurrentLanguageModule;
        // The text and the title that a converter with its own error display is handed; the
        // failure cases find both in the log, joined by a bar.
        strings = std::make_unique<TLanguageModule>("1170=The file could not be imported.\n1002=Import\n", "RESENG");
        CurrentLanguageModule = strings.get();
        DeskTop.ImportDirectory = testsupport::HomePath("import");
        std::filesystem::create_directories(DeskTop.ImportDirectory);
        // Keeps message boxes from waiting for a user: each text is recorded and the box counts as
        // answered with OK.
        SetMessageBoxHook([this](const TMessageBoxRecord& r) {
            boxes.push_back(WideToUtf8(r.text));
            return IDOK;
        });
        app = std::make_unique<lumoApp>();
        // The positions in this list are the converter numbers used below: 0 is "two", 1 is
        // "three", 2 is "bare".
        SetList({Module("two"), Module("three"), Module("bare")});
    }
    void TearDown() override
    {
        // The application goes first, while the hooks, the settings and the language module are
        // still those it ran with.
        app.reset();
        TCommonDialog::SetHook(nullptr);
        SetMessageBoxHook(nullptr);
        SilentMode = false;
        // A failure in silent mode is left in these globals, so they are cleared for the next
        // test.
        LastErrorNumber = 0;
        LastErrorText.clear();
        DeskTop.ImportFilters = savedFilters;
        DeskTop.ImportFilterCount = savedCount;
        DeskTop.ImportDirectory = savedFolder;
        // Must come before the fixture is destroyed, since the current module points into the
        // strings it owns.
        CurrentLanguageModule = savedModule;
        FrameworkTest::TearDown();
    }
    // Sets the list and its count together, as DeskTop keeps them in two separate fields.
    static void SetList(const std::vector<std::string>& modules)
    {
        DeskTop.ImportFilters = modules;
        DeskTop.ImportFilterCount = int32_t(modules.size());
    }
    // Writes the foreign file and returns its path. Each call overwrites the same file, so only
    // the contents of the last call count.
    static std::string Source(const std::string& bytes)
    {
        const std::string path = testsupport::HomePath("foreign/label.xyz");
        testsupport::WriteFile(path, bytes);
        return path;
    }
    // Files the import left in its folder.
    static int FilesInImportFolder()
    {
        // Needs the folder to exist, which SetUp takes care of; the iterator throws otherwise.
        int n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(DeskTop.ImportDirectory)) {
            (void)entry;
            ++n;
        }
        return n;
    }
    // The import dialog answers with this file and filter index.
    static void ChooseInDialog(const std::string& file, int filterIndex)
    {
        // The hook runs after this function has returned, so it holds its own copies of both
        // values. A dialog of another kind is cancelled.
        TCommonDialog::SetHook([file, filterIndex](TCommonDialog& dialog) {
            auto* open = dynamic_cast<TOpenSaveDialog*>(&dialog);
            if (!open)
                return IDCANCEL;
            open->GetData().SetFileName(file);
            open->GetData().FilterIndex = filterIndex;
            return IDOK;
        });
    }

    std::unique_ptr<lumoApp> app;
    std::unique_ptr<TLanguageModule> strings;
    TLanguageModule* savedModule = nullptr;
    std::vector<std::string> savedFilters;
    int32_t savedCount = 0;
    std::string savedFolder;
    std::vector<std::string> boxes;
};

TEST_F(ImportRun, ASuccessfulConversionWritesTheTarget)
{
    const std::string target = testsupport::HomePath("import/out.lbt");
    EXPECT_TRUE(app->RunImportConverter(1, 2, Source("contents").c_str(), target.c_str()));
    EXPECT_EQ(testsupport::ReadFile(target), "contents");
    // The log holds this one line only: a successful conversion calls no error display.
    EXPECT_EQ(LogLines(), std::vector<std::string>{"three convert 2"});
}

// One failed conversion and who must report it: the module itself, the designer's message box, or
// in silent mode the last-error record alone.
struct FailureCase {
    int converter;  // 0 "two" (with its own error display), 2 "bare" (without)
    bool silent;
    const char* log;        // the module's last log line
    int boxes;              // message boxes of the designer
    const char* errorText;  // the last-error record's text in silent mode
};
class ImportFailure : public ImportRun, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ImportFailure, ANegativeResultIsShownByTheModuleOrRecorded)
{
    const FailureCase& c = GetParam();
    SilentMode = c.silent;
    const std::string target = testsupport::HomePath("import/out.lbt");
    // The contents steer the test converter: "FAIL -5" makes it fail with the result -5.
    EXPECT_FALSE(app->RunImportConverter(c.converter, 1, Source("FAIL -5").c_str(), target.c_str()));
    std::vector<std::string> lines = LogLines();
    ASSERT_FALSE(lines.empty());
    // Only the last line is compared, since a module that shows its error logs that as a further
    // step.
    EXPECT_EQ(lines.back(), c.log);
    EXPECT_EQ(int(boxes.size()), c.boxes);
    if (c.silent) {
        EXPECT_EQ(LastErrorNumber, -5);
        EXPECT_EQ(LastErrorText, c.errorText);
    }
}
INSTANTIATE_TEST_SUITE_P(
    Displays, ImportFailure,
    ::testing::Values(FailureCase{0, false, "two shows The file could not be imported.|Import", 0, ""},
                      FailureCase{0, true, "two convert 1", 0, "two failed with -5"},
                      // Without error exports the designer tells the user itself.
                      FailureCase{2, false, "bare convert 1", 1, ""},
                      FailureCase{2, true, "bare convert 1", 0, ""}));

// A result above zero is the number of a designer message, so 1234 arrives at the recorder
// unchanged.
TEST_F(ImportRun, APositiveResultIsADesignerMessageAndBadNumbersRunNothing)
{
    testsupport::TMessageRecorder messages;
    const std::string target = testsupport::HomePath("import/out.lbt");
    EXPECT_FALSE(app->RunImportConverter(0, 1, Source("FAIL 1234").c_str(), target.c_str()));
    EXPECT_EQ(messages.Numbers(), std::vector<int>{1234});

    EXPECT_FALSE(app->RunImportConverter(3, 1, Source("x").c_str(), target.c_str()));
    EXPECT_FALSE(app->RunImportConverter(-1, 1, Source("x").c_str(), target.c_str()));
    // The list has positions 0 to 2. Numbers 3 and -1 are refused before a module is called, so
    // the log still has only the line of the first run.
    EXPECT_EQ(LogLines().size(), 1u);
}

TEST_F(ImportRun, WithoutUsableConvertersTheCommandSaysSo)
{
    testsupport::TMessageRecorder messages;
    SetList({});
    app->CmImport();
    SetList({testsupport::HomePath("missing/conv.dll")});
    app->CmImport();
    // One message for each command: a list whose only module does not load counts the same as an
    // empty list.
    EXPECT_EQ(messages.Numbers(), (std::vector<int>{MessageNoImportFilter, MessageNoImportFilter}));
}

TEST_F(ImportRun, TheChosenFormatRunsItsConverterAndOpensANewUntitledLabel)
{
    // A label file of the designer stands for the foreign file; the test
    // converter copies it as it is.
    const std::string source = testsupport::HomePath("foreign/label.t2");
    {
        TDocument* doc = app->GetDocManager()->CreateDoc(GetLabelTemplate(), nullptr, nullptr, dtNewDoc | dtNoAutoView);
        ASSERT_NE(doc, nullptr);
        ASSERT_TRUE(doc->SetDocPath(source.c_str()));
        ASSERT_TRUE(doc->Commit(true));
        doc->Close();
        delete doc;
    }
    // The document made above must be gone, or the count after the import would not show what the
    // import opened.
    ASSERT_EQ(app->GetDocManager()->GetDocList().Count(), 0);

    // Index 4 is the second format of "three", behind the two formats of "two".
    ChooseInDialog(source, 4);
    app->CmImport();
    EXPECT_EQ(LogLines(), std::vector<std::string>{"three convert 2"});
    ASSERT_EQ(app->GetDocManager()->GetDocList().Count(), 1);
    TDocument* imported = app->GetDocManager()->GetDocList().Next(nullptr);
    // Without a path the label is untitled, although it was read from a file in the import folder.
    EXPECT_EQ(imported->GetDocPath(), nullptr);
    EXPECT_EQ(imported->GetTemplate(), GetLabelTemplate());
    EXPECT_EQ(PendingLabel, nullptr);
    // The converted file is removed even though the label made from it stays open.
    EXPECT_EQ(FilesInImportFolder(), 0);
}

// Three ways to end without a label: the converter succeeds but its output is no label, the
// converter fails, and the user cancels the dialog.
TEST_F(ImportRun, AnUnreadableConversionOrACancelLeavesNothing)
{
    ChooseInDialog(Source("not a label"), 1);
    app->CmImport();
    EXPECT_EQ(LogLines(), std::vector<std::string>{"two convert 1"});
    EXPECT_EQ(app->GetDocManager()->GetDocList().Count(), 0);
    EXPECT_EQ(FilesInImportFolder(), 0);

    ChooseInDialog(Source("FAIL -3"), 2);
    app->CmImport();
    EXPECT_EQ(FilesInImportFolder(), 0);

    // The log still holds the lines of the earlier runs, so the cancelled command is checked by
    // the count staying the same.
    const size_t calls = LogLines().size();
    TCommonDialog::SetHook([](TCommonDialog&) { return IDCANCEL; });
    app->CmImport();
    EXPECT_EQ(LogLines().size(), calls);
    EXPECT_EQ(app->GetDocManager()->GetDocList().Count(), 0);
}

} // namespace

}  // namespace import_converters_test
