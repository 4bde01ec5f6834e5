// A user sets up a new label on a label printer in the wizard: picks a paper
// and a stock on the stock page, links the label to it and finishes there;
// the label saved and opened again has the stock's geometry.
//
// With KAVEX_SETUP_SHOTS naming a folder (and a display), the pages are
// also saved there as pictures.
#include "designer/ui/wizards/TLabelWizard.h"

#include "components/lgood/TNumEdit.h"
#include "components/stockman/StockManagerServer.h"
#include "designer/ui/frame/PreviewControls.h"
#include "designer/model/services/TIStockManagerProxy.h"
#include "designer/model/services/Utilities.h"
#include "platform/framework/TEdit.h"
#include "platform/framework/TListBox.h"
#include "tests/designer/BindingTestSupport.h"
#include "tests/designer/LabelStreamTestSupport.h"
#include "platform/win/folders/Folders.h"
#include "tests/designer/MessageRecorder.h"
#include "tests/support/PrivateCups.h"
#include "tests/support/WidgetApplication.h"
#include "platform/framework/SystemPrinters.h"
#include "designer/model/services/LanguageModule.h"

#include <cups/cups.h>

#include <QApplication>
#include <QImage>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace t_label_wizard_setup_test {

namespace {

namespace fs = std::filesystem;

class WizardOnPrinter : public bindingtest::BindingTest {
protected:
    void SetUp() override
    {
        testsupport::WidgetApplication();
        BindingTest::SetUp();
        StockManagerProxy.reset();
        const std::string folder = fs::path(testsupport::HomePath("Shared/Stocks/x")).parent_path().string();
        RegisterStockManagerServer(folder, std::string(KAVEX_SOURCE_DIR) + "/resources/stocks");
        driver->Papers = {{DMPAPER_USER, 1000, 1500, "custom"}};
        driver->MinExtent = 100 | (100 << 16);
        driver->MaxExtent = 1080 | (3000 << 16);
        // A page large enough for every stock (0.1 mm dots).
        driver->SetPage(1080, 3000, 0, 0, 1080, 3000);
        InstallTest({"Label printer"}, "Label printer");
    }
    void TearDown() override
    {
        StockManagerProxy.reset();
        UnregisterStockManagerServer();
        BindingTest::TearDown();
    }
    static void Choose(TComboBox* combo, const std::string& text)
    {
        ASSERT_NE(combo, nullptr);
        const int index = combo->FindExactString(text.c_str());
        ASSERT_GE(index, 0) << text;
        combo->SetSelIndex(index);
    }
    // Shows the wizard as the active window and clicks Next up to page.
    static void ShowAt(TLabelWizard& wizard, int page)
    {
        ASSERT_TRUE(wizard.Create());
        QWidget* window = wizard.GetWidget();
        window->show();
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        while (wizard.CurrentPage != page) {
            const int shown = wizard.CurrentPage;
            QTest::mouseClick(wizard.GetDlgItem(IDW_WIZ_NEXT)->GetWidget(), Qt::LeftButton);
            ASSERT_NE(wizard.CurrentPage, shown);
        }
    }
    static void Shoot(TLabelWizard& wizard, const char* name)
    {
        const char* folder = std::getenv("KAVEX_SETUP_SHOTS");
        if (folder && *folder && wizard.GetWidget())
            wizard.GetWidget()->grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
    }
};

TEST_F(WizardOnPrinter, ANewLabelTakesAStockChosenAndLinkedOnTheStockPage)
{
    TLabel label;
    Bind(label, "Label printer");
    label.Settings.StockName.clear();
    testsupport::TMessageRecorder messages;
    {
        TLabelWizard wizard(nullptr, nullptr, &label, nullptr, 0, true);
        ASSERT_TRUE(wizard.Create());
        if (auto* w = wizard.GetWidget())
            w->show();
        Shoot(wizard, "0-printer");
        EXPECT_EQ(wizard.PrinterCombo->GetText(), "Label printer");
        wizard.NextClicked();
        ASSERT_EQ(wizard.CurrentPage, TLabelWizard::PageStock);
        Choose(wizard.StockCategoryCombo, "Roll labels");
        wizard.StockCategoryChanged();
        Choose(wizard.StockNameCombo, "Address 2 across 50 x 25 mm");
        wizard.StockChanged();
        EXPECT_TRUE(wizard.StockPending);
        EXPECT_NE(wizard.DescriptionEdit->GetWindowText().find("side by side"), std::string::npos);
        wizard.StockLinkBox->SetCheck(BF_CHECKED);
        Shoot(wizard, "1-stock");
        // Finish on the stock page applies the stock chosen there.
        EXPECT_TRUE(wizard.CanClose());
        EXPECT_TRUE(messages.Shown.empty()) << messages.Numbers()[0];
        wizard.NextClicked();
        Shoot(wizard, "2-paper");
        wizard.NextClicked();
        Shoot(wizard, "3-layout");
        wizard.NextClicked();
        Shoot(wizard, "4-label");
    }
    EXPECT_EQ(label.Settings.StockLocation, "Roll labels");
    EXPECT_EQ(label.Settings.StockName, "Address 2 across 50 x 25 mm");
    EXPECT_EQ(label.Settings.UsesStock, 1);
    EXPECT_EQ(label.Settings.LabelCount.X, 2);
    EXPECT_EQ(label.Settings.LabelSize.X, 5000);
    EXPECT_EQ(label.Settings.LabelSize.Y, 2500);
    EXPECT_EQ(label.Settings.Gap.X, 300);
    EXPECT_EQ(label.GetUnitType(), TUnit::Millimetres);

    // Saved, then opened again: the geometry is the stock's.
    streamtest::TStore store;
    ASSERT_TRUE(streamtest::Write(label, streamtest::Form::Slots, store));
    TLabel back;
    ASSERT_TRUE(streamtest::Read(back, streamtest::Form::Slots, store)) << back.LastStreamError;
    EXPECT_EQ(back.Settings.StockName, "Address 2 across 50 x 25 mm");
    EXPECT_EQ(back.Settings.LabelCount.X, 2);
    EXPECT_EQ(back.Settings.LabelSize.X, 5000);
    EXPECT_EQ(back.Settings.LabelOffset.X, 150);
}

TEST_F(WizardOnPrinter, AStockWhoseDefinitionFailsKeepsTheWizardOnTheStockPageWithNoFileLeft)
{
    TLabel label;
    Bind(label, "Label printer");
    TLabelWizard wizard(nullptr, nullptr, &label, nullptr, 0, true);
    ASSERT_TRUE(wizard.Create());
    wizard.NextClicked();
    Choose(wizard.StockCategoryCombo, "Roll labels");
    wizard.StockCategoryChanged();
    Choose(wizard.StockNameCombo, "Shipping 100 x 150 mm");
    wizard.StockChanged();
    ASSERT_TRUE(wizard.StockPending);
    // The stock goes away before the wizard is finished.
    const std::string db = testsupport::Home() + "/Shared/Stocks/Stocks.db";
    testsupport::WriteFile(db, "; emptied\n");
    testsupport::TMessageRecorder messages;
    const size_t before = std::distance(fs::directory_iterator(TempFolder()), fs::directory_iterator());
    EXPECT_FALSE(wizard.CanClose());
    EXPECT_EQ(messages.Numbers(), (std::vector<int>{StockMessageUnknownStock}));
    EXPECT_EQ(wizard.CurrentPage, TLabelWizard::PageStock);
    EXPECT_EQ(size_t(std::distance(fs::directory_iterator(TempFolder()), fs::directory_iterator())), before);
    EXPECT_TRUE(label.Settings.StockName.empty() || label.Settings.StockName != "Shipping 100 x 150 mm");
}

// On the label page the user types 2 into Across and clicks into the label
// width with the mouse: the horizontal gap can be set now, and the preview
// shows the second label; back to 1 across, the gap is off again.
TEST_F(WizardOnPrinter, TwoLabelsAcrossTypedInEnableTheHorizontalGap)
{
    TLabel label;
    Bind(label, "Label printer");
    testsupport::TMessageRecorder messages;
    TLabelWizard wizard(nullptr, nullptr, &label, nullptr, 0, true);
    ASSERT_NO_FATAL_FAILURE(ShowAt(wizard, TLabelWizard::PageLabel));
    ASSERT_NE(wizard.AcrossEdit, nullptr);
    ASSERT_NE(wizard.GapXEdit, nullptr);
    QWidget* across = wizard.AcrossEdit->GetWidget();
    QWidget* width = wizard.LabelWidthEdit->GetWidget();
    QWidget* preview = wizard.GetDlgItem(TLabelWizard::IdPreview)->GetWidget();
    ASSERT_EQ(wizard.AcrossEdit->GetIntValue(), 1);
    EXPECT_FALSE(wizard.GapXEdit->GetWidget()->isEnabled());
    // Typed into a field, then the mouse clicks into the next one.
    const auto type = [&](QWidget* field, const QString& text, QWidget* next) {
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
        QTest::mouseClick(next, Qt::LeftButton);
        QApplication::processEvents();
    };
    // Labels a third as wide, so that two fit the printer's widest paper.
    const double wide = std::stod(wizard.LabelWidthEdit->GetText());
    type(width, QString::number(wide / 3, 'f', 2), across);
    const QImage one = preview->grab().toImage();
    const auto typeAcross = [&](const char* count) { type(across, count, width); };
    typeAcross("2");
    EXPECT_TRUE(wizard.GapXEdit->GetWidget()->isEnabled());
    EXPECT_NE(preview->grab().toImage(), one) << "the preview shows two labels across";
    typeAcross("1");
    EXPECT_FALSE(wizard.GapXEdit->GetWidget()->isEnabled());
    EXPECT_EQ(preview->grab().toImage(), one);
    // The Up key steps the count, and the gap follows at once.
    QTest::mouseClick(across, Qt::LeftButton);
    QTest::keyClick(across, Qt::Key_Up);
    EXPECT_EQ(wizard.AcrossEdit->GetText(), "2");
    EXPECT_TRUE(wizard.GapXEdit->GetWidget()->isEnabled());
    EXPECT_TRUE(messages.Shown.empty());
}

// A roll label of 70 x 40 mm taken in the label setup to a thermal
// printer's queue (of a private scheduler) that has neither that paper nor
// custom sizes: the user types the queue's name into the printer list and
// clicks Next up to the paper page, which offers no "label size", shows the
// queue's paper the label will print on, with its size, and says under the
// list that the label is fitted to it. Finish binds the label to that paper.
TEST_F(WizardOnPrinter, AQueueWithoutTheLabelsSizeSaysThatTheLabelIsFittedToItsPaper)
{
    testsupport::PrivateCups cups;
    if (!cups.Start())
        GTEST_SKIP() << cups.SkipReason();
    cupsSetServer(nullptr);
    ASSERT_TRUE(cups.AddQueue("thermal", std::string(KAVEX_TEST_DATA) + "/cups/thermal-roll.ppd"));
    // The queues leave the printer list again however the test ends.
    struct TQueues {
        ~TQueues()
        {
            RemoveSystemPrinters();
            cupsSetServer(nullptr);
        }
    } queues;
    InstallSystemPrinters();
    VerifyPrinters(nullptr, false);
    driver->PaperWidth = 700;
    driver->PaperLength = 400;
    driver->SetPage(700, 400, 0, 0, 700, 400);
    TLabel label;
    Bind(label, "Label printer");
    testsupport::TMessageRecorder messages;
    // The shipped English texts, so that the note is read as the user reads it.
    struct TShippedTexts {
        TLanguageModule* before = CurrentLanguageModule;
        TLanguageModule* module = LoadLanguageModuleFile(std::string(KAVEX_SOURCE_DIR) + "/resources/lang/RESENG.lng");
        ~TShippedTexts()
        {
            CurrentLanguageModule = before;
            FreeLanguageModule(module);
        }
    } texts;
    ASSERT_NE(texts.module, nullptr);
    CurrentLanguageModule = texts.module;
    {
        TLabelWizard wizard(nullptr, nullptr, &label, nullptr, 0, false);
        ASSERT_TRUE(wizard.Create());
        QWidget* window = wizard.GetWidget();
        window->show();
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QWidget* printers = wizard.PrinterCombo->GetWidget();
        printers->setFocus();
        QTest::keyClicks(printers, "thermal");
        QApplication::processEvents();
        ASSERT_EQ(wizard.PrinterCombo->GetText(), "thermal");
        QWidget* next = wizard.GetDlgItem(IDW_WIZ_NEXT)->GetWidget();
        for (int i = 0; i < 4 && wizard.CurrentPage != TLabelWizard::PagePaper; ++i)
            QTest::mouseClick(next, Qt::LeftButton);
        ASSERT_EQ(wizard.CurrentPage, TLabelWizard::PagePaper);
        EXPECT_EQ(wizard.PaperCombo->FindExactString("label size"), -1);
        EXPECT_EQ(wizard.PaperCombo->GetText(), "Address");
        EXPECT_NEAR(std::stod(wizard.PaperWidthEdit->GetText()), 2.86, 0.005);   // cm
        EXPECT_NEAR(std::stod(wizard.PaperHeightEdit->GetText()), 8.89, 0.005);
        ASSERT_NE(wizard.PaperFitNote, nullptr);
        EXPECT_TRUE(wizard.PaperFitNote->GetWidget()->isVisible());
        EXPECT_EQ(wizard.PaperFitNote->GetText(),
                  "The printer has no paper of the label's size and takes no paper of another size: the label is "
                  "fitted to the printer's own paper.");
        Shoot(wizard, "paper-fitted");
        QTest::mouseClick(wizard.GetDlgItem(IDW_WIZ_FINISH)->GetWidget(), Qt::LeftButton);
    }
    EXPECT_EQ(label.GetPrinter().DeviceName, "thermal");
    EXPECT_NEAR(label.GetPrinter().GetDevMode().dmPaperWidth, 286, 1);
    EXPECT_NEAR(label.GetPrinter().GetDevMode().dmPaperLength, 889, 1);
}

} // namespace

