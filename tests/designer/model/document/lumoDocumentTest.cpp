/*
 * Tests label documents against real files: creation, saving, opening, reverting, read-only
 * handling, the text form and the insertion of one label into another. The LabelDocument fixture
 * builds a manager with two printers and registered templates, and its helpers pass documents
 * through that manager. Tests commonly save a label, close it and open it again, so that the
 * values compared have gone through the file. Message boxes gathered in boxes show what was
 * reported. Hooks and settings such as PendingLabel, DeskTop.Version135 and the dialog hook live
 * outside the fixture and must be put back after use.
 */
#include "designer/model/document/TLumoLoader.h"
#include "designer/model/document/lumoDocument.h"

#include "components/lgood/TIO.h"
#include "designer/model/document/DocTemplates.h"
#include "designer/model/document/LabelStream.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TStockDocument.h"
#include "designer/ui/document/lumoDocManager.h"
#include "designer/model/services/TDeskTop.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/storage/PropertySet.h"
#include "designer/model/objects/TRectangle.h"
#include "platform/framework/TOpenSaveDialog.h"
#include "tests/designer/NeighbourTestSupport.h"
#include "tests/support/WidgetApplication.h"

#include <algorithm>
#include <filesystem>

namespace lumo_document_test {

namespace {

using neighbourtest::InstallPrinter;

class LabelDocument : public neighbourtest::MessageRouteTest {
protected:
    void SetUp() override
    {
        MessageRouteTest::SetUp();
        // The flag makes this the default printer, which a new label takes. Office is installed
        // beside it so that SavedLabel can store a printer that differs from the default.
        InstallPrinter("Kavex Virtual Printer", true);
        InstallPrinter("Office");
        manager = std::make_unique<lumoDocManager>(dmMDI | dmMenu, nullptr);
        RegisterDocTemplates(*manager);
    }
    void TearDown() override
    {
        // The manager goes first, while the fixture's message routing is still in place.
        // PendingLabel is global and owned by nobody until a new document adopts it, so a label
        // left there is deleted and the pointer cleared, or the next test's first document would
        // take it.
        manager.reset();
        delete PendingLabel;
        PendingLabel = nullptr;
        MessageRouteTest::TearDown();
    }

    lumoDocument* NewLabel()
    {
        // A null path with dtNewDoc gives an untitled label. The cast returns null when creation
        // fails or yields another document type, so callers check the result before using it.
        return dynamic_cast<lumoDocument*>(
            manager->CreateDoc(LabelTemplate(), nullptr, nullptr, dtNewDoc | dtNoAutoView));
    }
    lumoDocument* OpenLabel(const std::string& path)
    {
        return dynamic_cast<lumoDocument*>(manager->CreateDoc(LabelTemplate(), path.c_str(), nullptr, dtNoAutoView));
    }
    // A label saved at path with another printer, size and unit.
    std::string SavedLabel(const std::string& name = "a.lbl")
    {
        const std::string path = testsupport::HomePath(name);
        lumoDocument* doc = NewLabel();
        // Recorded without leaving, since an ASSERT cannot be used in a function that returns a
        // value; the early return then avoids the null document. Callers get the path although no
        // file was written.
        EXPECT_NE(doc, nullptr);
        if (!doc)
            return path;
        // These values differ from what a new label has: Office against the default printer, and
        // 8000 x 3000 against 10000 x 6000. A reader that ignored the file and kept the defaults
        // would therefore be noticed.
        doc->GetLabel()->GetPrinter().DeviceName = "Office";
        doc->GetLabel()->SetLabelSize(8000, 3000);
        doc->GetLabel()->SetUnitType(3);
        doc->GetLabel()->Settings.Title = "Shelf label";
        doc->SetDocPath(path.c_str());
        doc->SetDirty(true);
        EXPECT_TRUE(doc->Commit(true)) << doc->GetLastError();
        manager->CloseDoc(*doc);
        return path;
    }

