// File dialogs: filter strings, file name buffers with several names, and
// the answer of a run without a display.
#include "FrameworkTestSupport.h"

#include "platform/framework/TOpenSaveDialog.h"
#include "tests/support/TestHome.h"

#include <QAbstractItemModel>
#include <QFileDialog>
#include <QHeaderView>
#include <QSettings>
#include <QStandardPaths>
#include <QStyle>
#include <QTreeView>

#include <filesystem>

namespace t_open_save_dialog_test {

using namespace fwtest;

namespace {

// Tests the data behind the file dialogs, then the dialogs themselves. The filter and buffer tests
// work on TOpenSaveDialog::TData alone, without opening anything. The Execute tests install one
// static hook on TCommonDialog that plays the user: it receives the dialog, edits the data the
// caller handed in, and returns the button. Because that hook is shared by all common dialogs, the
// fixture clears it after each test. One test builds the real Qt dialog instead and measures its
// columns.
struct TFilterCase {
    const char* filter;
    size_t count;
    const char* firstName;
    std::vector<std::string> firstMasks;
};

class FilterParsing : public ::testing::TestWithParam<TFilterCase> {};

// Filter indexes passed to GetMasks count from 1, as in the dialog's FilterIndex, while GetFilters
// counts from 0. Index 0 and the one past the last filter give an empty list.
TEST_P(FilterParsing, SplitsNamesAndMasks)
{
    const TFilterCase& c = GetParam();
    TOpenSaveDialog::TData data(0, c.filter);
    EXPECT_EQ(data.GetFilters().size(), c.count);
    // Without a filter there is no first element to look at.
    if (c.count > 0) {
        EXPECT_EQ(data.GetFilters()[0].first, c.firstName);
        EXPECT_EQ(data.GetMasks(1), c.firstMasks);
    }
    EXPECT_TRUE(data.GetMasks(0).empty());
    EXPECT_TRUE(data.GetMasks(int(c.count) + 1).empty());
}

// Masks are split at semicolons, with blanks trimmed and empty pieces dropped, so "*.bmp;
// *.png;;*.jpg" gives three. The closing bar may be missing. A name without a mask field yields no
// filter, but an empty field between two bars still counts as a filter, just without masks.
INSTANTIATE_TEST_SUITE_P(
    Cases, FilterParsing,
    ::testing::Values(TFilterCase{"Labels (*.lbl)|*.lbl|All files|*.*|", 2, "Labels (*.lbl)", {"*.lbl"}},
                      TFilterCase{"Pictures|*.bmp; *.png;;*.jpg|", 1, "Pictures", {"*.bmp", "*.png", "*.jpg"}},
                      TFilterCase{"No end bar|*.txt", 1, "No end bar", {"*.txt"}},
                      TFilterCase{"Name only|", 0, "", {}}, TFilterCase{"", 0, "", {}},
                      TFilterCase{"Empty mask||Text|*.txt|", 2, "Empty mask", {}}));

// The dialog shows a filter's masks once: after its name, or as the name
// already shows them.
TEST(OpenSaveData, QtFiltersJoinMasks)
{
    // Qt separates the masks in the brackets by blanks, so semicolons are replaced. Brackets in
    // the name count as its masks only if they list the same ones: "(old)" and "(*.txt)" before
    // *.csv both get a second pair.
    const struct {
        const char* filter;
        QStringList shown;
    } cases[] = {
        {"Labels|*.lbl;*.lbx|All files|*.*|", {"Labels (*.lbl *.lbx)", "All files (*.*)"}},
        {"Print file (*.prn)|*.prn|", {"Print file (*.prn)"}},
        {"RFID settings (*.ini)|*.ini|All files (*.*)|*.*|", {"RFID settings (*.ini)", "All files (*.*)"}},
        {"Pictures (*.bmp;*.png)|*.bmp;*.png|", {"Pictures (*.bmp *.png)"}},
        {"Labels (old)|*.lbl|", {"Labels (old) (*.lbl)"}},
        {"Texts (*.txt)|*.csv|", {"Texts (*.txt) (*.csv)"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TOpenSaveDialog::QtFilters(TOpenSaveDialog::TData(0, c.filter)), c.shown) << c.filter;
}

TEST(OpenSaveData, FileNameBufferKeepsSeveralNamesAndRefusesOverflow)
{
    // The last argument is the buffer size in bytes, so a name may have at most 23 characters
    // before its final zero.
    TOpenSaveDialog::TData data(OFN_ALLOWMULTISELECT, nullptr, nullptr, nullptr, "lbl", 24);
    EXPECT_TRUE(data.SetFileNames("/tmp/x", {"a.lbl", "b.lbl"}));
    EXPECT_EQ(data.GetFileNames(), (std::vector<std::string>{"/tmp/x/a.lbl", "/tmp/x/b.lbl"}));
    // A single name is stored as one full path, even though several are allowed.
    EXPECT_TRUE(data.SetFileNames("/tmp/x", {"one.lbl"}));
    EXPECT_STREQ(data.FileName, "/tmp/x/one.lbl");
    // 24 characters need 25 bytes. The refusal must come before anything is written, since the old
    // name has to survive.
    EXPECT_FALSE(data.SetFileName(std::string(24, 'n'))) << "no room for the final zero";
    EXPECT_STREQ(data.FileName, "/tmp/x/one.lbl") << "left as it was";
    // Folder and names alone make 14 + 9 + 10 = 33 characters, more than the 24 bytes available.
    EXPECT_FALSE(data.SetFileNames("/a/long/folder", {"first.lbl", "second.lbl"}));
    // The default extension is added only when the last path component has none: the dot in the
    // folder "/tmp.d" does not count, and "name.txt" stays as it is.
    EXPECT_EQ(data.WithDefExt("/tmp/name"), "/tmp/name.lbl");
    EXPECT_EQ(data.WithDefExt("/tmp.d/name.txt"), "/tmp.d/name.txt");
    EXPECT_EQ(data.WithDefExt("/tmp.d/name"), "/tmp.d/name.lbl");
    // FileName points to a buffer, so copying the pointer alone would let a change in one object
    // show in the other.
    TOpenSaveDialog::TData copy = data;
    EXPECT_STREQ(copy.FileName, "/tmp/x/one.lbl");
    EXPECT_NE(copy.FileName, data.FileName) << "a copy has its own buffer";
}

// Clears the static hook after each test; otherwise it would go on answering dialogs opened by
// later tests.
class OpenSaveDialogTest : public FrameworkTest {
protected:
    void TearDown() override
    {
        TCommonDialog::SetHook(nullptr);
        FrameworkTest::TearDown();
    }
};

TEST_F(OpenSaveDialogTest, HookAnswersForTheUser)
{
    // The buffer size of 0 does not mean an empty buffer: "/tmp/chosen.lbl" is stored below.
    TOpenSaveDialog::TData data(OFN_FILEMUSTEXIST, "Labels|*.lbl|All|*.*|", nullptr, "/tmp", "lbl", 0, 1);
    data.SetFileName("first.lbl");
    TFileOpenDialog open(nullptr, data, "Open");
    // The hook sees only the common base class, so the cast recovers the file dialog before its
    // data can be read or changed.
    TCommonDialog::SetHook([](TCommonDialog& d) {
        auto* dialog = dynamic_cast<TOpenSaveDialog*>(&d);
        EXPECT_NE(dialog, nullptr);
        EXPECT_FALSE(dialog->IsSave());
        EXPECT_STREQ(dialog->GetData().FileName, "first.lbl");
        dialog->GetData().SetFileName("/tmp/chosen.lbl");
        dialog->GetData().FilterIndex = 2;
        return IDOK;
    });
    EXPECT_EQ(open.Execute(), IDOK);
    // The hook wrote through the dialog's GetData, and the change shows here, so the dialog works
    // on the caller's object; that object must outlive it.
    EXPECT_STREQ(data.FileName, "/tmp/chosen.lbl");
    EXPECT_EQ(data.FilterIndex, 2);

    // Without a hook nothing is shown and the answer is Cancel.
    TCommonDialog::SetHook(nullptr);
    // The same data is used again, which lets the last check show that a cancelled dialog leaves
    // the chosen name alone.
    TFileSaveDialog save(nullptr, data, "Save");
    EXPECT_EQ(save.Execute(), IDCANCEL);
    EXPECT_STREQ(data.FileName, "/tmp/chosen.lbl");
}

// The dialog File > Open and Save As show: the file list's size, type and
// date columns show their texts whole ("67.5 KiB", the type, a date with its
// time), and the name column its name whole: the dialog grows to hold them.
// The type of a label is the one its filter names, not the "OLE2 compound
// document storage" the system's type database reads in its first bytes.
TEST_F(OpenSaveDialogTest, TheFileListShowsSizeTypeAndDateWhole)
{
    // Qt's dialog keeps its columns in the user's settings: the test's own,
    // empty ones, so that the dialog starts from Qt's column widths.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString(testsupport::HomePath("config")));
    const std::string folder = testsupport::HomePath("labels");
    std::filesystem::create_directories(folder);
    // A label file begins as a compound file does, which names its type.
    const std::string name = "Etikett-Größe mit langem Namen.lbl";
    // The length 8 is given explicitly, and 8 + 69112 = 69120 bytes are exactly 67.5 KiB, so the
    // size column has a text with a fraction to show.
    testsupport::WriteFile(folder + "/" + name, std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) +
                                                    std::string(69112, '\0'));
    for (bool save : {false, true}) {
        TOpenSaveDialog::TData data(OFN_FILEMUSTEXIST, "Labels|*.lbl|All|*.*|", nullptr, folder.c_str(), "lbl");
        TOpenSaveDialog dialog(nullptr, data, save ? "Save As" : "Open", save);
        // MakeDialog hands over the Qt dialog without running it, so the test can show it and pump
        // events itself.
        const std::unique_ptr<QFileDialog> shown = dialog.MakeDialog();
        shown->show();
        // Finds the detail list by the object name it has in Qt's own file dialog.
        auto* files = shown->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(files, nullptr);
        QAbstractItemModel* model = files->model();
        QModelIndex row;
        // Qt lists the folder in the background, and a row can appear before its details. The row
        // is therefore accepted only once column 3, the date, has a text.
        PumpUntil([&] {
            const QModelIndex root = files->rootIndex();
            if (model->rowCount(root) > 0 && !model->index(0, 3, root).data().toString().isEmpty())
                row = model->index(0, 0, root);
            return row.isValid();
        });
        ASSERT_TRUE(row.isValid()) << "the folder was listed";
        // Lets events queued by the listing run before the widths are measured.
        Pump();
        // An item view's cell shows its text between margins of the style's
        // focus frame and one pixel.
        const int margin = files->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, files) + 1;
        // Columns 1 to 3 are size, type and date; the name in column 0 is checked separately
        // below.
        for (int column : {1, 2, 3}) {
            const QString text = model->index(row.row(), column, row.parent()).data().toString();
            ASSERT_FALSE(text.isEmpty()) << column;
            EXPECT_GE(files->header()->sectionSize(column), files->fontMetrics().horizontalAdvance(text) + 2 * margin)
                << text.toStdString() << (save ? " (Save As)" : " (Open)");
        }
        EXPECT_EQ(model->index(row.row(), 2, row.parent()).data().toString().toStdString(), "Labels");
        const QString shownName = model->index(row.row(), 0, row.parent()).data().toString();
        EXPECT_EQ(shownName.toStdString(), name);
        EXPECT_GE(files->header()->sectionSize(0), files->fontMetrics().horizontalAdvance(shownName) + 2 * margin)
            << (save ? "Save As" : "Open");
    }
    // QSettings::setPath acts on the whole process, so the path is set back for the tests that
    // follow.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

TEST_F(OpenSaveDialogTest, OtherCommonDialogsUseTheHook)
{
    TChooseColorDialog::TData color(CC_RGBINIT, RGB(1, 2, 3));
    TChooseFontDialog::TData font;
    font.LogFont = MakeLogFont("Arial", -13);
    TPrintDialog::TData print;
    print.SetDevNames("drv", "Printer A", "LPT1:");
    // One hook serves all three dialogs and tells them apart by their dynamic type.
    TCommonDialog::SetHook([](TCommonDialog& d) {
        if (auto* c = dynamic_cast<TChooseColorDialog*>(&d))
            c->GetData().Color = RGB(9, 8, 7);
        else if (auto* f = dynamic_cast<TChooseFontDialog*>(&d))
            SetLogFontFace(&f->GetData().LogFont, "Courier New");
        else if (auto* p = dynamic_cast<TPrintDialog*>(&d))
            p->GetData().SetDevNames("drv", "Printer B", "FILE:");
        return IDOK;
    });
    EXPECT_EQ(TChooseColorDialog(nullptr, color).Execute(), IDOK);
    EXPECT_EQ(color.Color, RGB(9, 8, 7));
    EXPECT_EQ(TChooseFontDialog(nullptr, font).Execute(), IDOK);
    EXPECT_STREQ(font.LogFont.lfFaceName, "Courier New");
    // The hook replaced only the face name, so the height set by MakeLogFont must come through
    // unchanged.
    EXPECT_EQ(font.LogFont.lfHeight, -13);
    EXPECT_EQ(TPrintDialog(nullptr, print).Execute(), IDOK);
    EXPECT_STREQ(print.GetDeviceName(), "Printer B");
    EXPECT_STREQ(print.GetOutputName(), "FILE:");
}

TEST(PrintDialogData, DevModeKeepsItsPrivateArea)
{
    // A DEVMODE may be followed by private driver data, dmDriverExtra bytes long. The mark in the
    // last of the 8 extra bytes shows that the block is kept to its end and not cut at the
    // structure's size.
    std::vector<unsigned char> bytes(sizeof(DEVMODE) + 8, 0);
    auto* dm = reinterpret_cast<DEVMODE*>(bytes.data());
    dm->dmSize = sizeof(DEVMODE);
    dm->dmDriverExtra = 8;
    bytes[sizeof(DEVMODE) + 7] = 0xAB;
    TPrintDialog::TData data;
    EXPECT_EQ(data.GetDevMode(), nullptr);
    data.SetDevMode(dm);
    ASSERT_NE(data.GetDevMode(), nullptr);
    EXPECT_EQ(data.GetDevModeSize(), sizeof(DEVMODE) + 8);
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(data.GetDevMode())[sizeof(DEVMODE) + 7], 0xAB);
    DEVMODE broken{};
    // The refused value also displaces the valid one set before: GetDevMode answers null, not the
    // earlier block.
    broken.dmSize = 3;
    data.SetDevMode(&broken);
    EXPECT_EQ(data.GetDevMode(), nullptr) << "a size too small for the header is refused";
}

} // namespace

}  // namespace t_open_save_dialog_test
