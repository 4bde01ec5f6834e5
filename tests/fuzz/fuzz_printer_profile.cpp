// Fuzzes the model profile of a virtual label printer: lines "name=value"
// taken as the values of its registry key. A profile that is accepted must
// make a device whose page can be rendered.
#include "tests/fuzz/FuzzSupport.h"

#include "drivers/VirtualLabelPrinter.h"

#include <cstdlib>
#include <map>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::map<std::string, std::string> values;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(pos, end - pos);
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
        pos = end + 1;
    }
    TVirtualPrinterProfile profile;
    std::string error;
    if (!ParseVirtualPrinterProfile(values, profile, &error)) {
        if (error.empty())
            std::abort();
        return 0;
    }
    TDevModeBuffer dm = MakeVirtualDevMode("Shelf", profile);
    int width = 0, length = 0;
    VirtualPaperSize(profile, *dm.Get(), width, length);
    const int64_t pixels = int64_t(width) * profile.Resolution / 254 * (int64_t(length) * profile.Resolution / 254);
    if (width < 1 || length < 1 || pixels > (int64_t(1) << 28))
        std::abort();
    return 0;
}
