#include "designer/model/devices/TLumoPrinter.h"

#include "designer/model/devices/TEpson.h"
#include "designer/model/devices/TLumoPrintDC.h"
#include "designer/model/devices/VerifyPrinters.h"
#include "designer/model/services/LanguageModule.h"
#include "drivers/DriverInterface.h"
#include "platform/framework/TXOwl.h"
#include "platform/win/gdi/PrintAbort.h"
#include "platform/win/printing/Spooler.h"
#include "platform/win/shell/FileSecurity.h"
#include "platform/win/shell/MessageBox.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

constexpr int BANDINFO = 24;
// The abort window's text of the page being printed ("Page %d").
constexpr UINT AbortPageString = 9231;

const TDevModeBuffer& FreshDevMode()
{
    static const TDevModeBuffer fresh("");
    return fresh;
}

} // namespace

TLumoPrinter::TLumoPrinter() : TLumoBasePrinter(nullptr), Epson(std::make_unique<TEpsonWrapper>())
{
    Data.SetDevMode(TDevModeBuffer(""));
}

TLumoPrinter::~TLumoPrinter()
{
    Epson.reset();
}

TLumoPrinter::TLumoPrinter(const TLumoPrinter& other)
    : TLumoBasePrinter(other), Epson(std::make_unique<TEpsonWrapper>())
{
    *this = other;
}

TLumoPrinter& TLumoPrinter::operator=(const TLumoPrinter& other)
{
    if (this == &other)
        return *this;
    TLumoBasePrinter::operator=(other);
    DeviceName = other.DeviceName;
    Locked = other.Locked;
    DriverName = other.DriverName;
    PortName = other.PortName;
    IgnoreOrientation = other.IgnoreOrientation;
    Bound = other.Bound;
    Printing = other.Printing;
    PaperRotated = other.PaperRotated;
    // The job of the other printer stays its own.
    PrintDC.reset();
    Banding = false;
    CurrentPage = 0;
    CurrentPrintout = nullptr;
    PrintParent = nullptr;
    PrintSetup = false;
    return *this;
}

bool TLumoPrinter::Bind(const char* deviceName)
{
    TPrinterEntry entry;
    std::shared_ptr<TPrinterDriver> driver;
    if (!FindPrinterEntry(deviceName, &entry) && !FindSpoolerPrinter(deviceName, &entry, &driver))
        return false;
    if (!driver)
        FindSpoolerPrinter(entry.Name.c_str(), nullptr, &driver);
    DeviceName = entry.Name;
    DriverName = entry.Driver;
    PortName = entry.Port;
    Data.DeviceName = entry.Name;
    Data.DriverName = entry.Driver;
    Data.OutputName = entry.Port;
    // A device mode made for another device does not serve this one: the
    // printer's own takes its place (a fresh one when its driver gives none).
    const DEVMODE& dm = GetDevMode();
    if (strncmp(reinterpret_cast<const char*>(dm.dmDeviceName), DeviceName.c_str(), CCHDEVICENAME - 1) != 0) {
        TDevModeBuffer own;
        if (!driver || !driver->GetDevMode(entry, own))
            own = TDevModeBuffer(DeviceName.c_str());
        Data.SetDevMode(own);
    }
    SetLumoDriver(IsLumoDriverDevMode(&GetDevMode(), Data.GetDevModeBuffer().Size()));
    Bound = true;
    return true;
}

HGLOBAL TLumoPrinter::CopyDevModeBlock() const
{
    const TDevModeBuffer& dm = Data.GetDevModeBuffer();
    if (dm.Empty())
        return nullptr;
    const size_t size = DevModeTotalSize(dm.Get());
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!block)
        return nullptr;
    void* p = GlobalLock(block);
    if (!p) {
        GlobalFree(block);
        return nullptr;
    }
    std::memcpy(p, dm.Bytes(), std::min(size, dm.Size()));
    GlobalUnlock(block);
    return block;
}

