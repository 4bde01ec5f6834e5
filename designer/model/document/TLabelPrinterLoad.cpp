// The printer of a label being read (TLabelPrinterBinder::BindPrinterOnLoad):
// the printer the file names is looked up among the printers of this machine
// (or replaced by the command language's printer, the default printer, or
// the user's choice), and the stored page setup is fitted to the printer
// that was bound. The marks left here (paper not applied, sheet paper) are
// consumed by the next binding.
//
// A stored device mode of any size is taken only as far as it holds
// together: its public part when it has one, the whole of it only when it
// is exactly the printer's size and its header agrees.
#include "designer/model/document/LabelStream.h"
#include "designer/model/services/MessageIds.h"
#include "designer/model/document/PaperList.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelPrinterBinder.h"

#include "designer/model/label/TLabelWindows.h"
#include "designer/model/devices/TEpson.h"
#include "designer/model/devices/VerifyPrinters.h"
#include "designer/model/services/ApplicationState.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/services/TDeskTop.h"
#include "platform/framework/TDocument.h"
#include "platform/framework/TXOwl.h"

#include <cstring>


namespace {

constexpr size_t PublicDevModeSize = sizeof(DEVMODE);

// The public part of a stored device mode: its first 156 bytes, or all
// zero when it is shorter (the paper then comes from the settings alone).
DEVMODE PublicPart(const std::vector<uint8_t>& stored)
{
    DEVMODE dm{};
    if (stored.size() >= PublicDevModeSize)
        std::memcpy(&dm, stored.data(), PublicDevModeSize);
    return dm;
}

bool IsCustom(TLumoPrinter& printer, const DEVMODE& dm)
{
    return dm.dmPaperSize == DMPAPER_USER ||
           printer.GetEpsonWrapper().IsCustomLayout(dm.dmPaperSize, printer.DeviceName.c_str(), &dm);
}

bool TrySelect(TLumoPrinter& printer, const std::string& name)
{
    if (name.empty())
        return false;
    try {
        printer.SelectPrinterByName(name.c_str());
        return true;
    } catch (const TXOwl&) {
        return false;
    }
}

void ApplyQuietly(TLumoPrinter& printer, const DEVMODE* dm)
{
    try {
        printer.ApplyPageSetup(dm, DeskTop.DevModeDriverVersionCompatibiltyMerge);
    } catch (const TXOwl&) {
        // The driver refused the page setup: the printer keeps its own.
    }
}

// The paper id a label's settings give the device mode. A label that names
// no paper (0, which is no paper of the system: a label written by hand, or
// by a program that knows no paper ids) has a paper of its own size: were
// it taken for a standard paper, its size would be replaced by the page the
// printer reports in whole dots, and shrink with every save.
short PaperIdOf(const TLabelSettings& s)
{
    return s.PaperId == 0 ? DMPAPER_USER : short(s.PaperId);
}

// Paper width and length (0.1 mm) into a device mode by its orientation.
void PaperFromSettings(DEVMODE& dm, const TLabelSettings& s, bool landscape)
{
    if (landscape) {
        dm.dmPaperLength = short(s.PaperSize.X / 10);
        dm.dmPaperWidth = short(s.PaperSize.Y / 10);
    } else {
        dm.dmPaperLength = short(s.PaperSize.Y / 10);
        dm.dmPaperWidth = short(s.PaperSize.X / 10);
    }
}

} // namespace

// What the binding on load decided so far: the printer's name, whether the
// label moves to another printer than it names, whether the stored device
// mode is taken byte for byte (then in whole), whether the default printer
// stands in, and the stored orientation.
struct TLabelPrinterBinder::TLoadChoice {
    std::string device;
    bool printerChanged = false;
    bool takeStored = true;
    bool useDefault = true;
    bool landscape = false;
    TDevModeBuffer whole;
};

