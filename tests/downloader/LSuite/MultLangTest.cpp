/*
 * Checks how forms of the downloader are translated, how their message boxes, help requests and
 * fonts behave, and how message texts are filled. The fixture loads a small dictionary, selects
 * language 3 and registers it globally; TMultiLangForm::Create then builds a form and translates
 * its properties through it. Message boxes and help calls end in recorders, so a test can read
 * what would have been shown. The dictionary, the message box hook and the help settings are
 * global state, which is why TearDown resets them after each test.
 */
#include "LSuite/Common/MultLang.h"
#include "LSuite/Common/TRVPanel.h"
#include "platform/vcl/Bars.h"
#include "platform/win/shell/HtmlHelp.h"
#include "platform/win/shell/MessageBox.h"
#include "tests/downloader/DownloaderTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>

#include <vector>

namespace mult_lang_test {

namespace {

// Each entry is a line with the source text after "> " and a line with the language number and its
// translation. The entry for 42 is a trap: a spin box shows its value in an inner line edit, so a
// translator that went into it would find this text. "Cancel" does the same for list items, which
// must stay although a translation exists.
const char* const TestDictionary = "> Options\n3 Optionen\n"
                                   "> &Pictures:\n3 &Bilder:\n"
                                   "> OK\n3 Gut\n"
                                   "> Folders\n3 Ordner\n"
                                   "> Define default folders for file storage.\n3 Standardordner festlegen.\n"
                                   "> This is test string. ABC abc 123\n3 Testtext\n"
                                   "> Help\n3 Hilfe\n"
                                   "> Show help\n3 Hilfe zeigen\n"
                                   "> &Open...\n3 Ö&ffnen...\n"
                                   "> Name\n3 Name (de)\n"
                                   "> Type\n3 Typ\n"
                                   "> Fonts\n3 Schriften\n"
                                   "> Pictures\n3 Bilder\n"
                                   "> Card\n3 Karte\n"
                                   "> Tools\n3 Extras\n"
                                   "> Cancel\n3 Abbrechen\n"
                                   "> 42\n3 dreiundvierzig\n"
                                   "> Can not download font: %s!\n3 Schrift %s nicht geladen!\n"
                                   "> Error!\n3 Fehler!\n";

// A form with one control for each translated property, and some that
// must stay as they are.
class TTestForm : public TMultiLangForm {
public:
    // Sets source texts only; nothing is translated here. Create does that after construction, so
    // a form made directly with this constructor keeps these texts.
    explicit TTestForm(QWidget* owner) : TMultiLangForm(owner)
    {
        setWindowTitle(QStringLiteral("Options"));
        label = new QLabel(QStringLiteral("&Pictures:"), this);
        // The dictionary has no entry for this word, so it must come through unchanged.
        unknown = new QLabel(QStringLiteral("Zebra"), this);
        button = new QPushButton(QStringLiteral("OK"), this);
        button->setToolTip(QStringLiteral("Show help"));
        group = new QGroupBox(QStringLiteral("Folders"), this);
        panel = new TRVPanel(this);
        panel->SetTitle(QStringLiteral("Folders"));
        panel->SetDescription(QStringLiteral("Define default folders for file storage."));
        panel->SetCaption(QStringLiteral("Help"));
        edit = new QLineEdit(QStringLiteral("This is test string. ABC abc 123"), this);
        editable = new QComboBox(this);
        editable->setEditable(true);
        editable->addItem(QStringLiteral("Cancel"));
        // The edit text differs from the list item on purpose: "OK" has to become "Gut", which
        // shows that the typed text is what gets translated.
        editable->setEditText(QStringLiteral("OK"));
        fixed = new QComboBox(this);
        // Not editable, so its visible text is a list item and stays in the source language.
        fixed->addItem(QStringLiteral("Cancel"));
        list = new QListWidget(this);
        list->addItem(QStringLiteral("Cancel"));
        spin = new QSpinBox(this);
        spin->setValue(42);
        action = new QAction(QStringLiteral("&Open..."), this);
        action->setToolTip(QStringLiteral("Help"));
        tree = new QTreeWidget(this);
        tree->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Type")});
        tabs = new QTabWidget(this);
        tabs->addTab(new QWidget, QStringLiteral("Fonts"));
        tabs->addTab(new QWidget, QStringLiteral("Pictures"));
        bars = new vcl::TBarManager(this);
        // The last category has no entry, which shows that one missing translation neither drops
        // nor moves its neighbours in the list.
        bars->Categories = {QStringLiteral("Card"), QStringLiteral("Tools"), QStringLiteral("Unknown")};
    }

