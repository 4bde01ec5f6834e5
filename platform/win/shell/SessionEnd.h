// Being told that the user's desktop session ends, the way Windows asks a
// program whether the session may end (WM_QUERYENDSESSION with its flags).
//
// The application registers handlers; when the session manager asks the
// program to commit its data before the session ends (Qt's
// commitDataRequest), every handler is asked in the order of registration
// with ENDSESSION_LOGOFF: a handler answers true when the session may end.
// When one answers false and the session manager lets the program interact
// with the user, the end of the session is cancelled. Every handler is asked
// even after one has refused, so each may save its state.
#pragma once

#include "platform/win/types/WinMessages.h"
#include "platform/win/types/WinTypes.h"

#include <functional>

class QGuiApplication;

// Flags of the end-session question: ENDSESSION_CLOSEAPP and
// ENDSESSION_LOGOFF are the message's (WinMessages.h).
constexpr DWORD ENDSESSION_CRITICAL = 0x40000000;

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

// Connects the application's session manager to the handlers (once per
// application object; further calls change nothing).
void ConnectSessionManager(QGuiApplication* application);
