// The print dialog and its print-setup form: the installed printers, the
// chosen printer's papers and orientation, and its driver's properties; and
// the printer's windows (TPrinterWindows): the dialog and the abort window
// of a running job.
#include "platform/framework/TCommonDialogs.h"

#include "platform/framework/TControl.h"
#include "platform/framework/TEdit.h"
#include "platform/framework/TListBox.h"
#include "platform/framework/PrintTarget.h"
#include "platform/framework/TPrinter.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/printing/Spooler.h"
#include "platform/win/shell/MessageBox.h"

#include <QApplication>
#include <QByteArrayView>
#include <QElapsedTimer>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// ---------------------------------------------------------------- data

void TPrintDialog::TData::SetDevNames(const char* driver, const char* device, const char* output)
{
    Driver = driver ? driver : "";
    Device = device ? device : "";
    Output = output ? output : "";
}

void TPrintDialog::TData::SetDevMode(const DEVMODE* devMode)
{
    DevMode.clear();
    if (!devMode || devMode->dmSize < offsetof(DEVMODE, dmFields))
        return;
    const size_t size = size_t(devMode->dmSize) + devMode->dmDriverExtra;
    const auto* bytes = reinterpret_cast<const unsigned char*>(devMode);
    DevMode.assign(bytes, bytes + size);
    // Room for a whole structure even when the given one was shorter.
    if (DevMode.size() < sizeof(DEVMODE))
        DevMode.resize(sizeof(DEVMODE), 0);
}

const DEVMODE* TPrintDialog::TData::GetDevMode() const
{
    return DevMode.empty() ? nullptr : reinterpret_cast<const DEVMODE*>(DevMode.data());
}

DEVMODE* TPrintDialog::TData::GetDevMode()
{
    return DevMode.empty() ? nullptr : reinterpret_cast<DEVMODE*>(DevMode.data());
}

// ---------------------------------------------------------------- papers

namespace {

// Within a millimetre.
bool SameLength(int a, int b)
{
    return std::abs(a - b) <= 10;
}

// The printer's device mode with the settings of in merged by its driver;
// empty when the printer cannot be opened or its driver refuses.
TDevModeBuffer MergedDevMode(const std::string& device, const TDevModeBuffer& in)
{
    HPRINTER handle = nullptr;
    if (!OpenPrinter(device.c_str(), &handle, nullptr))
        return {};
    TDevModeBuffer result;
    const LONG size = DocumentProperties(nullptr, handle, device.c_str(), nullptr, nullptr, 0);
    if (size >= LONG(sizeof(DEVMODE))) {
        std::vector<BYTE> out(size_t(size), 0);
        const DWORD mode = in.Empty() ? DM_OUT_BUFFER : DM_IN_BUFFER | DM_OUT_BUFFER;
        if (DocumentProperties(nullptr, handle, device.c_str(), reinterpret_cast<DEVMODE*>(out.data()), in.Get(),
                               mode, in.Size()) == DOCPROP_OK)
            result.Assign(out.data(), out.size());
    }
    ClosePrinter(handle);
    return result;
}

} // namespace

std::vector<TPrintDialog::TPaper> TPrintDialog::ReadPapers(const std::string& device, const std::string& port,
                                                          const DEVMODE* devMode)
{
    std::vector<TPaper> papers;
    const int ids = DeviceCapabilities(device.c_str(), port.c_str(), DC_PAPERS, nullptr, devMode);
    const int names = DeviceCapabilities(device.c_str(), port.c_str(), DC_PAPERNAMES, nullptr, devMode);
    const int sizes = DeviceCapabilities(device.c_str(), port.c_str(), DC_PAPERSIZE, nullptr, devMode);
    const int n = std::min({ids, names, sizes});
    if (n < 1)
        return papers;
    std::vector<char> idBytes(size_t(ids) * 2 + 2, 0), nameBytes(size_t(names) * 64 + 64, 0),
        sizeBytes(size_t(sizes) * 8 + 8, 0);
    const int gotIds = DeviceCapabilities(device.c_str(), port.c_str(), DC_PAPERS, idBytes.data(), devMode);
    const int gotNames = DeviceCapabilities(device.c_str(), port.c_str(), DC_PAPERNAMES, nameBytes.data(), devMode);
    const int gotSizes = DeviceCapabilities(device.c_str(), port.c_str(), DC_PAPERSIZE, sizeBytes.data(), devMode);
    const int count = std::min({n, gotIds, gotNames, gotSizes});
    for (int i = 0; i < count; ++i) {
        TPaper paper;
        paper.Id = ReadLE16(idBytes.data() + 2 * i);
        const char* name = nameBytes.data() + 64 * i;
        paper.Name.assign(name, strnlen(name, 64));
        paper.Width = int(ReadLE32(sizeBytes.data() + 8 * i));
        paper.Length = int(ReadLE32(sizeBytes.data() + 8 * i + 4));
        if (paper.Name.empty())
            paper.Name = std::to_string(paper.Width / 10) + " x " + std::to_string(paper.Length / 10) + " mm";
        papers.push_back(std::move(paper));
    }
    return papers;
}

