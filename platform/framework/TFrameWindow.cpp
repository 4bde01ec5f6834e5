/*
 * Surrounds a client window, keeps it fitted to the frame's client area and routes commands.
 * Accelerators and registered QActions both become WM_COMMAND, which EvCommand hands to the window
 * chosen by GetCommandTarget: a focused descendant, else the client, else the frame. On idle,
 * UpdateCommandActions sends an enabler for each registered id to that same target, so the state
 * of an action reflects the window that would receive its command. PreProcessMsg reads this state
 * back to hold off accelerators of disabled commands.
 */
#include "platform/framework/TFrameWindow.h"

#include "platform/framework/FrameworkIds.h"
#include "platform/framework/TApplication.h"
#include "platform/win/codepage/CodePage.h"

#include <QAction>
#include <QIcon>
#include <QWidget>

#include <algorithm>
#include <cstring>

DEFINE_RESPONSE_TABLE1(TFrameWindow, TWindow)
    EV_WM_SIZE,
    EV_WM_SETFOCUS,
    EV_COMMAND(CM_EXIT, CmExit),
END_RESPONSE_TABLE;

TFrameWindow::TFrameWindow(TWindow* parent, const char* title, TWindow* clientWnd, bool shrinkToClient)
    : TWindow(parent, title), ActionContext(std::make_unique<QObject>())
{
    if (!parent)
        Attr.Style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    if (shrinkToClient)
        SetFlag(wfShrinkToClient);
    if (clientWnd)
        SetClientWindow(clientWnd);
}

// The actions may outlive the frame: their connections to it end with the
// frame's connection context.
TFrameWindow::~TFrameWindow() = default;

TWindow* TFrameWindow::SetClientWindow(TWindow* clientWnd)
{
    // The previous client is handed back and not destroyed here; null just detaches it.
    TWindow* old = ClientWnd;
    ClientWnd = clientWnd;
    if (!clientWnd)
        return old;
    // A window not yet styled as a child keeps only the listed bits, losing such things as a
    // caption or popup style, and becomes a visible child. This has to precede Create.
    if (!(clientWnd->Attr.Style & WS_CHILD))
        clientWnd->Attr.Style = (clientWnd->Attr.Style & (WS_HSCROLL | WS_VSCROLL | WS_CLIPCHILDREN |
                                                          WS_CLIPSIBLINGS | WS_DISABLED | WS_TABSTOP)) |
                                WS_CHILD | WS_VISIBLE;
    clientWnd->SetParent(this);
    if (IsWindow()) {
        clientWnd->Create();
        clientWnd->MoveWindow(GetClientRect(), true);
        clientWnd->ShowWindow(SW_SHOW);
    }
    return old;
}

HWND TFrameWindow::GetCommandTarget()
{
    // A frame that holds the focus itself stands for its client, as its
    // focus is passed on to the client.
    TWindow* focus = GetWindowPtr(::GetFocus());
    if (focus && focus != this && focus->IsDescendantOf(this))
        return focus->GetHandle();
    if (ClientWnd && ClientWnd->IsWindow())
        return ClientWnd->GetHandle();
    return GetHandle();
}

void TFrameWindow::CmExit()
{
    // The program ends by closing its main window, from whichever frame the
    // command reached first.
    TApplication* app = GetApplication();
    TFrameWindow* main = app ? app->GetMainWindow() : nullptr;
    // Without a main window to close, only a frame flagged wfMainWindow closes itself; any other
    // ignores the command.
    if (main)
        main->CloseWindow();
    else if (IsFlagSet(wfMainWindow))
        CloseWindow();
}

void TFrameWindow::SetIconId(int largeIcon, int smallIcon)
{
    LargeIconId = largeIcon;
    SmallIconId = smallIcon;
    ShowIcon();
}

void TFrameWindow::ShowIcon()
{
    QWidget* widget = GetWidget();
    // Before the widget exists the ids are merely stored; SetupWindow calls this again.
    if (!widget || (!LargeIconId && !SmallIconId))
        return;
    // One picture of both icon resources: the window system takes the size
    // it shows (an MDI child's caption the small one).
    QIcon picture;
    for (int id : {LargeIconId, SmallIconId}) {
        const QIcon part = IconPicture(id ? LoadIcon(nullptr, MAKEINTRESOURCE(id)) : nullptr);
        for (const QSize& size : part.availableSizes())
            picture.addPixmap(part.pixmap(size));
    }
    if (!picture.isNull())
        widget->setWindowIcon(picture);
}

bool TFrameWindow::SetMenu(HMENU menu)
{
    Menu = menu;
    return true;
}

void TFrameWindow::SetupWindow()
{
    TWindow::SetupWindow();
    ShowIcon();
    if (ClientWnd && ClientWnd->IsWindow())
        ClientWnd->MoveWindow(GetClientRect());
}

void TFrameWindow::EvSize(UINT sizeType, const SIZE& size)
{
    TWindow::EvSize(sizeType, size);
    // A minimized frame has no useful client area, so the client keeps its last size.
    if (sizeType != SIZE_MINIMIZED && ClientWnd && ClientWnd->IsWindow())
        ClientWnd->MoveWindow(GetClientRect());
}

