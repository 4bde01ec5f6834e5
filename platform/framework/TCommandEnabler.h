// Command enablers: the question "may command Id run now, and how should
// its menu item or button look?" that the framework routes through the
// response tables at idle time (and on demand). The first window whose
// table holds an enabler entry for the command answers by calling Enable,
// SetCheck or SetText; an enabler nobody answered is left to the default
// rule of the router (enabled when some window on the route carries out the
// command).
#pragma once

#include "platform/win/types/WinTypes.h"

#include <string>
#include <vector>

#include <QPointer>

class QAction;

class TCommandEnabler {
public:
    enum TCommandState { Unchecked = 0, Checked = 1, Indeterminate = 2 };
    enum TFlags : UINT {
        None = 0x0,
        // The enabler asks on behalf of a tool tip, not of a menu item or a
        // button that can send the command.
        ToolTip = 0x1,
    };

    // id: the command. receiver: the window that receives the command when
    // it is sent (null: the usual route).
    explicit TCommandEnabler(UINT id, HWND receiver = nullptr, UINT flags = None);
    virtual ~TCommandEnabler() = default;

    UINT GetId() const { return Id; }
    HWND GetReceiver() const { return Receiver; }
    bool IsReceiver(HWND hwnd) const { return hwnd && hwnd == Receiver; }
    bool IsToolTip() const { return (Flags & ToolTip) != 0; }

    // Each answer marks the enabler handled; the base also keeps the answer
    // so that a caller can read it back.
    virtual void Enable(bool enable = true);
    virtual void SetCheck(int state);
    virtual void SetText(const char* text);

    bool GetHandled() const { return Handled; }
    bool IsHandled() const { return Handled; }
    bool GetEnabled() const { return Enabled; }
    int GetCheck() const { return Check; }
    const std::string& GetText() const { return Text; }
    bool HasText() const { return TextSet; }

protected:
    void SetHandled() { Handled = true; }

    UINT Id;
    HWND Receiver;
    UINT Flags;
    bool Handled = false;
    bool Enabled = true;
    int Check = Unchecked;
    bool TextSet = false;
    std::string Text;
};

// The enabler of menu items and tool-bar buttons held as QActions: every
// answer is applied to all the actions registered for the command. A check
// state other than Unchecked makes the actions checkable; Indeterminate
// shows as checked (an action has no third state).
class TActionEnabler : public TCommandEnabler {
public:
    TActionEnabler(UINT id, std::vector<QPointer<QAction>> actions, HWND receiver = nullptr);

    void Enable(bool enable = true) override;
    void SetCheck(int state) override;
    void SetText(const char* text) override;

private:
    std::vector<QPointer<QAction>> actions_;
};
