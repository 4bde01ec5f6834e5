// The table of GS1 application identifiers: what the GS1-128 function and
// its setup wizard know of each data element (identifier text, description,
// length rules, numeric or not, check digit, parts).
//
// The table is read once at start-up from APPI.DEF in the shared folder
// ("System directory") into one global list that lives until the program
// ends. APPI.DEF is read with the program's own INI reader; it holds the
// sections AI1, AI2 ... in turn, and the list ends at the first of them that
// is missing or rejected. Keys of a section:
//   ID               entry number, the key by which functions refer to the
//                    entry; -1 or missing: no entry (ends the list)
//   Description<LNG> description in the current language (<LNG> its three
//                    letters, such as ENG or GER); when empty, Description
//   AppID            identifier text, at most 4 characters; a negative
//                    number or a missing key rejects the section
//   MaxLen (10), MinLen (0), Attributes (0), CheckDigit (0), Group (empty),
//   UseMultiplier (0), UseLength (0, read only when UseMultiplier is 0),
//   Format           GS1 notation; when empty it is made from Attributes
//                    and MaxLen ("n18", "n..20", "an..30")
//
// An entry with a Group is entered in parts: the list then holds the entry
// (without its group name), a group head (a copy with ID + 2000 that keeps
// the group name and lists the parts' IDs) and the parts, read from the
// sections <Group>1, <Group>2 ... until one is missing or rejected.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Bits of TAppID::Attributes.
constexpr uint8_t AppIDFixedLength = 0x01;    // exactly MaxLen characters
constexpr uint8_t AppIDNumeric = 0x02;        // digits only
constexpr uint8_t AppIDVariableLength = 0x04; // between MinLen and MaxLen characters
constexpr uint8_t AppIDSeparatorAfter = 0x08; // function-1 separator even after a fixed length

// The identifier of a group head is its entry's identifier plus this.
constexpr int32_t AppIDGroupHeadOffset = 2000;
// Entries with a higher identifier are group heads.
constexpr int32_t AppIDMaxEntryId = 1999;

// Result of InitAppIDList when an entry cannot be allocated.
constexpr int AppIDOutOfMemory = 32761;

class TAppID {
public:
    // Most characters of the identifier text.
    static constexpr int MaxAppIdLength = 4;
    // Most characters of the texts read from APPI.DEF.
    static constexpr int MaxTextLength = 255;

    // An empty entry with identifier n, before its section is read.
    explicit TAppID(int32_t n);
    // The group head of an entry: every field copied (the part IDs included)
    // except ID, which becomes the entry's ID + 2000.
    TAppID(const TAppID& entry);
    TAppID& operator=(const TAppID&) = delete;

    // Reads one section of file into this entry, the description in the
    // language whose three-letter code is languageCode (null or empty: the
    // plain "Description" key only). False when the section gives no entry:
    // "ID" is -1 (or missing) or "AppID" is a negative number (or missing);
    // the entry is then left partly read and is to be discarded.
    bool Read(const char* section, const char* file, const char* languageCode);

    int32_t GetId() const { return ID; }
    const char* GetAppIdText() const { return AppID; }
    const std::string& GetDescription() const { return Description; }
    const std::string& GetFormat() const { return Format; }
    // The entry stands for a group of parts (only group heads keep a name).
    bool HasGroup() const { return !Group.empty(); }
    bool IsFixedLength() const { return (Attributes & AppIDFixedLength) != 0; }
    bool IsNumeric() const { return (Attributes & AppIDNumeric) != 0; }

    // The entry number; functions keep it to find the entry again.
    int32_t ID;
    // The identifier text ("00", "3103"), trailing blanks removed.
    char AppID[MaxAppIdLength + 1];
    std::string Description;
    // GS1 notation of the value ("n18", "an..20").
    std::string Format;
    // Most (for a fixed length: exact) and fewest characters of the value, as
    // the file gives them: users check them before they cut or compare.
    int32_t MaxLen;
    int32_t MinLen;
    uint8_t Attributes;
    // The value ends with a GS1 check digit.
    bool CheckDigit;
    // The group this entry stands for; empty when none.
    std::string Group;
    // Group head: the IDs of its parts, in order.
    std::vector<int32_t> PartIDs;
    // The entry is one part of a group, whose head is Parent.
    bool SubEntry;
    TAppID* Parent;
    // A number (the multiplier) follows the identifier text.
    bool UseMultiplier;
    // The value's length is given by the multiplier; implies UseMultiplier.
    bool UseLength;
};

// The program's application identifier list, in reading order; it owns its
// entries.
using TAppIDList = std::vector<std::unique_ptr<TAppID>>;
extern TAppIDList AppIDList;

// Empties the list and reads APPI.DEF from the shared folder into it.
// Answers 0 (also when the file is missing: the list then stays empty), or
// AppIDOutOfMemory when an entry cannot be allocated; the list then holds the
// entries read so far.
int InitAppIDList();
// The same from a given file, with the description in the language of the
// given three-letter code (null or empty: the plain "Description" key).
int InitAppIDList(const std::string& file, const char* languageCode);
// Empties the list, deleting its entries (at the end of the program).
void ClearAppIDList();

// The first entry of the list with this ID, or null.
TAppID* FindAppID(int32_t id);
// The first entry whose identifier text equals text exactly and that is
// neither a part nor a group head, or null.
TAppID* FindAppIDByText(const char* text);
