// Fuzzes the stored (or stock) device mode a label file carries as it
// reaches the printer binding of a label being read, on every path the
// label's settings choose (paper merge, kept whole, merged through the
// driver, with and without sheets), and the driver-parameter writes into a
// device mode at positions a driver reports. The printer's device mode must
// always hold together and keep its driver's trailer.
#include "tests/fuzz/FuzzSupport.h"

#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelPrinterBinder.h"
#include "designer/model/document/TLabelDriverParameter.h"
#include "designer/model/devices/VerifyPrinters.h"
#include "designer/model/services/TDeskTop.h"
#include "drivers/Drivers.h"
#include "drivers/DriverInterface.h"
#include "drivers/VirtualLabelPrinter.h"
#include "platform/win/printing/Spooler.h"

#include <cstdlib>
#include <cstring>

namespace {

void Prepare()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterKavexDrivers();
    AddPrinterEntry(TPrinterEntry{"Shelf", VirtualDriverName, "FILE:"});
    SetDefaultPrinter("Shelf");
    VerifyPrinters(nullptr, false);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    Prepare();
    fuzz::TInput input(data, size);
    const uint8_t flags = input.Byte();
    const uint8_t where = input.Byte();
    std::vector<uint8_t> stored(input.data(), input.data() + input.size());

    TLabel label;
    label.GetPrinter().DeviceName = "Shelf";
    label.Settings.KeepPrinterSettings = (flags & 1) ? 1 : 0;
    DeskTop.MergeDevMode = (flags & 2) != 0;
    label.Settings.Sheets = (flags & 4) ? 1 : 0;
    label.Settings.UseDefaultPrinter = (flags & 8) ? 1 : 0;
    label.Settings.PaperId = (flags & 16) ? 256 : 9;
    const bool stock = (flags & 32) != 0;
    TLabelPrinterBinder(label).BindPrinterOnLoad("", true, stock ? std::vector<uint8_t>() : stored,
                            stock ? stored : std::vector<uint8_t>());
    const TDevModeBuffer& dm = label.GetPrinter().GetSetup().GetDevModeBuffer();
    if (dm.Empty() || DevModeTotalSize(dm.Get()) > dm.Size())
        std::abort();

    // A parameter write at a reported position never touches the trailer
    // or the public part.
    TDevModeBuffer copy = label.GetPrinter().CopyDevMode();
    const std::vector<BYTE> before(copy.Bytes(), copy.Bytes() + copy.Size());
    const bool hadTrailer = IsLumoDriverDevMode(copy.Get(), copy.Size());
    WriteDevModeValue(copy, int(where) - 8, 0x7F7F7F7F, (flags & 64) ? 2 : 4);
    if (std::memcmp(copy.Bytes(), before.data(), sizeof(DEVMODE)) != 0 ||
        hadTrailer != IsLumoDriverDevMode(copy.Get(), copy.Size()))
        std::abort();
    return 0;
}
