// Messages to the user. ShowMessageById hands a message number, a parameter
// text and the collected error details (TExtLumoError) to the outside
// error-handler server, which shows the message and reports the button
// pressed. In silent mode the message goes to the server's silent-error
// object instead, and the error is kept in the last-error record for the
// command-file executor and the document manager.
#pragma once

#include "designer/model/services/ErrorHandlerProxy.h"
#include "designer/model/services/TExtLumoError.h"
#include "platform/win/shell/MessageBox.h"

#include <cstdint>
#include <string>

// Answers written into the caller's answer variable.
constexpr int32_t MSG_ANSWER_NONE = 0;    // preset by callers
constexpr int32_t MSG_ANSWER_OK = 1;
constexpr int32_t MSG_ANSWER_CANCEL = 2;  // preset by callers
constexpr int32_t MSG_ANSWER_YES = 4;
constexpr int32_t MSG_ANSWER_NO = 8;

// The switch of the silent route, set while labels are handled on behalf of
// automated and command requests, and for the whole of a silent run (options
// "silent", "automation", "embedding", a command file with "i" or "x"). It
// reads and assigns like a bool; while it is set, plain message boxes are
// not shown either: each is written to the run log and kept in the
// last-error record (number SilentMessageBoxNumber, its text, its caption
// as the detail).
class TSilentModeFlag {
public:
    constexpr TSilentModeFlag() = default;
    operator bool() const { return on_; }
    TSilentModeFlag& operator=(bool on);

private:
    bool on_ = false;
};
extern TSilentModeFlag SilentMode;

// The last-error record, written in silent mode (0 = no error). Readers set
// LastErrorNumber to 0 before a command and test it afterwards.
extern int32_t LastErrorNumber;
// The number a plain message box leaves in the record in silent mode (the
// catalogue's "An unexpected error occurred.").
constexpr int32_t SilentMessageBoxNumber = 91083;
// The text and detail of the last error, in UTF-8 (they may name files in
// any script, and the error output and automation callers read them).
extern std::string LastErrorText;
extern std::string LastErrorDetail;

// Shows message messageNumber over owner (null: the main window) with the
// parameter (narrow text or null) and the collected details, then empties
// the detail list and gives the activation back to the MDI child that was
// active. The server writes the button pressed into *answer (a temporary
// variable stands in when answer is null). Number -2 is sent as 91083.
// Answers the server's result of the show call. When the server cannot be
// bound or a call on it fails, TXAuto is raised: nothing was shown, the
// detail list is kept and no child is activated.
int ShowMessageById(HWND owner, int32_t messageNumber, int32_t* answer = nullptr,
                    const char* parameter = nullptr);
// The same with a parameter in either form of the text value: a wide one
// carries any character (a file name in any script) to the message as is.
int ShowMessageById(HWND owner, int32_t messageNumber, int32_t* answer, const TLumoContents& parameter);

// The proxies, created on first use: the error handler is bound, initialised
// (level 6, the current language id and the HTML Help file) and set to mode
// 3 once, and reset on every call. A failed binding leaves no proxy behind,
// so the next message tries again.
TIErrorHandlerProxy* GetErrorHandler();
TISilentErrorProxy* GetSilentError();
// Release the server objects and forget the proxies (at shut-down).
void ReleaseErrorHandler();
void ReleaseSilentError();

// Makes an MDI child the active one again; nothing for a null child.
void ActivateMdiChild(HWND child);

// What the message route needs of the program's main window and its MDI
// client: the window a message without an owner is shown over, and the MDI
// child that is given the activation back after a message. An interface
// without data, implemented by the owner of those windows (the application).
class TShellWindows {
public:
    // The main window, or null while there is none.
    virtual HWND MainWindow() const = 0;
    // The active MDI child, or null.
    virtual HWND ActiveMdiChild() const = 0;
    // Makes child (not null) the active MDI child.
    virtual void ActivateMdiChild(HWND child) = 0;

protected:
    ~TShellWindows() = default;
};

// The message route of the owner of the shell windows: the application makes
// one with its windows when it is made, and messages take it for as long as
// it stands. A route made while another stands (a test's) takes its place
// until it goes. While none stands, a message without an owner has none and
// no child is given the activation back.
class TMessageRoute {
public:
    explicit TMessageRoute(TShellWindows& windows);
    ~TMessageRoute();
    TMessageRoute(const TMessageRoute&) = delete;
    TMessageRoute& operator=(const TMessageRoute&) = delete;

    TShellWindows& Windows() const { return windows_; }
    // The route messages take now, or null.
    static const TMessageRoute* Standing();

private:
    TShellWindows& windows_;
    TMessageRoute* previous_;
};
// The main window's handle, or null.
HWND MainWindowHandle();

// Enters the error-handler servers in the automation class table, with the
// texts of the current language module and the message catalogue
// lang/MSGCAT.txt beside the program (FindLanguageFile), or the catalogue
// file given. Start-up calls it once.
void RegisterMessageServers();
void RegisterMessageServers(const std::string& catalogueFile);
