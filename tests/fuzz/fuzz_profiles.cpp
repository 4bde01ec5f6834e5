// INI files: the platform's private-profile functions and the designer's own
// reader (TLumoProfile, which reads LUMO.INI, the definition files and the
// settings files), looked up with keys and sections taken from the file.
#include "designer/model/services/TLumoProfile.h"
#include "platform/win/profile/PrivateProfile.h"
#include "tests/fuzz/FuzzSupport.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    const std::string path = fuzz::ScratchFile("settings.ini", data, size);
    DropProfileCache();

    // The designer's reader.
    std::vector<std::string> sections = ReadProfileSectionNames(path.c_str());
    if (sections.size() > 16)
        sections.resize(16);
    sections.push_back("");
    for (const std::string& section : sections) {
        std::vector<std::string> keys = ReadProfileKeyNames(section.c_str(), path.c_str());
        if (keys.size() > 16)
            keys.resize(16);
        TLumoProfile profile(section.c_str(), path.c_str());
        for (const std::string& key : keys) {
            profile.GetInt(key.c_str(), 7);
            profile.GetStringValue(key.c_str(), "x");
            char small[5];
            profile.GetString(key.c_str(), small, sizeof small, "default");
        }
    }
    DropProfileCache();

    // The platform's functions.
    std::vector<char> names(4096);
    const DWORD n = GetPrivateProfileSectionNames(names.data(), DWORD(names.size()), path.c_str());
    int count = 0;
    for (const char* s = names.data(); n > 0 && *s && count < 16; s += strlen(s) + 1, ++count) {
        std::vector<char> section(4096);
        GetPrivateProfileSection(s, section.data(), DWORD(section.size()), path.c_str());
        char value[64];
        GetPrivateProfileString(s, nullptr, "", value, sizeof value, path.c_str());
        GetPrivateProfileString(s, "Key", "", value, 3, path.c_str());
        GetPrivateProfileInt(s, "Number", 5, path.c_str());
    }
    return 0;
}
