// The printout of one print job of one label. The printer's print loop
// (TLumoPrinter::StartPrint / PrintPages / EndPrint) asks it for pages; for
// every page it lets the production run prepare the label positions and
// then either draws the labels onto the printer's device context (ordinary
// printers) or conducts the dialogue of the maker's label-printer driver:
// the page record (6098), the driver's request list (6094) in rounds, the
// variable and clock records, and the object dialogue of every position.
// It also sends the job-start record (6143), the export record (6120) in
// variable-export mode, keeps the job's counters in the production
// parameters and writes the print-times log.
//
// Page numbers: with several labels on a sheet the printer's page numbers
// count sheets, so that every sheet reaches the printer once. Only in
// header/trailer mode, where every page holds one label, do they count
// labels (which is the same thing).
#pragma once

#include "drivers/DriverInterface.h"
#include "designer/model/devices/DriverRequest.h"
#include "designer/model/printing/FixedLayer.h"
#include "designer/model/printing/TProduction.h"
#include "platform/framework/TPrintDC.h"

#include <cstdint>
#include <string>
#include <vector>

class TLabel;
class TLumoPrinter;
class TObject;

#pragma pack(push, 1)
// The job-start record (command 6143, 522 bytes).
struct JobStartRecord {
    int16_t Size = 522;
    int16_t Operation = 0;     // 3: print recalled from a printer store location
    int16_t StoreLocation = 0;
    char LabelName[260] = {};
    int16_t Flags = 0;         // bit 0: pure print
    uint8_t Reserved[254] = {};
};
// The export record (command 6120, 170 bytes), sent in variable-export mode.
struct VariableExportRecord {
    int16_t Size = 170;
    int16_t Mode = 1;
    char LabelName[15] = {};
    uint8_t Reserved1[65] = {};
    int16_t ExportTarget = 0;
    uint8_t Reserved2[84] = {};
};
#pragma pack(pop)
static_assert(sizeof(JobStartRecord) == 522 && offsetof(JobStartRecord, Flags) == 266);
static_assert(sizeof(VariableExportRecord) == 170 && offsetof(VariableExportRecord, ExportTarget) == 84);

// Driver commands of the printout.
constexpr int DriverCommandJobStart = 6143;
constexpr int DriverCommandExport = 6120;
constexpr int DriverCommandPageRecord = 6098;
constexpr int DriverCommandRequests = 6094;

// Bounds on what the driver may ask of one page: rounds of requests and
// entries of one request list. A driver that asks for more is taken as
// broken and the job fails.
constexpr int MaxDriverRequestRounds = 64;
constexpr int MaxDriverRequestEntries = 4096;

// The printer error code of a job the printout failed.
constexpr int PrintoutJobFailed = -16385;

// Appends "<prefix>: h:mm:ss:mmmm\r\n" with the current UTC time to the
// print-times log named by the preference PrintTimesFileLog; nothing when the
// preference is empty or the file cannot be opened.
void AppendPrintTimesLine(const char* prefix);

// The label's file name without folder and extension, or "NEWLABEL" when
// its document has no path.
std::string PrintoutLabelName(const TLabel& label);

class APXPrintOut : public TPrintout {
public:
    APXPrintOut(TLumoPrinter* printer, const char* title, HWND owner, TLabel* label, int printType,
                TProductionParams* params);
    ~APXPrintOut() override;
    APXPrintOut(const APXPrintOut&) = delete;
    APXPrintOut& operator=(const APXPrintOut&) = delete;

    void GetDialogInfo(int& minPage, int& maxPage, int& selFrom, int& selTo);
    void BeginPrinting() override;
    bool HasPage(int page) override;
    void PrintPage(int page, RECT& rect, unsigned flags) override;
    void EndPrinting() override;
    void PrePrintHook(void*) {}
    void PostPrintHook() {}

    // The job's device mode (not owned), set by the print-job engine.
    void SetDevMode(DEVMODE* devMode) { DevMode = devMode; }
    void SetBanding(bool banding) { Banding = banding; }

    // The records of the variables and clocks the printer keeps.
    bool SendVariableRecords(TPrintDC& dc, const DriverRequestEntry* list, int count);
    bool SendClockRecords(TPrintDC& dc);

