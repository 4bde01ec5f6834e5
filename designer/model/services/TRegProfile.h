// A section of the designer's settings in the registry: the subkey name of
// "Software\KavexTechnologies\KavexDesigner\2.0", once under
// HKEY_CURRENT_USER and once under HKEY_LOCAL_MACHINE.
//
// A user-scope section lives in the current user's key, which is created
// when missing (also when it is only read); with machineFallback, a value
// missing there is read from the machine's section of the same name. A
// section without userScope lives in the machine's key: it is read-only,
// unless the current user may write the machine's settings
// (MachineKeyWritable), in which case it is opened for writing and created
// when missing. The machine's root key itself is never created.
//
// Reads of missing values give the caller's default; writes into a section
// that could not be opened (or is read-only) are skipped without a report.
// A profile is meant to live for one reader or writer routine.
#pragma once

#include "platform/win/registry/Registry.h"

#include <string>

// The designer's settings key below both roots.
constexpr const char* DesignerRegistryRoot = "Software\\KavexTechnologies\\KavexDesigner\\2.0";

class TRegProfile {
public:
    TRegProfile(const char* name, bool userScope, bool machineFallback);
    ~TRegProfile();
    TRegProfile(const TRegProfile&) = delete;
    TRegProfile& operator=(const TRegProfile&) = delete;

    // A DWORD (or any value that is not text: its first 4 bytes), or a text
    // of at most 20 characters read as a decimal number (leading blanks and a
    // sign allowed, reading stops at the first other character). A longer
    // text counts as missing. Missing everywhere: def.
    int GetInt(const char* valueName, int def);

    // Copies the value (whatever its type, up to 511 characters; a longer
    // one counts as missing) or else def into buffer: at most size - 1
    // characters, always terminated inside the buffer. Always true.
    bool GetString(const char* valueName, char* buffer, int size, const char* def);

    // GetString through a buffer of size characters, as a string.
    std::string GetStringValue(const char* valueName, const char* def, int size = 256);

    // A REG_DWORD of 4 bytes, and a REG_SZ (stored without its terminating
    // zero), into the section.
    void WriteInt(const char* valueName, int value);
    void WriteString(const char* valueName, const char* text);

    // Whether the section's key is open (reads then see its values).
    bool IsOpen() const { return sectionKey_ != nullptr; }
    bool HasMachineFallback() const { return machineKey_ != nullptr; }

private:
    // The value in one key: found, its type and its 32-bit content.
    struct Probe {
        bool found = false;
        DWORD type = REG_NONE;
        DWORD value = 0;
    };
    static Probe ProbeValue(HKEY key, const char* name);
    static bool ReadShortText(HKEY key, const char* name, std::string& text);
    static bool ReadText(HKEY key, const char* name, std::string& text);
    bool UsesFallback() const { return userScope_ && machineFallback_ && machineKey_; }

    std::string name_;
    bool userScope_ = true;
    bool machineFallback_ = false;
    HKEY sectionKey_ = nullptr;
    HKEY machineKey_ = nullptr;
    HKEY userRoot_ = nullptr;
    HKEY machineRoot_ = nullptr;
};
