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
