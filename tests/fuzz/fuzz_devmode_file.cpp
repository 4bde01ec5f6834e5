// Fuzzes the downloader's device-mode files: a file merged into the current
// printer's device mode through its driver (a virtual label printer with
// memory-card slots), and the same bytes taken as the current device mode
// into which the slot table is written. Nothing may be written outside the
// private area in front of the trailer, and the current device mode must
// stay a whole one of the driver.
#include "downloader/DriverChannel.h"
#include "drivers/DriverInterface.h"
#include "drivers/Drivers.h"
#include "drivers/VirtualLabelPrinter.h"
#include "platform/win/printing/CurrentPrinter.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QtGlobal>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void DropMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

std::vector<BYTE> Fresh;

bool Setup()
{
    qInstallMessageHandler(DropMessages);
    RegisterKavexDrivers();
    if (!InstallVirtualLabelPrinter("Card") || !SetVirtualPrinterProfileValue("Card", "SlotCount", "8") ||
        !SetVirtualPrinterProfileValue("Card", "FirstSlot", "2"))
        std::abort();
    if (!SelectPrinterChecked(0) || !QueryLumoDriver())
        std::abort();
    std::string device, driver, port;
    HGLOBAL h = nullptr;
    CurrentPrinter().GetPrinter(device, driver, port, h);
    const BYTE* p = static_cast<const BYTE*>(GlobalLock(h));
    Fresh.assign(p, p + GlobalSize(h));
    GlobalUnlock(h);
    return true;
}

// Makes bytes the current printer's device mode.
void SetCurrent(const BYTE* bytes, size_t size)
{
    HGLOBAL h = GlobalAlloc(GHND, size ? size : 1);
    if (size)
        std::memcpy(GlobalLock(h), bytes, size);
    GlobalUnlock(h);
    PrinterState& s = GetPrinterState();
    CurrentPrinter().SetPrinter("Card", VirtualDriverName, "FILE:", h);
    GetPrinterDevice(s.Device, s.Driver, s.Port, s.DevModeHandle);
}

std::vector<BYTE> Current()
{
    std::string device, driver, port;
    HGLOBAL h = nullptr;
    CurrentPrinter().GetPrinter(device, driver, port, h);
    const BYTE* p = static_cast<const BYTE*>(GlobalLock(h));
    std::vector<BYTE> bytes(p, p + GlobalSize(h));
    GlobalUnlock(h);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    static const bool ready = Setup();
    (void)ready;

    // The bytes as a device-mode file merged through the driver.
    SetCurrent(Fresh.data(), Fresh.size());
    const std::string path = fuzz::ScratchFile("printer.dvm", data, size);
    bool loaded = false;
    try {
        loaded = LoadDevModeFromFile(QString::fromStdString(path));
    } catch (const EDevModeFileError&) {
    }
    const std::vector<BYTE> merged = Current();
    const DEVMODE* m = reinterpret_cast<const DEVMODE*>(merged.data());
    if (!IsLumoDriverDevMode(m, merged.size()) || DevModeTotalSize(m) != merged.size() ||
        (!loaded && merged != Fresh))
        std::abort();

    // The bytes as the current device mode: the slot table goes only into
    // the name table and value array the header declares.
    SetCurrent(data, size);
    TSlots slots;
    slots.Count = 8;
    for (int i = 0; i < 8; ++i) {
        slots.Slots[size_t(i)].InstalledFile = QStringLiteral("/cards/slot%1-with-a-long-name.mmf").arg(i);
        slots.Slots[size_t(i)].CardSize = 1000 * (i + 1);
    }
    WriteSlotsToDevMode(slots);
    const std::vector<BYTE> written = Current();
    if (written.size() != (size ? size : 1))
        std::abort();
    LumoPrivateBlock block;
    const bool hasBlock = ReadLumoPrivateBlock(reinterpret_cast<const DEVMODE*>(data), size, block);
    for (size_t i = 0; i < size; ++i) {
        const bool inside = hasBlock && i >= block.Names && i < block.End - PrivateBlockHeaderBack;
        if (!inside && written[i] != data[i])
            std::abort();
    }
    return 0;
}