    std::unique_ptr<lumoDocManager> manager;
};

TEST_F(LabelDocument, NewLabelTakesTheLabelDefaultsAndTheDefaultPrinter)
{
    lumoDocument* doc = NewLabel();
    ASSERT_NE(doc, nullptr);
    TLabel* label = doc->GetLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetLabelWidth(), 10000);
    EXPECT_EQ(label->GetLabelHeight(), 6000);
    EXPECT_EQ(label->GetPrinter().DeviceName, "Kavex Virtual Printer");
    // NewLabel tells a fresh label from a loaded one: it is 1 here and 0 once a label has been
    // read from its file.
    EXPECT_EQ(label->NewLabel, 1);
    EXPECT_EQ(doc->GetDocPath(), nullptr);
    EXPECT_FALSE(doc->Commit(true));  // no file name yet
}

TEST_F(LabelDocument, CommittedLabelOpensAgainWithItsSettings)
{
    const std::string path = SavedLabel();

    // The file is a compound file with the summary title and the contents.
    std::string error;
    auto file = TCompoundFile::Open(path, false, &error);
    ASSERT_NE(file, nullptr) << error;
    TPropertyList summary;
    ASSERT_TRUE(ReadPropertySet(file->Root(), FMTID_SummaryInformation, &summary, &error)) << error;
    // Stays false when the summary has no title at all, so a missing property fails just like a
    // wrong text or a type other than a wide string.
    bool titled = false;
    for (const auto& [id, value] : summary)
        if (id == PIDSI_TITLE)
            titled = value.vt == VT_LPWSTR && value.wideText == u"Shelf label";
    EXPECT_TRUE(titled);
    EXPECT_TRUE(file->Root().HasStream("Contents"));
    // No temporary file may remain beside the label after a successful save.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    lumoDocument* doc = OpenLabel(path);
    ASSERT_NE(doc, nullptr) << (boxes.empty() ? std::string() : std::string(boxes[0].text.begin(), boxes[0].text.end()));
    TLabel* label = doc->GetLabel();
    EXPECT_EQ(label->GetPrinter().DeviceName, "Office");
    EXPECT_EQ(label->GetLabelWidth(), 8000);
    EXPECT_EQ(label->GetLabelHeight(), 3000);
    EXPECT_EQ(label->GetUnitType(), 3);
    EXPECT_EQ(label->NewLabel, 0);
    EXPECT_FALSE(doc->IsDirty());
    EXPECT_FALSE(doc->IsReadOnly());
    EXPECT_STREQ(doc->GetTitle(), "a.lbl");

    // Saved again in place: the file still reads back.
    label->SetLabelSize(6400, 3200);
    doc->SetDirty(true);
    ASSERT_TRUE(doc->Commit(true)) << doc->GetLastError();
    manager->CloseDoc(*doc);
    // The second opening shows that saving over an existing file leaves a readable one: the width
    // is now 6400 and no longer the 8000 of the first save.
    doc = OpenLabel(path);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetLabel()->GetLabelWidth(), 6400);
    EXPECT_TRUE(boxes.empty());
}

struct DamagedCase {
    const char* name;
    std::string bytes;      // written as the file, unless contents is set
    const char* contents;   // a compound file with this "Contents" stream
};

void PrintTo(const DamagedCase& c, std::ostream* os)
{
    *os << c.name;
}


// Takes the fixture from LabelDocument and adds just the parameter interface, because
// TestWithParam would bring in a second ::testing::Test base.
class DamagedLabel : public LabelDocument, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedLabel, IsRefusedWithAMessageAndLeftAlone)
{
    const DamagedCase& c = GetParam();
    const std::string path = testsupport::HomePath("damaged.lbl");
    if (c.contents) {
        std::string error;
        auto file = TCompoundFile::Create(path, &error);
        ASSERT_NE(file, nullptr) << error;
        // The length comes from strlen, so a case's contents end at their first zero byte. Text
        // with a zero inside would need its length passed separately.
        ASSERT_TRUE(file->Root().WriteStream("Contents", c.contents, std::strlen(c.contents)));
        ASSERT_TRUE(file->Commit(&error)) << error;
    } else {
        testsupport::WriteFile(path, c.bytes);
    }
    // Read back after the file is complete, so the comparison at the end shows whether the refused
    // opening changed a single byte, whichever way the case was written.
    const std::string before = testsupport::ReadFile(path);

    EXPECT_EQ(OpenLabel(path), nullptr);
    // A refused document must also leave the manager's list; a failed one still counted there
    // would be visited by later work on open documents.
    EXPECT_EQ(manager->GetDocList().Count(), 0);
    ASSERT_EQ(boxes.size(), 1u);
    const std::u16string text = boxes[0].text;
    EXPECT_NE(text.find(u"The label cannot be opened."), std::u16string::npos);
    // The message names the file, in its sentence.
    EXPECT_NE(text.find(Utf8ToWide(path)), std::u16string::npos);
    EXPECT_EQ(text.find(u"LabelName="), std::u16string::npos);
    EXPECT_EQ(testsupport::ReadFile(path), before);
}

