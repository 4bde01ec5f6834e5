// The installed printers, kept in the registry stand-in as the system keeps
// them:
//
//   HKEY_LOCAL_MACHINE\System\CurrentControlSet\Control\Print\Printers\<name>
//       "Printer Driver" = driver name      (REG_SZ)
//       "Port"           = port name        (REG_SZ)
//
// and the user's default printer as the profile value "Device" of
//
//   HKEY_CURRENT_USER\Software\Microsoft\Windows NT\CurrentVersion\Windows
//       "Device" = "<name>,<driver>,<port>"
//
// Printer names cannot hold '\' (a registry key name) nor ',' (the default
// printer's separator); such names are refused when a printer is added.
#pragma once

#include "platform/win/types/WinTypes.h"

#include <string>
#include <vector>

// The keys named above, below their roots.
constexpr const char* PrintersKeyPath = "System\\CurrentControlSet\\Control\\Print\\Printers";
constexpr const char* WindowsProfileKeyPath = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows";
constexpr const char* PrinterDriverValue = "Printer Driver";
constexpr const char* PrinterPortValue = "Port";
constexpr const char* DefaultDeviceValue = "Device";

// One installed printer.
struct TPrinterEntry {
    std::string Name;
    std::string Driver;
    std::string Port;
};

// The installed printers in name order (letter case ignored). A printer key
// without a driver value is listed with an empty driver. Empty when none is
// installed or the machine hive cannot be read. While a spooler snapshot
// lives (Spooler.h) the list read first is kept: a command line looks its
// printers up dozens of times. Adding or deleting a printer here reads it
// anew.
std::vector<TPrinterEntry> EnumPrinterEntries();

// The printer of that name (letter case ignored); false when it is not
// installed. entry may be null.
bool FindPrinterEntry(const char* name, TPrinterEntry* entry);

// Installs a printer or changes an installed one. False when the name is
// empty or holds '\' or ',', or the machine hive cannot be written.
bool AddPrinterEntry(const TPrinterEntry& entry);

// Removes a printer (and clears the default printer when it was that one);
// false when it was not installed or could not be removed.
bool DeletePrinterEntry(const char* name);

// The user's default printer: true and its name when "Device" names an
// installed printer; false (name emptied) when no default is set or the one
// set is no longer installed.
bool GetDefaultPrinter(std::string& name);

// Makes an installed printer the user's default ("Device" written with its
// driver and port); false when it is not installed or the value cannot be
// written.
bool SetDefaultPrinter(const char* name);
