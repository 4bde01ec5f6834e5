// The framework's printing: a printer (its device, driver and port names and
// its print-dialog data with the device mode), a printout (the document that
// the printer prints page by page) and the printer device context.
//
// TPrinter::Print runs the framework's print loop: it makes a device context
// through a factory, starts the document, asks the printout for each page
// (in bands when both want banding), ends or aborts the document, and
// reports errors. A printer error is an int: above 0 means going on; 0 or
// less stops; bit 0x4000 marks an error not reported yet.
#pragma once

#include "platform/framework/TCommonDialogs.h"
#include "platform/framework/TDC.h"
#include "platform/win/types/WinTypes.h"

#include <functional>
#include <memory>
#include <string>

class TWindow;
class TApplication;

// A device context of a printer; it owns its handle unless told otherwise.
class TPrintDC : public TDC {
public:
    TPrintDC(const char* driver, const char* device, const char* output, const DEVMODE* devMode);
    // Takes a handle made elsewhere; owned decides whether it is deleted.
    TPrintDC(HDC handle, bool owned);
    ~TPrintDC() override;

    int StartDoc(const char* docName, const char* output);
    int StartPage() { return ::StartPage(Handle); }
    int EndPage() { return ::EndPage(Handle); }
    int EndDoc() { return ::EndDoc(Handle); }
    int AbortDoc() { return ::AbortDoc(Handle); }
    // Why the device's last StartDoc, EndPage or EndDoc failed (empty when
    // it cannot tell).
    std::string FailureReason() const { return GetPrinterFailureReason(Handle); }
    int Escape(int escape, int inSize = 0, const void* in = nullptr, void* out = nullptr);
    // Whether the device knows the escape.
    int QueryEscSupport(int escape);
    int SetCopyCount(int copies);
    // The next band of the page (NEXTBAND): the whole page once, then empty.
    int NextBand(RECT& rect);
    // Forgets the handle so that the destructor leaves it alone.
    void SetOwnsHandle(bool owned) { Owned = owned; }

protected:
    bool Owned = true;
    bool BandGiven = false;
};

// The printer's print-dialog data: flags (PD_ of TCommonDialogs.h), copies,
// the printer's names and its device mode with the private area.
class TPrintDialogData {
public:
    DWORD Flags = 0;
    int Copies = 1;
    int Error = 0;
    int FromPage = 1, ToPage = 0x7FFF;

    const DEVMODE* GetDevMode() const { return DevMode.Empty() ? nullptr : DevMode.Get(); }
    DEVMODE* GetDevMode() { return DevMode.Empty() ? nullptr : DevMode.Get(); }
    size_t GetDevModeSize() const { return DevMode.Size(); }
    // Copies the device mode (dmSize + dmDriverExtra bytes; size bytes at
    // most when given); null, or one that does not hold together, clears it.
    void SetDevMode(const DEVMODE* devMode, size_t size = 0);
    void SetDevMode(const TDevModeBuffer& devMode) { DevMode = devMode; }
    const TDevModeBuffer& GetDevModeBuffer() const { return DevMode; }

    std::string DriverName;
    std::string DeviceName;
    std::string OutputName;

private:
    TDevModeBuffer DevMode;
};

// Banding flags handed to the printout
constexpr unsigned PF_GRAPHICS = 0x01;
constexpr unsigned PF_TEXT = 0x02;
constexpr unsigned PF_BOTH = PF_GRAPHICS | PF_TEXT;

class TPrintout {
public:
    explicit TPrintout(const char* title = "");
    virtual ~TPrintout() = default;

    // The device context and the page size (device pixels) for the job.
    virtual void SetPrintParams(TPrintDC* dc, SIZE pageSize);
    virtual bool HasPage(int page) { return page == 1; }
    virtual void BeginPrinting() {}
    virtual void BeginDocument(int /*startPage*/, int /*endPage*/, unsigned /*flags*/) {}
    virtual void PrintPage(int /*page*/, RECT& /*rect*/, unsigned /*flags*/) {}
    virtual void EndDocument() {}
    virtual void EndPrinting() {}

