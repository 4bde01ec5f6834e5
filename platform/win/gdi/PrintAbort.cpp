#include "platform/win/gdi/PrintAbort.h"

#include "platform/win/gdi/GdiPrivate.h"

#include <map>
#include <utility>

using namespace gdi;

namespace {

// The abort procedures by the device of their context, with the context.
std::map<const TGdiPrinterDevice*, std::pair<HDC, ABORTPROC>>& Procedures()
{
    static std::map<const TGdiPrinterDevice*, std::pair<HDC, ABORTPROC>> procedures;
    return procedures;
}

} // namespace

int SetAbortProc(HDC dc, ABORTPROC proc)
{
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d || d->kind != DcKind::Printer || !d->printer)
        return SP_ERROR;
    auto& procedures = Procedures();
    // A context deleted without taking its procedure away leaves an entry
    // that no live context matches: forget those.
    for (auto it = procedures.begin(); it != procedures.end();) {
        Dc* other = GetDc(it->second.first);
        it = other && other->printer.get() == it->first ? std::next(it) : procedures.erase(it);
    }
    if (proc)
        procedures[d->printer.get()] = {dc, proc};
    else
        procedures.erase(d->printer.get());
    return 1;
}

bool EngCheckAbort(const TGdiPrinterDevice* device)
{
    HDC dc = nullptr;
    ABORTPROC proc = nullptr;
    {
        std::lock_guard lock(Lock());
        auto it = Procedures().find(device);
        if (it == Procedures().end())
            return false;
        // Only for the context it was set on, while that context prints
        // on this device.
        Dc* d = GetDc(it->second.first);
        if (!d || d->printer.get() != device)
            return false;
        dc = it->second.first;
        proc = it->second.second;
    }
    return !proc(dc, 0);
}
