#include "designer/model/services/StartupGlobals.h"

#include "components/barkern/TBarServerBase.h"
#include "components/digalgo/TAlgo.h"
#include "designer/model/services/AppException.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/ProgramFlags.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/services/ShowHelp.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TExtLumoError.h"
#include "designer/model/services/TLumoProfile.h"
#include "designer/model/services/Utilities.h"
#include "platform/win/folders/Folders.h"
#include "platform/win/locale/Locale.h"
#include "platform/win/shell/FileSecurity.h"
#include "platform/win/shell/MessageBox.h"
#include "platform/win/files/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <initializer_list>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

std::vector<std::unique_ptr<TDefPicture>> DefaultPictures;
int32_t EuroCurrencyCount = 0;
std::vector<TEuroCurrency> EuroCurrencies;
TAlgo* Algo = nullptr;
TBarServerBase* BarServer = nullptr;

namespace {

constexpr int32_t kDefaultSettingsVersion = 260;

// The object default-settings files, in the order their blocks are read,
// with the block size of each and whether an outdated version removes it.
struct DefaultsFile {
    TDeskTop::TDefaultsKind kind;
    const char* name;
    size_t blockSize;
    bool removedWhenOutdated;
};
const DefaultsFile kDefaultsFiles[] = {
    {TDeskTop::DefaultsBox, "DR.DOB", 512, true},       {TDeskTop::DefaultsLine, "DL.DOB", 512, true},
    {TDeskTop::DefaultsEllipse, "DE.DOB", 512, false},  {TDeskTop::DefaultsInverseBox, "DI.DOB", 512, true},
    {TDeskTop::DefaultsText, "DT.DOB", 512, true},      {TDeskTop::DefaultsPicture, "DG.DOB", 512, true},
    {TDeskTop::DefaultsBarcode, "DB.DOB", 1024, true},  {TDeskTop::DefaultsParagraph, "DP.DOB", 512, true},
    {TDeskTop::DefaultsRichText, "DRTF.DOB", 512, false},
};

bool FileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Whether path lies inside the user's own folder, where the program may
// remove files; a shared folder of the machine or the network is not.
bool InsideUsersOwnFolder(const std::string& path)
{
    std::error_code ec;
    std::filesystem::path home = std::filesystem::weakly_canonical(KavexHome(), ec);
    std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
    if (ec)
        return false;
    auto h = home.begin();
    auto q = p.begin();
    for (; h != home.end(); ++h, ++q)
        if (q == p.end() || *h != *q)
            return false;
    return true;
}

// The highest entry number, at most limit, among names of the form prefix
// followed by a number (the prefix compared without regard to case, the
// number written as std::to_string writes it, as the readers look it up).
// 0 when there is none.
int HighestNumberedEntry(const std::vector<std::string>& names, std::initializer_list<const char*> prefixes,
                         int limit)
{
    int highest = 0;
    for (const std::string& name : names) {
        for (const char* prefix : prefixes) {
            const size_t n = std::strlen(prefix);
            if (name.size() <= n || strncasecmp(name.c_str(), prefix, n) != 0)
                continue;
            const std::string digits = name.substr(n);
            if (digits.size() > 9 || digits[0] == '0' ||
                digits.find_first_not_of("0123456789") != std::string::npos)
                continue;
            const int number = std::atoi(digits.c_str());
            if (number <= limit && number > highest)
                highest = number;
        }
    }
    return highest;
}

} // namespace

std::string SharedFilePath(const std::string& name)
{
    return SharedFilePath(DeskTop.SystemDirectory, name);
}

std::string SharedFilePath(const std::string& sharedFolder, const std::string& name)
{
    std::string folder = ToNativePath(sharedFolder);
    std::string exact = folder + "/" + name;
    if (FileExists(exact))
        return exact;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir)) {
            if (strcasecmp(e->d_name, name.c_str()) == 0) {
                std::string found = folder + "/" + e->d_name;
                closedir(dir);
                return found;
            }
        }
        closedir(dir);
    }
    return exact;
}

// ---------------------------------------------------------------- definition files

std::string SharedFolderPath()
{
    return ToNativePath(DeskTop.SystemDirectory);
}