void TLumoPrinter::SetDevMode(const TDevModeBuffer& devMode)
{
    if (devMode.Size() >= sizeof(DEVMODE))
        Data.SetDevMode(devMode);
}

const DEVMODE& TLumoPrinter::GetDevMode() const
{
    const TDevModeBuffer& dm = Data.GetDevModeBuffer();
    return dm.Empty() ? *FreshDevMode().Get() : *dm.Get();
}

// ---------------------------------------------------------------- binding
void TLumoPrinter::SetPrinter(const char* driver, const char* device, const char* port)
{
    TLumoBasePrinter::SetPrinter(driver, device, port);
    DeviceName = Data.DeviceName;
    PortName = Data.OutputName;
    TPrinterEntry entry;
    DriverName = FindSpoolerPrinter(device, &entry, nullptr) ? entry.Driver : std::string(driver ? driver : "");
}

void TLumoPrinter::SelectPrinterByName(const char* printerName)
{
    std::string driver, port;
    if (!GetPrinterDriverAndPort(printerName, driver, port))
        throw TXOwl(1012);
    const TCXPrinterInfo* entry = FindPrinterInfo(printerName);
    SetPrinter(driver.c_str(), entry ? entry->Name.c_str() : printerName, port.c_str());
    Data.Error = 0;
    if (HGLOBAL dm = GetPrinterDevMode(printerName)) {
        if (const auto* p = static_cast<const DEVMODE*>(GlobalLock(dm))) {
            Data.SetDevMode(p, GlobalSize(dm));
            GlobalUnlock(dm);
        }
    }
    Bound = !Data.GetDevModeBuffer().Empty();
    SetLumoDriver(Bound && IsLumoDriverDevMode(&GetDevMode(), Data.GetDevModeBuffer().Size()));
}

void TLumoPrinter::SelectDefaultPrinter()
{
    char name[128];
    GetDefaultPrinterName(name, sizeof name);
    SelectPrinterByName(name);
}

bool TLumoPrinter::IsPrinterGood(const char* driver, const char* device, const char* port)
{
    SetPrinter(driver, device, port);
    return !Data.GetDevModeBuffer().Empty();
}

int TLumoPrinter::ExecPrintSetupDialog(TWindow* parent)
{
    Data.Flags &= ~DWORD(0x100 | 0x400);
    Data.Flags |= PD_PRINTSETUP;
    PrintSetup = true;
    const int result = ExecPrintDialog(parent);
    PrintSetup = false;
    if (result == IDOK) {
        // The names the printer is bound under follow the printer chosen.
        DeviceName = Data.DeviceName;
        PortName = Data.OutputName;
        TPrinterEntry entry;
        DriverName = FindSpoolerPrinter(DeviceName.c_str(), &entry, nullptr) ? entry.Driver : Data.DriverName;
    }
    return result;
}

// ---------------------------------------------------------------- paper
SIZE TLumoPrinter::GetPaperSize() const
{
    const DEVMODE& dm = GetDevMode();
    int width = dm.dmPaperWidth, length = dm.dmPaperLength;
    const int id = dm.dmPaperSize == 0 ? 1 : dm.dmPaperSize;
    if (id >= 1 && id <= 41)
        StandardPaperSize(id, width, length);
    if (dm.dmOrientation == DMORIENT_LANDSCAPE && !IgnoreOrientation)
        std::swap(width, length);
    return SIZE{width, length};
}

