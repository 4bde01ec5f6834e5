/*
 * Runs a print job from device context to final result and passes all dialog, abort-window and
 * handle work to replaceable callbacks. SetPrinter or the dialog fills Data, and Print hands those
 * names and the device mode to the context it creates. Within a job, Error carries the result of
 * the last device call and Abort carries a cancel; both are tested between pages and decide how
 * the document is closed. ReportError comes last, because it needs the final Error and the reason
 * noted from the context.
 */
#include "platform/framework/TPrinter.h"

#include "platform/win/codepage/CodePage.h"
#include "platform/win/printing/Spooler.h"
#include "platform/win/shell/MessageBox.h"

#include <algorithm>
#include <cstring>

namespace {

TPrinterWindows& Windows()
{
    // Built on the first call, so SetPrinterWindows also works from another file's static
    // initialisation. The callbacks start empty, which is why callers test one before using it.
    static TPrinterWindows windows;
    return windows;
}

} // namespace

void SetPrinterWindows(TPrinterWindows windows)
{
    Windows() = std::move(windows);
}

TPrinter::TPrinter(TApplication* app) : Application(app) {}

TPrinter::~TPrinter() = default;

TPrinter::TPrinter(const TPrinter& other)
{
    *this = other;
}

TPrinter& TPrinter::operator=(const TPrinter& other)
{
    // Self-assignment has to leave here, or the code below would drop this printer's own
    // AbortWindow.
    if (this == &other)
        return *this;
    Application = other.Application;
    Data = other.Data;
    Error = other.Error;
    Abort = other.Abort;
    PageSize = other.PageSize;
    PageSizeTenthMm = other.PageSizeTenthMm;
    BandRect = other.BandRect;
    BandingFlags = other.BandingFlags;
    FirstBand = other.FirstBand;
    UseBandInfo = other.UseBandInfo;
    OutputFile = other.OutputFile;
    AbortWindow = nullptr;
    DocName = other.DocName;
    return *this;
}

void TPrinter::ClearDevice()
{
    Data.DriverName.clear();
    Data.DeviceName.clear();
    Data.OutputName.clear();
    Data.SetDevMode(nullptr);
}

void TPrinter::Setup(TWindow* parent)
{
    // The flag is set just around the dialog; left in Data, it would turn the next prompt in Print
    // into the setup form as well.
    Data.Flags |= PD_PRINTSETUP;
    ExecPrintDialog(parent);
    Data.Flags &= ~PD_PRINTSETUP;
}

void TPrinter::SetPrinter(const char* driver, const char* device, const char* port)
{
    Data.DriverName = driver ? driver : "";
    Data.DeviceName = device ? device : "";
    Data.OutputName = port ? port : "";
    // The old mode goes first, so that a failure further down leaves no mode belonging to the
    // previous printer.
    Data.SetDevMode(nullptr);
    HPRINTER handle = nullptr;
    if (!OpenPrinter(device, &handle, nullptr))
        return;
    // With no buffer and mode 0 the call returns the bytes needed, which can exceed
    // sizeof(DEVMODE) because drivers append private data.
    const LONG size = DocumentProperties(nullptr, handle, device, nullptr, nullptr, 0);
    // A failure is negative. The cast keeps the comparison signed; against a plain sizeof, -1
    // would turn into a huge unsigned size and pass.
    if (size >= LONG(sizeof(DEVMODE))) {
        std::vector<BYTE> bytes(size_t(size), 0);
        if (DocumentProperties(nullptr, handle, device, reinterpret_cast<DEVMODE*>(bytes.data()), nullptr,
                               DM_OUT_BUFFER) == DOCPROP_OK)
            Data.SetDevMode(reinterpret_cast<const DEVMODE*>(bytes.data()), bytes.size());
    }
    ClosePrinter(handle);
}

int TPrinter::ExecPrintDialog(TWindow* parent)
{
    return Windows().PrintDialog ? Windows().PrintDialog(parent, Data) : IDCANCEL;
}

int TPrinter::ExecPageSetupDialog(TWindow*)
{
    return IDOK;
}

TPrintAbortWindow* TPrinter::CreateAbortWindow(TWindow* parent, TPrintout& printout)
{
    return Windows().AbortWindow ? Windows().AbortWindow(parent, *this, printout) : nullptr;
}

void TPrinter::PumpAbortWindow(bool now)
{
    if (AbortWindow)
        AbortWindow->Pump(now);
}

void TPrinter::ShowAbortPage(const char* text)
{
    if (!AbortWindow)
        return;
    // After a cancel the page text stays as it is, but the window still gets its events below.
    if (!Abort)
        AbortWindow->SetPageText(text ? text : "");
    PumpAbortWindow();
}

TWindow* TPrinter::WindowOfHandle(HWND handle)
{
    return handle && Windows().WindowOf ? Windows().WindowOf(handle) : nullptr;
}

void TPrinter::EnableWindowInput(TWindow* window, bool enable)
{
    if (window && Windows().EnableInput)
        Windows().EnableInput(window, enable);
}

