/*
 * Passes calls to an automation server through one bound proxy and turns the proxy's errors into
 * TXAutomation. Bind has to succeed first, since Initialize and GetText refuse to run on an
 * unbound proxy.
 */
#include "designer/model/services/TIApplicationProxy.h"

#include "platform/win/codepage/CodePage.h"

void TIApplicationProxy::Bind(const char* progId)
{
    // A null pointer is turned into an empty string first, so both are rejected by the same test.
    const std::string id = progId ? progId : "";
    if (id.empty())
        throw TXAutomation("No program identifier was given.", CO_E_CLASSSTRING);
    try {
        Proxy.Bind(id);
    } catch (const TXAuto& e) {
        throw TXAutomation(std::string("Cannot bind \"") + id + "\": " + e.what(), e.Code());
    }
}

int TIApplicationProxy::Initialize(int number, int languageId, const char* text)
{
    if (!Proxy.IsBound())
        throw TXAutomation("The form converter is not bound.", E_FAIL);
    TAutoValue a = TAutoValue::FromI4(number);
    TAutoValue b = TAutoValue::FromI4(languageId);
    // The text going out is read as UTF-8, whereas GetText answers in the ANSI code page.
    TAutoValue c = TAutoValue::FromBStr(Utf8ToWide(text ? text : ""));
    try {
        return Proxy.Invoke(1, DISPATCH_METHOD, {&a, &b, &c}).AsI4();
    } catch (const TXAuto& e) {
        throw TXAutomation(std::string("The form converter's initialisation failed: ") + e.what(), e.Code());
    }
}

std::string TIApplicationProxy::GetText()
{
    if (!Proxy.IsBound())
        throw TXAutomation("The form converter is not bound.", E_FAIL);
    try {
        // The conversion stands inside the try, so an answer that is not a text is reported like a
        // failed call.
        return WideToAnsi(Proxy.Invoke(3, DISPATCH_PROPERTYGET).AsBStr());
    } catch (const TXAuto& e) {
        RaiseAutomationError("The form converter's text could not be read", e);
    }
}
