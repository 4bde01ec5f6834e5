// The rich-edit dialog and the paragraph text dialog.
#include "designer/ui/objects/TRichEditDialog.h"
#include "designer/ui/frame/LabelWindow.h"

#include "designer/model/automation/RichTextEditorServer.h"
#include "designer/model/label/TLabelContext.h"
#include "designer/model/objects/RichTextFormat.h"
#include "designer/model/objects/TParagraph.h"
#include "designer/model/objects/TRTFText.h"
#include "platform/framework/TWindow.h"
#include "platform/framework/WindowApi.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int RichEditDialogId = 2346;
constexpr int ParagraphTextDialogId = 2347;

// The handlers hold dialog by reference, so it must outlive the buttons. Row and buttons are made
// without a parent; addLayout gives them to the widget that layout is installed on, so layout must
// already belong to the dialog's widget.
QPushButton* AddOkCancel(TDialog& dialog, QBoxLayout* layout)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* ok = new QPushButton(QObject::tr("OK"));
    auto* cancel = new QPushButton(QObject::tr("Cancel"));
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, [&dialog] { dialog.CmOk(); });
    QObject::connect(cancel, &QPushButton::clicked, [&dialog] { dialog.CmCancel(); });
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    return ok;
}

} // namespace

// ---------------------------------------------------------------- rich-edit dialog

TRichEditDialog::TRichEditDialog(TWindow* parent, const std::string& rtf)
    : TDialog(parent, RichEditDialogId, "Rich Text"), Initial(rtf)
{
    Attr.W = 640;
    Attr.H = 420;
}

TRichEditDialog::~TRichEditDialog() = default;

// Builds the controls in code. Without a widget to build on it returns before Editor is made,
// which is why the methods that use Editor test it first.
void TRichEditDialog::SetupWindow()
{
    TDialog::SetupWindow();
    QWidget* client = GetClientWidget() ? GetClientWidget() : GetWidget();
    if (!client)
        return;
    auto* layout = new QVBoxLayout(client);
    auto* tools = new QHBoxLayout;
    auto* face = new QFontComboBox;
    auto* size = new QComboBox;
    size->setEditable(true);
    for (int p : {4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 28, 36, 48, 72})
        size->addItem(QString::number(p));
    // The fields carry captions of their own (the label's buddy is its field).
    const auto caption = [&](const QString& text, QWidget* field) {
        auto* label = new QLabel(text);
        label->setBuddy(field);
        tools->addWidget(label);
        tools->addWidget(field);
    };
    caption(QObject::tr("Font:"), face);
    caption(QObject::tr("Size:"), size);
    // apply is a pointer to a member function taking bool, such as SetBold. The handler captures
    // it by value because this lambda's arguments are gone by the time the button is clicked.
    const auto toggle = [&](const char* text, auto apply) {
        auto* b = new QToolButton;
        b->setText(QString::fromLatin1(text));
        b->setCheckable(true);
        QObject::connect(b, &QToolButton::toggled, [this, apply](bool on) { (this->*apply)(on); });
        tools->addWidget(b);
    };
    toggle("B", &TRichEditDialog::SetBold);
    toggle("I", &TRichEditDialog::SetItalic);
    toggle("U", &TRichEditDialog::SetUnderline);
    auto* color = new QToolButton;
    color->setText(QObject::tr("Colour"));
    QObject::connect(color, &QToolButton::clicked, [this] {
        const QColor c = QColorDialog::getColor(Qt::black, GetWidget());
        // A cancelled colour dialog returns an invalid colour; the text then keeps the one it has.
        if (c.isValid())
            SetColor(c);
    });
    tools->addWidget(color);
    const auto align = [&](const char* text, Qt::Alignment a) {
        auto* b = new QToolButton;
        b->setText(QString::fromLatin1(text));
        QObject::connect(b, &QToolButton::clicked, [this, a] { SetAlignment(a); });
        tools->addWidget(b);
    };
    align("Left", Qt::AlignLeft);
    align("Centre", Qt::AlignHCenter);
    align("Right", Qt::AlignRight);
    align("Justify", Qt::AlignJustify);
    tools->addStretch();
    layout->addLayout(tools);

    Editor = new QTextEdit;
    // Pasted text arrives plain, without the formatting of its source.
    Editor->setAcceptRichText(false);
    // Contents that ReadRtf refuses are shown as plain text in the system's 8-bit encoding, so the
    // user still sees them.
    if (!ReadRtf(Initial, *Editor->document()))
        Editor->setPlainText(QString::fromLocal8Bit(Initial.c_str()));
    layout->addWidget(Editor);
    AddOkCancel(*this, layout);

    // Connected last on purpose: filling the size list makes its first entry, 4, the current text.
    // With the handler and Editor already in place, that change would set the whole text to 4
    // points before the user touched anything.
    QObject::connect(face, &QFontComboBox::currentFontChanged, [this](const QFont& f) { SetFace(f.family()); });
    QObject::connect(size, &QComboBox::currentTextChanged, [this](const QString& text) {
        bool ok = false;
        const double p = text.toDouble(&ok);
        // The size field is editable, so unfinished or odd entries arrive here too: 10.5 is
        // applied, while an empty field, letters, 0 or 1639 leave the text alone.
        if (ok && p >= 1 && p <= 1638)
            SetPointSize(p);
    });
}