bool TLabelPrinterBinder::BindPrinterOnLoad(const std::string& modelName, bool readsStoredDevMode,
                                            const std::vector<uint8_t>& storedDevMode,
                                            const std::vector<uint8_t>& stockDevMode)
{
    TLumoPrinter& printer = label_.GetPrinter();
    if (LumoPrinters.Count() == 0 || (printer.DeviceName.empty() && GetDefaultPrinterName().empty())) {
        // No printer list on this machine (it is built at start-up), or
        // neither a printer named nor a default one: the label keeps the
        // printer it names and its stored setup, as read.
        TDevModeBuffer stored;
        if (readsStoredDevMode && stored.Assign(storedDevMode.data(), storedDevMode.size()))
            printer.SetDevMode(stored);
        return true;
    }
    TLoadChoice choice;
    choice.device = printer.DeviceName;
    if (!FindLoadPrinter(choice) || !SelectLoadPrinter(choice, modelName))
        return false;

    // The stored page setup against the printer.
    if (!readsStoredDevMode) {
        // A label moved to the printer a command file names keeps its
        // paper there too: that printer's own first paper (A4 on an office
        // or PDF printer) would become the label's pages.
        if (!choice.printerChanged || HasCommandPrinter())
            ApplySettingsPaper();
    } else {
        const std::vector<uint8_t>& source = stockDevMode.empty() ? storedDevMode : stockDevMode;
        if (!label_.Settings.KeepPrinterSettings)
            MergeStoredPaper(choice, source);
        else if (!DeskTop.MergeDevMode || label_.NoPrinter)
            TakeStoredSetup(choice, source);
        else
            MergeStoredSetup(choice, source);

        if (choice.takeStored && !choice.whole.Empty()) {
            printer.SetDevMode(choice.whole);
        } else if (choice.printerChanged && choice.useDefault) {
            // The default printer's page setup with the stored orientation.
            TLumoPrinter fallback;
            if (TrySelect(fallback, GetDefaultPrinterName())) {
                TDevModeBuffer copy = fallback.CopyDevMode();
                if (DEVMODE* dm = copy.Get()) {
                    dm->dmOrientation = choice.landscape ? DMORIENT_LANDSCAPE : 1;
                    printer.SelectPrinterByName(fallback.DeviceName.c_str());
                    printer.SetDevMode(copy);
                }
            }
        }
    }
    KeepEpsonLayout();
    RunLog("...printer bound on load: %s\r\n", printer.DeviceName.c_str());
    return true;
}

// The printer the label goes to: the command language's printer, the
// default printer for a label that names none, or the installed printer of
// the stored name. False when the label is refused: its printer is known but
// not usable.
bool TLabelPrinterBinder::FindLoadPrinter(TLoadChoice& choice)
{
    TLumoPrinter& printer = label_.GetPrinter();
    std::string& device = choice.device;
    if (HasCommandPrinter() && GetCommandPrinter() != device) {
        device = GetCommandPrinter();
        choice.printerChanged = true;
        choice.useDefault = false;
    }
    if (device.empty()) {
        // A label that names no printer is not missing one: the default
        // printer takes it without a question.
        device = GetDefaultPrinterName();
        choice.printerChanged = true;
    }
    std::string found;
    const bool usable = FindInstalledPrinter(device.c_str(), found);
    if (usable)
        device = found;
    if (!label_.Settings.UseDefaultPrinter && !label_.NoPrinter && !usable) {
        // Known to the list but not usable: the label is refused.
        if (!found.empty() && TrySelect(printer, found)) {
            OpenErrorReported = true;
            ShowMessageById(label_.Views.Owner(), msg::LabelPrinterUnusable);
            label_.DeleteTempFiles();
            label_.LastStreamMessage = 1203;
            return false;
        }
    } else if (!GetPrinterDevMode(device.c_str())) {
        const std::string fallback = GetDefaultPrinterName();
        if (fallback != device)
            choice.printerChanged = true;
        device = fallback;
    }
    return true;
}

// Selects the printer (the default one when the label uses it), asking the
// user for another when it cannot be selected; false when the label is
// refused or the user cancelled.
bool TLabelPrinterBinder::SelectLoadPrinter(TLoadChoice& choice, const std::string& modelName)
{
    TLumoPrinter& printer = label_.GetPrinter();
    std::string& device = choice.device;
    if (label_.NoPrinter) {
        printer.SetLumoDriver(false);
        return true;
    }
    std::string target = device;
    if (label_.Settings.UseDefaultPrinter && !HasCommandPrinter()) {
        target = GetDefaultPrinterName();
        if (target != device)
            choice.printerChanged = true;
    }
    if (!TrySelect(printer, target)) {
        if (SilentMode) {
            // No dialog: the default printer unless the command language named one.
        } else if (CommandFileRunning) {
            choice.useDefault = true;
        } else {
            choice.useDefault = false;
            char buffer[256] = {};
            std::strncpy(buffer, device.c_str(), sizeof buffer - 1);
            int answer = IDCANCEL;
            if (TLabelWindows* windows = label_.Windows())
                answer = windows->SelectPrinterForModel(buffer, TLumoContents(modelName));
            else
                RunLog("....Label without windows: no printer chosen for its model\r\n");
            if (answer != IDOK) {
                OpenErrorReported = true;
                label_.DeleteTempFiles();
                return false;
            }
            device = buffer;
        }
        if (choice.useDefault)
            device = GetDefaultPrinterName();
        if (!TrySelect(printer, device)) {
            label_.DeleteTempFiles();
            return false;
        }
        choice.printerChanged = true;
        choice.takeStored = false;
        if (label_.Document)
            label_.Document->SetDirty(true);
    }
    if (printer.GetSetup().Error != 0) {
        OpenErrorReported = true;
        ShowMessageById(label_.Views.Owner(), msg::LabelPrinterError);
        label_.DeleteTempFiles();
        label_.LastStreamMessage = 1003;
        return false;
    }
    return true;
}

