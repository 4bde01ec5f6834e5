// The label model's file service on its own, with no window and no
// windows' document manager: a request opens or saves, and what fails comes
// back as a value, never as a box.
#include "designer/model/document/DocTemplates.h"
#include "designer/model/document/LabelFileLibrary.h"
#include "designer/model/document/LabelFiles.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelDocManager.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/objects/TText.h"
#include "tests/designer/NeighbourTestSupport.h"
#include "tests/designer/model/LabelWindowsDouble.h"
#include "tests/designer/model/PlainDocTemplates.h"
#include "tests/support/GuiApplication.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

namespace label_file_service_test {

namespace {

class LabelFileService : public neighbourtest::MessageRouteTest {
protected:
    void SetUp() override
    {
        testsupport::GuiApplication();
        MessageRouteTest::SetUp();
        neighbourtest::InstallPrinter("Kavex Virtual Printer", true);
        // Stand-in windows that only make the document templates.
        windows.DocTemplates = modeltest::MakePlainDocTemplates;
        manager = std::make_unique<TLabelDocManager>(dmMDI | dmMenu, nullptr, &windows);
        RegisterDocTemplates(*manager);
    }
    void TearDown() override
    {
        manager.reset();
        MessageRouteTest::TearDown();
    }
    // A label with one text, saved at path.
    void SaveLabel(const std::string& path, const char* text)
    {
        const TLabelOpened made = manager->Files().New(LabelTemplate(), dtNoAutoView);
        auto* doc = dynamic_cast<lumoDocument*>(made.Document);
        ASSERT_NE(doc, nullptr);
        auto* object = new TText(doc->GetLabel(), doc->GetLabel()->NextObjectId());
        object->Name = "Caption";
        object->SetContents(TLumoContents(text), -1, -1);
        doc->GetLabel()->AddObject(object, false);
        doc->SetDocPath(path.c_str());
        doc->SetDirty(true);
        ASSERT_FALSE(LabelFiles::Save(*doc, true));
        manager->CloseDoc(*doc);
    }
    static std::string CaptionOf(TDocument* doc)
    {
        auto* label = dynamic_cast<lumoDocument*>(doc);
        auto* text = label ? dynamic_cast<TText*>(label->GetLabel()->FindObjectByName("Caption")) : nullptr;
        return text ? text->Contents.narrow() : "(none)";
    }
    TLabelOpened Open(const std::string& path, bool readOnly = false)
    {
        TLabelOpenRequest request;
        request.Path = path;
        request.ReadOnly = readOnly;
        request.Flags = dtNoAutoView;
        return manager->Files().Open(request);
    }

