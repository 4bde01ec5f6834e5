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
// The named argument that carries the value of a property put.
constexpr int DISPID_PROPERTYPUT = -3;

class TAutoObject;

// An argument or result of an automation call. I2 values are kept in i4;
// Dispatch and Unknown values in dispatch (null for a null interface).
// byRef marks an argument passed by reference: the server may write a new
// value of the same type through the pointer it is given.
struct TAutoValue {
    enum Type { Empty, I4, Bool, R8, BStr, Dispatch, I2, Unknown };
    Type type = Empty;
    int32_t i4 = 0;
    bool b = false;
    double r8 = 0;
    std::u16string bstr;
    std::shared_ptr<TAutoObject> dispatch;
    bool byRef = false;

    TAutoValue() = default;
    static TAutoValue FromI4(int32_t v);
    static TAutoValue FromI2(int16_t v);
    static TAutoValue FromBool(bool v);
    static TAutoValue FromR8(double v);
    static TAutoValue FromBStr(std::u16string v);
    static TAutoValue FromDispatch(std::shared_ptr<TAutoObject> v);
    static TAutoValue FromUnknown(std::shared_ptr<TAutoObject> v);
    // A text passed by reference, holding v on the way in.
    static TAutoValue BStrByRef(std::u16string v);

    // The value converted to a declared result type; a TXAuto with
    // DISP_E_TYPEMISMATCH when it cannot be. Numbers widen and narrow when
    // they fit, a boolean counts as -1 or 0, a number as a boolean when it is
    // not 0; a text is only a text; an empty value is a null interface.
    int32_t AsI4() const;
    int16_t AsI2() const;
    bool AsBool() const;
    std::u16string AsBStr() const;
    std::shared_ptr<TAutoObject> AsUnknown() const;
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
    // The call as the client made it: resultWanted is false for a method
    // called without a result value. Servers that care override it; the
    // others answer through Invoke.
    virtual TAutoValue InvokeCall(int dispid, int kind, const std::vector<TAutoValue*>& args, bool resultWanted)
    {
        (void)resultWanted;
        return Invoke(dispid, kind, args);
    }
};

using TAutoFactory = std::function<std::shared_ptr<TAutoObject>()>;

// The class table.
void RegisterAutoClass(const std::string& progId, TAutoFactory factory);
void UnregisterAutoClass(const std::string& progId);
bool IsAutoClassRegistered(const std::string& progId);
// A new object of the class, or a TXAuto with REGDB_E_CLASSNOTREG.
std::shared_ptr<TAutoObject> CreateAutoObject(const std::string& progId);

// Classes served by another program on the session D-Bus. A class entered
// here binds when its bus name is owned or can be activated on the session
// bus, and fails to bind (REGDB_E_CLASSNOTREG) when there is no session bus
// or the name is neither. The object bound stands for the service; calling
// it answers DISP_E_MEMBERNOTFOUND, since no member is mapped onto the bus.
// A class also entered in the in-process table binds there first.
void RegisterBusClass(const std::string& progId, const std::string& busName, const std::string& objectPath);
void UnregisterBusClass(const std::string& progId);

// Releases the servers' modules that no object uses any more. The stand-in
// servers live inside the program, so there is nothing to release; callers
// call it where a module would be released.
void CoFreeUnusedLibraries();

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
    // Calls a method and asks for no result value.
    void InvokeNoResult(int dispid, const std::vector<TAutoValue*>& args = {});

private:
    std::shared_ptr<TAutoObject> object_;
};
