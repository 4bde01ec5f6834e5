// Plain modal message boxes with the Windows button types and answers.
// The boxes' router (MessageBox.cpp) needs no widgets: it keeps suppressed
// boxes, asks the test hook, and hands every other box to the dialogs of
// the platform's windows part (MessageBoxDialog.cpp), which the programs that
// show windows install when they start.
//
// No dialog is shown at all when message boxes are suppressed (silent and
// automated runs switch that on) or when there is no usable display: no
// QApplication, a call from a thread other than the user-interface thread,
// or the Qt platform "offscreen" or "minimal". The box then answers at once
// with the answer of its default button, and its caption and text are
// written to stderr so that nothing is lost.
#pragma once

#include "platform/win/types/WinTypes.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

// Button sets (type & 0x0F).
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_CANCELTRYCONTINUE = 0x00000006;
constexpr UINT MB_TYPEMASK = 0x0000000F;
// Icons (type & 0xF0).
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONASTERISK = 0x00000040;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_ICONMASK = 0x000000F0;
// Default button (type & 0xF00): the first, second, third or fourth button.
constexpr UINT MB_DEFBUTTON1 = 0x00000000;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_DEFBUTTON3 = 0x00000200;
constexpr UINT MB_DEFBUTTON4 = 0x00000300;
constexpr UINT MB_DEFMASK = 0x00000F00;
// Modality and placement; accepted and without further effect here.
constexpr UINT MB_APPLMODAL = 0x00000000;
constexpr UINT MB_SYSTEMMODAL = 0x00001000;
constexpr UINT MB_TASKMODAL = 0x00002000;
constexpr UINT MB_SETFOREGROUND = 0x00010000;
constexpr UINT MB_TOPMOST = 0x00040000;

// Answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDTRYAGAIN = 10;
constexpr int IDCONTINUE = 11;

// Shows a modal message box and answers the button chosen. Narrow texts are
// in the ANSI code page. owner may be null.
int MessageBox(HWND owner, const char* text, const char* caption, UINT type);
int MessageBoxW(HWND owner, const char16_t* text, const char16_t* caption, UINT type);
// As MessageBoxW, with the caller's captions for the buttons of the type, in
// their order (an empty or missing caption keeps the standard one); the
// answers stay those of the type.
int MessageBoxCaptioned(HWND owner, const char16_t* text, const char16_t* caption, UINT type,
                        const std::vector<std::u16string>& captions);

// The answers of the buttons of a type, in the order they are shown, and
// the answer of its default button (the first button when the default
// named in the type does not exist).
std::vector<int> MessageBoxButtons(UINT type);
int MessageBoxDefaultAnswer(UINT type);

// Switches every message box off (true) or on again (false).
void SetMessageBoxesSuppressed(bool suppressed);
bool MessageBoxesSuppressed();

// True when dialogs can be shown: a QApplication exists, the call comes from
// its thread, and its platform is neither "offscreen" nor "minimal". (The
// platform's windows part.)
bool CanShowDialogs();

// The framework tells how a window handle is found as a widget (the parent
// of the box); without it every box is shown without parent. (The
// platform's windows part.)
using TOwnerResolver = std::function<QWidget*(HWND)>;
void SetMessageBoxOwnerResolver(TOwnerResolver resolver);

// Puts the dialogs and the beep of the platform's windows part in the
// router's place (TMessageBoxDisplay below). The applications of the
// platform's windows part call it when they start. (The windows part.)
void InstallMessageBoxDialogs();


// The warning sound that goes with a refused input or a box
// (MessageBeep(0)); the windows' part sets what sounds it. Always TRUE.
BOOL MessageBeep(UINT type);
void SetMessageBeeper(std::function<void()> beeper);

// For tests: a hook that stands in for the display and the user. While one
// is installed, every box that is not suppressed goes to the hook instead of
// a dialog (also without a usable display); the hook answers for the user.
// An answer that is not one of the box's buttons counts as its default
// button. Suppressed boxes never reach the hook.
struct TMessageBoxRecord {
    HWND owner = nullptr;
    std::u16string text;
    std::u16string caption;
    UINT type = 0;
    std::vector<std::u16string> captions; // the buttons' own captions, when given
};
using TMessageBoxHook = std::function<int(const TMessageBoxRecord&)>;
void SetMessageBoxHook(TMessageBoxHook hook);

// What shows a box as a dialog: the answer of the button clicked, or none
// when no dialog can be shown now (the box then answers its default button
// and is written to stderr). always: the test hook asked for the dialog
// whatever the Qt platform. Without a display every box goes to stderr.
using TMessageBoxDisplay = std::function<std::optional<int>(const TMessageBoxRecord&, bool always)>;
void SetMessageBoxDisplay(TMessageBoxDisplay display);

// Where a suppressed box goes besides stderr: the program keeps it (the
// designer writes it to its run log and last-error record). The sink is
// given the box and the answer it got (its default button). Null: stderr
// only.
using TSuppressedMessageBoxSink = std::function<void(const TMessageBoxRecord&, int answer)>;
void SetSuppressedMessageBoxSink(TSuppressedMessageBoxSink sink);
