#include "downloader/CardFileConverter.h"
#include "downloader/DriverChannel.h"
#include "downloader/TfrmImport.h"
#include "drivers/Drivers.h"
#include "drivers/VirtualLabelPrinter.h"
#include "platform/vcl/Dialogs.h"
#include "platform/win/shell/MessageBox.h"
#include "tests/downloader/DownloaderTestSupport.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <string>
#include <vector>

namespace card_file_converter_test {

namespace {

std::string Repeat(const std::string& s, int n)
{
    std::string r;
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}

std::string Rows(const std::string& cell)
{
    std::string rows;
    const std::string row = Repeat(cell, 32);
    for (int r = 1; r <= 7; ++r)
        rows += "ProportTable" + std::to_string(r) + "=" + row + "\r\n";
    return rows + "ProportTable=" + row + "\r\n";
}

std::string FontKeys(const char* name, int size, int height, int width, int bold, const std::string& formatAndRows,
                     const char* face = "", int family = 0)
{
    return "Name=" + std::string(name) + "\r\nSize=" + std::to_string(size) + "\r\nHeight=" + std::to_string(height) +
           "\r\nAveWidth=" + std::to_string(width) + "\r\nBold=" + std::to_string(bold) +
           "\r\nItalic=0\r\nStrikeOut=0\r\nUnderline=0\r\nExtLeading=0\r\nIntLeading=0\r\nDescent=0\r\n"
           "Downloaded=1\r\nOrigFaceName=" +
           face + "\r\nFamily=" + std::to_string(family) + "\r\n" + formatAndRows;
}

struct ConvertCase {
    const char* what;
    std::string crd;
    std::vector<std::pair<std::string, std::string>> descriptors;   // file, text
    int dpi;
    std::string expected;   // after the CARD header of ORGNAME, Description and CardSize
};

class CardFileConverter : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(CardFileConverter, WritesTheMemoryCardFileByteForByte)
{
    const ConvertCase& c = GetParam();
    const std::string crd = testsupport::HomePath("old/card.crd");
    testsupport::WriteFile(crd, c.crd);
    for (const auto& [file, text] : c.descriptors)
        testsupport::WriteFile(testsupport::HomePath("old/" + file), text);
    const std::string mmf = testsupport::HomePath("new/card.mmf");
    QString error;
    ASSERT_TRUE(ConvertCrdToMmfAt(QString::fromStdString(crd), QString::fromStdString(mmf), c.dpi, &error))
        << c.what << ": " << error.toStdString();
    const std::string head = "[CARD]\r\nORGNAME=" + mmf + "\r\nDescription=Fonts\r\nCardSize=512000\r\n";
    EXPECT_EQ(testsupport::ReadFile(mmf), head + c.expected) << c.what;
}

const std::string Card = "[MEMCARDS]\r\nCard name=Fonts\r\nTotalMemSize=512000\r\n";

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, CardFileConverter,
    ::testing::Values(
        ConvertCase{"no fonts, no pictures", Card, {}, 203, "FontIndex=0\r\nBmpIndex=0\r\n"},
        ConvertCase{"the end marker as a name ends the list",
                    Card + "[FONT1]\r\nName=*****\r\n[FONT2]\r\nName=Later\r\n", {}, 203,
                    "FontIndex=0\r\nBmpIndex=0\r\n"},
        ConvertCase{"a gap ends the list; sizes at 203 dpi; width cells of two digits",
                    Card + "[FONT1]\r\nName=Small\r\nHeight=25\r\nWidth=9\r\nTT Weight=700\r\n"
                           "TT Emulation=Arial\r\nTT PitchAndFamily=34\r\n[FONT3]\r\nName=Third\r\n",
                    {}, 203,
                    "FontIndex=1\r\nBmpIndex=0\r\n[FONT0]\r\n" +
                        FontKeys("Small", 8, 25, 9, 1, Rows("09"), "Arial", 34)},
        ConvertCase{"two fonts of one old format get two new formats; 300 dpi",
                    Card + "[FONT1]\r\nName=A\r\nHeight=50\r\nFormat ID=5\r\n[FONT2]\r\nName=B\r\nFormat ID=5\r\n"
                           "Width=x7\r\n[Format5]\r\nName=Latin\r\nCodes=32..127\r\n",
                    {}, 300,
                    "FontIndex=2\r\nBmpIndex=0\r\n[FONT0]\r\n" +
                        FontKeys("A", 12, 50, 1, 0, "FormatID=1100\r\n" + Rows("01")) +
                        "[FORMAT1]\r\nId=1100\r\nName=Latin\r\nCodes=32..127\r\n[FONT1]\r\n" +
                        FontKeys("B", 2, 10, 1, 0, "FormatID=1101\r\n" + Rows("01")) +
                        "[FORMAT2]\r\nId=1101\r\nName=Latin\r\nCodes=32..127\r\n"},
        ConvertCase{"descriptor widths of four digits; missing, comma-less and broken entries give 0",
                    Card + "[FONT1]\r\nName=D\r\nFontDescriptor=desc.ini\r\n",
                    {{"desc.ini", "[FONT DESCRIPTOR]\r\nChar 20=a,7\r\nChar 21=12\r\nChar 22=x,abc\r\n"
                                  "Char FF=z,4660\r\n"}},
                    203,
                    [] {
                        std::string rows;
                        std::string last;
                        for (int r = 1; r <= 7; ++r) {
                            std::string row;
                            for (int c = 32 * r; c < 32 * r + 32; ++c)
                                row += c == 32 ? "0007" : c == 255 ? "1234" : "0000";
                            rows += "ProportTable" + std::to_string(r) + "=" + row + "\r\n";
                            last = row;
                        }
                        return "FontIndex=1\r\nBmpIndex=0\r\n[FONT0]\r\n" +
                               FontKeys("D", 3, 10, 1, 0, rows + "ProportTable=" + last + "\r\n");
                    }()},
        ConvertCase{"a missing descriptor gives rows of 0000",
                    Card + "[FONT1]\r\nName=M\r\nFontDescriptor=gone.ini\r\n", {}, 203,
                    "FontIndex=1\r\nBmpIndex=0\r\n[FONT0]\r\n" + FontKeys("M", 3, 10, 1, 0, Rows("0000"))},
        ConvertCase{"pictures with ids 3, -1 and 7",
                    Card + "[BITMAP1]\r\nName=a\r\nAlias=Logo\r\nWidth=40\r\nHeight=20\r\nID=3\r\n"
                           "[BITMAP2]\r\nName=b\r\nAlias=Off\r\n[BITMAP3]\r\nName=c\r\nAlias=Seal\r\nID=7\r\n",
                    {}, 203,
                    "FontIndex=0\r\nBmpIndex=7\r\n"
                    "[GRAPHIC0]\r\nName=Logo\r\nWidth=40\r\nHeight=20\r\nDownloaded=1\r\nDownloadId=3\r\n"
                    "[GRAPHIC1]\r\nName=Off\r\nWidth=1\r\nHeight=1\r\nDownloaded=0\r\n"
                    "[GRAPHIC2]\r\nName=Seal\r\nWidth=1\r\nHeight=1\r\nDownloaded=1\r\nDownloadId=7\r\n"}));

TEST(CardFileConverterTarget, KeepsOtherKeysAndRefusesWithoutChangingTheTarget)
{
    const std::string crd = testsupport::HomePath("card.crd");
    testsupport::WriteFile(crd, Card + "[FONT1]\r\nName=F\r\n");
    const std::string mmf = testsupport::HomePath("card.mmf");
    const std::string old = "; mine\r\n[CARD]\r\nDescription=old\r\nOwner=me\r\n[EXTRA]\r\nKeep=1\r\n";
    testsupport::WriteFile(mmf, old);
    QString error;
    ASSERT_TRUE(ConvertCrdToMmfAt(QString::fromStdString(crd), QString::fromStdString(mmf), 203, &error));
    const std::string converted = testsupport::ReadFile(mmf);
    EXPECT_EQ(converted.rfind("; mine\r\n[CARD]\r\nDescription=Fonts\r\nOwner=me\r\nORGNAME=", 0), 0u) << converted;
    EXPECT_NE(converted.find("[EXTRA]\r\nKeep=1\r\n"), std::string::npos);

    // A width that does not fit two hex digits, four with a descriptor, a
    // zero resolution: refused with a reason, the target as it was.
    struct Bad {
        std::string crd;
        int dpi;
        const char* reason;
    };
    const Bad bad[] = {{Card + "[FONT1]\r\nName=Wide\r\nWidth=256\r\n", 203, "\"Wide\""},
                       {Card + "[FONT1]\r\nName=Neg\r\nWidth=-1\r\n", 203, "\"Neg\""},
                       {Card + "[FONT1]\r\nName=Desc\r\nFontDescriptor=d.ini\r\n", 203, "\"Desc\""},
                       {Card, 0, "resolution"}};
    testsupport::WriteFile(testsupport::HomePath("d.ini"), "[FONT DESCRIPTOR]\r\nChar 41=a,65536\r\n");
    for (const Bad& b : bad) {
        testsupport::WriteFile(crd, b.crd);
        error.clear();
        EXPECT_FALSE(ConvertCrdToMmfAt(QString::fromStdString(crd), QString::fromStdString(mmf), b.dpi, &error));
        EXPECT_TRUE(error.contains(b.reason)) << error.toStdString();
        EXPECT_EQ(testsupport::ReadFile(mmf), converted);
    }
    // A target in a folder that does not exist.
    EXPECT_FALSE(ConvertCrdToMmfAt(QString::fromStdString(crd),
                                   QString::fromStdString(testsupport::Home() + "/no/such/x.mmf"), 203, &error));
    EXPECT_EQ(ProposedMmfPath("/a/b.CRD"), "/a/b.mmf");
    EXPECT_EQ(ProposedMmfPath("/a/b.crd.bak"), "/a/b.mmf");
    EXPECT_EQ(ProposedMmfPath("/a/b.txt"), "");
}

// ---------------------------------------------------------------- the dialog

class ImportDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        dltest::App();
        RegisterKavexDrivers();
        ASSERT_TRUE(InstallVirtualLabelPrinter("Card"));
        PrinterState& s = GetPrinterState();
        s = PrinterState{};
        s.Device = "Card";
        s.Driver = VirtualDriverName;
        s.Port = "FILE:";
        SetMessageBoxHook([this](const TMessageBoxRecord& r) {
            messages.push_back(QString::fromStdU16String(r.text).toStdString());
            return IDOK;
        });
        crd = testsupport::HomePath("card.crd");
        testsupport::WriteFile(crd, Card + "[FONT1]\r\nName=F\r\nHeight=25\r\n");
        mmf = testsupport::HomePath("card.mmf");
    }
    void TearDown() override
    {
        SetMessageBoxHook(nullptr);
        vcl::SetSaveDialogHook(nullptr);
        GetPrinterState() = PrinterState{};
    }
    // Shows the dialog and runs the actions once it is up.
    int Run(TfrmImport& dialog, std::function<void()> actions)
    {
        QTimer::singleShot(0, &dialog, [&] {
            actions();
            if (dialog.isVisible())
                dialog.reject();
        });
        return dialog.ShowModal();
    }
    std::vector<std::string> messages;
    std::string crd, mmf;
};