int TPrintDialog::FindPaper(const std::vector<TPaper>& papers, const DEVMODE& dm, const std::string& device,
                            const std::string& port)
{
    const int id = dm.dmPaperSize;
    // The same paper: its id and its size.
    for (size_t i = 0; i < papers.size(); ++i)
        if (papers[i].Id == id && SameLength(papers[i].Width, dm.dmPaperWidth) &&
            SameLength(papers[i].Length, dm.dmPaperLength))
            return int(i);
    // A standard paper by its id.
    if (id > 0 && id != DMPAPER_USER)
        for (size_t i = 0; i < papers.size(); ++i)
            if (papers[i].Id == id)
                return int(i);
    // A size of the user's: the printer's user-defined paper, when the size
    // lies within the printer's extents.
    if (id == DMPAPER_USER && dm.dmPaperWidth > 0 && dm.dmPaperLength > 0) {
        const int least = DeviceCapabilities(device.c_str(), port.c_str(), DC_MINEXTENT, nullptr, &dm);
        const int most = DeviceCapabilities(device.c_str(), port.c_str(), DC_MAXEXTENT, nullptr, &dm);
        const bool within = least > 0 && most > 0 && dm.dmPaperWidth >= LOWORD(DWORD(least)) &&
                            dm.dmPaperLength >= HIWORD(DWORD(least)) && dm.dmPaperWidth <= LOWORD(DWORD(most)) &&
                            dm.dmPaperLength <= HIWORD(DWORD(most));
        if (within)
            for (size_t i = 0; i < papers.size(); ++i)
                if (papers[i].Id == DMPAPER_USER)
                    return int(i);
    }
    return -1;
}

// ---------------------------------------------------------------- the dialog

// An installed printer of the list, with the settings it would print with.
struct TPrintDialog::TChoice {
    std::string Name;
    std::string Driver;
    std::string Port;
    TDevModeBuffer Own;       // the printer's own settings (its driver's)
    TDevModeBuffer DevMode;   // the settings made for it in this dialog
    bool Ready = false;       // DevMode is made
};

DEFINE_RESPONSE_TABLE1(TPrintDialog, TCommonDialog)
    EV_CHILD_NOTIFY(TPrintDialog::IdPrinters, LBN_SELCHANGE, EvPrinterChange),
    EV_COMMAND(TPrintDialog::IdProperties, CmProperties),
    EV_COMMAND(IDHELP, CmHelp),
END_RESPONSE_TABLE;

namespace {

// The help topic of the print-setup form; 0: none.
int SetupHelpContext = 0;

} // namespace

TPrintDialog::TPrintDialog(TWindow* parent, TData& data, const char* title)
    : TCommonDialog(parent, title), Data(data)
{
    if (Title.empty())
        SetCaption((Data.Flags & PD_PRINTSETUP) ? "Printer Setup" : "Print");
    new TStatic(this, -1, "Printer:");
    List = new TListBox(this, IdPrinters);
    Info = new TStatic(this, IdPrinterInfo, "");
    new TStatic(this, -1, "Paper:");
    Paper = new TComboBox(this, IdPaper);
    new TStatic(this, -1, "Orientation:");
    Orientation = new TComboBox(this, IdOrientation);
    if (!(Data.Flags & PD_PRINTSETUP)) {
        new TStatic(this, -1, "Copies:");
        CopiesEdit = new TEdit(this, IdCopies, 5);
    }
    Properties = new TButton(this, IdProperties, "Properties...");
    new TButton(this, IDOK, "OK", 0, 0, 0, 0, true);
    new TButton(this, IDCANCEL, "Cancel");
    if ((Data.Flags & PD_PRINTSETUP) && SetupHelpContext > 0) {
        SetHelpContext(SetupHelpContext);
        new TButton(this, IDHELP, "Help");
    }
}

