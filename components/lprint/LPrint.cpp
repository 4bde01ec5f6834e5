#include "components/lprint/LPrint.h"

#include "platform/framework/TWindow.h"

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
    if (AbortWindow && AbortWindow->IsWindow())
        AbortWindow->ShowWindow(SW_HIDE);
}

void TLumoBasePrinter::ShowAbortWindow()
{
    if (AbortWindow && AbortWindow->IsWindow())
        AbortWindow->ShowWindow(SW_SHOW);
}