void TLumoPrinter::ApplyPageSetup(const DEVMODE* requested, bool compatibilityMerge)
{
    if (!requested)
        return;
    TDevModeBuffer request;
    if (!request.Assign(requested, DevModeTotalSize(requested)))
        return;
    DEVMODE* req = request.Get();
    if (compatibilityMerge && req->dmDriverVersion != 0x400)
        req->dmDriverVersion = 0x400;
    Epson->SetCustomLayoutSize(Data.DeviceName.c_str(), req->dmPaperWidth, req->dmPaperLength);

    HPRINTER handle = nullptr;
    PRINTER_DEFAULTS all;
    all.DesiredAccess = PRINTER_ALL_ACCESS;
    if (!OpenPrinter(Data.DeviceName.c_str(), &handle, &all))
        throw TXOwl(1012);
    const LONG size = DocumentProperties(nullptr, handle, Data.DeviceName.c_str(), nullptr, nullptr, 0);
    if (size <= 0) {
        ClosePrinter(handle);
        throw TXOwl(1507);
    }
    std::vector<BYTE> block(size_t(size), 0);
    const LONG merged = DocumentProperties(nullptr, handle, Data.DeviceName.c_str(),
                                           reinterpret_cast<DEVMODE*>(block.data()), req,
                                           DM_IN_BUFFER | DM_OUT_BUFFER, request.Size());
    ClosePrinter(handle);
    TDevModeBuffer result;
    if (merged != DOCPROP_OK || !result.Assign(block.data(), block.size()))
        return;   // the driver refused: the printer keeps its device mode
    DEVMODE* out = result.Get();

    const TCXPrinterInfo* entry = FindPrinterInfo(Data.DeviceName.c_str());
    const bool epson = entry && entry->IsEpson;
    auto takePaper = [&](DEVMODE* target) {
        target->dmOrientation = req->dmOrientation;
        if (req->dmPaperSize != target->dmPaperSize &&
            Epson->IsPaperSupported(Data.DeviceName.c_str(), req->dmPaperSize)) {
            target->dmPaperSize = req->dmPaperSize;
            target->dmPaperLength = req->dmPaperLength;
            target->dmPaperWidth = req->dmPaperWidth;
        }
    };
    if (epson && std::strncmp(reinterpret_cast<const char*>(out->dmDeviceName),
                              reinterpret_cast<const char*>(req->dmDeviceName), CCHDEVICENAME) != 0) {
        HGLOBAL own = GetPrinterDevMode(Data.DeviceName.c_str());
        if (!own)
            return;
        TDevModeBuffer listMode;
        if (const auto* p = static_cast<const DEVMODE*>(GlobalLock(own))) {
            listMode.Assign(p, GlobalSize(own));
            GlobalUnlock(own);
        }
        if (listMode.Empty())
            return;
        Epson->ApplyCustomLayoutToDevMode(Data.DeviceName.c_str(), listMode.Get());
        takePaper(listMode.Get());
        Data.SetDevMode(listMode);
        return;
    }
    if (epson)
        takePaper(out);
    Data.SetDevMode(result);
}

bool TLumoPrinter::HasLargePaperIds()
{
    const DEVMODE& dm = GetDevMode();
    if (dm.dmPaperSize > 255)
        return true;
    const char* device = Data.DeviceName.c_str();
    const char* output = Data.OutputName.c_str();
    const int papers = DeviceCapabilities(device, output, DC_PAPERS, nullptr, &dm);
    const int names = DeviceCapabilities(device, output, DC_PAPERNAMES, nullptr, &dm);
    const int n = std::min(papers, names);
    if (n < 1)
        return false;   // the list is the device mode's own id, checked above
    std::vector<char> ids(size_t(std::max(papers, n)) * 2, 0);
    const int got = DeviceCapabilities(device, output, DC_PAPERS, ids.data(), &dm);
    for (int i = 0; i < std::min(got, n); ++i)
        if (ReadLE16(ids.data() + 2 * i) > 255)
            return true;
    return false;
}

