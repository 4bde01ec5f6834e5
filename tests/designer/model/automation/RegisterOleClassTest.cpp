// Registration of one object-server class: which templates are written
// with which values, the order of the lists, the language, the server
// context, the document flags, and the module paths that are refused.
#include "designer/model/automation/RegisterOleClass.h"

#include "platform/framework/TXOwl.h"
#include "platform/win/folders/Folders.h"
#include "platform/win/locale/Locale.h"
#include "platform/win/shell/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace register_ole_class_test {

namespace {

// Class id, program id, description, application name and command line, but no verb, extension,
// "insertable" or "permid". Cases that need one of those append it to a copy, so the templates
// depending on it can be seen both missing and present.
const TRegList kClass = {
    {"clsid", "{C}"}, {"progid", "P.1"}, {"description", "Desc"}, {"appname", "App"}, {"cmdline", "/Automation"}};

// Runs one registration into a string stream and cuts the text into lines, keeping their order.
// The language is fixed at 0x409 and the returned document flags are dropped. Exceptions pass
// through to the caller, which the filter test relies on.
std::vector<std::string> Lines(const TRegList* list, const std::string& module = "/opt/kavex/Design",
                               const char* filter = nullptr, const TRegList* defaults = nullptr,
                               const TRegList* overrides = nullptr)
{
    std::ostringstream out;
    RegisterOleClass(list, module, out, 0x409, filter, defaults, overrides);
    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Compares key and value together, so an entry with the right key but another value does not
// count.
bool Has(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Looks at the key alone. A test for absence has to use this one: with Has, a key written with an
// unexpected value would pass as missing. Lines that ParseRegLine rejects are skipped.
bool HasKey(const std::vector<std::string>& lines, const std::string& key)
{
    for (const std::string& line : lines) {
        TRegLine parsed;
        if (ParseRegLine(line, parsed) && parsed.key == key)
            return true;
    }
    return false;
}

// The two lists are matched differently: "present" holds whole lines as written, with " = value"
// where there is one, and goes through Has, while "absent" holds bare keys for HasKey.
struct TemplateCase {
    const char* name;
    TRegList extra;  // added to kClass
    std::vector<const char*> present;
    std::vector<const char*> absent;  // keys
};

TEST(RegisterOleClass, WritesATemplateOnlyWhenItsParametersHaveValues)
{
    const TemplateCase cases[] = {
        {"plain application class",
         {},
         {"CLSID\\{C}\\ProgID = P.1", "CLSID\\{C} = Desc", "P.1\\CLSID = {C}", "P.1 = Desc",
          "CLSID\\{C}\\DefaultIcon = /opt/kavex/Design,0", "CLSID\\{C}\\InprocHandler32 = ole32.dll",
          "CLSID\\{C}\\AuxUserType\\3 = App", "CLSID\\{C}\\MiscStatus = 0"},
         {"CLSID\\{C}\\Insertable", "P.1\\Insertable", ".x", "P.1\\Shell\\Open\\Command", "CLSID\\{C}\\Verb\\0",
          "CLSID\\{C}\\Version", "CLSID\\{C}\\Control", "P.1\\protocol\\StdFileEditing\\server"}},
        {"insertable with a verb",
         {{"insertable", ""}, {"verb0", "&Edit"}},
         {"CLSID\\{C}\\Insertable", "P.1\\Insertable", "CLSID\\{C}\\Verb\\0 = &Edit,0,2",
          "P.1\\protocol\\StdFileEditing\\verb\\0 = &Edit", "CLSID\\{C}\\Ole1Class = P.1",
          "P.1\\protocol\\StdFileEditing\\server = /opt/kavex/Design"},
         {"CLSID\\{C}\\Verb\\1"}},
        {"document with an extension and DDE",
         {{"extension", "lbl"}, {"ddeapp", "KavexDesigner"}},
         {".lbl = P.1", "P.1\\Shell\\Open\\Command = \"/opt/kavex/Design\" \"%1\"",
          "P.1\\Shell\\Print\\Command = \"/opt/kavex/Design\" -p \"%1\"", "P.1\\Shell\\Open\\ddeexec = %1",
          "P.1\\Shell\\Open\\ddeexec\\application = KavexDesigner", "P.1\\Shell\\Open\\ddeexec\\topic = Open"},
         {}},
        {"extension without DDE", {{"extension", "lbl"}}, {".lbl = P.1"}, {"P.1\\Shell\\Open\\ddeexec"}},
        {"version-independent id",
         {{"permid", "P"}, {"permname", "Perm"}},
         {"P = Perm", "P\\CLSID = {C}", "P\\CurVer = P.1", "CLSID\\{C}\\VersionIndependentProgID = P"},
         {}},
    };
    for (const TemplateCase& c : cases) {
        // A fresh copy for each case, so that parameters added by one case do not reach the next.
        TRegList list = kClass;
        list.insert(list.end(), c.extra.begin(), c.extra.end());
        const auto lines = Lines(&list);
        for (const char* line : c.present)
            EXPECT_TRUE(Has(lines, line)) << c.name << ": " << line;
        for (const char* key : c.absent)
            EXPECT_FALSE(HasKey(lines, key)) << c.name << ": " << key;
    }
    // Without a class id none of the class keys is written.
    const TRegList document = {{"progid", "D.1"}, {"description", "Doc"}};
    // The whole vector is compared, so an extra line would fail as well: a program id and a
    // description alone give exactly one entry.
    EXPECT_EQ(Lines(&document), std::vector<std::string>{"D.1 = Doc"});
    // Here the class list, the defaults and the overrides are all null, which is accepted and
    // writes nothing.
    EXPECT_TRUE(Lines(nullptr).empty());
}

TEST(RegisterOleClass, LaterListsWin)
{
    // The program id stands only in the defaults and still shows in each expected line. Lists are
    // therefore merged parameter by parameter; a later list replaces the description without
    // hiding what it does not mention.
    const TRegList defaults = {{"progid", "P.1"}, {"description", "from defaults"}};
    const TRegList list = {{"description", "from the class"}};
    const TRegList overrides = {{"description", "from overrides"}};
    struct {
        const TRegList* defaults;
        const TRegList* list;
        const TRegList* overrides;
        const char* expected;
    } cases[] = {
        {&defaults, nullptr, nullptr, "P.1 = from defaults"},
        {&defaults, &list, nullptr, "P.1 = from the class"},
        {&defaults, &list, &overrides, "P.1 = from overrides"},
        {&defaults, nullptr, &overrides, "P.1 = from overrides"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Lines(c.list, "/x", nullptr, c.defaults, c.overrides), std::vector<std::string>{c.expected});
}

TEST(RegisterOleClass, TheLanguageIsHexadecimalWithTheDefaultIdsReplaced)
{
    // The expected texts are computed at run time because the default languages depend on the
    // machine. A LANGID has 16 bits, so at most four digits and the terminator go into each
    // buffer.
    char user[16], system[16];
    std::snprintf(user, sizeof user, "%X", unsigned(GetUserDefaultLangID()));
    std::snprintf(system, sizeof system, "%X", unsigned(GetSystemDefaultLangID()));
    EXPECT_EQ(OleLanguageText(2048), user);
    EXPECT_EQ(OleLanguageText(1024), system);
    // Other ids are written as they are, in upper case, without prefix or leading zeros: 0x80A
    // gives "80A", not "0x80A" or "080A".
    EXPECT_EQ(OleLanguageText(0x407), "407");
    EXPECT_EQ(OleLanguageText(0x80A), "80A");
}

TEST(RegisterOleClass, TheServerContextFollowsTheModule)
{
    // The path of the running program itself yields LocalServer32, the path of a library
    // InprocServer32. In both, the "cmdline" value follows the module after one space.
    EXPECT_TRUE(Has(Lines(&kClass, ProgramFilePath()), "CLSID\\{C}\\LocalServer32 = " + ProgramFilePath() + " /Automation"));
    EXPECT_TRUE(Has(Lines(&kClass, "/opt/kavex/libserver.so"), "CLSID\\{C}\\InprocServer32 = /opt/kavex/libserver.so /Automation"));
}

TEST(RegisterOleClass, AnswersTheDocumentFlags)
{
    // The flags come back as the return value: 0 when no list has "docflags", otherwise its
    // decimal text as a number. The last call shows that the overrides list can supply them too.
    // The stream is shared because its content is not looked at here.
    const TRegList none = {{"progid", "P"}};
    const TRegList flags = {{"progid", "P"}, {"docflags", "1277165570"}};
    std::ostringstream out;
    EXPECT_EQ(RegisterOleClass(&none, "/x", out, 0x409, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(RegisterOleClass(&flags, "/x", out, 0x409, nullptr, nullptr, nullptr), 1277165570);
    EXPECT_EQ(RegisterOleClass(&none, "/x", out, 0x409, nullptr, nullptr, &flags), 1277165570);
}

TEST(RegisterOleClass, TheFilterLetsOnlyItsTemplatesThrough)
{
    // The filter is a comma-separated list of template numbers, and a blank after the comma is
    // allowed. Refused are the numbers 0 and 57, another separator, a word, and a comma with
    // nothing after it.
    EXPECT_EQ(Lines(&kClass, "/x", "2, 7"), (std::vector<std::string>{"CLSID\\{C}\\ProgID = P.1", "P.1 = Desc"}));
    for (const char* bad : {"0", "57", "2;7", "x", "2,"})
        EXPECT_THROW(Lines(&kClass, "/x", bad), TXOwl) << bad;
}

TEST(RegisterOleClass, CommandLinesGiveBackAnyProgramPath)
{
    // The extension is needed here, since without it no Shell\Open\Command entry is written and
    // there would be no command line to split.
    TRegList list = {{"progid", "P"}, {"extension", "lbl"}};
    // Each path holds something that quoting can spoil: blanks, quotes, a percent sign, letters
    // outside ASCII, a backslash at the end, which would stand right before the closing quote, and
    // a backslash followed by a quote.
    for (const std::string path : {"/opt/Kavex Designer/Design", "/opt/it's \"here\"/Design", "/opt/100%/Design",
                                   "/opt/Kävex/Désign", "C:\\Program Files\\Kavex\\", "/opt/a\\\"b/Design"}) {
        std::string open;
        for (const std::string& line : Lines(&list, path)) {
            TRegLine parsed;
            if (ParseRegLine(line, parsed) && parsed.key == "P\\Shell\\Open\\Command")
                open = parsed.value;
        }
        // Exactly two arguments must come back, the path unchanged and the "%1" placeholder, so a
        // path broken at a blank or joined with the placeholder fails.
        EXPECT_EQ(SplitCommandLine(open, false), (std::vector<std::string>{path, "%1"})) << path;
    }
}

TEST(RegisterOleClass, RefusesBadInputAndWritesNothing)
{
    // In both lists a valid program id precedes the bad entry. Output written while the parameters
    // are still being checked would therefore show up in the stream.
    const TRegList unknown = {{"progid", "P"}, {"colour", "red"}};
    const TRegList lineBreak = {{"progid", "P"}, {"description", "two\nlines"}};
    // The first case has 1 + 512 = 513 characters, one more than is accepted; the check after the
    // loop uses 1 + 511 = 512.
    struct {
        const char* name;
        const TRegList* list;
        std::string module;
    } cases[] = {
        {"path over 512 characters", &kClass, "/" + std::string(512, 'a')},
        {"empty path", &kClass, ""},
        {"path with a line break", &kClass, "/opt/a\nb"},
        {"unknown parameter", &unknown, "/x"},
        {"value with a line break", &lineBreak, "/x"},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        EXPECT_THROW(RegisterOleClass(c.list, c.module, out, 0x409, nullptr, nullptr, nullptr), TXOwl) << c.name;
        // An exception alone is not enough: the stream must still be empty, so all checks have to
        // come before the first write.
        EXPECT_TRUE(out.str().empty()) << c.name;
    }
    // 512 characters are taken whole.
    const std::string longest = "/" + std::string(511, 'a');
    // The ",0" directly after the path shows that its last character was not cut off.
    EXPECT_TRUE(Has(Lines(&kClass, longest), "CLSID\\{C}\\DefaultIcon = " + longest + ",0"));
}

} // namespace

}  // namespace register_ole_class_test
