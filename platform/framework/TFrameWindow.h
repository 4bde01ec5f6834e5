// Frame windows: a window that holds a client window and routes commands.
//
// Command routing: a command (WM_COMMAND from a menu item, a tool-bar button,
// an accelerator or a posted message) goes to the frame's command target,
// the window with the keyboard focus when it lies in the frame (else the
// client window); from there it climbs the parent chain (a view, its MDI
// child frame, the MDI client, the frame) and ends at the application; the
// first window whose response table has an entry for the command handles
// it. Command enablers go the same way (see TWindow::RouteCommandEnable).
//
// Menu items and tool-bar buttons are QActions registered with the frame
// for a command: triggering one posts the command to the frame, and at idle
// time (idle count 0) the frame routes a command enabler for every
// registered command, whose answers set the actions' enabled, checked and
// text states. Hovering an action shows its hint (GetHintText) where the
// frame shows hints.
//
// The frame's accelerator table is translated in PreProcessMsg: a key that
// matches an entry becomes its command. A command whose registered actions
// are all disabled is not sent (the key is still swallowed), as a disabled
// menu item's accelerator does nothing.
#pragma once

#include "platform/framework/TAccelTable.h"
#include "platform/framework/TWindow.h"

#include <QPointer>

#include <map>
#include <memory>
#include <vector>

class QAction;

// Kinds of hint texts asked of a frame.
enum THintText : UINT {
    htStatus = 0x0001,
    htUserDefined = 0x0002,
    htTooltip = 0x0004,
};

class TFrameWindow : public TWindow {
public:
    // clientWnd (may be null) becomes the frame's client window and child.
    TFrameWindow(TWindow* parent, const char* title = nullptr, TWindow* clientWnd = nullptr,
                 bool shrinkToClient = false);
    ~TFrameWindow() override;

    virtual TWindow* GetClientWindow() const { return ClientWnd; }
    // Answers the previous client window (which stays a child of the frame).
    virtual TWindow* SetClientWindow(TWindow* clientWnd);
    // Where commands start: the focused window inside the frame, else the
    // client window, else the frame.
    virtual HWND GetCommandTarget();

    // The frame's accelerators (not owned; null for none).
    void SetAcceleratorTable(HACCEL table) { HAccel = table; }
    HACCEL GetAcceleratorTable() const { return HAccel; }

    // The frame's icons: resource numbers of the program's large and small
    // icon (0: none), registered icon resources (LoadIcon). The window shows
    // them from its creation on; a number not registered shows nothing of
    // its own (the application's icon).
    void SetIconId(int largeIcon, int smallIcon = 0);
    int GetLargeIconId() const { return LargeIconId; }
    int GetSmallIconId() const { return SmallIconId; }

    // A menu (not owned); the frame has no menu bar of its own here, so the
    // base only records it and answers true.
    virtual bool SetMenu(HMENU menu);
    HMENU GetMenu() const { return Menu; }

    // ------------------------------------------------------------ commands of actions
    void RegisterCommandAction(UINT id, QAction* action);
    void UnregisterCommandAction(QAction* action);
    // The registered actions of a command (the ones still alive).
    std::vector<QAction*> CommandActions(UINT id) const;
    // Routes an enabler for every registered command now.
    void UpdateCommandActions();
    // Whether every registered action of id is disabled (false when none
    // is registered).
    bool IsCommandDisabled(UINT id) const;

    // The hint text of a command for kind; answers its length (0: none).
    // The base answers the status tip of the command's first action.
    virtual int GetHintText(UINT id, char* buffer, int size, THintText kind) const;
    // Shows the hint of a command where the frame shows hints; id 0 clears
    // it. The base shows no hints.
    virtual void ShowHint(UINT id);

    // ------------------------------------------------------------ framework overrides
    bool PreProcessMsg(MSG& msg) override;
    bool IdleAction(long idleCount) override;
    LRESULT EvCommand(UINT id, HWND hWndCtl, UINT notifyCode) override;
    void EvCommandEnable(TCommandEnabler& ce) override;

protected:
    void SetupWindow() override;
    void EvSize(UINT sizeType, const SIZE& size);
    void EvSetFocus(HWND lostFocus);
    // The Exit command: closes the application's main window.
    void CmExit();
    // Gives the window the pictures of its icon resources.
    void ShowIcon();

    TWindow* ClientWnd = nullptr;
    HACCEL HAccel = nullptr;
    int LargeIconId = 0;
    int SmallIconId = 0;
    HMENU Menu = nullptr;

private:
    std::map<UINT, std::vector<QPointer<QAction>>> Actions;
    // The receiver of the actions' connections: they end with it.
    std::unique_ptr<QObject> ActionContext;

    DECLARE_RESPONSE_TABLE(TFrameWindow);
};