namespace {

// The box round the pixels of a picture that are not of the background
// colour.
QRect Drawn(const QImage& image, QColor background)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xffffff) != (background.rgb() & 0xffffff))
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

// Which way the top of the letter on the layout picture's paper points: the
// letter's base, wider than its apex, holds more of its ink. 'u' up, 'l'
// left, 'd' down, 'r' right.
char LetterTop(const QImage& picture)
{
    // The paper is the white of the picture; its frame is left out.
    QRect paper;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if ((picture.pixel(x, y) & 0xffffff) == 0xffffff)
                paper |= QRect(x, y, 1, 1);
    paper.adjust(3, 3, -3, -3);
    QRect letter;
    for (int y = paper.top(); y <= paper.bottom(); ++y)
        for (int x = paper.left(); x <= paper.right(); ++x)
            if (qGray(picture.pixel(x, y)) < 100)
                letter |= QRect(x, y, 1, 1);
    if (letter.isEmpty())
        return '?';
    long top = 0, bottom = 0, left = 0, right = 0;
    const QPoint middle = letter.center();
    for (int y = letter.top(); y <= letter.bottom(); ++y)
        for (int x = letter.left(); x <= letter.right(); ++x)
            if (qGray(picture.pixel(x, y)) < 100) {
                (y < middle.y() ? top : bottom) += 1;
                (x < middle.x() ? left : right) += 1;
            }
    if (std::abs(top - bottom) >= std::abs(left - right))
        return bottom > top ? 'u' : 'd';
    return right > left ? 'l' : 'r';
}

