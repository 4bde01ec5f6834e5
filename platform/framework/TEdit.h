// The edit control: one line (QLineEdit) or several (ES_MULTILINE,
// QPlainTextEdit) of text, with a text limit, selection, modified flag,
// read-only state and a validator that guards what is typed and what is
// accepted when the dialog closes.
//
// The control keeps its text also without a window (so that input checks
// can work on it alone). Narrow text is in the ANSI code page and lines are
// separated by "\r\n"; the wide text (UTF-16) is the same text without loss.
//
// The text limit counts the terminating zero, as the control's share of a
// transfer record is a char array of that size; 0 means no limit and no
// share in transfer. The control owns its validator: setting a new one
// deletes the previous one.
#pragma once

#include "platform/framework/TControl.h"
#include "platform/framework/TValidator.h"

#include <QString>

#include <memory>
#include <string>

// Posted to a control's parent when the control's text is refused as the
// focus leaves it (wParam: the control's window); the parent's default
// handling has the control report why and take the focus back.
constexpr UINT WM_CHILDINVALID = 32766;

class TEdit : public TControl, public TValidatedText {
public:
    // The control whose refused text is being reported (shared by every
    // edit control); cleared when the report is done.
    static inline TWindow* ValidatorReFocus = nullptr;

    // A control without a parent, for input checks of a text alone.
    TEdit();
    TEdit(TWindow* parent, int id, UINT textLimit = 0);
    TEdit(TWindow* parent, int id, const char* text, int x, int y, int w, int h, UINT textLimit = 0,
          bool multiline = false);
    ~TEdit() override;

    // Takes validator (or none) and deletes the one held before.
    void SetValidator(TValidator* validator) { validator_.reset(validator); }
    TValidator* GetValidator() const { return validator_.get(); }
    // The control as its validator sees it.
    std::string ValidatedText() const override { return narrow_; }
    void SetValidatedText(const std::string& text) override { SetText(text); }
    HWND ValidatedTextOwner() const override { return GetHandle(); }
    void TakeValidator(TValidator* validator) override { SetValidator(validator); }

    // ------------------------------------------------------------ text
    // Narrow text in the ANSI code page.
    const std::string& GetText() const { return narrow_; }
    void SetText(const std::string& text);
    // Wide text (UTF-16).
    std::u16string GetTextW() const;
    void SetTextW(const std::u16string& text);
    void Clear() { SetText(std::string()); }
    UINT GetTextLimit() const { return TextLimit; }
    // 0: no limit. A text longer than the limit allows is cut.
    void SetTextLimit(UINT textLimit);
    bool IsMultiline() const { return (Attr.Style & ES_MULTILINE) != 0; }
    int GetNumLines() const;
    // Replaces the selection by text (at the caret when nothing is selected).
    void Insert(const std::string& text);

    // ------------------------------------------------------------ selection (character positions)
    void GetSelection(int& startPos, int& endPos) const;
    void SetSelection(int startPos, int endPos);

    // ------------------------------------------------------------ state
    bool IsModified() const { return modified_; }
    void ClearModify() { modified_ = false; }
    void SetModify(bool modified) { modified_ = modified; }
    bool IsReadOnly() const { return (Attr.Style & ES_READONLY) != 0; }
    void SetReadOnly(bool readOnly);

    // ------------------------------------------------------------ validation
    // Whether the validator accepts the text; with reportError a refusal is
    // shown through the validator's Error.
    bool IsValid(bool reportError = false);
    // The control refuses to close while its validator refuses its text (an
    // enabled control only): the error is shown and the control takes the
    // focus.
    bool CanClose() override;
    // Runs the text typed so far through the validator's IsValidInput as the
    // control does for each change the user makes: a refused text is undone,
    // a rewritten one replaces it. Answers whether it was accepted.
    bool ValidateTyping(const QString& typed);

    // ------------------------------------------------------------ transfer
    UINT Transfer(void* buffer, TTransferDirection direction) override;

protected:
    void PerformCreate() override;
    void ApplyTextToWidget() override;
    LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void SetContent(const QString& text, bool fromUser);
    void PushToWidget();

    UINT TextLimit = 0;
    std::unique_ptr<TValidator> validator_;
    QString content_;     // the text, lines separated by "\n"
    std::string narrow_;  // the same in the ANSI code page with "\r\n"
    bool modified_ = false;
    bool syncing_ = false;
    int selStart_ = 0;
    int selEnd_ = 0;
};
