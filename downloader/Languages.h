// The program's languages: the language table (id, code, dictionary index,
// name), the table that maps the user's Windows language to a dictionary
// index, and the lookups in them.
//
// The program stores a language as its id; the dictionary works with the
// dictionary index; the help file's name uses the code. Dictionary index 0
// means the dictionary has no such language: its texts stay English.
#pragma once

#include "platform/win/locale/Locale.h"

#include <QString>

#include <cstdint>

struct TLanguageEntry {
    int Id;
    const char* Code; // at most 3 characters
    int DictionaryIndex;
    const char* Name;
};
constexpr int LanguageCount = 30;
extern const TLanguageEntry LanguageTable[LanguageCount];

// The id of English, the language of the dictionary's source texts.
constexpr int EnglishLanguageId = 1;
// The stored language that means "not set".
constexpr int LanguageNotSet = 255;

struct TUserLanguageEntry {
    uint16_t LangId;
    uint8_t DictionaryIndex;
    char Code[4]; // up to three letters
};
constexpr int UserLanguageCount = 27;
extern const TUserLanguageEntry UserLanguageTable[UserLanguageCount];

// The id of the first entry whose name, translated through the data
// module's dictionary, equals the text; 1 when none does.
int LanguageIdByName(const QString& translatedName);
// The dictionary index of the entry with that id; 0 when none.
int DictionaryIndexOfLanguage(int id);
// The id of the first entry with that dictionary index; 1 when none. Index
// 0 stands for no dictionary language, English included: it gives English
// (1), not the first entry that happens to have no dictionary.
int LanguageIdOfDictionaryIndex(int index);
// The entry's name; "English" when no entry has that id.
QString LanguageName(int id);
// The entry's code; the text "English" when no entry has that id (the help
// file's name then falls back).
QString LanguageCode(int id);

// The dictionary index of the first user-language entry with that LANGID;
// 0 when none matches (the index this table gives English too).
int UserLanguageIndexOf(LANGID langId);
// The same for the user's default language (from the locale).
int UserLanguageIndex();
