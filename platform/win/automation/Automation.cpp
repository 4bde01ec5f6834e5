#include "platform/win/automation/Automation.h"

#include <map>
#include <mutex>

namespace {

std::mutex& TableLock()
{
    static std::mutex m;
    return m;
}

// Program identifiers compare without regard to case, as in the registry.
std::string Key(const std::string& progId)
{
    std::string k = progId;
    for (char& c : k)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return k;
}

std::map<std::string, TAutoFactory>& Table()
{
    static std::map<std::string, TAutoFactory> table;
    return table;
}

} // namespace

TAutoValue TAutoValue::FromI4(int32_t v)
{
    TAutoValue a;
    a.type = I4;
    a.i4 = v;
    return a;
}

TAutoValue TAutoValue::FromBool(bool v)
{
    TAutoValue a;
    a.type = Bool;
    a.b = v;
    return a;
}

TAutoValue TAutoValue::FromR8(double v)
{
    TAutoValue a;
    a.type = R8;
    a.r8 = v;
    return a;
}

TAutoValue TAutoValue::FromBStr(std::u16string v)
{
    TAutoValue a;
    a.type = BStr;
    a.bstr = std::move(v);
    return a;
}

TAutoValue TAutoValue::FromDispatch(std::shared_ptr<TAutoObject> v)
{
    TAutoValue a;
    a.type = Dispatch;
    a.dispatch = std::move(v);
    return a;
}

void RegisterAutoClass(const std::string& progId, TAutoFactory factory)
{
    std::lock_guard<std::mutex> g(TableLock());
    Table()[Key(progId)] = std::move(factory);
}

void UnregisterAutoClass(const std::string& progId)
{
    std::lock_guard<std::mutex> g(TableLock());
    Table().erase(Key(progId));
}

bool IsAutoClassRegistered(const std::string& progId)
{
    std::lock_guard<std::mutex> g(TableLock());
    return Table().count(Key(progId)) != 0;
}

std::shared_ptr<TAutoObject> CreateAutoObject(const std::string& progId)
{
    TAutoFactory factory;
    {
        std::lock_guard<std::mutex> g(TableLock());
        auto it = Table().find(Key(progId));
        if (it == Table().end())
            throw TXAuto(REGDB_E_CLASSNOTREG, "Class not registered: " + progId);
        factory = it->second;
    }
    std::shared_ptr<TAutoObject> object = factory ? factory() : nullptr;
    if (!object)
        throw TXAuto(E_FAIL, "The server of " + progId + " could not create its object");
    return object;
}

void TAutoProxy::Bind(const std::string& progId)
{
    object_ = CreateAutoObject(progId);
}

void TAutoProxy::Bind(std::shared_ptr<TAutoObject> object)
{
    object_ = std::move(object);
}

TAutoValue TAutoProxy::Invoke(int dispid, int kind, const std::vector<TAutoValue*>& args)
{
    if (!object_)
        throw TXAuto(E_FAIL, "Automation proxy is not bound");
    return object_->Invoke(dispid, kind, args);
}
