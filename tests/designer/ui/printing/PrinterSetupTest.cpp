// File > Printer Setup as the user works it: the dialog lists every
// installed printer with the label's selected, shows the printer's papers;
// a click on another printer and on OK binds the label to it with its
// paper kept, Cancel changes nothing, Properties opens the driver's own
// dialog; a silent run shows nothing.
#include "tests/designer/ui/printing/ClientTestSupport.h"
#include "tests/support/PrivateCups.h"
#include "tests/support/TestHome.h"

#include "components/lbars/CommandIds.h"
#include "designer/model/devices/TLumoPrinter.h"
#include "designer/model/devices/VerifyPrinters.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/services/Messages.h"
#include "designer/model/printing/TPrintJob.h"
#include "drivers/PdfPrinter.h"
#include "platform/framework/PrinterProperties.h"
#include "platform/framework/TCommonDialogs.h"
#include "platform/framework/TDialog.h"
#include "platform/framework/TListBox.h"
#include "platform/win/printing/Printers.h"

#include <QComboBox>
#include <QListWidget>
#include <QTest>

#include <cstring>
#include <filesystem>

namespace printing_printer_setup_test {

namespace {

constexpr const char* Virtual = "Kavex Virtual Printer";
constexpr const char* Pdf = "Kavex PDF Printer";

class PrinterSetup : public clienttest::ClientFixture {
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        ASSERT_TRUE(AddPrinterEntry(TPrinterEntry{Pdf, PdfDriverName, "FILE:"}));
        VerifyPrinters(nullptr, false);
        Label().Settings.UseDefaultPrinter = 0;
        InstallPrinterPropertiesDialog();
    }
    void TearDown() override
    {
        TDialog::SetExecuteHook(nullptr);
        SilentMode = false;
        LumoPrinters.Flush();
        ClientFixture::TearDown();
    }
    TLabel& Label() { return *view->GetLabel(); }

