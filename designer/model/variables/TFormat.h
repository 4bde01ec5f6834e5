// Character-set formats: which characters a variable's value may hold.
//
// A format is the general format (ID 0), a character-set format (a set of
// the 256 narrow character codes: digits, what a barcode symbology or a
// printer font can take) or a custom format (IDs 500 to 999), whose
// characters are a sequence in counting order. Formats check values, step
// the characters of counters, compare counter values, make the sample texts
// of the label view and give edit controls their character filter.
//
// Formats come from FORMATS.DEF in the shared folder, from the barcode
// engine's 52-byte format records, from the label printer's driver (the same
// records) and from variables that define their own sequence.
//
// FORMATS.DEF holds one section per format, "FORMAT0", "FORMAT1" ..., read
// in turn until one is missing:
//   ID                     the identifier; missing or negative: no format
//   Name                   the name shown to users (at most 199 characters)
//   Can increment          "true" (any case): counters may step through it
//   Default pad character  its first character (a blank when empty)
//   Codes                  the allowed codes: "48..57,32" (a number, one or
//                          more dots and a second number stand for a range);
//                          a code 0 ends the list, codes above 255 are
//                          ignored, and at a syntax error the codes before the
//                          faulty number stay in effect
#pragma once

#include "components/barkern/BarkernRecords.h"
#include "components/lgood/TLumoContents.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TValidatedText;
class TPicture;
class TBarServerBase;

class TFormat {
public:
    // The 256-bit character set: code c is bit 7 - (c mod 8) of byte c div 8
    // (the most significant bit first), as in the 52-byte format records.
    using TCharBits = std::array<uint8_t, 32>;

    // Longest name read from FORMATS.DEF.
    static constexpr int MaxNameLength = 199;
    // Entries of the code list read from "Codes".
    static constexpr int MaxCodes = 256;

    // ID -1, no name, every character allowed, pad character blank, no
    // stepping, no sequence.
    TFormat();
    // The same with an identifier and a name (custom formats of variables).
    TFormat(int32_t id, const TLumoContents& name);
    // A format of the barcode engine or of a printer driver: the record's
    // identifier, name and character set; stepping allowed; pad character
    // blank when the set holds the blank, else the second allowed character.
    explicit TFormat(const TBarFormatRecord& record);
    // The same from the 52 bytes of a record as they arrive.
    static TFormat FromRecordBytes(const uint8_t* bytes);

    // Reads section "FORMAT<number>" of a FORMATS.DEF file. False when the
    // section has no "ID" or a negative one; nothing else is read then.
    bool Load(const char* file, int formatNumber);

    // A custom format: ID from 500 to 999.
    bool IsCustom() const { return uint32_t(ID) - 500u <= 499u; }

    bool Allows(uint8_t c) const { return (AllowedChars[c >> 3] & (0x80u >> (c & 7))) != 0; }
    void Allow(uint8_t c) { AllowedChars[c >> 3] = uint8_t(AllowedChars[c >> 3] | (0x80u >> (c & 7))); }
    void Disallow(uint8_t c) { AllowedChars[c >> 3] = uint8_t(AllowedChars[c >> 3] & ~(0x80u >> (c & 7))); }
    void AllowAll() { AllowedChars.fill(0xFF); }
    void AllowNone() { AllowedChars.fill(0); }

    // The character a counter starts with. Format 0 (unless raw): "1", or
    // "0" with second. A custom format: the first character of its sequence
    // (0 when it is empty). Otherwise the lowest allowed code, with second
    // the next allowed code above it; 0 when there is none.
    char GetStartChar(bool second, bool raw) const;

    // Moves c by steps characters of the format (up for steps of 1 or more,
    // else down) and answers the character reached; carry receives the
    // number of times the format's end was passed, negative when counting
    // down. A character the format does not allow counts as the one before
    // the next allowed character. A format that allows no character (or a
    // custom one with an empty sequence) answers 0; carry is then 0 for a
    // character-set format and left as it was for a custom one.
    char StepChar(char c, int steps, int& carry) const;

    // Whether the picture accepts text and every character of it (of the
    // decoded characters for a binary picture; up to the first character 0)
    // is allowed. Format 0 allows every character, and so do custom formats
    // here: only their edit filter and their stepping restrict them.
    bool IsValidText(const TLumoContents& text, TPicture& picture) const;

    // Every character this format allows is allowed by other.
    bool IsSubsetOf(const TFormat& other) const;
    // The set holds exactly the digits 0 to 9.
    bool IsDigitsOnly() const;

    // Compares two counter values: the picture's comparison when its kind
    // has one; otherwise, after leading "zero" characters (0 for digits-only
    // formats, else the start character) are skipped, the longer rest is the
    // greater, and rests of equal length compare by their first differing
    // character (as unsigned bytes). Positive, 0 or negative.
    int Compare(const TLumoContents& a, const TLumoContents& b, TPicture& picture) const;

    // The sample text that the label view shows for a variable without a
    // value: the placeholder text (string 7852) fitted to length characters
    // when the format accepts it, the sample print is not running and
    // charactersOnly is false; otherwise length printable characters of the
    // format itself per line. lines lines joined by CR LF. False, with an
    // empty text, for a length below 1 or a format without a printable
    // character.
    bool MakeSampleText(TLumoContents& out, int length, int lines, bool charactersOnly) const;

    // Gives edit a new filter validator of this format's characters (the
    // edit deletes its previous validator). CR and LF are removed when all
    // three flags are false and added when lineBreaks is set.
    void AttachValidator(TValidatedText& edit, bool multiLine, bool lineBreaks, bool thirdFlag) const;

    // ------------------------------------------------------------ fields
    int32_t ID = -1;
    TLumoContents Name;
    bool CanIncrement = false;
    TCharBits AllowedChars{};
    char PadCharacter = ' ';
    // For custom formats: the allowed characters in their counting order.
    std::string CustomSequence;
    // Two further values that every constructor sets to 0: a flag byte
    // (printer formats carry 0x24) and a number.
    uint8_t Flags = 0;
    int32_t Tag = 0;

private:
    // The allowed codes in order, as made from the bit set in codesFor_:
    // counters step every printed label, and listing the set each time
    // would cost more than the step itself.
    const uint8_t* AllowedCodes(int& count) const;
    mutable TCharBits codesFor_{};
    mutable std::array<uint8_t, 256> codes_{};
    mutable int codeCount_ = -1;
};

// An owning list of formats, searched from the front.
using TFormatList = std::vector<std::unique_ptr<TFormat>>;

// The first format of the list whose ID is id, or null.
TFormat* FindFormatById(const TFormatList& list, int32_t id);

// The program's format list: the formats of FORMATS.DEF and of the barcode
// engine, filled at start-up and emptied at shut-down.
extern TFormatList GlobalFormats;

// Appends the formats of a FORMATS.DEF file (sections FORMAT0, FORMAT1 ...
// up to the first that does not load) to list and answers how many it
// appended; 0 when not even FORMAT0 loads.
int LoadFormatsDef(const char* file, TFormatList& list);

// Appends a format made from each of count 52-byte records to list and
// answers how many it appended.
int AppendFormatRecords(const uint8_t* records, int count, TFormatList& list);

// Appends the barcode engine's formats (EnumFormats) to list and answers
// how many it appended.
int AppendEngineFormats(const TBarServerBase& engine, TFormatList& list);

// The string whose text MakeSampleText fits as its placeholder.
constexpr unsigned SamplePlaceholderStringId = 7852;
// The message shown when a filter validator refuses a text.
constexpr int32_t InvalidCharactersMessageId = 32521;
