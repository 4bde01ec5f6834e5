/*
 * Reads and writes the installed printers and the user's default printer in the registry. Lookups
 * go through EnumPrinterEntries, which rereads the keys on each call unless a spooler snapshot
 * lets it keep the list. Changes first find the stored spelling of the name, write the registry,
 * drop the kept list, and only then call the change handler, so that a handler that lists the
 * printers sees the new state.
 */
#include "platform/win/printing/Printers.h"

#include "platform/win/printing/Spooler.h"
#include "platform/win/registry/Registry.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <optional>

namespace {

// The casts matter: tolower is undefined for negative values, which a plain char above 127 can be.
bool SamePrinterName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool ValidName(const char* name)
{
    return name && *name && !std::strchr(name, '\\') && !std::strchr(name, ',');
}

std::string PrinterKeyPath(const std::string& name)
{
    return std::string(PrintersKeyPath) + "\\" + name;
}

// The stored name of an installed printer (its key's own spelling).
bool ReadEntry(const std::string& keyName, TPrinterEntry& entry)
{
    TRegistryKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, PrinterKeyPath(keyName).c_str(), KEY_READ) != ERROR_SUCCESS)
        return false;
    entry.Name = keyName;
    entry.Driver.clear();
    entry.Port.clear();
    // The results are not checked: a missing driver or port does not keep the printer off the
    // list.
    key.GetString(PrinterDriverValue, entry.Driver);
    key.GetString(PrinterPortValue, entry.Port);
    return true;
}

std::vector<TPrinterEntry> ReadPrinterEntries()
{
    std::vector<TPrinterEntry> printers;
    TRegistryKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, PrintersKeyPath, KEY_READ) != ERROR_SUCCESS)
        return printers;
    for (const std::string& name : key.EnumKeys()) {
        TPrinterEntry entry;
        if (ValidName(name.c_str()) && ReadEntry(name, entry))
            printers.push_back(std::move(entry));
    }
    return printers;
}

// The list kept while a spooler snapshot lives, under its number.
struct KeptEntries {
    std::mutex lock;
    // 0 stands for no living snapshot, the value SpoolerSnapshotNumber gives outside one.
    uint64_t snapshot = 0;
    std::optional<std::vector<TPrinterEntry>> printers;
};

KeptEntries& Kept()
{
    static KeptEntries kept;
    return kept;
}

void ForgetKeptEntries()
{
    KeptEntries& k = Kept();
    std::lock_guard guard(k.lock);
    k.printers.reset();
}

} // namespace

// The kept list is valid only for the snapshot number it was read under. Numbers are not reused: a
// list kept under snapshot 1 is dropped when the number reads 0 or 2. With number 0 the list is
// not to be kept. The registry is read under k.lock, and the snapshot lock is taken inside it, so
// code holding the snapshot lock must not call here.
std::vector<TPrinterEntry> EnumPrinterEntries()
{
    KeptEntries& k = Kept();
    std::lock_guard guard(k.lock);
    const uint64_t snapshot = SpoolerSnapshotNumber();
    if (snapshot != k.snapshot) {
        k.printers.reset();
        k.snapshot = snapshot;
    }
    return KeptOrMade(k.printers, snapshot != 0, ReadPrinterEntries);
}

bool FindPrinterEntry(const char* name, TPrinterEntry* entry)
{
    if (!ValidName(name))
        return false;
    for (TPrinterEntry& printer : EnumPrinterEntries())
        if (SamePrinterName(printer.Name, name)) {
            // Moving is harmless to the kept list, since EnumPrinterEntries returns its result by
            // value.
            if (entry)
                *entry = std::move(printer);
            return true;
        }
    return false;
}

bool AddPrinterEntry(const TPrinterEntry& entry)
{
    if (!ValidName(entry.Name.c_str()))
        return false;
    // An installed printer keeps the spelling of its key.
    TPrinterEntry existing;
    const std::string keyName = FindPrinterEntry(entry.Name.c_str(), &existing) ? existing.Name : entry.Name;
    TRegistryKey key;
    if (key.Create(HKEY_LOCAL_MACHINE, PrinterKeyPath(keyName).c_str()) != ERROR_SUCCESS)
        return false;
    // The port is not written once the driver value has failed.
    const bool written = key.SetString(PrinterDriverValue, entry.Driver) == ERROR_SUCCESS &&
                         key.SetString(PrinterPortValue, entry.Port) == ERROR_SUCCESS;
    key.Close();
    // Done even after a failed write, because the key, and perhaps the driver value, already
    // exists by then.
    ForgetKeptEntries();
    NotifyPrinterChange();
    return written;
}

bool DeletePrinterEntry(const char* name)
{
    TPrinterEntry existing;
    if (!FindPrinterEntry(name, &existing))
        return false;
    TRegistryKey printers;
    const bool deleted = printers.Open(HKEY_LOCAL_MACHINE, PrintersKeyPath, KEY_READ | KEY_WRITE) == ERROR_SUCCESS &&
                         printers.DeleteTree(existing.Name.c_str()) == ERROR_SUCCESS;
    ForgetKeptEntries();
    if (!deleted)
        return false;
    // A default printer that is gone is no default any more.
    TRegistryKey windows;
    std::string device;
    // Only the part before the first comma is the name: "Office,PDF,FILE:" gives "Office". Text
    // without a comma is taken whole, as find then returns npos.
    if (windows.Open(HKEY_CURRENT_USER, WindowsProfileKeyPath, KEY_READ | KEY_WRITE) == ERROR_SUCCESS &&
        windows.GetString(DefaultDeviceValue, device) && SamePrinterName(device.substr(0, device.find(',')), existing.Name))
        windows.DeleteValue(DefaultDeviceValue);
    windows.Close();
    NotifyPrinterChange();
    return true;
}

bool GetDefaultPrinter(std::string& name)
{
    name.clear();
    TRegistryKey windows;
    std::string device;
    if (windows.Open(HKEY_CURRENT_USER, WindowsProfileKeyPath, KEY_READ) != ERROR_SUCCESS ||
        !windows.GetString(DefaultDeviceValue, device))
        return false;
    TPrinterEntry entry;
    if (!FindPrinterEntry(device.substr(0, device.find(',')).c_str(), &entry))
        return false;
    // The caller gets the spelling of the printer's key, which may differ in letter case from the
    // one in the stored default.
    name = entry.Name;
    return true;
}

bool SetDefaultPrinter(const char* name)
{
    TPrinterEntry entry;
    if (!FindPrinterEntry(name, &entry))
        return false;
    TRegistryKey windows;
    if (windows.Create(HKEY_CURRENT_USER, WindowsProfileKeyPath) != ERROR_SUCCESS)
        return false;
    const bool written =
        windows.SetString(DefaultDeviceValue, entry.Name + "," + entry.Driver + "," + entry.Port) == ERROR_SUCCESS;
    windows.Close();
    NotifyPrinterChange();
    return written;
}
