// Automation client proxy of the outside form converter
// ("FormExportBridge.Application").
#pragma once

#include "designer/model/services/AutomationClient.h"

#include <string>

constexpr const char* FormConverterProgId = "FormExportBridge.Application";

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
    // The server's text property (property get 3), as 8-bit text. Raises
    // TXAutomation when unbound, when the call fails or when the answer is
    // not a text.
    std::string GetText();

private:
    TAutoProxy Proxy;
};
