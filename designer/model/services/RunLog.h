// The run log (trace lines of start-up, preferences, file opening, commands
// and outside-component bindings) and the driver-communication log (failed
// or repeated pass-through escapes).
//
// Each line is appended to its file, which is opened and closed for every
// line, so a crash loses nothing that was logged. A line carries the time
// (UTC) and the milliseconds since the previous line of either log; that
// count covers minutes, seconds and milliseconds only, so a line after an
// hour boundary shows a negative or shortened value, and the first line of
// a run shows the milliseconds since the full hour.
//
// File names may be written the Windows way, as the settings store them
// (C:\Logs\LUMORUN.LOG is the file /Logs/LUMORUN.LOG).
//
// Logging never fails its caller: a file that cannot be opened or written
// loses the line silently (the next line tries again), no exception leaves
// these functions, and a line is either appended whole or not at all.
#pragma once

#include "components/lgood/TLumoContents.h"
#include "platform/win/system/SystemInfo.h"

#include <functional>
#include <string>

// The file name of the run log in its folder.
constexpr const char* RunLogDefaultName = "LUMORUN.LOG";

// Full path of the run log; empty = run logging off. Set at most once at
// start-up (the command-line option "log", or the run-logging preference).
extern std::string RunLogFileName;
// Full path of the driver-communication log; empty = off. Read with the
// preferences.
extern TLumoContents DriverLogFileName;
// Time of the previous line of either log; all zero at program start.
extern SYSTEMTIME LastLogTime;

// printf-style; appends "H:MM:SS:mmmm:*elapsed* " and the text as formatted
// (at most 1023 characters; callers end their texts with "\r\n").
void RunLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// printf-style; appends "PID: <pid>  H:MM:SS:mmmm:*elapsed*", the text (at
// most 1023 characters), " Error ID: <code> " with the thread's last error
// code as it was when DriverLog was called, and "\r\n".
void DriverLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Switches the run log on in the program's folder ("LUMORUN.LOG" there); when
// that file cannot be opened for writing, in the user's temporary folder.
// The file is created when missing. Answers the name chosen. The second form
// takes the program's folder as given.
std::string SwitchRunLogOn();
std::string SwitchRunLogOn(const std::string& programFolder);

// The milliseconds between two times, hours left out.
long LogElapsed(const SYSTEMTIME& previous, const SYSTEMTIME& now);

// For tests: the clock the logs read (null = the system clock, UTC).
using TLogClock = std::function<SYSTEMTIME()>;
void SetLogClock(TLogClock clock);
