/*
 * Runs a label print job, either by exchanging records with an attached printer driver or by
 * drawing sheets through GDI. BeginPrinting sets up the run, HasPage and PrintPage then go page by
 * page, and EndPrinting closes it. Production prepares sheets and tells what stands at a position,
 * while Params holds the quantity and the running count PrintedSoFar that HasPage compares to end
 * the job. PrintPage prepares a sheet once and hands it to PrintDriverPage or PrintNativePage,
 * which both step over its positions with WalkPositions. Helper text objects and a measuring
 * context are lent to the label for the job and must be taken back afterwards.
 */
#include "designer/model/printing/APXPrintOut.h"

#include "components/lgood/TDeviceScale.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/objects/TObject.h"
#include "platform/framework/TDocument.h"
#include "designer/model/devices/TLumoPrinter.h"
#include "designer/model/document/TRFIDTag.h"
#include "designer/model/devices/TSVisor.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/variables/TVar.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/system/SystemInfo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

// Appends one line with the prefix and the current time in UTC, since GetSystemTime does not give
// local time. An empty log path turns the logging off, and a file that cannot be opened is passed
// over in silence. Binary mode keeps the written line end as it is.
void AppendPrintTimesLine(const char* prefix)
{
    if (DeskTop.PrintTimesFileLog.empty())
        return;
    SYSTEMTIME now{};
    GetSystemTime(&now);
    char line[96];
    std::snprintf(line, sizeof line, "%s: %d:%02d:%02d:%04d\r\n", prefix, int(now.wHour), int(now.wMinute),
                  int(now.wSecond), int(now.wMilliseconds));
    if (FILE* file = std::fopen(DeskTop.PrintTimesFileLog.c_str(), "ab")) {
        std::fputs(line, file);
        std::fclose(file);
    }
}

// Gives the file name without folder and extension, so a path ending in box.lbl gives "box". A
// label without a document, or with a null or empty path, gets the fixed name.
std::string PrintoutLabelName(const TLabel& label)
{
    const char* path = label.Document ? label.Document->GetDocPath() : nullptr;
    if (!path || !*path)
        return "NEWLABEL";
    return std::filesystem::path(path).stem().string();
}

namespace {

// Puts the label's print context in place for a page and the display
// context back on every way out.
class TPrintContextScope {
public:
    explicit TPrintContextScope(TLabel& label) : Label(label), Saved(label.CurrentScale)
    {
        // The pointer refers to the label's own PrinterScale, so later changes of that scale show
        // through without setting it again.
        label.CurrentScale = &label.PrinterScale;
    }
    ~TPrintContextScope() { Label.CurrentScale = Saved; }

private:
    TLabel& Label;
    TXY* Saved;
};

} // namespace

// Production receives the address of PageRecord, so both sides work on one record. The body fills
// the record after the member initialisers have run, so Production's constructor must not rely on
// its values.
APXPrintOut::APXPrintOut(TLumoPrinter* printer, const char* title, HWND owner, TLabel* label, int printType,
                         TProductionParams* params)
    : TPrintout(title ? title : ""), Owner(owner), Printer(printer), Params(params), Label(label),
      Production(owner, printer, label, printType, params, &PageRecord)
{
    PageRecord.Size = 22;
    PageRecord.Copies = 1;
    PageRecord.CutterParameter = 0;
    PageRecord.CutInterval = 1;
    PageRecord.MoreLabels = 0;
    // A starting value that is 1 where the label has a tag that encodes in this job; null
    // parameters or a null label give 0. SendPageRecord works it out afresh for the pages of an
    // attached driver.
    PageRecord.RfidEncode =
        int16_t(params && label && label->GetRFIDTag() && label->GetRFIDTag()->EncodesTagsInJob(params->bUsesRFID) ? 1 : 0);
}

APXPrintOut::~APXPrintOut()
{
    // A job that never reached EndPrinting must not leave objects in the
    // label that are deleted here.
    RemoveAuxiliaryObjects();
    DropMeasureContext();
}

// ---------------------------------------------------------------- auxiliary objects

void APXPrintOut::AddAuxiliaryObjects()
{
    if (!Label)
        return;
    // The walk goes over a copy of the object list, so a change to the label's list during it
    // cannot upset the iteration. New objects are gathered first and join the label after the
    // walk, so they are not asked for separate text themselves.
    for (TObject* object : std::vector<TObject*>(Label->GetObjects()))
        if (object->HasSeparateText())
            object->AddSeparateText(AuxiliaryObjects);
    for (TObject* object : AuxiliaryObjects)
        Label->AddObject(object, false);
}

