/*
 * Records a window's answer about a command and mirrors it onto the actions registered for it.
 * Each answer in the base class stores its value and marks the enabler handled. The action version
 * calls the base first, then updates the actions still alive, writing only what differs.
 */
#include "platform/framework/TCommandEnabler.h"

#include "platform/win/codepage/CodePage.h"

#include <QAction>

#include <utility>

TCommandEnabler::TCommandEnabler(UINT id, HWND receiver, UINT flags) : Id(id), Receiver(receiver), Flags(flags) {}

void TCommandEnabler::Enable(bool enable)
{
    Enabled = enable;
    SetHandled();
}

void TCommandEnabler::SetCheck(int state)
{
    Check = state;
    SetHandled();
}

void TCommandEnabler::SetText(const char* text)
{
    Text = text ? text : "";
    // Set even for a null text, so an empty answer can be told from none.
    TextSet = true;
    SetHandled();
}

TActionEnabler::TActionEnabler(UINT id, std::vector<QPointer<QAction>> actions, HWND receiver)
    : TCommandEnabler(id, receiver), actions_(std::move(actions))
{
}

void TActionEnabler::Enable(bool enable)
{
    TCommandEnabler::Enable(enable);
    for (auto& action : actions_)
        if (action && action->isEnabled() != enable)
            action->setEnabled(enable);
}

void TActionEnabler::SetCheck(int state)
{
    TCommandEnabler::SetCheck(state);
    for (auto& action : actions_) {
        if (!action)
            continue;
        // setChecked has no effect on an action that is not checkable; an Unchecked answer leaves
        // such an action as it is.
        if (state != Unchecked && !action->isCheckable())
            action->setCheckable(true);
        if (action->isCheckable() && action->isChecked() != (state != Unchecked))
            action->setChecked(state != Unchecked);
    }
}

void TActionEnabler::SetText(const char* text)
{
    TCommandEnabler::SetText(text);
    const QString qtext = AnsiToQString(Text);
    for (auto& action : actions_)
        if (action && action->text() != qtext)
            action->setText(qtext);
}
