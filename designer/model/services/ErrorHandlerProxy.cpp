/*
 * Calls two automation objects by dispatch number, packing the arguments into TAutoValue locals
 * and unpacking the reply. The locals are passed by address, so a method that gets data back
 * through an argument reads the same local after Invoke. A reply of an unexpected type becomes 0
 * or an empty text.
 */
#include "designer/model/services/ErrorHandlerProxy.h"

namespace {

int32_t ResultI4(const TAutoValue& v)
{
    // A result that is not an I4 reads as 0, so callers cannot tell it from a real 0.
    return v.type == TAutoValue::I4 ? v.i4 : 0;
}

} // namespace

int32_t TIErrorHandlerProxy::Initialize(int32_t level, int32_t languageId, const std::u16string& helpFile)
{
    TAutoValue a = TAutoValue::FromI4(level);
    TAutoValue b = TAutoValue::FromI4(languageId);
    TAutoValue c = TAutoValue::FromBStr(helpFile);
    return ResultI4(Invoke(201, DISPATCH_METHOD, {&a, &b, &c}));
}

int32_t TIErrorHandlerProxy::ShowMessage(int32_t owner, int32_t number, const std::u16string& parameter,
                                         const std::u16string& details, std::shared_ptr<TAutoObject> silentError,
                                         std::shared_ptr<TAutoObject> second, int32_t& answer)
{
    TAutoValue a = TAutoValue::FromI4(owner);
    TAutoValue b = TAutoValue::FromI4(number);
    TAutoValue c = TAutoValue::FromBStr(parameter);
    TAutoValue d = TAutoValue::FromBStr(details);
    TAutoValue e = TAutoValue::FromDispatch(std::move(silentError));
    TAutoValue f = TAutoValue::FromDispatch(std::move(second));
    // Goes in holding the caller's answer and may come back changed by the call.
    TAutoValue g = TAutoValue::FromI4(answer);
    TAutoValue r = Invoke(203, DISPATCH_METHOD, {&a, &b, &c, &d, &e, &f, &g});
    // If g no longer holds an I4, the caller's answer stays as it was.
    if (g.type == TAutoValue::I4)
        answer = g.i4;
    return ResultI4(r);
}

int32_t TIErrorHandlerProxy::Reset()
{
    return ResultI4(Invoke(204, DISPATCH_METHOD));
}

int32_t TIErrorHandlerProxy::AddErrorCode(int32_t code, const std::u16string& text)
{
    TAutoValue a = TAutoValue::FromI4(code);
    TAutoValue b = TAutoValue::FromBStr(text);
    return ResultI4(Invoke(205, DISPATCH_METHOD, {&a, &b}));
}

void TIErrorHandlerProxy::SetMode(int32_t mode)
{
    TAutoValue a = TAutoValue::FromI4(mode);
    Invoke(206, DISPATCH_METHOD, {&a});
}

int32_t TISilentErrorProxy::GetErrorNumber()
{
    // Number 201 is a property here but a method in TIErrorHandlerProxy::Initialize; the numbers
    // belong to each object separately.
    return ResultI4(Invoke(201, DISPATCH_PROPERTYGET));
}

std::u16string TISilentErrorProxy::GetErrorText(int32_t kind)
{
    // The text comes back through this first argument, not the result; starting it as an empty
    // BStr means an untouched argument yields an empty text.
    TAutoValue text = TAutoValue::FromBStr(std::u16string());
    TAutoValue k = TAutoValue::FromI4(kind);
    Invoke(206, DISPATCH_METHOD, {&text, &k});
    return text.type == TAutoValue::BStr ? text.bstr : std::u16string();
}

std::u16string TISilentErrorProxy::GetErrorDetail(int32_t kind)
{
    TAutoValue text = TAutoValue::FromBStr(std::u16string());
    TAutoValue k = TAutoValue::FromI4(kind);
    Invoke(207, DISPATCH_METHOD, {&text, &k});
    return text.type == TAutoValue::BStr ? text.bstr : std::u16string();
}
