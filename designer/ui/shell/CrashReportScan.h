// Reading the crash handler's report file ("UAELog.txt"): how many reports
// a part of it holds, and the exception code of the last one. The text is
// outside data (a file anyone may have changed): any bytes are accepted.
#pragma once

#include <string>
#include <string_view>

// What a part of the report file holds.
struct TCrashReportScan {
    int Reports = 0;          // report blocks ("// Exception Report" lines)
    std::string LastCode;     // "C0000005 ACCESS_VIOLATION" of the last one
                              // (empty when its code line is missing or not
                              // in the crash handler's form)
};
// Reads text as the crash handler writes it.
TCrashReportScan ScanCrashReports(std::string_view text);
