// The character filter of the edit controls where variable values are
// typed: the special-character tokens of a text ("<GS>", "<#1D>") are
// expanded first, and every character of the expanded text must lie in the
// filter's set; so a whole token is accepted for its character even when
// "<" and ">" are not, while a "<" typed on its own is refused.
#pragma once

#include "platform/framework/TValidator.h"

class TLumoFilterValidator : public TFilterValidator {
public:
    explicit TLumoFilterValidator(const TCharSet& validChars);

    bool IsValid(const char* text) override;
    bool IsValidInput(char* text, bool suppressFill) override;
    // Message 32521 over owner.
    void Error(HWND owner) override;

private:
    bool ExpandedTextValid(const char* text) const;
};
