// The printer of a label: bound to a printer of the installed-printer list
// by name, it keeps the printer's device, driver and port names and the
// device mode the label prints with, looks up paper sizes, applies page
// setups through the driver (with Epson custom layouts), and runs the print
// loop split in three (StartPrint, PrintPages, EndPrint) so that the
// print-job engine can add pages while a job is open.
#pragma once

#include "components/lprint/LPrint.h"
#include "platform/win/types/GlobalMemory.h"
#include "platform/win/types/WinTypes.h"

#include <memory>
#include <string>

class TEpsonWrapper;
class TLumoPrintDC;
class TPrintout;
class TWindow;

class TLumoPrinter : public TLumoBasePrinter {
public:
    // An unbound printer with an empty device name and a fresh device mode.
    TLumoPrinter();
    ~TLumoPrinter() override;
    // A copy takes the binding (names, device mode, stored values), never a
    // running job.
    TLumoPrinter(const TLumoPrinter& other);
    TLumoPrinter& operator=(const TLumoPrinter& other);

    // The printer's device name (the name it is installed under).
    std::string DeviceName;
    // The lock flag: the label's printer is fixed, so the label handle layer
    // binds the label to no other printer.
    bool Locked = false;
    // Driver and port of the installed printer (filled by Bind).
    std::string DriverName;
    std::string PortName;

    // Binds to the installed printer of that name (platform/win/printing):
    // takes its device, driver and port names; a device mode for another
    // device is replaced by a fresh one. False, and nothing changed, when no
    // printer of that name is installed.
    bool Bind(const char* deviceName);
    // True after a successful Bind to the printer still named DeviceName.
    bool IsBound() const { return Bound; }
    void SetBound(bool bound) { Bound = bound; }

    // A copy of the printer's device mode, which the caller owns, may change
    // and install again with SetDevMode.
    TDevModeBuffer CopyDevMode() const { return Data.GetDevModeBuffer(); }
    // The same as a movable global block (zero-filled, dmSize + dmDriverExtra
    // bytes); null when it cannot be made. The caller frees it.
    HGLOBAL CopyDevModeBlock() const;
    // Installs a device mode (an empty buffer is ignored).
    void SetDevMode(const TDevModeBuffer& devMode);
    // The device mode in use (always a valid public part).
    const DEVMODE& GetDevMode() const;

    // A printout is attached to the printer.
    bool IsPrinting() const { return CurrentPrintout != nullptr || Printing; }
    void SetPrinting(bool printing) { Printing = printing; }
    // The job's error code and abort flag, as a failed production start
    // leaves them.
    void SetError(int error) { Error = error; }
    bool IsAborted() const { return Abort; }

    // The own-driver byte: the printer runs one of the maker's label-printer
    // drivers (its device mode carries their trailer). Binding sets it; the
    // same byte as IsLabelDriver / SetLabelDriver.
    bool IsLumoDriver() const { return IsLabelDriver(); }
    void SetLumoDriver(bool lumoDriver) { SetLabelDriver(lumoDriver); }

    // ------------------------------------------------------------ binding by the printer list
    // Raises TXOwl 1012 when the printer is not in the printer list.
    void SelectPrinterByName(const char* printerName);
    void SelectDefaultPrinter() override;
    bool IsPrinterGood(const char* driver, const char* device, const char* port);
    void SetPrinter(const char* driver, const char* device, const char* port) override;
    // The print-setup dialog: the printer, its paper and orientation. IDOK
    // binds the printer object to the printer chosen (names and the device
    // mode the dialog made); IDCANCEL changes nothing.
    int ExecPrintSetupDialog(TWindow* parent);

    // ------------------------------------------------------------ paper
    // Width and height (0.1 mm) of the device mode's paper; landscape swaps
    // them unless orientation is ignored.
    SIZE GetPaperSize() const;
    void SetIgnoreOrientation(bool ignore) { IgnoreOrientation = ignore; }
    // Merges a requested device mode through the driver and takes the
    // result (Epson printers: their custom layout). Raises TXOwl 1012 when
    // the printer cannot be opened, 1507 when its driver gives no size.
    void ApplyPageSetup(const DEVMODE* requested, bool compatibilityMerge);
    bool HasLargePaperIds();

    // ------------------------------------------------------------ the print loop
    // owner: the window that owns the job's abort window and is disabled
    // while the job runs (none: no window).
    bool StartPrint(HWND owner, TPrintout* printout, bool showAbortWindow);
    bool PrintPages();
    bool EndPrint();
    int GetCurrentPage() const { return CurrentPage; }
    TLumoPrintDC* GetPrintDC() const { return PrintDC.get(); }

    TEpsonWrapper& GetEpsonWrapper() { return *Epson; }

    // The driver turned the paper already (the page geometry found the device
    // mode's paper crossed over): set once, never cleared by a later binding.
    void SetPaperRotatedOnce(bool rotated)
    {
        if (!PaperRotated)
            PaperRotated = rotated;
    }
    bool IsPaperRotated() const { return PaperRotated; }

private:
    std::unique_ptr<TLumoPrintDC> PrintDC;
    bool Banding = false;
    int CurrentPage = 0;
    TPrintout* CurrentPrintout = nullptr;
    TWindow* PrintParent = nullptr;
    bool PrintSetup = false;
    bool IgnoreOrientation = false;
    std::unique_ptr<TEpsonWrapper> Epson;
    bool Bound = false;
    bool Printing = false;
    bool PaperRotated = false;
};

// True when no character of the text is an upper-case letter.
bool HasNoUpperCaseLetter(const char* text);
// The two texts differ.
bool StringNotEqual(const char* a, const char* b);
