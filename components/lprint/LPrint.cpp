#include "components/lprint/LPrint.h"

#include "platform/win/printing/Spooler.h"

#include <cstring>

namespace {

struct LibraryState {
    bool started = false;
    void* resourceModule = nullptr;
    std::string defaultName;
    TDevModeBuffer defaultDevMode;
    HDC userAbortDC = nullptr;
};

LibraryState& State()
{
    static LibraryState state;
    return state;
}

} // namespace

int InitLPrinter(void* resourceModule)
{
    State().started = true;
    State().resourceModule = resourceModule;
    return 0;
}

bool IsLPrinterStarted() { return State().started; }

void* GetLPrinterResourceModule() { return State().resourceModule; }

int LumoGetDefaultPrinter(char* buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    const std::string text = GetDefaultPrinterText();
    const size_t n = std::min(text.size(), size_t(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return int(n);
}

void SetLPrinterDefault(const char* name, const DEVMODE* devMode)
{
    State().defaultName = name ? name : "";
    State().defaultDevMode = TDevModeBuffer();
    if (devMode && !State().defaultName.empty())
        State().defaultDevMode.Assign(devMode, DevModeTotalSize(devMode));
}

const std::string& GetLPrinterDefaultName() { return State().defaultName; }

const TDevModeBuffer& GetLPrinterDefaultDevMode() { return State().defaultDevMode; }

HDC GetLPrinterUserAbortDC() { return State().userAbortDC; }

void SetLPrinterUserAbortDC(HDC dc) { State().userAbortDC = dc; }

void TLumoBasePrinter::ReportError(TWindow* parent, TPrintout& printout)
{
    if (!(Error & 0x4000))
        return;
    ErrorText = ErrorMessage(printout);
    if (!SilentErrors) {
        TPrinter::ReportError(parent, printout);
        return;
    }
    Error &= ~0x4000;
}

std::string TLumoBasePrinter::TakeErrorText()
{
    std::string text;
    text.swap(ErrorText);
    return text;
}

void TLumoBasePrinter::HideAbortWindow()
{
    if (AbortWindow)
        AbortWindow->Show(false);
}

void TLumoBasePrinter::ShowAbortWindow()
{
    if (AbortWindow)
        AbortWindow->Show(true);
}