// Takes the helper objects out of the label and deletes them. The list is empty afterwards, so a
// second call does nothing; BeginPrinting, EndPrinting and the destructor can therefore all call
// it.
void APXPrintOut::RemoveAuxiliaryObjects()
{
    for (TObject* object : AuxiliaryObjects) {
        // A helper object gives back its use of the variable before it goes; the test keeps the
        // count from falling below zero.
        if (object->Var && object->Var->UseCount > 0)
            --object->Var->UseCount;
        if (Label)
            Label->RemoveObject(object, false);
    }
    // Deleting waits until the first loop has asked the label to drop the whole list, so no
    // removal runs after one of the helpers is already gone.
    for (TObject* object : AuxiliaryObjects)
        delete object;
    AuxiliaryObjects.clear();
}

// Lends the label's visor a context to measure with where it has no printer context yet. MeasureDC
// is set just for a context this object must delete, so it also serves as the mark of ownership.
void APXPrintOut::TakeMeasureContext()
{
    TSVisor& svisor = Label->GetSVisor();
    if (MeasureDC || svisor.GetPrinterDC())
        return;
    bool owned = false;
    HDC dc = svisor.GetMeasureDC(owned);
    // A context that is not handed over as owned is left alone, because DropMeasureContext would
    // otherwise delete something that belongs to another holder.
    if (!dc || !owned)
        return;
    MeasureDC = dc;
    svisor.SetPrinterDC(dc);
}

void APXPrintOut::DropMeasureContext()
{
    if (!MeasureDC)
        return;
    TSVisor& svisor = Label->GetSVisor();
    // The visor lets go of the context before it is deleted, but a different context set there in
    // the meantime stays in place.
    if (svisor.GetPrinterDC() == MeasureDC)
        svisor.SetPrinterDC(nullptr);
    DeleteDC(MeasureDC);
    MeasureDC = nullptr;
}

// At least 1, because callers divide by this value and take remainders with it.
int APXPrintOut::LabelsPerPage() const
{
    return std::max(1, Production.GetPageSize());
}

bool APXPrintOut::HeaderTrailerMode() const
{
    return Label && (Label->Settings.LeadingSide || Label->Settings.TrailingSide);
}

// Gives 1 unless sets are switched on with a count above 1, so the result can be used as a
// divisor. Label must not be null.
int APXPrintOut::LabelSets() const
{
    const TLabelSettings& s = Label->Settings;
    return s.LabelSetsOn && s.LabelSetCount > 1 ? s.LabelSetCount : 1;
}

// Turns the running page number into a sheet number and a set from 1 up. With 3 sets, page 5 gives
// set (5 - 1) % 3 + 1 = 2 and sheet (5 + 2) / 3 = 2, so pages 4 to 6 are the sets of sheet 2. The
// sum is taken in 64 bits so that a large page number cannot overflow.
int APXPrintOut::SplitLabelSet(int page, int& set) const
{
    const int sets = LabelSets();
    set = (page - 1) % sets + 1;
    return int((int64_t(page) + sets - 1) / sets);
}

// Spreads the copies over the labels of a page, rounding down but giving at least 1. With 4 labels
// per page, 10 copies give 2 and 3 copies give 1; zero or negative copies give 1 as well.
int APXPrintOut::CopiesPerPageFor(int copies, int labelsPerPage)
{
    int c = copies;
    if (c > 1 && labelsPerPage > 1)
        c = c < labelsPerPage ? 1 : c / labelsPerPage;
    return std::max(c, 1);
}

// Splits the copies among the set pages of a sheet: the earlier sets count 1 each and the last set
// takes the rest. With 4 copies and 3 sets the pages get 1, 1 and (4 - 1) * 3 + 1 = 10, together
// 12, which is 4 times 3.
int APXPrintOut::PageCopiesFor(int copiesPerPage, int set, int sets)
{
    if (sets <= 1)
        return copiesPerPage;
    if (set < sets)
        return 1;
    return int(std::min<int64_t>((int64_t(std::max(copiesPerPage, 1)) - 1) * sets + 1, INT32_MAX));
}

// The number of the last label on the page, so page 3 with 4 labels per page gives 12. With
// leading or trailing sides the page number itself is the result.
int APXPrintOut::LabelNumber(int page) const
{
    if (HeaderTrailerMode())
        return page;
    const int64_t n = int64_t(page) * LabelsPerPage();
    return int(std::min<int64_t>(n, INT32_MAX));
}

// Marks the printer with an error and an abort. It does not leave the caller, so callers must
// return on their own, and without a printer nothing is recorded.
void APXPrintOut::FailJob()
{
    if (!Printer)
        return;
    Printer->SetError(PrintoutJobFailed);
    Printer->SetAbort();
}

// Zeros name no page range; the length of the job comes out of HasPage, page by page.
void APXPrintOut::GetDialogInfo(int& minPage, int& maxPage, int& selFrom, int& selTo)
{
    minPage = maxPage = selFrom = selTo = 0;
}

bool APXPrintOut::SendVariableRecords(TPrintDC& dc, const DriverRequestEntry* list, int count)
{
    return SendDriverVariableRecords(*Label, dc, list, count);
}