void TPrintDialog::SetSetupHelpContext(int topic)
{
    SetupHelpContext = topic;
}

TPrintDialog::~TPrintDialog() = default;

int TPrintDialog::Execute()
{
    if (HasHook())
        return TCommonDialog::Execute();
    // A silent run shows no dialog: nothing is chosen.
    if (MessageBoxesSuppressed())
        return IDCANCEL;
    return TDialog::Execute() == IDOK ? IDOK : IDCANCEL;
}

int TPrintDialog::DoExecute()
{
    return TDialog::Execute();
}

void TPrintDialog::SetupWindow()
{
    TCommonDialog::SetupWindow();
    Orientation->AddString("Portrait");
    Orientation->AddString("Landscape");
    if (CopiesEdit)
        CopiesEdit->SetText(std::to_string(std::max(1, Data.Copies)));

    // Every installed printer; the data's carries the data's settings.
    Printers.clear();
    int selected = -1;
    TDevModeBuffer given;
    if (const DEVMODE* dm = Data.GetDevMode())
        given.Assign(dm, std::min(Data.GetDevModeSize(), DevModeTotalSize(dm)));
    for (TSpoolerPrinter& printer : EnumPrinters()) {
        TChoice choice;
        choice.Name = printer.Name;
        choice.Driver = printer.DriverName;
        choice.Port = printer.Port;
        choice.Own = std::move(printer.DevMode);
        if (selected < 0 && strcasecmp(choice.Name.c_str(), Data.GetDeviceName()) == 0) {
            selected = int(Printers.size());
            if (!given.Empty()) {
                choice.DevMode = given;
                choice.Ready = true;
            }
        }
        List->AddString(choice.Name.c_str());
        Printers.push_back(std::move(choice));
    }
    if (selected >= 0)
        List->SetSelIndex(selected);
    ShowPrinter(selected);
}

void TPrintDialog::EvPrinterChange()
{
    const int index = List->GetSelIndex();
    if (index == Current)
        return;
    TakeControls();
    ShowPrinter(index);
}

void TPrintDialog::ShowPrinter(int index)
{
    Current = index;
    Paper->ClearList();
    Papers.clear();
    ShownPaper = -1;
    if (index < 0 || index >= int(Printers.size())) {
        Info->SetText("");
        Properties->EnableWindow(false);
        return;
    }
    TChoice& choice = Printers[size_t(index)];
    if (!choice.Ready) {
        // The settings of the printer chosen before carry over; the driver
        // keeps what it can honour of them.
        TDevModeBuffer from;
        for (const TChoice& other : Printers)
            if (other.Ready && strcasecmp(other.Name.c_str(), Data.GetDeviceName()) == 0)
                from = other.DevMode;
        if (from.Empty() && Data.GetDevMode())
            from.Assign(Data.GetDevMode(), std::min(Data.GetDevModeSize(), DevModeTotalSize(Data.GetDevMode())));
        choice.DevMode = MergedDevMode(choice.Name, from);
        if (choice.DevMode.Empty())
            choice.DevMode = choice.Own;
        choice.Ready = true;
        // A paper the printer does not offer gives way to the printer's own.
        DEVMODE* dm = choice.DevMode.Get();
        const DEVMODE* own = choice.Own.Get();
        if (dm && own &&
            FindPaper(ReadPapers(choice.Name, choice.Port, dm), *dm, choice.Name, choice.Port) < 0) {
            dm->dmPaperSize = own->dmPaperSize;
            dm->dmPaperWidth = own->dmPaperWidth;
            dm->dmPaperLength = own->dmPaperLength;
            dm->dmFields |= DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
        }
    }
    std::string info = choice.Driver;
    if (!choice.Port.empty())
        info += (info.empty() ? "" : " on ") + choice.Port;
    if (choice.DevMode.Empty())
        info += info.empty() ? "Not ready: its driver is not installed." : " (not ready: its driver is not installed)";
    Info->SetText(info.c_str());
    Properties->EnableWindow(!choice.DevMode.Empty());
    const DEVMODE* dm = choice.DevMode.Get();
    if (!dm) {
        Orientation->SetSelIndex(-1);
        return;
    }
    Papers = ReadPapers(choice.Name, choice.Port, dm);
    for (const TPaper& paper : Papers)
        Paper->AddString(paper.Name.c_str());
    ShownPaper = FindPaper(Papers, *dm, choice.Name, choice.Port);
    Paper->SetSelIndex(ShownPaper);
    Orientation->SetSelIndex(dm->dmOrientation == DMORIENT_LANDSCAPE ? 1 : 0);
}

