// The downloader's user preferences: the default folders for pictures and
// memory-card files, the text of font test prints, the user-interface
// language and the program version that saved them last.
//
// They are kept with QSettings in INI files under KAVEX_HOME, one per scope,
// as the registry would keep them under HKEY_CURRENT_USER and
// HKEY_LOCAL_MACHINE:
//   user    KAVEX_HOME/settings/user/KavexTechnologies/KavexDesigner Font Downloader.ini
//   machine KAVEX_HOME/settings/system/KavexTechnologies/KavexDesigner Font Downloader.ini
// Inside each, the key "1.0" with its subkey "Desktop" is the group
// "1.0/Desktop". The user's file is read and written; the machine's is only
// read (an installation writes it). Every value is a text.
#pragma once

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

// The settings key of the downloader below the organisation, and its subkey.
constexpr const char* DownloaderRegistryKey = "Software\\KavexTechnologies\\KavexDesigner Font Downloader\\1.0";
constexpr const char* SettingsOrganisation = "KavexTechnologies";
constexpr const char* SettingsApplication = "KavexDesigner Font Downloader";
constexpr const char* SettingsVersionKey = "1.0";
constexpr const char* SettingsDesktopKey = "Desktop";

constexpr const char* DefaultTestString = "This is test string. ABC abc 123";

struct TSettings {
    QString GraphicsPath;
    QString CardsPath;
    QString TestString = QString::fromLatin1(DefaultTestString);
    // 255: not set.
    int32_t Language = 255;
    QString Version;
};

// Reads the settings: the user's values first, the machine's where the user
// has none (never TestString and Version), the user's Windows language when
// neither names a language, the documents folder for missing folders.
void LoadSettings(TSettings& settings);
// Writes all five values into the user's "Desktop" (see
// DesktopValuesToSave); false when the file cannot be written.
bool SaveSettings(const TSettings& settings);
// The values SaveSettings writes, in the order it writes them: "Graphics
// path", "Cards path", "TestString", "Version" (the running program's file
// version), "Language" as decimal text.
std::vector<std::pair<QString, QString>> DesktopValuesToSave(const TSettings& settings);

// The settings files of the user and of the machine.
QString UserSettingsFile();
QString MachineSettingsFile();

// The file version of the running program ("2.5.0.0"): the build's version.
QString GetExeFileVersion();
// The user's documents folder, created when missing; "\My Documents" when
// there is none.
QString GetMyDocumentsFolder();
