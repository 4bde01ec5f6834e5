/*
 * Hands a rich text to an outside editor and takes back the edited version. EditRichTextExternally
 * makes a proxy for one edit, binds it, calls Initialize and then EditText, and works on a copy so
 * that the caller's text survives a refusal or an error.
 */
#include "designer/model/services/TIRichEditorProxy.h"

#include "designer/model/services/AutomationClient.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/ShowHelp.h"
#include "platform/win/codepage/CodePage.h"

#include <memory>

int16_t TIRichEditorProxy::Initialize(int16_t level, int16_t languageId, const std::string& helpFile)
{
    TAutoValue a = TAutoValue::FromI2(level);
    TAutoValue b = TAutoValue::FromI2(languageId);
    TAutoValue c = TAutoValue::FromBStr(AnsiToWide(helpFile));
    return Invoke(1, DISPATCH_METHOD, {&a, &b, &c}).AsI2();
}

int16_t TIRichEditorProxy::EditText(int32_t owner, const std::string& text, std::string& rtf)
{
    TAutoValue a = TAutoValue::FromI4(owner);
    TAutoValue b = TAutoValue::FromBStr(AnsiToWide(text));
    TAutoValue c = TAutoValue::BStrByRef(AnsiToWide(rtf));
    const int16_t answer = Invoke(2, DISPATCH_METHOD, {&a, &b, &c}).AsI2();
    // EditText passes the text by reference and the server may change its type, so this is checked
    // before the string is read.
    if (c.type != TAutoValue::BStr)
        throw TXAuto(DISP_E_TYPEMISMATCH, "The rich-text editor gave back no text");
    rtf = WideToAnsi(c.bstr);
    return answer;
}

bool EditRichTextExternally(HWND owner, std::string& rtf)
{
    auto proxy = std::make_unique<TIRichEditorProxy>();
    BindServer(*proxy, RichTextEditorProgId);
    try {
        proxy->Initialize(6, int16_t(CurrentLanguageId), HtmlHelpFileName);
        // The server's changes land in this copy, which is moved into rtf only after a non-zero
        // answer.
        std::string edited = rtf;
        const int16_t answer = proxy->EditText(HandleToLong(owner), std::string(), edited);
        // The server is let go before the answer is judged, so accepted and declined edits both
        // release it here; after an exception the unique_ptr does so.
        proxy->Unbind();
        if (answer == 0)
            return false;
        rtf = std::move(edited);
        return true;
    } catch (const TXAuto& e) {
        RaiseAutomationError(std::string("The rich-text editor ") + RichTextEditorProgId + " failed", e);
    }
}
