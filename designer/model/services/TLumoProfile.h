// The designer's own reader of settings and definition files in INI form.
//
// Lookups go through one global cache: the first lookup in a file reads the
// whole file once and keeps its lines (comment lines left out); later lookups
// in the same file (its name compared case-sensitively) are answered from
// memory, and a lookup in the same section as the previous one does not
// search the section header again. Asking for another file drops the cache
// and loads that file; a file that changes on disk while it is cached is not
// read again. Nothing is ever written through this reader.
//
// Lookup rules, which differ from the platform's private-profile functions:
//  - the first section of a name counts; a later section of the same name is
//    never searched. A header must be the whole line: "[name]" compared
//    without regard to case, no blanks or comments around it;
//  - the first line of a key wins; key names compare without regard to
//    (ASCII) case and may be followed by blanks before the equals sign;
//  - a line whose first character after blanks is "[" ends the section;
//  - a line whose first character after blanks is ";" is a comment; a
//    semicolon after a value belongs to the value;
//  - the value starts after the first equals sign, leading blanks skipped;
//    one leading double quote is dropped, and then one closing double quote
//    after the trailing blanks have been removed;
//  - a value longer than the buffer is cut at size - 1 characters and kept
//    as it is: trailing blanks and a closing quote stay;
//  - no code-page conversion: values are narrow text as the file holds it.
#pragma once

#include <string>
#include <vector>

// Copies the value of key in section of file into buffer (at most size - 1
// characters, always terminated) and answers its length. When the file,
// section or key is missing, copies def (also at most size - 1 characters)
// instead. Answers 0 and copies nothing when size <= 0 (buffer untouched),
// or when file is null or empty or key is null (buffer emptied).
int ReadProfileString(const char* section, const char* key, const char* def, char* buffer, int size,
                      const char* file);

// The value as a decimal number: leading blanks skipped, an optional minus
// sign, then the digits up to the first other character ("12 mm" is 12,
// letters alone are 0). An empty or missing value gives def.
int ReadProfileInt(const char* section, const char* key, int def, const char* file);

// Forgets the cached file; the next lookup reads its file again.
void DropProfileCache();

// The key names of section in file as lookups see them: the keys of the
// first section of that name, up to the next line that begins with "[", in
// file order (a key that occurs twice is listed twice). Empty when the file
// or the section is missing. Readers of numbered entries ("Picture1",
// "Picture2" ...) use it to learn which entries a file really holds
// before they believe a count read from it.
std::vector<std::string> ReadProfileKeyNames(const char* section, const char* file);
// The names of the sections of file, in file order.
std::vector<std::string> ReadProfileSectionNames(const char* file);

// A section of an INI file, or of a text of "key=value" lines held in memory.
class TLumoProfile {
public:
    // A profile on section of file.
    TLumoProfile(const char* section, const char* file);

    // A profile on a text of "key=value" lines separated by CR LF: the text
    // is written, after the header line "[Buffer]", to a new temporary file
    // of the user's temporary folder (named "lpr" + 4 hex digits + ".tmp")
    // that is deleted with the profile. An empty text, or a temporary file
    // that cannot be made, gives a profile whose strings are empty and whose
    // integers are their defaults.
    static TLumoProfile TLumoProfileFromText(const char* text);
    static TLumoProfile TLumoProfileFromText(const std::string& text) { return TLumoProfileFromText(text.c_str()); }

    ~TLumoProfile();
    TLumoProfile(const TLumoProfile&) = delete;
    TLumoProfile& operator=(const TLumoProfile&) = delete;
    TLumoProfile(TLumoProfile&& other) noexcept;
    TLumoProfile& operator=(TLumoProfile&& other) noexcept;

    int GetInt(const char* key, int def);
    // Always true; the value (or def) is in buffer as ReadProfileString puts it.
    bool GetString(const char* key, char* buffer, int size, const char* def);
    // The value read through a buffer of 4096 characters.
    std::string GetStringValue(const char* key, const char* def);

    const std::string& GetSection() const { return section_; }
    // The file read; empty when a text profile could not make its file.
    const std::string& GetFileName() const { return file_; }
    bool IsTemporary() const { return temporary_; }

private:
    struct FromTextTag {};
    TLumoProfile(FromTextTag, const char* text);
    void Release();

    std::string section_;
    std::string file_;
    bool temporary_ = false;
};
