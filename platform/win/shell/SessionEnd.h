// The end of the user's desktop session, and the program's registration for
// a restart when the session is restored: what Windows offers through
// WM_QUERYENDSESSION and RegisterApplicationRestart, here on the desktop's
// session manager as Qt reaches it (QSessionManager).
//
// Restart registration. RegisterApplicationRestart records the command line
// with which the program wants to be started again. When the session
// manager asks the program to save its state before the session ends, the
// program answers with that restart command (the running program's file,
// then the arguments of the command line) and the hint "restart if
// running", so a desktop that restores sessions starts it again at the
// next login. Without a registration the hint is "never": the session
// manager would otherwise restart the program with the command line of
// this run (a command file, for instance).
//
// Session end. When the session manager asks the program to commit its
// data (Qt's commitDataRequest), every handler is asked in the order of
// registration, with flags that say what kind of end this is:
//   ENDSESSION_CLOSEAPP   a restart is registered: the program is closed
//                         to be started again, it keeps its work for the
//                         restart and asks nothing;
//   ENDSESSION_LOGOFF     no restart: the user may be asked (to save
//                         labels, say); a handler that answers false makes
//                         the session manager cancel the end;
//   ENDSESSION_LOGOFF | ENDSESSION_CRITICAL
//                         no restart, and the session manager does not let
//                         the program ask the user: the end cannot be
//                         refused, handlers keep what they can.
// When a handler refuses an end with ENDSESSION_CLOSEAPP (it could not keep
// its work for the restart) and the user may be asked, the handlers are
// asked once more with ENDSESSION_LOGOFF. Every handler is asked even after one has refused, so
// each may save its state.
#pragma once

#include "platform/win/types/WinMessages.h"
#include "platform/win/types/WinTypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QGuiApplication;

// ---------------------------------------------------------------- restart registration
using HRESULT = int32_t;
constexpr HRESULT HResultFromWin32(DWORD error)
{
    return error == 0 ? 0 : HRESULT(0x80070000u | (error & 0xFFFFu));
}
constexpr HRESULT E_INVALIDARG = int32_t(0x80070057u);

// Restart flags: no restart after a crash, a hang, an update or a reboot.
// The session manager never restarts a program after a crash or a hang, so
// the first two are always in force; the end of a session counts as a
// reboot, so with RESTART_NO_REBOOT nothing is restarted.
constexpr DWORD RESTART_NO_CRASH = 1;
constexpr DWORD RESTART_NO_HANG = 2;
constexpr DWORD RESTART_NO_PATCH = 4;
constexpr DWORD RESTART_NO_REBOOT = 8;
// Longest command line that can be registered, in characters.
constexpr size_t RESTART_MAX_CMD_LINE = 1024;

// Registers commandLine (the arguments after the program, as one text;
// null: none) and flags, replacing an earlier registration. Answers 0, or
// E_INVALIDARG for a command line longer than RESTART_MAX_CMD_LINE or
// flags outside the four above (nothing is changed then).
HRESULT RegisterApplicationRestart(const WCHAR* commandLine, DWORD flags);
// Forgets the registration; answers 0.
HRESULT UnregisterApplicationRestart();
// The command the session manager is given to restart the program: the
// running program's file, then the registered command line split into its
// arguments (at blanks; double quotes group). Empty when nothing is
// registered or the flags rule out a restart at the end of a session.
std::vector<std::string> RestartCommand();

// ---------------------------------------------------------------- session end
// Flags of the end-session question: ENDSESSION_CLOSEAPP, ENDSESSION_LOGOFF
// and ENDSESSION_CRITICAL (WinMessages.h).

// Answers whether the session may end.
using TSessionEndHandler = std::function<bool(DWORD flags)>;

// Adds a handler and answers its id (above 0); an empty handler is not
// added and answers 0.
int AddSessionEndHandler(TSessionEndHandler handler);
// Removes a handler; false when no handler has that id.
bool RemoveSessionEndHandler(int id);
// Asks every handler; true when all agreed (also when there is none). A
// handler may add or remove handlers while it is asked; handlers added
// then are asked the next time.
bool QuerySessionEnd(DWORD flags);

// What one request of the session manager offers the program (Qt's
// QSessionManager while the desktop asks; tests stand in for it).
enum class TRestartHint { IfRunning, Anyway, Immediately, Never };
class TSessionManagerRequest {
public:
    virtual ~TSessionManagerRequest() = default;
    // Asks for leave to interact with the user; true when granted.
    virtual bool AllowsInteraction() = 0;
    // Ends the interaction that was granted.
    virtual void Release() = 0;
    // Asks the session manager not to end the session.
    virtual void Cancel() = 0;
    virtual void SetRestartCommand(const std::vector<std::string>& command) = 0;
    virtual void SetRestartHint(TRestartHint hint) = 0;
};

// Gives the session manager the restart command and hint (see above).
void TellRestart(TSessionManagerRequest& request);
// The session manager asks the program to commit its data: tells it the
// restart, asks the handlers with the flags of this kind of end, and
// cancels the end when a handler refused while the user could be asked.
// Answers whether the session may end, and gives the flags used.
bool CommitSessionEnd(TSessionManagerRequest& request, DWORD* flagsUsed = nullptr);

// Connects the application's session manager (commit and save requests)
// to the above; once per application object, further calls change nothing.
void ConnectSessionManager(QGuiApplication* application);
