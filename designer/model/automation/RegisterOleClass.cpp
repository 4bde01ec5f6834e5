/*
 * Turns the parameters of one object-server class into registry lines by filling numbered
 * templates, leaving out a template when a parameter it names has no value. Templates holds the
 * texts; Parameters holds the accepted names, their defaults and the extra templates they guard.
 * RegisterOleClass layers defaults, computed values and three lists into one map, tests the
 * templates against it and sends the finished lines to the stream in one go, so that its checks on
 * the input fail before anything is written. ParseRegLine takes such a line apart again.
 */
#include "designer/model/automation/RegisterOleClass.h"

#include "platform/framework/TXOwl.h"
#include "platform/win/folders/Folders.h"
#include "platform/win/locale/Locale.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>

namespace {

constexpr int TemplateCount = 56;

// The registry templates, numbered from 1: key, and value or null.
// Parameters are written in braces.
struct TTemplate {
    std::string key;
    // Without a value the line is the bare key, which differs from a value that is an empty text.
    std::optional<std::string> value;
};

const std::vector<TTemplate>& Templates()
{
    // Built on the first call and shared afterwards. The position in this table, counted from 1,
    // is the number that filters and alsoNames use, so a template put in the middle shifts the
    // ones after it and the numbers in Parameters must follow.
    static const std::vector<TTemplate> table = [] {
        std::vector<TTemplate> t;
        auto add = [&t](std::string key, std::optional<std::string> value = std::nullopt) {
            t.push_back({std::move(key), std::move(value)});
        };
        add("CLSID\\{clsid}\\{serverctx}Server32", "{debugger} {path} {cmdline}{extraopt}");
        add("CLSID\\{clsid}\\ProgID", "{progid}");
        add("CLSID\\{clsid}", "{description}");
        add("CLSID\\{clsid}\\DefaultIcon", "{path},{iconindex}");
        add("CLSID\\{clsid}\\InprocHandler32", "{handler}");
        add("{progid}\\CLSID", "{clsid}");
        add("{progid}", "{description}");
        // These eight take the numbers 8 to 15, the next two loops 16 to 23 and 24 to 31. A verb
        // or format without a value drops just its own line.
        for (int n = 0; n < 8; ++n)
            add("{progid}\\protocol\\StdFileEditing\\verb\\" + std::to_string(n), "{verb" + std::to_string(n) + "}");
        for (int n = 0; n < 8; ++n)
            add("CLSID\\{clsid}\\Verb\\" + std::to_string(n),
                "{verb" + std::to_string(n) + "},{verb" + std::to_string(n) + "opt}");
        for (int n = 0; n < 8; ++n)
            add("CLSID\\{clsid}\\DataFormats\\GetSet\\" + std::to_string(n), "{format" + std::to_string(n) + "}");
        add("CLSID\\{clsid}\\MiscStatus", "{aspectall}");
        add("CLSID\\{clsid}\\MiscStatus\\1", "{aspectcontent}");
        add("CLSID\\{clsid}\\MiscStatus\\2", "{aspectthumbnail}");
        add("CLSID\\{clsid}\\MiscStatus\\4", "{aspecticon}");
        add("CLSID\\{clsid}\\MiscStatus\\8", "{aspectdocprint}");
        add("CLSID\\{clsid}\\AuxUserType\\2", "{menuname}");
        add("CLSID\\{clsid}\\AuxUserType\\3", "{appname}");
        // The text names nothing but the class identifier, which would be enough to write it for
        // any class. The parameter "insertable" therefore claims this template, number 39, through
        // alsoNames.
        add("CLSID\\{clsid}\\Insertable");
        add("{permid}", "{permname}");
        add("{permid}\\CLSID", "{clsid}");
        add("{permid}\\CurVer", "{progid}");
        add("CLSID\\{clsid}\\VersionIndependentProgID", "{permid}");
        add("CLSID\\{clsid}\\Version", "{version}");
        add("CLSID\\{clsid}\\DataFormats\\DefaultFile", "{filefmt}");
        add("CLSID\\{clsid}\\Ole1Class", "{progid}");
        add(".{extension}", "{progid}");
        // "%1" is not in braces, so Fill copies it through to the registry as it stands.
        add("{progid}\\Shell\\Print\\Command", "{quotedpath} -p \"%1\"");
        add("{progid}\\Shell\\Open\\Command", "{quotedpath} \"%1\"");
        add("{progid}\\protocol\\StdFileEditing\\server", "{debugger} {path}{extraopt}");
        add("{progid}\\Insertable");
        add("CLSID\\{clsid}\\Control");
        add("CLSID\\{clsid}\\ToolBoxBitmap32", "{path},{toolbmpindex}");
        add("{progid}\\Shell\\Open\\ddeexec", "%1");
        add("{progid}\\Shell\\Open\\ddeexec\\application", "{ddeapp}");
        add("{progid}\\Shell\\Open\\ddeexec\\topic", "Open");
        return t;
    }();
    return table;
}

// A parameter: its default, and the templates it names beyond those whose
// text holds it.
struct TParameter {
    std::optional<std::string> defaultValue;
    // Numbers count from 1, as in filters. They make a template wait for this parameter even
    // though its text does not hold the name.
    std::vector<int> alsoNames;
};

const std::map<std::string, TParameter>& Parameters()
{
    static const std::map<std::string, TParameter> table = [] {
        std::map<std::string, TParameter> p;
        auto add = [&p](const std::string& name, std::optional<std::string> value = std::nullopt,
                        std::vector<int> also = {}) { p[name] = TParameter{std::move(value), std::move(also)}; };
        // A parameter added without a default has no value until a list or RegisterOleClass gives
        // one, and until then it holds back the templates that name it. An empty default, as for
        // "cmdline", does count as a value.
        add("clsid");
        add("progid");
        // Only insertable classes get the insertable keys and the keys of
        // the old embedding protocol.
        add("insertable", std::nullopt, {39, 46, 50, 51});
        add("control", std::nullopt, {52, 53});
        add("usage", "1");
        add("description");
        add("handler", "ole32.dll");
        add("serverctx");
        add("path");
        add("cmdline", "");
        add("debugger", "");
        add("permid");
        add("permname");
        add("iconindex", "0");
        add("toolbmpindex", "1");
        add("menuname", "");
        add("appname");
        for (int n = 0; n <= 8; ++n) {
            add("verb" + std::to_string(n));
            add("verb" + std::to_string(n) + "opt", "0,2");
            add("format" + std::to_string(n));
        }
        add("filefmt");
        add("aspectall", "0");
        add("aspectcontent");
        add("aspectthumbnail");
        add("aspecticon");
        add("aspectdocprint");
        // The shell's commands and DDE keys belong to a registered file
        // extension.
        add("extension", std::nullopt, {48, 49, 54, 55, 56});
        add("version");
        add("helpdir");
        add("typehelp");
        add("language");
        add("docflags", "0");
        add("directory");
        add("docfilter");
        add("debugclsid");
        add("extraopt", "");
        add("debugprogid");
        add("debugdesc");
        add("ddeparam");
        add("ddeapp", std::nullopt, {54, 56});
        add("ddeopen");
        return p;
    }();
    return table;
}

// The names in braces of a template text.
void CollectNames(const std::string& text, std::set<std::string>& names)
{
    // A brace that is never closed ends the search. A name used twice is kept once: template 16
    // yields "verb0" and "verb0opt".
    size_t at = 0;
    while ((at = text.find('{', at)) != std::string::npos) {
        const size_t end = text.find('}', at);
        if (end == std::string::npos)
            break;
        names.insert(text.substr(at + 1, end - at - 1));
        at = end + 1;
    }
}

// Puts the values in place of the names in braces and copies the rest. A name missing from values
// makes at() throw, so a template must be found complete before it is filled. An inserted value is
// not searched for braces itself, which lets a class identifier keep its own.
std::string Fill(const std::string& text, const std::map<std::string, std::string>& values)
{
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t open = text.find('{', at);
        if (open == std::string::npos) {
            out.append(text, at, std::string::npos);
            break;
        }
        const size_t close = text.find('}', open);
        out.append(text, at, open - at);
        out += values.at(text.substr(open + 1, close - open - 1));
        at = close + 1;
    }
    return out;
}