// The first three cases are written as raw files and test the container. The last two put their
// text in the Contents stream of a well-formed compound file, so the container opens and the
// refusal must come from the contents, as with the negative width.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedLabel,
    ::testing::Values(DamagedCase{"TextFile", "This is not a label.\r\n", nullptr},
                      DamagedCase{"Empty", "", nullptr},
                      DamagedCase{"CompoundHeaderOnly", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) +
                                                            std::string(504, '\0'), nullptr},
                      DamagedCase{"ForeignContents", "", "PK\x03\x04 garbage"},
                      DamagedCase{"BadNumber", "", "KavexDesigner label\r\nWidth=-5\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LabelDocument, MissingFileIsRefusedAndNotCreated)
{
    const std::string path = testsupport::HomePath("missing.lbl");
    EXPECT_EQ(OpenLabel(path), nullptr);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(LabelDocument, NewDocumentAdoptsThePendingLabelOnce)
{
    auto* pending = new TLabel();
    pending->SetLabelSize(2220, 1110);
    // The next new document takes over this very object and clears the global pointer. The second
    // document then finds nothing pending and builds its own label with the default width of 10000
    // instead of 2220.
    PendingLabel = pending;
    lumoDocument* first = NewLabel();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetLabel(), pending);
    EXPECT_EQ(PendingLabel, nullptr);
    lumoDocument* second = NewLabel();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->GetLabel(), pending);
    EXPECT_EQ(second->GetLabel()->GetLabelWidth(), 10000);

    // The holder can give its label up and then holds none.
    TLabel* released = first->GetData().ReleaseLabel();
    // After ReleaseLabel the document holds null and the caller owns the label, hence the delete
    // below. Without the release, that delete would free an object the document still held.
    EXPECT_EQ(released, pending);
    EXPECT_EQ(first->GetLabel(), nullptr);
    delete released;
    EXPECT_FALSE(first->Commit(true));
}

TEST_F(LabelDocument, ReadOnlyOpeningNeverWritesNorAsks)
{
    const std::string path = SavedLabel();
    const std::string before = testsupport::ReadFile(path);
    manager->SetReadOnlyOpen(true);
    EXPECT_TRUE(manager->IsReadOnlyMode());
    lumoDocument* doc = OpenLabel(path);
    // Turned off straight after the opening. The document still reports read-only afterwards, so
    // it took the state over when it was opened and does not ask the manager again.
    manager->SetReadOnlyOpen(false);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->IsReadOnly());

    doc->GetLabel()->SetLabelSize(1000, 1000);
    doc->SetDirty(true);
    EXPECT_FALSE(doc->Commit(true));
    EXPECT_EQ(testsupport::ReadFile(path), before);
    // Although the label is marked modified, closing is allowed without a question, because its
    // changes could not be saved under this path.
    EXPECT_TRUE(doc->CanClose());
    EXPECT_TRUE(boxes.empty());

    // Given a path of its own (a template opened as a new label), it is an
    // ordinary document again and may be written there.
    const std::string copy = testsupport::HomePath("copy.lbl");
    // Read-only belongs to the file the label was opened from and not to the document for good.
    // Under copy.lbl it may be written, back under its first path it is refused again, and after
    // the second move the commit succeeds while the first file keeps its bytes.
    doc->SetDocPath(copy.c_str());
    EXPECT_FALSE(doc->IsReadOnly());
    doc->SetDocPath(path.c_str());  // back under the file it was opened from
    EXPECT_TRUE(doc->IsReadOnly());
    EXPECT_FALSE(doc->Commit(true));
    doc->SetDocPath(copy.c_str());
    ASSERT_TRUE(doc->Commit(true)) << doc->GetLastError();
    EXPECT_EQ(testsupport::ReadFile(path), before);
    lumoDocument* again = OpenLabel(copy);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetLabel()->GetLabelWidth(), 1000);
}

TEST_F(LabelDocument, SourcePathDropsTheQuery)
{
    lumoDocument* doc = NewLabel();
    ASSERT_NE(doc, nullptr);
    // The part from the question mark on is cut from a web address, so a.lbl?version=3 is kept as
    // a.lbl. The path below has no query and comes back unchanged.
    doc->SetSourcePath("http://store/labels/a.lbl?version=3");
    EXPECT_EQ(doc->GetSourcePath(), "http://store/labels/a.lbl");
    doc->SetSourcePath("C:\\labels\\b.lbl");
    EXPECT_EQ(doc->GetSourcePath(), "C:\\labels\\b.lbl");
}

TEST_F(LabelDocument, TemplatesMatchTheirFilesAndTheTextLabelCanBeHidden)
{
    // The extension decides the template without regard to case, and an extension that no template
    // claims gives null instead of a fallback.
    EXPECT_EQ(manager->MatchTemplate("/x/a.LBL"), LabelTemplate());
    EXPECT_EQ(manager->MatchTemplate("/x/a.lbt"), TextLabelTemplate());
    EXPECT_EQ(manager->MatchTemplate("/x/a.stk"), StockTemplate());
    EXPECT_EQ(manager->MatchTemplate("/x/a.txt"), nullptr);

    std::vector<TDocTemplate*> offered;
    manager->HideTextLabelTemplate();
    manager->GetNewTemplates(offered, false);
    // The comparison is by order as well as content: the label template comes before the stock
    // template. Hiding removes the text label from this offer, and showing it brings the count
    // back to three.
    EXPECT_EQ(offered, (std::vector<TDocTemplate*>{LabelTemplate(), StockTemplate()}));
    manager->ShowTextLabelTemplate();
    offered.clear();
    manager->GetNewTemplates(offered, false);
    EXPECT_EQ(offered.size(), 3u);
}