// The layout picture shows how the label lies on the paper, as the user
// clicks the choices: the letter upright for portrait, lying on its left
// side for landscape. (Turned output shows the picture upside down:
// ThePicturesFollowWhatIsChosen.)
TEST_F(WizardOnPrinter, TheLayoutPictureShowsTheOrientationChosen)
{
    TLabel label;
    Bind(label, "Label printer");
    testsupport::TMessageRecorder messages;
    TLabelWizard wizard(nullptr, nullptr, &label, nullptr, 0, true);
    ASSERT_NO_FATAL_FAILURE(ShowAt(wizard, TLabelWizard::PageLayout));
    QWidget* picture = wizard.GetDlgItem(::IdPrinterLayout)->GetWidget();
    const auto click = [&](int id) {
        QWidget* button = wizard.GetDlgItem(id)->GetWidget();
        ASSERT_TRUE(button->isEnabled()) << id;
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
        QApplication::processEvents();
    };
    const auto shown = [&] { return LetterTop(picture->grab().toImage()); };
    click(::IdPortrait);
    EXPECT_EQ(shown(), 'u');
    click(::IdLandscape);
    EXPECT_EQ(shown(), 'l');
    click(::IdPortrait);
    EXPECT_EQ(shown(), 'u');
    EXPECT_TRUE(messages.Shown.empty());
}

