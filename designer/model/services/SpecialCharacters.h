// Control characters in label texts, written as readable tokens where users
// type or see such texts: "<" + the character's name + ">" (for example <GS>
// or <FNC1>), or "<#" + two hexadecimal digits + ">" for any other code.
#pragma once

#include "components/lgood/TLumoContents.h"
#include "platform/win/types/WinTypes.h"

#pragma pack(push, 1)
// One named character: its code, its token name and a description for menus.
struct TSpecialCharacter {
    BYTE code;
    char name[255];
    char description[255];
};
#pragma pack(pop)
static_assert(sizeof(TSpecialCharacter) == 511);

// The named characters in their fixed order (the special-character menu of
// the edit controls lists them in this order), ended by a record whose code
// is 0. Every code from 1 to 31 has a name; 188 to 191 are the GS1 function
// codes FNC1 to FNC4.
constexpr int SpecialCharacterCount = 35;
extern const TSpecialCharacter SpecialCharacterTable[SpecialCharacterCount + 1];

// Replaces tokens by their characters. With narrow set the scan works on the
// text's narrow form (a hex token gives a byte), otherwise on its wide form (a
// UTF-16 unit). The result has the width of the input.
TLumoContents ExpandSpecialCharacters(const TLumoContents& text, bool narrow);

// Replaces control characters (codes 1 to 31) by their tokens; the function
// codes stay characters, as they are also ordinary characters of the code
// page (one quarter to the inverted question mark). With encodeLineBreaks clear, a
// CR directly followed by LF stays a line break; with it set every CR and LF
// becomes a token. narrow and the result's width as for the expansion.
TLumoContents EncodeSpecialCharacters(const TLumoContents& text, bool encodeLineBreaks, bool narrow);
