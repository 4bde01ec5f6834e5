// The framework's printer: its device, driver and port names, its
// print-dialog data with the device mode, and the print loop (the printout
// and the printer device context are in TPrintDC.h). The printer shows no
// window itself: its print dialog and the abort window of a running job are
// the platform's windows part's, which puts them in place when a program
// that has an application starts (TPrinterWindows); without them the dialog
// answers IDCANCEL and a job runs without an abort window.
//
// TPrinter::Print runs the framework's print loop: it makes a device context
// through a factory, starts the document, asks the printout for each page
// (in bands when both want banding), ends or aborts the document, and
// reports errors. A printer error is an int: above 0 means going on; 0 or
// less stops; bit 0x4000 marks an error not reported yet.
#pragma once

#include "platform/framework/TPrintDC.h"
#include "platform/win/types/WinTypes.h"

#include <functional>
#include <memory>
#include <string>

class TWindow;
class TApplication;
class TPrinter;

// The window of a running job as the printer sees it: what is printed, on
// which printer, the page being printed and a Cancel that aborts the job
// (TPrinter::SetAbort). Deleting it takes the window away.
class TPrintAbortWindow {
public:
    virtual ~TPrintAbortWindow() = default;
    // Shows text as the page being printed, and the text shown.
    virtual void SetPageText(const std::string& text) = 0;
    virtual std::string GetPageText() const = 0;
    virtual void Show(bool show) = 0;
    // Runs the waiting events (paint, a click on Cancel) while the job
    // runs: at most every few hundredths of a second unless now.
    virtual void Pump(bool now) = 0;
};

// What the printer asks of the windows (see the head of this file).
struct TPrinterWindows {
    // The print dialog over data (with PD_PRINTSETUP its print-setup form):
    // IDOK takes the printer, paper and orientation chosen into data;
    // IDCANCEL leaves data as it was. A silent run, or one without a
    // display, shows nothing and answers IDCANCEL.
    std::function<int(TWindow* parent, TPrintDialogData& data)> PrintDialog;
    // The job's abort window, shown at once, or null where none can be made
    // (a silent run, no display).
    std::function<TPrintAbortWindow*(TWindow* parent, TPrinter& printer, TPrintout& printout)> AbortWindow;
    // The window of a handle, and the handle of a window.
    std::function<TWindow*(HWND handle)> WindowOf;
    std::function<HWND(TWindow* window)> HandleOf;
    // Switches a window's input off while a job runs, and on again.
    std::function<void(TWindow* window, bool enable)> EnableInput;
};
void SetPrinterWindows(TPrinterWindows windows);
// Puts the windows part's dialog and abort window in place (the
// applications of the platform's windows part call it when they are made).
// (The windows part.)
void InstallPrinterWindows();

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
    // The print dialog over the printer's data (TPrinterWindows::PrintDialog).
    virtual int ExecPrintDialog(TWindow* parent);
    virtual int ExecPageSetupDialog(TWindow* parent);
    // The window showing the job's progress: the printout's title, the
    // printer, the page (item AbortPageItem) and a Cancel that aborts the
    // job. It is shown at once and keeps the user's input to itself while
    // the job runs. Null in a silent run (message boxes suppressed) or
    // where no window can be made.
    static constexpr int AbortPageItem = 104;
    virtual TPrintAbortWindow* CreateAbortWindow(TWindow* parent, TPrintout& printout);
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
    // The window of a handle (null for none), and switching its input off
    // while a job runs and on again (nothing for null).
    static TWindow* WindowOfHandle(HWND handle);
    static void EnableWindowInput(TWindow* window, bool enable);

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
    TPrintAbortWindow* AbortWindow = nullptr;
    std::string DocName;
};
