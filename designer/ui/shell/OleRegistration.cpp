#include "designer/ui/shell/OleRegistration.h"

#include "designer/ui/shell/CommandLine.h"
#include "platform/win/folders/Folders.h"
#include "platform/win/registry/Registry.h"

#include <cstdlib>
#include <sstream>

std::unique_ptr<TOleRegistrar> Registrar;

namespace {

const char* const kOptionKeywords[OleOptionCount] = {
    "regserver", "unregserver", "automation", "embedding", "language", "typelib", "noregvalidate",
};

constexpr const char* kAppIconKey = "lumo.Application";
constexpr const char* kDocIconKey = "lumo6.Document.1";
constexpr const char* kErrorKey = "OcErr_RegServer";
// The application that the shell's DDE requests of our documents go to.
constexpr const char* DdeApplicationName = "KavexDesigner";

// The data formats of label documents: format, aspect (content), medium
// (with 0x400 for a static medium), direction (1 get, 3 get and set).
void AddLabelFormats(TRegList& list)
{
    list.emplace_back("format0", "LUMOLabel,1,1,3");     // own clipboard format, global memory
    list.emplace_back("format1", "Embed Source,1,8,1");  // storage
    list.emplace_back("format2", "3,1,1056,3");          // metafile picture, static (0x420)
    list.emplace_back("format3", "2,1,1040,3");          // bitmap, static GDI object (0x410)
    list.emplace_back("format4", "8,1,1025,3");          // DIB, static global memory (0x401)
    list.emplace_back("format5", "Link Source,1,4,1");   // stream
    list.emplace_back("format6", "14,1,1088,3");         // enhanced metafile, static (0x440)
}

TRegList MakeTemplate(const char* progid, const char* description, const char* extension, const char* menuname,
                      unsigned long flags, bool formats)
{
    TRegList list = {
        {"progid", progid},
        {"description", description},
        {"extension", extension},
        {"docfilter", std::string("*.") + extension},
        {"menuname", menuname},
        {"docflags", std::to_string(flags)},
        {"ddeapp", DdeApplicationName},
    };
    if (formats)
        AddLabelFormats(list);
    return list;
}

// Sets values of a key below the classes root, creating it; an empty name
// is the key's default value.
bool SetValues(const std::string& path, const TRegList& values)
{
    TRegistryKey key;
    if (key.Create(HKEY_CLASSES_ROOT, path.c_str(), KEY_ALL_ACCESS) != ERROR_SUCCESS)
        return false;
    bool ok = true;
    for (const auto& [name, value] : values)
        ok = key.SetString(name.empty() ? nullptr : name.c_str(), value) == ERROR_SUCCESS && ok;
    return ok;
}

bool SetDefault(const std::string& path, const std::string& value)
{
    return SetValues(path, {{std::string(), value}});
}

// Removes a key with its subkeys; a key that is not there counts as removed.
bool RemoveTree(const std::string& path)
{
    if (path.empty())
        return true;
    LONG result = RegDeleteTree(HKEY_CLASSES_ROOT, path.c_str());
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
}

unsigned long TemplateFlags(const TRegList& list)
{
    return std::strtoul(RegListValue(list, "docflags").c_str(), nullptr, 10);
}

// The key of a template's file extension: "." and the extension.
std::string ExtensionKey(const TRegList& docTemplate)
{
    std::string key(1, '.');
    key.append(RegListValue(docTemplate, "extension"));
    return key;
}

} // namespace

TRegList MakeAppRegistration()
{
    return {
        {"progid", AppProgId},      {"clsid", AppClassId},   {"appname", "KavexDesigner"},
        {"description", "KavexDesigner"}, {"cmdline", "/Automation"}, {"usage", "2"},
    };
}

std::vector<TRegList> MakeDocTemplateRegistrations()
{
    const unsigned long common = docflagAutoDelete | docflagAutoOpen | docflagUpdateDir | docflagOverwritePrompt;
    return {
        MakeTemplate("lumose6.Document.1", "KavexDesigner Label", "lbl", "lumoView", common | docflagRegisterExt, true),
        MakeTemplate("lumose6.Stock.1", "KavexDesigner Stock", "stk", "stockView", common | docflagHidden, false),
        MakeTemplate("lumose6.Document.2", "KavexDesigner Label (text)", "lbt", "lumoView",
                     common | docflagHidden | docflagRegisterExt, true),
    };
}

