// Looks at every dialog and the main window of the downloader at its
// default size: nothing lies outside the window or overlaps another control
// or is cut; every edit, combo and spin box has a caption; no text shows a
// missing string or an unfilled placeholder. A picture of each window is saved in the build
// folder (windows/downloader-<name>.png). The about box is looked at with
// the shipped picture and texts and without any setup file or picture.
#include "downloader/TCustomizableAboutBox.h"
#include "downloader/TfrmCardInfo.h"
#include "downloader/TfrmImport.h"
#include "downloader/TfrmLanguage.h"
#include "downloader/TfrmMain.h"
#include "downloader/TfrmProperties.h"
#include "downloader/TfrmSelectPrinter.h"
#include "drivers/Drivers.h"
#include "drivers/VirtualLabelPrinter.h"
#include "platform/win/printing/CurrentPrinter.h"
#include "platform/win/shell/MessageBox.h"
#include "tests/downloader/DownloaderTestSupport.h"
#include "tests/support/TestHome.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <sstream>

namespace downloader_windows_test {

namespace {

// qobject_cast also accepts derived classes. A plain container widget is no control: it is not
// checked itself, but its children are.
bool IsControl(const QWidget* w)
{
    return qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
           qobject_cast<const QGroupBox*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w);
}

// The controls that need a caption. Text edits and item views are controls too but are not asked
// for one.
bool IsField(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w);
}

// The controls a user sees: not the parts of another control (the edit of
// a combo box, the scroll bars of a list).
std::vector<QWidget*> ShownControls(QWidget* top)
{
    std::vector<QWidget*> out;
    for (QWidget* w : top->findChildren<QWidget*>()) {
        // isVisibleTo leaves out what would stay hidden even with the window shown, such as a tab
        // page that is not the current one.
        if (!w->isVisibleTo(top) || !IsControl(w))
            continue;
        bool part = false;
        // Climbs from the parent up to the window. A control inside another control is a part of
        // it, but a group box is made to hold others, so its members still count as controls of
        // their own.
        for (QWidget* p = w->parentWidget(); p && p != top; p = p->parentWidget())
            if (IsControl(p) && !qobject_cast<QGroupBox*>(p))
                part = true;
        if (!part)
            out.push_back(w);
    }
    return out;
}

bool IsPicture(const QWidget* w)
{
    auto* label = qobject_cast<const QLabel*>(w);
    return label && !label->pixmap().isNull();
}

// Brings a widget's rectangle into the window's coordinates, so that controls with different
// parents can be compared. The widget must be a descendant of top, as mapTo requires.
QRect RectIn(QWidget* w, QWidget* top)
{
    return QRect(w->mapTo(top, QPoint(0, 0)), w->size());
}

// A caption: a label naming the field as its buddy or its form row, or a
// label just in front of it on its row or just above it.
bool HasCaption(QWidget* field, QWidget* top, const std::vector<QWidget*>& shown)
{
    const QRect f = RectIn(field, top);
    for (QWidget* w : shown) {
        auto* label = qobject_cast<QLabel*>(w);
        if (!label || label->text().trimmed().isEmpty())
            continue;
        if (label->buddy() == field)
            return true;
        const QRect l = RectIn(label, top);
        // In front means a gap below 60 pixels with the label's middle within the field's height:
        // a label ending at x 80 before a field starting at x 100 passes with a gap of 20.
        const bool inFront = l.right() <= f.left() && f.left() - l.right() < 60 && l.center().y() >= f.top() &&
                             l.center().y() <= f.bottom();
        // Above means a gap below 12 pixels, with the label starting at most 4 pixels right of the
        // field's left edge and reaching at least to it. A label ending at y 40 over a field
        // starting at y 45 passes.
        const bool above = l.bottom() <= f.top() && f.top() - l.bottom() < 12 && l.left() <= f.left() + 4 &&
                           l.right() >= f.left();
        if (inFront || above)
            return true;
    }
    // The field may sit in a form layout of a container further up, so each ancestor's layout is
    // asked for the label of its row, however far away that label lies.
    for (QWidget* p = field->parentWidget(); p; p = p->parentWidget())
        if (auto* form = qobject_cast<QFormLayout*>(p->layout()); form && form->labelForField(field))
            return true;
    return false;
}