bool APXPrintOut::SendClockRecords(TPrintDC& dc)
{
    return SendDriverClockRecords(*Label, dc);
}

// ---------------------------------------------------------------- job start

bool APXPrintOut::SendJobStart()
{
    TSVisor& svisor = Label->GetSVisor();
    JobStartRecord record;
    // A label is recalled from the printer's store when recall printing is on, the run is not
    // storing it and no variable export is going on.
    const bool recall =
        Label->GetRecallPrinting() == 1 && Label->GetRunStoreState() != 1 && !DeskTop.VariableExportMode;
    if (recall) {
        record.Operation = 3;
        // The value -1 stands for no current location, and the label's own store location is used
        // instead.
        const int32_t current = Label->GetCurrentStoreLocation();
        record.StoreLocation = int16_t(current != -1 ? current : Label->GetStoreLocation());
        const std::string name = PrintoutLabelName(*Label);
        // The copy stops one byte short of the field, so a long name is cut and the last byte
        // keeps the value the record started with.
        std::strncpy(record.LabelName, name.c_str(), sizeof record.LabelName - 1);
    } else if (!(Params->PurePrint && svisor.IsAttached())) {
        // With neither a recall nor a pure print on an attached driver there is nothing to
        // announce, which counts as success.
        return true;
    }
    record.Flags = int16_t(Params->PurePrint ? 1 : 0);
    int result = 0;
    // A missing device context gives -1 and is treated like a refusal. BeginPrinting does not look
    // at the result, so a refusal is logged and does not end the job by itself.
    const int code = DC ? svisor.SendCommand(DC->GetHDC(), DriverCommandJobStart, int(sizeof record), &record, &result)
                        : -1;
    if (code < 0)
        RunLog("....The driver refused the job-start record (code %d)\r\n", code);
    return code >= 0;
}

// Resets the run's state, settles quantity and skipped positions, adds the helper objects and lets
// Production prepare the first sheet. That sheet must be prepared here, because PrintPage does not
// call PreparePage for the first one.
void APXPrintOut::BeginPrinting()
{
    PagesPrinted = 0;
    StopFlag = 0;
    StopNow = false;
    SetIndex = 1;
    PrePrintHook(nullptr);
    if (Printer) {
        // The range is left wide open so that HasPage, and not the page numbers of the setup, ends
        // the job.
        Printer->GetSetup().FromPage = 1;
        Printer->GetSetup().ToPage = 32000;
    }
    // The job prints at the resolution of its own device.
    if (DC && DC->GetHDC()) {
        const int dpiX = GetDeviceCaps(DC->GetHDC(), LOGPIXELSX), dpiY = GetDeviceCaps(DC->GetHDC(), LOGPIXELSY);
        if (dpiX > 0 && dpiY > 0)
            Label->PrinterScale.SetFromResolution(dpiX, dpiY);
    }
    TakeMeasureContext();
    // The fixed layer holds objects drawn on a job's first page, so a layer left from an earlier
    // job must not be reused.
    FixedLayer.Reset();
    Params->PrintedSoFar = 0;
    const int lpp = LabelsPerPage();
    // The skipped positions must leave at least one label on the sheet: with 4 labels per page 0
    // to 3 are kept, while 4 or a negative number falls back to 0.
    if (Params->SkipLabels >= lpp || Params->SkipLabels < 0)
        Params->SkipLabels = 0;
    // An open run that may go as a batch becomes a counted one, with ProdKind 0 and the driver's
    // maximum as its length. A maximum of 500 with 4 labels per page gives a Quantity of 2000.
    if (Params->ProdKind == 1 && Label->UsedVariablesAllowBatch()) {
        // The cast back to a signed number makes a value with the top bit set negative, so it
        // counts as no maximum below.
        const int64_t maxCopies = int32_t(ReadLE32(Label->GetSVisor().GetLimits().Bytes + 2));
        // A driver that names no maximum leaves the run unlimited.
        if (maxCopies > 0) {
            Params->ProdKind = 0;
            Params->Quantity = int32_t(std::min<int64_t>(maxCopies * lpp, INT32_MAX));
        }
    }
    PostPrintHook();
    // Removing first keeps a repeated start from adding the helper objects twice.
    RemoveAuxiliaryObjects();
    AddAuxiliaryObjects();
    TPrintout::BeginPrinting();
    SendJobStart();
    Production.Start();
    // Start returns nothing here, so its failure is read from the printer's error state before a
    // sheet is prepared.
    if (Printer && Printer->GetError() < 0)
        return;
    const int r = Production.PreparePage(true);
    if (r < 0) {
        FailJob();
        return;
    }
    // A positive result is the number of labels left for the whole run, which becomes a counted
    // run of that length; 0 leaves the quantity as it is.
    if (r >= 1) {
        Params->ProdKind = 0;
        Params->Quantity = r;
        if (PageRecord.Copies == 0)
            PageRecord.Copies = 1;
    }
}

