/*
 * Holds one printer selection: an index into the spooler's list, three names and a device mode
 * block. Selecting by index copies names and device mode out of a fresh EnumPrinters list;
 * SetPrinter instead adopts the caller's values and looks the index up by name. On both paths the
 * block held before is released, unless the caller hands that same block back.
 */
#include "platform/win/printing/CurrentPrinter.h"

#include "platform/win/printing/Spooler.h"

#include <cstring>

TCurrentPrinter::~TCurrentPrinter()
{
    FreeDevMode();
}

void TCurrentPrinter::FreeDevMode()
{
    if (devMode_)
        GlobalFree(devMode_);
    devMode_ = nullptr;
}

std::vector<std::string> TCurrentPrinter::Printers() const
{
    std::vector<std::string> names;
    for (const TSpoolerPrinter& p : EnumPrinters())
        names.push_back(p.Name);
    return names;
}

void TCurrentPrinter::SetPrinterIndex(int index)
{
    const std::vector<TSpoolerPrinter> printers = EnumPrinters();
    FreeDevMode();
    device_.clear();
    driver_.clear();
    port_.clear();
    if (index < 0 || size_t(index) >= printers.size()) {
        index_ = -1;
        return;
    }
    const TSpoolerPrinter& p = printers[size_t(index)];
    index_ = index;
    device_ = p.Name;
    driver_ = p.DriverName;
    port_ = p.Port;
    if (!p.DevMode.Empty()) {
        // When the allocation fails the printer stays selected by its names and devMode_ stays
        // null.
        devMode_ = GlobalAlloc(GHND, p.DevMode.Size());
        if (void* bytes = devMode_ ? GlobalLock(devMode_) : nullptr) {
            std::memcpy(bytes, p.DevMode.Bytes(), p.DevMode.Size());
            GlobalUnlock(devMode_);
        }
    }
}

void TCurrentPrinter::GetPrinter(std::string& device, std::string& driver, std::string& port,
                                 HGLOBAL& devMode) const
{
    device = device_;
    driver = driver_;
    port = port_;
    devMode = devMode_;
}

void TCurrentPrinter::SetPrinter(const std::string& device, const std::string& driver, const std::string& port,
                                 HGLOBAL devMode)
{
    // A caller that edited the block from GetPrinter passes the same handle back; freeing it here
    // would leave devMode_ naming released memory.
    if (devMode != devMode_)
        FreeDevMode();
    devMode_ = devMode;
    device_ = device;
    driver_ = driver;
    port_ = port;
    const std::vector<std::string> names = Printers();
    // A device whose exact spelling is not in the list keeps its names and block, with index -1.
    index_ = -1;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == device)
            index_ = int(i);
}

TCurrentPrinter& CurrentPrinter()
{
    static TCurrentPrinter printer;
    return printer;
}