// A combo box gives all its entries, so a bad text is found even in one that is not selected.
// Controls of the classes not handled here, such as spin boxes and lists, give no text.
QStringList TextsOf(QWidget* w)
{
    if (auto* label = qobject_cast<QLabel*>(w))
        return {label->text()};
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return {button->text()};
    if (auto* group = qobject_cast<QGroupBox*>(w))
        return {group->title()};
    if (auto* line = qobject_cast<QLineEdit*>(w))
        return {line->text()};
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }
    return {};
}

// Shows the window, checks its controls one by one and in pairs, saves its picture and hides it
// again. Returns one line for each fault, starting with the name given, or an empty string when
// there is none, so callers can join the results of several windows.
std::string Inspect(const std::string& name, QWidget* top)
{
    // The last alternative finds printf placeholders left in a text: "%s", "%ld" and "%5.1f"
    // match, while "100%" at the end of a text does not.
    static const QRegularExpression bad(
        R"(Unknown string|Message not found|Message \d+|%[-+ 0#]*\d*(\.\d+)?(l|ll|h)?[sdiufxXc])");
    std::ostringstream faults;
    top->show();
    // Layout changes arrive as posted events and may post further ones, so several rounds run
    // before positions are read.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    const std::vector<QWidget*> shown = ShownControls(top);
    // Names a control in the fault lines: its class, then its object name or, lacking one, the
    // first 20 characters of its text.
    const auto id = [](QWidget* w) {
        return std::string(w->metaObject()->className()) + " " +
               (w->objectName().isEmpty() ? TextsOf(w).value(0).left(20) : w->objectName()).toStdString();
    };
    for (size_t i = 0; i < shown.size(); ++i) {
        QWidget* w = shown[i];
        const QRect r = RectIn(w, top);
        if (!top->rect().contains(r))
            faults << name << ": " << id(w) << " lies outside the window\n";
        const QStringList texts = TextsOf(w);
        const bool showsText = std::any_of(texts.begin(), texts.end(), [](const QString& t) { return !t.isEmpty(); });
        auto* label = qobject_cast<QLabel*>(w);
        // A label that wraps can move its text to another line, so only one without word wrap is
        // cut when narrower than its size hint. Other controls with text are held to their minimum
        // size hint in both directions.
        const bool labelCut = label && !label->wordWrap() && w->width() < w->sizeHint().width();
        if (showsText && (labelCut || (!label && (w->width() < w->minimumSizeHint().width() ||
                                                  w->height() < w->minimumSizeHint().height()))))
            faults << name << ": " << id(w) << " is cut\n";
        for (const QString& t : texts)
            if (bad.match(t).hasMatch())
                faults << name << ": " << id(w) << " shows \"" << t.toStdString() << "\"\n";
        if (IsField(w) && !HasCaption(w, top, shown))
            faults << name << ": " << id(w) << " has no caption\n";
        // Starting at i + 1 looks at each pair once and never compares a control with itself.
        for (size_t j = i + 1; j < shown.size(); ++j) {
            QWidget* o = shown[j];
            const QRect ro = RectIn(o, top);
            // Members of a group box may be its siblings in the widget tree, so lying wholly
            // inside it is accepted by geometry. A control that crosses the frame is still
            // reported as overlapping.
            if ((qobject_cast<QGroupBox*>(w) && r.contains(ro)) || (qobject_cast<QGroupBox*>(o) && ro.contains(r)))
                continue;
            if (w->isAncestorOf(o) || o->isAncestorOf(w))
                continue;
            // Texts may lie on a picture.
            if (IsPicture(w) || IsPicture(o))
                continue;
            if (r.intersects(ro))
                faults << name << ": " << id(w) << " and " << id(o) << " overlap\n";
        }
    }
    if (top->windowTitle().isEmpty() || bad.match(top->windowTitle()).hasMatch())
        faults << name << ": the title is \"" << top->windowTitle().toStdString() << "\"\n";
    const QString folder = QCoreApplication::applicationDirPath() + "/../windows";
    QDir().mkpath(folder);
    top->grab().save(folder + "/downloader-" + QString::fromStdString(name) + ".png");
    top->hide();
    return faults.str();
}