    QLabel* label;
    QLabel* unknown;
    QPushButton* button;
    QGroupBox* group;
    TRVPanel* panel;
    QLineEdit* edit;
    QComboBox* editable;
    QComboBox* fixed;
    QListWidget* list;
    QSpinBox* spin;
    QAction* action;
    QTreeWidget* tree;
    QTabWidget* tabs;
    vcl::TBarManager* bars;
};

class MultLangTest : public ::testing::Test {
protected:
    // The application must exist before a test makes its first widget. The dictionary is loaded
    // and its language chosen before it is registered, so forms made by the tests find it ready.
    void SetUp() override
    {
        dltest::App();
        dictionary.LoadFromBytes(TestDictionary);
        // Stops here if an entry could not be read; otherwise a typing error in the test text
        // would look like a failed translation.
        ASSERT_EQ(dictionary.ProblemCount(), 0);
        dictionary.SetLanguage(3);
        SetDataDictionary(&dictionary);
        // Keeps a copy of each box and answers OK at once, so no test waits for a click.
        SetMessageBoxHook([this](const TMessageBoxRecord& r) {
            boxes.push_back(r);
            return IDOK;
        });
    }
    // The hook captures this fixture and the global pointer refers to its dictionary member. Both
    // have to go before the fixture is destroyed, or later code would reach freed memory. The help
    // object belongs to a test's own stack, so its pointer is cleared here too.
    void TearDown() override
    {
        SetMessageBoxHook(nullptr);
        SetDataDictionary(nullptr);
        vcl::Application().HtmlHelp = nullptr;
        vcl::Application().HelpFile.clear();
    }

    vcl::TIvBinaryDictionary dictionary;
    std::vector<TMessageBoxRecord> boxes;
};

} // namespace

TEST_F(MultLangTest, TranslatesEachListedPropertyOnce)
{
    // Create, not the plain constructor, is what attaches the translator and runs it over the
    // finished form.
    std::unique_ptr<TTestForm> f(TMultiLangForm::Create<TTestForm>(nullptr));
    // Caption
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Optionen"));
    EXPECT_EQ(f->label->text(), QStringLiteral("&Bilder:"));
    EXPECT_EQ(f->button->text(), QStringLiteral("Gut"));
    EXPECT_EQ(f->group->title(), QStringLiteral("Ordner"));
    // The mark for the access key moves with the translation: it stands before the O in the source
    // text and before the first f here.
    EXPECT_EQ(f->action->text(), QStringLiteral("Ö&ffnen..."));
    EXPECT_EQ(f->panel->Caption(), QStringLiteral("Hilfe"));
    // Title and Description
    EXPECT_EQ(f->panel->Title(), QStringLiteral("Ordner"));
    EXPECT_EQ(f->panel->Description(), QStringLiteral("Standardordner festlegen."));
    // Hint
    EXPECT_EQ(f->button->toolTip(), QStringLiteral("Hilfe zeigen"));
    EXPECT_EQ(f->action->toolTip(), QStringLiteral("Hilfe"));
    // DisplayLabel
    EXPECT_EQ(f->tree->headerItem()->text(0), QStringLiteral("Name (de)"));
    EXPECT_EQ(f->tree->headerItem()->text(1), QStringLiteral("Typ"));
    // Text
    EXPECT_EQ(f->edit->text(), QStringLiteral("Testtext"));
    EXPECT_EQ(f->editable->currentText(), QStringLiteral("Gut"));
    // Pages
    EXPECT_EQ(f->tabs->tabText(0), QStringLiteral("Schriften"));
    EXPECT_EQ(f->tabs->tabText(1), QStringLiteral("Bilder"));
    // Categories.Strings
    EXPECT_EQ(f->bars->Categories,
              QStringList({QStringLiteral("Karte"), QStringLiteral("Extras"), QStringLiteral("Unknown")}));

    // Unknown texts, list items and the values of spin boxes stay.
    EXPECT_EQ(f->unknown->text(), QStringLiteral("Zebra"));
    // "Cancel" has a translation, as the check of TranslateText below shows, so this text stays
    // because list items are left out and not because it is unknown.
    EXPECT_EQ(f->fixed->itemText(0), QStringLiteral("Cancel"));
    EXPECT_EQ(f->list->item(0)->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(f->spin->value(), 42);

    // The form refers to the registered dictionary itself and not to a copy, so the dictionary has
    // to outlive the form.
    EXPECT_EQ(f->dictionary, &dictionary);
    ASSERT_NE(f->translator, nullptr);
    EXPECT_FALSE(f->translator->Mirror);
    EXPECT_EQ(f->translator->Properties, MultiLangTranslatedProperties());
    EXPECT_EQ(f->TranslateText(QStringLiteral("Cancel")), QStringLiteral("Abbrechen"));
    EXPECT_EQ(f->TranslateString(QStringLiteral("Zebra")), QStringLiteral("Zebra"));
}

TEST_F(MultLangTest, TheSourceLanguageLeavesEverythingAlone)
{
    // Language 0 stands for the source texts themselves. It is set before Create because the form
    // is translated while it is being created.
    dictionary.SetLanguage(0);
    std::unique_ptr<TTestForm> f(TMultiLangForm::Create<TTestForm>(nullptr));
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Options"));
    EXPECT_EQ(f->label->text(), QStringLiteral("&Pictures:"));
    EXPECT_EQ(f->panel->Title(), QStringLiteral("Folders"));
    EXPECT_EQ(f->edit->text(), QStringLiteral("This is test string. ABC abc 123"));
    EXPECT_EQ(f->tabs->tabText(1), QStringLiteral("Pictures"));
    EXPECT_EQ(f->bars->Categories[0], QStringLiteral("Card"));
}

TEST_F(MultLangTest, NoDataDictionaryIsAProgrammingError)
{
    SetDataDictionary(nullptr);
    try {
        // The delete only matters if Create returns after all: it frees the form before FAIL
        // reports the missing exception.
        delete TMultiLangForm::Create<TTestForm>(nullptr);
        FAIL() << "no assertion";
    } catch (const vcl::EAssertionFailed& e) {
        EXPECT_STREQ(e.what(), "Data dictionary is nil!");
    }
}

TEST_F(MultLangTest, MessageBoxesAreTranslatedBeforeTheyAreFilled)
{
    std::unique_ptr<TTestForm> f(TMultiLangForm::Create<TTestForm>(nullptr));
    // The result is the hook's IDOK, so the answer of the box is passed back to the caller.
    EXPECT_EQ(f->TranslatedMessageBox(QStringLiteral("Cancel"), QStringLiteral("Error!"), MB_OK | MB_ICONERROR), IDOK);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"Abbrechen");
    EXPECT_EQ(boxes[0].caption, u"Fehler!");
    EXPECT_EQ(boxes[0].type, UINT(MB_OK | MB_ICONERROR));

    // The pattern is looked up first and filled afterwards. In the other order the lookup would be
    // for "Can not download font: Arial %s!", which has no entry. The %s inside the argument also
    // stays as it is, since inserted text is not searched for places again.
    EXPECT_EQ(f->TranslateFormat(QStringLiteral("Can not download font: %s!"), {QStringLiteral("Arial %s")}),
              QStringLiteral("Schrift Arial %s nicht geladen!"));

    // Text and caption are looked up separately: the unknown text stays while the caption is still
    // translated.
    GlobalTranslatedMessageBox(QStringLiteral("Zebra"), QStringLiteral("Error!"), MB_YESNO);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, u"Zebra");
    EXPECT_EQ(boxes[1].caption, u"Fehler!");
    EXPECT_EQ(TranslateGlobalText(QStringLiteral("Cancel")), QStringLiteral("Abbrechen"));
    // Without a dictionary the global functions return the source text, unlike Create, which
    // throws.
    SetDataDictionary(nullptr);
    EXPECT_EQ(TranslateGlobalText(QStringLiteral("Cancel")), QStringLiteral("Cancel"));
}