// Shared end of the character setters. Each passes a format holding just the property it changes,
// and merging leaves the rest, so making a word bold keeps its face, size and colour.
void TRichEditDialog::Merge(const QTextCharFormat& format)
{
    if (!Editor)
        return;
    // textCursor gives a copy: widening it to the whole document when nothing is selected leaves
    // the user's caret where it was.
    QTextCursor c = Editor->textCursor();
    if (!c.hasSelection())
        c.select(QTextCursor::Document);
    c.mergeCharFormat(format);
    // The copy's format does not reach the editor's own cursor, so the typing format is merged
    // separately. In an empty document this alone makes the next typed characters take the choice.
    Editor->mergeCurrentCharFormat(format);
}

void TRichEditDialog::SetFace(const QString& face)
{
    QTextCharFormat f;
    f.setFontFamilies({face});
    Merge(f);
}

void TRichEditDialog::SetPointSize(double points)
{
    QTextCharFormat f;
    f.setFontPointSize(points);
    Merge(f);
}

void TRichEditDialog::SetBold(bool on)
{
    QTextCharFormat f;
    f.setFontWeight(on ? QFont::Bold : QFont::Normal);
    Merge(f);
}

void TRichEditDialog::SetItalic(bool on)
{
    QTextCharFormat f;
    f.setFontItalic(on);
    Merge(f);
}

void TRichEditDialog::SetUnderline(bool on)
{
    QTextCharFormat f;
    f.setFontUnderline(on);
    Merge(f);
}

void TRichEditDialog::SetColor(const QColor& color)
{
    QTextCharFormat f;
    f.setForeground(color);
    Merge(f);
}

// Alignment belongs to paragraphs, so it goes through a block format instead of Merge. A selection
// inside one paragraph aligns all of it; no selection aligns the whole document.
void TRichEditDialog::SetAlignment(Qt::Alignment alignment)
{
    if (!Editor)
        return;
    QTextCursor c = Editor->textCursor();
    if (!c.hasSelection())
        c.select(QTextCursor::Document);
    QTextBlockFormat b;
    b.setAlignment(alignment);
    c.mergeBlockFormat(b);
}

// Once the editor exists the RTF is written anew from its document, so it need not match the
// initial text byte for byte even if nothing was edited.
std::string TRichEditDialog::GetRtf() const
{
    return Editor ? WriteRtf(*Editor->document()) : Initial;
}

// ---------------------------------------------------------------- paragraph text dialog

TParagraphTextDialog::TParagraphTextDialog(TWindow* parent, const std::u16string& text)
    : TDialog(parent, ParagraphTextDialogId, "Paragraph"), Initial(text)
{
    Attr.W = 480;
    Attr.H = 320;
}

