// The editors of the paragraph and the rich text: a modal text dialog for a
// paragraph's text, and our rich-edit dialog (font face, size, bold,
// italic, underline, colour, alignment) whose OK gives the text as RTF from
// our writer. Without a display both answer through the framework's
// execute hook (cancel without one), so they never wait for a user there.
#pragma once

#include "platform/framework/TDialog.h"

#include <string>

class QTextEdit;
class QPlainTextEdit;
class TLabel;
class TObject;
class TParagraph;
class TRTFText;

class TRichEditDialog : public TDialog {
public:
    // The dialog edits rtf (plain text is taken as it stands).
    TRichEditDialog(TWindow* parent, const std::string& rtf);
    ~TRichEditDialog() override;

    // The edited text as RTF.
    std::string GetRtf() const;
    // The editor, for the program's commands and for tests.
    QTextEdit* GetEditor() const { return Editor; }

    // Character formats of the selection (all text when none is selected).
    void SetFace(const QString& face);
    void SetPointSize(double points);
    void SetBold(bool on);
    void SetItalic(bool on);
    void SetUnderline(bool on);
    void SetColor(const QColor& color);
    void SetAlignment(Qt::Alignment alignment);

protected:
    void SetupWindow() override;

private:
    void Merge(const class QTextCharFormat& format);

    std::string Initial;
    QTextEdit* Editor = nullptr;
};

class TParagraphTextDialog : public TDialog {
public:
    TParagraphTextDialog(TWindow* parent, const std::u16string& text);
    ~TParagraphTextDialog() override;

    // The text with its lines ended by carriage return and line feed.
    std::u16string GetText() const;
    QPlainTextEdit* GetEditor() const { return Editor; }

protected:
    void SetupWindow() override;

private:
    std::u16string Initial;
    QPlainTextEdit* Editor = nullptr;
};

// Runs the rich-edit dialog on the object's contents; true and the RTF when
// the user accepted it.
bool EditRichText(QWidget* owner, TRTFText& object, std::string& rtf);
// Runs the text dialog on a paragraph; true when accepted (the contents are
// then set).
bool EditParagraphText(TParagraph& paragraph);
// The double-click editor of paragraphs and rich texts (what the program's
// windows open for TLabelWindows::EditTextObject); other kinds have no editor
// here (answers 0). Answers 1 when the user accepted.
int EditTextObjectDialog(TLabel& label, TObject& object);
// The rich-edit dialog over the window of owner on rtf, as the rich-text
// editor server edits (the program registers the server with it); true and
// the edited RTF when the user accepted it.
bool EditRichTextOver(HWND owner, std::string& rtf);
