// Response tables: each class that answers messages keeps a static table
// of entries (message, identifier, notification code) -> handler. A lookup
// searches the class's own table from its first entry to its last, then the
// tables of its base classes in the order they were named; the first entry
// that matches wins.
//
//   class TMyView : public TWindow {
//       ...
//       void EvLButtonDown(UINT modKeys, const POINT& point);
//       void CmZoomIn();
//       void CeZoomIn(TCommandEnabler& ce);
//       DECLARE_RESPONSE_TABLE(TMyView);
//   };
//
//   DEFINE_RESPONSE_TABLE1(TMyView, TWindow)
//       EV_WM_LBUTTONDOWN,
//       EV_COMMAND(103, CmZoomIn),
//       EV_COMMAND_ENABLE(103, CeZoomIn),
//   END_RESPONSE_TABLE;
//
// Keys of the entries:
// - plain messages: (message, 0, 0);
// - commands from menus, accelerators, tool bars and button clicks:
//   (WM_COMMAND, command identifier, 0);
// - notifications of child controls: (WM_COMMAND, control identifier, code);
// - command enablers: (WM_COMMAND_ENABLE, command identifier, 0);
// - the framework's event messages (WM_OWLVIEW, WM_OWLDOCUMENT,
//   WM_OCEVENT): (message, event code from wParam, 0).
//
// Every handler is checked at compile time against the parameters of its
// entry; a handler may be a member of the class or of one of its bases.
#pragma once

#include "platform/framework/DropFiles.h"
#include "platform/framework/TCommandEnabler.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/types/WinMessages.h"

#include <type_traits>

class TEventHandler;

using TDispatchFn = LRESULT (*)(TEventHandler& handler, WPARAM wParam, LPARAM lParam);

struct TResponseTableEntry {
    UINT Msg;
    UINT Id;
    UINT NotifyCode;
    TDispatchFn Dispatch;  // null ends a table
};

class TEventHandler {
public:
    virtual ~TEventHandler() = default;

    // The entry for (msg, id, notifyCode) in this object's tables, or null.
    virtual const TResponseTableEntry* Find(UINT msg, UINT id = 0, UINT notifyCode = 0) const;

    LRESULT Dispatch(const TResponseTableEntry& entry, WPARAM wParam, LPARAM lParam)
    {
        return entry.Dispatch(*this, wParam, lParam);
    }

protected:
    static const TResponseTableEntry* SearchEntries(const TResponseTableEntry* entries, UINT msg, UINT id,
                                                    UINT notifyCode);
};

