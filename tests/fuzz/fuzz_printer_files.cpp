// Fuzzes the printer check's files in the system folder: the bad-printer
// list "xprint.inf", the crash marker "chkprint.inf" (first byte 0 or 1
// chooses) and the Epson list "epson.ini" (first byte 2), read as the check
// reads them.
#include "tests/fuzz/FuzzSupport.h"

#include "designer/model/devices/VerifyPrinters.h"
#include "designer/model/services/TLumoProfile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    fuzz::TInput input(data, size);
    const uint8_t selector = input.Byte() % 3;
    const std::string text(input.Rest());
    if (selector == 0) {
        TBadPrinterList list;
        const int added = ParseBadPrinterText(text, list);
        if (added != list.Count() || list.Drivers.size() != list.Names.size() ||
            list.Sizes.size() != list.Names.size() || list.Seen.size() != list.Names.size())
            std::abort();
        for (int i = 0; i < list.Count(); ++i) {
            if (list.Names[size_t(i)].size() > 254 || list.Find(list.Names[size_t(i)], list.Drivers[size_t(i)],
                                                                list.Sizes[size_t(i)]) > i)
                std::abort();
        }
        // Three lines an entry: the entries never outnumber the lines.
        size_t lines = 0;
        for (char c : text)
            lines += c == '\n';
        if (size_t(added) * 3 > lines + 1)
            std::abort();
    } else if (selector == 1) {
        std::string name, driver, bytes;
        if (ParseCrashMarkerText(text, name, driver, bytes) && (name.empty() || name.size() > 254))
            std::abort();
    } else {
        const std::string path = fuzz::ScratchFile("epson.ini", text);
        DropProfileCache();
        const std::vector<std::string> names = ReadEpsonPrinterList(path);
        if (names.size() > text.size())
            std::abort();
        for (const std::string& name : names)
            if (name.empty())
                std::abort();
    }
    return 0;
}
