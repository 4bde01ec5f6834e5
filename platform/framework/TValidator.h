// Input validators of edit controls: a validator decides whether a finished
// text is acceptable (IsValid), whether a text being typed may stand
// (IsValidInput, which may also rewrite the text in its buffer) and how a
// refusal is shown (Error).
//
// TCharSet is the set of character codes a filter validator accepts.
#pragma once

#include "platform/win/shell/MessageBox.h"

#include <bitset>
#include <cstdint>
#include <string>

// A set of the 256 narrow character codes.
class TCharSet {
public:
    TCharSet() = default;

    bool Has(uint8_t c) const { return bits_.test(c); }
    void Enable(uint8_t c) { bits_.set(c); }
    void Disable(uint8_t c) { bits_.reset(c); }
    // Every code from first to last, both included.
    void EnableRange(uint8_t first, uint8_t last);
    void Clear() { bits_.reset(); }
    bool IsEmpty() const { return bits_.none(); }
    int Count() const { return int(bits_.count()); }
    bool operator==(const TCharSet& other) const { return bits_ == other.bits_; }

private:
    std::bitset<256> bits_;
};

class TValidator {
public:
    TValidator() = default;
    virtual ~TValidator() = default;
    TValidator(const TValidator&) = delete;
    TValidator& operator=(const TValidator&) = delete;

    // Shows why a text was refused, over owner. The base shows nothing.
    virtual void Error(HWND owner);
    // Whether text, as typed so far, may stand. A validator may rewrite the
    // text in place; the base accepts every text.
    virtual bool IsValidInput(char* text, bool suppressFill);
    // Whether a finished text is acceptable; the base accepts every text.
    virtual bool IsValid(const char* text);

    // IsValid, and Error over owner when it fails.
    bool Valid(const char* text, HWND owner = nullptr);
};

// A control whose text a validator guards, as the validator sees it: the
// text, written back when the validator rewraps it, the window its refusals
// are shown over, and the place the control keeps its validator in (the edit
// control is one; a validator needs no window of its own).
class TValidatedText {
public:
    virtual ~TValidatedText() = default;
    virtual std::string ValidatedText() const = 0;
    virtual void SetValidatedText(const std::string& text) = 0;
    virtual HWND ValidatedTextOwner() const = 0;
    // Takes validator (or none) and deletes the one held before.
    virtual void TakeValidator(TValidator* validator) = 0;
};

// Accepts a text when every character of it lies in its character set.
class TFilterValidator : public TValidator {
public:
    explicit TFilterValidator(const TCharSet& validChars);

    bool IsValidInput(char* text, bool suppressFill) override;
    bool IsValid(const char* text) override;

    const TCharSet& GetValidChars() const { return ValidChars; }

protected:
    // Every character of text (up to its terminating zero) is in the set;
    // a null text holds no character and passes.
    bool AllCharsValid(const char* text) const;

    TCharSet ValidChars;
};
