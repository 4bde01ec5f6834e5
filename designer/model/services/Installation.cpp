#include "designer/model/services/Installation.h"

#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TRegProfile.h"
#include "drivers/VirtualCardPrinter.h"
#include "platform/win/folders/Folders.h"
#include "platform/win/registry/Registry.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

const char* const kSharedFiles[] = {"PICTURES.DEF", "EURO.DEF",   "FORMATS.DEF",   "APPI.DEF", "export.def",
                                    "DEFVER.DV",    "codepages.ini", "VRXConfig.cfg", "unknown.bmp", "download.bmp"};

void CopyIfMissing(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    if (fs::exists(to, ec) || !fs::is_regular_file(from, ec))
        return;
    fs::copy_file(from, to, ec);
}

} // namespace

std::string EnsureInstallation()
{
    std::string shared;
    {
        TRegProfile desktop(SectionDesktop, true, true);
        shared = desktop.GetStringValue("System directory", "");
    }
    if (shared.empty()) {
        // The machine's setting when this user may write it, else the user's.
        shared = SharedFolder();
        bool machine = RegMachineHiveWritable();
        TRegistryKey key;
        if (key.Create(machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER,
                       "Software\\KavexTechnologies\\KavexDesigner\\2.0\\DESKTOP") == ERROR_SUCCESS)
            key.SetString("System directory", shared);
    }
    fs::path program(ProgramFolder());
    fs::path target(ToNativePath(shared));
    std::error_code ec;
    fs::create_directories(target, ec);
    for (const char* name : kSharedFiles)
        CopyIfMissing(program / name, target / name);
    CopyIfMissing(program / "LUMO.INI", fs::path(WindowsFolder()) / "LUMO.INI");
    // A fresh installation prints out of the box: the virtual label printer
    // (made the default), the PDF printer and the virtual label printer with
    // memory-card slots are installed when no printer is configured. A
    // printer the user removed later stays removed.
    InstallFreshPrinters();
    // The memory-card plug-in that serves the card printer's slots, so that
    // the font downloader starts with a card slot it can use. A registration
    // that names a library still there is left as it is.
    const std::string registered = RegisteredReferenceCardPlugin();
    if (registered.empty() || !fs::is_regular_file(registered, ec))
        RegisterReferenceCardPluginLibrary(FindReferenceCardPlugin(ProgramFolder()));
    return shared;
}
