// The designer's list of installed printers and the check that builds it
// (the notice shown when no printer is installed is a window:
// AddPrinterDialog.h).
//
// The check (VerifyPrinters) runs at start-up, after a change of the system's
// printer settings and when the printer selection opens. It enumerates the
// spooler's printers and, with the printer check on ("PrinterCheckEnabled"),
// tests each by making a device context, remembering the printers that fail
// in "xprint.inf" of the system folder so that later passes skip them, and a
// printer under test in "chkprint.inf" so that one that brings the process
// down is found at the next start. It then picks the designer's default
// printer and hands it to the printer library.
#pragma once

#include "platform/win/types/GlobalMemory.h"
#include "platform/win/types/WinTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TLanguageModule;
class TSplashDialog;
struct DEVMODE;

// One accepted printer.
struct TCXPrinterInfo {
    int32_t Index = 0;
    std::string Name;
    std::string Driver;        // "winspool": the driver argument of device contexts
    std::string Port;
    std::string DriverName;
    int32_t Status = 0;        // 0 not verified, 1 full rights, 2 fewer rights, 3 security unreadable
    uint8_t IsDefault = 0;
    std::string ServerName;
    std::string ShareName;
    uint8_t IsEpson = 0;
    HGLOBAL DevMode = nullptr; // fetched on first request, owned

    TCXPrinterInfo() = default;
    ~TCXPrinterInfo();
    TCXPrinterInfo(const TCXPrinterInfo&) = delete;
    TCXPrinterInfo& operator=(const TCXPrinterInfo&) = delete;
};

// The owning list of accepted printers, in enumeration order.
class TLumoPrinters {
public:
    TLumoPrinters() = default;
    ~TLumoPrinters() { Flush(); }
    TLumoPrinters(const TLumoPrinters&) = delete;
    TLumoPrinters& operator=(const TLumoPrinters&) = delete;

    // Deletes the entries (and their device modes).
    void Flush()
    {
        for (TCXPrinterInfo* e : Entries)
            delete e;
        Entries.clear();
    }
    void Add(std::unique_ptr<TCXPrinterInfo> entry) { Entries.push_back(entry.release()); }
    int Count() const { return int(Entries.size()); }
    TCXPrinterInfo* operator[](int i) const { return Entries[size_t(i)]; }
    auto begin() const { return Entries.begin(); }
    auto end() const { return Entries.end(); }

private:
    std::vector<TCXPrinterInfo*> Entries;
};

extern TLumoPrinters LumoPrinters;
// The printers accepted by the last pass.
extern int LumoPrinterCount;

// Printers that failed their checks: parallel lists of printer name, driver
// name and device-mode size (decimal text), with a seen mark per entry.
struct TBadPrinterList {
    std::vector<std::string> Names;
    std::vector<std::string> Drivers;
    std::vector<std::string> Sizes;
    std::vector<bool> Seen;

    int Count() const { return int(Names.size()); }
    void Add(const std::string& name, const std::string& driver, const std::string& size, bool seen = false);
    void Remove(int i);
    void Clear();
    // The first entry for that printer (names exact, sizes as numbers), -1.
    int Find(const std::string& name, const std::string& driver, const std::string& size) const;
};
extern TBadPrinterList BadPrinterList;

// Appends the entries of the text of "xprint.inf" (three lines an entry;
// a trailing incomplete entry is dropped; each line is cut to 254
// characters, the rest of a longer line is skipped with it). Answers the
// number of entries added.
int ParseBadPrinterText(const std::string& text, TBadPrinterList& list);
// The first entry of the text of "chkprint.inf" into name, driver and size;
// false when its first line is empty.
bool ParseCrashMarkerText(const std::string& text, std::string& name, std::string& driver, std::string& size);
// Writes "xprint.inf" (replacing it).
void SaveBadPrinterList();
// The supported Epson driver names of "epson.ini" ("SupportedPrinters":
// "NumPrinters" and "Printer1" ...); a negative or missing count gives none,
// and no more names are taken than the section holds keys.
std::vector<std::string> ReadEpsonPrinterList(const std::string& iniFile);

// What the check asks of the system that tests may answer instead.
struct TPrinterCheckHooks {
    // Ends the process (a driver failed its test while the start-up helper
    // runs); the default calls exit.
    std::function<void(int code)> ExitProcess;
    // The current user's rights on a printer: ERROR_SUCCESS and the mask, or
    // the error of reading its security information.
    std::function<DWORD(const std::string& printer, uint32_t& rights)> PrinterRights;
};
void SetPrinterCheckHooks(TPrinterCheckHooks hooks);
// The exit code with which the process ends when a printer fails while the
// start-up helper runs: never 0, so that the failure is not taken for a
// clean end.
constexpr int PrinterCheckFailureExitCode = 3;

// Runs the pass. helperStarted: the start-up helper program runs. Answers
// the number of accepted printers, 0 when no usable default was found
// (message 1282 shown).
int VerifyPrinters(TSplashDialog* splash, bool helperStarted);
int VerifyPrinters(bool helperStarted);

// Look-ups in the list (names compared without regard to case).
bool FindInstalledPrinter(const char* name, std::string& foundName);
void GetDefaultPrinterName(char* buffer, int size = 256);
std::string GetDefaultPrinterName();
TCXPrinterInfo* FindPrinterInfo(const char* name);
HGLOBAL GetPrinterDevMode(const char* name);
void ReleasePrinterDevMode(const char* name);
bool IsPrinterInstalled(const char* name);
// The listed printer of that name becomes the list's default; false when
// the list does not hold it (the list stays as it was).
bool SetDefaultListPrinter(const char* name);
std::string GetPrinterPort(const char* name);
bool GetPrinterDriverAndPort(const char* name, std::string& driver, std::string& port);
// The driver's properties dialog over devMode (of devModeSize bytes), owned
// by the window of owner; the result is copied back only when it has the
// same size. Answers true when the dialog ended with OK and the settings
// were taken. (The printer lists of the windows' controls are filled by
// designer/ui/frame/PrinterLists.h.)
bool ShowPrinterProperties(HWND owner, DEVMODE* devMode, size_t devModeSize, const char* printerName);
// The same for a device mode whose header tells its size.
bool ShowPrinterProperties(HWND owner, DEVMODE* devMode, const char* printerName);

// Whether the system default text names this printer: the text's first
// comma-separated part equals the name (letter case ignored).
bool IsSystemDefaultPrinter(const std::string& defaultText, const std::string& name);