TEST_F(LabelDocument, StockRoundTripAndForeignFileRefused)
{
    const std::string path = testsupport::HomePath("s.stk");
    auto* stock = dynamic_cast<TStockDocument*>(
        manager->CreateDoc(StockTemplate(), nullptr, nullptr, dtNewDoc | dtNoAutoView));
    ASSERT_NE(stock, nullptr);
    stock->GetLabel()->SetLabelSize(4200, 2100);
    stock->SetDocPath(path.c_str());
    ASSERT_TRUE(stock->Commit(true)) << stock->GetLastError();
    manager->CloseDoc(*stock);

    stock = dynamic_cast<TStockDocument*>(manager->CreateDoc(StockTemplate(), path.c_str(), nullptr, dtNoAutoView));
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(stock->GetLabel()->GetLabelWidth(), 4200);
    EXPECT_EQ(stock->GetLabel()->NewLabel, 0);

    const std::string foreign = testsupport::HomePath("f.stk");
    testsupport::WriteFile(foreign, "KavexDesigner label\r\n");
    EXPECT_EQ(manager->CreateDoc(StockTemplate(), foreign.c_str(), nullptr, dtNoAutoView), nullptr);
    // The successful save and reopening before this must have shown nothing, since the single box
    // belongs to the refused foreign file.
    EXPECT_EQ(boxes.size(), 1u);
}


// ---------------------------------------------------------------- text form, rights, modes

struct TextFormCase {
    const char* name;
    std::string bytes;
    bool textForm;
};

class TextFormTest : public LabelDocument, public ::testing::WithParamInterface<TextFormCase> {};

TEST_P(TextFormTest, NeedsFiveLineEndsAndTheExactMagic)
{
    const std::string path = testsupport::HomePath("t.lbt");
    testsupport::WriteFile(path, GetParam().bytes);
    EXPECT_EQ(lumoDocument::IsTextLabelFile(path.c_str()), GetParam().textForm);
}

