// The registry: three hives (current user, local machine, classes root) of
// keys holding typed values, with the Windows calling conventions.
//
// Each hive is one text file in REGEDIT4 form in the registry folder
// (KAVEX_HOME/registry/HKEY_CURRENT_USER.reg and so on). A hive is kept in
// memory and read again whenever its file changed.
//
// Changes are made in memory, where this process reads them at once, and
// wait there to be written to the hive file together: when the last open key
// of the hive is closed, on RegFlushKey, after many changes, and at the end
// of the process. A change made while this process holds no open key of the
// hive (through a root key) is written at once. Writing is a
// read-modify-write under an exclusive lock on "registry.lock" in that
// folder: this process's changes, in order, are applied onto the file as it
// is then, written to a temporary name, flushed and renamed over the old
// one, so two processes sharing the registry (the designer and the
// downloader) never lose each other's values nor see half a file. Like the
// lazy flush of Windows, a process that crashes may lose changes it had not
// yet written.
//
// A hive file that does not parse is never overwritten: every call on that
// hive answers ERROR_BADDB and RegLastErrorText names the file and the line.
// A missing hive file is an empty hive.
//
// Key and value names compare without regard to (ASCII) case and keep the
// case they were created with. A null or empty value name is the key's
// default value. A handle stays bound to the hive file that was current when
// it was opened.
#pragma once

#include "platform/win/types/WinTypes.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TRegistryHandle;
using HKEY = TRegistryHandle*;
using PHKEY = HKEY*;
using REGSAM = DWORD;

// The predefined root keys; they need no opening or closing.
inline const HKEY HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(uintptr_t(0x80000000u));
inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(uintptr_t(0x80000001u));
inline const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(uintptr_t(0x80000002u));

// Access rights of a key handle.
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100; // accepted and ignored
constexpr REGSAM KEY_WOW64_32KEY = 0x0200; // accepted and ignored
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_EXECUTE = 0x20019;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// Value types.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;

// Options and dispositions of RegCreateKeyEx.
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_OPTION_VOLATILE = 1; // kept like any other key
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Results of the registry functions.
constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_MORE_DATA = 234;
constexpr LONG ERROR_NO_MORE_ITEMS = 259;
constexpr LONG ERROR_BADDB = 1009;       // the hive file is damaged
constexpr LONG ERROR_CANTWRITE = 1013;   // the hive file could not be written
constexpr LONG ERROR_KEY_DELETED = 1018; // the handle's key was deleted meanwhile

// ---------------------------------------------------------------- keys
// Opens the existing key subKey below hkey (null or empty: hkey itself again)
// with the rights sam. ERROR_FILE_NOT_FOUND when it does not exist,
// ERROR_ACCESS_DENIED when write rights are asked of a read-only machine hive.
LONG RegOpenKeyEx(HKEY hkey, const char* subKey, DWORD options, REGSAM sam, PHKEY result);

// Opens subKey below hkey, creating it and any missing keys on its path.
// Creating needs KEY_CREATE_SUB_KEY on hkey. The class, options and security
// arguments are accepted and ignored. disposition (may be null) receives
// REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY.
LONG RegCreateKeyEx(HKEY hkey, const char* subKey, DWORD reserved, const char* keyClass, DWORD options,
                    REGSAM sam, const void* security, PHKEY result, DWORD* disposition);

// Releases a handle; the predefined roots are accepted and left alone. When
// it was this process's last open key of its hive, the hive's waiting
// changes are written; the handle is released also when that fails, and the
// failure is answered (ERROR_CANTWRITE, for example).
LONG RegCloseKey(HKEY hkey);

// Writes the waiting changes of the hive that hkey (or a root key) belongs
// to into its file. ERROR_SUCCESS also when nothing waited.
LONG RegFlushKey(HKEY hkey);

// Writes the waiting changes of every hive this process holds, wherever its
// file is: before another program is started, so that it sees them.
// Answers the first failure.
LONG RegFlushAllHives();

// Deletes subKey below hkey; it must have no subkeys of its own. Needs a
// handle with write rights (KEY_SET_VALUE or KEY_CREATE_SUB_KEY).
LONG RegDeleteKey(HKEY hkey, const char* subKey);