// Removes spaces at both ends, but no tabs. With an empty "debugger", "cmdline" and "extraopt",
// template 1 fills to a path with a space on either side, and this leaves the path alone.
std::string TrimmedText(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A line break inside a value would split one registry line into two, so both the writer and the
// reader refuse it.
bool HasLineBreak(const std::string& text)
{
    return text.find_first_of("\r\n") != std::string::npos;
}

// The template numbers a filter lets through; all when it is null or empty.
std::set<int> FilterTemplates(const char* filter)
{
    std::set<int> allowed;
    if (!filter || !*filter) {
        for (int n = 1; n <= TemplateCount; ++n)
            allowed.insert(n);
        return allowed;
    }
    const std::string text = filter;
    // getline gives no item after a last comma, so "3,7," would pass as "3,7" if it were not
    // refused here. An empty item in the middle, as in "3,,7", is caught in the loop.
    if (text.back() == ',')
        throw TXOwl("Registration filter \"" + text + "\" is not a list of template numbers");
    std::stringstream list(text);
    std::string item;
    while (std::getline(list, item, ',')) {
        item = TrimmedText(item);
        char* end = nullptr;
        // The item must be a number to its end: " 7 " gives 7, while "7x", "0" and "57" are
        // refused. A number too large for long is clamped by strtol and fails the range test.
        const long n = std::strtol(item.c_str(), &end, 10);
        if (item.empty() || *end || n < 1 || n > TemplateCount)
            throw TXOwl("Registration filter \"" + std::string(filter) + "\" is not a list of template numbers");
        allowed.insert(int(n));
    }
    return allowed;
}

// Lays one list over the values gathered so far; a name given twice in a list ends with its later
// value. A null list changes nothing. An unknown name is refused, so that a misspelt parameter
// does not silently leave its templates out.
void Apply(const TRegList* list, std::map<std::string, std::string>& values)
{
    if (!list)
        return;
    for (const auto& [name, value] : *list) {
        if (!Parameters().count(name))
            throw TXOwl("Registration parameter \"" + name + "\" is unknown");
        if (HasLineBreak(value))
            throw TXOwl("Registration parameter \"" + name + "\" holds a line break");
        values[name] = value;
    }
}

} // namespace

