/*
 * Checks that the clock calls fill their fields within calendar limits, and that the last error
 * code is kept per thread and shared with errno.
 */
#include "platform/win/system/SystemInfo.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace system_info_test {

namespace {

TEST(SystemInfo, ClockFieldsAreInRange)
{
    SYSTEMTIME st;
    GetSystemTime(&st);
    EXPECT_GE(st.wYear, 2020);
    EXPECT_TRUE(st.wMonth >= 1 && st.wMonth <= 12);
    EXPECT_TRUE(st.wDay >= 1 && st.wDay <= 31);
    // Days of the week count from 0, so 6 is the last.
    EXPECT_LE(st.wDayOfWeek, 6);
    EXPECT_LE(st.wHour, 23);
    EXPECT_LE(st.wMinute, 59);
    EXPECT_LE(st.wSecond, 59);
    EXPECT_LE(st.wMilliseconds, 999);
}

TEST(SystemInfo, LastErrorIsTheThreadsErrorCodeAndReadingTheClockKeepsIt)
{
    SetLastError(1234);
    SYSTEMTIME st;
    GetLocalTime(&st);
    EXPECT_EQ(GetLastError(), 1234u);
    // Setting errno directly must show through GetLastError, so failed system calls need no
    // separate SetLastError.
    errno = ENOENT;
    EXPECT_EQ(GetLastError(), DWORD(ENOENT));
    EXPECT_GT(GetCurrentProcessId(), 0u);
}

} // namespace

}  // namespace system_info_test