// Decides whether the page is still to be printed. A finished count ends the job at the first set
// of a sheet, so the remaining sets of a sheet already begun are still printed.
bool APXPrintOut::HasPage(int page)
{
    if (page < 1)
        return false;
    int set = 1;
    page = SplitLabelSet(page, set);
    const bool ht = HeaderTrailerMode();
    const int64_t d = ht ? 1 : LabelsPerPage();
    // The first label the page stands for.
    const int64_t first = ht ? page : (int64_t(page) - 1) * d + 1;
    // A trailer that is still pending keeps the job alive although the quantity has been reached.
    if (Params->PrintedSoFar >= Params->Quantity && Params->ProdKind == 0 && !Production.TrailerPending &&
        set == 1)
        return false;
    // A stop ends the job after the last set of the sheet; a sheet that
    // was left empty has no sets to print.
    if (StopFlag && (StopNow || set == 1))
        return false;
    // A second limit for counted runs, needed where PrintedSoFar lags behind. With Quantity 10 and
    // 4 labels per page, sheet 11 starts at label 41, which is past 40, and the job ends if that
    // is also past Production's total positions.
    if (first > int64_t(Params->Quantity) * d && first > Production.TotalPositions && Params->ProdKind == 0)
        return false;
    return true;
}

bool APXPrintOut::DeviceMakesCopies() const
{
    return Label->Settings.EnableCopies && Printer && Printer->IsLumoDriver();
}

// Works out the copies of a sheet from PageRecord.Copies, which must hold the copies of the run at
// this point, and passes them to the device settings and the printer object.
void APXPrintOut::ComputeCopies(bool firstPage, bool announce)
{
    CopiesPerPage = CopiesPerPageFor(PageRecord.Copies, LabelsPerPage());
    if (!Label->GetSVisor().IsAttached() && DeviceMakesCopies() && DevMode &&
        DevMode->dmCopies != CopiesPerPage) {
        // The device makes the copies itself.
        DevMode->dmCopies = short(std::min(CopiesPerPage, 32767));
        if ((firstPage || announce) && DC && DC->GetHDC())
            ResetDCA(DC->GetHDC(), DevMode);
    }
    if (Printer)
        Printer->SetPageCopies(PageCopiesFor(CopiesPerPage, SetIndex, LabelSets()));
}

void APXPrintOut::PrintPage(int page, RECT& rect, unsigned)
{
    if (page < 1 || !Label || !Params)
        return;
    // A rectangle with -2 as left and top marks a call that prepares the page and returns before
    // anything is drawn.
    const bool announce = rect.left == -2 && rect.top == -2;
    page = SplitLabelSet(page, SetIndex);
    const bool ht = HeaderTrailerMode();
    const int lpp = LabelsPerPage();
    const int m = LabelNumber(page) - 1;
    const int sheet = ht ? page : m / lpp + 1;
    // With 4 labels per page, sheet 3 gives m = 11, from which come sheet 11 / 4 + 1 = 3 and index
    // 11 % 4 + 1 = 4.
    LabelIndex = ht ? 1 : m % lpp + 1;
    LastSheet = sheet;

    // The stored sheet number tells whether this sheet has been prepared already. When an
    // announcing call is followed by the drawing call, or by further sets, PrintedSoFar goes back
    // to its value at the start of the sheet and Production is not asked again.
    if (Params->LastPageNumber == -1) {
        Params->LastPageNumber = sheet;
        Params->PrintedAtPageStart = Params->PrintedSoFar;
        ComputeCopies(true, announce);
    } else if (Params->LastPageNumber == sheet) {
        // A later label set of the sheet.
        Params->PrintedSoFar = Params->PrintedAtPageStart;
        if (Printer && LabelSets() > 1)
            Printer->SetPageCopies(PageCopiesFor(CopiesPerPage, SetIndex, LabelSets()));
    } else {
        Params->LastPageNumber = sheet;
        Params->PrintedAtPageStart = Params->PrintedSoFar;
        // The result steers the run: 0 goes on, a positive number is what is left to print, and a
        // negative one stops at once. Of the negative results, -1 and -2 also fail the job, while
        // others end it without an error.
        const int r = Production.PreparePage(false);
        if (r != 0) {
            StopFlag = 1;
            StopNow = r < 0;
            if (r == -1 || r == -2) {
                FailJob();
                return;
            }
            if (r < 0) {
                // The announced page turned out empty, so the printer is told to make no copies of
                // it.
                if (announce && Printer)
                    Printer->SetPageCopies(0);
                return;
            }
            Params->ProdKind = 0;
            // The remainder counts from what has been printed so far: after 20 labels a result of
            // 3 sets the quantity to 23. StopFlag is set as well, so HasPage ends the job once the
            // sets of this sheet are through.
            Params->Quantity = int32_t(std::min<int64_t>(int64_t(Params->PrintedSoFar) + r, INT32_MAX));
            if (PageRecord.Copies == 0)
                PageRecord.Copies = 1;
        }
        ComputeCopies(false, announce);
    }

    // A label whose length follows its contents may change the paper.
    if (Label->Settings.VariableLength) {
        // Cleared first, so that the test below sees a size change made by this update and not one
        // left from an earlier page.
        Label->Settings.SizeChangedByFit = 0;
        const int r = Production.UpdateObjects(0);
        if (r != 0) {
            FailJob();
            ShowMessageById(Label->Views.Owner(), r);
            return;
        }
        if (Label->Settings.SizeChangedByFit && DevMode && Printer) {
            const DEVMODE& own = Printer->GetDevMode();
            DevMode->dmPaperLength = own.dmPaperLength;
            DevMode->dmPaperWidth = own.dmPaperWidth;
            PageRecord.MoreLabels = 1;
            if (DC && DC->GetHDC())
                ResetDCA(DC->GetHDC(), DevMode);
        }
    }

    TPrintContextScope context(*Label);
    if (announce || !DC)
        return;
    // Announcing calls have returned by now, so a page is counted here when it is about to be
    // printed and not when it is prepared.
    Label->Settings.PrintedInJob += CopiesPerPage;
    const bool ok = Label->GetSVisor().IsAttached() ? PrintDriverPage(*DC, m) : PrintNativePage(*DC, rect, m);
    if (!ok)
        return;
    // The counter rises after a successful page, so the time is logged once per job.
    if (PagesPrinted++ == 0)
        AppendPrintTimesLine("After First Print");
}

