// The error-handler automation server through which the designer shows its
// messages: "LLog5.ErrorHandler" shows a message by its number with the
// error codes and details collected for it and reports the button pressed;
// "LLog5.SilentError" is the object that, handed to it, receives the message
// instead of the user (silent runs).
//
// Members of the error handler, by dispatch identifier:
//   201 Initialize(level I4, language id I4, help file BSTR) -> I4 0
//   203 ShowMessage(owner I4, number I4, parameter BSTR, details BSTR,
//                   silent object IDispatch or null, second object (unused),
//                   answer I4 by reference) -> I4 0
//   204 Reset() -> I4 0: forgets the error codes added so far
//   205 AddErrorCode(code I4, text BSTR) -> I4 0
//   206 SetMode(mode I4), no result
// Members of the silent-error object:
//   201 GetErrorNumber, property get -> I4
//   206 GetErrorText(text BSTR by reference, 1 I4), no result
//   207 GetErrorDetail(text BSTR by reference, 1 I4), no result
//
// The message: its text (the text of its number with the parameter's values
// in its places, or followed by the parameter on a line of its own), then the
// details, then one paragraph per error code: the code's text with its own
// text's values in its places, or followed by its own text on the next line. The buttons come from the message catalogue:
// a number it does not list has an OK button. Answers: 1 OK, 2 Cancel,
// 4 Yes, 8 No. Given a silent-error object, nothing is shown: the object
// records the number, the message text and the details with the code
// paragraphs, and the answer is the message's default button.
#pragma once

#include "platform/win/automation/Automation.h"
#include "platform/win/types/WinTypes.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

constexpr int LLOG_ANSWER_OK = 1;
constexpr int LLOG_ANSWER_CANCEL = 2;
constexpr int LLOG_ANSWER_YES = 4;
constexpr int LLOG_ANSWER_NO = 8;
// The answers of the missing-picture choice: keep the object with a
// placeholder, drop it, or browse for the file.
constexpr int LLOG_ANSWER_IGNORE = 64;
constexpr int LLOG_ANSWER_DISCARD = 128;
constexpr int LLOG_ANSWER_BROWSE = 256;
// The texts of those three buttons in the language module.
constexpr int32_t LLOG_CAPTION_IGNORE = 6533;
constexpr int32_t LLOG_CAPTION_DISCARD = 6534;
constexpr int32_t LLOG_CAPTION_BROWSE = 6535;

// The message catalogue's button sets: one line per message number,
//
//   ; comment (also "#")
//   1234=YESNO            buttons OK, OKCANCEL, YESNO, YESNOCANCEL or
//                         IGNOREDISCARDBROWSE (answers 64, 128, 256; the
//                         captions are texts 6533 to 6535 of the language)
//   1236=INFO             an OK button under the information icon (a
//                         message that tells of a success; the others
//                         carry the warning icon, a question's the
//                         question mark)
//   1235=YESNOCANCEL,NO   and, after a comma, the default answer
//                         (OK, CANCEL, YES, NO, IGNORE, DISCARD or BROWSE;
//                         the first button if absent)
//
// Letter case and blanks do not matter. Lines that do not follow this form
// are skipped and reported in Problems().
class TLLogCatalogue {
public:
    struct TButtons {
        UINT type = 0;       // MB_OK, MB_OKCANCEL, MB_YESNO or MB_YESNOCANCEL
        int defaultAnswer = LLOG_ANSWER_OK;
        // The ignore, discard and browse choice: three buttons with these
        // answers and captions in place of the type's.
        bool missingFileChoice = false;
        // OK under the information icon.
        bool information = false;
    };

    void Parse(std::string_view text);
    // Reads a catalogue file; false (and an empty catalogue) when it cannot
    // be read.
    bool Load(const std::string& path);

    // The buttons of a message; OK alone for a number that is not listed.
    TButtons Find(int32_t number) const;
    const std::vector<std::string>& Problems() const { return problems_; }

private:
    std::map<int32_t, TButtons> entries_;
    std::vector<std::string> problems_;
};

struct TLLogSettings {
    // The text of a message or error-code number in UTF-8; false when the
    // language has none. Asked at the time a message is shown.
    std::function<bool(int32_t number, std::string* utf8)> text;
    // The message catalogue file (read when the first message is shown);
    // empty or unreadable: every message has an OK button.
    std::string catalogueFile;
    // The caption of the message boxes.
    std::u16string caption = u"KavexDesigner";
};

// Enters both servers in the automation class table. Registering again
// replaces the settings for objects created afterwards.
void RegisterLLogServers(TLLogSettings settings);
void UnregisterLLogServers();

// The message text a server makes of a message: the text of the number with
// the parameter put in, the details and the error-code paragraphs.
//
// Places in a text take the values of the text that goes with it (the
// message's parameter, an error code's own text). When every line of that
// text has the form "Key=value", each line gives a value with its key;
// otherwise the whole text is one value without a key.
// - "{Key}" takes the value of that key (letter case ignored), or the text
//   taken whole;
// - %s, %d, %i and %u (also with "l") take the values in order, as printf
//   would take its arguments; %% is a percent sign.
// A message without a parameter takes the values of its details when they
// are such lines (and the details are then not repeated below it when every
// value found a place), or else those of its error codes' texts. A place
// without a value becomes empty ("{Key}" also drops the blank before it).
// A text without places is followed by its parameter or code text on a line
// of its own, as it stands, unless that only repeats the message. A code
// paragraph that reads the same as the message is left out too.
struct TLLogMessage {
    std::u16string text;     // the message with its parameter
    std::u16string details;  // the details, then the code paragraphs
};
// The values that fill the places of a text (keyedOnly: a text that is not
// made of "Key=value" lines gives none), and filling them: the result is the
// number of places found; allUsed (may be null) tells whether every value
// found a place.
struct TLLogValue {
    std::u16string key;  // empty for a text taken whole
    std::u16string value;
};
std::vector<TLLogValue> LLogPlaceholderValues(const std::u16string& detail, bool keyedOnly);
int FillLLogPlaceholders(std::u16string& text, const std::vector<TLLogValue>& values, bool* allUsed);

TLLogMessage ComposeLLogMessage(const TLLogSettings& settings, int32_t number, const std::u16string& parameter,
                                const std::u16string& details,
                                const std::vector<std::pair<int32_t, std::u16string>>& codes);