void TPrinter::SetPageSizes(const TPrintDC& dc)
{
    PageSize = SIZE{dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES)};
    // HORZSIZE and VERTSIZE are in millimetres, so a 210 mm wide page is stored as 2100.
    PageSizeTenthMm = SIZE{dc.GetDeviceCaps(HORZSIZE) * 10, dc.GetDeviceCaps(VERTSIZE) * 10};
}

void TPrinter::CalcBandingFlags(TPrintDC&)
{
    // The first call yields PF_BOTH and clears FirstBand; later calls yield PF_GRAPHICS until
    // FirstBand is set again.
    BandingFlags = FirstBand ? PF_BOTH : PF_GRAPHICS;
    FirstBand = false;
}

std::string TPrinter::ErrorMessage(TPrintout& printout) const
{
    std::string text =
        "The printout \"" + printout.GetTitle() + "\" could not be printed on " + AnsiToUtf8(Data.DeviceName) + ".";
    if (!DeviceFailure.empty())
        text += " " + DeviceFailure;
    return text;
}

void TPrinter::NoteDeviceFailure(const TPrintDC& dc)
{
    // An empty reason does not overwrite one that was noted before.
    std::string reason = dc.FailureReason();
    if (!reason.empty())
        DeviceFailure = std::move(reason);
}

void TPrinter::ReportError(TWindow* parent, TPrintout& printout)
{
    // Small negative errors have this bit set through their sign extension, while 0 does not and
    // shows no box.
    if (!(Error & 0x4000))
        return;
    // Clearing the bit keeps the sign: -1 becomes -16385, so Print still sees a failure while a
    // second call here stays silent.
    Error &= ~0x4000;
    const std::u16string text = Utf8ToWide(ErrorMessage(printout));
    const HWND owner = parent && Windows().HandleOf ? Windows().HandleOf(parent) : nullptr;
    MessageBoxW(owner, text.c_str(), u"Printer error", MB_OK | MB_ICONSTOP);
}

bool TPrinter::Print(TWindow* parent, TPrintout& printout, bool prompt, TDCFactory factory)
{
    // A cancelled dialog returns before any job state is reset, so GetError still answers for the
    // previous job.
    if (prompt && ExecPrintDialog(parent) != IDOK)
        return false;
    // State of the last job is reset here; an Abort left over from it would end the page loop
    // before its first page.
    Error = 1;
    Abort = false;
    DeviceFailure.clear();
    // The pointer owns the context, including one made by the factory, and deletes it on every
    // return.
    std::unique_ptr<TPrintDC> dc(
        factory ? factory(Data.DriverName.c_str(), Data.DeviceName.c_str(), Data.OutputName.c_str(),
                          Data.GetDevMode())
                : new TPrintDC(Data.DriverName.c_str(), Data.DeviceName.c_str(), Data.OutputName.c_str(),
                               Data.GetDevMode()));
    if (!dc || !dc->GetHDC()) {
        Error = SP_ERROR;   // negative errors carry the not-reported bit
        ReportError(parent, printout);
        return false;
    }
    SetPageSizes(*dc);
    printout.SetPrintParams(dc.get(), PageSize);
    printout.BeginPrinting();
    Error = dc->StartDoc(printout.GetTitle().c_str(), OutputFile.empty() ? nullptr : OutputFile.c_str());
    if (Error > 0) {
        // The page range has no practical upper end; HasPage decides where the document stops.
        printout.BeginDocument(1, 0x7FFFFFFF, PF_BOTH);
        // Error and Abort are tested before HasPage, so a stopped job is not asked for another
        // page.
        for (int page = 1; Error > 0 && !Abort && printout.HasPage(page); ++page) {
            Error = dc->StartPage();
            if (Error <= 0)
                break;
            RECT rect{0, 0, PageSize.cx, PageSize.cy};
            printout.PrintPage(page, rect, PF_BOTH);
            // A cancel during PrintPage skips EndPage and leaves the positive result of StartPage
            // in Error, so the job counts as aborted and no error box appears.
            if (!Abort)
                Error = dc->EndPage();
        }
        if (Error <= 0)
            NoteDeviceFailure(*dc);
        if (Abort) {
            dc->AbortDoc();
        } else if (Error > 0) {
            // A job the device could not finish (its file not written, its
            // queue refusing it) is a failed job.
            Error = dc->EndDoc();
            if (Error <= 0)
                NoteDeviceFailure(*dc);
        } else {
            // A failed page discards the job instead of ending it. The result of AbortDoc is not
            // stored, which keeps the original error for the report.
            dc->AbortDoc();
        }
        printout.EndDocument();
    } else {
        NoteDeviceFailure(*dc);
    }
    // Pairs with BeginPrinting even when StartDoc failed, whereas EndDocument runs only after
    // BeginDocument.
    printout.EndPrinting();
    ReportError(parent, printout);
    // Both tests are needed, since a cancelled job usually leaves Error above 0.
    return Error > 0 && !Abort;
}