void ReadPicturesDef(const std::string& sharedFolder)
{
    DefaultPictures.clear();
    std::string file = SharedFilePath(sharedFolder, "PICTURES.DEF");
    TLumoProfile profile("Default pictures", file.c_str());
    const int count = profile.GetInt("Number of pictures", 0);
    // A damaged count is not believed beyond the pictures the file holds.
    const int present =
        HighestNumberedEntry(ReadProfileKeyNames("Default pictures", file.c_str()),
                             {"PictureType", "Picture", "JustOutput"}, count);
    if (count > present)
        RunLog("....PICTURES.DEF: %d pictures announced, %d present\r\n", count, present);
    for (int n = 1; n <= present; ++n) {
        std::string num = std::to_string(n);
        auto picture = std::make_unique<TDefPicture>();
        picture->PictureType = profile.GetInt(("PictureType" + num).c_str(), 0);
        picture->Picture = profile.GetStringValue(("Picture" + num).c_str(), "");
        picture->OutputOnly = profile.GetInt(("JustOutput" + num).c_str(), 0) != 0;
        DefaultPictures.push_back(std::move(picture));
    }
}

void ReadEuroDef(const std::string& sharedFolder)
{
    EuroCurrencies.clear();
    EuroCurrencyCount = 0;
    std::string file = SharedFilePath(sharedFolder, "EURO.DEF");
    const int count = TLumoProfile("GENERAL", file.c_str()).GetInt("nCurrencies", 0);
    if (count <= 0)
        return;
    // A damaged count is not believed beyond the currency sections the
    // file holds: nothing is made for currencies that are not there.
    const int present = HighestNumberedEntry(ReadProfileSectionNames(file.c_str()), {"CURRENCY"}, count);
    if (count > present)
        RunLog("....EURO.DEF: %d currencies announced, %d present\r\n", count, present);
    EuroCurrencies.resize(size_t(present));
    EuroCurrencyCount = present;
    for (int n = 1; n <= present; ++n) {
        std::string section = "CURRENCY" + std::to_string(n);
        TLumoProfile profile(section.c_str(), file.c_str());
        TEuroCurrency& c = EuroCurrencies[size_t(n - 1)];
        c.Name = profile.GetStringValue("Name", "");
        c.Symbol = profile.GetStringValue("Symbol", "");
        if (c.Symbol.empty())
            c.Symbol = c.Name;
        c.Rate = std::strtod(profile.GetStringValue("Rate", "1").c_str(), nullptr);
    }
}

constexpr size_t kMaxDefaultsFileSize = 1024 * 1024;

void ReadDefaultSettingsFiles(const std::string& sharedFolder, TDeskTop& desk)
{
    // The version of the default-settings files; a file that cannot be
    // opened counts as version 0.
    std::string versionFile = SharedFilePath(sharedFolder, "DEFVER.DV");
    int32_t version = 0;
    if (FILE* f = std::fopen(versionFile.c_str(), "rb")) {
        unsigned char b[4];
        if (std::fread(b, 1, 4, f) == 4)
            version = int32_t(b[0] | (b[1] << 8) | (b[2] << 16) | (uint32_t(b[3]) << 24));
        std::fclose(f);
    }
    std::string folder = ToNativePath(sharedFolder);
    bool outdated = version != kDefaultSettingsVersion;
    if (outdated) {
        if (InsideUsersOwnFolder(folder)) {
            // Outdated files are removed and the version file written anew.
            for (const DefaultsFile& d : kDefaultsFiles)
                if (d.removedWhenOutdated)
                    std::remove(SharedFilePath(sharedFolder, d.name).c_str());
            unsigned char b[4] = {kDefaultSettingsVersion & 0xFF, (kDefaultSettingsVersion >> 8) & 0xFF, 0, 0};
            if (FILE* f = std::fopen(versionFile.c_str(), "wb")) {
                std::fwrite(b, 1, 4, f);
                std::fclose(f);
            }
            outdated = false;
        } else {
            // Other users' files in a shared folder are never removed; the
            // outdated ones are just not used.
            RunLog("....Outdated default settings in %s left alone\r\n", folder.c_str());
        }
    }
    for (const DefaultsFile& d : kDefaultsFiles) {
        if (outdated && d.removedWhenOutdated)
            continue;
        // The nominal size is where a block starts, never a cut: an image
        // longer than it (a text with a long face name and contents) is read
        // whole, up to a bound no defaults image comes near.
        std::string bytes;
        if (!ReadWholeFile(SharedFilePath(sharedFolder, d.name), &bytes, nullptr, kMaxDefaultsFileSize))
            continue;
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, std::max<size_t>(d.blockSize, bytes.size()));
        if (block) {
            if (!bytes.empty())
                std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
            GlobalUnlock(block);
            desk.SetDefaultsBlock(d.kind, block);
        }
    }
}

