/*
 * Creates the virtual label and PDF printer drivers and registers them; one shared virtual driver
 * object answers to two names.
 */
#include "drivers/Drivers.h"

#include "drivers/PdfPrinter.h"
#include "drivers/VirtualLabelPrinter.h"

void RegisterKavexDrivers()
{
    auto virtualDriver = std::make_shared<TVirtualLabelDriver>();
    RegisterPrinterDriver(VirtualDriverName, virtualDriver);
    RegisterPrinterDriver(VirtualDriverFormerName, virtualDriver, false);
    RegisterPrinterDriver(PdfDriverName, std::make_shared<TPdfPrinterDriver>());
}
