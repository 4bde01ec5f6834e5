// The edit control as the designer's input checks see it: its text and the
// validator that guards it. The control owns its validator: setting a new
// one deletes the previous one.
#pragma once

#include "platform/framework/TValidator.h"

#include <memory>
#include <string>

class TEdit {
public:
    TEdit() = default;
    virtual ~TEdit() = default;
    TEdit(const TEdit&) = delete;
    TEdit& operator=(const TEdit&) = delete;

    // Takes validator (or none) and deletes the one held before.
    void SetValidator(TValidator* validator) { validator_.reset(validator); }
    TValidator* GetValidator() const { return validator_.get(); }

    // The control's text (narrow, in the ANSI code page).
    const std::string& GetText() const { return text_; }
    void SetText(const std::string& text) { text_ = text; }

    // The control's window; none for a control without a window.
    HWND GetHandle() const { return handle_; }

protected:
    HWND handle_ = nullptr;

private:
    std::unique_ptr<TValidator> validator_;
    std::string text_;
};
