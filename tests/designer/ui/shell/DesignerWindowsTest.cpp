// Looks at every dialog, wizard page and property sheet of the designer at
// its default size, with the program's own language module: nothing lies
// outside the window, overlaps another control or is cut; every edit, combo
// and spin box (plain Qt ones too) has a caption; no text shows a missing
// string or an unfilled placeholder. A picture of each window is saved in
// the build folder (windows/<name>.png) so that a change to a window can be
// looked at.
#include "components/barkern/TBarcodeDefineDialog.h"
#include "components/digalgo/TAlgo.h"
#include "components/digalgo/TAlgoDialog.h"
#include "components/lbars/PrinterSetup.h"
#include "components/lgood/TMultiPage.h"
#include "components/lgood/THelpDialog.h"
#include "components/lgood/TWizzard.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/objects/TBarcode.h"
#include "designer/model/objects/TRTFText.h"
#include "designer/model/objects/TRectangle.h"
#include "designer/ui/objects/TRichEditDialog.h"
#include "designer/model/objects/TText.h"
#include "designer/ui/printing/APXProdDialog.h"
#include "designer/model/printing/TProduction.h"
#include "designer/model/label/TProductionParams.h"
#include "designer/ui/printing/TSelectPrinter.h"
#include "designer/ui/printing/TSimulateDialog.h"
#include "designer/model/devices/VerifyPrinters.h"
#include "designer/ui/printing/AddPrinterDialog.h"
#include "designer/ui/frame/DialogTexts.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/ShowHelp.h"
#include "designer/model/services/StartupGlobals.h"
#include "designer/ui/frame/TLangDialog.h"
#include "designer/model/variables/TFormat.h"
#include "designer/ui/view/PropertiesDialog.h"
#include "designer/ui/view/TAlignDialog.h"
#include "designer/ui/frame/TDimensionsDialog.h"
#include "designer/ui/view/TZoomDialog.h"
#include "designer/ui/wizards/TAdvancedExport.h"
#include "designer/ui/wizards/TBarcodeWizard.h"
#include "designer/ui/wizards/TEanWizData.h"
#include "designer/ui/wizards/TEanWizzard.h"
#include "designer/ui/wizards/TLabelSetupSubDialogs.h"
#include "designer/ui/wizards/TLabelWizard.h"
#include "designer/ui/wizards/TOpenWizard.h"
#include "designer/ui/wizards/TShapeWizards.h"
#include "designer/ui/wizards/TTextWizard.h"
#include "designer/ui/wizards/TVariableWizard.h"
#include "platform/framework/DialogLayout.h"
#include "platform/framework/TEdit.h"
#include "platform/framework/TListBox.h"
#include "platform/win/codepage/CodePage.h"
#include "tests/designer/MessageRecorder.h"
#include "tests/platform/framework/FrameworkTestSupport.h"
#include "tests/support/TestHome.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QBoxLayout>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>

namespace designer_windows_test {

namespace {

// Control ids whose texts the language module does not have yet; each is
// reported as a text fault once its text is in. The integrator empties
// this list.
const std::set<int> KnownMissingTexts = {};

struct TFinding {
    std::string Window;
    std::string Text;
};

// What a window shows: its controls (at any depth below it, pages
// included) and their captions.
struct TShownControl {
    TWindow* Window;
    QWidget* Widget;
};

void CollectControls(TWindow* window, std::vector<TShownControl>& out)
{
    for (TWindow* child : window->GetChildren()) {
        if (!child->IsWindow() || !child->GetWidget())
            continue;
        if (dynamic_cast<TControl*>(child))
            out.push_back({child, child->GetWidget()});
        else if (!dynamic_cast<TDialog*>(child))
            CollectControls(child, out);
    }
}

QRect RectIn(QWidget* w, QWidget* top)
{
    return QRect(w->mapTo(top, QPoint(0, 0)), w->size());
}

// The texts a user reads on a widget.
QStringList TextsOf(QWidget* w)
{
    QStringList texts;
    if (auto* label = qobject_cast<QLabel*>(w))
        texts << label->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        texts << button->text();
    else if (auto* group = qobject_cast<QGroupBox*>(w))
        texts << group->title();
    else if (auto* line = qobject_cast<QLineEdit*>(w))
        texts << line->text();
    else if (auto* combo = qobject_cast<QComboBox*>(w))
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
    return texts;
}

// The width a combo box needs to show its current entry whole, and a
// one-line edit its text, by the style's own measure of a field around a
// text of that width (0 for other widgets and for empty texts).
int WidthForText(QWidget* w)
{
    const QFontMetrics metrics = w->fontMetrics();
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        if (combo->currentText().isEmpty())
            return 0;
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        const QSize text(metrics.horizontalAdvance(combo->currentText()), metrics.height());
        return combo->style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, combo).width();
    }
    if (auto* line = qobject_cast<QLineEdit*>(w); line && line->echoMode() == QLineEdit::Normal) {
        if (line->text().isEmpty())
            return 0;
        QStyleOptionFrame option;
        option.initFrom(line);
        // The edit's margins beside its text (two pixels each side).
        const QMargins margins = line->textMargins();
        const QSize text(metrics.horizontalAdvance(line->text()) + 4 + margins.left() + margins.right(),
                         metrics.height());
        return line->style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, line).width();
    }
    return 0;
}

