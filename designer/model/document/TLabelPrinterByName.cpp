// Two ways into the printer binding from outside the label setup: a printer
// named by a command file (TLabelPrinterBinder::SetPrinterByName), and the
// system's notice of changed printer settings
// (TLabelPrinterBinder::CheckPrinterChange). Both decide how the previous
// page setup carries over, set the marks the binding consumes, and bind.
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelPrinterBinder.h"
#include "designer/model/services/MessageIds.h"

#include "designer/model/document/PaperList.h"
#include "designer/model/devices/TEpson.h"
#include "designer/model/devices/VerifyPrinters.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/TDeskTop.h"
#include "drivers/DriverInterface.h"
#include "platform/framework/TXOwl.h"
#include "platform/win/printing/Spooler.h"

#include <algorithm>
#include <utility>

namespace {

bool IsCustomPaper(TLumoPrinter& printer, const DEVMODE& dm, const std::string& device)
{
    return dm.dmPaperSize == DMPAPER_USER ||
           printer.GetEpsonWrapper().IsCustomLayout(dm.dmPaperSize, device.c_str(), &dm);
}

} // namespace

bool TLabelPrinterBinder::SetPrinterByName(std::string name)
{
    TLumoPrinter& printer = label_.GetPrinter();
    const DEVMODE before = printer.GetDevMode();
    const bool customBefore = IsCustomPaper(printer, before, printer.DeviceName);
    const std::string deviceBefore = printer.DeviceName;

    std::string found;
    if (!FindInstalledPrinter(name.c_str(), found)) {
        if (!found.empty())
            ShowMessageById(nullptr, msg::PrinterUnusable);
        else
            ShowMessageById(nullptr, msg::NoPrinterOfName, nullptr, ("PrinterName=" + name).c_str());
        return false;
    }
    name = found;
    TDevModeBuffer previous = printer.CopyDevMode();
    if (!previous.Get()) {
        ShowMessageById(nullptr, msg::PrinterSettingsNotCopied);
        return false;
    }
    label_.DeletePrnDC();
    // The printer as it was, should the new one refuse to be selected.
    const TLumoPrinter saved = printer;
    try {
        printer.SelectPrinterByName(name.c_str());
    } catch (const TXOwl&) {
        ShowMessageById(nullptr, msg::PrinterNotFound);
        // A failed selection leaves the label on the printer it had: it is
        // not reported as bound to the one asked for.
        printer = saved;
        return false;
    }
    if (label_.Settings.KeepPrinterSettings) {
        try {
            printer.ApplyPageSetup(previous.Get(), DeskTop.DevModeDriverVersionCompatibiltyMerge);
        } catch (const TXOwl&) {
            // The driver refused the page setup: the printer keeps its own.
        }
    } else {
        // Only the paper and orientation come over. A paper of the label's
        // own size stays one on a printer that offers such papers: with
        // the new printer's first paper (A4 on an office printer) kept as
        // the paper, that paper's size would win over the label's.
        const bool customOffered = customBefore && printer.HasLargePaperIds();
        TDevModeBuffer copy = printer.CopyDevMode();
        if (DEVMODE* dm = copy.Get()) {
            if (customOffered) {
                dm->dmPaperSize = DMPAPER_USER;
                dm->dmFields |= DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
            }
            dm->dmPaperLength = before.dmPaperLength;
            dm->dmPaperWidth = before.dmPaperWidth;
            dm->dmOrientation = before.dmOrientation;
            printer.SetDevMode(copy);
        }
    }
    // Coming to another printer's paper of the label's size, that paper is
    // this label's, not the size the previous printer's paper had.
    if (printer.DeviceName != deviceBefore)
        GiveLabelSizePaper();
    // A turn of the paper, whichever way the page setup came over, refits
    // the view.
    if (printer.GetDevMode().dmOrientation != before.dmOrientation)
        label_.RefitPending = 1;

    const DEVMODE& now = printer.GetDevMode();
    const bool customNow = IsCustomPaper(printer, now, printer.DeviceName);
    if (customBefore && !customNow)
        label_.PaperNotApplied = 1;
    if (label_.Settings.Sheets && customNow && !customBefore)
        label_.SheetPaper = 1;

    // A standard paper of the new printer takes that paper's size.
    if (now.dmPaperSize < 256) {
        const TPaperList papers = ReadPaperList(printer, &now);
        for (size_t i = 0; i < papers.Ids.size(); ++i) {
            if (papers.Ids[i] != now.dmPaperSize)
                continue;
            TDevModeBuffer copy = printer.CopyDevMode();
            if (DEVMODE* dm = copy.Get()) {
                dm->dmPaperWidth = short(papers.Sizes[i].x);
                dm->dmPaperLength = short(papers.Sizes[i].y);
                printer.SetDevMode(copy);
            }
            break;
        }
    }
    label_.SetInitialZoomDone(false);
    ChangePrinter(true, false, false);
    return true;
}