    TProduction& GetProduction() { return Production; }
    PrintoutPageRecord& GetPageRecord() { return PageRecord; }
    int GetCopiesPerPage() const { return CopiesPerPage; }
    int GetPagesPrinted() const { return PagesPrinted; }
    // Pages that started from the objects drawn once for the job.
    int GetFixedLayerPages() const { return FixedLayer.LayerPages(); }
    bool IsStopped() const { return StopFlag != 0; }
    // The label index on the sheet of the page last printed (1 .. labels
    // per page) and the sheet number.
    int GetLabelIndex() const { return LabelIndex; }
    int GetSheet() const { return LastSheet; }
    // Labels per page and header/trailer mode of the job.
    int LabelsPerPage() const;
    bool HeaderTrailerMode() const;
    // The label sets of the label settings: every sheet is printed once per
    // set, as printer pages of their own, the set index counting 1 .. sets.
    int LabelSets() const;
    // The set index of the page last printed.
    int GetSetIndex() const { return SetIndex; }
    // The objects the label's objects print beside themselves (a barcode's
    // human-readable line as a text of its own): part of the label from
    // BeginPrinting to EndPrinting only.
    const std::vector<TObject*>& GetAuxiliaryObjects() const { return AuxiliaryObjects; }
    // Copies per page for page-record copies c.
    static int CopiesPerPageFor(int copies, int labelsPerPage);
    // The page copies the printer's page loop steps over after printing
    // label set `set` of `sets` with copiesPerPage copies: a sheet's sets are
    // consecutive printer pages, so the loop steps past the sheets that the
    // copies stand for only after the last set.
    static int PageCopiesFor(int copiesPerPage, int set, int sets);

private:
    void FailJob();
    // The sheet's page number that a printer page stands for, with the set
    // index it prints.
    int SplitLabelSet(int page, int& set) const;
    void AddAuxiliaryObjects();
    void RemoveAuxiliaryObjects();
    // The label number that a printer page number stands for: the last
    // label of the sheet when pages count sheets.
    int LabelNumber(int page) const;
    void ComputeCopies(bool firstPage, bool announce);
    // The device makes a page's copies itself: the label's copies option is
    // on and the printer is of the maker's family, whose driver honours the
    // device mode's copies. Other printers (the PDF writer, the system's
    // queues) get every copy as a page of its own.
    bool DeviceMakesCopies() const;
    bool PrintDriverPage(TPrintDC& dc, int m);
    void SendExportRecord(TPrintDC& dc);
    bool SendPageRecord(TPrintDC& dc, int lpp);
    bool AnswerDriverRequests(TPrintDC& dc, bool ht, int32_t& running, bool& labelsSent);
    bool SendPageLabels(TPrintDC& dc, bool ht, const DriverRequestEntry* list, int count, int32_t& running);
    bool PrintNativePage(TPrintDC& dc, RECT& band, int m);
    bool SendJobStart();
    // Origin of position (column, row) in label units.
    POINT PositionOrigin(int column, int row) const;
    void SetLabelOrigin(POINT origin);
    // Walks the positions of the page; handle is called for every position
    // that is not skipped with (k - 1, column, row); false from it stops.
    template <class Handle>
    bool WalkPositions(int32_t& count, Handle&& handle);
    // Requests the driver's answer to an empty 6094: A, or -1 on failure.
    int QueryRequestCount(TPrintDC& dc);

    HWND Owner = nullptr; // the window that owns the job's dialogs
    TLumoPrinter* Printer = nullptr;
    TProductionParams* Params = nullptr;
    TLabel* Label = nullptr;
    PrintoutPageRecord PageRecord;
    DEVMODE* DevMode = nullptr;
    TProduction Production;
    int32_t CopiesPerPage = 1;
    uint8_t StopFlag = 0;
    // The stop came from a page without labels: no further set of it.
    bool StopNow = false;
    int32_t SetIndex = 1;
    std::vector<TObject*> AuxiliaryObjects;
    int32_t PagesPrinted = 0;
    int32_t LabelIndex = 1;
    int32_t LastSheet = 0;
    // The tag settings (6136) went to the driver for this job.
    bool RfidSettingsSent = false;
    // The printer context the label's texts measure on during the job,
    // made once instead of for every measurement; null when the label had
    // one already.
    HDC MeasureDC = nullptr;
    // The objects drawn once for the job (pages of one label each).
    TFixedLayer FixedLayer;
    void TakeMeasureContext();
    void DropMeasureContext();
};