// ---------------------------------------------------------------- help names

const char* HelpLanguageSuffix(int languageId)
{
    static const char* const suffixes[] = {"ENG", "SLO", "CRO", "GER", "DAN", "FRA", "SPA", "ITA", "FIN", "DUT", "POR",
                                           "CHE", "POL", "HUN", "RUS", "GRE", "TUR", "SWE", "HEB", "SVK", "LIT", "CHI",
                                           "SCH", "TAI", "KOR", "JAP", "UKR", "FST", "NOR", "TUR", "PBR"};
    if (languageId < 1 || languageId > 31)
        return nullptr;
    return suffixes[languageId - 1];
}

void SetHelpFileNames(int languageId)
{
    // A language without a suffix of its own gets the English help.
    const char* suffix = HelpLanguageSuffix(languageId);
    std::string base = std::string("kd") + (suffix ? suffix : "ENG");
    std::string folder = ProgramFolder() + "/";
    std::string hlp = folder + base + ".hlp";
    std::string chm = folder + base + ".chm";
    // A help is a file, or a folder of HTML pages under the file's name.
    const auto helpThere = [](const std::string& path) {
        std::error_code ec;
        return FileExists(path) || std::filesystem::is_directory(path, ec);
    };
    if (!helpThere(hlp) && !helpThere(chm)) {
        // Neither exists: fall back to the English name, written as the
        // English help is (file names are case-sensitive here).
        std::string cut = base.substr(0, 15);
        cut = cut.substr(0, cut.size() - 3) + "ENG";
        hlp = folder + cut + ".hlp";
        chm = folder + cut + ".chm";
    }
    std::snprintf(WinHelpFileName, sizeof WinHelpFileName, "%s", hlp.c_str());
    std::snprintf(HtmlHelpFileName, sizeof HtmlHelpFileName, "%s", chm.c_str());
}

// ---------------------------------------------------------------- languages

int SystemLanguageToIndex(int id)
{
    switch (id) {
    case 1060: return 1;
    case 1050: return 2;
    case 1031: return 3;
    case 1030: return 4;
    case 1049: return 5;
    case 1034:
    case 3082: return 6;
    case 1036: return 7;
    case 1040: return 8;
    case 1038: return 9;
    case 1035: return 10;
    case 1045: return 11;
    case 1051: return 12;
    case 1063: return 13;
    case 1028: return 14;
    case 2052: return 15;
    case 1043: return 16;
    case 1037: return 17;
    case 1054: return 18;
    case 1053: return 19;
    case 1029: return 20;
    case 1041: return 21;
    case 1058: return 22;
    default: return 0;
    }
}

int GetSystemLanguageIndex()
{
    return SystemLanguageToIndex(GetSystemDefaultLangID());
}

// ---------------------------------------------------------------- version

ProjectRCVersion::ProjectRCVersion(const void* module)
{
    // The program carries its version in its build, not in a resource; other
    // modules have none.
    if (!module)
        productVersion_ = "2.5.0.9348";
}

bool ProjectRCVersion::GetProductVersion(const char** text) const
{
    if (productVersion_.empty())
        return false;
    if (text)
        *text = productVersion_.c_str();
    return true;
}

void ProgressOpen(void*, int) {}
void ProgressSetFileName(const char*) {}
void ProgressSetMessage(int, const char*) {}
void ProgressSetPercent(int) {}
void ProgressClose() {}