// Deletes subKey with everything below it; with subKey null or empty, deletes
// every subkey and value of hkey but keeps hkey itself.
LONG RegDeleteTree(HKEY hkey, const char* subKey);

// The name of the index-th subkey (in case-insensitive name order). cchName
// holds the buffer size in characters on entry and the name's length on
// return. ERROR_MORE_DATA when the buffer is too small, ERROR_NO_MORE_ITEMS
// past the last subkey. The class and time arguments are optional: the class
// is answered empty and the time (8 bytes) as zero.
LONG RegEnumKeyEx(HKEY hkey, DWORD index, char* name, DWORD* cchName, DWORD* reserved, char* keyClass,
                  DWORD* cchClass, void* lastWriteTime);

// Counts and maximum lengths of a key's subkeys and values; every out
// argument may be null. Class texts are empty and the time is zero.
LONG RegQueryInfoKey(HKEY hkey, char* keyClass, DWORD* cchClass, DWORD* reserved, DWORD* subKeys,
                     DWORD* maxSubKeyLen, DWORD* maxClassLen, DWORD* values, DWORD* maxValueNameLen,
                     DWORD* maxValueLen, DWORD* securityDescriptor, void* lastWriteTime);

// ---------------------------------------------------------------- values
// Reads a value. type, data and cbData may be null (data null: only the type
// and the size are answered). When data is too small, ERROR_MORE_DATA with
// the size needed in *cbData, and nothing is written into data. Text values
// (REG_SZ, REG_EXPAND_SZ) are answered with one terminating zero, which
// *cbData counts.
LONG RegQueryValueEx(HKEY hkey, const char* name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* cbData);

// Writes a value of the given type. For REG_SZ and REG_EXPAND_SZ the text
// may be passed with or without its terminating zero; the text up to the
// first zero is stored. Other types are stored byte for byte. Needs
// KEY_SET_VALUE.
LONG RegSetValueEx(HKEY hkey, const char* name, DWORD reserved, DWORD type, const BYTE* data, DWORD cbData);

// Deletes a value; ERROR_FILE_NOT_FOUND when it does not exist.
LONG RegDeleteValue(HKEY hkey, const char* name);

// The name, type and data of the index-th value (in the order the values were
// created). cchName: buffer size in characters on entry, name length on
// return; cbData as for RegQueryValueEx. ERROR_MORE_DATA when the name or the
// data does not fit, ERROR_NO_MORE_ITEMS past the last value.
LONG RegEnumValue(HKEY hkey, DWORD index, char* name, DWORD* cchName, DWORD* reserved, DWORD* type,
                  BYTE* data, DWORD* cbData);

// ---------------------------------------------------------------- state
// Why the last call of this thread failed (names the file and line of a
// damaged hive); empty after a call that succeeded.
const char* RegLastErrorText();

// A text that changes whenever the current user's hive changes: its file
// (path, identity, size and time of change), or through a change of this
// process not yet written. Readers that keep values read from the hive
// compare it to know when to read again. It looks at the disk.
std::string RegCurrentUserChangeStamp();

// A count that grows whenever this process changes a hive (also before the
// change is written), or reads a hive file again because it changed on
// disk. It looks at nothing on disk.
unsigned long long RegChangeCount();

// How many hive files this process has written (each a whole file renamed
// into place): lets tests bound the writes of a piece of work.
unsigned long long RegHiveWriteCount();

// Tells a reader that keeps values read from the current user's hive when
// to read them again, without looking at the disk on every call (readers
// such as the regional settings are asked many times per printed label).
// Changed answers true on its first call, after this process changed a hive,
// when the registry folder may have moved (KAVEX_HOME or HOME set anew), and
// when the hive file's change stamp differs from the one seen last; the
// stamp is taken again at most once per interval unless one of the others
// happened, so a change made by another program shows within that interval.
// Not thread-safe: the owner serialises its calls.
class TRegChangeWatch {
public:
    // The clock tells the time the interval is measured with; the steady
    // clock unless a test gives its own.
    using TClock = std::function<std::chrono::steady_clock::time_point()>;
    explicit TRegChangeWatch(std::chrono::milliseconds interval, TClock clock = {})
        : interval_(interval), clock_(std::move(clock))
    {
    }
    bool Changed();

private:
    std::chrono::milliseconds interval_;
    TClock clock_;
    bool started_ = false;
    unsigned long long count_ = 0;
    std::string kavexHome_;
    std::string home_;
    std::string stamp_;
    std::chrono::steady_clock::time_point checked_;
};

