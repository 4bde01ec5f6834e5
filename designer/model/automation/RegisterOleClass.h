// Registration of one object-server class: a registration list of
// parameter values filled into the designer's registry templates, written
// as lines to a stream. The shell's server registration calls it for the
// application class and for each document template with a program
// identifier, and writes the lines into the classes root.
//
// Each line is "key" or "key = value", the key relative to the classes
// root, in the order of the templates. A template is written when every
// parameter it names has a value: one given by a list or by the routine, or
// its default. Values are the template's text with the parameters put in,
// blanks at both ends removed.
#pragma once

#include "platform/win/locale/Locale.h"

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

// One registration list: (parameter, value) pairs in their order.
using TRegList = std::vector<std::pair<std::string, std::string>>;

// The value of key in a list, or an empty text.
std::string RegListValue(const TRegList& list, const std::string& key);
// Sets the value of key (appended when missing).
void SetRegListValue(TRegList& list, const std::string& key, const std::string& value);

// The user-default and system-default language ids that the routine
// replaces by the actual ones.
constexpr LANGID LangUserDefault = 2048;
constexpr LANGID LangSystemDefault = 1024;
// The longest module file name the routine takes.
constexpr size_t MaxModulePathLength = 512;

// Registers one class: parameters from the tables, the language id (in
// upper-case hexadecimal), the module's file name as "path", the server
// context ("Local" when modulePath is the running program, else "Inproc"),
// then the values of defaults, of the class's list and of overrides, a later
// one winning. filter, when not null or empty, names the template numbers
// (1 to 56, separated by commas) that may be written; the others are left
// out. Answers the "docflags" value as a number (0 without one).
//
// Raises TXOwl, with nothing written, for a module path that is empty, over
// MaxModulePathLength characters or holds a control character, a list that
// names an unknown parameter, a value with a line break, or a filter that
// is not a list of template numbers; and when the stream fails.
int RegisterOleClass(const TRegList* regList, const std::string& modulePath, std::ostream& out, LANGID languageId,
                     const char* filter, const TRegList* defaults, const TRegList* overrides);

// The language parameter's text for a language id: upper-case hexadecimal,
// the user-default and system-default ids first replaced by the actual ones.
std::string OleLanguageText(LANGID languageId);

// One line that RegisterOleClass wrote, read back: false for a line that is
// not of its form.
struct TRegLine {
    std::string key;
    bool hasValue = false;
    std::string value;
};
bool ParseRegLine(const std::string& line, TRegLine& parsed);

// The path quoted for a command line: in double quotes, a double quote
// inside written as \" and backslashes in front of one doubled.
std::string QuoteCommandPath(const std::string& path);
