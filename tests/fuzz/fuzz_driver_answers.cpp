// Fuzzes what a label-printer driver hands the designer: the device mode's
// private area (trailer, language block, parameter places) and every answer
// to the records read when a printer is bound (negative or huge counts,
// short records, failing sends). The supervisor must keep within the device
// mode's private area, never overwrite its trailer beyond the request word,
// and never loop without end.
//
// Input: two bytes of private-area size, the private area, then the answers:
// per escape one byte of code (bit 7: fail) and up to 64 bytes written over
// the answered packet.
#include "tests/fuzz/FuzzSupport.h"

#include "designer/model/devices/TLumoPrinter.h"
#include "designer/model/devices/TSVisor.h"
#include "drivers/DriverInterface.h"
#include "platform/win/gdi/GdiQt.h"

#include <cstdlib>
#include <cstring>

namespace {

class TAnswerDevice : public TMemoryPrinterDevice {
public:
    TAnswerDevice(const uint8_t* data, size_t size) : TMemoryPrinterDevice(TGdiDeviceInfo{}), data_(data), size_(size)
    {
    }
    int Escape(int escape, int inSize, const char* in, int outSize, char* out) override
    {
        if (escape != PASSTHROUGH || ++sends > 20000)
            return -1;
        char* answer = out && outSize > 0 ? out : const_cast<char*>(in);
        const int room = out && outSize > 0 ? outSize : inSize;
        if (at_ >= size_)
            return inSize;
        const uint8_t control = data_[at_++];
        const size_t n = std::min<size_t>({size_t(control & 0x3F), size_ - at_, size_t(room)});
        std::memcpy(answer, data_ + at_, n);
        at_ += n;
        return (control & 0x80) ? -1 : inSize;
    }
    int sends = 0;

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    if (size < 2)
        return 0;
    const size_t extra = std::min<size_t>(ReadLE16(data), 600);
    if (size < 2 + extra)
        return 0;
    TDevModeBuffer dm("Shelf", WORD(extra));
    if (extra)
        std::memcpy(dm.DriverExtra(), data + 2, extra);
    const std::vector<BYTE> before(dm.Bytes(), dm.Bytes() + dm.Size());
    TLumoPrinter printer;
    printer.SetDevMode(dm);
    TSVisor visor;
    visor.AttachPrinter(&printer);
    auto device = std::make_shared<TAnswerDevice>(data + 2 + extra, size - 2 - extra);
    HDC dc = CreatePrinterDC(device);
    visor.ReadPrinterInfo(&printer, dc, true);
    for (int id : {219, 304, 306, 307, 382})
        visor.SetDevModeParameter(printer, id, 0x5A5A5A5A);
    DeleteDC(dc);
    if (device->sends > 20000)
        std::abort();   // the read did not end
    // Only the private area may change, and of the trailer only its request word.
    const TDevModeBuffer after = printer.CopyDevMode();
    if (after.Size() != before.size() || std::memcmp(after.Bytes(), before.data(), sizeof(DEVMODE)) != 0)
        std::abort();
    if (extra >= 15 && std::memcmp(after.Bytes() + after.Size() - 13, before.data() + before.size() - 13, 13) != 0)
        std::abort();
    (void)visor.GetCardSlotName(0);
    return 0;
}
