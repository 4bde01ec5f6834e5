/*
 * Keeps the text of an edit field in two copies, content_ in UTF-16 with "\n" line ends and
 * narrow_ in the code page with "\r\n", and mirrors it to a Qt line or plain text widget. Text set
 * by the program and text typed by the user, which ValidateTyping checks first, both end in
 * SetContent, which cuts to the limit and writes both copies. The widget is refreshed from
 * content_ and is not the owner of the text, so reading, validation and transfer work before a
 * window exists. Validators, transfer and WM_GETTEXT use narrow_.
 */
#include "platform/framework/TEdit.h"

#include "platform/win/codepage/CodePage.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

QString FromNarrow(const std::string& text)
{
    QString s = AnsiToQString(text);
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return s;
}

std::string ToNarrow(const QString& text)
{
    QString s = text;
    // Folding first keeps an existing pair from growing: "a\r\nb" becomes "a\nb" and then "a\r\nb"
    // again, where a single replace would give "a\r\r\nb".
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return QStringToAnsi(s);
}

} // namespace

TEdit::TEdit() : TControl(nullptr, 0)
{
    Attr.Style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL;
    TransferEnabled = true;
}

TEdit::TEdit(TWindow* parent, int id, UINT textLimit) : TEdit(parent, id, nullptr, 0, 0, 0, 0, textLimit) {}

TEdit::TEdit(TWindow* parent, int id, const char* text, int x, int y, int w, int h, UINT textLimit, bool multiline)
    : TControl(parent, id, nullptr, x, y, w, h), TextLimit(textLimit)
{
    Attr.Style |= multiline ? (ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN) : ES_AUTOHSCROLL;
    TransferEnabled = true;
    // TextLimit is already set by the initialiser list, so the first text is cut to it.
    if (text)
        SetText(text);
}

TEdit::~TEdit()
{
    // Our own widgets refer to this object: remove them first.
    Destroy();
}

// ---------------------------------------------------------------- text

void TEdit::SetContent(const QString& text, bool fromUser)
{
    QString t = text;
    // The limit includes the terminating zero: a TextLimit of 11 leaves room for 10 characters.
    if (TextLimit > 0 && t.size() > int(TextLimit) - 1)
        t.truncate(int(TextLimit) - 1);
    content_ = t;
    narrow_ = ToNarrow(t);
    // Typed text is already in the widget; writing it back would move the user's cursor.
    if (fromUser)
        modified_ = true;
    else
        PushToWidget();
}

void TEdit::SetText(const std::string& text)
{
    const QString t = FromNarrow(text);
    const bool fits = TextLimit == 0 || t.size() <= int(TextLimit) - 1;
    SetContent(t, false);
    // SetContent has filled narrow_ by converting to UTF-16 and back, which can change bytes or
    // lone "\n" line ends. A text that was cut keeps the converted form, so that both copies end
    // at the same place.
    if (fits)
        narrow_ = text;  // kept exactly as given
    modified_ = false;
    selStart_ = selEnd_ = 0;
    // A text the program sets is shown from its start, as an edit control
    // shows it, unless the user is typing in the field: a line edit would
    // otherwise show the end of a text longer than the field.
    if (auto* line = qobject_cast<QLineEdit*>(GetWidget()); line && !line->hasFocus())
        line->setCursorPosition(0);
    if (IsWindow())
        Notify(EN_CHANGE);
}

std::u16string TEdit::GetTextW() const
{
    // Built from content_ and not from narrow_, so characters the code page lacks survive.
    QString s = content_;
    s.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return s.toStdU16String();
}

void TEdit::SetTextW(const std::u16string& text)
{
    QString s = QString::fromStdU16String(text);
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    SetContent(s, false);
    modified_ = false;
    if (IsWindow())
        Notify(EN_CHANGE);
}

void TEdit::SetTextLimit(UINT textLimit)
{
    TextLimit = textLimit;
    // 32767 is QLineEdit's own default maximum, used here when there is no limit.
    if (auto* line = qobject_cast<QLineEdit*>(GetWidget()))
        line->setMaxLength(TextLimit > 0 ? int(TextLimit) - 1 : 32767);
    if (TextLimit > 0 && content_.size() > int(TextLimit) - 1)
        SetContent(content_, false);
}

int TEdit::GetNumLines() const
{
    return IsMultiline() ? int(content_.count(QLatin1Char('\n'))) + 1 : 1;
}

