#include "designer/model/services/TRegProfile.h"

#include "designer/model/services/ProgramFlags.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr REGSAM kUserRights = KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE;
// Longest text that GetInt reads as a number, and longest value GetString takes.
constexpr DWORD kMaxNumberText = 20;
constexpr DWORD kMaxStringValue = 511;

// Decimal value of a text as the C library's atoi reads it: white space, an
// optional sign, digits up to the first other character. Held at the ends of
// the 32-bit range.
int DecimalValue(const std::string& text)
{
    size_t p = 0;
    while (p < text.size() && (text[p] == ' ' || (text[p] >= '\t' && text[p] <= '\r')))
        ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == '-' || text[p] == '+'))
        negative = text[p++] == '-';
    int64_t value = 0;
    for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p) {
        value = value * 10 + (text[p] - '0');
        if (value > int64_t(INT_MAX) + 1)
            value = int64_t(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    return value > INT_MAX ? INT_MAX : int(value);
}

} // namespace

TRegProfile::TRegProfile(const char* name, bool userScope, bool machineFallback)
    : name_(name ? name : ""), userScope_(userScope), machineFallback_(machineFallback)
{
    // The user's root is made when missing; the machine's root only opened.
    if (RegCreateKeyEx(HKEY_CURRENT_USER, DesignerRegistryRoot, 0, nullptr, REG_OPTION_NON_VOLATILE, kUserRights,
                       nullptr, &userRoot_, nullptr) != ERROR_SUCCESS)
        userRoot_ = nullptr;
    // A machine section may be created only by a user who may write the
    // machine's settings; only then is the root opened with that right.
    bool machineWrite = !userScope_ && MachineKeyWritable;
    if (!machineWrite ||
        RegOpenKeyEx(HKEY_LOCAL_MACHINE, DesignerRegistryRoot, 0, KEY_READ | KEY_CREATE_SUB_KEY, &machineRoot_) !=
            ERROR_SUCCESS) {
        machineWrite = false;
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, DesignerRegistryRoot, 0, KEY_READ, &machineRoot_) != ERROR_SUCCESS)
            machineRoot_ = nullptr;
    }

    if (userScope_) {
        if (userRoot_ && RegCreateKeyEx(userRoot_, name_.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, kUserRights,
                                        nullptr, &sectionKey_, nullptr) != ERROR_SUCCESS)
            sectionKey_ = nullptr;
        if (machineFallback_ && machineRoot_ &&
            RegOpenKeyEx(machineRoot_, name_.c_str(), 0, KEY_READ, &machineKey_) != ERROR_SUCCESS)
            machineKey_ = nullptr;
        return;
    }

    if (!machineRoot_)
        return;
    // Opened for writing (and made when missing) while the user may write
    // the machine's settings, else read-only.
    if (machineWrite && RegCreateKeyEx(machineRoot_, name_.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                       KEY_READ | KEY_SET_VALUE, nullptr, &sectionKey_, nullptr) == ERROR_SUCCESS)
        return;
    if (RegOpenKeyEx(machineRoot_, name_.c_str(), 0, KEY_READ, &sectionKey_) != ERROR_SUCCESS)
        sectionKey_ = nullptr;
}

TRegProfile::~TRegProfile()
{
    for (HKEY* k : {&machineKey_, &sectionKey_, &userRoot_, &machineRoot_}) {
        if (*k)
            RegCloseKey(*k);
        *k = nullptr;
    }
}

TRegProfile::Probe TRegProfile::ProbeValue(HKEY key, const char* name)
{
    Probe probe;
    if (!key)
        return probe;
    BYTE data[4] = {0, 0, 0, 0};
    DWORD type = REG_NONE;
    DWORD size = sizeof data;
    LONG rc = RegQueryValueEx(key, name, nullptr, &type, data, &size);
    if (rc == ERROR_SUCCESS) {
        probe.found = true;
    } else if (rc == ERROR_MORE_DATA) {
        // Larger than 4 bytes: a text, or a binary value whose first 4
        // bytes are taken.
        probe.found = true;
        if (type != REG_SZ) {
            std::vector<BYTE> all(size);
            DWORD allSize = size;
            if (RegQueryValueEx(key, name, nullptr, &type, all.data(), &allSize) != ERROR_SUCCESS || allSize < 4)
                return Probe{};
            std::memcpy(data, all.data(), 4);
        }
    } else {
        return probe;
    }
    probe.type = type;
    probe.value = ReadLE32(data);
    return probe;
}

// A REG_SZ value of at most 20 characters.
bool TRegProfile::ReadShortText(HKEY key, const char* name, std::string& text)
{
    if (!key)
        return false;
    char data[kMaxNumberText + 1];
    DWORD type = REG_NONE;
    DWORD size = sizeof data;
    if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    text.assign(data, size);
    if (size_t nul = text.find('\0'); nul != std::string::npos)
        text.resize(nul);
    return true;
}

// A value of any type of at most 511 characters, up to its first zero.
bool TRegProfile::ReadText(HKEY key, const char* name, std::string& text)
{
    if (!key)
        return false;
    char data[kMaxStringValue + 1];
    DWORD size = sizeof data;
    if (RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS)
        return false;
    text.assign(data, size);
    if (size_t nul = text.find('\0'); nul != std::string::npos)
        text.resize(nul);
    return true;
}

int TRegProfile::GetInt(const char* valueName, int def)
{
    if (!sectionKey_)
        return def;
    Probe probe = ProbeValue(sectionKey_, valueName);
    if (!probe.found && UsesFallback())
        probe = ProbeValue(machineKey_, valueName);
    if (!probe.found)
        return def;
    if (probe.type != REG_SZ)
        return int(probe.value);

    // A text: its decimal value when it is short enough, else whatever the
    // machine's section holds under the name.
    std::string text;
    if (ReadShortText(sectionKey_, valueName, text))
        return DecimalValue(text);
    if (!UsesFallback())
        return def;
    Probe machine = ProbeValue(machineKey_, valueName);
    if (!machine.found)
        return def;
    if (machine.type != REG_SZ)
        return int(machine.value);
    if (ReadShortText(machineKey_, valueName, text))
        return DecimalValue(text);
    return def;
}

bool TRegProfile::GetString(const char* valueName, char* buffer, int size, const char* def)
{
    if (!buffer || size <= 0)
        return true;
    auto copy = [&](const char* text, size_t length) {
        size_t n = length < size_t(size) - 1 ? length : size_t(size) - 1;
        if (n)
            std::memcpy(buffer, text, n);
        buffer[n] = '\0';
    };
    copy(def ? def : "", def ? std::strlen(def) : 0);
    if (!sectionKey_)
        return true;
    std::string text;
    if (ReadText(sectionKey_, valueName, text) || (UsesFallback() && ReadText(machineKey_, valueName, text)))
        copy(text.data(), text.size());
    return true;
}

std::string TRegProfile::GetStringValue(const char* valueName, const char* def, int size)
{
    if (size <= 0)
        return std::string();
    std::vector<char> buffer(size_t(size), '\0');
    GetString(valueName, buffer.data(), size, def);
    return std::string(buffer.data());
}

void TRegProfile::WriteInt(const char* valueName, int value)
{
    if (!sectionKey_)
        return;
    BYTE data[4];
    WriteLE32(data, uint32_t(value));
    RegSetValueEx(sectionKey_, valueName, 0, REG_DWORD, data, sizeof data);
}

void TRegProfile::WriteString(const char* valueName, const char* text)
{
    if (!sectionKey_)
        return;
    const char* t = text ? text : "";
    RegSetValueEx(sectionKey_, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(t), DWORD(std::strlen(t)));
}
