// Language resource modules: the texts of the user interface in one
// language, found by string identifier, and the string lookup of the
// designer (LoadStringById).
//
// A language module is a UTF-8 text file "<NAME>.lng" in the folder "lang"
// beside the program (RESENG.lng for English); a module that the
// installation lacks may also be placed in "lang" of the KAVEX_HOME folder.
// Its form:
//
//   ; a comment (also "#"), on a line of its own; blank lines are ignored
//   [STRINGS]                 the string table (also in force before any
//                             section header)
//   1160=The label was made by a newer version of the program.
//   180123=The label cannot be opened.\n%s
//   [MENU 654]                any other section: an ordered list of
//   0=&Insert                 key=value entries, read by the code that
//   [DIALOG 307]              builds that menu or dialog
//   Title=No printer installed
//
// - Section names ignore letter case and are kept in upper case; a section
//   that appears twice continues where it stopped.
// - Keys of [STRINGS] are string identifiers, unsigned decimal numbers up to
//   4294967295. A later entry for an identifier replaces an earlier one.
// - Blanks around the key and around the value are removed. Escapes in
//   values: \n line feed, \r carriage return, \t tab, \s blank (to keep a
//   blank at either end), \\ backslash. Any other backslash stays as it is.
// - A line that is not a comment, a section header or key=value, a string
//   key that is not a number, and a line that is not valid UTF-8 are skipped
//   and reported in Problems(); the rest of the file is still used.
// - An optional UTF-8 byte-order mark at the start is skipped; lines end in
//   LF or CR LF.
//
// Texts are kept as UTF-8 and handed out as narrow text in the ANSI code page
// or as wide (UTF-16) text.
#pragma once

#include "platform/win/types/WinTypes.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TLanguageModule {
public:
    using TEntries = std::vector<std::pair<std::string, std::string>>;

    // Reads a module from its text; name is what Name() answers.
    TLanguageModule(std::string_view utf8Text, std::string name, std::string path = std::string());

    // The module's name without folder, extension and "32" ("RESENG"), and
    // the file it was read from (empty for a module made from text).
    const std::string& Name() const { return name_; }
    const std::string& Path() const { return path_; }

    // The UTF-8 text of a string identifier, or null when the module lacks it.
    const std::string* FindString(UINT id) const;
    // The text in the ANSI code page, or as wide text; empty when missing.
    std::string GetString(UINT id) const;
    std::u16string GetStringW(UINT id) const;
    size_t StringCount() const { return strings_.size(); }

    // The entries of another section ("MENU 654"), or null when it is absent.
    const TEntries* FindSection(std::string_view section) const;
    // One value of a section (the first entry with that key, letter case
    // ignored), in UTF-8; empty when absent.
    std::string FindValue(std::string_view section, std::string_view key) const;

    // Lines that were skipped, each with its line number.
    const std::vector<std::string>& Problems() const { return problems_; }

private:
    void Parse(std::string_view text);

    std::string name_;
    std::string path_;
    std::map<UINT, std::string> strings_;
    std::map<std::string, TEntries> sections_;
    std::vector<std::string> problems_;
};

// The module name of a language: the file name without folder and extension,
// in upper case, with a trailing "32" removed ("c:\\x\\RESENG32.DLL" and
// "reseng.dll" give "RESENG"). Empty when nothing is left.
std::string LanguageModuleBaseName(std::string_view moduleFileName);

// Loads a language module by the file name the settings give
// ("RESENG.DLL", "RESENG32.DLL", "RESDEU.DLL"): looks for
// lang/<NAME>.lng in the program's folder, then in the KAVEX_HOME folder.
// Answers the module, or null when no such file can be read (a
// missing file, a folder, an unreadable or an oversized file). The caller
// owns the module and frees it with FreeLanguageModule.
TLanguageModule* LoadLanguageModule(std::string_view moduleFileName);
// The full path of "lang/<fileName>" in the program's folder, else in the
// KAVEX_HOME folder; empty when neither holds the file.
std::string FindLanguageFile(std::string_view fileName);
// Loads a module from a given .lng file; null when it cannot be read.
TLanguageModule* LoadLanguageModuleFile(const std::string& path);
void FreeLanguageModule(TLanguageModule* module);

// The language resource module of the user interface, published at start-up;
// LoadStringById reads from it when the caller names no module.
extern TLanguageModule* CurrentLanguageModule;
// The identifier of the current user-interface language (1 = English), as the
// language table of the settings numbers it; handed to the outside servers.
extern int CurrentLanguageId;

// Loads the text of a string identifier from module, or from the current
// language module when module is null. When the module holds a non-empty
// text under id, text receives it and the result is its length (bytes of
// the narrow form, UTF-16 units of the wide one). Otherwise text receives
// "Unknown string <id>." and the result is 0.
int LoadStringById(const TLanguageModule* module, UINT id, std::string& text);
int LoadStringById(const TLanguageModule* module, UINT id, std::u16string& text);
