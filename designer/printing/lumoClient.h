// The designer's MDI client: the window inside the main frame that holds
// the label and stock child frames. Besides the framework's MDI client it
// keeps the count of open views, re-runs the printer check after printer
// settings changed (timer 1), passes setting changes to the views, and
// takes the print commands of the active label.
#pragma once

#include "components/lbars/CommandIds.h"
#include "platform/framework/TMDIClient.h"

#include <functional>

class TWindow;

class lumoClient : public TMDIClient {
public:
    lumoClient();
    ~lumoClient() override;

    // Views framed by the application and not yet closed.
    int OpenViewCount = 0;
    // Set when printer settings changed; cleared by the re-check.
    uint8_t PrinterChanged = 0;

    // The timer that re-runs the printer check.
    static constexpr UINT_PTR PrinterRecheckTimer = 1;
    static constexpr UINT PrinterRecheckDelay = 5000;
    // Passes a setting-change name to every view (every label and stock
    // view in the client's children); "clear cache" makes them drop their
    // caches.
    void NotifyViews(const char* section);
    // Every stock view re-reads its stock flags.
    void ReloadStockFlags();
    // (Re)starts timer 1 with 5000 ms; needs the client's window.
    void StartPrinterRecheckTimer();
    // A print job of the client starts (the application's print-job count
    // rises by one) and ends (it falls by one, not below 0).
    void StartPrintJob();
    void EndPrintJob();

    // The client is busy (a print job or a command file runs): the re-check
    // waits for the next tick.
    bool IsBusy() const;
    // Number of re-checks run so far.
    int GetRecheckCount() const { return RecheckCount; }

    // The views of the client's children (client windows of its MDI
    // children), topmost first.
    std::vector<TWindow*> GetViews() const;

    // The printer check the re-check runs (VerifyPrinters without splash and
    // without helper by default); tests replace it.
    static void SetPrinterCheck(std::function<int()> check);

    // Commands: CM_PRINTACTIVE prints the active label, CM_PRINTERPROPERTIES
    // shows the printer properties of the active label, CM_PRINTONELABEL
    // prints with sample values.
    void CmPrintActive();
    void CmPrinterProperties();
    void CmSamplePrint();
    // The language dialog (CM_LANGUAGE): the language module for the next start.
    void CmLanguage();

protected:
    void EvTimer(UINT timerId);
    // The empty client shows the designer's gradient, white at the top to
    // the 3D face colour at the bottom; without the gradient its plain
    // background.
    bool EvEraseBkgnd(HDC dc);

private:
    void RecheckPrinters();

    int RecheckCount = 0;

    DECLARE_RESPONSE_TABLE(lumoClient);
};