// ---------------------------------------------------------------- positions

POINT APXPrintOut::PositionOrigin(int column, int row) const
{
    // Sums in 64 bits and starts from the label offset less the printing offset. With an even
    // processing order columns run across and rows run down; an odd order swaps the two. A label
    // 1000 wide with a gap of 20 puts column 2 at 2040 from the start.
    const TLabelSettings& s = Label->Settings;
    int64_t x = int64_t(s.LabelOffset.X) - s.PrintingOffset.X;
    int64_t y = int64_t(s.LabelOffset.Y) - s.PrintingOffset.Y;
    const int64_t across = int64_t(s.LabelSize.X) + s.Gap.X;
    const int64_t down = int64_t(s.LabelSize.Y) + s.Gap.Y;
    const bool even = s.LabelProcessingOrder % 2 == 0;
    (even ? x : y) += int64_t(column) * (even ? across : down);
    (even ? y : x) += int64_t(row) * (even ? down : across);
    // Every set before the current one moves the labels one set step on.
    if (LabelSets() > 1) {
        // With a set distance of 5000 and a set width of 1000, the third set moves by 2 * 4000 =
        // 8000.
        const int64_t before = SetIndex - 1;
        if (Label->Orientation == 2)
            y += before * (int64_t(s.LabelSetDistance) - s.LabelSetHeight);
        else
            x += before * (int64_t(s.LabelSetDistance) - s.LabelSetWidth);
    }
    // Half the 32-bit range is the limit, which leaves later additions to the origin some room
    // before they overflow.
    auto clamp = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2)); };
    return POINT{clamp(x), clamp(y)};
}

void APXPrintOut::SetLabelOrigin(POINT origin)
{
    Label->DrawingOrigin = LogicalToDevicePoint(Label->PrinterScale, origin.x, origin.y);
}

// Visits the positions of a sheet in the label order and calls handle with the index, column, row
// and extra flag. The count comes by reference because the handler raises it, and that rise is
// what ends the walk. The result is false when a handler fails, not when the quantity runs out.
template <class Handle>
bool APXPrintOut::WalkPositions(int32_t& count, Handle&& handle)
{
    TLabelOrder order;
    Label->Settings.GetLabelOrder(order);
    const int lpp = LabelsPerPage();
    int k = 0;
    bool extra = false;
    // The loops end by their end values; the guard keeps a broken order from
    // running past the page.
    for (int r = order.Start.Y; r != order.End.Y && k < lpp; r += order.Step.Y) {
        for (int c = order.Start.X; c != order.End.X && k < lpp; c += order.Step.X) {
            ++k;
            // A position is used while labels are owed or the run is open. Beyond that, extra lets
            // in a trailer that follows directly, and EndPending lets in a position until the
            // caller clears it.
            const bool handled =
                count < Params->Quantity || Params->ProdKind != 0 || extra || Production.EndPending;
            if (!handled)
                break;
            // Skipped positions still count in k, so with SkipLabels 2 the first handled index is
            // 2 and labels keep their places on the sheet.
            if (k <= Params->SkipLabels)
                continue;
            if (!handle(k - 1, c, r, extra))
                return false;
        }
        // A zero step cannot lead to its end value, so the walk stops after one row.
        if (order.Step.X == 0 || order.Step.Y == 0)
            break;
    }
    return true;
}

