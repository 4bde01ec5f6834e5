// Fuzzes the reader of the list of labels kept for a restart
// ("RestartManager.ini"). Every input is read as the list's section FILES;
// one in sixteen (first byte a multiple of 16) is also written as the whole
// file and read the way the post-start command reads it (the private-profile
// reader, then the list), which is slower.
#include "designer/ui/shell/RestartList.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// One file per fuzzing process, in a folder of its own.
const std::string& ListPath()
{
    static const std::string path = [] {
        char folder[] = "/tmp/fuzz-restart-XXXXXX";
        if (!mkdtemp(folder))
            std::abort();
        setenv("KAVEX_HOME", folder, 1);
        return std::string(folder) + "/RestartManager.ini";
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = ListPath();
    // The section as it stands, then the whole file.
    TRestartList parsed = ParseRestartFiles(std::string_view(reinterpret_cast<const char*>(data), size));
    if (parsed.CountValid && parsed.Count > MaxRestartFiles)
        std::abort();
    if (parsed.Entries.size() > size_t(MaxRestartFiles))
        std::abort();

    if (size == 0 || (data[0] & 0x0F) != 0)
        return 0;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    TRestartList list = ReadRestartList(path);
    for (const TRestartEntry& entry : list.Entries)
        if (entry.Copy.empty() || entry.Copy.size() > MaxRestartPath || entry.Number < 1 ||
            entry.Number > MaxRestartFiles)
            std::abort();
    (void)IsRestartCopyPath(list.Entries.empty() ? std::string() : list.Entries.front().Copy);
    return 0;
}