bool IsPlainField(QWidget* w)
{
    return qobject_cast<QComboBox*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w);
}

// Where a widget sits in a layout below layout: the layout holding it and
// its index there.
std::pair<QLayout*, int> PlaceInLayout(QLayout* layout, QWidget* w)
{
    if (!layout)
        return {nullptr, -1};
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == w)
            return {layout, i};
        if (auto found = PlaceInLayout(item->layout(), w); found.first)
            return found;
    }
    return {nullptr, -1};
}

// The caption of a field that is a plain Qt widget: the label whose buddy
// it is, or the label just before it on its layout row.
QLabel* PlainCaptionOf(QWidget* field, QWidget* top)
{
    for (QLabel* label : top->findChildren<QLabel*>())
        if (label->buddy() == field)
            return label;
    const auto [layout, index] = PlaceInLayout(field->parentWidget() ? field->parentWidget()->layout() : nullptr, field);
    if (!layout)
        return nullptr;
    if (auto* form = qobject_cast<QFormLayout*>(layout))
        return qobject_cast<QLabel*>(form->labelForField(field));
    QLayoutItem* before = nullptr;
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(index, &row, &column, &rows, &columns);
        before = column > 0 ? grid->itemAtPosition(row, column - 1) : nullptr;
    } else if (auto* box = qobject_cast<QBoxLayout*>(layout);
               box && (box->direction() == QBoxLayout::LeftToRight || box->direction() == QBoxLayout::RightToLeft)) {
        before = index > 0 ? box->itemAt(index - 1) : nullptr;
    }
    return before ? qobject_cast<QLabel*>(before->widget()) : nullptr;
}

bool IsBadText(const QString& text)
{
    static const QRegularExpression bad(
        R"(Unknown string|Message not found|Message \d+|%[-+ 0#]*\d*(\.\d+)?(l|ll|h)?[sdiufxXc])");
    return bad.match(text).hasMatch();
}

class TWindowInspector {
public:
    TWindowInspector(TDialog& dialog, std::string name) : Dialog(dialog), Name(std::move(name)) {}