// Five pairs of carriage return and line feed are needed near the start. Label has six;
// FourLineEnds has four and fails. OtherCase has enough pairs and fails through its magic alone.
// In LineEndsBeyond511 the first two lines take 11 and 17 bytes and the filler 520, so the third
// pair starts at offset 548, beyond the part that is examined. AdjacentPairs has exactly five.
INSTANTIATE_TEST_SUITE_P(
    Files, TextFormTest,
    ::testing::Values(
        TextFormCase{"Label", "[GENERAL]\r\nMagic=LumoLabel\r\nVersion=29\r\n\r\n[SETTINGS]\r\nA=1\r\n", true},
        TextFormCase{"FourLineEnds", "[GENERAL]\r\nMagic=LumoLabel\r\nVersion=29\r\n[SETTINGS]\r\n", false},
        TextFormCase{"UnixLineEnds", "[GENERAL]\nMagic=LumoLabel\nVersion=29\n\n[S]\nA=1\n", false},
        TextFormCase{"OtherCase", "[GENERAL]\r\nMagic=lumolabel\r\nVersion=29\r\n\r\n[S]\r\nA=1\r\n", false},
        TextFormCase{"LineEndsBeyond511", "[GENERAL]\r\nMagic=LumoLabel\r\n" + std::string(520, ';') +
                                              "\r\n\r\n\r\n\r\n", false},
        // The fifth pair is searched two characters after the fourth.
        TextFormCase{"AdjacentPairs", "[GENERAL]\r\nMagic=LumoLabel\r\n\r\n\r\n\r\n", true},
        TextFormCase{"Empty", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LabelDocument, TextFormOfAMissingPathIsNot)
{
    // A null path and a file that does not exist both answer false, so callers may ask before they
    // know that there is a file.
    EXPECT_FALSE(lumoDocument::IsTextLabelFile(nullptr));
    EXPECT_FALSE(lumoDocument::IsTextLabelFile(testsupport::HomePath("none.lbt").c_str()));
}

struct ModeCase {
    int openMode;
    uint32_t storageMode;
};

class StorageModeTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(StorageModeTest, MapsEachFieldOfTheOpenMode)
{
    EXPECT_EQ(lumoDocument::StorageModeOf(GetParam().openMode), GetParam().storageMode);
}

// Reading plus writing maps to a value of its own, since STGM_READ is 0 and STGM_WRITE is 1, and
// joining them would give plain writing. The sharing fields turn round: shRead says what others
// may do, while the storage flag says what is denied, so it becomes STGM_SHARE_DENY_WRITE.
// shCompat adds no flag.
INSTANTIATE_TEST_SUITE_P(
    Modes, StorageModeTest,
    ::testing::Values(ModeCase{ofRead | ofTransacted, STGM_READ | STGM_TRANSACTED},
                      ModeCase{ofRead | ofWrite | ofTransacted, STGM_READWRITE | STGM_TRANSACTED},
                      ModeCase{ofWrite, STGM_WRITE},
                      ModeCase{ofRead | shCompat, STGM_READ},
                      ModeCase{ofRead | shNone, STGM_READ | STGM_SHARE_EXCLUSIVE},
                      ModeCase{ofRead | shRead, STGM_READ | STGM_SHARE_DENY_WRITE},
                      ModeCase{ofRead | shWrite, STGM_READ | STGM_SHARE_DENY_READ},
                      ModeCase{ofRead | ofWrite | shReadWrite, STGM_READWRITE | STGM_SHARE_DENY_NONE},
                      ModeCase{ofRead | ofPreserve, STGM_READ | STGM_CONVERT},
                      ModeCase{ofRead | ofPriority, STGM_READ | STGM_PRIORITY},
                      ModeCase{ofRead | ofWrite | ofTemporary, STGM_READWRITE | STGM_DELETEONRELEASE}));

TEST_F(LabelDocument, AFileTheUserMayNotWriteOpensReadOnlyWithItsTitleSaying)
{
    const std::string path = SavedLabel();
    EXPECT_FALSE(lumoDocument::DetectReadOnly(path.c_str()));
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    EXPECT_TRUE(lumoDocument::DetectReadOnly(path.c_str()));
    // A missing file does not count as read-only; otherwise a label could not be saved under a new
    // name.
    EXPECT_FALSE(lumoDocument::DetectReadOnly(testsupport::HomePath("none.lbl").c_str()));

    const std::string before = testsupport::ReadFile(path);
    lumoDocument* doc = OpenLabel(path);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->IsReadOnly());
    // Searching at position 0 tests for a prefix: the file name and a dash must come first, while
    // the wording after them is left open.
    EXPECT_EQ(std::string(doc->GetTitle()).rfind("a.lbl - ", 0), 0u) << doc->GetTitle();
    // Only this document is read-only: the manager goes on opening others
    // for writing.
    EXPECT_FALSE(manager->IsReadOnlyMode());
    lumoDocument* other = OpenLabel(SavedLabel("b.lbl"));
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other->IsReadOnly());
    EXPECT_STREQ(other->GetTitle(), "b.lbl");

    doc->GetLabel()->SetLabelSize(1000, 1000);
    doc->SetDirty(true);
    EXPECT_FALSE(doc->Commit(true));
    EXPECT_TRUE(doc->IsDirty());
    EXPECT_EQ(testsupport::ReadFile(path), before);
    std::filesystem::permissions(path, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
}

TEST_F(LabelDocument, UntitledDocumentsCountInTheirTitles)
{
    lumoDocument* first = NewLabel();
    lumoDocument* second = NewLabel();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(first->GetTitle(), "Untitled1");
    EXPECT_STREQ(second->GetTitle(), "Untitled2");
}

TEST_F(LabelDocument, AFailedSaveIsReportedAndLeavesTheLabelModified)
{
    lumoDocument* doc = NewLabel();
    ASSERT_NE(doc, nullptr);
    // The folder of the path is a file.
    testsupport::WriteFile(testsupport::HomePath("folder"), "x");
    // Since "folder" is an ordinary file, nothing can be created below it and the save fails on
    // the path itself. The document must stay modified, or the unsaved work could be closed
    // without notice.
    doc->SetDocPath((testsupport::HomePath("folder") + "/a.lbl").c_str());
    doc->SetDirty(true);
    EXPECT_FALSE(doc->Commit(true));
    EXPECT_TRUE(doc->IsDirty());
    EXPECT_FALSE(doc->GetLastError().empty());
}

TEST_F(LabelDocument, SaveWritesEveryStreamOfTheTableAndBothPreviews)
{
    std::string error;
    const std::string path = SavedLabel();
    {
        // Streams an older file carried that are only read, and a storage
        // and property set of another program.
        auto file = TCompoundFile::Open(path, true, &error);
        // This file object lives in a block of its own, so it is gone before the document opens
        // the same path.
        ASSERT_NE(file, nullptr) << error;
        ASSERT_TRUE(file->Root().WriteStream("Tolmo", "old", 3));
        TStorage* part = file->Root().CreateStorage("OtherProgram");
        ASSERT_NE(part, nullptr);
        ASSERT_TRUE(part->WriteStream("Data", "keep", 4));
        ASSERT_TRUE(file->Commit(&error)) << error;
    }
    lumoDocument* doc = OpenLabel(path);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetLabel()->Settings.Title.wide(), u"Shelf label");
    doc->SetDirty(true);
    ASSERT_TRUE(doc->Commit(true)) << doc->GetLastError();
    manager->CloseDoc(*doc);

    auto file = TCompoundFile::Open(path, false, &error);
    ASSERT_NE(file, nullptr) << error;
    int written = 0;
    for (int slot = 0; slot < TIO::MaxStreams; ++slot)
        if (LabelStreamWritten(slot)) {
            ++written;
            EXPECT_TRUE(file->Root().HasStream(LabelStreamName(slot))) << LabelStreamName(slot);
        }
    // The loop compares the file with the table that LabelStreamWritten describes, so it would
    // also pass with a table that had lost entries. The fixed count catches that, and it has to
    // change when a stream is added to or taken from the table.
    EXPECT_EQ(written, 49);  // the main stream and 48 named streams
    // The stream planted above is read but not written, so saving removes it. The storage of the
    // other program is unknown to the label and must survive with its data.
    EXPECT_FALSE(file->Root().HasStream("Tolmo"));
    EXPECT_FALSE(file->Root().HasStream("Tolmo2"));
    ASSERT_NE(file->Root().OpenStorage("OtherProgram"), nullptr);
    EXPECT_EQ(file->Root().OpenStorage("OtherProgram")->ReadStream("Data"), std::vector<uint8_t>({'k', 'e', 'e', 'p'}));
    // Both previews carry the label's picture, which the open dialog's
    // loader reads back.
    TLumoLoader loader;
    // Pairs each preview stream with the edge length of its square picture, 100 for the small one
    // and 300 for the big one.
    for (const auto& [name, size] : {std::pair{LabelPreviewStreamName, 100}, std::pair{LabelPreviewBigStreamName, 300}}) {
        const auto bytes = file->Root().ReadStream(name);
        ASSERT_TRUE(bytes.has_value()) << name;
        ASSERT_TRUE(loader.ReadPreview(*bytes)) << name << ": " << loader.Error;
        EXPECT_EQ(loader.Preview.width(), size) << name;
        EXPECT_EQ(loader.Preview.height(), size) << name;
    }
    // Releases this view of the file before the loader opens the path itself. Load then fills
    // Preview with the small picture, which the width of 100 shows.
    file.reset();
    ASSERT_TRUE(loader.Load(path)) << loader.Error;
    EXPECT_EQ(loader.Version, TLabel::StreamVersion);
    EXPECT_EQ(loader.Preview.width(), 100);
}