struct FormatCase {
    const char* text;
    const char* expected;
};
class MessageFormat : public ::testing::TestWithParam<FormatCase> {};

// Each case gets the two arguments A and B. Places that cannot be filled stay in the text as
// written, and nothing is thrown.
TEST_P(MessageFormat, FillsThePlacesOfTheComponentLibrary)
{
    EXPECT_EQ(TranslateGlobalFormat(QString::fromUtf8(GetParam().text), {QStringLiteral("A"), QStringLiteral("B")}),
              QString::fromUtf8(GetParam().expected));
}

// A number before the colon picks the argument, and the next plain place goes on after it: in
// "%1:s %s" the first place takes B (index 1), the second would need index 2, which does not
// exist, so it stays. "%d" takes a text as well, and "%%" gives one percent sign. The eleven-digit
// index does not fit in 32 bits and must count as out of range instead of wrapping round to a
// valid one.
INSTANTIATE_TEST_SUITE_P(Cases, MessageFormat,
                         ::testing::Values(FormatCase{"%s and %s", "A and B"}, FormatCase{"%d dots", "A dots"},
                                           FormatCase{"%0:s, then %0:s", "A, then A"},
                                           FormatCase{"%1:s %s", "B %s"}, FormatCase{"%s %s %s", "A B %s"},
                                           FormatCase{"100%% %s", "100% A"}, FormatCase{"%", "%"},
                                           FormatCase{"%7:s", "%7:s"}, FormatCase{"%5", "%5"},
                                           FormatCase{"%99999999999:s", "%99999999999:s"}));

