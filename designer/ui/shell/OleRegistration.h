// The designer as an automation server and as a server of its documents:
// the registration lists of the application and of the three document
// templates (label, stock, label text), the registrar that reads the
// standard server options of the command line and writes or removes the
// filled registry templates (RegisterOleClass) below the classes root, the
// DefaultIcon keys the designer adds of its own, and the desktop's file
// types.
//
// Below the classes root a registration leaves, for the application: its
// class key "CLSID\<clsid>" (description, LocalServer32 with the program
// file and "/Automation", ProgID, DefaultIcon, InprocHandler32, MiscStatus,
// AuxUserType\2 and \3) and "<progid>" (description, CLSID); for each
// document template: "<progid>" (description) and, where the template
// registers its extension, ".<extension>" naming the progid, the shell's
// Open command ("<program>" "%1") and Print command ("<program>" -p "%1")
// and the DDE keys (ddeexec "%1", application "KavexDesigner", topic
// "Open"). Unregistering removes these keys; a file-extension key only
// while it still names our document.
#pragma once

#include "designer/model/automation/RegisterOleClass.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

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

    // Writes the filled templates of the application and of the templates
    // below the classes root; programFile is the program's full file name
    // for the command lines. False when a class cannot be registered (a
    // program file name that is refused, see RegisterOleClass) or a key
    // cannot be written: what was written is removed again and the failure
    // is recorded as the default value of "OcErr_RegServer" below the
    // classes root.
    bool RegisterServer(const std::string& programFile);
    // The lines RegisterOleClass makes of the application and the templates
    // for programFile; raises TXOwl as RegisterOleClass does.
    std::string RegistrationLines(const std::string& programFile) const;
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

// ---------------------------------------------------------------- desktop
// The file types of the desktop (shared MIME info) and the designer's
// desktop entry, in the user's data folder ($XDG_DATA_HOME, else
// ~/.local/share):
//   applications/kavex-designer.desktop    opens the files it is given; its
//                                          action "Print" adds -p
//   mime/packages/kavex-designer.xml       the types of .lbl, .lbt (also by
//                                          its text-form content), .stk, .job
//   icons/hicolor/48x48/mimetypes/<type>.png  an icon for each type
// then "update-mime-database" and "update-desktop-database" are run on the
// folders when they are installed. Files are written to a temporary name
// and renamed, and only when their contents change: registering twice
// changes nothing.
constexpr const char* DesktopEntryName = "kavex-designer.desktop";
constexpr const char* MimePackageName = "kavex-designer.xml";

// The user's data folder.
std::string UserDataFolder();

// The desktop entry's Exec value for the program: the program quoted as
// desktop entries need, then the options, then "%f".
std::string DesktopExecLine(const std::string& programFile, const std::string& options);

// Writes the desktop entry, the MIME package and the icons for programFile.
// False with the reason in error when something could not be written (the
// files already there stay whole) or the program's file name is refused.
bool RegisterDesktopTypes(const std::string& programFile, std::string* error = nullptr);
// Removes our files again (no others) and updates the desktop's caches.
bool UnregisterDesktopTypes(std::string* error = nullptr);
