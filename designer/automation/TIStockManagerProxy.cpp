/*
 * Turns ANSI strings into BSTR arguments, calls the stock manager by member id over a binding it
 * borrows, and converts the text it gets back to ANSI. Exceptions of the binding pass through
 * unchanged.
 */
#include "designer/automation/TIStockManagerProxy.h"

#include "platform/win/codepage/CodePage.h"

std::string TIStockManagerProxy::GetStockSettings(const std::string& location, const std::string& name,
                                                  const std::string& printerSettingsFile,
                                                  const std::string& pictureFile)
{
    TAutoValue a = TAutoValue::FromBStr(AnsiToWide(location));
    TAutoValue b = TAutoValue::FromBStr(AnsiToWide(name));
    TAutoValue c = TAutoValue::FromBStr(AnsiToWide(printerSettingsFile));
    TAutoValue d = TAutoValue::FromBStr(AnsiToWide(pictureFile));
    // Starts as an empty BSTR that the server fills by reference; the definition comes back here,
    // not as the call's result.
    TAutoValue text = TAutoValue::FromBStr(std::u16string());
    Proxy.Invoke(GetStockSettingsMember, DISPATCH_METHOD, {&a, &b, &c, &d, &text});
    return WideToAnsi(text.bstr);
}

// Read as a property without arguments, unlike the error text, which is a method with an output
// argument.
int32_t TIStockManagerProxy::GetLastErrorId()
{
    return Proxy.Invoke(GetLastErrorIdMember, DISPATCH_PROPERTYGET).i4;
}

std::string TIStockManagerProxy::GetLastErrorText()
{
    TAutoValue text = TAutoValue::FromBStr(std::u16string());
    Proxy.Invoke(GetLastErrorTextMember, DISPATCH_METHOD, {&text});
    return WideToAnsi(text.bstr);
}
