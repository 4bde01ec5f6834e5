// The platform's windowless part alone: this executable links platform_base
// only, as a program without windows does. Storage documents are made, opened
// by their paths through the document manager and its templates, written,
// and closed with their views; no dialog is asked for (nothing is chosen without one),
// and the document messages and the printer's errors reach the message-box
// router. The printer's print dialog answers Cancel.
#include "tests/support/TestHome.h"

#include "platform/framework/TDocManager.h"
#include "platform/framework/TPrinter.h"
#include "platform/framework/TStorageDocument.h"
#include "platform/framework/TView.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/shell/MessageBox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace windowless_documents_test {

namespace {

// A view without a window; counts the views alive.
int LiveViews = 0;
class TTextView : public TView {
public:
    explicit TTextView(TStorageDocument& doc) : TView(doc) { ++LiveViews; }
    ~TTextView() override { --LiveViews; }
};

using TTextTemplate = TDocTemplateT<TStorageDocument, TTextView>;

class WindowlessDocuments : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetMessageBoxHook([this](const TMessageBoxRecord& box) {
            Boxes.push_back(box);
            return IDCANCEL;
        });
        folder = testsupport::HomePath("docs");
        std::filesystem::create_directories(folder);
        manager.AttachTemplate(tpl);
    }
    void TearDown() override { SetMessageBoxHook(nullptr); }
    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = folder + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::vector<TMessageBoxRecord> Boxes;
    std::string folder;
    TDocManager manager{dmMDI};
    TTextTemplate tpl{"Stores", "*.stg", nullptr, "stg", 0};
};

// The text of a document's main stream.
std::string MainText(TDocument& doc)
{
    std::unique_ptr<TInStream> in(doc.InStream(ofRead | ofBinary));
    return in ? std::string(std::istreambuf_iterator<char>(*in), std::istreambuf_iterator<char>()) : "(none)";
}

TEST_F(WindowlessDocuments, AreOpenedByPathWrittenAndClosedWithTheirViews)
{
    // A new document written under a path, then opened again from it.
    TDocument* doc = manager.CreateDoc(&tpl, nullptr, nullptr, dtNewDoc);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetViewCount(), 1);
    EXPECT_EQ(LiveViews, 1);
    const std::string path = folder + "/a.stg";
    ASSERT_TRUE(doc->SetDocPath(path.c_str()));
    // Its storage is made when it is first written.
    ASSERT_TRUE(doc->Commit(true));
    {
        std::unique_ptr<TOutStream> out(doc->OutStream(ofWrite | ofBinary));
        ASSERT_NE(out, nullptr);
        *out << "first";
    }
    doc->SetDirty();
    EXPECT_TRUE(doc->Commit(true));
    EXPECT_FALSE(doc->IsDirty());
    EXPECT_TRUE(manager.CloseDoc(*doc));
    EXPECT_EQ(LiveViews, 0);

    doc = manager.CreateDoc(&tpl, path.c_str());
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(MainText(*doc), "first");
    EXPECT_EQ(manager.FindDocument(path.c_str()), doc);
    EXPECT_STREQ(doc->GetTitle(), "a.stg");
    // No window holds the focus or an active child.
    EXPECT_EQ(manager.GetCurrentDoc(), nullptr);
    EXPECT_TRUE(manager.CloseDoc(*doc));
    EXPECT_EQ(manager.GetDocList().Count(), 0);
    EXPECT_EQ(LiveViews, 0);
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(WindowlessDocuments, NothingIsChosenWithoutADialogAndAFailedOpenIsReported)
{
    // A file to be chosen in a dialog: there is none, so nothing opens and
    // no box is shown.
    EXPECT_EQ(manager.CreateDoc(&tpl, nullptr), nullptr);
    manager.CmFileOpen();
    std::vector<char> buffer(256, '\0');
    TDocTemplate* list[1] = {&tpl};
    EXPECT_EQ(manager.SelectDocPath(list, 1, buffer.data(), int(buffer.size()), 0, false), 0);
    EXPECT_EQ(manager.GetDocList().Count(), 0);
    EXPECT_TRUE(Boxes.empty());

    // A file that is no store: the document's message, captioned with its
    // title, and nothing left behind.
    const std::string other = Write("other.stg", "not a compound file");
    EXPECT_EQ(manager.CreateDoc(&tpl, other.c_str()), nullptr);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].owner, nullptr);
    EXPECT_EQ(WideToUtf8(Boxes[0].caption), "other.stg");
    EXPECT_EQ(WideToUtf8(Boxes[0].text), LoadDocString(IDS_UNABLEOPEN));
    EXPECT_EQ(manager.GetDocList().Count(), 0);
    EXPECT_EQ(LiveViews, 0);
}

class TPagesPrintout : public TPrintout {
public:
    TPagesPrintout() : TPrintout("pages.lbl") {}
    bool HasPage(int page) override { return page <= 2; }
    void PrintPage(int page, RECT&, unsigned) override { Printed.push_back(page); }
    std::vector<int> Printed;
};

TEST_F(WindowlessDocuments, ThePrinterAsksNoDialogAndReportsAFailedJob)
{
    TPrinter printer;
    printer.SetPrinter("winspool", "Nowhere", "FILE:");
    EXPECT_EQ(printer.ExecPrintDialog(nullptr), IDCANCEL);
    TPagesPrintout printout;
    // The print dialog is cancelled: nothing printed, nothing reported.
    EXPECT_FALSE(printer.Print(nullptr, printout, true));
    EXPECT_TRUE(printout.Printed.empty());
    EXPECT_TRUE(Boxes.empty());

    // A device that cannot be made fails the job with the printer's error.
    EXPECT_FALSE(printer.Print(nullptr, printout, false,
                               [](const char*, const char*, const char*, const DEVMODE*) -> TPrintDC* {
                                   return nullptr;
                               }));
    EXPECT_TRUE(printout.Printed.empty());
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(WideToUtf8(Boxes[0].caption), "Printer error");
    EXPECT_NE(WideToUtf8(Boxes[0].text).find("\"pages.lbl\""), std::string::npos);
}

} // namespace

}  // namespace windowless_documents_test
