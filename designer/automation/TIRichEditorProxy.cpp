/*
 * Drives a rich-text editor through automation: Bind, then Initialize, then EditText. The methods
 * that call the server refuse to run unbound, and they turn TXAuto into TXAutomation with its code
 * kept, so callers handle one exception type.
 */
#include "designer/automation/TIRichEditorProxy.h"

#include "platform/win/codepage/CodePage.h"

void TIRichEditorProxy::Bind(const char* progId)
{
    const std::string id = progId ? progId : "";
    if (id.empty())
        throw TXAutomation("No program identifier was given.", CO_E_CLASSSTRING);
    try {
        Proxy.Bind(id);
    } catch (const TXAuto& e) {
        throw TXAutomation(std::string("Cannot bind \"") + id + "\": " + e.what(), e.Code());
    }
}

void TIRichEditorProxy::Initialize(int number, int languageId, const std::string& helpFile)
{
    if (!Proxy.IsBound())
        throw TXAutomation("The rich-text editor is not bound.", E_FAIL);
    TAutoValue a = TAutoValue::FromI4(number);
    TAutoValue b = TAutoValue::FromI4(languageId);
    TAutoValue c = TAutoValue::FromBStr(Utf8ToWide(helpFile));
    try {
        // The answer is dropped; only an exception tells of failure.
        Proxy.Invoke(1, DISPATCH_METHOD, {&a, &b, &c});
    } catch (const TXAuto& e) {
        throw TXAutomation(std::string("The rich-text editor's initialisation failed: ") + e.what(), e.Code());
    }
}

int16_t TIRichEditorProxy::EditText(HWND owner, const std::u16string& text, std::u16string& rtf)
{
    if (!Proxy.IsBound())
        throw TXAutomation("The rich-text editor is not bound.", E_FAIL);
    TAutoValue a = TAutoValue::FromI4(int32_t(reinterpret_cast<intptr_t>(owner)));
    TAutoValue b = TAutoValue::FromBStr(text);
    // Carries the current RTF in and the edited RTF out, since the server may replace the argument
    // it is handed by address.
    TAutoValue c = TAutoValue::FromBStr(rtf);
    try {
        TAutoValue result = Proxy.Invoke(2, DISPATCH_METHOD, {&a, &b, &c});
        // Checked because the type may have changed during the call; otherwise the caller's rtf
        // stays as it was. The copy is made whatever the method answers.
        if (c.type == TAutoValue::BStr)
            rtf = c.bstr;
        // True counts as 1, and a type other than integer or boolean reads as cancelled.
        switch (result.type) {
        case TAutoValue::I4: return int16_t(result.i4);
        case TAutoValue::Bool: return result.b ? 1 : 0;
        default: return 0;
        }
    } catch (const TXAuto& e) {
        throw TXAutomation(std::string("The rich-text editor failed: ") + e.what(), e.Code());
    }
}
