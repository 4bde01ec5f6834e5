// Label files, text labels and stock files through their documents: what a
// user saves is what opens again.
#include "components/lgood/TIO.h"
#include "designer/model/document/DocTemplates.h"
#include "designer/model/document/LabelStream.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelFile.h"
#include "designer/model/document/TStockDocument.h"
#include "designer/model/document/TLabelDocManager.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/objects/TGroup.h"
#include "designer/model/objects/TRectangle.h"
#include "designer/model/objects/TText.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/variables/TPromptVar.h"
#include "designer/model/objects/TOleObject.h"
#include "platform/win/storage/CompoundFile.h"
#include "tests/designer/NeighbourTestSupport.h"
#include "tests/support/GuiApplication.h"
#include "tests/designer/model/LabelWindowsDouble.h"
#include "tests/designer/model/PlainDocTemplates.h"

#include <filesystem>
#include <sstream>

namespace label_files_test {

namespace {

// Drives the designer's document manager without real windows. Documents are made from a template
// and a path, as the program makes them, and message boxes are gathered in boxes instead of being
// waited on.
class LabelFiles : public neighbourtest::MessageRouteTest {
protected:
    void SetUp() override
    {
        testsupport::GuiApplication();
        MessageRouteTest::SetUp();
        // The example text label names this printer, and its test expects the device name back.
        neighbourtest::InstallPrinter("Kavex Virtual Printer", true);
        // The model's own document manager, with stand-in windows that
        // make templates whose views are no windows.
        windows.DocTemplates = modeltest::MakePlainDocTemplates;
        manager = std::make_unique<TLabelDocManager>(dmMDI | dmMenu, nullptr, &windows);
        RegisterDocTemplates(*manager);
    }
    void TearDown() override
    {
        // The manager, with the documents still open in it, goes before the base class takes down
        // what SetUp built on.
        manager.reset();
        MessageRouteTest::TearDown();
    }
    // Gives null both when the manager makes no document and when the document is of another
    // class, so callers assert before they use it.
    template <typename Doc>
    Doc* Open(TDocTemplate* tpl, const std::string& path)
    {
        return dynamic_cast<Doc*>(manager->CreateDoc(tpl, path.c_str(), nullptr, dtNoAutoView));
    }
    // The document starts without a path; a test has to call SetDocPath before Commit so that
    // there is a file to write.
    template <typename Doc>
    Doc* New(TDocTemplate* tpl)
    {
        return dynamic_cast<Doc*>(manager->CreateDoc(tpl, nullptr, nullptr, dtNewDoc | dtNoAutoView));
    }
    // Objects, a variable and a group on a label.
    static void Decorate(TLabel& label)
    {
        auto* var = new TPromptVar(&label);
        var->ID = 10001;
        var->LongName = "Article";
        label.GetVariables().Add(var);
        // The boxes must be on the label before the group is built, because the group looks its
        // members up by name.
        for (const char* name : {"Left", "Right"}) {
            auto* box = new TRectangle(&label, label.NextObjectId());
            box->Name = name;
            label.AddObject(box, false);
        }
        auto* text = new TText(&label, label.NextObjectId());
        text->Name = "Caption";
        text->SetContents(TLumoContents("Hello"), -1, -1);
        label.AddObject(text, false);
        auto* group = new TGroup(&label, label.NextObjectId());
        // The link is made from both sides: the group lists the member and the member points back
        // to the group. TakeMemberNames comes after the loop, when the list is complete.
        for (const char* name : {"Left", "Right"}) {
            TObject* member = label.FindObjectByName(name);
            group->Members.push_back(member);
            member->Group = group;
        }
        group->TakeMemberNames();
        label.AddObject(group, false);
    }
    // A failed ASSERT leaves only this function, not the test that called it. The Group check
    // shows that the back link of a member was restored from the file, not just the objects.
    static void ExpectDecorated(const TLabel& label)
    {
        EXPECT_NE(FindVarByName(label.GetVariables(), "Article", -1), nullptr);
        const auto* text = dynamic_cast<const TText*>(label.FindObjectByName("Caption"));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->Contents.narrow(), "Hello");
        ASSERT_NE(label.FindObjectByName("Left"), nullptr);
        EXPECT_NE(label.FindObjectByName("Left")->Group, nullptr);
    }

