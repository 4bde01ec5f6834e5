// The global objects of the designer's services that live for the whole
// process and the definition files read from the shared folder (PICTURES.DEF,
// EURO.DEF, DEFVER.DV with the object default-settings files). The label
// model makes and releases the whole global state in its fixed order
// (ConstructGlobals, designer/model/document/ModelGlobals.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TAlgo;
class TBarServerBase;

// One default picture of PICTURES.DEF.
struct TDefPicture {
    int32_t PictureType = 0;
    std::string Picture;
    bool OutputOnly = false;
};

// One currency of EURO.DEF.
struct TEuroCurrency {
    std::string Name = "Euro";
    std::string Symbol;
    double Rate = 1.0;
};

// The default picture list (PICTURES.DEF, in file order).
extern std::vector<std::unique_ptr<TDefPicture>> DefaultPictures;
// The currencies of EURO.DEF (count 0 until read).
extern int32_t EuroCurrencyCount;
extern std::vector<TEuroCurrency> EuroCurrencies;
// The check-digit algorithms and the barcode engine; null outside
// ConstructGlobals .. DestructGlobals.
extern TAlgo* Algo;
extern TBarServerBase* BarServer;

class TDeskTop;

// The definition-file readers that reading the preferences calls, each on
// the shared folder given (the "System directory" being read).
void ReadPicturesDef(const std::string& sharedFolder);
void ReadEuroDef(const std::string& sharedFolder);
// DEFVER.DV and the object default-settings files, into desk's blocks.
void ReadDefaultSettingsFiles(const std::string& sharedFolder, TDeskTop& desk);

// The shared folder of the program's preferences ("System directory"), as a
// path of this system.
std::string SharedFolderPath();
// The path of a file of a shared folder (Windows-style folder names are
// accepted). On this system file names are matched without regard to letter
// case, as the definition files are named in capitals in some places and in
// small letters in others.
std::string SharedFilePath(const std::string& sharedFolder, const std::string& name);
// The same in the shared folder of the program's preferences.
std::string SharedFilePath(const std::string& name);

// The help file names ("kd" + language suffix + ".hlp" / ".chm") for the
// current language, set into the help service's globals; when the language
// has neither (a file, or a folder of HTML pages), the English names
// ("kdENG").
void SetHelpFileNames(int languageId);
// The suffix of a language identifier ("ENG" for 1), or null outside 1..31.
const char* HelpLanguageSuffix(int languageId);

// The system's default language mapped to the program's language index
// (0 when the language has no index of its own).
int GetSystemLanguageIndex();
int SystemLanguageToIndex(int windowsLanguageId);

// The version data of a module of the program.
class ProjectRCVersion {
public:
    // null: the running program.
    explicit ProjectRCVersion(const void* module = nullptr);
    // The "ProductVersion" text; false when there is none.
    bool GetProductVersion(const char** text) const;

private:
    std::string productVersion_;
};

// Progress of label loading and saving: the program shows none.
void ProgressOpen(void* window, int captionId);
void ProgressSetFileName(const char* fileName);
void ProgressSetMessage(int messageId, const char* argument);
void ProgressSetPercent(int percent);
void ProgressClose();

// Selects the entry of a list or combo box control whose text equals text
// exactly (letter case included); every match is selected in turn, so the
// last one stays selected. The control is asked for its count on every
// round. Answers the entry count.
template <class ListControl, class Text>
int SelectComboItemByText(ListControl& control, const Text& text)
{
    for (int i = 0; i < control.GetCount(); ++i)
        if (control.GetString(i) == text)
            control.SetSelIndex(i);
    return control.GetCount();
}