namespace {

// Stands in for the HTML Help library: it records each request and can pretend that one topic is
// absent.
class TRecordingHelp : public THtmlHelpDll {
public:
    struct Call {
        std::string file;
        UINT command;
        DWORD_PTR data;
    };
    std::vector<Call> calls;
    // The topic number answered with a null window, which the form takes as "not found".
    DWORD_PTR missing = 0;
    HWND HtmlHelpA(HWND, const char* file, UINT command, DWORD_PTR data) override
    {
        calls.push_back({file, command, data});
        // The value 1 is no real window; it only has to differ from null to count as success.
        return data == missing ? nullptr : reinterpret_cast<HWND>(uintptr_t(1));
    }
};

} // namespace

TEST_F(MultLangTest, ContextHelpGoesToHtmlHelpWithItsFallbackTopic)
{
    std::unique_ptr<TTestForm> f(TMultiLangForm::Create<TTestForm>(nullptr));
    TRecordingHelp help;
    help.missing = 77;

    // Without HTML Help nothing happens, and the request counts as handled.
    EXPECT_TRUE(f->FormHelp(HELP_CONTEXT, 37));

    vcl::Application().HtmlHelp = &help;
    vcl::Application().HelpFile = QStringLiteral("/help/KDDLENG.CHM");
    EXPECT_TRUE(f->FormHelp(HELP_CONTEXT, 37));
    ASSERT_EQ(help.calls.size(), 1u);
    EXPECT_EQ(help.calls[0].file, "/help/KDDLENG.CHM");
    EXPECT_EQ(help.calls[0].command, HH_HELP_CONTEXT);
    EXPECT_EQ(help.calls[0].data, 37u);

    // A topic the file lacks: once more with the fallback topic.
    help.calls.clear();
    // The first call asks for 77 and gets null, which leads to the second one. Topic 37 above was
    // found, so it made one call only.
    EXPECT_TRUE(f->FormHelp(HELP_CONTEXT, 77));
    ASSERT_EQ(help.calls.size(), 2u);
    EXPECT_EQ(help.calls[1].data, DWORD_PTR(9999999));

    // Other commands do nothing.
    help.calls.clear();
    EXPECT_TRUE(f->FormHelp(HELP_CONTENTS, 0));
    EXPECT_TRUE(f->FormHelp(HELP_QUIT, 0));
    EXPECT_TRUE(help.calls.empty());

    // F1 on the form asks for its help context.
    f->HelpContext = 38;
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    // sendEvent delivers the key before it returns, so the help call is already recorded at the
    // next line.
    QApplication::sendEvent(f.get(), &f1);
    ASSERT_EQ(help.calls.size(), 1u);
    EXPECT_EQ(help.calls[0].data, 38u);
}

TEST_F(MultLangTest, FormsTakeTheDesktopFontAtTheirDesignedSize)
{
    // The family is asked from the system, so the test does not depend on the fonts of one
    // machine.
    const QString desktop = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    QWidget form;
    form.setFont(QFont(QStringLiteral("Segoe UI"), 9));
    AdjustFormFont(&form);
    EXPECT_EQ(form.font().family(), desktop);
    EXPECT_EQ(form.font().pointSize(), 9);

    // A size given in pixels stays in pixels.
    QFont pixels(QStringLiteral("MS Sans Serif"));
    // A QFont holds its size either in points or in pixels; setting pixels makes pointSize()
    // return -1. Copying only the point size would therefore lose this size.
    pixels.setPixelSize(13);
    form.setFont(pixels);
    AdjustFormFont(&form);
    EXPECT_EQ(form.font().family(), desktop);
    EXPECT_EQ(form.font().pixelSize(), 13);

    // A form already in the desktop's font keeps its font (and size).
    QFont same(desktop.toUpper(), 14);
    // Upper case makes the difference visible: the names must be compared without regard to case,
    // and a font that was replaced anyway would come back in the system's own spelling.
    form.setFont(same);
    AdjustFormFont(&form);
    EXPECT_EQ(form.font().family(), desktop.toUpper());
    EXPECT_EQ(form.font().pointSize(), 14);

    // A translated form is adjusted when it is created.
    std::unique_ptr<TTestForm> f(TMultiLangForm::Create<TTestForm>(nullptr));
    EXPECT_EQ(f->font().family(), desktop);
    // A null form is allowed; the call only has to return.
    AdjustFormFont(nullptr);
}

TEST_F(MultLangTest, AFormWithoutTranslatorGivesTextsUnchanged)
{
    // Made without Create: no translator is attached.
    TTestForm form(nullptr);
    EXPECT_EQ(form.translator, nullptr);
    EXPECT_EQ(form.TranslateText(QStringLiteral("Cancel")), QStringLiteral("Cancel"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Options"));
    // The box still appears, with the source text, so a missing translator never hides a message.
    form.TranslatedMessageBox(QStringLiteral("Cancel"), QStringLiteral("Error!"), MB_OK);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"Cancel");
}

}  // namespace mult_lang_test
