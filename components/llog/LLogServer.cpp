/*
 * Composes numbered messages with their details and error-code paragraphs, and shows them in a
 * Windows message box or stores them in a silent-error object. RegisterLLogServers puts the
 * settings into one shared state; the handlers created from it share that state and its catalogue,
 * while each keeps its own list of error codes. A caller adds codes first and then calls
 * ShowMessage, which composes the text, looks up the buttons, obtains an answer and empties the
 * list. Composition splits a text into values, fills the places of the language text with them,
 * and appends what found no place.
 */
#include "components/llog/LLogServer.h"
#include "platform/util/TextUtil.h"

#include "platform/win/codepage/CodePage.h"
#include "platform/win/files/AtomicFile.h"
#include "platform/win/shell/MessageBox.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <mutex>

namespace {

const char* const ErrorHandlerProgId = "LLog5.ErrorHandler";
const char* const SilentErrorProgId = "LLog5.SilentError";

// A catalogue is a few kilobytes; a file far larger is not one.
constexpr size_t MaxCatalogueSize = 4 * 1024 * 1024;

// Accepts an optional minus sign and decimal digits only, with no plus sign or inner blanks. out
// is written only on success, so a refused text leaves the caller's value as it was.
bool ParseCatalogueNumber(std::string_view s, int32_t* out)
{
    // Eleven characters hold the longest 32-bit number, "-2147483648". The limit also keeps the
    // 64-bit sum below from overflowing before the range check.
    if (s.empty() || s.size() > 11)
        return false;
    bool negative = s[0] == '-';
    if (negative)
        s.remove_prefix(1);
    // A lone "-" has no digits left at this point and would otherwise be read as 0.
    if (s.empty())
        return false;
    int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    if (negative)
        v = -v;
    if (v < INT32_MIN || v > INT32_MAX)
        return false;
    *out = int32_t(v);
    return true;
}

// Cancel is also the answer for an id not listed here, including the 0 that MessageBoxW returns
// when it fails.
int AnswerOfButton(int id)
{
    switch (id) {
    case IDOK:
        return LLOG_ANSWER_OK;
    case IDYES:
        return LLOG_ANSWER_YES;
    case IDNO:
        return LLOG_ANSWER_NO;
    default:
        return LLOG_ANSWER_CANCEL;
    }
}

// The reverse of AnswerOfButton for the standard buttons. The ignore, discard and browse answers
// have no button here and would come out as IDOK; ShowChoice maps those with its own tables.
int ButtonOfAnswer(int answer)
{
    switch (answer) {
    case LLOG_ANSWER_YES:
        return IDYES;
    case LLOG_ANSWER_NO:
        return IDNO;
    case LLOG_ANSWER_CANCEL:
        return IDCANCEL;
    default:
        return IDOK;
    }
}

// What the registration gives the servers, with the catalogue read on the
// first message.
struct TServerState {
    TLLogSettings settings;
    std::once_flag loaded;
    TLLogCatalogue catalogue;

    const TLLogCatalogue& Catalogue()
    {
        // Reads the file once per registration, even when several threads ask together, so later
        // changes to the file are not noticed by this state. The result of Load is not needed: a
        // failed load leaves the catalogue empty, and Find then answers with an OK button.
        std::call_once(loaded, [this] {
            if (!settings.catalogueFile.empty())
                catalogue.Load(settings.catalogueFile);
        });
        return catalogue;
    }
};

// Argument checks: a call with the wrong arguments fails as it would on a
// real automation server.
void NeedCount(const std::vector<TAutoValue*>& args, size_t n)
{
    if (args.size() != n)
        throw TXAuto(DISP_E_BADPARAMCOUNT, "Wrong number of arguments");
    // The conversions below dereference their argument without a test, so null pointers have to be
    // refused here first.
    for (TAutoValue* a : args)
        if (!a)
            throw TXAuto(DISP_E_TYPEMISMATCH, "Missing argument");
}

// Converts without changing the argument. True becomes -1, the automation value of a true Boolean;
// an empty value is refused, unlike in Str.
int32_t I4(const TAutoValue* v)
{
    if (v->type == TAutoValue::I4)
        return v->i4;
    if (v->type == TAutoValue::Bool)
        return v->b ? -1 : 0;
    throw TXAuto(DISP_E_TYPEMISMATCH, "An integer argument was expected");
}

std::u16string Str(const TAutoValue* v)
{
    if (v->type == TAutoValue::BStr)
        return v->bstr;
    // An argument that was left empty counts as an empty text, so a caller may omit a parameter or
    // details without an error.
    if (v->type == TAutoValue::Empty)
        return std::u16string();
    throw TXAuto(DISP_E_TYPEMISMATCH, "A text argument was expected");
}

// Holds the outcome of a silent message. ShowMessage writes the three fields directly, each time
// replacing those of the message before, and the caller reads them back through Invoke.
class TLLogSilentError : public TAutoObject {
public:
    int32_t number = 0;
    std::u16string text;
    std::u16string detail;

