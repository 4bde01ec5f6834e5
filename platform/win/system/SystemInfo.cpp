/*
 * Answers Windows-style calls for the clock, the last error and the process id with POSIX ones.
 * The error code is errno itself, so both clock calls save it and put it back around Fill, whose
 * library calls may change it.
 */
#include "platform/win/system/SystemInfo.h"

#include <cerrno>
#include <ctime>
#include <sys/time.h>
#include <unistd.h>

namespace {

void Fill(SYSTEMTIME* st, bool local)
{
    if (!st)
        return;
    struct timespec ts {};
    // One reading supplies both the seconds and the milliseconds, so the two cannot come from
    // different moments.
    clock_gettime(CLOCK_REALTIME, &ts);
    time_t secs = ts.tv_sec;
    struct tm parts {};
    if (local)
        localtime_r(&secs, &parts);
    else
        gmtime_r(&secs, &parts);
    st->wYear = WORD(parts.tm_year + 1900);
    st->wMonth = WORD(parts.tm_mon + 1);
    st->wDayOfWeek = WORD(parts.tm_wday);
    st->wDay = WORD(parts.tm_mday);
    st->wHour = WORD(parts.tm_hour);
    st->wMinute = WORD(parts.tm_min);
    // A leap second shows as second 59, as Windows never reports 60.
    st->wSecond = WORD(parts.tm_sec > 59 ? 59 : parts.tm_sec);
    st->wMilliseconds = WORD(ts.tv_nsec / 1000000);
}

} // namespace

void GetSystemTime(SYSTEMTIME* st)
{
    int saved = errno;
    Fill(st, false);
    errno = saved;
}

void GetLocalTime(SYSTEMTIME* st)
{
    int saved = errno;
    Fill(st, true);
    errno = saved;
}

DWORD GetLastError()
{
    return DWORD(errno);
}

void SetLastError(DWORD code)
{
    errno = int(code);
}

DWORD GetCurrentProcessId()
{
    return DWORD(getpid());
}
