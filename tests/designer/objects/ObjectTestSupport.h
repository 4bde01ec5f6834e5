// Shared pieces of the object tests: an application object for fonts, and a
// printer device that stands in for a label printer's driver: it keeps
// every pass-through escape (the driver command and its payload) and
// answers success.
#pragma once

#include "platform/win/gdi/GdiQt.h"

#include <QApplication>

#include <cstdint>
#include <cstring>
#include <vector>

namespace objtest {

// Text needs an application object; when no other test has made one, a
// QApplication is made and kept.
inline void EnsureApplication()
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "designer_objects_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

class TDriverRecorder : public TMemoryPrinterDevice {
public:
    struct TCommand {
        int Command = 0;
        std::vector<uint8_t> Payload;
    };

    // A page of 4 x 6 inches at dpi, with bitsPixel bits a pixel.
    TDriverRecorder(int dpi, int bitsPixel) : TMemoryPrinterDevice(Info(dpi, bitsPixel)) {}

    int Escape(int escape, int inSize, const char* in, int, char*) override
    {
        if (escape != PASSTHROUGH || inSize < 6 || !in)
            return 0;
        TCommand command;
        command.Command = int(int16_t(uint16_t(uint8_t(in[2]) | (uint8_t(in[3]) << 8))));
        command.Payload.assign(reinterpret_cast<const uint8_t*>(in) + 6, reinterpret_cast<const uint8_t*>(in) + inSize);
        Commands.push_back(std::move(command));
        return 1;
    }

    std::vector<TCommand> Commands;

private:
    static TGdiDeviceInfo Info(int dpi, int bitsPixel)
    {
        TGdiDeviceInfo info;
        info.DpiX = info.DpiY = dpi;
        info.PhysicalWidth = info.PrintableWidth = 4 * dpi;
        info.PhysicalHeight = info.PrintableHeight = 6 * dpi;
        info.BitsPixel = bitsPixel;
        return info;
    }
};

} // namespace objtest
