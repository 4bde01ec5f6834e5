// Fuzzes the records that reach the virtual label printer's driver through
// the pass-through escape: any packet (wrong size words, short records,
// pictures whose compressed bits do not decode) must be answered or refused
// inside the packet, and the bitmap decoder must never write past its size.
//
// Input: one byte choosing the driver (bit 0: interface 7 with the larger
// private area; bit 1: extended path), then the packet.
#include "tests/fuzz/FuzzSupport.h"

#include "drivers/DriverInterface.h"
#include "drivers/VirtualDriverProtocol.h"
#include "drivers/VirtualLabelPrinter.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    if (size < 1 || size > 70000)
        return 0;
    static TVirtualPrinterProfile profiles[4];
    static bool made = false;
    if (!made) {
        for (int i = 0; i < 4; ++i) {
            std::map<std::string, std::string> values{
                {"DriverValue", (i & 1) ? ((i & 2) ? "507" : "7") : ((i & 2) ? "506" : "6")},
                {"Formats", "1000|Upper;1001|Digits"},
                {"Options", "Cutter|1|306|1|0"},
                {"Pictures", "LOGO"},
                {"Parameters", "251=1;308=1|On|0|Off"},
                {"Colors", "0xFF;0xFF00"},
                {"TagTypes", "2"},
                {"Bands6095", "2"}};
            if (!ParseVirtualPrinterProfile(values, profiles[i]))
                std::abort();
        }
        made = true;
    }
    const TVirtualPrinterProfile& profile = profiles[data[0] & 3];
    const TDevModeBuffer devMode = MakeVirtualDevMode("Shelf", profile);
    TVirtualDriverProtocol protocol(profile.Driver, devMode);
    // The packet in a block of its own size, answered in place.
    std::vector<char> packet(data + 1, data + size);
    std::string log;
    const int code = protocol.Handle(packet.empty() ? nullptr : packet.data(), int(packet.size()),
                                     packet.empty() ? nullptr : packet.data(), int(packet.size()), log);
    if (code > int(packet.size()))
        std::abort();
    // The same through a separate answer buffer (the extended path).
    std::vector<char> answer(packet.size() + 1);
    (void)protocol.Handle(packet.data(), int(packet.size()), answer.data(), int(answer.size()), log);

    // The decoder on its own: the first two bytes give the expected size.
    if (size >= 3) {
        const size_t expected = ReadLE16(data + 1);
        std::vector<uint8_t> out(expected);
        (void)DecompressDriverBits(data + 3, size - 3, expected, out.data());
    }
    return 0;
}
