/*
 * Maps printers to print files by the printer object's address, with one mutex guarding the map.
 */
#include "platform/framework/PrintTarget.h"

#include <map>
#include <mutex>

namespace {

std::mutex TargetsLock;

std::map<const TPrinter*, std::string>& Targets()
{
    static std::map<const TPrinter*, std::string> targets;
    return targets;
}

} // namespace

void SetPrintTarget(const TPrinter& printer, const std::string& file)
{
    std::lock_guard lock(TargetsLock);
    if (file.empty())
        Targets().erase(&printer);
    else
        Targets()[&printer] = file;
}

// Returns a copy made under the lock, so a later SetPrintTarget cannot alter it.
std::string GetPrintTarget(const TPrinter& printer)
{
    std::lock_guard lock(TargetsLock);
    const auto it = Targets().find(&printer);
    return it == Targets().end() ? std::string() : it->second;
}
