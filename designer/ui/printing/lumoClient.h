// The designer's MDI client: the window inside the main frame that holds
// the label and stock child frames. Besides the framework's MDI client it
// keeps the count of open views, re-runs the printer check after printer
// settings changed (timer 1), passes setting changes to the views, and
// takes the print commands of the active label. It owns the print-job
// engine (TPrintJob) and gives it the windows it asks for.
#pragma once

#include "components/lbars/CommandIds.h"
#include "designer/model/label/TProductionParams.h"
#include "designer/model/printing/TPrintJob.h"
#include "platform/framework/TMDIClient.h"
#include "platform/win/types/GlobalMemory.h"

#include <functional>
#include <memory>
#include <string>

class TLabel;
class TCommandEnabler;
class TWindow;
class lumoDocument;
class lumoView;

// A quiet simulation whose data never end stopped after its bound of labels.
constexpr int MessageSimulationLimit = 32733;
constexpr int MessageExportTargetRefused = 1574;
// Offset of the longest label name a printer accepts in its export-target
// record (0: no limit).
constexpr size_t ExportNameLengthOffset = 580;

class lumoClient : public TMDIClient, public TPrintJobWindows {
public:
    // printerCheck: the printer check the re-check runs; none: VerifyPrinters
    // without splash and without helper.
    explicit lumoClient(std::function<int()> printerCheck = nullptr);
    ~lumoClient() override;

    // The label view of the active child window, or none.
    lumoView* ActiveLabelView() const;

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

    // Commands: CM_PRINTACTIVE prints the active label, CM_PRINTERPROPERTIES
    // shows the printer properties of the active label, CM_PRINTONELABEL
    // prints with sample values.
    void CmPrintActive();
    void CmPrinterProperties();
    void CmSamplePrint();
    // The language dialog (CM_LANGUAGE): the language module for the next start.
    void CmLanguage();

    // ---- printing
    // The print-job engine of command files, the automation and the print
    // commands.
    TPrintJob& GetPrintJob() { return Job; }
    // The print commands (mode 1 print, 2 the alternate form): the print
    // dialog, then the job.
    void PrintActiveLabel(int mode);
    void CmPrintAlternate();
    // The run without printing: quiet (window 0, quiet 1) it steps the
    // label's data through the quantity.
    void RunSimulation(lumoView* view, TLabel* label, TProductionParams& params, int32_t type, uint8_t window,
                       uint8_t quiet);
    // The most labels a quiet simulation without a fixed quantity steps
    // through before it stops with MessageSimulationLimit.
    static inline int32_t QuietSimulationLimit = 1000000;
    // Command 706: one label of the active view.
    void PrintOneLabel();
    void CmAdvancedExport();
    // Invalidates every child view.
    void RepaintViews() override;
    // What the job asks of the windows.
    void Simulate(TLabel& label, TProductionParams& params, TPrintKind kind, bool window, bool quiet) override;
    bool ChoosePrintFile(const std::string& proposal, std::string& file) override;
    void JobEnded(TLabel& label) override;
    HWND NoticeOwner() const override;

    // The print dialog's remembered switch.
    uint8_t DialogSwitch = 0;

    // ---- window commands (lumoClientCommands.cpp)
    // 1 while the printer setup dialog is open: the re-check waits.
    uint8_t SetupBusy = 0;
    // Runs a pending printer re-check now (as the print commands do).
    void RecheckIfPending();
    // The child window under a screen point, or null.
    TWindow* ChildFromPoint(POINT screenPoint) const;
    // Every child's rulers and label or stock view are invalidated, and
    // updated at once with update set.
    void RepaintViews(bool update);
    // The arrangements, each followed by a zoom to fit in every child.
    void CascadeChildren() override;
    void TileChildren(int tile = MDITILE_VERTICAL) override;
    // The tool-bar layout cache: last orientation, rotation and zoom sent.
    static inline int32_t LastLayoutOrientation = -999;
    static inline int32_t LastLayoutRotation = -999;
    static inline int32_t LastLayoutZoom = -1;
    // Sends the active label's print layout and zoom to the tool-bar
    // library when they changed (the idle hook of command 650).
    void UpdateToolBarLayout();
    // The printer setup for a printer that is not installed: the message
    // and its caption.
    static constexpr int StringPrinterNotInstalled = 11300;
    static constexpr int StringPrinterSetupCaption = 11301;

    void CmFilePrint();
    void CmFilePrintAlternate();
    void CmPrintOneLabel();
    void CmPrinterSetup();
    void CmLabelSetup();
    void CmSnapToGrid();
    void CmShowGrid();
    void CmViewPrinterElements();
    void CmViewPrinterCounters();
    void CmVariableViewMode0();
    void CmVariableViewMode1();
    void CmShowHeaderLabel();
    void CmShowTrailerLabel();
    void CmShowDataLabel();
    void CmInsertLabel();
    void CmLabelProperties();
    void Cm748() {}
    void CePrint(TCommandEnabler& ce);
    void CePrinterSetup(TCommandEnabler& ce);
    void CeLabelSetup(TCommandEnabler& ce);
    void CePrintOneLabel(TCommandEnabler& ce);
    void CeLabelProperties(TCommandEnabler& ce);
    void CeAdvancedExport(TCommandEnabler& ce);
    void CeSnapToGrid(TCommandEnabler& ce);
    void CeShowGrid(TCommandEnabler& ce);
    void CeViewPrinterElements(TCommandEnabler& ce);
    void CeViewPrinterCounters(TCommandEnabler& ce);
    void CeVariableViewMode0(TCommandEnabler& ce);
    void CeVariableViewMode1(TCommandEnabler& ce);
    void CeShowHeaderLabel(TCommandEnabler& ce);
    void CeShowTrailerLabel(TCommandEnabler& ce);
    void CeShowDataLabel(TCommandEnabler& ce);
    void CeInsertLabel(TCommandEnabler& ce);
    void Ce748(TCommandEnabler& ce);
    void CeUpdateToolBarLayout(TCommandEnabler& ce);

protected:
    void SetupWindow() override;
    void EvSize(UINT sizeType, const SIZE& size);
    void EvSysColorChange();
    LRESULT EvDropFilesForward(WPARAM wParam, LPARAM lParam);
    void EvTimer(UINT timerId);
    // The empty client shows the designer's gradient, white at the top to
    // the 3D face colour at the bottom; without the gradient its plain
    // background.
    bool EvEraseBkgnd(HDC dc);

private:
    void RecheckPrinters();

    TPrintJob Job{this};

    std::function<int()> PrinterCheck;
    int RecheckCount = 0;

    DECLARE_RESPONSE_TABLE(lumoClient);
};