// ---------------------------------------------------------------- the driver's page

int APXPrintOut::QueryRequestCount(TPrintDC& dc)
{
    // Asks with an empty buffer how many entries the driver wants. The result -1 means a refusal
    // and must be kept apart from 0, which means that nothing more is wanted.
    int result = 0;
    uint8_t none = 0;
    if (Label->GetSVisor().SendCommand(dc.GetHDC(), DriverCommandRequests, 0, &none, &result) < 0)
        return -1;
    return result;
}

bool APXPrintOut::PrintDriverPage(TPrintDC& dc, int m)
{
    (void)m;
    TLabelSettings& settings = Label->Settings;
    const int lpp = LabelsPerPage();
    const bool ht = HeaderTrailerMode();
    PageRecord.Size = 22;

    if (DeskTop.VariableExportMode)
        SendExportRecord(dc);

    const int32_t startCount = Params->PrintedSoFar;
    const int savedSide = settings.CurrentSide;
    // Puts the label's current side back on every return, including the failing ones.
    struct TSideScope {
        TLabelSettings& s;
        int side;
        ~TSideScope() { s.CurrentSide = side; }
    } sideScope{settings, savedSide};
    settings.CurrentSide = 1;

    if (!SendPageRecord(dc, lpp))
        return false;
    int32_t running = Params->PrintedSoFar;
    bool labelsSent = false;
    if (!AnswerDriverRequests(dc, ht, running, labelsSent))
        return false;

    Production.EndPending = false;
    if (!labelsSent) {
        // The driver asked for nothing: the page's labels count all the
        // same, so that the job ends after its quantity.
        running = Params->PrintedSoFar;
        // The same variable is the walk's count and the one raised here, so counting stops at the
        // quantity just as sending would. With leading or trailing sides just the data labels
        // count; otherwise whatever is not empty does.
        WalkPositions(running, [&](int position, int, int, bool& extra) {
            int state = 0;
            Production.GetLabelState(position, state);
            if (ht ? state == LabelStateData : state != LabelStateEmpty)
                running += CopiesPerPage;
            int next = 0;
            Production.GetLabelState(position + 1, next);
            extra = next == LabelStateTrailer;
            return true;
        });
    }
    // A page that counted nothing still moves the count by one, so a counted run cannot stand
    // still on empty pages.
    if (Params->PrintedSoFar == running && !ht)
        Params->PrintedSoFar += 1;
    else
        Params->PrintedSoFar = running;
    if (LabelIndex < lpp && !ht)
        Params->PrintedSoFar = startCount;
    return true;
}

// The export record of the variable export: the label's name and the
// export target.
void APXPrintOut::SendExportRecord(TPrintDC& dc)
{
    VariableExportRecord record;
    const std::string name = PrintoutLabelName(*Label);
    std::strncpy(record.LabelName, name.c_str(), sizeof record.LabelName);
    record.ExportTarget = int16_t(DeskTop.CurrentExportTarget);
    // A refused export record is logged and the page is still sent.
    if (Label->GetSVisor().SendCommand(dc.GetHDC(), DriverCommandExport, int(sizeof record), &record) < 0)
        RunLog("....The driver refused the export record\r\n");
}

// The page record, with the copies the printer makes of the page, after
// the tag settings of a job that encodes tags. False (the job failed) where
// the driver refuses either.
bool APXPrintOut::SendPageRecord(TPrintDC& dc, int lpp)
{
    TSVisor& svisor = Label->GetSVisor();
    const TLabelSettings& settings = Label->Settings;
    // The copies of the run are set aside while the record carries those of the page. They must
    // come back after the send, whatever its result, because ComputeCopies reads them for the next
    // sheet.
    const int32_t runCopies = PageRecord.Copies;
    PageRecord.Copies = CopiesPerPage;
    PageRecord.MoreLabels = int16_t(Production.PositionsFilled < lpp ||
                                    Params->FirstPageSkipLabels != Params->SkipLabels || Production.LayoutChanged ||
                                    (settings.LabelSetsOn && settings.LabelSetCount >= 1));
    // The tag settings of a job that encodes tags go to the driver once,
    // before the job's first page record; a driver that refuses them
    // cannot encode, and the job stops.
    TRFIDTag* tag = Label->GetRFIDTag();
    const bool encode = tag && tag->EncodesTagsInJob(Params->bUsesRFID);
    if (encode && !RfidSettingsSent) {
        const int tagCode = tag->SendSettings(dc.GetHDC());
        if (tagCode < 0) {
            RunLog("....The driver refused the RFID tag settings (code %d)\r\n", tagCode);
            FailJob();
            return false;
        }
        RfidSettingsSent = true;
    }
    PageRecord.RfidEncode = int16_t(encode ? 1 : 0);
    PageRecord.DriverMode = int16_t(svisor.IsDriverObjectModeWithFlag() ? 3 : 0);
    const int pageCode = svisor.SendCommand(dc.GetHDC(), DriverCommandPageRecord, 22, &PageRecord);
    PageRecord.Copies = runCopies;
    if (pageCode < 0) {
        RunLog("....The driver refused the page record (code %d)\r\n", pageCode);
        FailJob();
        return false;
    }
    return true;
}