// ---------------------------------------------------------------- dispatchers
namespace TDispatch {

template <class>
struct TMemberOf;
template <class C, class F>
struct TMemberOf<F C::*> {
    using Class = C;
};

template <auto M>
using TClassOf = typename TMemberOf<decltype(M)>::Class;

template <auto M>
TClassOf<M>& Target(TEventHandler& handler)
{
    static_assert(std::is_base_of_v<TEventHandler, TClassOf<M>>, "a handler must be a member of an event handler");
    return static_cast<TClassOf<M>&>(handler);
}

template <auto M, class... A>
constexpr void CheckHandler()
{
    static_assert(std::is_invocable_v<decltype(M), TClassOf<M>&, A...>,
                  "the handler does not take the parameters of its response-table entry");
}

inline POINT PointOf(LPARAM lp)
{
    return POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
}

// void ()
template <auto M>
LRESULT Command(TEventHandler& h, WPARAM, LPARAM)
{
    CheckHandler<M>();
    (Target<M>(h).*M)();
    return 0;
}

// void (UINT id): the command identifier
template <auto M>
LRESULT CommandWithId(TEventHandler& h, WPARAM wp, LPARAM)
{
    CheckHandler<M, UINT>();
    (Target<M>(h).*M)(UINT(LOWORD(wp)));
    return 0;
}

// void (UINT notifyCode)
template <auto M>
LRESULT NotifyWithCode(TEventHandler& h, WPARAM wp, LPARAM)
{
    CheckHandler<M, UINT>();
    (Target<M>(h).*M)(UINT(HIWORD(wp)));
    return 0;
}

// void (TCommandEnabler&); lParam points to the enabler
template <auto M>
LRESULT Enabler(TEventHandler& h, WPARAM, LPARAM lp)
{
    CheckHandler<M, TCommandEnabler&>();
    if (auto* ce = reinterpret_cast<TCommandEnabler*>(lp))
        (Target<M>(h).*M)(*ce);
    return 0;
}

// LRESULT (WPARAM, LPARAM)
template <auto M>
LRESULT Raw(TEventHandler& h, WPARAM wp, LPARAM lp)
{
    CheckHandler<M, WPARAM, LPARAM>();
    return LRESULT((Target<M>(h).*M)(wp, lp));
}

// void (UINT modKeys, const POINT& point)
template <auto M>
LRESULT Mouse(TEventHandler& h, WPARAM wp, LPARAM lp)
{
    CheckHandler<M, UINT, const POINT&>();
    (Target<M>(h).*M)(UINT(wp), PointOf(lp));
    return 0;
}

// void (UINT modKeys, int zDelta, const POINT& screenPoint)
template <auto M>
LRESULT MouseWheel(TEventHandler& h, WPARAM wp, LPARAM lp)
{
    CheckHandler<M, UINT, int, const POINT&>();
    (Target<M>(h).*M)(GET_KEYSTATE_WPARAM(wp), GET_WHEEL_DELTA_WPARAM(wp), PointOf(lp));
    return 0;
}

// void (UINT key, UINT repeatCount, UINT flags)
template <auto M>
LRESULT Key(TEventHandler& h, WPARAM wp, LPARAM lp)
{
    CheckHandler<M, UINT, UINT, UINT>();
    (Target<M>(h).*M)(UINT(wp), UINT(LOWORD(uintptr_t(lp))), UINT(HIWORD(uintptr_t(lp))));
    return 0;
}

// void (UINT sizeType, const SIZE& size)
template <auto M>
LRESULT Size(TEventHandler& h, WPARAM wp, LPARAM lp)
{
    CheckHandler<M, UINT, const SIZE&>();
    (Target<M>(h).*M)(UINT(wp), SIZE{LONG(LOWORD(uintptr_t(lp))), LONG(HIWORD(uintptr_t(lp)))});
    return 0;
}

// void (const POINT& clientOrigin)
template <auto M>
LRESULT Move(TEventHandler& h, WPARAM, LPARAM lp)
{
    CheckHandler<M, const POINT&>();
    (Target<M>(h).*M)(PointOf(lp));
    return 0;
}

// void (HWND other)
template <auto M>
LRESULT Hwnd(TEventHandler& h, WPARAM wp, LPARAM)
{
    CheckHandler<M, HWND>();
    (Target<M>(h).*M)(reinterpret_cast<HWND>(wp));
    return 0;
}

// void (UINT value): the whole wParam
template <auto M>
LRESULT Uint(TEventHandler& h, WPARAM wp, LPARAM)
{
    CheckHandler<M, UINT>();
    (Target<M>(h).*M)(UINT(wp));
    return 0;
}

// void (TDropInfo)
template <auto M>
LRESULT DropFiles(TEventHandler& h, WPARAM wp, LPARAM)
{
    CheckHandler<M, TDropInfo>();
    (Target<M>(h).*M)(TDropInfo(reinterpret_cast<HDROP>(wp)));
    return 0;
}

// bool (HDC)
template <auto M>
LRESULT EraseBkgnd(TEventHandler& h, WPARAM wp, LPARAM)
{
    CheckHandler<M, HDC>();
    return (Target<M>(h).*M)(reinterpret_cast<HDC>(wp)) ? 1 : 0;
}

// bool (HWND hWndCursor, UINT hitTest, UINT mouseMsg)
template <auto M>
LRESULT SetCursor(TEventHandler& h, WPARAM wp, LPARAM lp)
{
    CheckHandler<M, HWND, UINT, UINT>();
    return (Target<M>(h).*M)(reinterpret_cast<HWND>(wp), UINT(LOWORD(uintptr_t(lp))), UINT(HIWORD(uintptr_t(lp))))
               ? 1
               : 0;
}

// void (const char* section)
template <auto M>
LRESULT WinIniChange(TEventHandler& h, WPARAM, LPARAM lp)
{
    CheckHandler<M, const char*>();
    (Target<M>(h).*M)(reinterpret_cast<const char*>(lp));
    return 0;
}

// void (UINT flags, const char* section)
template <auto M>
LRESULT SettingChange(TEventHandler& h, WPARAM wp, LPARAM lp)
{
    CheckHandler<M, UINT, const char*>();
    (Target<M>(h).*M)(UINT(wp), reinterpret_cast<const char*>(lp));
    return 0;
}

// void (bool active, DWORD threadId)
template <auto M>
LRESULT ActivateApp(TEventHandler& h, WPARAM wp, LPARAM lp)
{
    CheckHandler<M, bool, DWORD>();
    (Target<M>(h).*M)(wp != 0, DWORD(lp));
    return 0;
}

// void (UINT active, bool minimized, HWND other)
template <auto M>
LRESULT Activate(TEventHandler& h, WPARAM wp, LPARAM lp)
{
    CheckHandler<M, UINT, bool, HWND>();
    (Target<M>(h).*M)(UINT(LOWORD(wp)), HIWORD(wp) != 0, reinterpret_cast<HWND>(lp));
    return 0;
}

// bool (UINT flags): flags from lParam
template <auto M>
LRESULT QueryEndSession(TEventHandler& h, WPARAM, LPARAM lp)
{
    CheckHandler<M, UINT>();
    return (Target<M>(h).*M)(UINT(lp)) ? 1 : 0;
}

// void (bool endSession, UINT flags)
template <auto M>
LRESULT EndSession(TEventHandler& h, WPARAM wp, LPARAM lp)
{
    CheckHandler<M, bool, UINT>();
    (Target<M>(h).*M)(wp != 0, UINT(lp));
    return 0;
}

// void (UINT scrollCode, UINT thumbPos, HWND hWndCtl)
template <auto M>
LRESULT Scroll(TEventHandler& h, WPARAM wp, LPARAM lp)
{
    CheckHandler<M, UINT, UINT, HWND>();
    (Target<M>(h).*M)(UINT(LOWORD(wp)), UINT(HIWORD(wp)), reinterpret_cast<HWND>(lp));
    return 0;
}

// void (HWND hWndActivated, HWND hWndDeactivated)
template <auto M>
LRESULT MDIActivate(TEventHandler& h, WPARAM wp, LPARAM lp)
{
    CheckHandler<M, HWND, HWND>();
    (Target<M>(h).*M)(reinterpret_cast<HWND>(lp), reinterpret_cast<HWND>(wp));
    return 0;
}

// void (UINT source, HWND hWnd)
template <auto M>
LRESULT EnterIdle(TEventHandler& h, WPARAM wp, LPARAM lp)
{
    CheckHandler<M, UINT, HWND>();
    (Target<M>(h).*M)(UINT(wp), reinterpret_cast<HWND>(lp));
    return 0;
}

// void (bool show, UINT status)
template <auto M>
LRESULT ShowWindow(TEventHandler& h, WPARAM wp, LPARAM lp)
{
    CheckHandler<M, bool, UINT>();
    (Target<M>(h).*M)(wp != 0, UINT(lp));
    return 0;
}

// void (MINMAXINFO&)
template <auto M>
LRESULT GetMinMaxInfo(TEventHandler& h, WPARAM, LPARAM lp)
{
    CheckHandler<M, MINMAXINFO&>();
    if (auto* info = reinterpret_cast<MINMAXINFO*>(lp))
        (Target<M>(h).*M)(*info);
    return 0;
}

} // namespace TDispatch