TEST_F(LabelDocument, AFileWithoutTheMainStreamIsRefusedWithItsMessage)
{
    const std::string path = testsupport::HomePath("nomain.lbl");
    std::string error;
    auto file = TCompoundFile::Create(path, &error);
    ASSERT_NE(file, nullptr) << error;
    // The container is valid and holds a stream, just not the main one, so this refusal differs
    // from that of a damaged container. The message must carry the number 10001.
    ASSERT_TRUE(file->Root().WriteStream("V30 Data", "x", 1));
    ASSERT_TRUE(file->Commit(&error)) << error;
    const std::string before = testsupport::ReadFile(path);
    EXPECT_EQ(OpenLabel(path), nullptr);
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes[0].text.find(u"10001"), std::u16string::npos) << std::string(boxes[0].text.begin(), boxes[0].text.end());
    EXPECT_EQ(testsupport::ReadFile(path), before);
}

TEST_F(LabelDocument, RevertGivesBackTheLabelAsTheFileHoldsIt)
{
    const std::string path = testsupport::HomePath("r.lbl");
    lumoDocument* doc = NewLabel();
    ASSERT_NE(doc, nullptr);
    doc->GetLabel()->Settings.GuideLines.push_back(TGuideLine{});
    doc->SetDocPath(path.c_str());
    doc->SetDirty(true);
    ASSERT_TRUE(doc->Commit(true)) << doc->GetLastError();

    doc->GetLabel()->SetLabelSize(1234, 567);
    doc->SetDirty(true);
    ASSERT_TRUE(doc->Revert(false));
    EXPECT_EQ(doc->GetLabel()->GetLabelWidth(), 10000);
    EXPECT_EQ(doc->GetLabel()->Settings.GuideLines.size(), 1u);
    EXPECT_FALSE(doc->IsDirty());
    // The second Revert guards against reading into a label that was not emptied first: guide
    // lines are appended to a vector, so such a reload would give two and then three instead of
    // one. The size check alone would not show this, because a size is simply overwritten.
    ASSERT_TRUE(doc->Revert(false));
    EXPECT_EQ(doc->GetLabel()->Settings.GuideLines.size(), 1u);
}