// Without a stored device mode the settings give the printer its quality
// and paper.
void TLabelPrinterBinder::ApplySettingsPaper()
{
    TLumoPrinter& printer = label_.GetPrinter();
    const TLabelSettings& s = label_.Settings;
    TDevModeBuffer copy = printer.CopyDevMode();
    if (DEVMODE* dm = copy.Get()) {
        dm->dmPrintQuality = short(s.PrintQuality);
        if (s.PrintQuality > 0)
            dm->dmYResolution = short(s.ResolutionY);
        dm->dmPaperSize = PaperIdOf(s);
        dm->dmPaperLength = short(s.PaperSize.Y / 10);
        dm->dmPaperWidth = short(s.PaperSize.X / 10);
        printer.SetDevMode(copy);
    }
}

// The printer's own settings are not kept: only the paper of the stored
// setup is merged.
void TLabelPrinterBinder::MergeStoredPaper(TLoadChoice& choice, const std::vector<uint8_t>& source)
{
    TLumoPrinter& printer = label_.GetPrinter();
    const TLabelSettings& s = label_.Settings;
    const DEVMODE stored = PublicPart(source);
    choice.landscape = stored.dmOrientation == DMORIENT_LANDSCAPE;
    TDevModeBuffer turned = printer.CopyDevMode();
    if (turned.Get()) {
        turned.Get()->dmOrientation = stored.dmOrientation;
        printer.SetDevMode(turned);
    }
    if (IsCustom(printer, stored) && !printer.HasLargePaperIds()) {
        choice.printerChanged = true;
        label_.PaperNotApplied = 1;
    } else {
        TDevModeBuffer copy = printer.CopyDevMode();
        if (DEVMODE* dm = copy.Get()) {
            dm->dmPaperSize = PaperIdOf(s);
            if ((!(dm->dmFields & DM_FORMNAME) || DeskTop.CheckPrinterForms) && stored.dmPaperSize < 256)
                if (const int id = FindPaperId(printer, &stored))
                    dm->dmPaperSize = short(id);
            PaperFromSettings(*dm, s, choice.landscape);
            ApplyQuietly(printer, dm);
        }
        const DEVMODE& now = printer.GetDevMode();
        if (now.dmPaperSize == DMPAPER_USER && now.dmPaperLength == 0 && now.dmPaperWidth == 0) {
            choice.printerChanged = true;
            label_.PaperNotApplied = 1;
        } else {
            choice.printerChanged = false;
            if (s.Sheets && IsCustom(printer, now) && !IsCustom(printer, stored))
                label_.SheetPaper = 1;
        }
    }
    choice.takeStored = false;
}

// The stored setup replaces the printer's byte for byte when it is exactly
// the printer's size; otherwise its orientation and the settings' paper go
// into the printer's own.
void TLabelPrinterBinder::TakeStoredSetup(TLoadChoice& choice, const std::vector<uint8_t>& source)
{
    TLumoPrinter& printer = label_.GetPrinter();
    const size_t printerSize = printer.GetSetup().GetDevModeBuffer().Size();
    if (source.size() == printerSize && choice.takeStored && choice.whole.Assign(source.data(), source.size()))
        return;
    choice.whole = TDevModeBuffer();
    const DEVMODE stored = PublicPart(source);
    choice.landscape = stored.dmOrientation == DMORIENT_LANDSCAPE;
    TDevModeBuffer copy = printer.CopyDevMode();
    if (DEVMODE* dm = copy.Get()) {
        dm->dmOrientation = stored.dmOrientation;
        dm->dmPaperSize = PaperIdOf(label_.Settings);
        PaperFromSettings(*dm, label_.Settings, choice.landscape);
        printer.SetDevMode(copy);
    }
    choice.takeStored = false;
}

