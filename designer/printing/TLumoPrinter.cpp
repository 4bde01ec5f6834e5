/*
 * Ties a label's printer to an installed device and keeps a device mode that fits it.
 */
#include "designer/printing/TLumoPrinter.h"

#include "platform/win/printing/Printers.h"

#include <cstring>

TLumoPrinter::TLumoPrinter() : DevMode("") {}

bool TLumoPrinter::Bind(const char* deviceName)
{
    TPrinterEntry entry;
    if (!FindPrinterEntry(deviceName, &entry))
        return false;
    DeviceName = entry.Name;
    DriverName = entry.Driver;
    PortName = entry.Port;
    // A device mode made for another device does not serve this one.
    const DEVMODE& dm = GetDevMode();
    // A DEVMODE holds its device name in a fixed array, so a longer name is cut there and only the
    // first CCHDEVICENAME - 1 characters can be compared.
    if (strncmp(reinterpret_cast<const char*>(dm.dmDeviceName), DeviceName.c_str(), CCHDEVICENAME - 1) != 0)
        DevMode = TDevModeBuffer(DeviceName.c_str());
    Bound = true;
    return true;
}

void TLumoPrinter::SetDevMode(const TDevModeBuffer& devMode)
{
    if (devMode.Size() >= sizeof(DEVMODE))
        DevMode = devMode;
}
