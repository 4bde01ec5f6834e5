// Command files: text files with one line of the command language each
// (CommandLanguage.h). The encoding is decided by the first bytes: FF FE is
// UTF-16 little-endian, EF BB BF is UTF-8; a file without either mark is
// UTF-8 when all its bytes are UTF-8 (and some are beyond ASCII), else the
// ANSI code page.
// Lines end at a line feed; a carriage return before it (and, in UTF-16,
// anywhere) is dropped. A line longer than the line buffer is split into
// several lines, always between two characters. Empty lines, lines of only
// spaces and lines with a semicolon in the first column are skipped.
// Docs: docs/command-files.md.
#pragma once

#include <istream>
#include <string>

// Message of a command file that cannot be opened (its path as parameter).
constexpr int MessageCommandFileUnreadable = 1136;
// Longest line handed to the executor (characters); longer lines are split.
constexpr int CommandFileLineLimit = 4299;

// Reads the lines of one command file from a byte stream.
class TCommandFileReader {
public:
    enum TEncoding { Ansi, Utf8, Utf16 };

    // Looks at the first bytes of the stream to choose the encoding.
    explicit TCommandFileReader(std::istream& in);

    TEncoding GetEncoding() const { return Encoding; }
    // The next line (without its line end) and the number of the physical
    // line it starts on (from 1); false at the end of the file.
    bool Next(std::u16string& line, int& lineNumber);
    // Whether the line Next gave last is a piece of a longer line that the
    // next call goes on with.
    bool LineGoesOn() const { return GoesOn; }

private:
    bool NextBytes(std::string& bytes, bool& ended);
    bool NextWide(std::u16string& line, bool& ended);

    std::istream& In;
    TEncoding Encoding = Ansi;
    int PhysicalLine = 1;
    bool GoesOn = false;
    // The start of a character that did not fit the previous line.
    std::string Carry;
    std::u16string Carry16;
};

// True when a line is run: not empty, not only spaces, no ';' in column 1.
bool IsCommandFileLineRun(const std::u16string& line);
