// Fuzzes stored device modes of any size (label files, settings, another
// printer's): the recognition of the label-printer drivers' trailer, and
// the merges of the virtual label printer, the PDF printer and the printer
// data, which must always give a whole device mode of their own driver.
#include "tests/fuzz/FuzzSupport.h"

#include "designer/model/devices/TEpson.h"
#include "drivers/DriverInterface.h"
#include "drivers/PdfPrinter.h"
#include "drivers/VirtualLabelPrinter.h"
#include "platform/framework/TPrinter.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    // The bytes in a block of their own size, so that reading past them is
    // caught.
    std::vector<BYTE> bytes(data, data + size);
    const DEVMODE* dm = size ? reinterpret_cast<const DEVMODE*>(bytes.data()) : nullptr;
    const LumoDriverTrailer* trailer = GetLumoDriverTrailer(dm, size);
    if (trailer && (reinterpret_cast<const BYTE*>(trailer) < bytes.data() ||
                    reinterpret_cast<const BYTE*>(trailer) + sizeof *trailer > bytes.data() + size))
        std::abort();
    (void)IsLumoDriverDevMode(dm, size);

    TDevModeBuffer given;
    if (!given.Assign(bytes.data(), size))
        return 0;
    if (DevModeTotalSize(given.Get()) > given.Size())
        std::abort();
    (void)EpsonDevModeName(given);

    TVirtualPrinterProfile profile;
    TDevModeBuffer merged = MakeVirtualDevMode("Shelf", profile);
    MergeVirtualDevMode(profile, given, merged);
    const DEVMODE* m = merged.Get();
    if (!IsLumoDriverDevMode(m, merged.Size()) || m->dmCopies < 1 || m->dmPaperWidth < profile.MinWidth ||
        m->dmPaperWidth > profile.MaxWidth || m->dmPaperLength < profile.MinLength ||
        m->dmPaperLength > profile.MaxLength)
        std::abort();
    int width = 0, length = 0;
    VirtualPaperSize(profile, *m, width, length);

    TPdfPrinterDriver pdf;
    TDevModeBuffer page;
    if (!pdf.MergeDevMode(TPrinterEntry{"Paper", PdfDriverName, "FILE:"}, given, page) ||
        page.Size() != sizeof(DEVMODE))
        std::abort();

    TPrintDialogData printData;
    printData.SetDevMode(given.Get(), given.Size());
    if (printData.GetDevMode() && DevModeTotalSize(printData.GetDevMode()) > printData.GetDevModeSize())
        std::abort();
    return 0;
}
