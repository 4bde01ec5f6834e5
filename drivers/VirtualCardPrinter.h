// The printers a fresh installation has and the virtual label printer with
// memory-card slots, with the registration of our memory-card plug-in that
// serves its slots.
//
// Both programs install them: the designer at its first start and the
// downloader when it registers itself ("-regserver"), whichever runs first.
//
// The card printer is a second model of the virtual label printer (same
// driver): two memory-card slots, "Flash" and "Card", each naming the
// plug-in VirtualCardPluginName, which the registration maps to our own
// plug-in (drivers/cardplugin). The label printer without slots stays the
// default printer.
#pragma once

#include <map>
#include <string>

// The printers of a fresh installation.
constexpr const char* FreshVirtualPrinterName = "Kavex Virtual Printer";
constexpr const char* FreshPdfPrinterName = "Kavex PDF Printer";
constexpr const char* VirtualCardPrinterName = "Kavex Virtual Card Printer";
constexpr const char* FreshPrinterPort = "FILE:";

// The plug-in name the card printer's slots report, and the class and
// library of our plug-in.
constexpr const char* VirtualCardPluginName = "KAVEXMMF";
constexpr const char* ReferenceCardPluginClass = "{44591F62-5278-4600-9212-F27E9A1B235C}";
constexpr const char* ReferenceCardPluginFile = "libkavex_cardplugin.so";
// Where plug-in names are mapped to classes (machine hive) and classes to
// their libraries (classes hive, "CLSID\{class}\InprocServer32").
constexpr const char* CardPluginNamesKey = "Software\\KavexTechnologies\\KavexDesigner Font Downloader\\1.0\\PLUGINS";

// The profile values (PrinterDriverData) of the card printer: its slots,
// their plug-in, the driver log "driver.log" in the card store folder of
// KAVEX_HOME ("virtual-cards"), which every card operation is written to.
std::map<std::string, std::string> VirtualCardPrinterValues();
// The profile values a fresh installation gives the virtual label printer:
// the variable export and its two targets.
std::map<std::string, std::string> FreshVirtualPrinterValues();
// Installs (or updates) a virtual label printer with memory-card slots.
bool InstallVirtualCardPrinter(const std::string& name = VirtualCardPrinterName);

// When no printer is configured: installs the virtual label printer (made
// the default when there is none), the PDF printer and the card printer,
// all on "FILE:". False when printers were configured (nothing changes):
// a printer the user removed is not installed again.
bool InstallFreshPrinters();

// Our plug-in's library for a program in programFolder: beside it, or in
// the folder above (the downloader has a folder of its own below the
// programs' folder). Empty when it is in neither.
std::string FindReferenceCardPlugin(const std::string& programFolder);
// Registers library (an absolute path) as our plug-in's class and maps the
// card printer's plug-in name to it. False when it is no file or the hives
// cannot be written.
bool RegisterReferenceCardPluginLibrary(const std::string& library);
// The library registered for our plug-in's class; empty when none.
std::string RegisteredReferenceCardPlugin();