// The driver's requests of the page, round by round until it asks for
// nothing more: variable and clock records, or the page's labels (running
// counts the labels printed, labelsSent tells that they went). False (the
// job failed) where a send fails or the driver asks for too much.
bool APXPrintOut::AnswerDriverRequests(TPrintDC& dc, bool ht, int32_t& running, bool& labelsSent)
{
    int a = QueryRequestCount(dc);
    if (a < 0) {
        FailJob();
        return false;
    }
    for (int round = 0; a > 0; ++round) {
        // Both limits are tested before the list is allocated, so a driver that keeps asking, or
        // names a huge count, ends the job instead of holding it up.
        if (round >= MaxDriverRequestRounds || a > MaxDriverRequestEntries) {
            RunLog("....The driver asks for too much (%d entries, round %d): the job stops\r\n", a, round + 1);
            FailJob();
            return false;
        }
        // Each round counts from the start of the page, so labels sent in several rounds are not
        // added up twice.
        running = Params->PrintedSoFar;
        std::vector<DriverRequestEntry> list(size_t(a), DriverRequestEntry{0, 0});
        int answered = 0;
        // An entry takes 3 bytes in the exchange, so 5 entries make a buffer of 15.
        if (Label->GetSVisor().SendCommand(dc.GetHDC(), DriverCommandRequests, 3 * a, list.data(), &answered) < 0) {
            FailJob();
            return false;
        }
        // The answer is held between 0 and the allocated entries, so the list is not read past its
        // end.
        const int count = std::clamp(answered, 0, a);
        if (RequestListHolds(list.data(), count, DriverRequestVariables) ||
            RequestListHolds(list.data(), count, DriverRequestCounters) ||
            RequestListHolds(list.data(), count, DriverRequestConcatenations)) {
            if (!SendVariableRecords(dc, list.data(), count)) {
                FailJob();
                return false;
            }
        }
        // A list with clock entries gets clock records in this round and no labels; labels go out
        // for a list without them.
        if (RequestListHolds(list.data(), count, DriverRequestClocks)) {
            if (!SendClockRecords(dc)) {
                FailJob();
                return false;
            }
        } else {
            labelsSent = true;
            if (!SendPageLabels(dc, ht, list.data(), count, running))
                return false;
        }
        a = QueryRequestCount(dc);
        if (a < 0) {
            FailJob();
            return false;
        }
    }
    return true;
}

// The labels of the page for the driver's request list, in one pass, or in
// two where both sides of a sheet of several labels are printed; the
// offsets of a second side shown mirrored are the first side's while they
// go. False (the job failed) where a label cannot be sent.
bool APXPrintOut::SendPageLabels(TPrintDC& dc, bool ht, const DriverRequestEntry* list, int count, int32_t& running)
{
    TLabelSettings& settings = Label->Settings;
    const bool twoPass = settings.PrintedOnBothSides && (settings.LabelCount.X > 1 || settings.LabelCount.Y > 1);
    const int passes = twoPass ? 2 : 1;
    const int savedPass = settings.CurrentPass;
    const int32_t pageStart = running;
    const bool reversed = settings.IsColumnOrderReversed();
    // The offsets go back to their plain values first, so that those saved below are not already
    // mirrored.
    if (reversed)
        settings.RestoreOffsets();
    for (int pass = 0; pass < passes; ++pass) {
        settings.CurrentPass = pass;
        if (reversed) {
            running = pageStart;
            settings.SaveOffsets();
            settings.MirrorHorizontalOffset();
        }
        const int columns = std::max(1, settings.LabelCount.X);
        const bool ok = WalkPositions(running, [&](int position, int c, int r, bool& extra) {
            // A result other than 0 is the id of the message shown to the user, and the job fails
            // with it.
            const int u = Production.UpdateObjects(position);
            if (u != 0) {
                FailJob();
                ShowMessageById(Label->Views.Owner(), u);
                return false;
            }
            SetLabelOrigin(PositionOrigin(c, r));
            Label->PrinterDrawingOrigin = Label->DrawingOrigin;
            int state = 0;
            Production.GetLabelState(position, state);
            const int kind = settings.CurrentSide;
            // States 1 to 3 choose the side to send; another state gives -1, which keeps the label
            // out of the count. The earlier side is put back after the send.
            settings.CurrentSide = state >= 1 && state <= 3 ? state : -1;
            // The position is passed as a number counted row by row: with 3 columns, column 1 of
            // row 2 is 1 + 3 * 2 = 7.
            if (Label->SendPageToDriver(dc, list, count, c + columns * r, &Production) != 0) {
                settings.CurrentSide = kind;
                FailJob();
                return false;
            }
            if (ht ? settings.CurrentSide == 1 : settings.CurrentSide != -1)
                running += CopiesPerPage;
            settings.CurrentSide = kind;
            int next = 0;
            Production.GetLabelState(position + 1, next);
            // A trailer at the next position must go out even when this label has filled the
            // quantity.
            extra = next == LabelStateTrailer;
            return true;
        });
        if (!ok) {
            settings.CurrentPass = savedPass;
            return false;
        }
    }
    settings.CurrentPass = savedPass;
    if (savedPass == 0)
        settings.RestoreOffsets();
    return true;
}