    // Checks the window as it is shown now and saves its picture under
    // the given suffix.
    void Inspect(const std::string& suffix)
    {
        QWidget* top = Dialog.GetWidget();
        fwtest::Pump();
        const std::string where = Name + suffix;
        const QRect area = top->rect();
        std::vector<TShownControl> controls;
        CollectControls(&Dialog, controls);
        std::vector<std::pair<std::string, QWidget*>> shown;
        for (const TShownControl& c : controls) {
            if (!c.Widget->isVisibleTo(top))
                continue;
            const std::string id = "control " + std::to_string(c.Window->GetId());
            shown.emplace_back(id, c.Widget);
            if (IsCaptionedField(c.Window) && !dynamic_cast<TListBox*>(c.Window)) {
                QLabel* caption = CaptionOf(c.Widget);
                if (!caption || !caption->isVisibleTo(top) || caption->text().trimmed().isEmpty()) {
                    if (!KnownMissingTexts.count(c.Window->GetId()))
                        Fault(where, id + " has no caption");
                } else if (std::none_of(controls.begin(), controls.end(),
                                        [&](const TShownControl& o) { return o.Widget == caption; })) {
                    // A caption of the layout's own (a static caption is
                    // looked at as a control).
                    shown.emplace_back("caption of " + id, caption);
                }
            }
        }
        // Fields that are plain Qt widgets (not a part of a control or of
        // another field) are held to the same rules.
        const auto ownedByControl = [&](QWidget* w) {
            for (QWidget* p = w; p && p != top; p = p->parentWidget()) {
                if (std::any_of(controls.begin(), controls.end(), [&](const TShownControl& c) { return c.Widget == p; }))
                    return true;
                if (p != w && (IsPlainField(p) || qobject_cast<QAbstractItemView*>(p)))
                    return true;
            }
            return false;
        };
        for (QWidget* w : top->findChildren<QWidget*>()) {
            if (!IsPlainField(w) || !w->isVisibleTo(top) || ownedByControl(w))
                continue;
            const std::string id = std::string(w->metaObject()->className()) + " " + w->objectName().toStdString();
            shown.emplace_back(id, w);
            QLabel* caption = PlainCaptionOf(w, top);
            if (!caption || !caption->isVisibleTo(top) || caption->text().trimmed().isEmpty())
                Fault(where, id + " has no caption");
            else if (std::none_of(shown.begin(), shown.end(), [&](const auto& s) { return s.second == caption; }))
                shown.emplace_back("caption of " + id, caption);
        }
        for (const auto& [id, w] : shown) {
            const QRect r = RectIn(w, top);
            if (!area.contains(r))
                Fault(where, id + " lies outside the window");
            // A control showing a text is cut when it is smaller than it
            // needs (a label wraps or elides on its own).
            const QStringList texts = TextsOf(w);
            const bool showsText = std::any_of(texts.begin(), texts.end(), [](const QString& t) { return !t.isEmpty(); });
            auto* label = qobject_cast<QLabel*>(w);
            const bool labelCut = label && !label->wordWrap() && label->textFormat() != Qt::RichText &&
                                  w->width() < w->sizeHint().width();
            if (showsText && (labelCut || (!label && (w->width() < w->minimumSizeHint().width() ||
                                                      w->height() < w->minimumSizeHint().height()))))
                Fault(where, id + " is cut (" + std::to_string(w->width()) + "x" + std::to_string(w->height()) +
                                 " of " + std::to_string(w->minimumSizeHint().width()) + "x" +
                                 std::to_string(w->minimumSizeHint().height()) + ")");
            // A field shows its text whole.
            if (const int needed = WidthForText(w); needed > w->width())
                Fault(where, id + " cuts its text (" + std::to_string(w->width()) + " of " + std::to_string(needed) +
                                 " pixels)");
            for (const QString& text : TextsOf(w))
                if (IsBadText(text))
                    Fault(where, id + " shows \"" + text.toStdString() + "\"");
        }
        if (IsBadText(top->windowTitle()) || top->windowTitle().isEmpty())
            Fault(where, "the title is \"" + top->windowTitle().toStdString() + "\"");
        for (size_t i = 0; i < shown.size(); ++i)
            for (size_t j = i + 1; j < shown.size(); ++j) {
                QWidget* a = shown[i].second;
                QWidget* b = shown[j].second;
                const QRect ra = RectIn(a, top);
                const QRect rb = RectIn(b, top);
                // A group box holds its controls.
                if ((qobject_cast<QGroupBox*>(a) && ra.contains(rb)) || (qobject_cast<QGroupBox*>(b) && rb.contains(ra)))
                    continue;
                if (ra.intersects(rb))
                    Fault(where, shown[i].first + " and " + shown[j].first + " overlap");
            }
        const QString folder = QCoreApplication::applicationDirPath() + "/../windows";
        QDir().mkpath(folder);
        top->grab().save(folder + "/" + QString::fromStdString(where) + ".png");
    }

    void Fault(const std::string& where, const std::string& what) { Faults.push_back({where, what}); }

    TDialog& Dialog;
    std::string Name;
    std::vector<TFinding> Faults;
};

// A control's name as the help and the window write it: '&' marks, a
// trailing colon or "...", the arrows of "< Back" and "Next >" and letter
// case do not count.
std::string NameKey(QString text)
{
    text.replace("&&", QChar(1)).remove('&').replace(QChar(1), '&');
    text = text.simplified();
    if (text.startsWith("< "))
        text = text.mid(2);
    if (text.endsWith(" >"))
        text.chop(2);
    for (const QString end : {QStringLiteral(":"), QStringLiteral("..."), QStringLiteral("\u2026")})
        if (text.endsWith(end))
            text = text.left(text.size() - end.size()).trimmed();
    return text.toLower().toStdString();
}

