// The spooler: the printers of this machine with their drivers, device modes,
// capabilities and jobs.
//
// Two kinds of printers are listed together:
//  - the printers of the registry (Printers.h), each bound to the driver
//    registered under its "Printer Driver" name (RegisterPrinterDriver); the
//    label-printer drivers of drivers/ register themselves there;
//  - the printers of outside printer sources (RegisterPrinterSource): the
//    system's print queues, which the framework lists through Qt's printing
//    support (CUPS).
// A registry printer whose driver is not registered is listed without a device
// mode; it cannot be opened. Device contexts of printers (CreateDC) are made
// by the printer's driver.
//
// Every change of the printer list or of the default printer made through
// this stand-in is announced to the printer-change handler
// (SetPrinterChangeHandler), which the application turns into the system's
// printer-settings notice.
#pragma once

#include "platform/win/gdi/GdiQt.h"
#include "platform/win/printing/Printers.h"
#include "platform/win/types/WinTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// DocumentProperties modes
constexpr DWORD DM_UPDATE = 1;
constexpr DWORD DM_COPY = 2;
constexpr DWORD DM_PROMPT = 4;
constexpr DWORD DM_MODIFY = 8;
constexpr DWORD DM_OUT_BUFFER = DM_COPY;
constexpr DWORD DM_IN_PROMPT = DM_PROMPT;
constexpr DWORD DM_IN_BUFFER = DM_MODIFY;

// DocumentProperties answers (the values of IDOK and IDCANCEL)
constexpr LONG DOCPROP_OK = 1;
constexpr LONG DOCPROP_CANCEL = 2;

// DeviceCapabilities queries
constexpr WORD DC_FIELDS = 1;
constexpr WORD DC_PAPERS = 2;            // WORD paper ids
constexpr WORD DC_PAPERSIZE = 3;         // POINT sizes, 0.1 mm
constexpr WORD DC_MINEXTENT = 4;         // answer: MAKELONG(width, length), 0.1 mm
constexpr WORD DC_MAXEXTENT = 5;
constexpr WORD DC_BINS = 6;              // WORD bin numbers
constexpr WORD DC_SIZE = 8;
constexpr WORD DC_EXTRA = 9;
constexpr WORD DC_VERSION = 10;
constexpr WORD DC_DRIVER = 11;
constexpr WORD DC_BINNAMES = 12;         // 24-character names
constexpr WORD DC_ENUMRESOLUTIONS = 13;  // pairs of LONG (x, y) dots per inch
constexpr WORD DC_PAPERNAMES = 16;       // 64-character names
constexpr WORD DC_ORIENTATION = 17;
constexpr WORD DC_COPIES = 18;

// Standard paper ids the sources map their page sizes to.
constexpr short DMPAPER_LETTER = 1;
constexpr short DMPAPER_A4 = 9;

// A printer as the spooler enumerates it.
struct TSpoolerPrinter {
    std::string Name;
    std::string ServerName;   // empty for a local printer
    std::string ShareName;
    std::string Port;
    std::string DriverName;
    TDevModeBuffer DevMode;   // the printer's current device mode; empty when none
};

// The settings of a printer's driver that a program sets by what they do,
// whatever the driver calls them: the print darkness, the print speed, and
// the darkness of the printer's further print heads or colours 1 to 5.
enum class TPrintSetting { Darkness, Speed, Darkness1, Darkness2, Darkness3, Darkness4, Darkness5 };

// Answers of SetPrintSetting.
constexpr int PRINTSETTING_NOT_BY_NAME = -1;   // the driver takes its settings only through its own records
constexpr int PRINTSETTING_SET = 0;
constexpr int PRINTSETTING_ABSENT = 1;         // the printer has no such setting
constexpr int PRINTSETTING_NOT_A_CHOICE = 2;   // the value is none of the setting's choices

// A driver: what the spooler asks of the driver a printer is bound to.
class TPrinterDriver {
public:
    virtual ~TPrinterDriver() = default;
    // The printer's current device mode; false when the driver refuses the
    // printer (its settings are broken).
    virtual bool GetDevMode(const TPrinterEntry& printer, TDevModeBuffer& devMode) = 0;
    // The printer's device mode with the settings of in merged into it
    // (in may come from anywhere: a label file, another printer); false
    // refuses.
    virtual bool MergeDevMode(const TPrinterEntry& printer, const TDevModeBuffer& in, TDevModeBuffer& out) = 0;
    // A DeviceCapabilities answer (-1 for a query it does not know).
    virtual int DeviceCapabilities(const TPrinterEntry& printer, WORD capability, char* output,
                                   const DEVMODE* devMode) = 0;
    // The device of a printer context; null refuses.
    virtual std::shared_ptr<TGdiPrinterDevice> CreateDevice(const TPrinterEntry& printer, const std::string& output,
                                                            const DEVMODE* devMode) = 0;
    // Sets a setting to value in devMode, so that the jobs printed with it
    // carry it (a PRINTSETTING_ answer). *about tells the setting's name
    // and choices (PRINTSETTING_NOT_A_CHOICE) or what the printer lacks
    // (PRINTSETTING_ABSENT).
    virtual int SetPrintSetting(const TPrinterEntry& printer, TPrintSetting setting, const std::string& value,
                                TDevModeBuffer& devMode, std::string* about)
    {
        (void)printer, (void)setting, (void)value, (void)devMode, (void)about;
        return PRINTSETTING_NOT_BY_NAME;
    }
};

// The answers every page printer without a private device-mode area gives:
// orientation 90 degrees, up to 999 copies, the public device mode's size,
// no driver extra, the device-mode version (0x401); -1 for other capabilities.
int CommonDeviceCapability(WORD capability);