    TAutoValue Invoke(int dispid, int kind, const std::vector<TAutoValue*>& args) override
    {
        switch (dispid) {
        case 201:  // GetErrorNumber
            if (!(kind & DISPATCH_PROPERTYGET))
                throw TXAuto(DISP_E_MEMBERNOTFOUND, "GetErrorNumber is a property");
            NeedCount(args, 0);
            return TAutoValue::FromI4(number);
        case 206:  // GetErrorText
        case 207:  // GetErrorDetail
            NeedCount(args, 2);
            // The number is checked for its type only; its value does not affect the result. Both
            // checks come before the write, so a failing call leaves the caller's text argument
            // unchanged.
            I4(args[1]);
            Str(args[0]);
            args[0]->type = TAutoValue::BStr;
            args[0]->bstr = dispid == 206 ? text : detail;
            return TAutoValue();
        default:
            throw TXAuto(DISP_E_MEMBERNOTFOUND, "Unknown member of LLog5.SilentError");
        }
    }
};

class TLLogErrorHandler : public TAutoObject {
public:
    explicit TLLogErrorHandler(std::shared_ptr<TServerState> state) : state_(std::move(state)) {}

    TAutoValue Invoke(int dispid, int, const std::vector<TAutoValue*>& args) override
    {
        switch (dispid) {
        case 201:  // Initialize
            NeedCount(args, 3);
            level_ = I4(args[0]);
            languageId_ = I4(args[1]);
            helpFile_ = Str(args[2]);
            return TAutoValue::FromI4(0);
        case 203:
            return TAutoValue::FromI4(ShowMessage(args));
        case 204:  // Reset
            NeedCount(args, 0);
            codes_.clear();
            return TAutoValue::FromI4(0);
        case 205:  // AddErrorCode
            NeedCount(args, 2);
            // Codes gather in the order added, duplicates included, and become paragraphs in that
            // order. Both conversions run before the entry is made, so a wrong type leaves the
            // list as it was.
            codes_.emplace_back(I4(args[0]), Str(args[1]));
            return TAutoValue::FromI4(0);
        case 206:  // SetMode
            NeedCount(args, 1);
            mode_ = I4(args[0]);
            return TAutoValue();
        default:
            throw TXAuto(DISP_E_MEMBERNOTFOUND, "Unknown member of LLog5.ErrorHandler");
        }
    }

private:
    // Checks the arguments, composes the message, then takes the answer from the silent object's
    // path, the picture choice or a standard box. The checks come first, so a call with wrong
    // arguments shows nothing, leaves the answer alone and keeps the collected codes for another
    // attempt.
    int ShowMessage(const std::vector<TAutoValue*>& args)
    {
        NeedCount(args, 7);
        int32_t owner = I4(args[0]);
        int32_t number = I4(args[1]);
        std::u16string parameter = Str(args[2]);
        std::u16string details = Str(args[3]);
        std::shared_ptr<TLLogSilentError> silent;
        // A null object and an empty argument both leave silent unset, which means the box is
        // shown. An object of another class is an error, because its fields could not receive the
        // message.
        if (args[4]->type == TAutoValue::Dispatch && args[4]->dispatch) {
            silent = std::dynamic_pointer_cast<TLLogSilentError>(args[4]->dispatch);
            if (!silent)
                throw TXAuto(DISP_E_TYPEMISMATCH, "The silent-error object is not an LLog5.SilentError");
        } else if (args[4]->type != TAutoValue::Dispatch && args[4]->type != TAutoValue::Empty) {
            throw TXAuto(DISP_E_TYPEMISMATCH, "An object argument was expected");
        }
        TAutoValue* answer = args[6];
        // An answer argument that is still empty is accepted, since its type is set together with
        // the value at the end.
        if (answer->type != TAutoValue::I4 && answer->type != TAutoValue::Empty)
            throw TXAuto(DISP_E_TYPEMISMATCH, "The answer must be an integer");

        TLLogMessage m = ComposeLLogMessage(state_->settings, number, parameter, details, codes_);
        TLLogCatalogue::TButtons buttons = state_->Catalogue().Find(number);
        int result;
        // Without a user the catalogue's default answer stands in for the button pressed. The
        // details already include the code paragraphs at this point.
        if (silent) {
            silent->number = number;
            silent->text = m.text;
            silent->detail = m.details;
            result = buttons.defaultAnswer;
        } else if (buttons.missingFileChoice) {
            result = ShowChoice(owner, buttons, m);
        } else {
            std::vector<int> ids = MessageBoxButtons(buttons.type);
            // Windows encodes the default button in bits 8 to 11: 0 for the first, 0x100 for the
            // second, 0x200 for the third. The button's index shifted by 8 gives that flag, so a
            // default No at index 1 becomes 0x100. If no button matches, the first one stays the
            // default.
            UINT def = 0;
            for (size_t i = 0; i < ids.size(); ++i)
                if (ids[i] == ButtonOfAnswer(buttons.defaultAnswer))
                    def = UINT(i) << 8;
            // A yes-or-no question takes the question mark before the information flag is looked
            // at; OK and OK/Cancel boxes without that flag get the warning icon.
            UINT icon = (buttons.type == MB_YESNO || buttons.type == MB_YESNOCANCEL) ? MB_ICONQUESTION
                        : buttons.information                                        ? MB_ICONINFORMATION
                                                                                     : MB_ICONEXCLAMATION;
            std::u16string shown = m.text;
            if (!m.details.empty())
                shown += u"\n\n" + m.details;
            int id = MessageBoxW(LongToHwnd(owner), shown.c_str(), state_->settings.caption.c_str(),
                                 buttons.type | icon | def);
            result = AnswerOfButton(id);
        }
        answer->type = TAutoValue::I4;
        answer->i4 = result;
        // The codes belong to one message only; left in place, they would appear again under the
        // next one. An exception thrown earlier skips this line and keeps them.
        codes_.clear();
        return 0;
    }

