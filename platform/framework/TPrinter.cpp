#include "platform/framework/TPrinter.h"

#include "platform/framework/TControl.h"
#include "platform/framework/TDialog.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/printing/Spooler.h"
#include "platform/win/shell/MessageBox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QByteArrayView>
#include <QThread>

#include <algorithm>
#include <cstring>

// ---------------------------------------------------------------- TPrinter
namespace {

// A printout's title is its document's file name and a printer's name may be
// a print queue's: both come as UTF-8, a job name given by a command file
// may come in the ANSI code page.
std::u16string Shown(const std::string& text)
{
    return QByteArrayView(text.data(), qsizetype(text.size())).isValidUtf8() ? Utf8ToWide(text) : AnsiToWide(text);
}

// The window of a running job: what is printed, on which printer, the page
// being printed (item 104), and a Cancel that stops the job.
class TAbortDialog : public TDialog {
public:
    TAbortDialog(TWindow* parent, TPrinter& printer, const std::string& title, const std::string& device)
        : TDialog(parent, 0, "Printing"), Printer(printer)
    {
        (new TStatic(this, -1, ""))->SetWindowTextW(u"Printing \"" + Shown(title) + u"\"");
        (new TStatic(this, -1, ""))->SetWindowTextW(u"on " + Shown(device));
        new TStatic(this, TPrinter::AbortPageItem, "");
        Cancel = new TButton(this, IDCANCEL, "Cancel", 0, 0, 0, 0, true);
    }
    // Cancel (the button, Escape, the window's close box) stops the job;
    // the window stays until the job has ended.
    void EndDialog(int) override
    {
        Printer.SetAbort();
        if (Cancel && Cancel->IsWindow())
            Cancel->EnableWindow(false);
        if (TWindow* page = ChildWithId(TPrinter::AbortPageItem))
            page->SetWindowText("Cancelling...");
    }

private:
    TPrinter& Printer;
    TButton* Cancel = nullptr;
};

// Widgets can be made: a widget application, asked from its thread.
bool CanMakeWindows()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

} // namespace

TPrinter::TPrinter(TApplication* app) : Application(app) {}

TPrinter::~TPrinter() = default;

TPrinter::TPrinter(const TPrinter& other)
{
    *this = other;
}

TPrinter& TPrinter::operator=(const TPrinter& other)
{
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
    Data.Flags |= PD_PRINTSETUP;
    ExecPrintDialog(parent);
    Data.Flags &= ~PD_PRINTSETUP;
}

void TPrinter::SetPrinter(const char* driver, const char* device, const char* port)
{
    Data.DriverName = driver ? driver : "";
    Data.DeviceName = device ? device : "";
    Data.OutputName = port ? port : "";
    Data.SetDevMode(nullptr);
    HPRINTER handle = nullptr;
    if (!OpenPrinter(device, &handle, nullptr))
        return;
    const LONG size = DocumentProperties(nullptr, handle, device, nullptr, nullptr, 0);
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
    TPrintDialog::TData data;
    data.Flags = Data.Flags;
    data.Copies = Data.Copies;
    data.SetDevNames(Data.DriverName.c_str(), Data.DeviceName.c_str(), Data.OutputName.c_str());
    data.SetDevMode(Data.GetDevMode());
    const int result = TPrintDialog(parent, data).Execute();
    if (result == IDOK) {
        Data.Flags = data.Flags;
        Data.Copies = data.Copies;
        Data.DriverName = data.GetDriverName();
        Data.DeviceName = data.GetDeviceName();
        Data.OutputName = data.GetOutputName();
        Data.SetDevMode(data.GetDevMode(), data.GetDevModeSize());
    }
    return result;
}

int TPrinter::ExecPageSetupDialog(TWindow*)
{
    return IDOK;
}

TWindow* TPrinter::CreateAbortWindow(TWindow* parent, TPrintout& printout)
{
    // A silent run shows no window.
    if (!CanMakeWindows() || MessageBoxesSuppressed())
        return nullptr;
    auto* window = new TAbortDialog(parent, *this, printout.GetTitle(), Data.DeviceName);
    window->Attr.Style &= ~WS_VISIBLE;
    if (!window->Create()) {
        delete window;
        return nullptr;
    }
    // It keeps the user's input to itself while the job runs (the other
    // windows must not change the label being printed), and opens over its
    // owner's window.
    QWidget* w = window->GetWidget();
    w->setWindowModality(Qt::ApplicationModal);
    w->adjustSize();
    QWidget* owner = w->parentWidget() ? w->parentWidget()->window() : QApplication::activeWindow();
    if (owner == w || (owner && !owner->isVisible()))
        owner = nullptr;
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    w->move(DialogPlace(w->size(), owner ? DialogOwnerRect(*owner) : area, area));
    w->show();
    w->raise();
    LastPump = 0;
    PumpAbortWindow(true);
    return window;
}

void TPrinter::PumpAbortWindow(bool now)
{
    if (!AbortWindow && !now)
        return;
    if (!CanMakeWindows())
        return;
    // Often enough to paint and to take a click, seldom enough to cost
    // nothing beside the pages.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    const qint64 at = clock.elapsed();
    if (!now && at - LastPump < 40)
        return;
    LastPump = at;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void TPrinter::ShowAbortPage(const char* text)
{
    if (!AbortWindow)
        return;
    if (TWindow* item = AbortWindow->ChildWithId(AbortPageItem); item && !Abort)
        item->SetWindowText(text);
    PumpAbortWindow();
}

void TPrinter::SetPageSizes(const TPrintDC& dc)
{
    PageSize = SIZE{dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES)};
    PageSizeTenthMm = SIZE{dc.GetDeviceCaps(HORZSIZE) * 10, dc.GetDeviceCaps(VERTSIZE) * 10};
}

void TPrinter::CalcBandingFlags(TPrintDC&)
{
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
    std::string reason = dc.FailureReason();
    if (!reason.empty())
        DeviceFailure = std::move(reason);
}

void TPrinter::ReportError(TWindow* parent, TPrintout& printout)
{
    if (!(Error & 0x4000))
        return;
    Error &= ~0x4000;
    const std::u16string text = Utf8ToWide(ErrorMessage(printout));
    MessageBoxW(parent ? parent->GetHandle() : nullptr, text.c_str(), u"Printer error", MB_OK | MB_ICONSTOP);
}

bool TPrinter::Print(TWindow* parent, TPrintout& printout, bool prompt, TDCFactory factory)
{
    if (prompt && ExecPrintDialog(parent) != IDOK)
        return false;
    Error = 1;
    Abort = false;
    DeviceFailure.clear();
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
        printout.BeginDocument(1, 0x7FFFFFFF, PF_BOTH);
        for (int page = 1; Error > 0 && !Abort && printout.HasPage(page); ++page) {
            Error = dc->StartPage();
            if (Error <= 0)
                break;
            RECT rect{0, 0, PageSize.cx, PageSize.cy};
            printout.PrintPage(page, rect, PF_BOTH);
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
            dc->AbortDoc();
        }
        printout.EndDocument();
    } else {
        NoteDeviceFailure(*dc);
    }
    printout.EndPrinting();
    ReportError(parent, printout);
    return Error > 0 && !Abort;
}