TEST_F(ImportDialog, SaveAsFillsTheTargetAndOkConverts)
{
    TfrmImport dialog;
    dialog.SourcePath = QString::fromStdString(crd);
    dialog.TargetPath = QString::fromStdString(mmf);
    const std::string chosen = testsupport::HomePath("chosen.mmf");
    QString shown;
    vcl::SetSaveDialogHook([&](const vcl::TSaveDialog& d, QString& name) {
        shown = d.FileName;
        EXPECT_EQ(d.Filter, "Memory card file|*.mmf");
        name = QString::fromStdString(chosen);
        return true;
    });
    const int answer = Run(dialog, [&] {
        EXPECT_EQ(dialog.edtCRDFile->text().toStdString(), crd);
        EXPECT_TRUE(dialog.edtCRDFile->isReadOnly());
        EXPECT_EQ(dialog.edtMCMFile->text().toStdString(), mmf);
        dialog.btnSaveAs->click();
        EXPECT_EQ(dialog.edtMCMFile->text().toStdString(), chosen);
        dialog.bntOK->click();
    });
    EXPECT_EQ(answer, QDialog::Accepted);
    EXPECT_EQ(shown.toStdString(), mmf);
    EXPECT_EQ(dialog.TargetPath.toStdString(), chosen);
    // 25 dots at the virtual printer's 203 dots per inch.
    EXPECT_NE(testsupport::ReadFile(chosen).find("[FONT0]\r\nName=F\r\nSize=8\r\n"), std::string::npos);
    EXPECT_TRUE(messages.empty());
}