void TPrintDialog::TakeControls()
{
    if (Current < 0 || Current >= int(Printers.size()))
        return;
    DEVMODE* dm = Printers[size_t(Current)].DevMode.Get();
    if (!dm)
        return;
    // A paper the user picked takes its id and size; the one shown at first
    // stays as the settings hold it.
    const int paper = Paper->GetSelIndex();
    if (paper >= 0 && paper != ShownPaper && paper < int(Papers.size())) {
        dm->dmPaperSize = short(Papers[size_t(paper)].Id);
        if (Papers[size_t(paper)].Width > 0 && Papers[size_t(paper)].Length > 0) {
            dm->dmPaperWidth = short(std::min(Papers[size_t(paper)].Width, 32767));
            dm->dmPaperLength = short(std::min(Papers[size_t(paper)].Length, 32767));
        }
        dm->dmFields |= DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
        ShownPaper = paper;
    }
    const int orientation = Orientation->GetSelIndex();
    if (orientation >= 0) {
        dm->dmOrientation = orientation == 1 ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
        dm->dmFields |= DM_ORIENTATION;
    }
}

void TPrintDialog::CmProperties()
{
    if (Current < 0 || Current >= int(Printers.size()))
        return;
    TakeControls();
    TChoice& choice = Printers[size_t(Current)];
    if (choice.DevMode.Empty())
        return;
    HPRINTER handle = nullptr;
    if (!OpenPrinter(choice.Name.c_str(), &handle, nullptr))
        return;
    const LONG size = DocumentProperties(nullptr, handle, choice.Name.c_str(), nullptr, nullptr, 0);
    if (size >= LONG(sizeof(DEVMODE))) {
        std::vector<BYTE> out(size_t(size), 0);
        // The driver's own properties dialog, on the settings shown here.
        if (DocumentProperties(GetHandle(), handle, choice.Name.c_str(), reinterpret_cast<DEVMODE*>(out.data()),
                               choice.DevMode.Get(), DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER,
                               choice.DevMode.Size()) == DOCPROP_OK) {
            TDevModeBuffer taken;
            if (taken.Assign(out.data(), out.size()))
                choice.DevMode = std::move(taken);
        }
    }
    ClosePrinter(handle);
    ShowPrinter(Current);
}

