// The designer's command language: one command a line, a keyword (any
// letter case) and its arguments separated by commas (SET, SETDATABASE,
// SETTABLE and SETPRINTPARAM take their value after an equals sign). A word
// holding blanks, commas or equals signs is written between quote
// characters; two quote characters in a row stand for one.
//
// The word reader (TokenizeCommand) and the line parser (ParseCommand) only
// recognise and split: they touch no document and show no message. Problems
// come back as the kinds CommandSyntaxError, CommandBadValue and
// CommandBadDatabaseValue. A word longer than its field is never cut: a
// required word makes the line an error, an optional one is dropped.
// Docs: docs/command-files.md.
#pragma once

#include <cstdint>
#include <string>

// The command kinds (CommandRecord::Kind).
enum CommandKind : int32_t {
    CommandLabel = 1,             // LABEL, FILEOPEN
    CommandSet = 2,               // SET
    CommandPrint = 3,             // PRINT, FILEPRINT
    CommandQuit = 4,              // QUIT, FILEEXIT
    CommandReturn = 5,            // RETURN
    CommandPort = 6,              // PORT
    CommandClose = 7,             // FILECLOSE, LABELCLOSE
    CommandSyntaxError = 8,       // unknown keyword, missing or overlong word or separator
    CommandBadValue = 9,          // SET value or IMPORTLABEL target missing or overlong
    CommandMessageBox = 10,
    CommandDeleteFile = 11,
    CommandCreateFile = 12,
    CommandLogin = 13,
    CommandOemToAnsi = 14,
    CommandPrinter = 15,
    CommandPrintJobName = 16,
    CommandSessionStart = 17,
    CommandSessionPrint = 18,
    CommandSessionEnd = 19,
    CommandImportLabel = 20,
    CommandSetDatabase = 21,
    CommandSetTable = 22,
    CommandBadDatabaseValue = 23, // SETDATABASE or SETTABLE without a usable value
    CommandSetPrintParam = 24,
    CommandTextQualifier = 25,
    CommandExportLabel = 26,
    CommandUserName = 27,
    CommandWorkstation = 28,
    CommandParentPrintJobId = 29,
    CommandIgnoreError = 30,
    CommandClearVariableValues = 31,
    CommandNulInName = 32,        // a file name holding a NUL character (Text1: the name, the NUL as "\0")
};

// Longest line the parser reads (characters; the rest is ignored).
constexpr int CommandLineCapacity = 4300;
// Word capacities (characters including the terminator).
constexpr int CommandWordCapacity = 255;
constexpr int CommandLongWordCapacity = 260;   // PRINTER, PRINTJOBNAME
constexpr int CommandValueCapacity = 4096;     // SET value
// Longest file name (LABEL's file, PORT's target, DELETEFILE, CREATEFILE,
// both names of IMPORTLABEL): the longest path the file system takes, in
// bytes of its UTF-8 form.
constexpr int CommandNameLimit = 4095;
// "Not given" of SET's two numbers.
constexpr int32_t CommandNumberNotGiven = -9999;
// PRINT quantities spelled as words.
constexpr int32_t CommandQuantityUnlimited = -1;
constexpr int32_t CommandQuantityVariable = -2;

// One parsed line. File names (LABEL's file, PORT's target, DELETEFILE,
// CREATEFILE and both names of IMPORTLABEL) are UTF-8, the form the file
// system takes; the other texts are 8-bit (ANSI code page) except Value.
// Which fields a kind fills:
//   LABEL:        Text1 file name, Text2 printer name (empty when not given)
//   SET:          Text1 variable name, Value, Number1 step, Number2 labels
//                 per step (both CommandNumberNotGiven when not given)
//   PRINT, SESSIONPRINT: Number1 quantity, Number2 skip, Number3 copies,
//                 Number4 repeats
//   PORT:         Text1 port text ("target" or "target,second")
//   MESSAGEBOX:   Text1 text, Text2 caption
//   DELETEFILE, CREATEFILE, LOGIN, PRINTER, PRINTJOBNAME, USERNAME,
//   WORKSTATION, PARENTPRINTJOBID: Text1
//   OEMTOANSI, IGNOREERROR: On
//   IMPORTLABEL:  Text1 source, Text2 target, Number1 converter, Number2 flags
//   SETDATABASE, SETTABLE, SETPRINTPARAM: Text1 name, Text2 value
//   SETDATABASE/SETTABLE without value (23): Text1 name
//   EXPORTLABEL:  Text1 export name, Number1 index, On the second flag
struct CommandRecord {
    int32_t Kind = CommandSyntaxError;
    std::string Text1;
    std::string Text2;
    std::u16string Value;
    // A SET line's variable name whole, in any script (Text1 holds its
    // 8-bit form).
    std::u16string Name;
    int32_t Number1 = 0;
    int32_t Number2 = 0;
    int32_t Number3 = 0;
    int32_t Number4 = 0;
    bool On = false;
    // A syntax error because a file name is longer than CommandNameLimit.
    bool NameTooLong = false;
};

// The character enclosing quoted words; the double quote except while a SET
// value is read, when it is the text qualifier.
extern int32_t QuoteChar;
// The quote character of SET values, kept for the whole run of the program
// (TEXTQUALIFIER sets it, from the low 8 bits of its argument taken as a
// signed character, so a qualifier of 128 or above quotes nothing).
extern int32_t TextQualifierChar;

// Reads the word that begins at or after position of line (which ends at
// its first NUL character or its end): answers the position just after it,
// -1 when only blanks remain, -2 when it does not fit capacity (characters
// including the terminator; word then holds what was read). escapes: "\r",
// "\n" (either case) and "\\" are replaced; other pairs are kept whole.
int TokenizeCommand(const std::u16string& line, int position, std::u16string& word, int capacity, bool escapes);

// Parses one line; never fails (errors are kinds 8, 9, 23 and 32). A line
// ends at its first NUL character, except that a file name read up to it
// holds it: no file name can, so the line is CommandNulInName. Changes
// TextQualifierChar for TEXTQUALIFIER lines and nothing else.
CommandRecord ParseCommand(const std::u16string& line);

// The length of the value of a SET line, however long: the characters the
// word reader would make of it (escapes and doubled quote characters count
// as the one character they stand for), up to its closing quote character
// or, unquoted, its first blank, comma or equals sign. A value too long for
// its field (CommandValueCapacity) is measured with it, for the message that
// names its size. The value may run on over further pieces of the same line
// (a command file hands a line longer than its buffer over in pieces).
class TSetValueLength {
public:
    // Starts at the value of line; Found() is false when line is not a SET
    // line with an equals sign.
    explicit TSetValueLength(const std::u16string& line);
    bool Found() const { return Found_; }
    // Reads the next piece of the same line.
    void Add(const std::u16string& piece);
    // The characters of the value read so far.
    int64_t Length() const { return Count + (Pending == AfterBackslash ? 1 : 0); }
    // What the field's capacity is held against: the value's characters
    // when it is quoted; unquoted, the characters as written (an escape
    // pair counts two, a comma before the value one), as the word reader
    // counts them.
    int64_t Size() const { return Quoted ? Length() : Written; }

private:
    enum TPending { None, AfterBackslash, AfterQuote };
    void Take(char16_t c);

    bool Found_ = false;
    bool Started = false;  // past the blanks before the value
    bool Quoted = false;
    bool Ended = false;
    TPending Pending = None;
    int64_t Count = 0;
    int64_t Written = 0;
};