void TFrameWindow::EvSetFocus(HWND)
{
    if (ClientWnd && ClientWnd->IsWindow())
        ClientWnd->SetFocus();
}

// ---------------------------------------------------------------- commands

bool TFrameWindow::PreProcessMsg(MSG& msg)
{
    if (!HAccel)
        return false;
    const int cmd = FindAcceleratorCommand(HAccel, msg);
    if (cmd < 0)
        return false;
    // A disabled command still counts as handled, so its key does not reach the focused window as
    // ordinary input. The 1 in the high word marks an accelerator; with no control handle,
    // EvCommand still routes it as a command.
    if (!IsCommandDisabled(UINT(cmd)))
        HandleMessage(WM_COMMAND, MAKEWPARAM(WORD(cmd), 1), 0);
    return true;
}

LRESULT TFrameWindow::EvCommand(UINT id, HWND hWndCtl, UINT notifyCode)
{
    // Notifications such as EN_CHANGE stay with this frame. A button click has code 0 and is
    // routed like a menu command.
    if (hWndCtl && notifyCode != 0)
        return TWindow::EvCommand(id, hWndCtl, notifyCode);
    TWindow* target = GetWindowPtr(GetCommandTarget());
    // Sending to this frame again would recurse without end, so it handles its own commands
    // through the base class.
    if (target && target != this)
        return target->HandleMessage(WM_COMMAND, MAKEWPARAM(WORD(id), WORD(notifyCode)), LPARAM(hWndCtl));
    return TWindow::EvCommand(id, hWndCtl, notifyCode);
}

void TFrameWindow::EvCommandEnable(TCommandEnabler& ce)
{
    RouteCommandEnable(GetCommandTarget(), ce);
}

bool TFrameWindow::IdleAction(long idleCount)
{
    // Once per idle period is enough, so later calls with a higher count skip the update.
    if (idleCount == 0)
        UpdateCommandActions();
    return TWindow::IdleAction(idleCount);
}

void TFrameWindow::RegisterCommandAction(UINT id, QAction* action)
{
    if (!action)
        return;
    auto& list = Actions[id];
    // Several actions may share an id, but connecting one twice would post its command twice per
    // click.
    for (auto& a : list)
        if (a == action)
            return;
    list.emplace_back(action);
    // Posted and not sent, so the command runs after the signal has returned and its handler may
    // remove the action.
    QObject::connect(action, &QAction::triggered, ActionContext.get(), [this, id] {
        if (IsWindow())
            ::PostMessage(GetHandle(), WM_COMMAND, MAKEWPARAM(WORD(id), 0), 0);
    });
    QObject::connect(action, &QAction::hovered, ActionContext.get(), [this, id] {
        if (IsWindow())
            ShowHint(id);
    });
}

void TFrameWindow::UnregisterCommandAction(QAction* action)
{
    if (!action)
        return;
    // The action is dropped from every id. Lists left empty stay until UpdateCommandActions clears
    // them.
    for (auto& [id, list] : Actions)
        list.erase(std::remove(list.begin(), list.end(), QPointer<QAction>(action)), list.end());
    // Only connections to this frame's context end; others the action has remain.
    QObject::disconnect(action, nullptr, ActionContext.get(), nullptr);
}

std::vector<QAction*> TFrameWindow::CommandActions(UINT id) const
{
    std::vector<QAction*> result;
    auto it = Actions.find(id);
    if (it != Actions.end())
        for (const auto& a : it->second)
            if (a)
                result.push_back(a.data());
    return result;
}

void TFrameWindow::UpdateCommandActions()
{
    if (!IsWindow())
        return;
    for (auto it = Actions.begin(); it != Actions.end();) {
        auto& list = it->second;
        // A QPointer turns null when its action is deleted elsewhere, so dead entries are swept
        // before the enabler sees the list.
        list.erase(std::remove_if(list.begin(), list.end(), [](const QPointer<QAction>& a) { return !a; }),
                   list.end());
        if (list.empty()) {
            // erase already yields the next entry, hence the continue past the increment.
            it = Actions.erase(it);
            continue;
        }
        TActionEnabler ce(it->first, list, GetHandle());
        EvCommandEnable(ce);
        ++it;
    }
}

bool TFrameWindow::IsCommandDisabled(UINT id) const
{
    auto it = Actions.find(id);
    if (it == Actions.end())
        return false;
    // Disabled means at least one living action and none enabled. An id that is unknown, or whose
    // actions are all deleted, counts as enabled, so accelerators without a menu entry work.
    bool any = false;
    for (const auto& a : it->second) {
        if (!a)
            continue;
        if (a->isEnabled())
            return false;
        any = true;
    }
    return any;
}

int TFrameWindow::GetHintText(UINT id, char* buffer, int size, THintText) const
{
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = '\0';
    // The first action with a status tip supplies the hint. With size 5, "Save file" is cut to
    // "Save" and 4 is returned; without a tip the buffer holds an empty string.
    for (QAction* a : CommandActions(id)) {
        if (a->statusTip().isEmpty())
            continue;
        const std::string text = QStringToAnsi(a->statusTip());
        const size_t n = std::min<size_t>(text.size(), size_t(size) - 1);
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
        return int(n);
    }
    return 0;
}

// Reached when a registered action is hovered; this frame displays nothing.
void TFrameWindow::ShowHint(UINT) {}