bool TPrintDialog::CanClose()
{
    int copies = 1;
    if (CopiesEdit) {
        const std::string text = CopiesEdit->GetText();
        char* end = nullptr;
        const long value = std::strtol(text.c_str(), &end, 10);
        if (text.empty() || *end != '\0' || value < 1 || value > 9999) {
            ::MessageBox(GetHandle(), "Enter a number of copies from 1 to 9999.", GetCaption().c_str(),
                         MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        copies = int(value);
    }
    if (!TCommonDialog::CanClose())
        return false;
    TakeControls();
    // Without a printer chosen the data stays as it was.
    if (Current >= 0 && Current < int(Printers.size())) {
        const TChoice& choice = Printers[size_t(Current)];
        Data.SetDevNames(choice.Driver.c_str(), choice.Name.c_str(), choice.Port.c_str());
        Data.SetDevMode(choice.DevMode.Get());
    }
    if (CopiesEdit)
        Data.Copies = copies;
    return true;
}

// ---------------------------------------------------------------- the printer's windows

namespace {

// A printout's title is its document's file name and a printer's name may be
// a print queue's: both come as UTF-8, a job name given by a command file
// may come in the ANSI code page.
std::u16string Shown(const std::string& text)
{
    return QByteArrayView(text.data(), qsizetype(text.size())).isValidUtf8() ? Utf8ToWide(text) : AnsiToWide(text);
}

// The window of a running job: what is printed, on which printer, the page
// being printed (item AbortPageItem), and a Cancel that stops the job.
class TAbortDialog : public TDialog {
public:
    TAbortDialog(TWindow* parent, TPrinter& printer, const std::string& title)
        : TDialog(parent, 0, "Printing"), Printer(printer)
    {
        (new TStatic(this, -1, ""))->SetWindowTextW(u"Printing \"" + Shown(title) + u"\"");
        // Where the pages go: the print file, else the printer.
        const std::string file = GetPrintTarget(printer);
        (new TStatic(this, -1, ""))
            ->SetWindowTextW(file.empty() ? u"on " + Shown(printer.GetSetup().DeviceName) : u"to \"" + Shown(file) + u"\"");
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

// The abort dialog as the printer sees it.
class TAbortWindow : public TPrintAbortWindow {
public:
    explicit TAbortWindow(TAbortDialog* dialog) : Dialog(dialog) {}
    ~TAbortWindow() override
    {
        Dialog->Destroy();
        delete Dialog;
    }
    void SetPageText(const std::string& text) override
    {
        if (TWindow* item = Dialog->ChildWithId(TPrinter::AbortPageItem))
            item->SetWindowText(text.c_str());
    }
    std::string GetPageText() const override
    {
        TWindow* item = Dialog->ChildWithId(TPrinter::AbortPageItem);
        return item ? item->GetWindowText() : std::string();
    }
    void Show(bool show) override
    {
        if (Dialog->IsWindow())
            Dialog->ShowWindow(show ? SW_SHOW : SW_HIDE);
    }
    void Pump(bool now) override
    {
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

private:
    TAbortDialog* Dialog;
    qint64 LastPump = 0;
};

TPrintAbortWindow* MakeAbortWindow(TWindow* parent, TPrinter& printer, TPrintout& printout)
{
    // A silent run shows no window.
    if (!CanMakeWindows() || MessageBoxesSuppressed())
        return nullptr;
    auto* dialog = new TAbortDialog(parent, printer, printout.GetTitle());
    dialog->Attr.Style &= ~WS_VISIBLE;
    if (!dialog->Create()) {
        delete dialog;
        return nullptr;
    }
    // It keeps the user's input to itself while the job runs (the other
    // windows must not change the label being printed), and opens over its
    // owner's window.
    QWidget* w = dialog->GetWidget();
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
    auto* window = new TAbortWindow(dialog);
    // Drawn whole before the first page: the window system shows the
    // window when it likes (a window manager frames it first), and the
    // pages must not go by before it is seen.
    QElapsedTimer waited;
    waited.start();
    while (!(w->windowHandle() && w->windowHandle()->isExposed()) && waited.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    w->repaint();
    window->Pump(true);
    return window;
}

int RunPrintDialog(TWindow* parent, TPrintDialogData& printer)
{
    TPrintDialog::TData data;
    data.Flags = printer.Flags;
    data.Copies = printer.Copies;
    data.SetDevNames(printer.DriverName.c_str(), printer.DeviceName.c_str(), printer.OutputName.c_str());
    data.SetDevMode(printer.GetDevMode());
    const int result = TPrintDialog(parent, data).Execute();
    if (result == IDOK) {
        printer.Flags = data.Flags;
        printer.Copies = data.Copies;
        printer.DriverName = data.GetDriverName();
        printer.DeviceName = data.GetDeviceName();
        printer.OutputName = data.GetOutputName();
        printer.SetDevMode(data.GetDevMode(), data.GetDevModeSize());
    }
    return result;
}

// Wherever this part is linked the printer's dialog and abort window take
// their place when the program starts; the applications also install them
// by name (InstallPrinterWindows), which links them into every program that
// has an application.
const bool Installed = (InstallPrinterWindows(), true);

} // namespace

void InstallPrinterWindows()
{
    TPrinterWindows windows;
    windows.PrintDialog = &RunPrintDialog;
    windows.AbortWindow = &MakeAbortWindow;
    windows.WindowOf = [](HWND handle) { return GetWindowPtr(handle); };
    windows.HandleOf = [](TWindow* window) { return window->GetHandle(); };
    windows.EnableInput = [](TWindow* window, bool enable) {
        if (window->IsWindow())
            window->EnableWindow(enable);
    };
    SetPrinterWindows(std::move(windows));
}