// ---------------------------------------------------------------- declaring and defining tables
// Inside the class: declares its table and its lookup. Leaves the access
// specifier at private.
#define DECLARE_RESPONSE_TABLE(cls)                                                                 \
public:                                                                                             \
    const ::TResponseTableEntry* Find(UINT msg, UINT id = 0, UINT notifyCode = 0) const override; \
                                                                                                    \
private:                                                                                            \
    using TMyClass = cls;                                                                           \
    static const ::TResponseTableEntry ResponseTableEntries_[]

#define DEFINE_RESPONSE_TABLE_LOOKUP_(cls, search_bases)                                      \
    const ::TResponseTableEntry* cls::Find(UINT msg, UINT id, UINT notifyCode) const          \
    {                                                                                         \
        if (auto* entry = SearchEntries(ResponseTableEntries_, msg, id, notifyCode))          \
            return entry;                                                                     \
        search_bases                                                                          \
    }                                                                                         \
    const ::TResponseTableEntry cls::ResponseTableEntries_[] = {

// A class whose table has no base table to continue in.
#define DEFINE_RESPONSE_TABLE(cls) DEFINE_RESPONSE_TABLE_LOOKUP_(cls, return nullptr;)
// A class with one base: its table, then the base's.
#define DEFINE_RESPONSE_TABLE1(cls, base) DEFINE_RESPONSE_TABLE_LOOKUP_(cls, return base::Find(msg, id, notifyCode);)
// Two bases, searched in the order given.
#define DEFINE_RESPONSE_TABLE2(cls, base1, base2)                       \
    DEFINE_RESPONSE_TABLE_LOOKUP_(cls, if (auto* e1 = base1::Find(msg, id, notifyCode)) return e1; \
                                  return base2::Find(msg, id, notifyCode);)

#define END_RESPONSE_TABLE \
    {                      \
        0, 0, 0, nullptr   \
    }                      \
    }

