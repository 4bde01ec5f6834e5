#include "designer/model/services/RunLog.h"

#include "platform/win/folders/Folders.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

std::string RunLogFileName;
TLumoContents DriverLogFileName;
SYSTEMTIME LastLogTime;

namespace {

// The text of one line, as long as it comes: a file name in it is never cut.
std::string FormatLine(const char* format, va_list args)
{
    char first[1024];
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(first, sizeof first, format, args);
    std::string text;
    if (n < 0) {
        // Nothing is written for a format the library refuses.
    } else if (size_t(n) < sizeof first) {
        text.assign(first, size_t(n));
    } else {
        text.resize(size_t(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(size_t(n));
    }
    va_end(again);
    return text;
}

TLogClock& Clock()
{
    static TLogClock clock;
    return clock;
}

SYSTEMTIME Now()
{
    if (Clock())
        return Clock()();
    SYSTEMTIME st;
    GetSystemTime(&st);
    return st;
}

// Reads the time, formats the time stamp into buf and moves LastLogTime on.
void Stamp(char* buf, size_t size, const char* prefixFormat, bool withPid)
{
    SYSTEMTIME now = Now();
    long elapsed = LogElapsed(LastLogTime, now);
    if (withPid)
        std::snprintf(buf, size, prefixFormat, int(GetCurrentProcessId()), int(now.wHour), int(now.wMinute),
                      int(now.wSecond), int(now.wMilliseconds), elapsed);
    else
        std::snprintf(buf, size, prefixFormat, int(now.wHour), int(now.wMinute), int(now.wSecond),
                      int(now.wMilliseconds), elapsed);
    LastLogTime = now;
}

// Appends one line in a single write. When the write comes up short (disk
// full), the file is cut back to its former length, so no half line stays.
void AppendLine(const std::string& path, const char* const* parts, int count)
{
    if (path.empty())
        return;
    std::string line;
    try {
        for (int i = 0; i < count; ++i)
            line += parts[i];
    } catch (...) {
        return;
    }
    int fd = open(ToNativePath(path).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    struct stat st;
    bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    off_t before = regular ? st.st_size : 0;
    size_t done = 0;
    bool failed = false;
    while (done < line.size()) {
        ssize_t n = write(fd, line.data() + done, line.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failed = true;
            break;
        }
        done += size_t(n);
    }
    if (failed && done > 0 && regular)
        (void)!ftruncate(fd, before);
    close(fd);
}

bool CanOpenForWriting(const std::string& path)
{
    int fd = open(ToNativePath(path).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

} // namespace

long LogElapsed(const SYSTEMTIME& previous, const SYSTEMTIME& now)
{
    return (long(now.wMilliseconds) - long(previous.wMilliseconds)) +
           (long(now.wSecond) - long(previous.wSecond)) * 1000 +
           (long(now.wMinute) - long(previous.wMinute)) * 60000;
}

void RunLog(const char* format, ...)
{
    int savedErrno = errno;
    if (RunLogFileName.empty() || !format)
        return;
    va_list args;
    va_start(args, format);
    const std::string text = FormatLine(format, args);
    va_end(args);
    try {
        char prefix[96];
        Stamp(prefix, sizeof prefix, "%d:%02d:%02d:%04d:*%06ld* ", false);
        const char* parts[] = {prefix, text.c_str()};
        AppendLine(RunLogFileName, parts, 2);
    } catch (...) {
        // A log line is never worth failing the caller.
    }
    errno = savedErrno;
}

void DriverLog(const char* format, ...)
{
    // The caller reports the failure of the call it made just before.
    DWORD lastError = GetLastError();
    int savedErrno = errno;
    std::string path;
    try {
        path = DriverLogFileName.narrow();
    } catch (...) {
        return;
    }
    if (path.empty() || !format)
        return;
    va_list args;
    va_start(args, format);
    const std::string text = FormatLine(format, args);
    va_end(args);
    char error[48];
    std::snprintf(error, sizeof error, " Error ID: %i ", int(lastError));
    try {
        char head[128];
        Stamp(head, sizeof head, "PID: %d  %d:%02d:%02d:%04d:*%06ld*", true);
        const char* parts[] = {head, text.c_str(), error, "\r\n"};
        AppendLine(path, parts, 4);
    } catch (...) {
        // A log line is never worth failing the caller.
    }
    errno = savedErrno;
}

std::string SwitchRunLogOn()
{
    return SwitchRunLogOn(ProgramFolder());
}

std::string SwitchRunLogOn(const std::string& programFolder)
{
    std::string name = (fs::path(programFolder) / RunLogDefaultName).string();
    if (!CanOpenForWriting(name))
        name = (fs::path(TempFolder()) / RunLogDefaultName).string();
    RunLogFileName = name;
    return name;
}

void SetLogClock(TLogClock clock)
{
    Clock() = std::move(clock);
}
