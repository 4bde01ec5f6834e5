// How the designer prepares for an abnormal end: it asks the desktop's
// session manager to start it again when the session ends while it runs
// (with the command line "/restartmanager ", never after a crash or a
// hang), and it installs the crash handler, which appends a report to
// "UAELog.txt" in the temporary folder; the next start tells the user of
// the report (CrashNotice.h).
#pragma once

#include "platform/win/shell/CrashHandler.h"

#include <string>

// The command line the system restarts the designer with (the blank at its
// end belongs to it), and the restart flags: no restart after a crash or a
// hang.
constexpr const char* RestartCommandLine = "/restartmanager ";
constexpr DWORD RestartFlags = RESTART_NO_CRASH | RESTART_NO_HANG;

// What the user is told when the program ends abnormally.
constexpr const char* CrashMessageCaption = "Unexpected Program Error";
constexpr const char* CrashMessageText =
    "The program has encountered an error and needs to close. Any changes to the document since last save may "
    "have been lost.";

// The binding of the system's restart registration.
class TRestartManager {
public:
    using TRegisterFunction = HRESULT (*)(const WCHAR*, DWORD);

    TRestartManager() = default;
    ~TRestartManager();
    TRestartManager(const TRestartManager&) = delete;
    TRestartManager& operator=(const TRestartManager&) = delete;

    // Binds the restart registration of the system; always answers 0.
    int Bind();
    // Registers the restart with commandLine (as wide characters) and flags;
    // the registration's result, or -1 when nothing is bound.
    HRESULT RegisterRestart(const char* commandLine, DWORD flags);
    bool IsBound() const { return function_ != nullptr; }

private:
    TRegisterFunction function_ = nullptr;
};

// What PrepareCrashHandling did.
struct TCrashPreparation {
    HRESULT RestartResult = -1;    // result of the restart registration
    bool CrashHandlerInstalled = false;
};

// Registers the restart and installs the crash handler
// (InstallCrashHandler), whose report goes to CrashReportPath(). Called
// first thing at program entry; never throws.
TCrashPreparation PrepareCrashHandling();