    // Declared before manager, which is given its address: members are destroyed in reverse order,
    // so the windows outlive the manager.
    TLabelWindowsDouble windows;
    std::unique_ptr<TLabelDocManager> manager;
};

TEST_F(LabelFiles, ALabelFileHoldsEveryStreamAndOpensAgain)
{
    const std::string path = testsupport::HomePath("full.lbl");
    auto* doc = New<lumoDocument>(LabelTemplate());
    ASSERT_NE(doc, nullptr);
    Decorate(*doc->GetLabel());
    doc->SetDocPath(path.c_str());
    ASSERT_TRUE(doc->Commit(true)) << doc->GetLastError();
    // The pointer is dead after this, and doc is not used again until it is assigned anew below.
    // Closing also comes before the file is opened directly.
    manager->CloseDoc(*doc);

    std::string error;
    auto file = TCompoundFile::Open(path, false, &error);
    ASSERT_NE(file, nullptr) << error;
    // The comparison works both ways: a stream that is due must be there, and one that is not must
    // be absent. A slot without a name is looked up as "-", which no label has, so
    // LabelStreamWritten must be false for it.
    for (int slot = 0; slot < 57; ++slot)
        EXPECT_EQ(file->Root().HasStream(LabelStreamName(slot) ? LabelStreamName(slot) : "-"),
                  LabelStreamWritten(slot))
            << slot;
    // Lets go of the compound file before the document opens the same path.
    file.reset();

    doc = Open<lumoDocument>(LabelTemplate(), path);
    ASSERT_NE(doc, nullptr);
    ExpectDecorated(*doc->GetLabel());
}

TEST_F(LabelFiles, AUserSavesAndReopensAStockFile)
{
    const std::string path = testsupport::HomePath("roll.stk");
    auto* stock = New<TStockDocument>(StockTemplate());
    ASSERT_NE(stock, nullptr);
    TLabel& label = *stock->GetLabel();
    // Width comes first: the reopened label reports 5000 as its width.
    label.Settings.LabelSize = {5000, 3000};
    label.Settings.LabelCount = {2, 4};
    Decorate(label);
    stock->SetDocPath(path.c_str());
    ASSERT_TRUE(stock->Commit(true)) << stock->GetLastError();
    manager->CloseDoc(*stock);

    stock = Open<TStockDocument>(StockTemplate(), path);
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(stock->GetLabel()->Settings.LabelCount, (TSizePair{2, 4}));
    EXPECT_EQ(stock->GetLabel()->GetLabelWidth(), 5000);
    ExpectDecorated(*stock->GetLabel());
    // Saved again, the file reads back the same way.
    stock->SetDirty(true);
    // This time the label written is the one the reader built, so a value that was read but cannot
    // be written again shows up here.
    ASSERT_TRUE(stock->Commit(true)) << stock->GetLastError();
    manager->CloseDoc(*stock);
    ASSERT_NE(Open<TStockDocument>(StockTemplate(), path), nullptr);
}

// The example of the text label form's documentation opens, and what it
// holds is written back.
TEST_F(LabelFiles, TheDocumentedTextLabelOpensAndIsWrittenBack)
{
    // A program-wide setting, so the test turns it off again at its end.
    DeskTop.EnableLBTFiles = true;
    const std::string path = testsupport::HomePath("example.lbt");
    std::filesystem::copy_file(std::string(KAVEX_TEST_DATA) + "/labels/example.lbt", path);
    auto* doc = Open<lumoDocument>(TextLabelTemplate(), path);
    ASSERT_NE(doc, nullptr);
    // Run on the example and again on the copy written from it, so both must give the same values.
    // The ASSERTs leave only the lambda.
    const auto check = [](const TLabel& label) {
        EXPECT_EQ(label.Settings.LegacyTitle, "Example");
        EXPECT_EQ(label.GetLabelWidth(), 5000);
        EXPECT_EQ(label.GetLabelHeight(), 3000);
        EXPECT_EQ(label.GetUnitType(), 3);
        EXPECT_EQ(label.GetPrinter().DeviceName, "Kavex Virtual Printer");
        ASSERT_EQ(label.Settings.GuideLines.size(), 1u);
        EXPECT_EQ(label.Settings.GuideLines[0].Y, 1500);
        const TVar* var = FindVarByName(label.GetVariables(), "Article", -1);
        ASSERT_NE(var, nullptr);
        EXPECT_EQ(var->DefaultValue.narrow(), "4711");
        const auto* text = dynamic_cast<const TText*>(label.FindObjectByName("Title"));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->Contents.narrow(), "Hello");
        EXPECT_NE(label.FindObjectByName("Frame"), nullptr);
    };
    check(*doc->GetLabel());

