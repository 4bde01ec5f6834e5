/*
 * Decides who answers each message box: the suppression switch, an installed hook, an installed
 * display, or the box's own default button. The public entry points pack their arguments into a
 * record and pass it to one internal routine, which tries these in that order. The callbacks sit
 * in holders under a shared lock. Each is copied out under the lock and called after its release,
 * so a callback may itself show a box or replace a callback without deadlock.
 */
#include "platform/win/shell/MessageBox.h"
#include "platform/win/shell/MessageBoxShown.h"

#include "platform/win/codepage/CodePage.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>

namespace {

std::atomic<bool> g_suppressed{false};

// Guards the four callback holders below. They are function-local statics so that they exist on
// first use: the dialogs' part installs its callbacks while the program's static objects are still
// being built.
std::mutex& HookLock()
{
    static std::mutex m;
    return m;
}
TMessageBoxHook& Hook()
{
    static TMessageBoxHook hook;
    return hook;
}
TSuppressedMessageBoxSink& Sink()
{
    static TSuppressedMessageBoxSink sink;
    return sink;
}
std::function<void()>& Beeper()
{
    static std::function<void()> beeper;
    return beeper;
}
TMessageBoxDisplay& BoxDisplay()
{
    static TMessageBoxDisplay display;
    return display;
}

// What a box without a dialog leaves behind: one line on stderr.
void WriteToStderr(const TMessageBoxRecord& r, int answer)
{
    std::string caption = WideToUtf8(r.caption);
    std::string text = WideToUtf8(r.text);
    std::fprintf(stderr, "[message box] %s%s%s (answer %d)\n", caption.c_str(), caption.empty() ? "" : ": ",
                 text.c_str(), answer);
    std::fflush(stderr);
}

int Show(const TMessageBoxRecord& r)
{
    int def = MessageBoxDefaultAnswer(r.type);
    if (g_suppressed.load()) {
        WriteToStderr(r, def);
        TSuppressedMessageBoxSink sink;
        {
            std::lock_guard<std::mutex> g(HookLock());
            sink = Sink();
        }
        if (sink)
            sink(r, def);
        return def;
    }
    TMessageBoxHook hook;
    TMessageBoxDisplay display;
    {
        std::lock_guard<std::mutex> g(HookLock());
        hook = Hook();
        display = BoxDisplay();
    }
    if (hook) {
        int answer = hook(r);
        // A hook answering MessageBoxShown asks for the real dialog. If the display shows nothing,
        // the -1 falls through to the check below, matches no button and becomes the default
        // answer.
        if (answer == MessageBoxShown && display)
            if (std::optional<int> clicked = display(r, true))
                return *clicked;
        std::vector<int> valid = MessageBoxButtons(r.type);
        for (int a : valid)
            if (a == answer)
                return answer;
        return def;
    }
    // Without a hook, an empty optional means that no dialog could be shown, so the box goes to
    // stderr and answers its default.
    if (display)
        if (std::optional<int> clicked = display(r, false))
            return *clicked;
    WriteToStderr(r, def);
    return def;
}

} // namespace

std::vector<int> MessageBoxButtons(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE:
        return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    // MB_OK and unknown types end here, so the list is never empty and the default answer can rely
    // on buttons[0].
    default:
        return {IDOK};
    }
}

int MessageBoxDefaultAnswer(UINT type)
{
    std::vector<int> buttons = MessageBoxButtons(type);
    // The default button's number sits in bits 8 to 11: MB_YESNO | MB_DEFBUTTON2 is 0x104, which
    // gives index 1 and IDNO. MB_DEFBUTTON3 on the same box gives index 2, past its two buttons,
    // so IDYES answers.
    size_t index = (type & MB_DEFMASK) >> 8;
    return index < buttons.size() ? buttons[index] : buttons[0];
}

void SetMessageBoxesSuppressed(bool suppressed)
{
    g_suppressed.store(suppressed);
}

bool MessageBoxesSuppressed()
{
    return g_suppressed.load();
}

void SetMessageBoxDisplay(TMessageBoxDisplay display)
{
    std::lock_guard<std::mutex> g(HookLock());
    BoxDisplay() = std::move(display);
}

void SetMessageBoxHook(TMessageBoxHook hook)
{
    std::lock_guard<std::mutex> g(HookLock());
    Hook() = std::move(hook);
}

int MessageBox(HWND owner, const char* text, const char* caption, UINT type)
{
    TMessageBoxRecord r;
    r.owner = owner;
    r.text = AnsiToWide(text ? text : "");
    // Without a caption Windows titles the box "Error".
    r.caption = caption ? AnsiToWide(caption) : u"Error";
    r.type = type;
    return Show(r);
}

int MessageBoxW(HWND owner, const char16_t* text, const char16_t* caption, UINT type)
{
    TMessageBoxRecord r;
    r.owner = owner;
    r.text = text ? text : u"";
    r.caption = caption ? caption : u"Error";
    r.type = type;
    return Show(r);
}

int MessageBoxCaptioned(HWND owner, const char16_t* text, const char16_t* caption, UINT type,
                        const std::vector<std::u16string>& captions)
{
    TMessageBoxRecord r;
    r.owner = owner;
    r.text = text ? text : u"";
    r.caption = caption ? caption : u"Error";
    r.type = type;
    r.captions = captions;
    return Show(r);
}

void SetSuppressedMessageBoxSink(TSuppressedMessageBoxSink sink)
{
    std::lock_guard<std::mutex> g(HookLock());
    Sink() = std::move(sink);
}

void SetMessageBeeper(std::function<void()> beeper)
{
    std::lock_guard<std::mutex> g(HookLock());
    Beeper() = std::move(beeper);
}

BOOL MessageBeep(UINT)
{
    std::function<void()> beeper;
    {
        std::lock_guard<std::mutex> g(HookLock());
        beeper = Beeper();
    }
    if (beeper)
        beeper();
    return TRUE;
}
