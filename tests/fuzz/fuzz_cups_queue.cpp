// What the CUPS layer reads of a system print queue (first byte chooses):
//   even: the scheduler's answer to Get-Printer-Attributes, an IPP message,
//         read for the queue's resolution (CupsResolutionOfMessage);
//   odd:  the queue's description as the printing support reports it (papers
//         with names and sizes, default, smallest and largest paper, the
//         resolution; layout in CupsQueueFuzzInput.h), made into the queue's
//         device mode and capabilities, merged with a stored device mode
//         (the rest of the bytes) and given a job's device.
// Every size that comes out is one a device mode can hold, and every
// resolution one a printer can have.
#include "tests/fuzz/CupsQueueFuzzInput.h"

#include "platform/framework/CupsJob.h"
#include "platform/framework/SystemPrinters.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

// The capabilities, with the queue's device mode when there is one (its
// size is the "label size" paper's, the last of the list, which only a
// queue that takes custom sizes offers).
void Capabilities(const TQueueDescription& queue, const DEVMODE* dm)
{
    const int count = QueueDeviceCapability(queue, DC_PAPERS, nullptr, dm);
    Check(count == int(queue.Papers.size()) + (queue.CustomSizes ? 1 : 0));
    std::vector<char> ids(size_t(count) * 2), names(size_t(count) * 64), sizes(size_t(count) * 8);
    Check(QueueDeviceCapability(queue, DC_PAPERS, ids.data(), dm) == count);
    Check(QueueDeviceCapability(queue, DC_PAPERNAMES, names.data(), dm) == count);
    Check(QueueDeviceCapability(queue, DC_PAPERSIZE, sizes.data(), dm) == count);
    for (int i = 0; i < count; ++i) {
        Check(names[size_t(i) * 64 + 63] == 0);
        Check(ReadLE32(sizes.data() + 8 * i) <= 32767 && ReadLE32(sizes.data() + 8 * i + 4) <= 32767);
        const int id = ReadLE16(ids.data() + 2 * i);
        Check((id >= 1 && id <= 41) || id == 256);
    }
    if (queue.CustomSizes) {
        const size_t last = size_t(count - 1);
        Check(ReadLE16(ids.data() + 2 * last) == DMPAPER_USER && ReadLE32(sizes.data() + 8 * last) >= 1 &&
              ReadLE32(sizes.data() + 8 * last + 4) >= 1);
    }
    for (WORD extent : {WORD(DC_MINEXTENT), WORD(DC_MAXEXTENT)}) {
        const uint32_t both = uint32_t(QueueDeviceCapability(queue, extent, nullptr));
        Check((both & 0xFFFF) <= 32767 && (both >> 16) <= 32767);
    }
    char dpi[8] = {};
    Check(QueueDeviceCapability(queue, DC_ENUMRESOLUTIONS, dpi) == 1);
    Check(ReadLE32(dpi) >= 1 && ReadLE32(dpi) <= 1200);
}

void DevModeAndDevice(const TQueueDescription& queue, const uint8_t* stored, size_t size)
{
    TDevModeBuffer mode = QueueDevMode("fuzz", queue);
    const DEVMODE* dm = mode.Get();
    Check(dm && dm->dmPaperWidth >= 1 && dm->dmPaperLength >= 1 && dm->dmPrintQuality >= 1 &&
          dm->dmPrintQuality <= 1200);
    TDevModeBuffer given;
    if (given.Assign(stored, size))
        MergeQueueDevMode(given.Get(), mode);
    dm = mode.Get();
    Check(dm->dmPaperWidth >= 1 && dm->dmPaperLength >= 1 && dm->dmCopies >= 1 && dm->dmCopies <= 999);
    Capabilities(queue, dm);
    const auto device = MakeQueueDevice("fuzz", *dm, dm->dmPrintQuality, {});
    const TGdiDeviceInfo info = device->GetDeviceInfo();
    Check(info.PhysicalWidth >= 1 && info.PhysicalHeight >= 1);
    Check(!CupsMediaName(dm->dmPaperWidth, dm->dmPaperLength).empty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    if (data[0] % 2 == 0) {
        const int dpi = CupsResolutionOfMessage(data + 1, size - 1);
        Check(dpi == -1 || (dpi >= 0 && dpi <= 1200));
        return 0;
    }
    cupsfuzz::TReader in{data + 1, size - 1};
    const TQueueDescription queue = cupsfuzz::ReadDescription(in);
    Capabilities(queue, nullptr);
    DevModeAndDevice(queue, in.data, in.left);
    return 0;
}