// Every text a window shows now: its title, captions, buttons, group boxes,
// tabs and the entries of its lists and combo boxes.
std::set<std::string> NamesShownIn(QWidget* top)
{
    std::set<std::string> names{NameKey(top->windowTitle())};
    for (QWidget* w : top->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(top))
            continue;
        QStringList texts = TextsOf(w);
        if (auto* tabs = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < tabs->count(); ++i)
                texts << tabs->tabText(i);
        if (auto* view = qobject_cast<QAbstractItemView*>(w); view && view->model())
            for (int row = 0; row < view->model()->rowCount(); ++row)
                texts << view->model()->index(row, 0).data().toString();
        for (const QString& text : texts) {
            names.insert(NameKey(text));
            // "Custom paper: its size follows from the labels" is named
            // "Custom paper".
            if (const int colon = text.indexOf(": "); colon > 0)
                names.insert(NameKey(text.left(colon)));
        }
    }
    return names;
}

// The controls a help page names (its bold words) for a topic: those the
// window must show all, and, on a page serving several windows, the names
// of each window's section, of which one must be shown whole.
struct THelpNames {
    std::string Page;  // empty: the topic opens no page of its own
    std::vector<std::string> Always;
    std::vector<std::vector<std::string>> OneOf;
};

std::vector<std::string> BoldNames(const std::string& html)
{
    std::vector<std::string> names;
    static const std::regex bold("<b>([\\s\\S]*?)</b>");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), bold); it != std::sregex_iterator(); ++it) {
        QString text = QString::fromStdString(std::regex_replace((*it)[1].str(), std::regex("<[^>]*>"), ""));
        text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&#x27;", "'").replace("&amp;", "&");
        names.push_back(text.simplified().toStdString());
    }
    return names;
}

THelpNames HelpNamesOf(int topic)
{
    THelpNames names;
    const QUrl url(QString::fromStdString(HelpPageUrl(HtmlHelpFileName, topic)));
    const QString file = url.toLocalFile();
    if (file.isEmpty() || file.endsWith("/index.html"))
        return names;
    names.Page = QFileInfo(file).fileName().toStdString();
    if (url.hasFragment())
        names.Page += "#" + url.fragment().toStdString();
    std::string body = testsupport::ReadFile(file.toStdString());
    body = body.substr(std::min(body.size(), body.find("</h1>")));
    // The text before the first section, and each section.
    // (A section copied from another page has no id.)
    static const std::regex heading("<h2(?: id=\"([a-z0-9-]+)\")?>");
    std::vector<std::pair<std::string, size_t>> marks;
    for (auto it = std::sregex_iterator(body.begin(), body.end(), heading); it != std::sregex_iterator(); ++it)
        marks.emplace_back((*it)[1].str(), size_t(it->position()));
    const auto section = [&](size_t i) {
        const size_t end = i + 1 < marks.size() ? marks[i + 1].second : body.size();
        return BoldNames(body.substr(marks[i].second, end - marks[i].second));
    };
    const bool shared = body.find("<p class=\"shared\">This help topic serves") != std::string::npos;
    if (url.hasFragment() || shared) {
        names.Always = BoldNames(body.substr(0, marks.empty() ? body.size() : marks[0].second));
        for (size_t i = 0; i < marks.size(); ++i) {
            if (url.hasFragment() && marks[i].first == url.fragment().toStdString()) {
                const auto own = section(i);
                names.Always.insert(names.Always.end(), own.begin(), own.end());
            } else if (!url.hasFragment()) {
                names.OneOf.push_back(section(i));
            }
        }
    } else {
        names.Always = BoldNames(body);
    }
    return names;
}