TOleRegistrar::TOleRegistrar(TRegList appRegistration, std::vector<std::string> commandLine,
                             std::vector<TRegList> templates)
    : app_(std::move(appRegistration)), templates_(std::move(templates))
{
    // Recognised options are noted and taken out of the command line; the
    // rest stays for the application in its order.
    for (std::string& argument : commandLine) {
        bool recognised = false;
        if (IsOptionToken(argument)) {
            std::string text = OptionText(argument);
            for (int option = 0; option < OleOptionCount; ++option)
                if (OptionBeginsWith(text, kOptionKeywords[option])) {
                    options_[option] = true;
                    recognised = true;
                    break;
                }
        }
        if (!recognised)
            commandLine_.push_back(std::move(argument));
    }
}

bool TOleRegistrar::IsRegistrationOption() const
{
    return options_[OleRegServer] || options_[OleUnregServer] || options_[OleTypeLib];
}

std::string TOleRegistrar::RegistrationLines(const std::string& programFile) const
{
    std::ostringstream out;
    RegisterOleClass(&app_, programFile, out, LangUserDefault, nullptr, nullptr, nullptr);
    for (TRegList docTemplate : templates_) {
        // The extension, and with it the shell's commands, only for a
        // template that registers its extension.
        if (!(TemplateFlags(docTemplate) & docflagRegisterExt))
            std::erase_if(docTemplate, [](const auto& entry) { return entry.first == "extension"; });
        RegisterOleClass(&docTemplate, programFile, out, LangUserDefault, nullptr, nullptr, nullptr);
    }
    return out.str();
}

bool TOleRegistrar::RegisterServer(const std::string& programFile)
{
    bool ok = true;
    std::string why;
    try {
        std::istringstream lines(RegistrationLines(programFile));
        std::string line;
        while (ok && std::getline(lines, line)) {
            TRegLine entry;
            if (!ParseRegLine(line, entry))
                continue;
            TRegistryKey key;
            ok = key.Create(HKEY_CLASSES_ROOT, entry.key.c_str(), KEY_ALL_ACCESS) == ERROR_SUCCESS &&
                 (!entry.hasValue || key.SetString(nullptr, entry.value) == ERROR_SUCCESS);
        }
        if (!ok) {
            const char* text = RegLastErrorText();
            why = text && *text ? text : "a key could not be written";
            // A registration is written whole or not at all.
            UnregisterServer();
        }
    } catch (const std::exception& e) {
        ok = false;
        why = e.what();
    }

    if (ok) {
        RemoveTree(kErrorKey);
    } else {
        SetDefault(kErrorKey, "Registration of " + RegListValue(app_, "progid") + " failed: " + why);
    }
    return ok;
}

bool TOleRegistrar::UnregisterServer()
{
    bool ok = true;
    const std::string progid = RegListValue(app_, "progid");
    const std::string clsid = RegListValue(app_, "clsid");
    ok = RemoveTree(progid) && ok;
    if (!clsid.empty())
        ok = RemoveTree("CLSID\\" + clsid) && ok;
    ok = RemoveTree(RegListValue(app_, "permid")) && ok;
    for (const TRegList& docTemplate : templates_) {
        const std::string docProgid = RegListValue(docTemplate, "progid");
        ok = RemoveTree(docProgid) && ok;
        // The extension key goes only while it still names our document:
        // another program may have taken the extension since.
        const std::string extKey = ExtensionKey(docTemplate);
        TRegistryKey ext(HKEY_CLASSES_ROOT, extKey.c_str(), KEY_READ);
        std::string owner;
        if (ext.IsOpen() && ext.GetString(nullptr, owner) && owner == docProgid) {
            ext.Close();
            ok = RemoveTree(extKey) && ok;
        }
    }
    return ok;
}

void WriteDefaultIcons(const std::string& programFile)
{
    std::string name = programFile.substr(0, 260);
    SetDefault(std::string(kAppIconKey) + "\\DefaultIcon", name);
    name += ",1";
    SetDefault(std::string(kDocIconKey) + "\\DefaultIcon", name);
}

void WriteDefaultIcons()
{
    WriteDefaultIcons(ProgramFilePath());
}

void RemoveDefaultIcons()
{
    for (const char* parent : {kAppIconKey, kDocIconKey}) {
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_CLASSES_ROOT, parent, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
            RegDeleteKey(key, "DefaultIcon");
            RegCloseKey(key);
        }
        RegDeleteKey(HKEY_CLASSES_ROOT, parent);
    }
}
