// The designer as an automation server and as a server of its documents:
// the registration tables of the application and of the three document
// templates (label, stock, label text), the registrar that reads the
// standard server options of the command line and writes or removes those
// tables below the classes root of the registry, and the DefaultIcon keys
// the designer adds of its own.
//
// What the registrar writes below HKEY_CLASSES_ROOT (all default values and
// named values are texts):
//
//   <app progid>                 default = description; one named value per
//                                table entry ("progid", "clsid", "appname",
//                                "description", "cmdline", "usage")
//   <app progid>\CLSID           default = clsid
//   CLSID\<clsid>                default = description; "AppName" = appname
//   CLSID\<clsid>\ProgID         default = progid
//   CLSID\<clsid>\LocalServer32  default = "<program file> <cmdline>"
//   <doc progid>                 default = description; one named value per
//                                template entry ("extension", "docfilter",
//                                "menuname", "docflags" in decimal,
//                                "format0" .. "format6")
//   .<extension>                 default = doc progid, only for templates
//                                whose flags register the extension
//
// Unregistering removes these keys again; a file-extension key is removed
// only while it still names our document.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

// One registration table: (key, value) pairs in their order.
using TRegList = std::vector<std::pair<std::string, std::string>>;

// The value of key in a table, or an empty text.
std::string RegListValue(const TRegList& list, const std::string& key);
// Sets the value of key (appended when missing).
void SetRegListValue(TRegList& list, const std::string& key, const std::string& value);

// Template flags as the registration tables store them ("docflags").
constexpr unsigned long docflagAutoDelete = 0x40000000;   // deleted with its last view
constexpr unsigned long docflagAutoOpen = 0x08000000;     // opened when created
constexpr unsigned long docflagUpdateDir = 0x04000000;    // follows the open dialog's folder
constexpr unsigned long docflagHidden = 0x02000000;       // not in the user's list of file kinds
constexpr unsigned long docflagRegisterExt = 0x00200000;  // the extension is registered for the designer
constexpr unsigned long docflagOverwritePrompt = 0x2;     // the save dialog asks before overwriting

// The application's program id and class id.
constexpr const char* AppProgId = "KavexDesignerStart2.Application";
constexpr const char* AppClassId = "{8A3BB050-78AD-42E2-BD20-018EB65C094F}";

// The application table ("usage" "2": several clients share one process).
TRegList MakeAppRegistration();
// The three template tables, in the order the templates are made: label,
// stock, label text.
std::vector<TRegList> MakeDocTemplateRegistrations();

// Options of the command line that the registrar interprets; an option
// matches when its text begins with the keyword, case ignored.
enum TOleOption {
    OleRegServer,     // "regserver"
    OleUnregServer,   // "unregserver"
    OleAutomation,    // "automation"
    OleEmbedding,     // "embedding"
    OleLanguage,      // "language"
    OleTypeLib,       // "typelib"
    OleNoRegValidate, // "noregvalidate": no check of the registration
    OleOptionCount
};

class TOleRegistrar {
public:
    // Takes the tables and the command line's arguments (program path not
    // included); the options it recognises are removed from the command line.
    TOleRegistrar(TRegList appRegistration, std::vector<std::string> commandLine,
                  std::vector<TRegList> templates);

    bool IsOptionSet(TOleOption option) const { return options_[option]; }
    // Register, unregister or type library asked for.
    bool IsRegistrationOption() const;
    // The command line without the recognised options.
    const std::vector<std::string>& GetCommandLine() const { return commandLine_; }
    const TRegList& GetAppRegistration() const { return app_; }
    const std::vector<TRegList>& GetTemplates() const { return templates_; }

    // Writes the tables below the classes root; programFile is the program's
    // full file name for the server's command line. False when a key could
    // not be written: the failure is then recorded as the default value of
    // "OcErr_RegServer" below the classes root.
    bool RegisterServer(const std::string& programFile);
    // Removes what RegisterServer wrote; false when a key could not be removed.
    bool UnregisterServer();

private:
    TRegList app_;
    std::vector<std::string> commandLine_;
    std::vector<TRegList> templates_;
    bool options_[OleOptionCount] = {};
};

// The registrar of the running program (null before program entry made it).
extern std::unique_ptr<TOleRegistrar> Registrar;

// The designer's icon keys below the classes root: the default value of
// "lumo.Application\DefaultIcon" is the program's full file name, that of
// "lumo6.Document.1\DefaultIcon" the same name followed by ",1". A key that
// cannot be written or removed is skipped without a message.
void WriteDefaultIcons();
void RemoveDefaultIcons();
// The same with the program file given.
void WriteDefaultIcons(const std::string& programFile);