// The whole stored setup merged through the driver.
void TLabelPrinterBinder::MergeStoredSetup(TLoadChoice& choice, const std::vector<uint8_t>& source)
{
    TLumoPrinter& printer = label_.GetPrinter();
    const TLabelSettings& s = label_.Settings;
    const size_t printerSize = printer.GetSetup().GetDevModeBuffer().Size();
    TDevModeBuffer stored;
    if (!stored.Assign(source.data(), source.size())) {
        // Not a device mode that holds together: its public part only.
        stored = TDevModeBuffer("");
        const DEVMODE pub = PublicPart(source);
        DEVMODE* dm = stored.Get();
        dm->dmOrientation = pub.dmOrientation;
        dm->dmPaperSize = pub.dmPaperSize;
        dm->dmPaperLength = pub.dmPaperLength;
        dm->dmPaperWidth = pub.dmPaperWidth;
        dm->dmFields = pub.dmFields;
        std::memcpy(dm->dmFormName, pub.dmFormName, CCHFORMNAME);
    }
    DEVMODE* dm = stored.Get();
    const bool landscape = dm->dmOrientation == DMORIENT_LANDSCAPE;
    choice.landscape = landscape;
    if (IsCustom(printer, *dm) && !printer.HasLargePaperIds()) {
        choice.printerChanged = true;
        label_.PaperNotApplied = 1;
        TDevModeBuffer copy = printer.CopyDevMode();
        if (copy.Get()) {
            copy.Get()->dmOrientation = dm->dmOrientation;
            printer.SetDevMode(copy);
        }
    } else {
        if (dm->dmPaperWidth == 0 || dm->dmPaperLength == 0) {
            // A setup that gives no paper size (a stock written without
            // printer settings) asks for the settings' paper: by its id, or
            // by its size as the printer's own custom paper when the
            // settings name none, and with the fields that tell the driver
            // to take them; without them the driver keeps its own paper.
            PaperFromSettings(*dm, s, landscape);
            if (dm->dmPaperSize == 0)
                dm->dmPaperSize = PaperIdOf(s);
            dm->dmFields |= DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
        }
        if (!s.UseDefaultPrinter || choice.printerChanged)
            ApplyQuietly(printer, dm);
        const DEVMODE& now = printer.GetDevMode();
        const int32_t wantWidth = landscape ? s.PaperSize.Y / 10 : s.PaperSize.X / 10;
        const int32_t wantLength = landscape ? s.PaperSize.X / 10 : s.PaperSize.Y / 10;
        if (stored.Size() == printerSize && dm->dmPaperWidth == wantWidth && dm->dmPaperLength == wantLength &&
            now.dmPaperSize == dm->dmPaperSize &&
            (now.dmPaperWidth != dm->dmPaperWidth || now.dmPaperLength != dm->dmPaperLength)) {
            TDevModeBuffer copy = printer.CopyDevMode();
            if (copy.Get()) {
                copy.Get()->dmPaperWidth = dm->dmPaperWidth;
                copy.Get()->dmPaperLength = dm->dmPaperLength;
                printer.SetDevMode(copy);
            }
        }
        choice.printerChanged = false;
    }
    if (s.Sheets) {
        TDevModeBuffer copy = printer.CopyDevMode();
        if (DEVMODE* out = copy.Get()) {
            if ((!(out->dmFields & DM_FORMNAME) || DeskTop.CheckPrinterForms) && dm->dmPaperSize < 256)
                if (const int id = FindPaperId(printer, dm)) {
                    out->dmPaperSize = short(id);
                    printer.SetDevMode(copy);
                }
        }
        if (IsCustom(printer, printer.GetDevMode()) && !IsCustom(printer, *dm))
            label_.SheetPaper = 1;
    }
    choice.takeStored = false;
}

// Epson printers keep the label's paper as their custom layout.
void TLabelPrinterBinder::KeepEpsonLayout()
{
    TLumoPrinter& printer = label_.GetPrinter();
    if (label_.NoPrinter || label_.Settings.Sheets)
        return;
    const TCXPrinterInfo* entry = FindPrinterInfo(printer.DeviceName.c_str());
    if (entry && entry->IsEpson) {
        TEpsonWrapper& epson = printer.GetEpsonWrapper();
        const DEVMODE& dm = printer.GetDevMode();
        epson.StoreCurrentLayout(printer.DeviceName.c_str(), &dm);
        epson.SetCustomLayoutSize(printer.DeviceName.c_str(), dm.dmPaperWidth, dm.dmPaperLength);
        TDevModeBuffer copy = printer.CopyDevMode();
        if (copy.Get()) {
            epson.ApplyCustomLayoutToDevMode(printer.DeviceName.c_str(), copy.Get());
            printer.SetDevMode(copy);
        }
    }
}
