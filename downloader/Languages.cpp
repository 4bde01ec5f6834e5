/*
 * Holds the two language tables and converts between ids, dictionary indexes, names and Windows
 * language ids. The lookups scan from the top, so row order decides between rows with equal
 * values, and a key without a row gives a default instead of an error. The tables are constant,
 * but LanguageIdByName also depends on the translation in use.
 */
#include "downloader/Languages.h"

#include "LSuite/Common/MultLang.h"

// Names and indexes repeat: "Finnish" stands in the rows with ids 9 and 28, and a search by name
// gives 9. LanguageCount has to change with the rows, as a row too few would leave a zeroed entry
// with null strings.
const TLanguageEntry LanguageTable[LanguageCount] = {
    {1, "ENG", 25, "English"},
    {2, "SLO", 1, "Slovenian"},
    {3, "CRO", 2, "Croatian"},
    {4, "GER", 3, "German"},
    {5, "DAN", 4, "Danish"},
    {6, "FRA", 7, "French"},
    {7, "SPA", 6, "Spanish"},
    {8, "ITA", 8, "Italian"},
    {9, "FIN", 10, "Finnish"},
    {10, "DUT", 16, "Dutch"},
    {11, "POR", 0, "Portuguese"},
    {12, "CZE", 20, "Czech"},
    {13, "POL", 11, "Polish"},
    {14, "HUN", 9, "Hungarian"},
    {15, "RUS", 5, "Russian"},
    {16, "GRE", 0, "Greek"},
    {17, "TUR", 28, "Turkish"},
    {18, "SWE", 19, "Swedish"},
    {19, "HEB", 17, "Hebrew"},
    {20, "SVK", 12, "Slovak"},
    {21, "LIT", 13, "Lithuanian"},
    {22, "CHI", 14, "Traditional Chinese"},
    {23, "SCH", 15, "Simplified Chinese"},
    {24, "TAI", 18, "Thai"},
    {25, "KOR", 27, "Korean"},
    {26, "JAP", 21, "Japanese"},
    {27, "UKR", 22, "Ukrainian"},
    {28, "FST", 0, "Finnish"},
    {29, "NOR", 26, "Norwegian"},
    {30, "PBR", 29, "Portuguese (Brazil)"},
};

const TUserLanguageEntry UserLanguageTable[UserLanguageCount] = {
    {0x0409, 0, "ENG"},  {0x0424, 1, "SLO"},  {0x041A, 2, "CRO"},  {0x0407, 3, "GER"},  {0x0406, 4, "DAN"},
    {0x040C, 7, "FRA"},  {0x040A, 6, "ESP"},  {0x0410, 8, "ITA"},  {0x040B, 10, "FIN"}, {0x0413, 16, "DUT"},
    {0x0416, 0, "POR"},  {0x0405, 0, "CHE"},  {0x0415, 11, "POL"}, {0x040E, 9, "HUN"},  {0x0419, 5, "RUS"},
    {0x0408, 0, "GRE"},  {0x041F, 0, "TUR"},  {0x041D, 19, "SWE"}, {0x040D, 17, "HEB"}, {0x041B, 12, "SVK"},
    {0x0427, 13, "LIT"}, {0x0404, 15, "CHI"}, {0x0804, 14, "SCH"}, {0x041E, 18, "THA"}, {0x0412, 0, "KOR"},
    {0x0411, 21, "JAP"}, {0x0422, 22, "UKR"},
};

namespace {

const TLanguageEntry* EntryOfId(int id)
{
    // Ids are compared, not used as positions, so 255 (not set) or another unknown id gives null,
    // which callers have to check for.
    for (const TLanguageEntry& e : LanguageTable)
        if (e.Id == id)
            return &e;
    return nullptr;
}

} // namespace

int LanguageIdByName(const QString& translatedName)
{
    // Each name is translated before it is compared, so the text must come from the same
    // dictionary that is in use now.
    for (const TLanguageEntry& e : LanguageTable)
        if (TranslateGlobalText(QString::fromLatin1(e.Name)) == translatedName)
            return e.Id;
    return EnglishLanguageId;
}

int DictionaryIndexOfLanguage(int id)
{
    const TLanguageEntry* e = EntryOfId(id);
    return e ? e->DictionaryIndex : 0;
}

int LanguageIdOfDictionaryIndex(int index)
{
    // Without this check index 0 would stop at Portuguese (id 11), the first row with 0. Ids with
    // index 0 do not survive the round trip: 16 gives 0, and 0 gives 1.
    if (index == 0)
        return EnglishLanguageId;
    for (const TLanguageEntry& e : LanguageTable)
        if (e.DictionaryIndex == index)
            return e.Id;
    return EnglishLanguageId;
}

QString LanguageName(int id)
{
    const TLanguageEntry* e = EntryOfId(id);
    return QString::fromLatin1(e ? e->Name : "English");
}

QString LanguageCode(int id)
{
    const TLanguageEntry* e = EntryOfId(id);
    return QString::fromLatin1(e ? e->Code : "English");
}

int UserLanguageIndexOf(LANGID langId)
{
    // The whole LANGID has to match, sublanguage included: 0x0407 gives 3, but 0x0807 (Swiss
    // German) gives 0.
    for (const TUserLanguageEntry& e : UserLanguageTable)
        if (e.LangId == langId)
            return e.DictionaryIndex;
    return 0;
}

int UserLanguageIndex()
{
    // The locale stand-in answers the language of the user's environment.
    return UserLanguageIndexOf(GetSystemDefaultLangID());
}
