// In-process automation: objects created by program identifier and called
// by dispatch identifier, as automation clients call their servers. Our
// stand-in servers register a factory under their program identifier; a
// program identifier without an entry fails to bind exactly as a server
// that is not installed does.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using HRESULT = int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = int32_t(0x80004005u);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = int32_t(0x80020003u);
constexpr HRESULT DISP_E_BADPARAMCOUNT = int32_t(0x8002000Eu);
constexpr HRESULT DISP_E_TYPEMISMATCH = int32_t(0x80020005u);
constexpr HRESULT REGDB_E_CLASSNOTREG = int32_t(0x80040154u);
constexpr HRESULT CO_E_CLASSSTRING = int32_t(0x800401F3u);

// Kinds of a call.
constexpr int DISPATCH_METHOD = 1;
constexpr int DISPATCH_PROPERTYGET = 2;
constexpr int DISPATCH_PROPERTYPUT = 4;

class TAutoObject;

// An argument or result of an automation call.
struct TAutoValue {
    enum Type { Empty, I4, Bool, R8, BStr, Dispatch };
    Type type = Empty;
    int32_t i4 = 0;
    bool b = false;
    double r8 = 0;
    std::u16string bstr;
    std::shared_ptr<TAutoObject> dispatch;

    TAutoValue() = default;
    static TAutoValue FromI4(int32_t v);
    static TAutoValue FromBool(bool v);
    static TAutoValue FromR8(double v);
    static TAutoValue FromBStr(std::u16string v);
    static TAutoValue FromDispatch(std::shared_ptr<TAutoObject> v);
};

// A failed automation call or binding: the HRESULT and a description.
class TXAuto : public std::runtime_error {
public:
    TXAuto(HRESULT code, const std::string& what) : std::runtime_error(what), code_(code) {}
    HRESULT Code() const { return code_; }

private:
    HRESULT code_;
};

// A server object. Arguments are passed in order; by-reference arguments
// are pointers the server may write through.
class TAutoObject {
public:
    virtual ~TAutoObject() = default;
    // Throws TXAuto for unknown members or bad arguments.
    virtual TAutoValue Invoke(int dispid, int kind, const std::vector<TAutoValue*>& args) = 0;
};

using TAutoFactory = std::function<std::shared_ptr<TAutoObject>()>;

// The class table.
void RegisterAutoClass(const std::string& progId, TAutoFactory factory);
void UnregisterAutoClass(const std::string& progId);
bool IsAutoClassRegistered(const std::string& progId);
// A new object of the class, or a TXAuto with REGDB_E_CLASSNOTREG.
std::shared_ptr<TAutoObject> CreateAutoObject(const std::string& progId);

// The client side: a proxy bound to one object, called by dispatch id.
class TAutoProxy {
public:
    TAutoProxy() = default;
    virtual ~TAutoProxy() = default;
    // Creates the object by program identifier; throws TXAuto when that fails.
    void Bind(const std::string& progId);
    // Takes an object already made (returned by another call).
    void Bind(std::shared_ptr<TAutoObject> object);
    void Unbind() { object_.reset(); }
    bool IsBound() const { return object_ != nullptr; }
    std::shared_ptr<TAutoObject> Object() const { return object_; }

    // Calls a member; throws TXAuto when unbound or when the call fails.
    TAutoValue Invoke(int dispid, int kind, const std::vector<TAutoValue*>& args = {});

private:
    std::shared_ptr<TAutoObject> object_;
};
