/*
 * Reads a dictionary of source texts with their translations by language index, and puts the texts
 * of a form into the language chosen. LoadFromBytes fills the tables line by line and reports a
 * bad line without stopping. TIvTranslator::Translate then visits the form and its descendants;
 * for each name in Properties, TranslateObject runs the mapping for Qt's classes and then
 * TranslatePublished for components that answer the name themselves. The dictionary is searched by
 * the text an object holds at that moment, so a pass expects source texts, and a text it does not
 * know stays as it is.
 */
#include "platform/vcl/Multilizer.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStringDecoder>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBox>
#include <QTreeWidget>
#include <QWidget>
#include <QtDebug>

#include <functional>

namespace vcl {

// ---------------------------------------------------------------- dictionary

namespace {

// Undoes the escapes of a dictionary text: \n, \t and \\. False for any
// other backslash sequence, or a backslash at the end.
bool Unescape(QStringView in, QString& out)
{
    out.clear();
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        QChar c = in[i];
        if (c != u'\\') {
            out += c;
            continue;
        }
        // Steps to the character after the backslash; a text that ends in a lone backslash has
        // none.
        if (++i >= in.size())
            return false;
        switch (in[i].unicode()) {
        case u'n':
            out += u'\n';
            break;
        case u't':
            out += u'\t';
            break;
        case u'\\':
            out += u'\\';
            break;
        default:
            return false;
        }
    }
    return true;
}

// A dictionary index written as decimal digits only, 1..255; -1 otherwise.
int ParseIndex(QStringView digits)
{
    // Three digits at most keep the value to 999, so it cannot overflow before the range is
    // checked: "007" gives 7, "256" gives -1.
    if (digits.isEmpty() || digits.size() > 3)
        return -1;
    int value = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value >= 1 && value <= TIvBinaryDictionary::MaxLanguageIndex ? value : -1;
}

} // namespace

void TIvBinaryDictionary::Clear()
{
    // The language chosen is not reset here, so it outlasts loading another dictionary.
    entries_.clear();
    names_.clear();
    used_.fill(false);
    problems_.clear();
    problemCount_ = 0;
}

void TIvBinaryDictionary::Problem(const QString& sourceName, int line, const QString& why)
{
    // Every problem is counted, but only the first MaxKeptProblems are logged and kept, so a file
    // full of bad lines cannot flood the log.
    ++problemCount_;
    if (problems_.size() >= MaxKeptProblems)
        return;
    QString text = QStringLiteral("%1:%2: %3").arg(sourceName).arg(line).arg(why);
    qWarning().noquote() << text;
    problems_ << text;
}

bool TIvBinaryDictionary::Open()
{
    Clear();
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        Problem(FileName, 0, QStringLiteral("cannot be read: ") + file.errorString());
        return false;
    }
    // Read in pieces: asking for the largest size at once would reserve it.
    QByteArray bytes;
    // Stops at the end of the file or with the first piece that passes the limit, so at most one
    // piece too many is held before the file is refused below.
    while (bytes.size() <= MaxFileSize) {
        const QByteArray piece = file.read(64 * 1024);
        if (piece.isEmpty())
            break;
        bytes += piece;
    }
    if (bytes.size() > MaxFileSize) {
        Problem(FileName, 0, QStringLiteral("is too large to be a dictionary"));
        return false;
    }
    return LoadFromBytes(bytes, FileName);
}

