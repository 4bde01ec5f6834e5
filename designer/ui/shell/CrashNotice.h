// The notice of an abnormal end. The crash handler appends its report to
// "UAELog.txt" in the temporary folder while the program dies; no window can
// be shown then. The next start finds the reports added since the last
// notice and tells the user, with the crash handler's own words and the
// place of the report.
//
// The report file is left as it is, so it keeps every report, the older
// first. How much of it the user has been told of is kept in the user's
// settings ("CrashReport" below the designer's key, value "Noticed": the
// file's size at the last notice), so each report is noticed once. A file
// that became shorter than that was replaced: it is read from its start.
// A silent run tells nobody: it writes the notice to the run log and leaves
// it for the next start with a user interface.
#pragma once

#include "designer/ui/shell/CrashReportScan.h"

#include <cstdint>
#include <string>

// The report file of the crash handler: "UAELog.txt" in the temporary folder.
std::string CrashReportFile();

// What NoticeCrashReports did.
enum class TCrashNotice {
    None,        // no report file, or nothing new in it
    Shown,       // the user was told of new reports
    Logged,      // a silent run: written to the run log only, still pending
    NoReport,    // new text that holds no report: logged, the file left alone
    Unreadable,  // the file cannot be read: logged, the file left alone
};

// The most of a report file's new part that is read (its end is read).
constexpr uint64_t CrashNoticeReadLimit = 1 << 20;

// At start-up: tells the user of the reports reportFile gained since the
// last notice. silent: no message box (see above).
TCrashNotice NoticeCrashReports(const std::string& reportFile, bool silent);