// ---------------------------------------------------------------- entries
#define EV_COMMAND(id, method) {WM_COMMAND, UINT(id), 0, &::TDispatch::Command<&TMyClass::method>}
#define EV_COMMAND_AND_ID(id, method) {WM_COMMAND, UINT(id), 0, &::TDispatch::CommandWithId<&TMyClass::method>}
#define EV_COMMAND_ENABLE(id, method) {WM_COMMAND_ENABLE, UINT(id), 0, &::TDispatch::Enabler<&TMyClass::method>}
#define EV_CHILD_NOTIFY(id, code, method) {WM_COMMAND, UINT(id), UINT(code), &::TDispatch::Command<&TMyClass::method>}
#define EV_CHILD_NOTIFY_AND_CODE(id, code, method) \
    {WM_COMMAND, UINT(id), UINT(code), &::TDispatch::NotifyWithCode<&TMyClass::method>}
// Any message, handler LRESULT (WPARAM, LPARAM).
#define EV_MESSAGE(msg, method) {UINT(msg), 0, 0, &::TDispatch::Raw<&TMyClass::method>}
// A framework event message with its event code, handler LRESULT (WPARAM, LPARAM).
#define EV_EVENT(msg, code, method) {UINT(msg), UINT(code), 0, &::TDispatch::Raw<&TMyClass::method>}

