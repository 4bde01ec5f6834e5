// Registry hives: the REGEDIT4 text of a hive file, read when a key of the
// hive is opened, then every key and value enumerated and queried, and the
// designer's settings read through TRegProfile.
#include "designer/model/services/TRegProfile.h"
#include "platform/win/folders/Folders.h"
#include "platform/win/registry/Registry.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

void Walk(HKEY key, int depth)
{
    for (DWORD i = 0; i < 64; ++i) {
        char name[256];
        DWORD cch = sizeof name;
        DWORD type = 0;
        BYTE value[512];
        DWORD cb = sizeof value;
        if (RegEnumValue(key, i, name, &cch, nullptr, &type, value, &cb) != ERROR_SUCCESS)
            break;
        DWORD need = 0;
        RegQueryValueEx(key, name, nullptr, &type, nullptr, &need);
    }
    if (depth > 6)
        return;
    for (DWORD i = 0; i < 64; ++i) {
        char name[256];
        DWORD cch = sizeof name;
        if (RegEnumKeyEx(key, i, name, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        HKEY child = nullptr;
        if (RegOpenKeyEx(key, name, 0, KEY_READ, &child) == ERROR_SUCCESS) {
            Walk(child, depth + 1);
            RegCloseKey(child);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    // A new file (renamed into place) for every input, so that the registry
    // sees a changed hive and reads it again.
    const std::string folder = KavexHome() + "/registry";
    std::filesystem::create_directories(folder);
    const std::string scratch = fuzz::ScratchFile("hive.reg", data, size);
    std::rename(scratch.c_str(), (folder + "/HKEY_CURRENT_USER.reg").c_str());
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, "", 0, KEY_READ, &key) == ERROR_SUCCESS) {
        Walk(key, 0);
        RegCloseKey(key);
    }
    // The designer's settings reader on the hive (what the preferences read).
    {
        TRegProfile desk("DESKTOP", true, false);
        for (const char* name : {"System directory", "Variable View Mode", "Blob", "List", ""}) {
            desk.GetInt(name, 3);
            desk.GetStringValue(name, "default", 20);
            char small[4];
            desk.GetString(name, small, sizeof small, "d");
        }
    }
    DWORD subKeys = 0, values = 0;
    RegQueryInfoKey(HKEY_CURRENT_USER, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr,
                    nullptr, nullptr, nullptr);
    return 0;
}