void TEdit::Insert(const std::string& text)
{
    int start, end;
    // Read before SetContent, since refreshing the widget moves its cursor. With "abcd", selection
    // 1 to 3 and "XY" inserted, the text becomes "aXYd" and the caret goes to 3. The caret
    // advances by the converted piece, in which a line break counts as one character.
    GetSelection(start, end);
    QString t = content_;
    start = std::clamp(start, 0, int(t.size()));
    end = std::clamp(end, start, int(t.size()));
    const QString piece = FromNarrow(text);
    t.replace(start, end - start, piece);
    SetContent(t, false);
    modified_ = true;
    SetSelection(start + int(piece.size()), start + int(piece.size()));
}

// ---------------------------------------------------------------- selection

void TEdit::GetSelection(int& startPos, int& endPos) const
{
    if (auto* line = qobject_cast<QLineEdit*>(GetWidget())) {
        if (line->hasSelectedText()) {
            startPos = line->selectionStart();
            endPos = startPos + int(line->selectedText().size());
        } else
            startPos = endPos = line->cursorPosition();
        return;
    }
    if (auto* text = qobject_cast<QPlainTextEdit*>(GetWidget())) {
        const QTextCursor c = text->textCursor();
        startPos = c.selectionStart();
        endPos = c.selectionEnd();
        return;
    }
    // Without a widget the last positions given to SetSelection stand in for the selection.
    startPos = selStart_;
    endPos = selEnd_;
}

void TEdit::SetSelection(int startPos, int endPos)
{
    const int size = int(content_.size());
    // -1 as the end selects to the end of the text.
    if (endPos < 0)
        endPos = size;
    // The end is resolved first, so (0, -1) selects everything. Positions outside the text are
    // pulled in and a reversed pair is swapped: (5, 2) selects 2 to 5.
    startPos = std::clamp(startPos, 0, size);
    endPos = std::clamp(endPos, 0, size);
    if (endPos < startPos)
        std::swap(startPos, endPos);
    selStart_ = startPos;
    selEnd_ = endPos;
    if (auto* line = qobject_cast<QLineEdit*>(GetWidget()))
        line->setSelection(startPos, endPos - startPos);
    else if (auto* text = qobject_cast<QPlainTextEdit*>(GetWidget())) {
        QTextCursor c = text->textCursor();
        // The first call drops the old anchor at the start; KeepAnchor then stretches the
        // selection to the end.
        c.setPosition(startPos);
        c.setPosition(endPos, QTextCursor::KeepAnchor);
        text->setTextCursor(c);
    }
}

void TEdit::SetReadOnly(bool readOnly)
{
    // The style bit is the lasting record: PerformCreate reads it when the widget is made later.
    if (readOnly)
        Attr.Style |= ES_READONLY;
    else
        Attr.Style &= ~ES_READONLY;
    if (auto* line = qobject_cast<QLineEdit*>(GetWidget()))
        line->setReadOnly(readOnly);
    else if (auto* text = qobject_cast<QPlainTextEdit*>(GetWidget()))
        text->setReadOnly(readOnly);
}

// ---------------------------------------------------------------- validation

bool TEdit::IsValid(bool reportError)
{
    if (!validator_)
        return true;
    if (reportError)
        return validator_->Valid(narrow_.c_str(), GetHandle());
    return validator_->IsValid(narrow_.c_str());
}

bool TEdit::CanClose()
{
    if (!TControl::CanClose())
        return false;
    // A disabled field is let through, as the user could not correct it.
    if (!validator_ || (IsWindow() && !IsWindowEnabled()))
        return true;
    if (validator_->IsValid(narrow_.c_str()))
        return true;
    validator_->Error(GetHandle());
    if (IsWindow())
        SetFocus();
    return false;
}

bool TEdit::ValidateTyping(const QString& typed)
{
    // Works on a copy; content_ keeps the last accepted text until the validator has agreed, which
    // is what makes undoing possible.
    QString t = typed;
    if (TextLimit > 0 && t.size() > int(TextLimit) - 1)
        t.truncate(int(TextLimit) - 1);
    if (validator_) {
        // The validator may rewrite the text in place: give it room to grow
        // up to the limit.
        const std::string narrow = ToNarrow(t);
        // Zero filled, so the copied text is terminated. For 5 bytes and a limit of 11 the size is
        // max(6, 11) + 256 = 267.
        std::vector<char> buffer(std::max<size_t>(narrow.size() + 1, TextLimit > 0 ? TextLimit : 0) + 256, '\0');
        std::memcpy(buffer.data(), narrow.data(), narrow.size());
        if (!validator_->IsValidInput(buffer.data(), false)) {
            PushToWidget();  // undo the change
            QApplication::beep();
            return false;
        }
        // Ends the string even if the validator wrote up to the last byte.
        buffer.back() = '\0';
        const std::string rewritten(buffer.data());
        if (rewritten != narrow) {
            // The widget still shows what was typed, so the rewritten text is pushed as program
            // text; the modified flag must then be set by hand.
            SetContent(FromNarrow(rewritten), false);
            narrow_ = rewritten;
            modified_ = true;
            Notify(EN_CHANGE);
            return true;
        }
    }
    SetContent(t, true);
    // They differ only when the limit cut the text. QPlainTextEdit has no maximum length of its
    // own, so the surplus has to be removed from it here.
    if (t != typed)
        PushToWidget();
    Notify(EN_CHANGE);
    return true;
}