// Takes the first pair of that name. An empty answer can mean a missing key or an empty value.
std::string RegListValue(const TRegList& list, const std::string& key)
{
    for (const auto& [name, value] : list)
        if (name == key)
            return value;
    return {};
}

// Changes the first pair of that name in place, so the order of the list stays as it was.
void SetRegListValue(TRegList& list, const std::string& key, const std::string& value)
{
    for (auto& entry : list)
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    list.emplace_back(key, value);
}

std::string QuoteCommandPath(const std::string& path)
{
    // Backslashes are held back until the next character shows what they stand before. In front of
    // a plain character they are copied as they are; one backslash before a double quote becomes 1
    // * 2 + 1 = 3, so the reader sees a literal backslash and a literal quote. A path ending in
    // one backslash ends in two, which keeps the closing quote a real one.
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : path) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            out.append(backslashes * 2 + 1, '\\');
        } else {
            out.append(backslashes, '\\');
        }
        backslashes = 0;
        out += c;
    }
    // Backslashes before the closing quote are doubled.
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

// For example 1033 gives "409", with no leading zeros or prefix.
std::string OleLanguageText(LANGID languageId)
{
    LANGID language = languageId;
    if (language == LangUserDefault)
        language = GetUserDefaultLangID();
    else if (language == LangSystemDefault)
        language = GetSystemDefaultLangID();
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", unsigned(language));
    return hex;
}

