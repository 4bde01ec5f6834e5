// The printer of a label: the printer's device name, its driver and port,
// the device mode the label prints with, and whether a printout is running
// on it.
#pragma once

#include "platform/win/types/WinTypes.h"

#include <string>

class TLumoPrinter {
public:
    // An unbound printer with an empty device name and a fresh device mode.
    TLumoPrinter();

    // The printer's device name (the name it is installed under).
    std::string DeviceName;
    // Driver and port of the installed printer (filled by Bind).
    std::string DriverName;
    std::string PortName;

    // Binds to the installed printer of that name (platform/win/printing):
    // takes its device, driver and port names; a device mode for another
    // device is replaced by a fresh one. False, and nothing changed, when no
    // printer of that name is installed.
    bool Bind(const char* deviceName);
    // True after a successful Bind to the printer still named DeviceName.
    bool IsBound() const { return Bound; }
    void SetBound(bool bound) { Bound = bound; }

    // A copy of the printer's device mode, which the caller may change and
    // install again with SetDevMode.
    TDevModeBuffer CopyDevMode() const { return DevMode; }
    // Installs a device mode (an empty buffer is ignored).
    void SetDevMode(const TDevModeBuffer& devMode);
    // The device mode in use (always a valid public part).
    const DEVMODE& GetDevMode() const { return *DevMode.Get(); }

    // A printout is attached to the printer.
    bool IsPrinting() const { return Printing; }
    void SetPrinting(bool printing) { Printing = printing; }

    // The printer is run by the program's own label-printer driver (set by
    // whoever chooses the printer, from its device mode).
    bool IsLumoDriver() const { return LumoDriver; }
    void SetLumoDriver(bool on) { LumoDriver = on; }

private:
    bool LumoDriver = false;
    TDevModeBuffer DevMode;
    bool Bound = false;
    bool Printing = false;
};