// Binds printers whose "Printer Driver" is driverName (letter case ignored)
// to driver; null unregisters. A driver registered as not listed (a former
// name that installed printers may still carry) binds printers but is not
// offered by EnumPrinterDriverNames.
void RegisterPrinterDriver(const std::string& driverName, std::shared_ptr<TPrinterDriver> driver,
                           bool listed = true);
std::shared_ptr<TPrinterDriver> FindPrinterDriver(const std::string& driverName);
// The names of the registered drivers, as they were registered, in name order.
std::vector<std::string> EnumPrinterDriverNames();

// A source of printers beside the registry.
struct TPrinterSource {
    std::function<std::vector<TPrinterEntry>()> List;
    std::function<std::string()> DefaultPrinter;   // may be empty
    std::shared_ptr<TPrinterDriver> Driver;
};
// Adds a source under a key (replacing one of the same key); an empty
// source removes it.
void RegisterPrinterSource(const std::string& key, TPrinterSource source);

// The installed printers: the registry's, then the sources' (a source's
// printer whose name is taken already is left out). Each carries its
// current device mode when its driver gives one.
std::vector<TSpoolerPrinter> EnumPrinters();

// The printer of that name among EnumPrinters (letter case ignored) and its
// driver (null when none is registered for it).
bool FindSpoolerPrinter(const char* name, TPrinterEntry* entry, std::shared_ptr<TPrinterDriver>* driver);

// While one lives, the printer sources may keep what they were told (the
// system's queues, their default, each queue's description) instead of
// asking again at every lookup: a step over many lookups (the start-up's
// printer check, a command file's line with the print job it starts) asks
// the system once for each thing. Outside one every question is asked anew.
class TSpoolerSnapshot {
public:
    TSpoolerSnapshot();
    ~TSpoolerSnapshot();
    TSpoolerSnapshot(const TSpoolerSnapshot&) = delete;
    TSpoolerSnapshot& operator=(const TSpoolerSnapshot&) = delete;
};
// 0 while no snapshot lives, else a number of the outermost one living (a
// source drops what it kept under another number).
uint64_t SpoolerSnapshotNumber();

// The answer kept in slot while a snapshot lives (keeping), else the one
// made now, kept when a snapshot lives. The caller empties slot when the
// snapshot's number changes.
template <typename T, typename Make>
T KeptOrMade(std::optional<T>& slot, bool keeping, Make make)
{
    if (keeping && slot)
        return *slot;
    T made = make();
    if (keeping)
        slot = made;
    return made;
}

// The default printer text "<name>,<driver>,<port>": the registry's default,
// else the first source's default; empty when none.
std::string GetDefaultPrinterText();

// ---------------------------------------------------------------- printer handles
struct TPrinterHandle;
using HPRINTER = TPrinterHandle*;

// DesiredAccess takes the printer rights of platform/win/shell/FileSecurity.h.
struct PRINTER_DEFAULTS {
    const char* pDatatype = nullptr;
    const DEVMODE* pDevMode = nullptr;
    DWORD DesiredAccess = 0;
};

// Opens an installed printer whose driver is registered; false (handle null)
// otherwise.
bool OpenPrinter(const char* name, HPRINTER* handle, const PRINTER_DEFAULTS* defaults);
bool ClosePrinter(HPRINTER handle);

// Asks the printer's driver for device modes:
//  mode 0: the size in bytes of the driver's device mode;
//  DM_OUT_BUFFER: writes the printer's device mode (with DM_IN_BUFFER the
//  settings of in merged into it; with DM_IN_PROMPT after the user has seen
//  them in the properties dialog) into out, which must hold the size bytes;
//  the answer is DOCPROP_OK, or DOCPROP_CANCEL when the user cancelled the dialog.
// in is read only as far as its dmSize + dmDriverExtra, and never beyond
// inSize bytes when inSize is given (0: trust the header). Negative: failure.
LONG DocumentProperties(HWND owner, HPRINTER printer, const char* device, DEVMODE* out, const DEVMODE* in,
                        DWORD mode, size_t inSize = 0);

// The properties dialog of DM_IN_PROMPT: shows the device mode to the user,
// who may change it; answers DOCPROP_OK or DOCPROP_CANCEL. Without a handler (no
// user interface) the answer is DOCPROP_CANCEL and nothing changes.
using TDevModePrompt = std::function<int(HWND owner, const std::string& device, TDevModeBuffer& devMode)>;
void SetDevModePromptHandler(TDevModePrompt prompt);

// The driver's capabilities of an installed printer: the count of items
// written (or that would be written with a null output), or -1.
int DeviceCapabilities(const char* device, const char* port, WORD capability, char* output, const DEVMODE* devMode);

// The setting of an installed printer's driver (TPrinterDriver::SetPrintSetting);
// PRINTSETTING_NOT_BY_NAME also for a printer that is not installed.
int SetPrintSetting(const char* device, TPrintSetting setting, const std::string& value, TDevModeBuffer& devMode,
                    std::string* about);

// ---------------------------------------------------------------- change notices
// Called after the printer list or the default printer changed.
void SetPrinterChangeHandler(std::function<void()> handler);
void NotifyPrinterChange();

// ---------------------------------------------------------------- paper table
// The standard paper ids 1 to 41 with their sizes (0.1 mm, portrait), for
// drivers and sources that map page sizes to ids. False for other ids.
bool StandardPaperSize(int paperId, int& width, int& length);
// The id of a standard paper of that size (within 1 mm), 256 (user size)
// when none matches.
int StandardPaperId(int width, int length);
