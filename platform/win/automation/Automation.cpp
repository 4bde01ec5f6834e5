/*
 * Binds automation clients to server objects by program identifier and carries their calls and
 * values. CreateAutoObject looks first in the table of in-process factories, then in the table of
 * bus classes; a proxy keeps the object it gets and forwards calls to it. Both tables are shared
 * by the whole process, guarded by one mutex and keyed by the lower-cased identifier. Arguments
 * and results travel as tagged values whose readers convert or throw, so a mismatch reaches the
 * caller as a TXAuto.
 */
#include "platform/win/automation/Automation.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QString>
#include <QStringList>

#include <limits>
#include <map>
#include <mutex>

namespace {

// One lock serves both tables, so a look-up that moves from one to the other sees them in one
// state. The function-local statics exist from their first use, which lets static initialisers
// elsewhere register classes.
std::mutex& TableLock()
{
    static std::mutex m;
    return m;
}

// Program identifiers compare without regard to case, as in the registry.
std::string Key(const std::string& progId)
{
    std::string k = progId;
    // std::tolower is defined only for unsigned char values and EOF, so a negative char must be
    // cast first.
    for (char& c : k)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return k;
}

std::map<std::string, TAutoFactory>& Table()
{
    static std::map<std::string, TAutoFactory> table;
    return table;
}

struct TBusClass {
    std::string busName;
    std::string objectPath;
};

std::map<std::string, TBusClass>& BusTable()
{
    static std::map<std::string, TBusClass> table;
    return table;
}

// Being noreturn, it can end the default branches of the converters, which have no value to return
// there.
[[noreturn]] void Mismatch(const char* wanted)
{
    throw TXAuto(DISP_E_TYPEMISMATCH, std::string("The server's answer is not ") + wanted);
}

// The object bound for a class served on the bus.
class TBusObject : public TAutoObject {
public:
    explicit TBusObject(TBusClass where) : where_(std::move(where)) {}
    TAutoValue Invoke(int dispid, int, const std::vector<TAutoValue*>&) override
    {
        throw TXAuto(DISP_E_MEMBERNOTFOUND, "Member " + std::to_string(dispid) + " of " + where_.busName +
                                                " is not offered");
    }

private:
    TBusClass where_;
};

// Whether the session bus has the name owned or can start its owner.
bool BusNameAvailable(const std::string& busName, std::string& why)
{
    // The two failures before any name is asked for get their own text in why, which is written
    // only when the answer is false.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        why = "there is no session bus";
        return false;
    }
    const QString name = QString::fromStdString(busName);
    QDBusConnectionInterface* daemon = bus.interface();
    if (!daemon) {
        why = "the session bus does not answer";
        return false;
    }
    QDBusReply<bool> owned = daemon->isServiceRegistered(name);
    if (owned.isValid() && owned.value())
        return true;
    // A service that is not running still counts when the bus knows how to start it; nothing is
    // started here.
    QDBusReply<QStringList> activatable = daemon->activatableServiceNames();
    if (activatable.isValid() && activatable.value().contains(name))
        return true;
    why = busName + " is neither running nor activatable on the session bus";
    return false;
}

} // namespace

TAutoValue TAutoValue::FromI4(int32_t v)
{
    TAutoValue a;
    a.type = I4;
    a.i4 = v;
    return a;
}

TAutoValue TAutoValue::FromI2(int16_t v)
{
    TAutoValue a;
    a.type = I2;
    // The number is widened into i4, so AsI4 and AsBool read I2 and I4 values from one field.
    a.i4 = v;
    return a;
}

TAutoValue TAutoValue::FromUnknown(std::shared_ptr<TAutoObject> v)
{
    TAutoValue a = FromDispatch(std::move(v));
    a.type = Unknown;
    return a;
}

TAutoValue TAutoValue::BStrByRef(std::u16string v)
{
    TAutoValue a = FromBStr(std::move(v));
    a.byRef = true;
    return a;
}

int32_t TAutoValue::AsI4() const
{
    switch (type) {
    case I4:
    case I2: return i4;
    case Bool: return b ? -1 : 0;
    default: Mismatch("a number");
    }
}

int16_t TAutoValue::AsI2() const
{
    const int32_t v = AsI4();
    // Out-of-range numbers throw instead of wrapping: 40000 would otherwise come out as -25536.
    if (v < std::numeric_limits<int16_t>::min() || v > std::numeric_limits<int16_t>::max())
        Mismatch("a 16-bit number");
    return int16_t(v);
}

bool TAutoValue::AsBool() const
{
    switch (type) {
    case Bool: return b;
    case I4:
    case I2: return i4 != 0;
    default: Mismatch("a boolean");
    }
}

std::u16string TAutoValue::AsBStr() const
{
    if (type != BStr)
        Mismatch("a text");
    return bstr;
}

std::shared_ptr<TAutoObject> TAutoValue::AsUnknown() const
{
    // An Empty value passes because its dispatch pointer is null by default.
    if (type != Dispatch && type != Unknown && type != Empty)
        Mismatch("an interface");
    return dispatch;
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
    // Registering an identifier again, in whatever case, replaces its factory.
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
    // Only the in-process table counts here; a class entered for the bus alone answers false.
    return Table().count(Key(progId)) != 0;
}

void RegisterBusClass(const std::string& progId, const std::string& busName, const std::string& objectPath)
{
    std::lock_guard<std::mutex> g(TableLock());
    BusTable()[Key(progId)] = TBusClass{busName, objectPath};
}

void UnregisterBusClass(const std::string& progId)
{
    std::lock_guard<std::mutex> g(TableLock());
    BusTable().erase(Key(progId));
}

void CoFreeUnusedLibraries() {}

std::shared_ptr<TAutoObject> CreateAutoObject(const std::string& progId)
{
    TAutoFactory factory;
    {
        std::unique_lock<std::mutex> g(TableLock());
        auto it = Table().find(Key(progId));
        if (it == Table().end()) {
            auto bus = BusTable().find(Key(progId));
            if (bus == BusTable().end())
                throw TXAuto(REGDB_E_CLASSNOTREG, "Class not registered: " + progId);
            // Copied while the lock is held, since another thread may erase the entry as soon as
            // it is released.
            const TBusClass where = bus->second;
            // The bus queries wait for another process, so the lock is dropped first; other
            // threads can go on registering and creating classes meanwhile.
            g.unlock();
            std::string why;
            if (!BusNameAvailable(where.busName, why))
                throw TXAuto(REGDB_E_CLASSNOTREG, "Class not registered: " + progId + " (" + why + ")");
            return std::make_shared<TBusObject>(where);
        }
        factory = it->second;
    }
    // Runs on a copy of the factory with the lock released, because the mutex is not recursive and
    // a factory may itself register or create classes. An empty factory is treated like one that
    // returned null.
    std::shared_ptr<TAutoObject> object = factory ? factory() : nullptr;
    if (!object)
        throw TXAuto(E_FAIL, "The server of " + progId + " could not create its object");
    return object;
}

void TAutoProxy::Bind(const std::string& progId)
{
    // When creation throws, the assignment is not reached and the proxy keeps the object it had.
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
    return object_->InvokeCall(dispid, kind, args, true);
}

void TAutoProxy::InvokeNoResult(int dispid, const std::vector<TAutoValue*>& args)
{
    if (!object_)
        throw TXAuto(E_FAIL, "Automation proxy is not bound");
    // The false tells a server that overrides InvokeCall that no result is wanted; whatever it
    // returns is dropped.
    object_->InvokeCall(dispid, DISPATCH_METHOD, args, false);
}
