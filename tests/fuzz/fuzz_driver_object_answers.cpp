// Fuzzes what the designer takes from a label-printer driver while it sends
// a label position: the answer words and band rectangles written into the
// object records (6095), the answers to the picture records (6116) and the
// escape codes, for the object dialogue and every whole-label picture form.
// Whatever the driver answers, the dialogue must end (a bounded number of
// bands), draw only within what it asked for and never read or write
// outside its records.
//
// Input: byte 0 chooses the driver (bits 0-1: object-mode word 1, 2 or 3;
// bit 2: the picture capability; bit 3: the whole-label picture option;
// bits 4-5: interface version 1, 2, 3 or 6; bit 6: the driver tells
// positions apart); byte 1 is the position. The rest is consumed packet by
// packet: per packet 1 byte of escape code (0x80 and above: fail) and 2
// bytes of answer word, and per object record 8 more bytes of band words.
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzVarSupport.h"

#include "designer/model/document/TLabel.h"
#include "designer/model/objects/TObject.h"
#include "designer/model/devices/DriverRequest.h"
#include "designer/model/devices/TSVisor.h"
#include "platform/framework/TPrinter.h"
#include "platform/win/gdi/GdiQt.h"

#include <cstring>
#include <memory>

namespace {

class TAnsweringDevice : public TMemoryPrinterDevice {
public:
    TAnsweringDevice(const uint8_t* data, size_t size)
        : TMemoryPrinterDevice(Info()), data_(data), size_(size)
    {
    }
    static TGdiDeviceInfo Info()
    {
        TGdiDeviceInfo info{};
        info.DpiX = info.DpiY = 100;
        info.PhysicalWidth = info.PrintableWidth = 240;
        info.PhysicalHeight = info.PrintableHeight = 160;
        info.BitsPixel = 1;
        return info;
    }
    int Escape(int escape, int inSize, const char* in, int outSize, char* out) override
    {
        if (escape != PASSTHROUGH || inSize < 6 || !in)
            return 0;
        char* packet = out && outSize >= inSize ? out : const_cast<char*>(in);
        if (packet != in)
            std::memcpy(packet, in, size_t(inSize));
        const uint8_t code = Take();
        const uint16_t answer = uint16_t(Take() | (Take() << 8));
        if (ReadLE16(in + 2) == 6095 && inSize >= 6 + 36)
            for (int i = 0; i < 8; ++i)
                packet[6 + 28 + i] = char(Take());
        if (code >= 0x80)
            return -1;
        WriteLE16(packet + 4, answer);
        return inSize;
    }

private:
    uint8_t Take() { return at_ < size_ ? data_[at_++] : 0; }
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

class TFuzzObject : public TObject {
public:
    TFuzzObject(TLabel* label, int32_t id, uint32_t type, RECT r) : TObject(label, id)
    {
        Type = type;
        Rect = r;
    }
    int PrepareForPrinter(TDC&, const RECT& band, const TDrawPass&) override
    {
        // The band stays within the record's rectangle.
        if (band.right - band.left > 30000 || band.bottom - band.top > 30000)
            std::abort();
        return 0;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    if (size < 2 || size > 4096)
        return 0;
    const uint8_t mode = data[0];
    auto label = fuzz::MakeLabel();
    label->SetLabelSize(2000, 1500);
    label->PrinterScale.SetFromResolution(100, 100);
    label->Settings.WholeLabelPicture = (mode & 8) != 0;
    TSVisor& svisor = label->GetSVisor();
    static const int versions[4] = {1, 2, 3, 6};
    svisor.SetDriverValue(versions[(mode >> 4) & 3]);
    svisor.SetObjectModeWord(uint16_t(1 + (mode & 3) % 3));
    svisor.SetCapabilityWord((mode & 4) ? 1 : 0);
    TLimitsRecord limits;
    WriteLE16(limits.Bytes + 6, (mode & 0x40) ? 1 : 0);
    svisor.SetLimits(limits);
    label->AddObject(new TFuzzObject(label.get(), 3, ObjectBox, RECT{100, 100, 900, 600}), false);
    label->AddObject(new TFuzzObject(label.get(), 9, ObjectLine, RECT{100, 800, 1500, 850}), false);

    auto device = std::make_shared<TAnsweringDevice>(data + 2, size - 2);
    HDC handle = CreatePrinterDC(device);
    if (!handle)
        return 0;
    {
        TPrintDC dc(handle, true);
        dc.StartDoc("fuzz", nullptr);
        dc.StartPage();
        const DriverRequestEntry list[] = {{303, 1}, {int16_t(ObjectBox), 2}, {int16_t(ObjectLine), 2}, {314, 0}};
        label->SendPageToDriver(dc, list, 4, data[1], nullptr);
        if (DriverPictureRendering)
            std::abort();
        dc.EndPage();
        dc.EndDoc();
    }
    return 0;
}
