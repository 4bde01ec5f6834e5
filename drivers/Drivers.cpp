#include "drivers/Drivers.h"

#include "drivers/PdfPrinter.h"
#include "drivers/VirtualLabelPrinter.h"

void RegisterKavexDrivers()
{
    RegisterPrinterDriver(VirtualDriverName, std::make_shared<TVirtualLabelDriver>());
    RegisterPrinterDriver(PdfDriverName, std::make_shared<TPdfPrinterDriver>());
}