class DesignerWindows : public fwtest::FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        saved = CurrentLanguageModule;
        module.reset(LoadLanguageModuleFile(std::string(KAVEX_SOURCE_DIR) + "/resources/lang/RESENG.lng"));
        ASSERT_TRUE(module);
        CurrentLanguageModule = module.get();
        InstallDialogTextLoaders();
        label = std::make_unique<TLabel>();
        label->PrinterScale.SetFromResolution(203, 203);
        label->ScreenScale.SetFromResolution(96, 96);
        auto any = std::make_unique<TFormat>(0, TLumoContents("Any"));
        any->AllowAll();
        any->CanIncrement = true;
        label->GetFormats().push_back(std::move(any));
    }
    void TearDown() override
    {
        TDialog::SetExecuteHook(nullptr);
        TDialog::SetTextLoader(nullptr);
        SetGoodiesStringLoader(nullptr);
        label.reset();
        CurrentLanguageModule = saved;
        module.reset();
        FrameworkTest::TearDown();
    }

    // Runs the dialog with a hook that shows it at its default size, looks
    // at it (at every page of a paged one) and cancels it.
    void Look(const std::string& name, TDialog& dialog)
    {
        TWindowInspector inspector(dialog, name);
        TDialog::SetExecuteHook([&](TDialog& d) {
            QWidget* top = d.GetWidget();
            top->show();
            fwtest::Pump();
            const auto look = [&](const std::string& suffix) {
                inspector.Inspect(suffix);
                if (AlsoLook)
                    AlsoLook(d, name + suffix);
            };
            if (auto* wizard = dynamic_cast<TWizzard*>(&d)) {
                for (int page = 0; page < wizard->GetPageCount(); ++page) {
                    wizard->PreviousPage = wizard->CurrentPage = page;
                    wizard->ChangeProperty();
                    look("-page" + std::to_string(page));
                }
            } else if (auto* sheet = dynamic_cast<TMultiPage*>(&d)) {
                for (int page = 0; page < sheet->GetPageCount(); ++page) {
                    sheet->SelectCategory(page);
                    look("-page" + std::to_string(page));
                }
            } else {
                look("");
            }
            // A dialog can be left: it has an OK, Cancel or Close button.
            bool leaves = false;
            for (QAbstractButton* b : top->findChildren<QAbstractButton*>()) {
                const QString text = b->text().remove('&');
                if (b->isVisibleTo(top) && (text == "OK" || text == "Cancel" || text == "Close"))
                    leaves = true;
            }
            if (!leaves)
                inspector.Fault(name, "has neither OK nor Cancel");
            top->hide();
            return IDCANCEL;
        });
        try {
            dialog.Execute();
        } catch (const std::exception& e) {
            inspector.Fault(name, std::string("does not open: ") + e.what());
        }
        TDialog::SetExecuteHook(nullptr);
        for (const TFinding& f : inspector.Faults)
            faults << f.Window << ": " << f.Text << "\n";
        ++looked;
    }

    // Looks at a window that is no modal dialog (a panel of a window).
    void LookAtPanel(const std::string& name, TDialog& panel)
    {
        TWindowInspector inspector(panel, name);
        try {
            panel.Create();
            panel.GetWidget()->window()->show();
            inspector.Inspect("");
            if (AlsoLook)
                AlsoLook(panel, name);
        } catch (const std::exception& e) {
            inspector.Fault(name, std::string("does not open: ") + e.what());
        }
        for (const TFinding& f : inspector.Faults)
            faults << f.Window << ": " << f.Text << "\n";
        ++looked;
    }

    // Opens every dialog, wizard and panel of the designer and looks at it.
    void LookAtEveryWindow();

    // Called at each window (each page of a paged one) as it is looked at.
    std::function<void(TDialog&, const std::string& where)> AlsoLook;
    std::unique_ptr<TLanguageModule> module;
    TLanguageModule* saved = nullptr;
    std::unique_ptr<TLabel> label;
    std::ostringstream faults;
    int looked = 0;
};