bool TLabelPrinterBinder::GiveLabelSizePaper()
{
    TLumoPrinter& printer = label_.GetPrinter();
    TDevModeBuffer copy = printer.CopyDevMode();
    DEVMODE* dm = copy.Get();
    const TLabelSettings& s = label_.Settings;
    // A sheet label's paper is its sheet, which the device mode holds.
    if (!dm || s.Sheets || dm->dmPaperSize != DMPAPER_USER || IsLumoDriverDevMode(dm, copy.Size()))
        return false;
    // The labels' extent in hundredths of a millimetre: as many labels
    // across and down as the layout has, with the gaps between them and the
    // offset of the first.
    const auto extent = [](int32_t size, int32_t count, int32_t gap, int32_t offset) {
        const int64_t n = std::max<int32_t>(count, 1);
        return int64_t(std::max(offset, 0)) + n * std::max(size, 0) + (n - 1) * std::max(gap, 0);
    };
    const int64_t across = extent(s.LabelSize.X, s.LabelCount.X, s.Gap.X, s.LabelOffset.X);
    const int64_t down = extent(s.LabelSize.Y, s.LabelCount.Y, s.Gap.Y, s.LabelOffset.Y);
    if (across <= 0 || down <= 0)
        return false;
    // Device modes count tenths of a millimetre; a part of one is a whole
    // one, so that the labels fit.
    const auto tenths = [](int64_t v) { return short(std::clamp<int64_t>((v + 9) / 10, 1, 32767)); };
    const bool landscape = dm->dmOrientation == DMORIENT_LANDSCAPE;
    dm->dmPaperWidth = tenths(landscape ? down : across);
    dm->dmPaperLength = tenths(landscape ? across : down);
    dm->dmFields |= DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
    printer.SetDevMode(copy);
    return true;
}

void TLabelPrinterBinder::CheckPrinterChange()
{
    TLumoPrinter& printer = label_.GetPrinter();
    const bool customBefore = IsCustomPaper(printer, printer.GetDevMode(), printer.DeviceName);
    if (label_.Settings.UseDefaultPrinter) {
        const std::string defaultName = GetDefaultPrinterName();
        if (!defaultName.empty() && defaultName != printer.DeviceName) {
            label_.DeletePrnDC();
            printer.SelectPrinterByName(defaultName.c_str());
            const bool customNow = IsCustomPaper(printer, printer.GetDevMode(), printer.DeviceName);
            if (customBefore && !printer.HasLargePaperIds())
                label_.PaperNotApplied = 1;
            else if (label_.Settings.Sheets && customNow && !customBefore)
                label_.SheetPaper = 1;
            label_.SetInitialZoomDone(false);
            ChangePrinter(false, false, false);
            label_.Settings.SetupUnits(label_);
        }
    }
    const std::string port = GetPrinterPort(printer.DeviceName.c_str());
    if (!port.empty()) {
        if (port != printer.PortName) {
            printer.PortName = port;
            printer.GetSetup().OutputName = port;
        }
        return;
    }
    // The printer is gone: the default printer takes its place.
    printer.SelectPrinterByName(GetDefaultPrinterName().c_str());
    label_.SetInitialZoomDone(false);
    ChangePrinter(false, false, false);
}