TParagraphTextDialog::~TParagraphTextDialog() = default;

void TParagraphTextDialog::SetupWindow()
{
    TDialog::SetupWindow();
    QWidget* client = GetClientWidget() ? GetClientWidget() : GetWidget();
    if (!client)
        return;
    auto* layout = new QVBoxLayout(client);
    Editor = new QPlainTextEdit;
    QString text = QString::fromStdU16String(Initial);
    // The pairs must go first: replacing lone carriage returns first would turn "A\r\nB" into
    // "A\n\nB", with an empty line between.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    Editor->setPlainText(text);
    layout->addWidget(Editor);
    AddOkCancel(*this, layout);
}

// Reverses the conversion made in SetupWindow, but every break comes back as a pair: a text that
// came in as "A\nB" leaves as "A\r\nB". Without an editor the initial text is returned with its
// breaks untouched.
std::u16string TParagraphTextDialog::GetText() const
{
    if (!Editor)
        return Initial;
    QString text = Editor->toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text.toStdU16String();
}

// ---------------------------------------------------------------- the editors

namespace {

// The rich-edit dialog over parent on rtf; true and the edited RTF when the
// user accepted it.
bool RunRichEditDialog(TWindow* parent, std::string& rtf)
{
    // rtf is both the starting text and the result; it is written only after OK, so a cancelled
    // dialog leaves it as it was.
    TRichEditDialog dialog(parent, rtf);
    if (dialog.Execute() != IDOK)
        return false;
    // A rich text left without any text is empty, not an empty document.
    const bool blank = !dialog.GetEditor() || dialog.GetEditor()->document()->isEmpty();
    rtf = blank ? std::string() : dialog.GetRtf();
    return true;
}

} // namespace

// Leaves the object unchanged: the caller stores the result. rtf is filled with the present
// contents before the dialog opens, so it holds them even when this returns false. The widget
// argument is ignored; the label's window is the parent.
bool EditRichText(QWidget*, TRTFText& object, std::string& rtf)
{
    rtf = object.Contents.narrow();
    return RunRichEditDialog(LabelWindow(object.Label), rtf);
}

// Unlike EditRichText, this stores the accepted text in the paragraph itself, also when the user
// changed nothing.
bool EditParagraphText(TParagraph& paragraph)
{
    TWindow* parent = LabelWindow(paragraph.Label);
    TParagraphTextDialog dialog(parent, paragraph.Contents.wide());
    if (dialog.Execute() != IDOK)
        return false;
    const std::u16string text = dialog.GetText();
    // One character from 0x80 up keeps the whole text in UTF-16: "Cafe" is stored as a narrow
    // string, "Café" as a wide one. Below 0x80 each unit fits one byte, so the narrowing loses
    // nothing. An empty text counts as ASCII.
    const bool ascii = std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
    TLumoContents value = ascii ? TLumoContents(std::string(text.begin(), text.end())) : TLumoContents(text);
    paragraph.SetContents(value, -1, -1);
    return true;
}

// Returns 1 when new contents were stored, and 0 both for a cancelled dialog and for an object
// that is neither a paragraph nor a rich text.
int EditTextObjectDialog(TLabel&, TObject& object)
{
    if (auto* paragraph = dynamic_cast<TParagraph*>(&object))
        return EditParagraphText(*paragraph) ? 1 : 0;
    if (auto* rich = dynamic_cast<TRTFText*>(&object)) {
        std::string rtf;
        if (!EditRichText(nullptr, *rich, rtf))
            return 0;
        rich->SetContents(TLumoContents(rtf), -1, -1);
        return 1;
    }
    return 0;
}

// For RTF that belongs to no label object: the caller supplies the text and the owner window, and
// gets the edited RTF back in the same string.
bool EditRichTextOver(HWND owner, std::string& rtf)
{
    return RunRichEditDialog(GetWindowPtr(owner), rtf);
}
