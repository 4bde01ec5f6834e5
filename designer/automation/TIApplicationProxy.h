// Automation client proxy of the outside form converter
// ("FormExportBridge.Application").
#pragma once

#include "platform/framework/TXOwl.h"
#include "platform/win/automation/Automation.h"

#include <string>

constexpr const char* FormConverterProgId = "FormExportBridge.Application";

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

class TIApplicationProxy {
public:
    TIApplicationProxy() = default;
    ~TIApplicationProxy() = default;

    // Binds the server of progId; raises TXAutomation carrying the reason
    // when it cannot be bound.
    void Bind(const char* progId);
    bool IsBound() const { return Proxy.IsBound(); }
    void Unbind() { Proxy.Unbind(); }

    // The server's method 1 (number, language identifier, text); answers its
    // integer result. Raises TXAutomation when unbound or when the call
    // fails.
    int Initialize(int number, int languageId, const char* text);

private:
    TAutoProxy Proxy;
};
