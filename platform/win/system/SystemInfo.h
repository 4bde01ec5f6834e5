// Small services of the operating system the way Windows offers them: the
// clock as a SYSTEMTIME, the calling thread's last error code and the
// process identifier.
#pragma once

#include "platform/win/types/WinTypes.h"

// A point in time broken into its fields (16 bytes, as Windows lays it out).
struct SYSTEMTIME {
    WORD wYear = 0;
    WORD wMonth = 0;        // 1..12
    WORD wDayOfWeek = 0;    // 0 = Sunday
    WORD wDay = 0;          // 1..31
    WORD wHour = 0;
    WORD wMinute = 0;
    WORD wSecond = 0;
    WORD wMilliseconds = 0;
    bool operator==(const SYSTEMTIME&) const = default;
};
static_assert(sizeof(SYSTEMTIME) == 16);

// The current time in UTC, and in the local time zone.
void GetSystemTime(SYSTEMTIME* st);
void GetLocalTime(SYSTEMTIME* st);

// The calling thread's last error code: the code of the last failed system
// call (errno on this system), which our stand-ins also set explicitly.
DWORD GetLastError();
void SetLastError(DWORD code);

DWORD GetCurrentProcessId();