// ---------------------------------------------------------------- the print loop
namespace {

// The abort window's text for a page: the number goes into the text's
// "%d"; the text is never used as a printf format, whatever the language
// module holds.
std::string AbortPageText(int page)
{
    std::string text;
    if (LoadStringById(nullptr, AbortPageString, text) <= 0)
        text = "Page %d";
    const size_t at = text.find("%d");
    if (at != std::string::npos)
        text.replace(at, 2, std::to_string(page));
    else
        text += " " + std::to_string(page);
    return text;
}

// A job running with an abort window, as its context's abort procedure
// sees it: the page being printed and the further copies of it that the
// device made so far.
struct TJobWindow {
    const TLumoPrinter* Printer = nullptr;
    TPrintAbortWindow* Window = nullptr;
    int Page = 0;
    int Copies = 0;
};

std::map<HDC, TJobWindow>& JobWindows()
{
    static std::map<HDC, TJobWindow> jobs;
    return jobs;
}

// The abort procedure of a job with an abort window: the device asks it
// before each further copy of a page it makes itself. Each copy shows as
// the next page, the window takes its paints and clicks, and a Cancel
// stops the job.
BOOL JobAbortProc(HDC dc, int)
{
    const auto it = JobWindows().find(dc);
    if (it == JobWindows().end())
        return TRUE;
    TJobWindow& job = it->second;
    if (!job.Printer->IsAborted()) {
        ++job.Copies;
        job.Window->SetPageText(AbortPageText(job.Page + job.Copies));
        job.Window->Pump(false);
    }
    return job.Printer->IsAborted() ? FALSE : TRUE;
}

} // namespace

bool TLumoPrinter::StartPrint(HWND owner, TPrintout* printout, bool showAbortWindow)
{
    TWindow* parent = WindowOfHandle(owner);
    Error = 1;
    Abort = false;
    DeviceFailure.clear();
    PrintDC = std::make_unique<TLumoPrintDC>(Data.DriverName.c_str(), Data.DeviceName.c_str(),
                                             Data.OutputName.c_str(), Data.GetDevMode());
    if (!PrintDC->GetHDC()) {
        PrintDC.reset();
        throw TXOwl(32742);
    }
    CurrentPrintout = printout;
    PrintParent = parent;
    SetPageSizes(*PrintDC);
    if (printout)
        printout->SetPrintParams(PrintDC.get(), GetPaperSize());
    if (showAbortWindow && printout)
        AbortWindow = CreateAbortWindow(parent, *printout);
    if (AbortWindow) {
        JobWindows()[PrintDC->GetHDC()] = TJobWindow{this, AbortWindow, 0, 0};
        SetAbortProc(PrintDC->GetHDC(), &JobAbortProc);
    }
    EnableWindowInput(parent, false);
    Banding = printout && printout->WantBanding() && (PrintDC->GetDeviceCaps(RASTERCAPS) & RC_BANDING);
    if (Banding)
        UseBandInfo = PrintDC->QueryEscSupport(BANDINFO) != 0;
    else
        BandRect = RECT{0, 0, PageSize.cx, PageSize.cy};
    Data.Copies = 1;
    if (!(Data.Flags & PD_COLLATE))
        PrintDC->SetCopyCount(1);
    CurrentPage = 0;
    return true;
}