// ---------------------------------------------------------------- the native page

bool APXPrintOut::PrintNativePage(TPrintDC& dc, RECT& band, int m)
{
    (void)m;
    TLabelSettings& settings = Label->Settings;
    const int lpp = LabelsPerPage();
    const bool ht = HeaderTrailerMode();
    const int32_t startCount = Params->PrintedSoFar;
    const int savedSide = settings.CurrentSide;
    struct TSideScope {
        TLabelSettings& s;
        int side;
        ~TSideScope() { s.CurrentSide = side; }
    } sideScope{settings, savedSide};
    if (ht)
        settings.CurrentSide = 1;
    if (settings.IsColumnOrderReversed()) {
        settings.SaveOffsets();
        settings.MirrorHorizontalOffset();
    } else {
        settings.RestoreOffsets();
    }
    // Pairs with PostPrintHook below, which also runs when drawing has failed; there is no return
    // in between.
    PrePrintHook(nullptr);

    auto drawSheet = [&]() {
        // PrintedSoFar itself is the walk's count here, so the quantity is checked again after
        // each label drawn.
        return WalkPositions(Params->PrintedSoFar, [&](int position, int c, int r, bool& extra) {
            // Cleared with the first label, so a pending end opens one position and not the rest
            // of the sheet.
            Production.EndPending = false;
            const int u = Production.UpdateObjects(position);
            if (u != 0) {
                FailJob();
                ShowMessageById(Label->Views.Owner(), u);
                return false;
            }
            const POINT origin = PositionOrigin(c, r);
            int state = 0;
            Production.GetLabelState(position, state);
            const int kind = settings.CurrentSide;
            if (ht)
                settings.CurrentSide = state >= 1 && state <= 3 ? state : -1;
            // An empty position is still painted, but with side -1, and does not count as a
            // printed label.
            if (state == LabelStateEmpty)
                settings.CurrentSide = -1;
            SetLabelOrigin(origin);
            // A page of one label: the objects without variable data come
            // from the job's first page.
            const TDrawPass pass{TDrawTarget::Print, &Production};
            if (lpp == 1 && !ht)
                FixedLayer.Paint(*Label, dc, band, pass);
            else
                Label->Paint(dc, band, pass);
            if (ht ? settings.CurrentSide == 1 : settings.CurrentSide != -1)
                Params->PrintedSoFar += CopiesPerPage;
            settings.CurrentSide = kind;
            if (ht) {
                int next = 0;
                Production.GetLabelState(position + 1, next);
                extra = next == LabelStateTrailer;
            }
            return true;
        });
    };
    bool ok = drawSheet();
    // A device that does not make copies itself gets every copy of the
    // sheet as a page of its own.
    if (ok && CopiesPerPage > 1 && !DeviceMakesCopies()) {
        const int32_t after = Params->PrintedSoFar;
        for (int copy = 1; ok && copy < CopiesPerPage; ++copy) {
            // The page open on entry takes the first copy. Ending it before starting the next
            // leaves one page open on return, which the caller has to end.
            if (dc.EndPage() <= 0 || dc.StartPage() <= 0) {
                FailJob();
                ok = false;
                break;
            }
            // Going back to the starting count makes the walk draw the same labels again. The
            // first drawing already counted the copies, so with 3 copies the count rises by 3 per
            // label, and that value is put back after the loop.
            Params->PrintedSoFar = startCount;
            ok = drawSheet();
        }
        if (ok)
            Params->PrintedSoFar = after;
    }
    PostPrintHook();
    if (LabelIndex < lpp && !ht)
        Params->PrintedSoFar = startCount;
    settings.RestoreOffsets();
    return ok;
}

// Production ends while the helper objects are still in the label; they are removed next, and the
// measuring context is released last, after the base class has finished.
void APXPrintOut::EndPrinting()
{
    Production.End();
    AppendPrintTimesLine("End Print");
    RemoveAuxiliaryObjects();
    TPrintout::EndPrinting();
    DropMeasureContext();
}