int RegisterOleClass(const TRegList* regList, const std::string& modulePath, std::ostream& out, LANGID languageId,
                     const char* filter, const TRegList* defaults, const TRegList* overrides)
{
    // The symbol table: every parameter with a default has its value.
    std::map<std::string, std::string> values;
    // Parameters without a default stay out of the map, because being in it is what the
    // completeness test below asks for.
    for (const auto& [name, parameter] : Parameters())
        if (parameter.defaultValue)
            values[name] = *parameter.defaultValue;
    // Read before any output, so a bad filter is refused with nothing written.
    const std::set<int> allowed = FilterTemplates(filter);

    values["language"] = OleLanguageText(languageId);

    // The module's file name, refused rather than cut.
    if (modulePath.empty() || modulePath.size() > MaxModulePathLength)
        throw TXOwl("The program's file name is empty or longer than " + std::to_string(MaxModulePathLength) +
                    " characters: it cannot be registered");
    for (unsigned char c : modulePath)
        if (c < 0x20 || c == 0x7F)
            throw TXOwl("The program's file name holds a control character: it cannot be registered");
    values["path"] = modulePath;

    // The server context.
    values["serverctx"] = modulePath == ProgramFilePath() ? "Local" : "Inproc";

    // The lists come after the computed values, so a list may replace "language", "path" or
    // "serverctx" too. Their order decides who wins: overrides over the class's list, and that
    // over defaults.
    Apply(defaults, values);
    Apply(regList, values);
    Apply(overrides, values);

    // The templates whose parameters all have values.
    const std::vector<TTemplate>& templates = Templates();
    std::vector<std::set<std::string>> named(templates.size());
    for (size_t i = 0; i < templates.size(); ++i) {
        CollectNames(templates[i].key, named[i]);
        if (templates[i].value)
            CollectNames(*templates[i].value, named[i]);
        // "quotedpath" is made from the module path and is not a parameter a list can give. It is
        // exchanged for "path" here, because the test below would otherwise find no value and drop
        // the shell commands.
        if (named[i].erase("quotedpath"))
            named[i].insert("path");
    }
    for (const auto& [name, parameter] : Parameters())
        for (int n : parameter.alsoNames)
            named[size_t(n - 1)].insert(name);

    // A copy takes the extra name, so values keeps holding parameters alone.
    std::map<std::string, std::string> filled = values;
    filled["quotedpath"] = QuoteCommandPath(modulePath);
    // The lines are gathered first, so an exception while filling leaves the caller's stream
    // untouched.
    std::ostringstream lines;
    for (size_t i = 0; i < templates.size(); ++i) {
        if (!allowed.count(int(i + 1)))
            continue;
        bool complete = true;
        // An empty value passes this test: "menuname" is empty by default, and its template is
        // still written, with nothing after the equals sign.
        for (const std::string& name : named[i])
            complete = complete && values.count(name);
        if (!complete)
            continue;
        lines << Fill(templates[i].key, filled);
        if (templates[i].value)
            lines << " = " << TrimmedText(Fill(*templates[i].value, filled));
        lines << '\n';
    }
    out << lines.str();
    if (!out)
        throw TXOwl("The registration could not be written");

    // The document flags, read back.
    return int(std::strtol(values["docflags"].c_str(), nullptr, 10));
}

// Splits at the first " = ", so a value may hold that text but a key may not: "A = B = C" gives
// the key "A" and the value "B = C". A line without it is a key alone, and a line with an empty
// key is refused.
bool ParseRegLine(const std::string& line, TRegLine& parsed)
{
    if (line.empty() || HasLineBreak(line))
        return false;
    const size_t at = line.find(" = ");
    // Cleared first, so a key without a value does not keep the value of the line parsed before.
    parsed = TRegLine();
    if (at == std::string::npos) {
        parsed.key = line;
    } else {
        parsed.key = line.substr(0, at);
        parsed.hasValue = true;
        parsed.value = line.substr(at + 3);
    }
    return !parsed.key.empty();
}
