// A stand-in for the program's main window and MDI client as the message
// route asks for them: the handles a test sets, and the children it was
// asked to activate. It stands as the route while it lives.
#pragma once

#include "designer/model/services/Messages.h"

#include <vector>

class TShellWindowsDouble : public TShellWindows {
public:
    HWND Main = nullptr;
    HWND Active = nullptr;
    std::vector<HWND> Activated;

    HWND MainWindow() const override { return Main; }
    HWND ActiveMdiChild() const override { return Active; }
    void ActivateMdiChild(HWND child) override { Activated.push_back(child); }

private:
    TMessageRoute route_{*this};
};