TEST(DownloaderWindows, EveryDialogIsLaidOutCaptionedAndWorded)
{
    dltest::App();
    // Faults of all dialogs are gathered before the one check at the end, so a single run lists
    // them all.
    std::string faults;
    {
        TfrmSelectPrinter dialog({"Kavex Virtual Printer", "Shelf"}, "Shelf");
        faults += Inspect("SelectPrinter", &dialog);
    }
    {
        TfrmLanguage dialog;
        faults += Inspect("Language", &dialog);
    }
    {
        TfrmImport dialog;
        faults += Inspect("Import", &dialog);
    }
    {
        TfrmProperties dialog;
        faults += Inspect("Options", &dialog);
    }
    {
        TfrmCardInfo dialog;
        faults += Inspect("CardSetup", &dialog);
    }
    {
        TCustomizableAboutBox box(nullptr, false, dltest::ShippedFolder(), nullptr);
        faults += Inspect("About", &box);
    }
    {
        // The folder is created but stays empty, so the box finds neither a setup file nor a
        // picture in it.
        const QString empty = QString::fromStdString(testsupport::HomePath("about-without-setup"));
        QDir().mkpath(empty);
        TCustomizableAboutBox box(nullptr, false, empty, nullptr);
        faults += Inspect("AboutWithoutPicture", &box);
        TCustomizableAboutBox splash(nullptr, true, empty, nullptr);
        faults += Inspect("SplashWithoutPicture", &splash);
    }
    EXPECT_EQ(faults, "");
}

// The main window as it opens on the desktop with a printer of the family.
TEST(DownloaderWindows, MainWindowIsLaidOutCaptionedAndWorded)
{
    dltest::App();
    RegisterKavexDrivers();
    ASSERT_TRUE(InstallVirtualLabelPrinter("Shelf"));
    ASSERT_TRUE(SetVirtualPrinterProfileValue("Shelf", "ModelId", "323"));
    ASSERT_TRUE(SetVirtualPrinterProfileValue("Shelf", "LanguageId", "201"));
    // Clears any selection left by earlier tests in this process, together with the printer state,
    // before the window starts.
    CurrentPrinter().SetPrinterIndex(-1);
    GetPrinterState() = PrinterState{};
    SetDownloaderStartMode(TStartMode::Desktop);
    std::vector<std::u16string> messages;
    SetMessageBoxHook([&](const TMessageBoxRecord& r) {
        messages.push_back(r.text);
        return IDOK;
    });
    std::string faults;
    {
        // The inner block destroys the window before the message hook is removed and the printer
        // state is reset.
        TfrmMain window;
        window.ProgramFolderPath = dltest::ShippedFolder();
        window.RunModal = [](vcl::TForm&) { return int(QDialog::Rejected); };
        // FormCreate, FormShow and FormActivate are called by hand, in this order, to bring the
        // window to its opened state before it is inspected.
        window.FormCreate({QStringLiteral("KDDownloader2")});
        EXPECT_TRUE(window.FormShow());
        window.FormActivate();
        faults = Inspect("Main", &window);
        // The lists of fonts and pictures, as a card shows them, with the
        // sizes of a large card in the status bar.
        window.pnlMain->show();
        // Panels 2 to 4 get a seven-digit size, so that a text too wide for its panel shows up as
        // cut.
        for (int panel = 2; panel < 5; ++panel)
            window.StatusPanels[size_t(panel)]->setText(StatusSizeText(panel, 9999999));
        // A name of its own keeps this picture from replacing the one saved for "Main".
        faults += Inspect("MainWithLists", &window);
    }
    SetMessageBoxHook(nullptr);
    CurrentPrinter().SetPrinterIndex(-1);
    GetPrinterState() = PrinterState{};
    EXPECT_EQ(faults, "");
    EXPECT_TRUE(messages.empty());
}

} // namespace

}  // namespace downloader_windows_test
