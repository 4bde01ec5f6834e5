// The program's current printer, as the downloader's component library
// keeps it: the list of installed printers, the index of the selected one,
// and the selected printer's device, driver and port names with its device
// mode. The device mode is a movable block the object owns: callers lock
// and edit it in place, or hand the object a new block (SetPrinter), which
// it then owns in turn.
#pragma once

#include "platform/win/types/GlobalMemory.h"

#include <string>
#include <vector>

class TCurrentPrinter {
public:
    TCurrentPrinter() = default;
    ~TCurrentPrinter();
    TCurrentPrinter(const TCurrentPrinter&) = delete;
    TCurrentPrinter& operator=(const TCurrentPrinter&) = delete;

    // The names of the installed printers (read again on each call).
    std::vector<std::string> Printers() const;
    // The selected printer's index in Printers, -1 for none.
    int PrinterIndex() const { return index_; }
    // Selects a printer of the list: its names and the device mode its
    // driver gives (no device mode when the driver refuses). An index out
    // of the list selects none.
    void SetPrinterIndex(int index);

    // The selected printer's names (empty when none) and device mode (null
    // when none); the block stays the object's.
    void GetPrinter(std::string& device, std::string& driver, std::string& port, HGLOBAL& devMode) const;
    // Makes device the selected printer (its index found by name) with these
    // names and device mode; the object takes the block and frees the one it
    // held (unless it is the same block).
    void SetPrinter(const std::string& device, const std::string& driver, const std::string& port,
                    HGLOBAL devMode);

private:
    void FreeDevMode();

    int index_ = -1;
    std::string device_, driver_, port_;
    HGLOBAL devMode_ = nullptr;
};

// The process's current printer.
TCurrentPrinter& CurrentPrinter();
