// What every client of an outside automation server shares: the framework
// exception that carries a failed binding or call to the application's
// exception handling, and the binding step that writes a failure to the run
// log and carries on.
#pragma once

#include "platform/framework/TXOwl.h"
#include "platform/win/automation/Automation.h"

#include <string>

// A binding or a call on an automation server failed; the text says why.
class TXAutomation : public TXOwl {
public:
    explicit TXAutomation(const std::string& message, HRESULT code = E_FAIL);
    HRESULT GetCode() const { return Code; }
    TXAutomation* Clone() const override;
    [[noreturn]] void Throw() override;

private:
    HRESULT Code;
};

// Binds proxy to the server of progId. When that fails, writes
// ".....Bind error for <progId>: <reason>" to the run log and answers false,
// leaving the proxy unbound: its next call raises the automation error.
bool BindServer(TAutoProxy& proxy, const char* progId);

// Raises a failed call as the framework exception, with what was called.
[[noreturn]] void RaiseAutomationError(const std::string& what, const TXAuto& error);