#define EV_WM_LBUTTONDOWN {WM_LBUTTONDOWN, 0, 0, &::TDispatch::Mouse<&TMyClass::EvLButtonDown>}
#define EV_WM_LBUTTONUP {WM_LBUTTONUP, 0, 0, &::TDispatch::Mouse<&TMyClass::EvLButtonUp>}
#define EV_WM_LBUTTONDBLCLK {WM_LBUTTONDBLCLK, 0, 0, &::TDispatch::Mouse<&TMyClass::EvLButtonDblClk>}
#define EV_WM_RBUTTONDOWN {WM_RBUTTONDOWN, 0, 0, &::TDispatch::Mouse<&TMyClass::EvRButtonDown>}
#define EV_WM_RBUTTONUP {WM_RBUTTONUP, 0, 0, &::TDispatch::Mouse<&TMyClass::EvRButtonUp>}
#define EV_WM_RBUTTONDBLCLK {WM_RBUTTONDBLCLK, 0, 0, &::TDispatch::Mouse<&TMyClass::EvRButtonDblClk>}
#define EV_WM_MBUTTONDOWN {WM_MBUTTONDOWN, 0, 0, &::TDispatch::Mouse<&TMyClass::EvMButtonDown>}
#define EV_WM_MBUTTONUP {WM_MBUTTONUP, 0, 0, &::TDispatch::Mouse<&TMyClass::EvMButtonUp>}
#define EV_WM_MBUTTONDBLCLK {WM_MBUTTONDBLCLK, 0, 0, &::TDispatch::Mouse<&TMyClass::EvMButtonDblClk>}
#define EV_WM_MOUSEMOVE {WM_MOUSEMOVE, 0, 0, &::TDispatch::Mouse<&TMyClass::EvMouseMove>}
#define EV_WM_MOUSEWHEEL {WM_MOUSEWHEEL, 0, 0, &::TDispatch::MouseWheel<&TMyClass::EvMouseWheel>}
#define EV_WM_MOUSEHWHEEL {WM_MOUSEHWHEEL, 0, 0, &::TDispatch::MouseWheel<&TMyClass::EvMouseHWheel>}
#define EV_WM_KEYDOWN {WM_KEYDOWN, 0, 0, &::TDispatch::Key<&TMyClass::EvKeyDown>}
#define EV_WM_KEYUP {WM_KEYUP, 0, 0, &::TDispatch::Key<&TMyClass::EvKeyUp>}
#define EV_WM_SYSKEYDOWN {WM_SYSKEYDOWN, 0, 0, &::TDispatch::Key<&TMyClass::EvSysKeyDown>}
#define EV_WM_SYSKEYUP {WM_SYSKEYUP, 0, 0, &::TDispatch::Key<&TMyClass::EvSysKeyUp>}
#define EV_WM_CHAR {WM_CHAR, 0, 0, &::TDispatch::Key<&TMyClass::EvChar>}
#define EV_WM_SYSCHAR {WM_SYSCHAR, 0, 0, &::TDispatch::Key<&TMyClass::EvSysChar>}
#define EV_WM_PAINT {WM_PAINT, 0, 0, &::TDispatch::Command<&TMyClass::EvPaint>}
#define EV_WM_ERASEBKGND {WM_ERASEBKGND, 0, 0, &::TDispatch::EraseBkgnd<&TMyClass::EvEraseBkgnd>}
#define EV_WM_SIZE {WM_SIZE, 0, 0, &::TDispatch::Size<&TMyClass::EvSize>}
#define EV_WM_MOVE {WM_MOVE, 0, 0, &::TDispatch::Move<&TMyClass::EvMove>}
#define EV_WM_SETFOCUS {WM_SETFOCUS, 0, 0, &::TDispatch::Hwnd<&TMyClass::EvSetFocus>}
#define EV_WM_KILLFOCUS {WM_KILLFOCUS, 0, 0, &::TDispatch::Hwnd<&TMyClass::EvKillFocus>}
#define EV_WM_TIMER {WM_TIMER, 0, 0, &::TDispatch::Uint<&TMyClass::EvTimer>}
#define EV_WM_DROPFILES {WM_DROPFILES, 0, 0, &::TDispatch::DropFiles<&TMyClass::EvDropFiles>}
#define EV_WM_CLOSE {WM_CLOSE, 0, 0, &::TDispatch::Command<&TMyClass::EvClose>}
#define EV_WM_DESTROY {WM_DESTROY, 0, 0, &::TDispatch::Command<&TMyClass::EvDestroy>}
#define EV_WM_SETCURSOR {WM_SETCURSOR, 0, 0, &::TDispatch::SetCursor<&TMyClass::EvSetCursor>}
#define EV_WM_SYSCOLORCHANGE {WM_SYSCOLORCHANGE, 0, 0, &::TDispatch::Command<&TMyClass::EvSysColorChange>}
#define EV_WM_WININICHANGE {WM_WININICHANGE, 0, 0, &::TDispatch::WinIniChange<&TMyClass::EvWinIniChange>}
#define EV_WM_SETTINGCHANGE {WM_SETTINGCHANGE, 0, 0, &::TDispatch::SettingChange<&TMyClass::EvSettingChange>}
#define EV_WM_ACTIVATEAPP {WM_ACTIVATEAPP, 0, 0, &::TDispatch::ActivateApp<&TMyClass::EvActivateApp>}
#define EV_WM_ACTIVATE {WM_ACTIVATE, 0, 0, &::TDispatch::Activate<&TMyClass::EvActivate>}
#define EV_WM_QUERYENDSESSION {WM_QUERYENDSESSION, 0, 0, &::TDispatch::QueryEndSession<&TMyClass::EvQueryEndSession>}
#define EV_WM_ENDSESSION {WM_ENDSESSION, 0, 0, &::TDispatch::EndSession<&TMyClass::EvEndSession>}
#define EV_WM_HSCROLL {WM_HSCROLL, 0, 0, &::TDispatch::Scroll<&TMyClass::EvHScroll>}
#define EV_WM_VSCROLL {WM_VSCROLL, 0, 0, &::TDispatch::Scroll<&TMyClass::EvVScroll>}
#define EV_WM_MDIACTIVATE {WM_MDIACTIVATE, 0, 0, &::TDispatch::MDIActivate<&TMyClass::EvMDIActivate>}
#define EV_WM_ENTERIDLE {WM_ENTERIDLE, 0, 0, &::TDispatch::EnterIdle<&TMyClass::EvEnterIdle>}
#define EV_WM_SHOWWINDOW {WM_SHOWWINDOW, 0, 0, &::TDispatch::ShowWindow<&TMyClass::EvShowWindow>}
#define EV_WM_GETMINMAXINFO {WM_GETMINMAXINFO, 0, 0, &::TDispatch::GetMinMaxInfo<&TMyClass::EvGetMinMaxInfo>}
