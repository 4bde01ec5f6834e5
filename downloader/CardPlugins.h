// Finding and creating the memory-card plug-in of a slot.
//
// The machine hive's key DownloaderRegistryKey + "\PLUGINS" names, for each
// plug-in name a driver reports, the class identifier of its plug-in in
// brace form. The classes hive maps a class identifier to its library:
// HKEY_CLASSES_ROOT "CLSID\{...}\InprocServer32", unnamed value = the
// library's absolute path. The library's factory (CardPluginApi.h) makes the
// object.
#pragma once

#include "drivers/CardPluginApi.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>

struct TClassId {
    uint32_t Data1 = 0;
    uint16_t Data2 = 0;
    uint16_t Data3 = 0;
    uint8_t Data4[8] = {};
};

// The plug-in class every name without an entry gets, but the few below.
constexpr const char* DefaultCardPluginClass = "{44591F62-5278-4600-9212-F27E9A1B235C}";
// The plug-in names that have no default class.
bool PluginNameHasNoDefault(const std::string& name);

// The brace form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (hex digits in
// either case); false for anything else.
bool ParseClassId(const std::string& text, TClassId& id);
std::string ClassIdText(const TClassId& id);

// The class of a plug-in name: its entry under PLUGINS, else the default
// class unless the name has none. False when the name has no class or the
// entry is not a class identifier.
bool LookupPluginClass(const std::string& pluginName, TClassId& id);

// Creates an object of the class: its library from the classes hive, loaded
// and asked through its factory for this interface version. Null when the
// class is not registered, the library cannot be loaded or has no factory,
// or the factory refuses or fails. Libraries stay loaded for the rest of the
// run: items the caller still holds run their code.
std::shared_ptr<ICardPlugin> CreateCardPluginObject(const TClassId& id);

// The absolute path registered for a class; empty when none.
QString CardPluginLibrary(const TClassId& id);

// Registration (an installation's and the downloader's own): the class's
// library, and a plug-in name's class. False when the hive cannot be written.
bool RegisterCardPluginClass(const TClassId& id, const QString& libraryPath);
bool RegisterCardPluginName(const std::string& pluginName, const TClassId& id);

// Registers the plug-in of our own that serves the virtual label printer's
// cards (found beside the program, or in the folder above it) as the
// default class and as the class of the card printer's plug-in name
// (drivers/VirtualCardPrinter.h). False when its library is in neither
// place or the hives cannot be written.
bool RegisterReferenceCardPlugin(const QString& programFolder);