    const std::string copy = testsupport::HomePath("copy.lbt");
    // The new path sends the commit to copy.lbt, and the file that was opened is not the one
    // written.
    doc->SetDocPath(copy.c_str());
    ASSERT_TRUE(doc->Commit(true)) << doc->GetLastError();
    manager->CloseDoc(*doc);
    EXPECT_FALSE(std::filesystem::exists(copy + ".saving"));
    doc = Open<lumoDocument>(TextLabelTemplate(), copy);
    ASSERT_NE(doc, nullptr);
    check(*doc->GetLabel());
    DeskTop.EnableLBTFiles = false;
}

// The text form has no room for an embedded object: a text label that was
// given one is not written (the file stays as it was) rather than written
// without it.
TEST_F(LabelFiles, ATextLabelWithAnEmbeddedObjectIsNotWrittenWithoutIt)
{
    DeskTop.EnableLBTFiles = true;
    const std::string path = testsupport::HomePath("example.lbt");
    std::filesystem::copy_file(std::string(KAVEX_TEST_DATA) + "/labels/example.lbt", path);
    // Taken before the document opens the file, so the comparison below covers the whole time it
    // is open.
    const std::string before = testsupport::ReadFile(path);
    auto* doc = Open<lumoDocument>(TextLabelTemplate(), path);
    ASSERT_NE(doc, nullptr);
    TLabel& label = *doc->GetLabel();
    EXPECT_TRUE(lumoDocument::CanWriteAsText(label));
    // This object alone turns CanWriteAsText from true to false; the label passed one line
    // earlier.
    label.AddObject(new TOleObject(&label, label.NextObjectId()), false);
    EXPECT_FALSE(lumoDocument::CanWriteAsText(label));
    // Marks a change to save, so the false from Commit is a refusal and not a matter of having
    // nothing to write.
    doc->SetDirty(true);
    EXPECT_FALSE(doc->Commit(true));
    EXPECT_NE(doc->GetLastError().find("label file"), std::string::npos) << doc->GetLastError();
    EXPECT_EQ(testsupport::ReadFile(path), before);
    EXPECT_FALSE(std::filesystem::exists(path + ".saving"));
    // Drops the change that could not be saved, so it is no longer pending when the document goes
    // in TearDown.
    doc->SetDirty(false);
    DeskTop.EnableLBTFiles = false;
}

// A label reader that reported why a file cannot be opened is not
// followed by the general message.
TEST_F(LabelFiles, AReportedReadFailureIsShownOnce)
{
    const std::string path = testsupport::HomePath("reserved.stk");
    // The label is written straight to a stream, without a document, to get valid bytes that can
    // then be altered in one place.
    TLabel label(LabelKindStock);
    label.SetFileVersion(20);
    std::ostringstream out;
    label.File().GetIO().AttachSingleOutStream(&out);
    ASSERT_TRUE(label.File().Write());
    // out is declared after label and so is destroyed first; detaching keeps the label's IO from
    // pointing at a stream that is gone.
    label.File().GetIO().DetachAll();
    // The reserved count before the (empty) variable lists becomes 1.
    std::string bytes = out.str();
    // The length is given because the text holds zero bytes and would otherwise end at the first
    // one. Five such groups in a row mark the place. Setting the byte at + 1 turns 03 00 00 00 00
    // into 03 01 00 00 00, a count of 1 with the low byte first.
    const std::string zero("\x03\x00\x00\x00\x00", 5);
    const size_t at = bytes.find(zero + zero + zero + zero + zero);
    // Needed before the write: npos + 1 wraps to 0, and the first byte of the file would be
    // changed instead.
    ASSERT_NE(at, std::string::npos);
    bytes[at + 1] = 1;
    testsupport::WriteFile(path, bytes);

    boxes.clear();
    EXPECT_EQ(Open<TStockDocument>(StockTemplate(), path), nullptr);
    EXPECT_EQ(boxes.size(), 1u);
    // The flag that held back the general message must be down again, or it would also hold back
    // the one for the next file that fails.
    EXPECT_FALSE(OpenErrorReported);
    EXPECT_EQ(testsupport::ReadFile(path), bytes);
}

} // namespace

}  // namespace label_files_test
