// The process-wide state of the printer the downloader works with. The data
// module's unit owns the one instance (GetPrinterState); the driver command
// channel (DriverChannel.h) fills its fields.
#pragma once

#include "platform/win/gdi/Gdi.h"
#include "platform/win/types/GlobalMemory.h"
#include "platform/win/types/WinTypes.h"

#include <QString>

#include <array>
#include <cstdint>
#include <string>

// The driver's card record (command 6099), 30 bytes as the driver answers
// it: u16 size, the two capability words, 14 bytes not read, the slot
// count, the details flag, the 1-based first slot (low byte), 4 bytes zero.
struct DriverInfo {
    std::array<uint8_t, 30> Bytes{};

    int Size() const { return ReadLE16(Bytes.data()); }
    int CapsA() const { return Word(2); }
    int CapsB() const { return Word(4); }
    int SlotCount() const { return Word(20); }
    int SlotDetails() const { return Word(22); }
    int FirstSlot() const { return Bytes[24]; }
    // The printer's downloads are made in the driver's own settings pages.
    bool DownloadsInDriver() const { return SlotCount() == -1 && (CapsA() > 0 || CapsB() > 0); }

private:
    int Word(size_t at) const { return int16_t(ReadLE16(Bytes.data() + at)); }
};

// One memory-card slot as the driver reports it.
struct TSlot {
    QString CardFile;       // the user's card file: [CARD] ORGNAME of the slot file, else the slot file
    QString InstalledFile;  // the driver's own copy of the card file (6100)
    int32_t CardSize = 0;   // capacity in bytes
    QString SlotName;       // the slot's name as the driver reports it (6100)
    QString Description;
    uint8_t SlotFlag = 255; // per-slot flag of the driver (6122); 255 unknown
    QString PluginName;     // the slot's memory-card plug-in (6122)
    QString PluginInfo;     // the text handed to the plug-in (6122)
};

constexpr int MaxCardSlots = 8;

// The slots of the current printer; slot i of the driver is Slots[i].
struct TSlots {
    int32_t Count = 0;      // slots in use, at most 8
    int32_t Current = -1;   // the selected slot, -1 for none
    std::array<TSlot, MaxCardSlots> Slots;
};

struct PrinterState {
    std::string Device;     // names of the current printer (at most 259 bytes each)
    std::string Driver;
    std::string Port;
    HGLOBAL DevModeHandle = nullptr;   // owned by the current-printer object
    HDC DriverDC = nullptr;            // open only during one command
    bool UseExtEscape = false;         // DriverVersion is 500 or more
    int32_t DriverVersion = 0;
    bool IsLumoPrinter = false;
    DriverInfo Info;
    TSlots Slots;
};

PrinterState& GetPrinterState();