    // The ignore, discard and browse choice, on the three buttons of an
    // abort, retry and ignore box captioned from the language.
    int ShowChoice(int32_t owner, const TLLogCatalogue::TButtons& buttons, const TLLogMessage& m)
    {
        // The three tables run in parallel: index i is one button, with its answer, its caption
        // text and the id Windows returns for it. The first button therefore returns IDABORT and
        // means ignore (64). Reordering one table requires the same change in the others.
        static const int answers[] = {LLOG_ANSWER_IGNORE, LLOG_ANSWER_DISCARD, LLOG_ANSWER_BROWSE};
        static const int32_t captionIds[] = {LLOG_CAPTION_IGNORE, LLOG_CAPTION_DISCARD, LLOG_CAPTION_BROWSE};
        static const int ids[] = {IDABORT, IDRETRY, IDIGNORE};
        std::vector<std::u16string> captions;
        UINT def = 0;
        for (int i = 0; i < 3; ++i) {
            std::string utf8;
            // The text function may be unset, and calling an empty std::function throws, so it is
            // tested first. A caption the language does not have is passed as an empty string,
            // which keeps the later captions at their own index.
            captions.push_back(state_->settings.text && state_->settings.text(captionIds[i], &utf8)
                                   ? Utf8ToWide(utf8)
                                   : std::u16string());
            if (answers[i] == buttons.defaultAnswer)
                def = UINT(i) << 8;
        }
        std::u16string shown = m.text;
        if (!m.details.empty())
            shown += u"\n\n" + m.details;
        const int id = MessageBoxCaptioned(LongToHwnd(owner), shown.c_str(), state_->settings.caption.c_str(),
                                           MB_ABORTRETRYIGNORE | MB_ICONEXCLAMATION | def, captions);
        for (int i = 0; i < 3; ++i)
            if (id == ids[i])
                return answers[i];
        // Reached when the box returns none of the three ids; the caller then gets the catalogue's
        // default instead of an answer that was not offered.
        return buttons.defaultAnswer;
    }

    std::shared_ptr<TServerState> state_;
    int32_t level_ = 0;
    int32_t languageId_ = 0;
    std::u16string helpFile_;
    int32_t mode_ = 0;
    std::vector<std::pair<int32_t, std::u16string>> codes_;
};

// An empty text counts as not found, so the callers fall back to "Message n." or "Error n." rather
// than showing a blank. found is written on every call.
std::u16string TextOf(const TLLogSettings& settings, int32_t number, bool* found)
{
    std::string utf8;
    *found = settings.text && settings.text(number, &utf8) && !utf8.empty();
    return *found ? Utf8ToWide(utf8) : std::u16string();
}

} // namespace