    const std::string& GetTitle() const { return Title; }
    void SetTitle(const std::string& title) { Title = title; }
    bool WantBanding() const { return Banding; }
    bool WantForceAllBands() const { return ForceAllBands; }
    TPrintDC* GetPrintDC() const { return DC; }
    SIZE GetPageSize() const { return PageSize; }

protected:
    std::string Title;
    bool Banding = false;
    bool ForceAllBands = true;
    TPrintDC* DC = nullptr;
    SIZE PageSize{};
};

class TPrinter {
public:
    explicit TPrinter(TApplication* app = nullptr);
    virtual ~TPrinter();
    // A copy takes the printer's names, data and state values; a job's
    // abort window is never shared.
    TPrinter(const TPrinter& other);
    TPrinter& operator=(const TPrinter& other);

    // Forgets the printer's names and device mode.
    virtual void ClearDevice();
    // The print-setup dialog (ExecPrintDialog with the setup flag).
    virtual void Setup(TWindow* parent);
    // Prints the printout with a device context from factory (the printer's
    // own when null); false when the job failed or was aborted.
    using TDCFactory = std::function<TPrintDC*(const char* driver, const char* device, const char* output,
                                               const DEVMODE* devMode)>;
    virtual bool Print(TWindow* parent, TPrintout& printout, bool prompt, TDCFactory factory = nullptr);
    // Reports an unreported error (bit 0x4000) with a message box; clears the bit.
    virtual void ReportError(TWindow* parent, TPrintout& printout);
    // Takes the printer's names; the device mode is the printer's own
    // (DocumentProperties), none when the printer cannot be opened.
    virtual void SetPrinter(const char* driver, const char* device, const char* port);
    // The print dialog (the print-setup form with PD_PRINTSETUP): IDOK
    // takes the printer, paper and orientation chosen into the data; IDCANCEL
    // leaves the data as it was. A silent run, or one without a display,
    // shows nothing and answers IDCANCEL.
    virtual int ExecPrintDialog(TWindow* parent);
    virtual int ExecPageSetupDialog(TWindow* parent);
    // The window showing the job's progress: the printout's title, the
    // printer, the page (item AbortPageItem) and a Cancel that aborts the
    // job. It is shown at once and keeps the user's input to itself while
    // the job runs. Null in a silent run (message boxes suppressed) or
    // where no window can be made.
    static constexpr int AbortPageItem = 104;
    virtual TWindow* CreateAbortWindow(TWindow* parent, TPrintout& printout);
    virtual void SetAbort() { Abort = true; }

    TPrintDialogData& GetSetup() { return Data; }
    const TPrintDialogData& GetSetup() const { return Data; }
    int GetError() const { return Error; }
    SIZE GetPageSize() const { return PageSize; }

    // The page size (device pixels) and its size in tenths of a millimetre.
    void SetPageSizes(const TPrintDC& dc);
    // Banding flags for the current band: graphics and text on the first band.
    void CalcBandingFlags(TPrintDC& dc);

protected:
    // The text of an unreported error of the printout, with the device's
    // reason (DeviceFailure) when it gave one; UTF-8, so that the files the
    // title and the reason name read as they are on disk (the printer's name
    // is taken from the ANSI code page).
    std::string ErrorMessage(TPrintout& printout) const;
    // Takes the device's reason for a failed call.
    void NoteDeviceFailure(const TPrintDC& dc);
    // Shows the text of the page being printed in the abort window and
    // lets the window paint and take a Cancel.
    void ShowAbortPage(const char* text);
    // Runs the waiting events (paint, a click on Cancel) while a job runs:
    // at most every few hundredths of a second unless now.
    void PumpAbortWindow(bool now = false);

    TApplication* Application = nullptr;
    TPrintDialogData Data;
    int Error = 0;
    bool Abort = false;
    std::string DeviceFailure;   // the device's reason for the job's failure
    SIZE PageSize{};
    SIZE PageSizeTenthMm{};
    RECT BandRect{};
    unsigned BandingFlags = PF_BOTH;
    bool FirstBand = true;
    bool UseBandInfo = false;
    std::string OutputFile;
    TWindow* AbortWindow = nullptr;
    long long LastPump = 0;
    std::string DocName;
};
