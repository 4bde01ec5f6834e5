/*
 * Sets up the printers of a fresh installation and connects the card printer's slots with the
 * library that serves them. A printer is first created and then given its profile values, since
 * these are stored under its name. The slots carry only a plug-in name; one registry key maps that
 * name to a class and another maps the class to a library path. The library is therefore found on
 * disk first and registered afterwards, and the registered path can be read back.
 */
#include "drivers/VirtualCardPrinter.h"

#include "drivers/VirtualLabelPrinter.h"
#include "platform/win/folders/Folders.h"
#include "platform/win/printing/Printers.h"
#include "platform/win/registry/Registry.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Shared by registration and lookup, so that both use the same key below the classes hive.
std::string ClassKey()
{
    return std::string("CLSID\\") + ReferenceCardPluginClass + "\\InprocServer32";
}

} // namespace

std::map<std::string, std::string> VirtualCardPrinterValues()
{
    const std::string store = KavexHome() + "/virtual-cards";
    // Becomes "0|KAVEXMMF|Kavex memory card" and is listed once for each slot; SlotCount, Slots
    // and SlotPlugins have to agree on two slots.
    const std::string plugin = std::string("0|") + VirtualCardPluginName + "|Kavex memory card";
    return {{"Model", "KX-203C"},
            {"SlotCount", "2"},
            {"Slots", "Flash;Card"},
            {"SlotDetails", "1"},
            {"SlotPlugins", plugin + ";" + plugin},
            {"CardStore", store},
            {"DriverLog", store + "/driver.log"}};
}

std::map<std::string, std::string> FreshVirtualPrinterValues()
{
    return {{"LimitsFlags", "0x01"}, {"ExportTargets", "Printer memory|1;Memory card|1"}};
}

bool InstallVirtualCardPrinter(const std::string& name)
{
    if (!InstallVirtualLabelPrinter(name, TVirtualPrinterProfile{}, FreshPrinterPort))
        return false;
    // Stops at the first value that cannot be written; the printer and the values written before
    // it remain.
    for (const auto& [value, text] : VirtualCardPrinterValues())
        if (!SetVirtualPrinterProfileValue(name, value, text))
            return false;
    return true;
}

bool InstallFreshPrinters()
{
    // Must be tested before the first entry is added, since that entry would make the list
    // non-empty.
    if (!EnumPrinterEntries().empty())
        return false;
    if (AddPrinterEntry(TPrinterEntry{FreshVirtualPrinterName, VirtualDriverName, FreshPrinterPort})) {
        std::string current;
        // A default printer that already exists is kept.
        if (!GetDefaultPrinter(current))
            SetDefaultPrinter(FreshVirtualPrinterName);
        // The label printer offers the variable export, to its memory or to
        // a memory card, so that the export can be tried out of the box.
        for (const auto& [value, text] : FreshVirtualPrinterValues())
            SetVirtualPrinterProfileValue(FreshVirtualPrinterName, value, text);
    }
    // The driver text has to equal PdfDriverName in drivers/PdfPrinter.h.
    AddPrinterEntry(TPrinterEntry{FreshPdfPrinterName, "Kavex PDF Printer", FreshPrinterPort});
    InstallVirtualCardPrinter(VirtualCardPrinterName);
    return true;
}

std::string FindReferenceCardPlugin(const std::string& programFolder)
{
    if (programFolder.empty())
        return {};
    std::error_code ec;
    fs::path folder = fs::absolute(fs::path(programFolder), ec).lexically_normal();
    if (ec)
        return {};
    // "/programs/downloader/" is the folder "downloader".
    if (folder.filename().empty())
        folder = folder.parent_path();
    // The program's own folder comes first, so a library there wins over one in the folder above.
    for (const fs::path& place : {folder, folder.parent_path()}) {
        const fs::path library = place / ReferenceCardPluginFile;
        if (fs::is_regular_file(library, ec))
            return library.lexically_normal().string();
    }
    return {};
}

bool RegisterReferenceCardPluginLibrary(const std::string& library)
{
    std::error_code ec;
    if (library.empty() || !fs::path(library).is_absolute() || !fs::is_regular_file(library, ec))
        return false;
    TRegistryKey classKey(HKEY_CLASSES_ROOT, ClassKey().c_str(), KEY_READ | KEY_WRITE, true);
    TRegistryKey names(HKEY_LOCAL_MACHINE, CardPluginNamesKey, KEY_READ | KEY_WRITE, true);
    // Both keys must be open before either is written. The class gets its library first, so a
    // failure there leaves the plug-in name unmapped.
    return classKey.IsOpen() && names.IsOpen() && classKey.SetString("", library) == ERROR_SUCCESS &&
           names.SetString(VirtualCardPluginName, ReferenceCardPluginClass) == ERROR_SUCCESS;
}

// Answers the path as it was stored, without testing that the file still exists.
std::string RegisteredReferenceCardPlugin()
{
    TRegistryKey key(HKEY_CLASSES_ROOT, ClassKey().c_str(), KEY_READ);
    std::string path;
    if (!key.IsOpen() || !key.GetString("", path))
        return {};
    return path;
}
