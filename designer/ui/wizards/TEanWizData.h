// The data of a GS1-128 barcode as the GS1-128 data wizard builds it and the
// barcode wizard turns it into a GS1-128 function: the chosen application
// identifiers in order (TAppIDData), each with a working variable that
// describes its value (fixed or asked at print time), the two separators of
// the readable text and the two sample texts.
//
// The working variables are the data's own: they live in its working list,
// never in the label's variables, until the barcode wizard copies them into
// the label when it finishes.
#pragma once

#include "designer/model/variables/TVar.h"

#include <array>
#include <cstdint>
#include <string>

class TAppID;
class TPromptVar;
class TLabelContext;

// One chosen application identifier.
class TAppIDData {
public:
    // With withVariable a new working variable is made (the first identifier
    // from 1 up that neither list nor the label uses, DefaultType 2) and
    // registered in list.
    TAppIDData(TLabelContext* label, TVars* list, bool withVariable);
    // The variable leaves the working list and is deleted.
    ~TAppIDData();
    TAppIDData(const TAppIDData&) = delete;
    // Drops the own variable, takes a copy of other's (with a new free
    // identifier) and other's identifier number, check-digit flag and extra
    // value.
    TAppIDData& operator=(const TAppIDData& other);
    // Replaces the own variable by a copy of source (any kind of variable)
    // with a new free identifier.
    void TakeVariableCopy(const TVar& source);

    TPromptVar* Variable = nullptr;
    int32_t AppIdNumber = 0;
    uint8_t CheckDigitCalculated = 1;
    TLabelContext* Label = nullptr;
    TVars* VarList = nullptr;
    // Index chosen in the multiplier or length list (0 to 9).
    int32_t ExtraValue = 0;

    // The catalogue entry of the chosen identifier, or null.
    TAppID* GetAppID() const;

private:
    void DropVariable();
};

class TEanWizData {
public:
    static constexpr int MaxEntries = 512;

    explicit TEanWizData(TLabelContext* label);
    ~TEanWizData();
    TEanWizData(const TEanWizData&) = delete;
    TEanWizData& operator=(const TEanWizData&) = delete;

    // Appends an entry; false (and nothing changes) when all slots are used.
    bool Append(TAppIDData* entry);
    // Inserts at position (0-based), moving the later ones down.
    bool InsertAt(int position, TAppIDData* entry);
    // Takes the entry out of its slot (later ones move up, the freed slot is
    // cleared); answers its former position or -1. The entry is not deleted.
    int Remove(const TAppIDData* entry);
    int IndexOf(const TAppIDData* entry) const;
    // Deletes every entry.
    void Clear();

    TLabelContext* Label;
    TVars WorkingVariables;
    std::array<TAppIDData*, MaxEntries> Entries{};
    int32_t Count = 0;
    char OpenSeparator = '(';
    char CloseSeparator = ')';
    std::string DataText;
    std::string ReadableText;
    uint8_t SSCCMode = 0;
    // Kept with the data; no wizard reads them.
    std::string ReservedText;
    uint8_t ReservedFlag = 0;
    int32_t ReservedNumber = -1;
};

// Catalogue helpers of the GS1-128 wizards.
// The most characters of an identifier's value: "MaxLen", or 2 x extra + 1
// for a length entry; one less when its check digit is calculated.
int AppIDMaximum(const TAppID& id, int extraValue, bool checkDigitCalculated);
// A fixed-length or a length entry takes exactly its maximum.
bool AppIDIsStrict(const TAppID& id);
// The group length of a group head: "MaxLen", one less with a check digit.
int AppIDGroupLength(const TAppID& head);
// The ten multiplier texts ("x 1" ... "x 0.000 000 001") and the ten length
// texts ("1", "3" ... "19").
extern const char* const AppIDMultiplierTexts[10];
extern const char* const AppIDLengthTexts[10];
// The sample of a value that is asked at print time: '9' for a numeric
// identifier, 'A' otherwise, as many as its "MaxLen" (2 x extra + 1 for a
// length entry).
std::string AppIDSampleValue(const TAppID& id, int extraValue);
