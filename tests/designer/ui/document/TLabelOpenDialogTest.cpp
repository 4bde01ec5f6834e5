/*
 * Checks how the heads of label and stock files are read and what the open dialog previews from
 * them. The first part writes byte streams item by item through TIO and hands them to
 * TStockLoader, which must either give picture and texts or refuse the head. The second part saves
 * real documents through a lumoDocManager, then points a TLabelOpenDialog at the files and looks
 * at its picture and its three texts. DeskTop.SavePreview is shared by the whole program and
 * decides whether a saved file carries a picture, so the fixture sets it back after each test.
 */
#include "designer/ui/document/TLabelOpenDialog.h"

#include "components/lgood/TIO.h"
#include "designer/model/document/DocTemplates.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelFile.h"
#include "designer/model/document/TLumoLoader.h"
#include "designer/model/document/TStockDocument.h"
#include "designer/ui/document/lumoDocManager.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/services/TDeskTop.h"
#include "platform/win/gdi/Dib.h"
#include "tests/designer/NeighbourTestSupport.h"

#include <QImage>

#include <filesystem>
#include <functional>
#include <sstream>

namespace t_label_open_dialog_test {

namespace {

using neighbourtest::InstallPrinter;

// Runs the given writer between Open and Close of a TIO that is attached to a string stream. The
// string is taken after Close, when the writer has finished with the stream; zero bytes inside it
// are kept, because its length does not depend on them.
std::string Written(const std::function<void(TIO&)>& write)
{
    std::ostringstream out;
    TIO io;
    io.AttachSingleOutStream(&out);
    io.Open();
    write(io);
    io.Close();
    return out.str();
}

std::vector<uint8_t> Bytes(const std::string& s)
{
    // The conversion goes byte by byte, so a char of 0x80 or more ends up as 128 to 255 whether
    // char is signed or not.
    return std::vector<uint8_t>(s.begin(), s.end());
}

// A packed DIB of w x h pixels (24 bits) of one colour.
std::vector<uint8_t> Dib(int w, int h, QRgb colour)
{
    // The image is made with 32 bits a pixel and packed with 24. A packed DIB starts with its info
    // header, without a file header before it, and the cases below that change single bytes count
    // from there.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return QImageToPackedDib(image, 24);
}

// A head of a label's main stream or of a stock file.
struct HeadCase {
    // Becomes part of the test's name, so it has to be unique in the list and made of letters and
    // digits.
    const char* name;
    // Chooses the reader: ReadStockHead when true, ReadHead when false. The two expect different
    // heads, as only a stock's can carry a picture here.
    bool stock;
    std::function<void(TIO&)> write;
    bool read;        // the head is read
    int picture;      // width of the picture shown, 0 for none
    std::string title;
};

class LoaderHeads : public ::testing::TestWithParam<HeadCase> {};

// Feeds the bytes of one case to the reader it names and compares the outcome. The loader is new
// for each case, so an empty title or a null picture cannot be left over from a case before.
TEST_P(LoaderHeads, ReadTheHeadAndThePictureTheyHold)
{
    const HeadCase& c = GetParam();
    const std::vector<uint8_t> bytes = Bytes(Written(c.write));
    TStockLoader loader;
    const bool read = c.stock ? loader.ReadStockHead(bytes) : loader.ReadHead(bytes);
    EXPECT_EQ(read, c.read) << loader.Error;
    // A null picture counts as width 0, which lets one number say both whether a picture is there
    // and how wide it is.
    EXPECT_EQ(loader.Preview.isNull() ? 0 : loader.Preview.width(), c.picture);
    EXPECT_EQ(loader.Title, c.title);
    // Comments and author are compared only where a head was read with a title; for a refused head
    // the empty title is the sign that no texts were handed out.
    if (c.read && !c.title.empty()) {
        EXPECT_EQ(loader.Comments, "comments");
        EXPECT_EQ(loader.Author, "author");
    }
}

// Title, comments, author is the order in which the reader takes the texts from the head. Swapping
// two calls would still give a readable head, but with the texts in the wrong fields.
void Texts(TIO& io)
{
    io.WriteCString(nullptr, "title");
    io.WriteCString(nullptr, "comments");
    io.WriteCString(nullptr, "author");
}

// The marker comes first and the version directly after it. The version decides what the reader
// expects next: a stock of version 20 goes on with its texts, one of version 21 with its picture.
void Head(TIO& io, int version)
{
    io.WriteCString(nullptr, "LumoPower");
    io.WriteInt(nullptr, version);
}

// The count is passed apart from the bytes so that a case can make the two disagree. For a stock
// without a picture the count is 0 and the block is empty, but both are still written.
void Preview(TIO& io, const std::vector<uint8_t>& dib, uint32_t count)
{
    io.WriteULong(nullptr, count);
    io.WriteBlock(nullptr, dib.data(), dib.size());
}

// The cases lie on both sides of each limit: version 29 is read and 30 is refused, a stock of
// version 20 has no picture and one of 21 has. In the damaged ones a wrong picture size costs the
// picture alone, while a wrong count costs the whole head.
INSTANTIATE_TEST_SUITE_P(
    Heads, LoaderHeads,
    ::testing::Values(
        HeadCase{"LabelNewest", false, [](TIO& io) { Head(io, 29); Texts(io); }, true, 0, "title"},
        HeadCase{"LabelVersion8", false, [](TIO& io) { Head(io, 8); Texts(io); }, true, 0, "title"},
        HeadCase{"LabelNewerThanKnown", false, [](TIO& io) { Head(io, 30); Texts(io); }, false, 0, ""},
        // Without the header the stream is read from its start as version 0.
        HeadCase{"LabelWithoutHeader", false, [](TIO& io) { Texts(io); }, true, 0, "title"},
        HeadCase{"LabelHeaderOnly", false, [](TIO& io) { Head(io, 29); }, false, 0, ""},
        HeadCase{"StockVersion20HasNoPicture", true, [](TIO& io) { Head(io, 20); Texts(io); }, true, 0, "title"},
        HeadCase{"StockVersion21Picture", true,
                 [](TIO& io) {
                     const auto dib = Dib(100, 100, qRgb(255, 0, 0));
                     Head(io, 21);
                     Preview(io, dib, uint32_t(dib.size()));
                     Texts(io);
                 },
                 true, 100, "title"},
        HeadCase{"StockWithoutPicture", true,
                 [](TIO& io) { Head(io, 29); Preview(io, {}, 0); Texts(io); }, true, 0, "title"},
        HeadCase{"StockPictureOfAbsurdSize", true,
                 [](TIO& io) {
                     auto dib = Dib(4, 4, qRgb(0, 0, 255));
                     // Bytes 4 to 7 of the info header hold the width, lowest byte first: 04 00 00
                     // 00 becomes FF 00 00 7F. Count and block still agree, so the reader can step
                     // over the picture and must go on to the texts.
                     dib[4] = 0xFF;  // 0x7FFF00FF pixels wide
                     dib[7] = 0x7F;
                     Head(io, 29);
                     Preview(io, dib, uint32_t(dib.size()));
                     Texts(io);
                 },
                 true, 0, "title"},
        HeadCase{"StockCountBeyondTheFile", true,
                 [](TIO& io) {
                     const auto dib = Dib(4, 4, qRgb(0, 0, 255));
                     Head(io, 29);
                     // The count claims 2147483647 bytes where a small picture follows. The head
                     // is refused as a whole, since the place where the texts begin can no longer
                     // be relied on.
                     Preview(io, dib, 0x7FFFFFFF);
                     Texts(io);
                 },
                 false, 0, ""},
        HeadCase{"StockCountAndBlockDisagree", true,
                 [](TIO& io) {
                     const auto dib = Dib(4, 4, qRgb(0, 0, 255));
                     Head(io, 29);
                     // One byte less than the block that is written. Contrary to an absurd width
                     // inside the picture, this breaks the structure of the head, so no texts are
                     // expected either.
                     Preview(io, dib, uint32_t(dib.size() - 1));
                     Texts(io);
                 },
                 false, 0, ""},
        HeadCase{"StockTextWithoutItsEnd", true,
                 [](TIO& io) {
                     // Version 20 has no picture, so the texts follow at once; the stream then
                     // ends where the author should begin.
                     Head(io, 20);
                     io.WriteCString(nullptr, "title");
                     io.WriteCString(nullptr, "comments");
                 },
                 false, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Here the last item has begun and its bytes run out, whereas in the case without an author the
// item is missing altogether.
TEST(LoaderHeads, ATruncatedTextItemIsNotReadPastItsBytes)
{
    std::string bytes = Written([](TIO& io) { Head(io, 20); Texts(io); });
    bytes.resize(bytes.size() - 3);  // the author's text loses its last bytes
    TStockLoader loader;
    EXPECT_FALSE(loader.ReadStockHead(Bytes(bytes)));
    // The title was complete in the bytes, but a head that fails later must not leave it behind in
    // the loader.
    EXPECT_TRUE(loader.Title.empty());
}

// ---------------------------------------------------------------- the dialog on real files

class OpenDialogPreview : public neighbourtest::MessageRouteTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, then the printer, then the manager, so that the labels of
        // these tests are made with a printer already installed.
        MessageRouteTest::SetUp();
        InstallPrinter("Kavex Virtual Printer", true);
        manager = std::make_unique<lumoDocManager>(dmMDI | dmMenu, nullptr);
        RegisterDocTemplates(*manager);
    }
    void TearDown() override
    {
        // The manager goes before the base fixture takes its surroundings down. SavePreview is put
        // back for a test that switched it off, and also when that test stopped half-way.
        manager.reset();
        DeskTop.SavePreview = true;
        MessageRouteTest::TearDown();
    }
    // Saves a document of the template with the head texts at path, set as
    // the label's properties set them: whole, and their narrow forms.
    void Save(TDocTemplate* tpl, const std::string& path, const TLumoContents& title = TLumoContents("Shelf"),
              const TLumoContents& comments = TLumoContents("Cold room"),
              const TLumoContents& author = TLumoContents("Ann"))
    {
        // The document is made without a path and without a view; it gets its path just before the
        // commit, after the texts are in place.
        TDocument* doc = manager->CreateDoc(tpl, nullptr, nullptr, dtNewDoc | dtNoAutoView);
        ASSERT_NE(doc, nullptr);
        // The two templates make documents of different classes. Both hand out a TLabel, and the
        // rest of the helper works on that alone.
        TLabel* label = tpl == StockTemplate() ? dynamic_cast<TStockDocument*>(doc)->GetLabel()
                                               : dynamic_cast<lumoDocument*>(doc)->GetLabel();
        label->Settings.Title = title;
        label->Settings.LegacyTitle = title.narrow();
        label->Settings.Comments = comments;
        label->Settings.LegacyComments = comments.narrow();
        label->Settings.Author = author;
        label->Settings.LegacyAuthor = author.narrow();
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        doc->SetDocPath(path.c_str());
        doc->SetDirty(true);
        // An ASSERT in a helper leaves the helper and not the calling test. After a failed commit
        // the test therefore goes on, and the document stays open in the manager.
        ASSERT_TRUE(doc->Commit(true));
        manager->CloseDoc(*doc);
    }

    std::unique_ptr<lumoDocManager> manager;
};

TEST_F(OpenDialogPreview, ShowsThePictureAndTheTextsLastFirst)
{
    const std::string label = testsupport::HomePath("a.lbl");
    // The folder is called x.lbl while the file in it ends in .dat. It is a label all the same,
    // and its preview has to appear like that of a.lbl.
    const std::string folderLabel = testsupport::HomePath("x.lbl/inner.dat");
    const std::string stock = testsupport::HomePath("s.stk");
    const std::string text = testsupport::HomePath("t.lbt");
    Save(LabelTemplate(), label);
    Save(LabelTemplate(), folderLabel);
    Save(StockTemplate(), stock);
    // This text label is written by hand, since it needs to be no more than a file the dialog
    // recognises without having a preview for it.
    testsupport::WriteFile(text, "[GENERAL]\r\nMagic=LumoLabel\r\n\r\n\r\n\r\n\r\n");

    TOpenSaveDialog::TData data(0x1804, "Labels|*.lbl|");
    TLabelOpenDialog dialog(nullptr, data);
    EXPECT_EQ(dialog.GetResId(), 1001);
    for (const std::string& path : {label, folderLabel, stock}) {
        SCOPED_TRACE(path);
        // The answer is 1 for files with and without a preview, so it says nothing about success;
        // picture and texts have to be looked at.
        EXPECT_EQ(dialog.UpdatePreview(path.c_str()), 1);
        EXPECT_FALSE(dialog.PreviewPicture.isNull());
        // The texts stand in the reverse of their order in the file: author at 0, comments at 1,
        // title at 2.
        EXPECT_EQ(dialog.PreviewTexts[0], "Ann");
        EXPECT_EQ(dialog.PreviewTexts[1], "Cold room");
        EXPECT_EQ(dialog.PreviewTexts[2], "Shelf");
        // A text label, a missing file and no selection right after show
        // nothing.
        for (const char* other : {text.c_str(), "/nowhere/b.lbl", ""}) {
            // Each of these comes directly after a file that did show something. An empty result
            // thus proves that the former preview was cleared, which a new dialog could not show.
            EXPECT_EQ(dialog.UpdatePreview(other), 1);
            EXPECT_TRUE(dialog.PreviewPicture.isNull());
            EXPECT_EQ(dialog.PreviewTexts[0] + dialog.PreviewTexts[1] + dialog.PreviewTexts[2], "");
            // Brings the preview back for the next round, so that the next name also has something
            // to clear.
            dialog.UpdatePreview(path.c_str());
        }
    }
    EXPECT_EQ(dialog.ExtraCommand(), 0);
    EXPECT_TRUE(boxes.empty());
}

// Title, comments and author in any script: the preview shows them whole
// for a label file and a stock file, and a stock keeps them whole in both
// its forms (the stock file, and the text form it is converted to), while
// its narrow items stay what older readers read.
TEST_F(OpenDialogPreview, TextsInEveryScriptAreShownAndKeptWhole)
{
    // The comments hold an emoji outside the first 65536 code points, which takes two UTF-16
    // units: four characters, five units. Code that counts or cuts by single units would show up
    // here.
    const TLumoContents title(u"Ετικέτα"), comments(u"見本 📦"), author(u"Иван");
    const std::string label = testsupport::HomePath("whole.lbl");
    const std::string stock = testsupport::HomePath("whole.stk");
    Save(LabelTemplate(), label, title, comments, author);
    Save(StockTemplate(), stock, title, comments, author);
    TOpenSaveDialog::TData data(0x1804, "Labels|*.lbl|");
    TLabelOpenDialog dialog(nullptr, data);
    for (const std::string& path : {label, stock}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(dialog.UpdatePreview(path.c_str()), 1);
        // The wide forms are compared because the narrow ones cannot tell such texts apart:
        // letters they lack turn into question marks.
        EXPECT_EQ(dialog.PreviewTexts[0].wide(), author.wide());
        EXPECT_EQ(dialog.PreviewTexts[1].wide(), comments.wide());
        EXPECT_EQ(dialog.PreviewTexts[2].wide(), title.wide());
    }

    // The stock opened again, then written in the text form and read.
    TDocument* doc = manager->CreateDoc(StockTemplate(), stock.c_str(), nullptr, dtNoAutoView);
    auto* stockDoc = dynamic_cast<TStockDocument*>(doc);
    ASSERT_NE(stockDoc, nullptr);
    TLabel& read = *stockDoc->GetLabel();
    EXPECT_EQ(read.Settings.Title.wide(), title.wide());
    EXPECT_EQ(read.Settings.Comments.wide(), comments.wide());
    EXPECT_EQ(read.Settings.Author.wide(), author.wide());
    // Four Cyrillic letters give four question marks: the narrow item keeps the length of the text
    // but not its letters.
    EXPECT_EQ(read.Settings.LegacyAuthor, "????");
    const std::string text = testsupport::HomePath("whole-stock.lbt");
    // The label is switched to its text form just for this one write. Form and path are put back
    // before the document is closed, as it still belongs to the stock file.
    read.SetProfileForm(true);
    read.File().SetProfilePath(text);
    ASSERT_TRUE(read.File().Write());
    read.SetProfileForm(false);
    read.File().SetProfilePath(std::string());
    manager->CloseDoc(*doc);
    // A separate label reads the text form, so what it holds can have come from that file alone.
    // It is made as a stock because the file was written from one.
    TLabel fromText(LabelKindStock);
    fromText.SetFilePath(text);
    fromText.SetProfileForm(true);
    ASSERT_TRUE(fromText.File().Read()) << fromText.LastStreamError;
    EXPECT_EQ(fromText.Settings.Title.wide(), title.wide());
    EXPECT_EQ(fromText.Settings.Comments.wide(), comments.wide());
    EXPECT_EQ(fromText.Settings.Author.wide(), author.wide());

    // A reader that knows no more stops before the whole texts: the stock
    // file's narrow head is what it always was.
    TStockLoader head;
    // ReadStockHead gives the narrow author even though the same file also holds the whole one,
    // which the dialog showed above.
    ASSERT_TRUE(head.ReadStockHead(Bytes(testsupport::ReadFile(stock))));
    EXPECT_EQ(head.Author, TLumoContents("????"));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(OpenDialogPreview, FilesWithoutPicturesShowTheirTextsAndDamagedFilesNothing)
{
    // The switch has to be off before the files are saved: it acts on what is written, not on what
    // the dialog reads. TearDown turns it on again.
    DeskTop.SavePreview = false;
    const std::string label = testsupport::HomePath("plain.lbl");
    const std::string stock = testsupport::HomePath("plain.stk");
    Save(LabelTemplate(), label);
    Save(StockTemplate(), stock);
    TOpenSaveDialog::TData data(0x1804, "Labels|*.lbl|");
    TLabelOpenDialog dialog(nullptr, data);
    for (const std::string& path : {label, stock}) {
        // Without a picture the texts must still come through, so the two parts of the preview do
        // not depend on each other.
        dialog.UpdatePreview(path.c_str());
        EXPECT_TRUE(dialog.PreviewPicture.isNull());
        EXPECT_EQ(dialog.PreviewTexts[2], "Shelf");
    }

    // Damaged files: an empty preview, nothing written, the dialog goes on.
    const std::string good = testsupport::ReadFile(stock);
    const std::pair<const char*, std::string> damaged[] = {
        {"cut.stk", good.substr(0, 30)},
        {"foreign.stk", "PK\x03\x04 not a stock"},
        {"cut.lbl", testsupport::ReadFile(label).substr(0, 700)},
        {"foreign.lbl", "KavexDesigner label\r\n"},
    };
    // The damaged names cover both kinds, each once cut short and once with foreign content. The
    // cut label keeps 700 bytes, enough for the 512-byte header of a compound file and little
    // after it.
    for (const auto& [name, bytes] : damaged) {
        SCOPED_TRACE(name);
        const std::string path = testsupport::HomePath(name);
        testsupport::WriteFile(path, bytes);
        EXPECT_EQ(dialog.UpdatePreview(path.c_str()), 1);
        EXPECT_TRUE(dialog.PreviewPicture.isNull());
        EXPECT_EQ(dialog.PreviewTexts[2], "");
        // Looking at a file must not change it, not even one that cannot be read.
        EXPECT_EQ(testsupport::ReadFile(path), bytes);
    }
    // After the damaged files the same dialog has to show a good one again, so a failure leaves no
    // lasting state in it.
    dialog.UpdatePreview(label.c_str());
    EXPECT_EQ(dialog.PreviewTexts[2], "Shelf");
    EXPECT_TRUE(boxes.empty());
}

} // namespace

}  // namespace t_label_open_dialog_test