TEST_F(ImportDialog, CancelWritesNothingAndAFailureKeepsTheDialogOpen)
{
    {
        TfrmImport dialog;
        dialog.SourcePath = QString::fromStdString(crd);
        dialog.TargetPath = QString::fromStdString(mmf);
        vcl::SetSaveDialogHook([](const vcl::TSaveDialog&, QString&) { return false; });
        EXPECT_EQ(Run(dialog, [&] {
                      dialog.btnSaveAs->click();
                      EXPECT_EQ(dialog.edtMCMFile->text().toStdString(), mmf);
                      dialog.btnCancel->click();
                  }),
                  QDialog::Rejected);
        EXPECT_FALSE(QFile::exists(QString::fromStdString(mmf)));
    }
    // Without a printer context the conversion is refused; the dialog stays.
    GetPrinterState().Device = "Nowhere";
    testsupport::WriteFile(mmf, "[CARD]\r\nKeep=1\r\n");
    TfrmImport dialog;
    dialog.SourcePath = QString::fromStdString(crd);
    dialog.TargetPath = QString::fromStdString(mmf);
    bool stillOpen = false;
    EXPECT_EQ(Run(dialog, [&] {
                  dialog.bntOK->click();
                  stillOpen = dialog.isVisible();
              }),
              QDialog::Rejected);
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Nowhere"), std::string::npos);
    EXPECT_EQ(testsupport::ReadFile(mmf), "[CARD]\r\nKeep=1\r\n");
}

} // namespace

}  // namespace card_file_converter_test