// The pictures of the setup show what is chosen: the stock on the page's
// colour with its description from the first line, the paper in the
// proportion that the custom paper takes from the labels, the orientation
// and the turned output in the layout picture.
TEST_F(WizardOnPrinter, ThePicturesFollowWhatIsChosen)
{
    TLabel label;
    Bind(label, "Label printer");
    testsupport::TMessageRecorder messages;
    TLabelWizard wizard(nullptr, nullptr, &label, nullptr, 0, true);
    ASSERT_TRUE(wizard.Create());
    wizard.GetWidget()->show();
    const QColor page = PreviewPageColour();

    wizard.NextClicked();
    ASSERT_EQ(wizard.CurrentPage, TLabelWizard::PageStock);
    Choose(wizard.StockCategoryCombo, "Roll labels");
    wizard.StockCategoryChanged();
    Choose(wizard.StockNameCombo, "Address 2 across 50 x 25 mm");
    wizard.StockChanged();
    const QImage stock = wizard.PreviewButton->GetPicture();
    ASSERT_FALSE(stock.isNull());
    EXPECT_EQ(stock.pixel(0, 0) & 0xffffff, page.rgb() & 0xffffff) << "not on black";
    EXPECT_EQ(stock.pixel(stock.width() / 4, stock.height() / 2) & 0xffffff, 0xffffffu) << "the first label";
    auto* description = qobject_cast<QPlainTextEdit*>(wizard.DescriptionEdit->GetWidget());
    ASSERT_NE(description, nullptr) << "a summary of several lines";
    EXPECT_EQ(description->verticalScrollBar()->value(), 0);
    EXPECT_EQ(description->cursorForPosition(QPoint(4, 4)).block().text().trimmed().toStdString(),
              description->document()->firstBlock().text().trimmed().toStdString())
        << "shown from its first line";
    Choose(wizard.StockNameCombo, wizard.StockNameCombo->GetString(0));
    wizard.StockChanged();

    // The paper page: the printer's custom paper, then a paper that follows
    // the labels; the picture takes its proportion.
    wizard.NextClicked();
    ASSERT_EQ(wizard.CurrentPage, TLabelWizard::PagePaper);
    ASSERT_TRUE(wizard.CustomPaperRadio->GetWidget()->isEnabled());
    const auto paperPicture = [&] {
        const QImage picture = wizard.PaperPreview->Render(200, 120);
        return Drawn(picture, page);
    };
    wizard.PaperFromListRadio->SetCheck(BF_CHECKED);
    wizard.CustomPaperRadio->SetCheck(BF_UNCHECKED);
    wizard.PaperModeChanged();
    const QRect fromList = paperPicture();
    EXPECT_EQ(wizard.PaperPreview->GetPageWidth(), wizard.GetTransfer().PaperWidth.GetIntValue());
    wizard.CustomPaperRadio->SetCheck(BF_CHECKED);
    wizard.PaperFromListRadio->SetCheck(BF_UNCHECKED);
    wizard.PaperModeChanged();
    wizard.TransferGeometry(0);
    wizard.GetTransfer().LabelWidth.SetIntValue(6000);
    wizard.GetTransfer().LabelHeight.SetIntValue(2000);
    wizard.TransferGeometry(1);
    wizard.UpdateGeometry();
    const int32_t pw = wizard.GetTransfer().PaperWidth.GetIntValue(), ph = wizard.GetTransfer().PaperHeight.GetIntValue();
    EXPECT_EQ(wizard.PaperPreview->GetPageWidth(), pw);
    EXPECT_EQ(wizard.PaperPreview->GetPageHeight(), ph);
    const QRect custom = paperPicture();
    EXPECT_NE(custom, fromList) << "the picture follows the custom paper";
    ASSERT_GT(custom.height(), 0);
    EXPECT_NEAR(double(custom.width()) / custom.height(), double(pw) / ph, 0.1) << "in proportion";

    // The layout page: portrait, landscape and turned are three pictures.
    wizard.NextClicked();
    ASSERT_EQ(wizard.CurrentPage, TLabelWizard::PageLayout);
    wizard.PortraitClicked();
    const QImage portrait = wizard.Layout->Render(160, 110);
    wizard.LandscapeClicked();
    const QImage landscape = wizard.Layout->Render(160, 110);
    wizard.RotateBox->SetCheck(BF_CHECKED);
    wizard.Rotate180Clicked();
    const QImage turned = wizard.Layout->Render(160, 110);
    EXPECT_NE(portrait, landscape);
    EXPECT_NE(landscape, turned) << "the turned output shows";
    EXPECT_EQ(turned, landscape.mirrored(true, true)) << "the same page turned by 180 degrees";
    EXPECT_EQ(portrait.pixel(0, 0) & 0xffffff, page.rgb() & 0xffffff);
    EXPECT_TRUE(messages.Shown.empty());
}

}  // namespace t_label_wizard_setup_test
