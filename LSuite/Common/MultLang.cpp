/*
 * Holds one dictionary pointer for the whole process and runs texts through it, either for a form
 * or without one. AfterConstruction copies the pointer into the form and its translator, so
 * SetDataDictionary has to run before a form is created, and a later call does not reach forms
 * already made; the global functions read the pointer at each call instead. Both routes translate
 * first and then pass the result to Fill, so a translation may put its places in another order.
 */
#include "LSuite/Common/MultLang.h"

#include "platform/win/shell/HtmlHelp.h"

#include <QFontDatabase>
#include <QWidget>

namespace {

// Borrowed: setting another dictionary deletes nothing.
vcl::TIvBinaryDictionary* dataDictionary = nullptr;

// Fills the places of a message text with the arguments, as the component
// library's Format does for texts: "%s" (or "%d", "%u", "%x", ...) takes
// the next argument, "%0:s" the argument of that index (and the ones after
// it follow on from there), "%%" is a percent sign. A place without an
// argument, and any other "%", stay as they are. One pass: an argument that
// itself holds "%s" is not filled again.
QString Fill(const QString& text, std::initializer_list<QString> args)
{
    const QString* values = args.begin();
    const int count = int(args.size());
    // The index for a place that names none. With the arguments a, b, c the text "%1:s %s" gives
    // "b c", because the first place moves next on to 2.
    int next = 0;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A "%" at the very end is copied here too, which keeps text[i + 1] below within the text.
        if (text[i] != u'%' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        if (text[i + 1] == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        int index = next;
        if (text[j].isDigit()) {
            int n = 0;
            // The bound keeps n from overflowing. In "%12345:s" the loop stops at 1234, the next
            // character is then a digit instead of ":", and the text stays as it is.
            while (j < text.size() && text[j].isDigit() && n < 1000)
                n = n * 10 + text[j++].digitValue();
            // Digits without a colon, as in "%5d", are no index. Only the "%" is copied here; i
            // still stands on it, so the digits follow as ordinary characters.
            if (j >= text.size() || text[j] != u':') {
                out += text[i];
                continue;
            }
            index = n;
            ++j;
        }
        // Which letter ends the place makes no difference, since the arguments are texts already.
        if (j < text.size() && text[j].isLetter() && index < count) {
            out += values[index];
            next = index + 1;
            // Stops on the letter; the loop's own ++i steps past it.
            i = j;
            continue;
        }
        out += text[i];
    }
    return out;
}

} // namespace

vcl::TIvBinaryDictionary* DataDictionary()
{
    return dataDictionary;
}

void SetDataDictionary(vcl::TIvBinaryDictionary* dictionary)
{
    dataDictionary = dictionary;
}

QStringList MultiLangTranslatedProperties()
{
    return {QStringLiteral("Caption"), QStringLiteral("Title"),        QStringLiteral("Description"),
            QStringLiteral("Hint"),    QStringLiteral("DisplayLabel"), QStringLiteral("Text"),
            QStringLiteral("Categories.Strings"), QStringLiteral("Pages")};
}

TMultiLangForm::TMultiLangForm(QWidget* owner) : vcl::TForm(owner) {}

TMultiLangForm::~TMultiLangForm()
{
    // Still null when AfterConstruction raised at its assertion, which delete allows. The
    // dictionary is not deleted with it.
    delete translator;
}

void TMultiLangForm::AfterConstruction()
{
    AdjustFormFont(this);
    vcl::Assert(DataDictionary() != nullptr, "Data dictionary is nil!");
    dictionary = DataDictionary();
    OnHelp = [this](UINT command, intptr_t data) { return FormHelp(command, data); };
    translator = new vcl::TIvTranslator(this);
    translator->Mirror = false;
    // Translate runs once, so mirroring, properties and dictionary are all set before it.
    translator->Properties = MultiLangTranslatedProperties();
    translator->SetDictionary(dictionary);
    translator->Translate();
}

QString TMultiLangForm::TranslateText(const QString& text) const
{
    return translator ? translator->TranslateText(text) : text;
}

QString TMultiLangForm::TranslateFormat(const QString& text, std::initializer_list<QString> args) const
{
    return Fill(TranslateText(text), args);
}

int TMultiLangForm::TranslatedMessageBox(const QString& text, const QString& caption, UINT flags) const
{
    return vcl::Application().MessageBox(TranslateText(text), TranslateText(caption), flags);
}

bool TMultiLangForm::FormHelp(UINT command, intptr_t data)
{
    THtmlHelpDll* help = vcl::Application().HtmlHelp;
    if (command == HELP_CONTEXT && help) {
        // HtmlHelpA takes a narrow file name. The local array keeps its bytes valid for both
        // calls.
        const QByteArray file = vcl::Application().HelpFile.toLocal8Bit();
        if (!help->HtmlHelpA(nullptr, file.constData(), HH_HELP_CONTEXT, DWORD_PTR(data)))
            help->HtmlHelpA(nullptr, file.constData(), HH_HELP_CONTEXT, DWORD_PTR(FormHelpFallbackContext));
    }
    return true;
}

void AdjustFormFont(QWidget* form)
{
    if (!form)
        return;
    const QFont desktop = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    QFont font = form->font();
    if (font.family().compare(desktop.family(), Qt::CaseInsensitive) == 0)
        return;
    // The designed size stays, in whichever unit it was given.
    const qreal points = font.pointSizeF();
    // QFont answers -1 for the unit it was not given: a font set to 11 pixels has a point size of
    // -1, so the second branch below restores it.
    const int pixels = font.pixelSize();
    font.setFamily(desktop.family());
    if (points > 0)
        font.setPointSizeF(points);
    else if (pixels > 0)
        font.setPixelSize(pixels);
    form->setFont(font);
}

QString TranslateGlobalText(const QString& text)
{
    return dataDictionary ? dataDictionary->Translate(text) : text;
}

QString TranslateGlobalFormat(const QString& text, std::initializer_list<QString> args)
{
    return Fill(TranslateGlobalText(text), args);
}

int GlobalTranslatedMessageBox(const QString& text, const QString& caption, UINT flags)
{
    return vcl::Application().MessageBox(TranslateGlobalText(text), TranslateGlobalText(caption), flags);
}