TEST_F(LabelDocument, TextLabelIsRenamedOverTheOldFileAndReadsBack)
{
    const std::string path = testsupport::HomePath("t.lbt");
    auto* doc = dynamic_cast<lumoDocument*>(
        manager->CreateDoc(TextLabelTemplate(), nullptr, nullptr, dtNewDoc | dtNoAutoView));
    ASSERT_NE(doc, nullptr);
    doc->GetLabel()->SetLabelSize(5100, 2500);
    doc->SetDocPath(path.c_str());
    doc->SetDirty(true);
    ASSERT_TRUE(doc->Commit(true)) << doc->GetLastError();
    EXPECT_TRUE(lumoDocument::IsTextLabelFile(path.c_str()));
    // A save that cannot be renamed into place keeps the old file.
    const std::string before = testsupport::ReadFile(path);
    // A folder with a file in it takes the name under which the text form is first written, so the
    // new text cannot be put there. The commit must then fail before t.lbt is touched, and the
    // label with its size of 100 x 100 stays modified.
    std::filesystem::create_directory(path + ".saving");
    testsupport::WriteFile(path + ".saving/x", "x");
    doc->GetLabel()->SetLabelSize(100, 100);
    doc->SetDirty(true);
    EXPECT_FALSE(doc->Commit(true));
    EXPECT_TRUE(doc->IsDirty());
    EXPECT_EQ(testsupport::ReadFile(path), before);
    manager->CloseDoc(*doc);

    doc = dynamic_cast<lumoDocument*>(manager->CreateDoc(TextLabelTemplate(), path.c_str(), nullptr, dtNoAutoView));
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->IsTextForm());
    // The width is 5100, from the save that succeeded, and not 100 from the one that failed.
    EXPECT_EQ(doc->GetLabel()->GetLabelWidth(), 5100);
}

TEST_F(LabelDocument, WithTheOldVersionPreferenceOnlyTheFirstTwoStreamsAreRead)
{
    const std::string path = testsupport::HomePath("g.lbl");
    lumoDocument* doc = NewLabel();
    ASSERT_NE(doc, nullptr);
    doc->GetLabel()->Settings.GuideLines.push_back(TGuideLine{});  // kept in a later stream
    doc->GetLabel()->SetLabelSize(7000, 2000);                      // kept in the main stream
    doc->SetDocPath(path.c_str());
    doc->SetDirty(true);
    ASSERT_TRUE(doc->Commit(true)) << doc->GetLastError();
    manager->CloseDoc(*doc);

    for (const bool only : {true, false}) {
        // This preference is global, so it is set just around the opening and put back before the
        // assertion, which could leave the test early. With it the later streams are skipped: the
        // width of 7000 arrives but the guide line does not. The second pass shows that the file
        // does hold the line.
        DeskTop.Version135 = only;
        doc = OpenLabel(path);
        DeskTop.Version135 = false;
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->GetLabel()->GetLabelWidth(), 7000);
        EXPECT_EQ(doc->GetLabel()->Settings.GuideLines.size(), only ? 0u : 1u);
        manager->CloseDoc(*doc);
    }
}

TEST_F(LabelDocument, InsertingALabelBringsItsObjectsToTheirPlaces)
{
    testsupport::WidgetApplication();
    const std::string path = testsupport::HomePath("source.lbl");
    {
        lumoDocument* source = NewLabel();
        ASSERT_NE(source, nullptr);
        TLabel* label = source->GetLabel();
        for (int32_t left : {1000, 4000}) {
            auto* box = new TRectangle(label, label->NextObjectId(), left, 2000, 500, 300, false, false, false);
            label->AddObject(box, false);
        }
        source->SetDocPath(path.c_str());
        source->SetDirty(true);
        ASSERT_TRUE(source->Commit(true)) << source->GetLastError();
        manager->CloseDoc(*source);
    }
    lumoDocument* target = NewLabel();
    ASSERT_NE(target, nullptr);
    TLabel* label = target->GetLabel();

    std::string filter;
    // Takes the place of the user in the file dialog: it notes the filter, enters the path and
    // answers OK, so InsertLabel runs without a window.
    TCommonDialog::SetHook([&](TCommonDialog& dialog) {
        auto& data = dynamic_cast<TOpenSaveDialog&>(dialog).GetData();
        filter = data.GetFilter();
        EXPECT_EQ(data.Flags, DWORD(0x1804));
        data.SetFileName(path);
        return IDOK;
    });
    EXPECT_TRUE(label->InsertLabel(1));
    // The hook outlives the test unless it is removed, and it refers to the local variables filter
    // and path.
    TCommonDialog::SetHook(nullptr);
    EXPECT_NE(filter.find("(*.LBL)"), std::string::npos);
    ASSERT_EQ(label->GetObjects().size(), 2u);
    std::vector<int32_t> lefts;
    for (TObject* object : label->GetObjects()) {
        lefts.push_back(object->Rect.left);
        EXPECT_EQ(object->Rect.top, 2000);
        // The side is the argument given to InsertLabel, while the positions are those of the
        // source label.
        EXPECT_EQ(object->Side, 1);
    }
    // Sorted because the test is about places and not about the order in which the objects are
    // inserted.
    std::sort(lefts.begin(), lefts.end());
    EXPECT_EQ(lefts, (std::vector<int32_t>{1000, 4000}));
    EXPECT_TRUE(label->GetSelection().empty());
    EXPECT_TRUE(target->IsDirty());
    // The source document opened for the insertion is closed again.
    EXPECT_EQ(manager->GetDocList().Count(), 1);

    // Cancelled: nothing.
    TCommonDialog::SetHook([](TCommonDialog&) { return IDCANCEL; });
    EXPECT_FALSE(label->InsertLabel(1));
    TCommonDialog::SetHook(nullptr);
    EXPECT_EQ(label->GetObjects().size(), 2u);
}

