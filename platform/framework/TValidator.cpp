/*
 * Gives the base validator, which accepts every text, and a filter that accepts a text when all
 * its bytes are in a set. Valid ties the two virtual steps together: IsValid judges and Error
 * reports.
 */
#include "platform/framework/TValidator.h"

void TCharSet::EnableRange(uint8_t first, uint8_t last)
{
    // The counter is an int because a uint8_t could never pass a last of 255.
    for (int c = first; c <= last; ++c)
        bits_.set(size_t(c));
}

void TValidator::Error(HWND)
{
}

bool TValidator::IsValidInput(char*, bool)
{
    return true;
}

bool TValidator::IsValid(const char*)
{
    return true;
}

bool TValidator::Valid(const char* text, HWND owner)
{
    if (IsValid(text))
        return true;
    Error(owner);
    return false;
}

TFilterValidator::TFilterValidator(const TCharSet& validChars) : ValidChars(validChars)
{
}

bool TFilterValidator::AllCharsValid(const char* text) const
{
    if (!text)
        return true;
    for (const char* p = text; *p; ++p)
        if (!ValidChars.Has(uint8_t(*p)))
            return false;
    return true;
}

bool TFilterValidator::IsValidInput(char* text, bool)
{
    return AllCharsValid(text);
}

bool TFilterValidator::IsValid(const char* text)
{
    return AllCharsValid(text);
}