void DesignerWindows::LookAtEveryWindow()
{
    {
        TLabelWizard wizard(nullptr, nullptr, label.get(), nullptr, 0, true);
        Look("LabelWizard", wizard);
    }
    {
        auto* text = new TText(label.get(), 7, 10, 10);
        label->AddObject(text, false);
        TTextWizard wizard(nullptr, label.get(), text, true);
        Look("TextWizard", wizard);
        // The date and the time page with their offsets shown.
        for (const auto& [kind, name] : {std::pair{3, "TextWizardDate"}, std::pair{4, "TextWizardTime"}}) {
            TTextWizard clock(nullptr, label.get(), text, true);
            clock.SetToolSubKind(kind);
            Look(name, clock);
        }
    }
    {
        TBarcode* barcode = TBarcode::TBarcodeAt(label.get(), label->NextObjectId(), 1000, 1000);
        label->AddObject(barcode, false);
        TBarcodeWizard wizard(nullptr, label.get(), barcode, true);
        Look("BarcodeWizard", wizard);
        TEanWizData data(label.get());
        TEanWizzard ean(nullptr, label.get(), data);
        Look("Gs1Wizard", ean);
    }
    {
        TRectangle box(label.get(), 1, 0, 0, 100, 100, false, false, false);
        TRectWizard rect(nullptr, label.get(), &box, true);
        Look("RectangleWizard", rect);
        TRectangle round(label.get(), 2, 0, 0, 100, 100, false, false, false);
        TEllipseWizard ellipse(nullptr, label.get(), &round, true);
        Look("EllipseWizard", ellipse);
    }
    {
        TOpenWizard wizard(nullptr);
        Look("OpenWizard", wizard);
    }
    {
        TAdvancedExport dialog(nullptr);
        Look("AdvancedExport", dialog);
    }
    {
        PropertiesDialog dialog(nullptr, label.get());
        Look("LabelProperties", dialog);
    }
    {
        int32_t flags = 0;
        TAlignDialog dialog(nullptr, &flags);
        Look("Align", dialog);
    }
    {
        TZoomXfer xfer;
        TZoomDialog dialog(nullptr, true, xfer);
        Look("Zoom", dialog);
    }
    {
        TWindow frame(nullptr, "Label");
        frame.Attr.Style = WS_OVERLAPPEDWINDOW;
        frame.Attr.W = 800;
        frame.Attr.H = 400;
        frame.Create();
        TDimensionsDialog panel(&frame, label.get());
        LookAtPanel("Dimensions", panel);
    }
    {
        TLangDialog dialog(nullptr);
        Look("Language", dialog);
    }
    {
        testsupport::TMessageRecorder messages;
        char buffer[256] = "Shelf";
        TSelectPrinter dialog(nullptr, buffer, TLumoContents("Kavex Virtual Printer"));
        Look("SelectPrinter", dialog);
    }
    {
        TAddPrnDlg dialog(nullptr);
        Look("AddPrinter", dialog);
    }
    {
        TProductionParams params;
        uint8_t remembered = 0;
        APXProdDialog dialog(nullptr, label.get(), &params, false, &remembered);
        Look("Print", dialog);
    }
    {
        TBaseLabelDlgXfer x;
        TBaseLabelHostRecord record;
        record.Setup = &x;
        TPrinterAreaRecord area;
        area.MinWidth = area.MinLength = 100;
        area.MaxWidth = area.MaxLength = 14140;
        area.ResolutionX = area.ResolutionY = 300;
        TMultibandDlg multiband(nullptr, TMultibandDlg::ResourceId, &area, &record, nullptr);
        Look("Multiband", multiband);
        TVarLabelSizeDlg variable(nullptr, TVarLabelSizeDlg::ResourceId, &area, &record, nullptr);
        Look("VariableLabelSize", variable);
        TAdvancedBgPicDialog picture(nullptr, 315, &record);
        Look("BackgroundPicture", picture);
    }
    {
        TParagraphTextDialog dialog(nullptr, u"A paragraph");
        Look("ParagraphText", dialog);
        TRichEditDialog rich(nullptr, "{\\rtf1 Rich}");
        Look("RichText", rich);
    }
    {
        TProductionParams params;
        InitProductionParams(params);
        params.Quantity = 12;
        TProduction run(label.get(), 2, &params);
        run.AllocLabelStates(4);
        run.TotalPositions = 10;
        run.PositionsFilled = 10;
        uint8_t automatic = 0;
        TSimulatePosition position;
        TSimulateDialog window(nullptr, &label->Settings, 1, 12, 8, 4, &params, &run, &automatic, &position, 2);
        Look("Simulation", window);
    }
    {
        TInstallPrinterDialog install(nullptr);
        Look("InstallPrinter", install);
        TRemovePrinterDialog remove(nullptr, {"Kavex Virtual Printer"});
        Look("RemovePrinter", remove);
        TAlgo algo;
        TAlgoDialog algorithms(nullptr, algo);
        Look("CheckDigitAlgorithms", algorithms);
    }
    {
        TBarcodeData data;
        TXY xy;
        xy.SetFromResolution(203, 203);
        TBarcodeDefineDialog dialog(nullptr, data, xy, TUnit::Millimetres, false, {});
        Look("BarcodeDefinition", dialog);
    }
}

TEST_F(DesignerWindows, EveryWindowIsLaidOutCaptionedAndWorded)
{
    LookAtEveryWindow();
    EXPECT_EQ(looked, 28) << "every window was looked at";
    EXPECT_EQ(faults.str(), "");
}

