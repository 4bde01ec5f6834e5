/*
 * Keeps the text of a printing error until TakeErrorText fetches it, and shows the error only when
 * errors are not silent.
 */
#include "components/lprint/LPrint.h"

void TLumoBasePrinter::ReportError(TWindow* parent, TPrintout& printout)
{
    if (!(Error & 0x4000))
        return;
    ErrorText = ErrorMessage(printout);
    if (!SilentErrors) {
        TPrinter::ReportError(parent, printout);
        return;
    }
    // The framework's report, skipped here, is not there to handle the error, so the bit is
    // cleared by hand.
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