    TLabelWindowsDouble windows;
    std::unique_ptr<TLabelDocManager> manager;
};

// A label opens by its path, read-only when asked or when the file may not
// be written, and a change saved by the service is what opens again.
TEST_F(LabelFileService, OpensReadOnlyWhereAskedOrTheFileSaysSoAndSavesWhatOpensAgain)
{
    struct Case { const char* name; bool asked; bool fileWritable; bool readOnly; };
    const Case cases[] = {
        {"writable", false, true, false},
        {"asked", true, true, true},
        {"no write permission", false, false, true},
    };
    for (const Case& c : cases) {
        const std::string path = testsupport::HomePath(std::string("open ") + c.name + ".lbl");
        SaveLabel(path, "Before");
        ASSERT_EQ(::chmod(path.c_str(), c.fileWritable ? 0644 : 0444), 0);
        const TLabelOpened opened = Open(path, c.asked);
        ASSERT_NE(opened.Document, nullptr) << c.name << ": " << opened.Error.Text;
        EXPECT_FALSE(opened.Error) << c.name;
        EXPECT_EQ(opened.ReadOnly, c.readOnly) << c.name;
        EXPECT_EQ((opened.Document->GetOpenMode() & ofWrite) == 0, c.readOnly) << c.name;
        EXPECT_EQ(CaptionOf(opened.Document), "Before") << c.name;
        if (!c.readOnly) {
            auto* text = dynamic_cast<TText*>(
                dynamic_cast<lumoDocument*>(opened.Document)->GetLabel()->FindObjectByName("Caption"));
            text->SetContents(TLumoContents("After"), -1, -1);
            opened.Document->SetDirty(true);
            EXPECT_FALSE(LabelFiles::Save(*opened.Document, false)) << c.name;
        }
        manager->CloseDoc(*opened.Document);
        const TLabelOpened again = Open(path);
        ASSERT_NE(again.Document, nullptr) << c.name;
        EXPECT_EQ(CaptionOf(again.Document), c.readOnly ? "Before" : "After") << c.name;
        manager->CloseDoc(*again.Document);
        ::chmod(path.c_str(), 0644);
    }
    EXPECT_TRUE(boxes.empty());
}

// A damaged file, a missing one and one already open: each comes back as
// its error value (the message and its parameter), with no document made
// and no box shown.
TEST_F(LabelFileService, AFileThatCannotBeOpenedGivesItsErrorAndNoBox)
{
    const std::string damaged = testsupport::HomePath("damaged.lbl");
    testsupport::WriteFile(damaged, std::string("this is no label file\n", 22));
    const std::string missing = testsupport::HomePath("missing.lbl");
    const std::string open = testsupport::HomePath("open.lbl");
    SaveLabel(open, "Open");
    const TLabelOpened first = Open(open);
    ASSERT_NE(first.Document, nullptr);

    struct Case { std::string path; int message; std::string text; };
    const Case cases[] = {
        {damaged, MessageCannotOpenLabel, "LabelName=" + damaged},
        {missing, LabelFileOpenFailedMessage, "LabelName=" + missing},
        {open, int(IDS_DUPLICATEDOC), open},
    };
    for (const Case& c : cases) {
        const int documents = manager->GetDocList().Count();
        const TLabelOpened opened = Open(c.path);
        EXPECT_EQ(opened.Document, nullptr) << c.path;
        EXPECT_EQ(opened.Error.Message, c.message) << c.path;
        EXPECT_EQ(opened.Error.Text, c.text) << c.path;
        EXPECT_EQ(manager->GetDocList().Count(), documents) << c.path;
    }
    EXPECT_EQ(Open(open).AlreadyOpen, first.Document);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(testsupport::ReadFile(damaged), "this is no label file\n");
}

// A save that cannot be written gives its error value; the file it was to
// replace keeps every byte, and the document keeps its changes.
TEST_F(LabelFileService, AFailingSaveLeavesTheOldFileWhole)
{
    const std::string path = testsupport::HomePath("kept.lbl");
    SaveLabel(path, "Kept");
    const std::string before = testsupport::ReadFile(path);
    const TLabelOpened opened = Open(path);
    ASSERT_NE(opened.Document, nullptr);
    auto* text = dynamic_cast<TText*>(
        dynamic_cast<lumoDocument*>(opened.Document)->GetLabel()->FindObjectByName("Caption"));
    text->SetContents(TLumoContents("Lost"), -1, -1);
    opened.Document->SetDirty(true);

    // No file may grow past one byte while the save runs: every write of
    // the new file fails as on a full disk.
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit tiny{1, limit.rlim_max};
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    const TLabelFileError error = LabelFiles::Save(*opened.Document, false);
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(error.Message, MessageSaveFailed);
    EXPECT_EQ(error.Text, path);
    EXPECT_TRUE(opened.Document->IsDirty());
    EXPECT_EQ(testsupport::ReadFile(path), before);
    EXPECT_TRUE(boxes.empty());
}

// The read-only decision of a file on disk, which every opening takes (a
// recent file's too): no write permission, else no right of the current user
// to write it.
struct ReadOnlyCase {
    const char* name;
    mode_t mode;  // 0: no such file
    bool readOnly;
};
void PrintTo(const ReadOnlyCase& c, std::ostream* os)
{
    *os << c.name;
}
class ReadOnlyOnDisk : public ::testing::TestWithParam<ReadOnlyCase> {};

TEST_P(ReadOnlyOnDisk, FollowsThePermissionAndTheRightToWrite)
{
    const ReadOnlyCase& c = GetParam();
    const std::string path = testsupport::HomePath(std::string("disk/") + c.name);
    if (c.mode) {
        testsupport::WriteFile(path, "label");
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    }
    EXPECT_EQ(LabelFiles::ReadOnlyOnDisk(path), c.readOnly);
}
INSTANTIATE_TEST_SUITE_P(
    Files, ReadOnlyOnDisk,
    ::testing::Values(ReadOnlyCase{"writable.lbl", 0644, false},
                      // Reading alone (and owning the file) gives no right to write it.
                      ReadOnlyCase{"readable.lbl", 0444, true},
                      // Rights that cannot be read leave the file writable.
                      ReadOnlyCase{"missing.lbl", 0, false}));

} // namespace

}  // namespace label_file_service_test
