// The definition files of the shared folder and the program's folder, each
// read by its own reader; the first byte chooses the file:
//   0 PICTURES.DEF  1 EURO.DEF  2 FORMATS.DEF  3 DEFVER.DV and the object
//   default-settings files  4 APPI.DEF  5 export.def  6 codepages.ini
//   7 setup.ini (section "Splash")
#include "components/barkern/TCodepageTable.h"
#include "designer/model/services/StartupGlobals.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TLumoProfile.h"
#include "designer/ui/shell/TSplashDialog.h"
#include "designer/model/variables/TAppID.h"
#include "designer/model/variables/TExportDef.h"
#include "designer/model/variables/TFormat.h"
#include "tests/fuzz/FuzzSupport.h"

#include <filesystem>

// Turns one fuzz input into one definition file on disk and runs the matching reader over it. The
// first byte picks the file name and the reader together, and the remaining bytes become the
// file's content. Readers that fill globals have them emptied afterwards, and the file is deleted,
// so that one input does not affect the next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    fuzz::TInput input(data, size);
    // The remainder stays within the eight entries of names, which must keep the order of the
    // cases below: a byte of 13 gives 5, export.def.
    const uint8_t which = input.Byte() % 8;
    const std::string shared = fuzz::ScratchFolder() + "/shared";
    std::filesystem::create_directories(shared);
    static const char* const names[] = {"PICTURES.DEF", "EURO.DEF", "FORMATS.DEF", "DEFVER.DV",
                                        "APPI.DEF",     "export.def", "codepages.ini", "setup.ini"};
    const std::string path = shared + "/" + names[which];
    fuzz::ScratchFile("shared/" + std::string(names[which]), input.Rest());
    // The same few paths get new content on every run, so nothing cached from an earlier input may
    // answer for them.
    DropProfileCache();
    switch (which) {
    case 0:
        ReadPicturesDef(shared);
        DefaultPictures.clear();
        break;
    case 1:
        ReadEuroDef(shared);
        EuroCurrencies.clear();
        EuroCurrencyCount = 0;
        break;
    case 2: {
        TFormatList list;
        LoadFormatsDef(path.c_str(), list);
        break;
    }
    case 3: {
        TDeskTop desk;
        ReadDefaultSettingsFiles(shared, desk);
        for (int k = 0; k < TDeskTop::DefaultsKindCount; ++k)
            desk.SetDefaultsBlock(TDeskTop::TDefaultsKind(k), nullptr);
        break;
    }
    case 4:
        InitAppIDList(path, "ENG");
        ClearAppIDList();
        break;
    case 5: {
        TExportDef def(nullptr);
        def.Load(path.c_str());
        break;
    }
    case 6: {
        TCodepageTable table;
        table.Read(path.c_str());
        // Languages are asked for whether or not the file defined them, so lookups that find
        // nothing are exercised too.
        for (int language = 0; language < 32; ++language)
            table.GetEci(table.GetCodePage(language));
        break;
    }
    // Only 7, setup.ini, gets here.
    default:
        ReadSplashSettingsFrom(path);
        break;
    }
    // Some readers are given the folder, not a path, so a leftover file could be seen by a later
    // input.
    std::filesystem::remove(path);
    return 0;
}