bool TLumoPrinter::PrintPages()
{
    if (!PrintDC || !CurrentPrintout)
        return false;
    TPrintout& printout = *CurrentPrintout;
    if (CurrentPage == 0) {
        CurrentPage = 1;
        printout.BeginPrinting();
        if (Abort) {
            printout.EndPrinting();
            return false;
        }
        BandingFlags = PF_BOTH;
        Error = PrintDC->StartDoc(printout.GetTitle().c_str(), OutputFile.empty() ? nullptr : OutputFile.c_str());
        if (Error <= 0)
            NoteDeviceFailure(*PrintDC);
        printout.BeginDocument(1, 0x7FFFFFFF, BandingFlags);
    }
    // A job the user cancelled prints no further page.
    while (Error > 0 && !Abort) {
        if (!printout.HasPage(CurrentPage))
            break;
        if (AbortWindow) {
            if (const auto job = JobWindows().find(PrintDC->GetHDC()); job != JobWindows().end())
                job->second = TJobWindow{this, AbortWindow, CurrentPage, 0};
            ShowAbortPage(AbortPageText(CurrentPage).c_str());
        }
        // The announcing call: the printout may set the page's copies, and
        // 0 copies ends the loop.
        PageCopies = 1;
        RECT announce{-2, -2, -2, -2};
        printout.PrintPage(CurrentPage, announce, BandingFlags);
        if (PageCopies == 0)
            break;
        // The copies announced stay in force; the printout may change them
        // again while it prints the page.
        if (Banding) {
            PrintDC->StartPage();
            FirstBand = true;
            Error = PrintDC->NextBand(BandRect);
        } else {
            Error = PrintDC->StartPage();
        }
        while (Error > 0 && BandRect.right > BandRect.left && BandRect.bottom > BandRect.top) {
            if (Banding) {
                CalcBandingFlags(*PrintDC);
                if (printout.WantForceAllBands() && (BandingFlags & PF_BOTH) == PF_GRAPHICS)
                    PrintDC->SetPixel(0, 0, 0x01000000);   // palette index 0
                PrintDC->DPtoLP(reinterpret_cast<POINT*>(&BandRect), 2);
            }
            RECT band = BandRect;
            printout.PrintPage(CurrentPage, band, BandingFlags);
            if (!Banding || Abort)
                break;
            Error = PrintDC->NextBand(BandRect);
        }
        if (PageCopies > 1)
            CurrentPage += PageCopies - 1;
        HDC userAbort = GetLPrinterUserAbortDC();
        if ((userAbort && userAbort == PrintDC->GetHDC()) || userAbort == reinterpret_cast<HDC>(intptr_t(-1))) {
            Abort = true;
            break;
        }
        if (Error > 0 && !Abort) {
            PrintDC->RestoreDC(-1);
            Error = PrintDC->EndPage();
            // A page that a Cancel stopped while the device made its copies
            // (the abort procedure answered FALSE) is the user's abort, no
            // printer error to report.
            if (Abort && Error <= 0)
                Error = 1;
        }
        if (Abort)
            break;
        ++CurrentPage;
    }
    return Error > 0 && !Abort;
}

bool TLumoPrinter::EndPrint()
{
    if (PrintDC) {
        // A job that ends in an error is aborted too: it never stays open
        // in the spooler.
        if (Abort || Error <= 0) {
            if (!Abort)
                NoteDeviceFailure(*PrintDC);
            PrintDC->AbortDoc();
        } else if (CurrentPage > 0) {
            // The job fails when the device cannot finish it (its output
            // not written, the queue refusing it): the device has left no
            // part of it behind. (A job that never printed a page has no
            // document to end.)
            Error = PrintDC->EndDoc();
            if (Error <= 0)
                NoteDeviceFailure(*PrintDC);
        }
    }
    if (CurrentPrintout) {
        CurrentPrintout->EndDocument();
        CurrentPrintout->EndPrinting();
    }
    EnableWindowInput(PrintParent, true);
    if (PrintDC && JobWindows().erase(PrintDC->GetHDC()))
        SetAbortProc(PrintDC->GetHDC(), nullptr);
    delete AbortWindow;
    AbortWindow = nullptr;
    if (PrintDC && GetLPrinterUserAbortDC() == PrintDC->GetHDC())
        SetLPrinterUserAbortDC(nullptr);
    PrintDC.reset();
    DocName.clear();
    if ((Error & 0x4000) && CurrentPrintout)
        ReportError(PrintParent, *CurrentPrintout);
    CurrentPrintout = nullptr;
    return Error > 0;
}

bool HasNoUpperCaseLetter(const char* text)
{
    if (!text)
        return true;
    for (const char* p = text; *p; ++p)
        if (std::isupper(static_cast<unsigned char>(*p)))
            return false;
    return true;
}

bool StringNotEqual(const char* a, const char* b)
{
    return std::strcmp(a ? a : "", b ? b : "") != 0;
}
