/*
 * Both the test of a whole text and the test during typing go through one routine, so they cannot
 * disagree.
 */
#include "designer/model/variables/TLumoFilterValidator.h"

#include "designer/model/services/Messages.h"
#include "designer/model/services/SpecialCharacters.h"
#include "designer/model/variables/TFormat.h"

TLumoFilterValidator::TLumoFilterValidator(const TCharSet& validChars) : TFilterValidator(validChars)
{
}

bool TLumoFilterValidator::ExpandedTextValid(const char* text) const
{
    // A null text is accepted, as is one that expands to nothing.
    if (!text)
        return true;
    std::string expanded = ExpandSpecialCharacters(TLumoContents(text), true).narrow();
    // The cast keeps characters above 127 from becoming negative where char is signed.
    for (char c : expanded)
        if (!ValidChars.Has(uint8_t(c)))
            return false;
    return true;
}

bool TLumoFilterValidator::IsValid(const char* text)
{
    return ExpandedTextValid(text);
}

bool TLumoFilterValidator::IsValidInput(char* text, bool)
{
    return ExpandedTextValid(text);
}

void TLumoFilterValidator::Error(HWND owner)
{
    ShowMessageById(owner, InvalidCharactersMessageId);
}