// Whether the machine hive (HKEY_LOCAL_MACHINE) may be written by this user:
// false when the hive file or the registry folder lacks the owner-write
// permission bit, or when the system denies write access to them. The mode
// bits are what counts for an administrator, who may write anything.
bool RegMachineHiveWritable();

// Makes the machine hive read-only (clears its write permission bits; an
// empty hive file is made first when none exists) or writable again (sets
// the owner-write bit). Used by installation scripts and tests.
bool RegSetMachineHiveReadOnly(bool readOnly);

// ---------------------------------------------------------------- batches
// Holds a key of each hive open while it is active, so that the changes this
// process makes meanwhile (also those through keys that are closed again)
// wait in memory; End, or the destructor, writes each hive that has waiting
// changes once. For a piece of work that changes many values, such as the
// program's start-up.
class TRegistryBatch {
public:
    TRegistryBatch();
    ~TRegistryBatch();
    TRegistryBatch(const TRegistryBatch&) = delete;
    TRegistryBatch& operator=(const TRegistryBatch&) = delete;

    // Writes the waiting changes and lets go of the keys; answers the first
    // failure. Does nothing once ended.
    LONG End();
    bool IsActive() const { return !keys_.empty(); }

private:
    std::vector<HKEY> keys_;
};

// ---------------------------------------------------------------- wrapper
// An open key that closes itself. Thin over the functions above: results are
// the same codes, getters answer false when the value is missing or of
// another type.
class TRegistryKey {
public:
    TRegistryKey() = default;
    // Opens (create false) or creates (create true) path below parent.
    TRegistryKey(HKEY parent, const char* path, REGSAM sam = KEY_READ, bool create = false);
    ~TRegistryKey();
    TRegistryKey(const TRegistryKey&) = delete;
    TRegistryKey& operator=(const TRegistryKey&) = delete;
    TRegistryKey(TRegistryKey&& other) noexcept;
    TRegistryKey& operator=(TRegistryKey&& other) noexcept;

    LONG Open(HKEY parent, const char* path, REGSAM sam = KEY_READ);
    LONG Create(HKEY parent, const char* path, REGSAM sam = KEY_READ | KEY_WRITE, DWORD* disposition = nullptr);
    void Close();

    bool IsOpen() const { return key_ != nullptr; }
    HKEY GetHandle() const { return key_; }
    // Result of the last Open or Create.
    LONG GetResult() const { return result_; }

    bool HasValue(const char* name) const;
    // REG_DWORD values of 4 bytes only.
    bool GetDword(const char* name, DWORD& value) const;
    // REG_SZ and REG_EXPAND_SZ values, without the terminating zero.
    bool GetString(const char* name, std::string& value) const;
    // The bytes of a value of any type; its type into *type when given.
    bool GetBinary(const char* name, std::vector<BYTE>& value, DWORD* type = nullptr) const;
    // The texts of a REG_MULTI_SZ value.
    bool GetMultiString(const char* name, std::vector<std::string>& value) const;

    LONG SetDword(const char* name, DWORD value);
    LONG SetString(const char* name, const std::string& value);
    LONG SetExpandString(const char* name, const std::string& value);
    LONG SetBinary(const char* name, const void* data, size_t size);
    // Texts must not contain zero characters.
    LONG SetMultiString(const char* name, const std::vector<std::string>& value);

    LONG DeleteValue(const char* name);
    LONG DeleteKey(const char* subKey);
    LONG DeleteTree(const char* subKey);

    // Names of the subkeys and of the values ("" for the default value).
    std::vector<std::string> EnumKeys() const;
    std::vector<std::string> EnumValues() const;

private:
    HKEY key_ = nullptr;
    LONG result_ = ERROR_INVALID_HANDLE;
};
