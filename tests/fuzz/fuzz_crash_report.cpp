// Fuzzes the reading of the crash handler's report file ("UAELog.txt") that
// the next start looks at for its crash notice.
#include "designer/ui/shell/CrashReportScan.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const TCrashReportScan scan = ScanCrashReports(std::string_view(reinterpret_cast<const char*>(data), size));
    if (scan.Reports < 0 || size_t(scan.Reports) > size)
        std::abort();
    // The code shown to the user is eight hex digits and a plain name.
    if (!scan.LastCode.empty()) {
        if (scan.LastCode.size() < 8 || scan.LastCode.size() > 8 + 1 + 64)
            std::abort();
        for (char c : scan.LastCode)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ' '))
                std::abort();
    }
    return 0;
}