// Adds to the entries already present and does not clear them; Load does that. When a number
// occurs twice, the later valid line wins. A faulty line is recorded and skipped, leaving any
// earlier entry for its number in force. For example, "1235=YESNOCANCEL,NO" gives number 1235, set
// "YESNOCANCEL" and default "NO", stored as answer 8.
void TLLogCatalogue::Parse(std::string_view text)
{
    int lineNo = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = textutil::TrimSpace(text.substr(pos, end - pos));
        // For a last line without a line feed, end is the text's size, so this moves pos past it
        // and ends the loop.
        pos = end + 1;
        // Counted before blank lines and comments are skipped, so that the reported numbers match
        // the lines of the file.
        ++lineNo;
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        auto problem = [&](const char* what) {
            problems_.push_back("line " + std::to_string(lineNo) + ": " + what);
        };
        size_t eq = line.find('=');
        int32_t number = 0;
        if (eq == std::string_view::npos || !ParseCatalogueNumber(textutil::TrimSpace(line.substr(0, eq)), &number)) {
            problem("expected number=buttons");
            continue;
        }
        std::string_view rest = line.substr(eq + 1);
        size_t comma = rest.find(',');
        // Without a comma, comma is npos and substr takes the whole rest as the button set.
        std::string set = textutil::AsciiUpper(textutil::TrimSpace(rest.substr(0, comma)));
        TButtons b;
        if (set == "OK")
            b.type = MB_OK;
        else if (set == "INFO") {
            b.type = MB_OK;
            b.information = true;
        }
        else if (set == "OKCANCEL")
            b.type = MB_OKCANCEL;
        else if (set == "YESNO")
            b.type = MB_YESNO;
        else if (set == "YESNOCANCEL")
            b.type = MB_YESNOCANCEL;
        else if (set == "IGNOREDISCARDBROWSE") {
            b.type = MB_ABORTRETRYIGNORE;
            b.missingFileChoice = true;
            b.defaultAnswer = LLOG_ANSWER_IGNORE;
            if (comma != std::string_view::npos) {
                std::string def = textutil::AsciiUpper(textutil::TrimSpace(rest.substr(comma + 1)));
                if (def == "DISCARD")
                    b.defaultAnswer = LLOG_ANSWER_DISCARD;
                else if (def == "BROWSE")
                    b.defaultAnswer = LLOG_ANSWER_BROWSE;
                else if (def != "IGNORE") {
                    problem("the default answer is not one of the buttons");
                    continue;
                }
            }
            // Stored here because the shared code below works with standard button ids, and
            // AnswerOfButton would turn this choice's buttons into Cancel.
            entries_[number] = b;
            continue;
        } else {
            problem("unknown button set");
            continue;
        }
        // The default of TButtons is OK, an answer that a yes-or-no box does not offer, so the
        // first button of the set replaces it before an explicit default is looked at.
        b.defaultAnswer = AnswerOfButton(MessageBoxButtons(b.type)[0]);
        if (comma != std::string_view::npos) {
            std::string def = textutil::AsciiUpper(textutil::TrimSpace(rest.substr(comma + 1)));
            // An unknown word, or nothing after the comma, gives 0, which is no button id. It then
            // fails the check below in the same way as a known button missing from the set, such
            // as "YESNO,CANCEL".
            int id = def == "OK" ? IDOK : def == "CANCEL" ? IDCANCEL : def == "YES" ? IDYES : def == "NO" ? IDNO : 0;
            bool offered = false;
            for (int x : MessageBoxButtons(b.type))
                offered = offered || x == id;
            if (!offered) {
                problem("the default answer is not one of the buttons");
                continue;
            }
            b.defaultAnswer = AnswerOfButton(id);
        }
        entries_[number] = b;
    }
}

// Clears the earlier content first, so a failed load leaves no old entries behind. Faulty lines do
// not make the load fail; they are listed in Problems() while the other lines take effect.
bool TLLogCatalogue::Load(const std::string& path)
{
    entries_.clear();
    problems_.clear();
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    std::string bytes;
    // The size is tested before reading, to avoid pulling a huge file into memory, and again on
    // the bytes read, since the file can grow in between.
    if (ec || size > MaxCatalogueSize || !ReadWholeFile(path, &bytes) || bytes.size() > MaxCatalogueSize)
        return false;
    Parse(bytes);
    return true;
}