bool TIvBinaryDictionary::LoadFromBytes(const QByteArray& bytes, const QString& sourceName)
{
    Clear();
    if (bytes.size() > MaxFileSize) {
        Problem(sourceName, 0, QStringLiteral("is too large to be a dictionary"));
        return false;
    }
    QByteArrayView data(bytes);
    // A byte order mark left in place would become part of the first line, which would then not be
    // known by its '>', '@' or '#'.
    if (data.startsWith("\xEF\xBB\xBF"))
        data = data.sliced(3);

    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    TTranslations* current = nullptr;
    int lineNumber = 0;
    qsizetype pos = 0;
    while (pos < data.size()) {
        // The last line may lack its line feed. In "> A\n1 B" the first line ends at 3 and the
        // next starts at 4; that one runs to the size, 7, and pos becomes 8, which ends the loop.
        qsizetype end = data.indexOf('\n', pos);
        if (end < 0)
            end = data.size();
        QByteArrayView raw = data.sliced(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        // Lines may end in CR LF; a carriage return left here would become part of the text.
        if (raw.endsWith('\r'))
            raw.chop(1);
        if (raw.isEmpty() || raw.startsWith('#'))
            continue;

        // Each line is decoded by itself: without the reset, an error in one line would still be
        // reported for the lines after it.
        decoder.resetState();
        QString line = decoder.decode(raw);
        if (decoder.hasError() || line.contains(QChar(0))) {
            Problem(sourceName, lineNumber, QStringLiteral("not UTF-8 text"));
            continue;
        }

        QString text;
        if (line.startsWith(u'>')) {
            // "> source": a new entry. Its translations follow.
            current = nullptr;
            // After a bad source line current stays null, so the translations that follow are
            // reported instead of being added to the entry before.
            if (!line.startsWith(QStringLiteral("> ")) || !Unescape(QStringView(line).sliced(2), text)
                || text.isEmpty()) {
                Problem(sourceName, lineNumber, QStringLiteral("a source line is \"> \" and a text with valid escapes"));
                continue;
            }
            // A source text met again gets its earlier entry back, and new translations are added
            // to that. The pointer is used only until the next source line, and entries_ grows
            // nowhere else, so no insertion comes between.
            current = &entries_[text];
            continue;
        }

        const qsizetype space = line.indexOf(u' ');
        const bool isName = line.startsWith(u'@');
        // In "@2 Deutsch" the blank is at 2, so one character from position 1 is taken, "2"; in
        // "12 Text" it is the two from position 0. A line that starts with a blank has no digits
        // and is refused.
        const int index = space < 0 ? -1 : ParseIndex(QStringView(line).sliced(isName ? 1 : 0, space - (isName ? 1 : 0)));
        if (index < 0) {
            Problem(sourceName, lineNumber, QStringLiteral("neither \"> text\", \"@index name\" nor \"index text\" with an index of 1 to 255"));
            continue;
        }
        if (!Unescape(QStringView(line).sliced(space + 1), text) || text.isEmpty()) {
            Problem(sourceName, lineNumber, QStringLiteral("an empty text or a bad escape"));
            continue;
        }
        if (isName) {
            if (names_.contains(index))
                Problem(sourceName, lineNumber, QStringLiteral("language %1 is named twice; the first name stays").arg(index));
            else
                names_.insert(index, text);
            // A name alone marks the language as present, so HasLanguage can be true for one
            // without a single translation.
            used_[index] = true;
            continue;
        }
        if (!current) {
            Problem(sourceName, lineNumber, QStringLiteral("a translation without a source text before it"));
            continue;
        }
        bool twice = false;
        // The list may hold translations from an earlier block with the same source text, so a
        // repeat is found across blocks as well.
        for (const auto& t : *current)
            twice = twice || t.first == index;
        if (twice) {
            Problem(sourceName, lineNumber, QStringLiteral("a second translation into language %1; the first stays").arg(index));
            continue;
        }
        current->append({index, text});
        used_[index] = true;
    }
    // Bad lines do not make the load fail; a caller that needs to know of them has to look at the
    // problems recorded.
    return true;
}

void TIvBinaryDictionary::SetLanguage(int index)
{
    // An index out of range becomes 0, for which TranslateTo answers the source text unchanged.
    language_ = index >= 0 && index <= MaxLanguageIndex ? index : 0;
}

bool TIvBinaryDictionary::HasLanguage(int index) const
{
    // The range is tested first because index is then used as a place in used_.
    return index >= 1 && index <= MaxLanguageIndex && used_[index];
}

QString TIvBinaryDictionary::Translate(const QString& text) const
{
    return TranslateTo(text, language_);
}

QString TIvBinaryDictionary::TranslateTo(const QString& text, int index) const
{
    if (index <= 0 || index > MaxLanguageIndex || text.isEmpty())
        return text;
    auto it = entries_.constFind(text);
    if (it == entries_.constEnd())
        return text;
    for (const auto& t : *it)
        if (t.first == index)
            return t.second;
    // The source text stands in for a missing translation; HasTranslation tells that case from a
    // translation that equals its source.
    return text;
}

bool TIvBinaryDictionary::HasTranslation(const QString& text, int index) const
{
    auto it = entries_.constFind(text);
    if (it == entries_.constEnd())
        return false;
    for (const auto& t : *it)
        if (t.first == index)
            return true;
    return false;
}

// ---------------------------------------------------------------- translator

namespace {

using TTranslate = std::function<QString(const QString&)>;
using TMapping = std::function<void(QObject*, const TTranslate&)>;

QString Tr(const TTranslate& tr, const QString& text)
{
    return text.isEmpty() ? text : tr(text);
}

// The component library's text properties and what stands for each of them
// here, built once. Our own components answer the property by its name
// (TPublishedTexts) as well.
const QHash<QString, TMapping>& PropertyMappings()
{
    static const QHash<QString, TMapping> mappings = [] {
        QHash<QString, TMapping> m;
        // Caption: a window's title, a label's or button's text, a group
        // box's title, a menu's title, an action's text.
        m.insert(QStringLiteral("Caption"), [](QObject* o, const TTranslate& tr) {
            // Tested apart from the chain below, since a widget can be a window and, say, a label
            // or group box at once and then has both texts.
            if (auto* w = qobject_cast<QWidget*>(o); w && w->isWindow())
                w->setWindowTitle(Tr(tr, w->windowTitle()));
            if (auto* l = qobject_cast<QLabel*>(o))
                l->setText(Tr(tr, l->text()));
            else if (auto* b = qobject_cast<QAbstractButton*>(o))
                b->setText(Tr(tr, b->text()));
            else if (auto* g = qobject_cast<QGroupBox*>(o))
                g->setTitle(Tr(tr, g->title()));
            else if (auto* menu = qobject_cast<QMenu*>(o))
                menu->setTitle(Tr(tr, menu->title()));
            else if (auto* a = qobject_cast<QAction*>(o)) {
                // A menu's own action carries the menu's title: done above.
                auto* owner = qobject_cast<QMenu*>(a->parent());
                // Translating the title a second time would look up its translation as a source
                // text: with "A" to "B" and "B" to "C" in the dictionary, the menu would end up as
                // "C".
                if (!owner || owner->menuAction() != a)
                    a->setText(Tr(tr, a->text()));
            }
        });
        // Hint: the tool tip and the status-bar tip.
        m.insert(QStringLiteral("Hint"), [](QObject* o, const TTranslate& tr) {
            if (auto* w = qobject_cast<QWidget*>(o)) {
                w->setToolTip(Tr(tr, w->toolTip()));
                w->setStatusTip(Tr(tr, w->statusTip()));
            } else if (auto* a = qobject_cast<QAction*>(o)) {
                a->setToolTip(Tr(tr, a->toolTip()));
                a->setStatusTip(Tr(tr, a->statusTip()));
            }
        });
        // DisplayLabel: the column titles of item views.
        m.insert(QStringLiteral("DisplayLabel"), [](QObject* o, const TTranslate& tr) {
            if (auto* t = qobject_cast<QTreeWidget*>(o)) {
                if (QTreeWidgetItem* h = t->headerItem())
                    for (int c = 0; c < h->columnCount(); ++c)
                        h->setText(c, Tr(tr, h->text(c)));
            } else if (auto* t = qobject_cast<QTableWidget*>(o)) {
                // A column without a header item of its own has no text to translate and is passed
                // over.
                for (int c = 0; c < t->columnCount(); ++c)
                    if (QTableWidgetItem* h = t->horizontalHeaderItem(c))
                        h->setText(Tr(tr, h->text()));
            }
        });
        // Text: the text of an edit and of an editable combo box.
        m.insert(QStringLiteral("Text"), [](QObject* o, const TTranslate& tr) {
            // The edits inside combo and spin boxes belong to those.
            if (auto* e = qobject_cast<QLineEdit*>(o);
                e && !qobject_cast<QComboBox*>(e->parent()) && !qobject_cast<QAbstractSpinBox*>(e->parent()))
                e->setText(Tr(tr, e->text()));
            else if (auto* c = qobject_cast<QComboBox*>(o); c && c->isEditable())
                c->setEditText(Tr(tr, c->currentText()));
        });
        // Pages: the page titles of tab controls and tool boxes.
        m.insert(QStringLiteral("Pages"), [](QObject* o, const TTranslate& tr) {
            if (auto* t = qobject_cast<QTabWidget*>(o)) {
                for (int i = 0; i < t->count(); ++i)
                    t->setTabText(i, Tr(tr, t->tabText(i)));
            } else if (auto* b = qobject_cast<QToolBox*>(o)) {
                for (int i = 0; i < b->count(); ++i)
                    b->setItemText(i, Tr(tr, b->itemText(i)));
            }
        });
        // Title, Description and Categories.Strings are our components' own.
        m.insert(QStringLiteral("Title"), {});
        m.insert(QStringLiteral("Description"), {});
        m.insert(QStringLiteral("Categories.Strings"), {});
        return m;
    }();
    return mappings;
}

void TranslatePublished(QObject* o, const QString& property, const TTranslate& tr)
{
    // TPublishedTexts is a second base beside the Qt class, as in TPanel, so the way from the
    // QObject to it is a cast across the object, which dynamic_cast finds at run time.
    auto* published = dynamic_cast<TPublishedTexts*>(o);
    if (!published)
        return;
    // "Categories.Strings" is the string list "Categories".
    if (property.endsWith(QStringLiteral(".Strings"))) {
        // Takes off the 8 characters of ".Strings", as components such as TBarManager compare with
        // the bare name.
        const QString name = property.chopped(8);
        QStringList values;
        if (published->GetPublishedStrings(name, values)) {
            for (QString& v : values)
                v = Tr(tr, v);
            published->SetPublishedStrings(name, values);
        }
        return;
    }
    QString value;
    if (published->GetPublishedText(property, value))
        published->SetPublishedText(property, Tr(tr, value));
}

} // namespace

TIvTranslator::TIvTranslator(QWidget* form) : form_(form) {}

TIvTranslator::~TIvTranslator() = default;

QStringList TIvTranslator::KnownProperties()
{
    // Includes the names whose mapping is empty, so the table has to list those too.
    return PropertyMappings().keys();
}

QString TIvTranslator::TranslateText(const QString& text) const
{
    return dictionary_ ? dictionary_->Translate(text) : text;
}

void TIvTranslator::TranslateObject(QObject* object)
{
    if (!object)
        return;
    const TTranslate tr = [this](const QString& text) { return TranslateText(text); };
    const auto& mappings = PropertyMappings();
    // Only the properties listed are touched, in the order of the list.
    for (const QString& property : Properties) {
        auto it = mappings.constFind(property);
        // Title, Description and Categories.Strings have empty functions; calling one would throw
        // std::bad_function_call.
        if (it != mappings.constEnd() && *it)
            (*it)(object, tr);
        // Runs whether or not there was a mapping: TPanel is none of the classes the Caption
        // mapping knows, so its caption is reached only here.
        TranslatePublished(object, property, tr);
    }
}

void TIvTranslator::Translate()
{
    if (!form_ || !dictionary_)
        return;
    // With Mirror set, the form keeps the layout direction it has.
    if (!Mirror)
        form_->setLayoutDirection(Qt::LeftToRight);
    // The form is done by itself because findChildren answers only its descendants, at every
    // depth. These include the parts Qt makes inside its own widgets, which is why the Text
    // mapping passes over the edits of combo and spin boxes.
    TranslateObject(form_);
    for (QObject* child : form_->findChildren<QObject*>())
        TranslateObject(child);
}

} // namespace vcl
