#include "designer/ui/shell/CrashNotice.h"

#include "designer/model/services/RunLog.h"
#include "designer/ui/shell/TRestartManager.h"
#include "platform/win/folders/Folders.h"
#include "platform/win/registry/Registry.h"
#include "platform/win/shell/MessageBox.h"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace {

constexpr const char* CrashReportKey = "Software\\KavexTechnologies\\KavexDesigner\\2.0\\CrashReport";
constexpr const char* NoticedValue = "Noticed";

uint64_t NoticedSize()
{
    TRegistryKey key(HKEY_CURRENT_USER, CrashReportKey, KEY_READ);
    DWORD value = 0;
    if (!key.IsOpen() || !key.GetDword(NoticedValue, value))
        return 0;
    return value;
}

void SetNoticedSize(uint64_t size)
{
    TRegistryKey key(HKEY_CURRENT_USER, CrashReportKey, KEY_READ | KEY_WRITE, true);
    if (key.IsOpen())
        key.SetDword(NoticedValue, DWORD(size > 0xFFFFFFFFu ? 0xFFFFFFFFu : size));
}

} // namespace

std::string CrashReportFile()
{
    return TempFolder() + "/UAELog.txt";
}

TCrashNotice NoticeCrashReports(const std::string& reportFile, bool silent)
{
    std::error_code error;
    const std::filesystem::path path(reportFile);
    if (reportFile.empty() || !std::filesystem::exists(path, error)) {
        // A report file that is written anew later is read from its start.
        if (!silent && NoticedSize() != 0)
            SetNoticedSize(0);
        return TCrashNotice::None;
    }
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
        RunLog(".Crash report %s cannot be read: %s\r\n", reportFile.c_str(), error.message().c_str());
        return TCrashNotice::Unreadable;
    }
    uint64_t noticed = NoticedSize();
    if (size < noticed)
        noticed = 0;  // the file was replaced
    if (size == noticed)
        return TCrashNotice::None;

    // The new part, or its end when it is long: the last report matters most.
    const uint64_t fresh = size - noticed;
    const uint64_t length = fresh > CrashNoticeReadLimit ? CrashNoticeReadLimit : fresh;
    std::vector<char> buffer(size_t(length), '\0');
    std::ifstream in(path, std::ios::binary);
    if (in)
        in.seekg(std::streamoff(size - length));
    if (!in || !in.read(buffer.data(), std::streamsize(length))) {
        RunLog(".Crash report %s cannot be read\r\n", reportFile.c_str());
        return TCrashNotice::Unreadable;
    }
    const TCrashReportScan scan = ScanCrashReports(std::string_view(buffer.data(), buffer.size()));
    if (scan.Reports == 0) {
        // Not the crash handler's writing: said once, the file left alone.
        RunLog(".Crash report %s holds no report in its last %llu bytes; left as it is\r\n", reportFile.c_str(),
               static_cast<unsigned long long>(fresh));
        if (!silent)
            SetNoticedSize(size);
        return TCrashNotice::NoReport;
    }

    RunLog(".Crash report %s: %d new report(s), last %s\r\n", reportFile.c_str(), scan.Reports,
           scan.LastCode.empty() ? "(no exception code)" : scan.LastCode.c_str());
    if (silent)
        return TCrashNotice::Logged;

    std::string text = "The program ended abnormally when it ran last.\n\n";
    text += CrashMessageText;
    if (!scan.LastCode.empty())
        text += "\n\nException code: " + scan.LastCode;
    text += "\n\nThe error report is kept in \"" + reportFile + "\".";
    MessageBox(nullptr, text.c_str(), CrashMessageCaption, MB_OK | MB_ICONEXCLAMATION);
    SetNoticedSize(size);
    return TCrashNotice::Shown;
}