TLLogCatalogue::TButtons TLLogCatalogue::Find(int32_t number) const
{
    auto it = entries_.find(number);
    return it == entries_.end() ? TButtons() : it->second;
}

namespace {

// Keys consist of ASCII letters, digits and underscores and start with a letter. Key=value lines
// and "{Key}" places both use this rule, so a key accepted in one can be written in the other.
bool IsKeyChar(char16_t c, bool first)
{
    const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    return letter || (!first && ((c >= u'0' && c <= u'9') || c == u'_'));
}

// Folds only the letters a to z, which is enough for the characters IsKeyChar admits and does not
// depend on the locale.
bool SameKey(const std::u16string& a, const std::u16string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'a' && x <= u'z')
            x = char16_t(x - 32);
        if (y >= u'a' && y <= u'z')
            y = char16_t(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

// Splits the text into lines, drops empty ones and a trailing carriage return, and then decides
// for the text as a whole. "File=a.png" and "Size=3" on two lines give two keyed values; one
// further line without a key turns everything into a single value with its line breaks kept.
std::vector<TLLogValue> LLogPlaceholderValues(const std::u16string& detail, bool keyedOnly)
{
    std::vector<std::u16string> lines;
    size_t pos = 0;
    while (pos <= detail.size()) {
        size_t end = detail.find(u'\n', pos);
        if (end == std::u16string::npos)
            end = detail.size();
        std::u16string line = detail.substr(pos, end - pos);
        if (!line.empty() && line.back() == u'\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(std::move(line));
        pos = end + 1;
    }
    auto isKeyed = [](const std::u16string& line) {
        const size_t eq = line.find(u'=');
        // A line starting with "=" has no key. A blank before the "=" also disqualifies a line,
        // because the blank is not a key character.
        if (eq == 0 || eq == std::u16string::npos)
            return false;
        for (size_t i = 0; i < eq; ++i)
            if (!IsKeyChar(line[i], i == 0))
                return false;
        return true;
    };
    std::vector<TLLogValue> values;
    if (lines.empty() || !std::all_of(lines.begin(), lines.end(), isKeyed)) {
        if (!keyedOnly && !detail.empty())
            values.push_back(TLLogValue{std::u16string(), detail});
        return values;
    }
    for (const std::u16string& line : lines) {
        const size_t eq = line.find(u'=');
        // Only the first "=" separates, so "Path=a=b" gives the value "a=b". The value may be
        // empty.
        values.push_back(TLLogValue{line.substr(0, eq), line.substr(eq + 1)});
    }
    return values;
}

// Builds the result in a separate string, so inserted values are not scanned again and a "%s" or
// "{Key}" inside a value stays as it is. Places are counted even when no value is left for them,
// which lets callers tell a text without places from one with unfilled places.
int FillLLogPlaceholders(std::u16string& text, const std::vector<TLLogValue>& values, bool* allUsed)
{
    std::vector<bool> used(values.size(), false);
    std::u16string out;
    int places = 0;
    size_t next = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'%' && i + 1 < text.size()) {
            if (text[i + 1] == u'%') {
                out += u'%';
                ++i;
                continue;
            }
            size_t k = i + 1;
            // Skips the "l" of "%ld". Whatever does not end in one of the four conversions falls
            // through, and its percent sign is copied as ordinary text.
            if (text[k] == u'l' && k + 1 < text.size())
                ++k;
            const char16_t conversion = text[k];
            if (conversion == u's' || conversion == u'd' || conversion == u'i' || conversion == u'u') {
                // The next value in order.
                if (next < values.size()) {
                    out += values[next].value;
                    used[next] = true;
                }
                // Only the percent places advance next; keyed places look through all values and
                // leave it alone. With File=a.png as the only value, "{File} %s" therefore shows
                // a.png twice. Past the last value, next keeps growing and the place stays empty.
                ++next;
                ++places;
                i = k;
                continue;
            }
        } else if (c == u'{') {
            size_t k = i + 1;
            while (k < text.size() && IsKeyChar(text[k], k == i + 1))
                ++k;
            // Needs at least one key character and a closing brace. Anything else, such as "{}" or
            // an unclosed brace, is copied as it stands.
            if (k > i + 1 && k < text.size() && text[k] == u'}') {
                // The value of that key; a text taken whole fills any key. A
                // place left without a value takes the blank before it along.
                const std::u16string key = text.substr(i + 1, k - i - 1);
                bool filled = false;
                // The first match wins when a key occurs twice; the second value then stays unused
                // unless a percent place takes it, and allUsed reports that.
                for (size_t v = 0; v < values.size() && !filled; ++v)
                    if (SameKey(values[v].key, key) || values[v].key.empty()) {
                        out += values[v].value;
                        used[v] = true;
                        filled = true;
                    }
                if (!filled && !out.empty() && out.back() == u' ')
                    out.pop_back();
                ++places;
                i = k;
                continue;
            }
        }
        out += c;
    }
    text = std::move(out);
    // With no values at all this gives true, so a caller has to know separately whether there were
    // any, as ComposeLLogMessage does with fromDetails.
    if (allUsed)
        *allUsed = std::all_of(used.begin(), used.end(), [](bool u) { return u; });
    return places;
}

// Works only on its arguments and shows nothing, so silent and visible messages get the same text.
// With the text "Cannot open {File}.", no parameter and the details "File=a.png", the message
// becomes "Cannot open a.png." and the details are left empty. A further line "Line=3" would find
// no place, and both detail lines would be kept.
TLLogMessage ComposeLLogMessage(const TLLogSettings& settings, int32_t number, const std::u16string& parameter,
                                const std::u16string& details,
                                const std::vector<std::pair<int32_t, std::u16string>>& codes)
{
    TLLogMessage m;
    bool found = false;
    m.text = TextOf(settings, number, &found);
    if (!found)
        m.text = Utf8ToWide("Message " + std::to_string(number) + ".");
    // The values for the message's places: its parameter; without one, the
    // details or else the error codes' own texts, when made of "Key=value"
    // lines.
    std::vector<TLLogValue> values = LLogPlaceholderValues(parameter, false);
    bool fromDetails = false;
    if (parameter.empty()) {
        // Only keyed lines are accepted from the details and codes; free text there would
        // otherwise fill the message's places as one whole value.
        values = LLogPlaceholderValues(details, true);
        fromDetails = !values.empty();
        if (!fromDetails)
            for (const auto& code : codes) {
                const std::vector<TLLogValue> more = LLogPlaceholderValues(code.second, true);
                values.insert(values.end(), more.begin(), more.end());
            }
    }
    bool allUsed = false;
    const int places = FillLLogPlaceholders(m.text, values, &allUsed);
    // A parameter with no place in the text follows it on a line of its own
    // (unless it only repeats the text, as an error's own text does); details
    // whose every value found a place are not repeated.
    if (places == 0 && !parameter.empty() && parameter != m.text)
        m.text += u"\n" + parameter;
    m.details = fromDetails && allUsed ? std::u16string() : details;
    // The message text is final before this loop, so each paragraph is compared with what the user
    // will read. A code 5 without a language text and with the own text "Disk full" gives "Error
    // 5." followed by "Disk full" on the next line.
    for (const auto& [code, detail] : codes) {
        std::u16string codeText = TextOf(settings, code, &found);
        if (!found)
            codeText = Utf8ToWide("Error " + std::to_string(code) + ".");
        // A code text with places takes the values of its own text;
        // otherwise that text follows it. A paragraph that would only repeat
        // the message is left out.
        const bool filled = FillLLogPlaceholders(codeText, LLogPlaceholderValues(detail, false), nullptr) > 0;
        // Only a code text with places is dropped as a repetition. One without places is kept,
        // because its own text still has to follow it.
        if (filled && codeText == m.text)
            continue;
        if (!m.details.empty())
            m.details += u"\n";
        m.details += codeText;
        if (!filled && !detail.empty())
            m.details += u"\n" + detail;
    }
    return m;
}

// The factory and each handler share ownership of the state, so handlers that already exist keep
// their settings and catalogue after another registration or after UnregisterLLogServers. The
// silent-error object needs no settings and gets no state.
void RegisterLLogServers(TLLogSettings settings)
{
    auto state = std::make_shared<TServerState>();
    state->settings = std::move(settings);
    RegisterAutoClass(ErrorHandlerProgId, [state] { return std::make_shared<TLLogErrorHandler>(state); });
    RegisterAutoClass(SilentErrorProgId, [] { return std::make_shared<TLLogSilentError>(); });
}

void UnregisterLLogServers()
{
    UnregisterAutoClass(ErrorHandlerProgId);
    UnregisterAutoClass(SilentErrorProgId);
}