// The help of a window names its controls in bold (<b>Print to file</b>):
// every control the page (or the section) that F1 opens in a window names is
// there, captioned as the page names it, on that page of a wizard or on one
// page of a property sheet. A topic's page that serves several windows (its
// sections copied from their pages) names the controls of one of them.
TEST_F(DesignerWindows, EveryControlTheHelpNamesIsInItsWindow)
{
    SetHelpFileNames(1);
    ASSERT_TRUE(HtmlHelpFileName[0]);
    struct TShown {
        std::string Window;
        int Topic = 0;
        std::set<std::string> Names;
    };
    std::map<std::pair<std::string, int>, TShown> shown;
    AlsoLook = [&](TDialog& d, const std::string& where) {
        // The date and time page is reached only with a date or a time.
        if (auto* v = dynamic_cast<TVariableWizard*>(&d);
            v && v->CurrentPage == TVariableWizard::PageClock && !v->Var.IsClock())
            return;
        auto* help = dynamic_cast<THelpDialog*>(&d);
        const int topic = help ? help->GetHelpTopic() : d.GetResId();
        // The pages of one window with one topic are read together.
        const std::string window = where.substr(0, where.find("-page"));
        TShown& s = shown[{window, topic}];
        s.Window = where;
        s.Topic = topic;
        for (const std::string& name : NamesShownIn(d.GetWidget()))
            s.Names.insert(name);
    };
    LookAtEveryWindow();
    AlsoLook = nullptr;
    std::ostringstream missing;
    int checked = 0;
    for (const auto& [key, s] : shown) {
        const THelpNames help = HelpNamesOf(s.Topic);
        if (help.Page.empty())
            continue;
        ++checked;
        const auto absent = [&](const std::vector<std::string>& names) {
            std::string out;
            for (const std::string& n : names)
                if (!s.Names.count(NameKey(QString::fromStdString(n))))
                    out += " \"" + n + "\"";
            return out;
        };
        std::string faults = absent(help.Always);
        if (!help.OneOf.empty() &&
            std::none_of(help.OneOf.begin(), help.OneOf.end(), [&](const auto& names) { return absent(names).empty(); })) {
            faults += " none of its sections:";
            for (const auto& names : help.OneOf)
                faults += " [" + absent(names) + " ]";
        }
        if (!faults.empty())
            missing << s.Window << " (topic " << s.Topic << ", " << help.Page << ") lacks" << faults << "\n";
    }
    HtmlHelpFileName[0] = WinHelpFileName[0] = '\0';
    EXPECT_GE(checked, 30) << "windows whose help was read";
    EXPECT_EQ(missing.str(), "");
}

// The label page's unit reads as a choice: "Unit:" in front of the button
// that shows the unit and changes it.
TEST_F(DesignerWindows, TheLabelPagesUnitIsCaptionedAsAChoice)
{
    TLabelWizard wizard(nullptr, nullptr, label.get(), nullptr, 0, true);
    ASSERT_TRUE(wizard.Create());
    QWidget* top = wizard.GetWidget();
    top->show();
    wizard.PreviousPage = wizard.CurrentPage = TLabelWizard::PageLabel;
    wizard.ChangeProperty();
    fwtest::Pump();
    auto* unit = qobject_cast<QAbstractButton*>(wizard.GetDlgItem(TLabelWizard::IdUnitButton)->GetWidget());
    ASSERT_NE(unit, nullptr);
    const std::set<QString> units = {"cm", "in", "dots", "mm"};
    EXPECT_TRUE(units.count(unit->text())) << unit->text().toStdString();
    QLabel* caption = CaptionOf(unit);
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), QStringLiteral("Unit:"));
    EXPECT_TRUE(caption->isVisibleTo(top));
    const QRect c = RectIn(caption, top), u = RectIn(unit, top);
    EXPECT_LE(c.right(), u.left()) << "in front of the button";
    EXPECT_TRUE(c.top() <= u.center().y() && u.center().y() <= c.bottom()) << "on its row";
    EXPECT_LT(u.width(), top->width() / 3) << "a button of its own width";
    const QString before = unit->text();
    unit->click();
    EXPECT_NE(unit->text(), before) << "a press shows the next unit";
    wizard.Destroy();
}

} // namespace

}  // namespace designer_windows_test