// The label to insert is taken from an open document only when that is the
// same file: "a.lbl" open (changed since it was saved) gives its boxes as
// they are now, "A.lbl" beside it is another file and gives its own.
TEST_F(LabelDocument, InsertingALabelTakesAnOpenOneOnlyWhenItIsTheSameFile)
{
    testsupport::WidgetApplication();
    // Saves a label with the given number of boxes and returns its document still open, together
    // with the path. The parameter boxes hides the fixture's list of message boxes inside this
    // lambda.
    auto saveWithBoxes = [&](const std::string& name, int boxes) {
        const std::string path = testsupport::HomePath("case/" + name);
        std::filesystem::create_directories(testsupport::HomePath("case"));
        lumoDocument* doc = NewLabel();
        EXPECT_NE(doc, nullptr);
        TLabel* label = doc->GetLabel();
        for (int i = 0; i < boxes; ++i)
            label->AddObject(new TRectangle(label, label->NextObjectId(), 1000 * (i + 1), 2000, 500, 300, false,
                                            false, false),
                             false);
        doc->SetDocPath(path.c_str());
        doc->SetDirty(true);
        EXPECT_TRUE(doc->Commit(true)) << doc->GetLastError();
        return std::make_pair(doc, path);
    };
    auto [lower, lowerPath] = saveWithBoxes("a.lbl", 1);
    auto [upper, upperPath] = saveWithBoxes("A.lbl", 2);
    // Closed so that its two boxes can come from its file alone, while a.lbl stays open as the
    // near match that must not be taken for it. This needs a file system that tells the two names
    // apart.
    manager->CloseDoc(*upper);
    // The open a.lbl gains two boxes it has not saved.
    TLabel* open = lower->GetLabel();
    for (int i = 0; i < 2; ++i)
        open->AddObject(new TRectangle(open, open->NextObjectId(), 5000 + 1000 * i, 2000, 500, 300, false, false,
                                       false),
                        false);
    // The open a.lbl has three boxes, one saved and two added since; reading its file would give
    // one. A.lbl gives the two from its file, whereas a comparison without case would wrongly pick
    // the open label and give three.
    const struct {
        std::string path;
        size_t inserted;
    } cases[] = {{lowerPath, 3u}, {upperPath, 2u}};
    for (const auto& c : cases) {
        lumoDocument* target = NewLabel();
        ASSERT_NE(target, nullptr);
        TCommonDialog::SetHook([&](TCommonDialog& dialog) {
            dynamic_cast<TOpenSaveDialog&>(dialog).GetData().SetFileName(c.path);
            return IDOK;
        });
        EXPECT_TRUE(target->GetLabel()->InsertLabel(1)) << c.path;
        TCommonDialog::SetHook(nullptr);
        EXPECT_EQ(target->GetLabel()->GetObjects().size(), c.inserted) << c.path;
        // The insertion marked the target as modified; clearing the mark lets it close as if
        // nothing were waiting to be saved.
        target->SetDirty(false);
        manager->CloseDoc(*target);
    }
    lower->SetDirty(false);
}

TEST_F(LabelDocument, AStoreLabelThatCannotBeSentBackSaysSoAndStaysModified)
{
    // No label store is configured: the store refuses the path.
    const std::string path = testsupport::HomePath("price.lbl");
    lumoDocument* doc = NewLabel();
    ASSERT_NE(doc, nullptr);
    doc->SetDocPath(path.c_str());
    doc->SetSourcePath("http://shop/price.lbl?v=2");
    doc->SetDirty(true);
    // The commit covers both the local file and the return to the store. The local write succeeds
    // but the store refuses, so the result is false, one message appears and the label stays
    // modified, which lets the user try again.
    EXPECT_FALSE(doc->Commit(true));
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(doc->IsDirty());
    // The local file is written all the same.
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(testsupport::HomePath("lopen")));
}

} // namespace

}  // namespace lumo_document_test