// ---------------------------------------------------------------- transfer

UINT TEdit::Transfer(void* buffer, TTransferDirection direction)
{
    // The result is the size of this control's share of the record in bytes, and a direction other
    // than get or set returns it without touching the buffer.
    if (TextLimit == 0)
        return 0;
    auto* chars = static_cast<char*>(buffer);
    if (direction == tdGetData) {
        // narrow_ can be longer than content_, since each line break takes two bytes, so it is
        // bounded again. With a limit of 8, "abc" gives 3 bytes and 5 zeros; at least one zero is
        // written.
        const size_t n = std::min<size_t>(narrow_.size(), TextLimit - 1);
        std::memcpy(chars, narrow_.data(), n);
        std::memset(chars + n, 0, TextLimit - n);
    } else if (direction == tdSetData) {
        // The bounded length keeps the read inside the share even when the record has no
        // terminating zero.
        SetText(std::string(chars, strnlen(chars, TextLimit - 1)));
    }
    return TextLimit;
}

// ---------------------------------------------------------------- window

void TEdit::PerformCreate()
{
    if (IsMultiline()) {
        auto* text = new QPlainTextEdit(ControlParentWidget());
        text->setReadOnly(IsReadOnly());
        text->setLineWrapMode((Attr.Style & ES_AUTOHSCROLL) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
        // textChanged also fires when the program sets the text; syncing_ keeps PushToWidget from
        // being taken for typing. The line edit's textEdited fires for user edits alone and needs
        // no such guard.
        QObject::connect(text, &QPlainTextEdit::textChanged, text, [this, text] {
            if (!syncing_)
                ValidateTyping(text->toPlainText());
        });
        AttachControl(text);
    } else {
        auto* line = new QLineEdit(ControlParentWidget());
        line->setReadOnly(IsReadOnly());
        line->setMaxLength(TextLimit > 0 ? int(TextLimit) - 1 : 32767);
        if (Attr.Style & ES_PASSWORD)
            line->setEchoMode(QLineEdit::Password);
        QObject::connect(line, &QLineEdit::textEdited, line, [this](const QString& t) { ValidateTyping(t); });
        AttachControl(line);
    }
    PushToWidget();
}

void TEdit::PushToWidget()
{
    syncing_ = true;
    if (auto* line = qobject_cast<QLineEdit*>(GetWidget())) {
        // Setting an equal text would still move the cursor and drop the undo history, so it is
        // skipped.
        if (line->text() != content_)
            line->setText(content_);
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(GetWidget())) {
        if (text->toPlainText() != content_)
            text->setPlainText(content_);
    }
    syncing_ = false;
}

void TEdit::ApplyTextToWidget()
{
    PushToWidget();
}

LRESULT TEdit::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_SETTEXT:
        SetText(lParam ? reinterpret_cast<const char*>(lParam) : "");
        return 1;
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<char*>(lParam);
        if (!buffer || wParam == 0)
            return 0;
        // wParam counts the terminating zero: with 4 and "abcdef", "abc" is copied and 3 returned.
        const size_t n = std::min<size_t>(narrow_.size(), size_t(wParam) - 1);
        std::memcpy(buffer, narrow_.data(), n);
        buffer[n] = '\0';
        return LRESULT(n);
    }
    case WM_GETTEXTLENGTH:
        return LRESULT(narrow_.size());
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        // An edit tells its parent when it gains and loses the focus; dialogs
        // check and apply what was typed when the focus leaves a field.
        const HWND self = GetHandle();
        // The handle is fetched beforehand because this object may be gone afterwards; the check
        // that follows compares the pointer without reading a member.
        Notify(msg == WM_SETFOCUS ? EN_SETFOCUS : EN_KILLFOCUS);
        // The parent may have closed the edit's window meanwhile.
        if (GetWindowPtr(self) != this)
            return 0;
        return TControl::DefWindowProc(msg, wParam, lParam);
    }
    default:
        return TControl::DefWindowProc(msg, wParam, lParam);
    }
}