    // The names the printer list shows, and the one selected.
    static std::vector<std::string> Listed(TDialog& dialog, std::string& selected)
    {
        auto* list = qobject_cast<QListWidget*>(dialog.GetDlgItem(TPrintDialog::IdPrinters)->GetWidget());
        std::vector<std::string> names;
        selected.clear();
        for (int i = 0; list && i < list->count(); ++i) {
            names.push_back(list->item(i)->text().toStdString());
            if (list->item(i)->isSelected())
                selected = names.back();
        }
        return names;
    }
    // A click on a printer of the list, where the user sees it.
    static void ClickPrinter(TDialog& dialog, const char* name)
    {
        auto* list = qobject_cast<QListWidget*>(dialog.GetDlgItem(TPrintDialog::IdPrinters)->GetWidget());
        ASSERT_NE(list, nullptr);
        const auto found = list->findItems(QString::fromUtf8(name), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name;
        const QRect place = list->visualItemRect(found[0]);
        ASSERT_FALSE(place.isEmpty());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, place.center());
    }
    static void Click(TDialog& dialog, int id)
    {
        QWidget* button = dialog.GetDlgItem(id)->GetWidget();
        ASSERT_TRUE(button->isEnabled()) << id;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static QComboBox* Combo(TDialog& dialog, int id)
    {
        return qobject_cast<QComboBox*>(dialog.GetDlgItem(id)->GetWidget());
    }
};

// The label's paper: a size of its own (70 x 50 mm) on the virtual
// printer. Choosing the PDF printer, which takes any size from 10 mm, keeps
// it; Cancel keeps the printer and its settings whatever was clicked.
TEST_F(PrinterSetup, ListsEveryPrinterAndOkBindsTheLabelToTheOneClicked)
{
    ASSERT_TRUE(Label().SetLabelSize(7000, 5000));
    Label().Settings.LabelCount = TSizePair{1, 1};
    Label().Settings.LabelOffset = TSizePair{};
    Label().Settings.Gap = TSizePair{};
    TLumoPrinter& printer = Label().GetPrinter();
    TDevModeBuffer dm = printer.CopyDevMode();
    ASSERT_FALSE(dm.Empty());
    dm.Get()->dmPaperSize = DMPAPER_USER;
    dm.Get()->dmPaperWidth = 700;
    dm.Get()->dmPaperLength = 500;
    dm.Get()->dmFields |= DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
    printer.SetDevMode(dm);
    const TDevModeBuffer before = printer.CopyDevMode();

    for (int answer : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(answer);
        int shown = 0;
        std::string paperShown;
        TDialog::SetExecuteHook([&](TDialog& dialog) {
            auto* setup = dynamic_cast<TPrintDialog*>(&dialog);
            if (!setup || ++shown > 1)
                return IDCANCEL;
            std::string selected;
            const std::vector<std::string> names = Listed(dialog, selected);
            EXPECT_NE(std::find(names.begin(), names.end(), Virtual), names.end());
            EXPECT_NE(std::find(names.begin(), names.end(), Pdf), names.end());
            EXPECT_EQ(selected, Virtual);
            EXPECT_GE(Combo(dialog, TPrintDialog::IdPaper)->currentIndex(), 0);
            ClickPrinter(dialog, Pdf);
            Listed(dialog, selected);
            EXPECT_EQ(selected, Pdf);
            // The PDF printer offers the label's size as its label-size paper.
            paperShown = Combo(dialog, TPrintDialog::IdPaper)->currentText().toStdString();
            Click(dialog, answer);
            return dialog.GetResult();
        });
        client->HandleMessage(WM_COMMAND, CM_PRINTERSETUP, 0);
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(client->SetupBusy, 0);
        EXPECT_FALSE(paperShown.empty());
        if (answer == IDCANCEL) {
            EXPECT_EQ(printer.GetSetup().DeviceName, Virtual);
            EXPECT_EQ(printer.DeviceName, Virtual);
            const TDevModeBuffer after = printer.CopyDevMode();
            ASSERT_EQ(after.Size(), before.Size());
            EXPECT_EQ(std::memcmp(after.Bytes(), before.Bytes(), before.Size()), 0);
            continue;
        }
        // Bound to the PDF printer, through the label's own binding.
        EXPECT_EQ(printer.GetSetup().DeviceName, Pdf);
        EXPECT_EQ(printer.DeviceName, Pdf);
        EXPECT_FALSE(Label().NoPrinter);
        const DEVMODE& now = printer.GetDevMode();
        EXPECT_STREQ(reinterpret_cast<const char*>(now.dmDeviceName), Pdf);
        EXPECT_EQ(now.dmPaperSize, DMPAPER_USER);
        EXPECT_EQ(now.dmPaperWidth, 700);
        EXPECT_EQ(now.dmPaperLength, 500);
    }
}

// A label of 100 x 60 mm on the virtual printer's longer paper (100 x 150
// mm). On the PDF printer the paper shown is "label size", and that is the
// label's own size: after OK the label keeps its size and prints on pages of
// 100 x 60 mm, not on the previous printer's paper with the label at its
// top. Choosing "label size" again on the PDF printer after A4 does the same.
TEST_F(PrinterSetup, TheLabelSizePaperIsTheLabelsOwnSize)
{
    TLabel& label = Label();
    ASSERT_TRUE(label.SetLabelSize(10000, 6000));
    label.Settings.LabelCount = TSizePair{1, 1};
    label.Settings.LabelOffset = TSizePair{};
    label.Settings.Gap = TSizePair{};
    TLumoPrinter& printer = label.GetPrinter();
    TDevModeBuffer dm = printer.CopyDevMode();
    ASSERT_FALSE(dm.Empty());
    dm.Get()->dmPaperSize = DMPAPER_USER;
    dm.Get()->dmPaperWidth = 1000;
    dm.Get()->dmPaperLength = 1500;
    dm.Get()->dmFields |= DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
    printer.SetDevMode(dm);

    struct Step {
        const char* printer;  // clicked in the list
        const char* paper;    // picked in the paper box; null: as shown
    };
    for (const Step& step : {Step{Pdf, nullptr}, Step{Pdf, "A4"}, Step{Pdf, "label size"}}) {
        SCOPED_TRACE(step.paper ? step.paper : "as shown");
        std::string paperShown;
        TDialog::SetExecuteHook([&](TDialog& dialog) {
            if (!dynamic_cast<TPrintDialog*>(&dialog))
                return IDCANCEL;
            ClickPrinter(dialog, step.printer);
            QComboBox* papers = Combo(dialog, TPrintDialog::IdPaper);
            if (step.paper) {
                const int index = papers->findText(step.paper);
                EXPECT_GE(index, 0) << step.paper;
                papers->setCurrentIndex(index);
            }
            paperShown = papers->currentText().toStdString();
            Click(dialog, IDOK);
            return dialog.GetResult();
        });
        client->HandleMessage(WM_COMMAND, CM_PRINTERSETUP, 0);
        EXPECT_EQ(printer.DeviceName, Pdf);
        if (step.paper && std::string(step.paper) == "A4")
            continue;
        EXPECT_EQ(paperShown, "label size");
        const DEVMODE& now = printer.GetDevMode();
        EXPECT_EQ(now.dmPaperSize, DMPAPER_USER);
        EXPECT_EQ(now.dmPaperWidth, 1000);
        EXPECT_EQ(now.dmPaperLength, 600);
        EXPECT_EQ(label.Settings.LabelSize.X, 10000);
        EXPECT_EQ(label.Settings.LabelSize.Y, 6000);
        const std::string pdf = testsupport::HomePath("label-size.pdf");
        std::filesystem::remove(pdf);
        TPrintOrder order;
        order.Output = pdf;
        client->GetPrintJob().Print(doc, order);
        testsupport::PdfFacts facts;
        ASSERT_TRUE(testsupport::ReadPdfFacts(pdf, facts)) << pdf;
        EXPECT_EQ(facts.Pages, 1);
        EXPECT_NEAR(facts.WidthPt, 283, 1);
        EXPECT_NEAR(facts.HeightPt, 170, 1);
    }
}

// A standard paper the chosen printer offers is kept by its id; the one it
// does not offer gives way to the printer's own. The paper list is the
// printer's: choosing another paper and landscape there is what the label
// gets.
TEST_F(PrinterSetup, ThePapersAreThePrintersAndTheChoiceIsTaken)
{
    TLumoPrinter& printer = Label().GetPrinter();
    TDevModeBuffer dm = printer.CopyDevMode();
    dm.Get()->dmPaperSize = DMPAPER_USER;
    dm.Get()->dmPaperWidth = 700;
    dm.Get()->dmPaperLength = 500;
    dm.Get()->dmOrientation = DMORIENT_PORTRAIT;
    dm.Get()->dmFields |= DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH | DM_ORIENTATION;
    printer.SetDevMode(dm);
    std::vector<std::string> papers;
    std::string picked;
    TDialog::SetExecuteHook([&](TDialog& dialog) {
        if (!dynamic_cast<TPrintDialog*>(&dialog))
            return IDCANCEL;
        ClickPrinter(dialog, Pdf);
        QComboBox* paper = Combo(dialog, TPrintDialog::IdPaper);
        for (int i = 0; i < paper->count(); ++i)
            papers.push_back(paper->itemText(i).toStdString());
        // The user picks A4 from the list with the keyboard, and landscape.
        const int a4 = paper->findText(QStringLiteral("A4"));
        EXPECT_GE(a4, 0);
        paper->setFocus();
        for (int steps = 0; paper->currentIndex() != a4 && steps < paper->count(); ++steps)
            QTest::keyClick(paper, paper->currentIndex() < a4 ? Qt::Key_Down : Qt::Key_Up);
        picked = paper->currentText().toStdString();
        QComboBox* orientation = Combo(dialog, TPrintDialog::IdOrientation);
        QTest::keyClick(orientation, Qt::Key_Down);
        EXPECT_EQ(orientation->currentText(), QStringLiteral("Landscape"));
        Click(dialog, IDOK);
        return dialog.GetResult();
    });
    client->HandleMessage(WM_COMMAND, CM_PRINTERSETUP, 0);
    // The PDF printer's own papers.
    EXPECT_NE(std::find(papers.begin(), papers.end(), "Letter"), papers.end());
    EXPECT_EQ(picked, "A4");
    const DEVMODE& now = printer.GetDevMode();
    EXPECT_EQ(printer.DeviceName, Pdf);
    EXPECT_EQ(now.dmPaperSize, DMPAPER_A4);
    EXPECT_EQ(now.dmPaperWidth, 2100);
    EXPECT_EQ(now.dmPaperLength, 2970);
    EXPECT_EQ(now.dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(Label().Orientation, DMORIENT_LANDSCAPE);

    // Back to the virtual label printer: A4 is not among its papers, so
    // the label takes the printer's own paper.
    TDialog::SetExecuteHook([&](TDialog& dialog) {
        if (!dynamic_cast<TPrintDialog*>(&dialog))
            return IDCANCEL;
        ClickPrinter(dialog, Virtual);
        EXPECT_EQ(Combo(dialog, TPrintDialog::IdPaper)->currentText(), QStringLiteral("Label"));
        Click(dialog, IDOK);
        return dialog.GetResult();
    });
    client->HandleMessage(WM_COMMAND, CM_PRINTERSETUP, 0);
    EXPECT_EQ(printer.DeviceName, Virtual);
    EXPECT_NE(printer.GetDevMode().dmPaperSize, DMPAPER_A4);
}

// Properties opens the chosen printer's driver dialog on the settings the
// setup shows; what is accepted there comes back into the setup and, with
// OK, to the label.
TEST_F(PrinterSetup, PropertiesOpensTheDriversDialogOnTheChosenPrinter)
{
    std::vector<std::string> captions;
    TDialog::SetExecuteHook([&](TDialog& dialog) {
        captions.push_back(dialog.GetCaption());
        if (auto* properties = dynamic_cast<TPrinterPropertiesDialog*>(&dialog)) {
            QTest::keyClick(Combo(dialog, TPrinterPropertiesDialog::IdOrientation), Qt::Key_Down);
            Click(*properties, IDOK);
            return dialog.GetResult();
        }
        ClickPrinter(dialog, Pdf);
        EXPECT_EQ(Combo(dialog, TPrintDialog::IdOrientation)->currentText(), QStringLiteral("Portrait"));
        Click(dialog, TPrintDialog::IdProperties);
        EXPECT_EQ(Combo(dialog, TPrintDialog::IdOrientation)->currentText(), QStringLiteral("Landscape"));
        Click(dialog, IDOK);
        return dialog.GetResult();
    });
    client->HandleMessage(WM_COMMAND, CM_PRINTERSETUP, 0);
    ASSERT_EQ(captions.size(), 2u);
    EXPECT_EQ(captions[0], "Printer Setup");
    EXPECT_EQ(captions[1], std::string("Properties of ") + Pdf);
    EXPECT_EQ(Label().GetPrinter().DeviceName, Pdf);
    EXPECT_EQ(Label().GetPrinter().GetDevMode().dmOrientation, DMORIENT_LANDSCAPE);
}

// A printer added after the last check of the printers is listed but not
// yet usable: OK on it is refused with the message, and the dialog comes
// again; the installed one chosen then is taken.
TEST_F(PrinterSetup, APrinterNotCheckedYetIsRefusedAndTheDialogComesAgain)
{
    ASSERT_TRUE(AddPrinterEntry(TPrinterEntry{"Late Printer", PdfDriverName, "FILE:"}));
    std::vector<std::string> selectedAtStart;
    TDialog::SetExecuteHook([&](TDialog& dialog) {
        if (!dynamic_cast<TPrintDialog*>(&dialog))
            return IDCANCEL;
        std::string selected;
        Listed(dialog, selected);
        selectedAtStart.push_back(selected);
        ClickPrinter(dialog, selectedAtStart.size() == 1 ? "Late Printer" : Pdf);
        Click(dialog, IDOK);
        return dialog.GetResult();
    });
    std::vector<TMessageBoxRecord> refusals;
    SetMessageBoxHook([&](const TMessageBoxRecord& r) {
        refusals.push_back(r);
        return IDOK;
    });
    client->HandleMessage(WM_COMMAND, CM_PRINTERSETUP, 0);
    SetMessageBoxHook(nullptr);
    ASSERT_EQ(selectedAtStart.size(), 2u);
    EXPECT_EQ(selectedAtStart[0], Virtual);
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0].caption, u"Printer setup");
    EXPECT_EQ(Label().GetPrinter().DeviceName, Pdf);
}

// A silent run shows no dialog and leaves the label's printer alone.
TEST_F(PrinterSetup, ASilentRunShowsNothing)
{
    SilentMode = true;
    int shown = 0;
    TDialog::SetExecuteHook([&](TDialog& dialog) {
        shown += dynamic_cast<TPrintDialog*>(&dialog) != nullptr;
        return IDOK;
    });
    client->HandleMessage(WM_COMMAND, CM_PRINTERSETUP, 0);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(Label().GetPrinter().DeviceName, Virtual);
}

} // namespace

}  // namespace printing_printer_setup_test
