// Fuzzes what the virtual label printer draws of a page: a sequence of
// driver records (object records, texts, barcodes, shapes, pictures, kept
// variables and their extensions, page records) decoded into the page and
// drawn for two printed labels. Broken records must be refused with their
// line; nothing may read or write outside the records or the page.
//
// Input: a sequence of records, each a 16-bit little-endian command, a
// 16-bit little-endian payload length and the payload (cut at the input's
// end).
#include "tests/fuzz/FuzzSupport.h"

#include "drivers/DriverInterface.h"
#include "drivers/VirtualDriverProtocol.h"
#include "drivers/VirtualDriverRender.h"
#include "drivers/VirtualLabelPrinter.h"

#include <QImage>

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    if (size > 70000)
        return 0;
    static TVirtualPrinterProfile profile;
    static bool made = false;
    if (!made) {
        std::map<std::string, std::string> values{{"Fonts", "Kavex 4|1|1|15|0;Kavex Hlv (4-0)|2|0|11|24"}};
        if (!ParseVirtualPrinterProfile(values, profile))
            std::abort();
        made = true;
    }
    const TDevModeBuffer devMode = MakeVirtualDevMode("Shelf", profile);
    TVirtualDriverProtocol protocol(profile.Driver, devMode);
    TVirtualPageRenderer renderer(profile.Driver.Fonts);
    protocol.SetRenderer(&renderer);
    renderer.BeginJob();
    renderer.BeginPage();
    std::string log;
    size_t at = 0;
    while (at + 4 <= size) {
        const int command = ReadLE16(data + at);
        size_t length = ReadLE16(data + at + 2);
        at += 4;
        length = std::min(length, size - at);
        std::vector<char> packet(length + DriverPacketHeader, 0);
        WriteLE16(reinterpret_cast<BYTE*>(packet.data()), uint16_t(length + 4));
        WriteLE16(reinterpret_cast<BYTE*>(packet.data()) + 2, uint16_t(command));
        if (length)
            std::memcpy(packet.data() + DriverPacketHeader, data + at, length);
        at += length;
        const int code = protocol.Handle(packet.data(), int(packet.size()), packet.data(), int(packet.size()), log);
        if (code > int(packet.size()))
            std::abort();
    }
    QImage page(160, 120, QImage::Format_RGB32);
    page.fill(Qt::white);
    for (int copy = 0; copy < std::min(renderer.Copies(1), 2); ++copy) {
        const QImage drawn = renderer.RenderNext(page);
        if (drawn.size() != page.size())
            std::abort();
    }
    return 0;
}
