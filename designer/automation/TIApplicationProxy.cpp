/*
 * Wraps a late-bound automation server: Bind comes first, then Initialize. Failures of the
 * underlying proxy arrive as TXAuto and leave as TXAutomation, with the same code and a text that
 * says which step failed.
 */
#include "designer/automation/TIApplicationProxy.h"

#include "platform/win/codepage/CodePage.h"

TXAutomation::TXAutomation(const std::string& message, HRESULT code) : TXOwl(message), Code(code) {}

TXAutomation* TXAutomation::Clone() const
{
    return new TXAutomation(*this);
}

void TXAutomation::Throw()
{
    // Throws a copy typed TXAutomation, so handlers for this class still match.
    throw *this;
}

void TIApplicationProxy::Bind(const char* progId)
{
    // A null identifier becomes empty, so one check covers both.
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
    TAutoValue c = TAutoValue::FromBStr(Utf8ToWide(text ? text : ""));
    try {
        TAutoValue result = Proxy.Invoke(1, DISPATCH_METHOD, {&a, &b, &c});
        // The answer's type decides: true gives 1, a real 2.9 is cut to 2, and any type not listed
        // gives 0.
        switch (result.type) {
        case TAutoValue::I4: return result.i4;
        case TAutoValue::Bool: return result.b ? 1 : 0;
        case TAutoValue::R8: return int(result.r8);
        default: return 0;
        }
    } catch (const TXAuto& e) {
        throw TXAutomation(std::string("The form converter's initialisation failed: ") + e.what(), e.Code());
    }
}
