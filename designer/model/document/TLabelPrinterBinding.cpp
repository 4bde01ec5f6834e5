// The binding of a label to its printer (TLabelPrinterBinder::ChangePrinter):
// after a label is made or read, after its printer or page setup changed and
// after the system reports changed printer settings. It decides the page,
// the resolution of every unit and object, the driver records the label
// sees and the printer context the objects measure with.
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelPrinterBinder.h"
#include "designer/model/services/MessageIds.h"

#include "components/barkern/TLabelBarServer.h"
#include "designer/model/document/PaperList.h"
#include "designer/model/document/TLabelDriverParameter.h"
#include "designer/model/objects/TBarcode.h"
#include "designer/model/objects/ObjectNotMade.h"
#include "designer/model/objects/TText.h"
#include "designer/model/variables/TFormat.h"
#include "designer/model/objects/TObject.h"
#include "designer/model/devices/TEpson.h"
#include "designer/model/devices/TLumoPrintDC.h"
#include "designer/model/document/TRFIDTag.h"
#include "designer/model/document/TLabelSettingsBlock.h"
#include "designer/model/devices/VerifyPrinters.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/ProgramFlags.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TExtLumoError.h"
#include "designer/model/label/TLabelWindows.h"
#include "drivers/DriverInterface.h"
#include "platform/framework/TDocument.h"
#include "platform/framework/TXOwl.h"
#include "platform/win/printing/Spooler.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

long QueryPrinterPaperExtent(const TLabel& label, bool maximum)
{
    const TLumoPrinter& printer = label.GetPrinter();
    if (printer.DeviceName.empty())
        return -1;
    const DEVMODE* dm = &printer.GetDevMode();
    const TCXPrinterInfo* entry = FindPrinterInfo(printer.DeviceName.c_str());
    if (entry && entry->IsEpson) {
        TEpsonWrapper epson;
        int width = 0, length = 0;
        const bool known = maximum ? epson.GetMaxExtent(printer.DeviceName.c_str(), dm, width, length)
                                   : epson.GetMinExtent(printer.DeviceName.c_str(), dm, width, length);
        if (known)
            return long((uint32_t(width) & 0xFFFF) | ((uint32_t(length) & 0xFFFF) << 16));
    }
    return DeviceCapabilities(printer.DeviceName.c_str(), printer.PortName.c_str(),
                              maximum ? DC_MAXEXTENT : DC_MINEXTENT, nullptr, dm);
}

TPaperList ReadPaperList(const TLumoPrinter& printer, const DEVMODE* dm)
{
    TPaperList list;
    const char* device = printer.DeviceName.c_str();
    const char* port = printer.PortName.c_str();
    const int papers = DeviceCapabilities(device, port, DC_PAPERS, nullptr, dm);
    const int names = DeviceCapabilities(device, port, DC_PAPERNAMES, nullptr, dm);
    const int sizes = DeviceCapabilities(device, port, DC_PAPERSIZE, nullptr, dm);
    int n = std::min(papers, names);
    if (n < 1)
        return list;
    std::vector<char> ids(size_t(std::max(papers, 0)) * 2 + 2, 0);
    std::vector<char> nameBytes(size_t(std::max(names, 0)) * 64 + 1, 0);
    std::vector<char> sizeBytes(size_t(std::max(sizes, 0)) * 8 + 8, 0);
    n = std::min({n, DeviceCapabilities(device, port, DC_PAPERS, ids.data(), dm),
                  DeviceCapabilities(device, port, DC_PAPERNAMES, nameBytes.data(), dm)});
    const int gotSizes = sizes > 0 ? DeviceCapabilities(device, port, DC_PAPERSIZE, sizeBytes.data(), dm) : 0;
    for (int i = 0; i < n; ++i) {
        list.Ids.push_back(ReadLE16(ids.data() + 2 * size_t(i)));
        POINT size{};
        if (i < gotSizes) {
            size.x = int32_t(ReadLE32(sizeBytes.data() + 8 * size_t(i)));
            size.y = int32_t(ReadLE32(sizeBytes.data() + 8 * size_t(i) + 4));
        }
        list.Sizes.push_back(size);
        const char* name = nameBytes.data() + 64 * size_t(i);
        list.Names.emplace_back(name, strnlen(name, 64));
    }
    return list;
}

TLumoContents GetPaperName(const TLumoPrinter& printer, const DEVMODE* dm)
{
    if (!dm)
        return TLumoContents();
    const TPaperList list = ReadPaperList(printer, dm);
    for (size_t i = 0; i < list.Ids.size(); ++i)
        if (list.Ids[i] == dm->dmPaperSize)
            return TLumoContents(list.Names[i]);
    return TLumoContents();
}

int FindPaperId(const TLumoPrinter& printer, const DEVMODE* dm)
{
    if (!dm)
        return 0;
    const TPaperList list = ReadPaperList(printer, dm);
    const char* form = reinterpret_cast<const char*>(dm->dmFormName);
    const std::string formName(form, strnlen(form, CCHFORMNAME));
    int id = 0;
    for (size_t i = 0; i < list.Ids.size(); ++i) {
        const bool sameSize = list.Sizes[i].x == dm->dmPaperWidth && list.Sizes[i].y == dm->dmPaperLength;
        if (!sameSize)
            continue;
        if (!list.Names[i].empty() && list.Names[i] == formName)
            return list.Ids[i];
        if (list.Ids[i] < 256)
            id = list.Ids[i];
    }
    return id;
}

bool TLabel::HasDocumentPath() const
{
    return (Document && Document->GetDocPath()) || !GetFilePath().empty();
}

void TLabel::ConvertSidesToTwoSided()
{
    for (TObject* object : GetObjects()) {
        if (object->Pass == 1) {
            object->Pass = 0;
            object->Side = 2;
        }
    }
}

void TLabel::ConvertSidesToSingle()
{
    for (TObject* object : GetObjects()) {
        if (object->Side == 1)
            object->Pass = 0;
        else if (object->Side == 2)
            object->Pass = 1;
        object->Side = 1;
    }
}

namespace {

// Contents of n characters in the object's format that stand for a variable
// the label does not hold: from 'a' or 'A' (or the format's second
// character when it has neither) one character after the other.
TLumoContents MissingVariableSample(const TFormat* format, size_t n)
{
    std::string text;
    if (!format) {
        for (size_t i = 0; i < n; ++i)
            text += char('A' + i % 26);
        return TLumoContents(text);
    }
    int carry = 0;
    const char start = format->GetStartChar(true, false);
    signed char c = static_cast<signed char>(start);
    while (c != 'a' && c != 'A') {
        const signed char next = static_cast<signed char>(format->StepChar(char(c), 1, carry));
        if (next < c)
            break;
        c = next;
    }
    if (c != 'a' && c != 'A')
        c = static_cast<signed char>(format->StepChar(start, 1, carry));
    for (size_t i = 0; i < n; ++i) {
        text += char(c);
        c = static_cast<signed char>(format->StepChar(char(c), 1, carry));
    }
    return TLumoContents(text);
}

// An object of the label names a variable of its own (id above 9999) that
// the label does not have: its record was read from a label or a paste
// that lacked the variable.
bool NamesMissingVariable(const TLabel& label)
{
    for (const TObject* object : label.GetObjects())
        if (object->VarId > 9999 && !object->Var)
            return true;
    return false;
}

// A text or barcode that names a variable the label does not hold shows
// sample contents of its own length.

void SampleForMissingVariable(TObject* object)
{
    if (!object || object->VarId < 1 || object->Var)
        return;
    TLumoContents* contents = nullptr;
    if (auto* text = dynamic_cast<TText*>(object))
        contents = &text->Contents;
    else if (auto* barcode = dynamic_cast<TBarcode*>(object))
        contents = &barcode->Contents;
    if (!contents || contents->empty())
        return;
    object->SetContents(MissingVariableSample(object->Format, size_t(contents->length())), -1, -1);
    object->NeedsRecalc = 1;
}

} // namespace

int TLabelPrinterBinder::ChangePrinter(TLumoPrinter* printer)
{
    TLumoPrinter& own = label_.GetPrinter();
    const bool other = printer && printer != &own;
    const std::string name = other ? printer->DeviceName : own.DeviceName;
    if (name.empty())
        return TLabelPrinterBinder::NoPrinterName;
    TLumoPrinter bound = own;
    if (!bound.Bind(name.c_str()))
        return TLabelPrinterBinder::PrinterNotInstalled;
    if (other)
        bound.SetDevMode(printer->CopyDevMode());
    // The label as it is, to go back to when the new printer cannot be
    // bound: a failed change leaves the label on the printer, page and
    // layout it had.
    const TLumoPrinter previous = own;
    const TLabelSettings previousSettings = label_.Settings;
    const bool previousNoPrinter = label_.NoPrinter;
    const uint8_t previousFailure = label_.PrinterFailure;
    const bool printing = own.IsPrinting();
    const auto switchTo = [&](const TLumoPrinter& to, bool noPrinter) {
        label_.DropPrinterContext();
        own = to;
        own.SetPrinting(printing);
        label_.NoPrinter = noPrinter;
        label_.TakePrinterResolution();
        if (TLabelBarServer* server = label_.GetBarServer())
            server->SetPrinter(own, label_.Settings.BarcodePrinting);
    };
    switchTo(bound, false);
    label_.PrinterFailure = 0;
    // The whole binding: page, driver and objects on that printer, the
    // label's layout kept (fitted to the page, never laid out anew).
    const uint8_t newLabel = label_.NewLabel;
    label_.NewLabel = 0;
    try {
        ChangePrinter(true, false, !label_.Views.HasWindowView());
    } catch (const TXOwl& error) {
        const int failure = error.GetErrorCode() ? int(error.GetErrorCode()) : TLabelPrinterBinder::PrinterNotInstalled;
        RunLog("...ChangePrinter to %s failed (%d): back to %s\r\n", name.c_str(), failure,
               previous.DeviceName.c_str());
        label_.Settings = previousSettings;
        switchTo(previous, previousNoPrinter);
        // The objects are measured again on the printer they came from;
        // should even that fail, the label still names its old printer.
        try {
            ChangePrinter(true, false, true);
        } catch (const TXOwl&) {
        }
        label_.Settings = previousSettings;
        label_.PrinterFailure = previousFailure;
        label_.NewLabel = newLabel;
        return failure;
    }
    label_.NewLabel = newLabel;
    return 0;
}

void TLabelPrinterBinder::ChangePrinter(bool adoptResolution, bool resetBarcodePictures, bool quiet)
{
    if (AutomationMode)
        quiet = true;
    RunLog("...ChangePrinter BEGIN\r\n");
    label_.prnDC_.reset();
    label_.NoteCodes.clear();
    label_.NoteTexts.clear();
    label_.NotMadeObjectNames.clear();
    const bool firstBinding = !label_.ownDriverBound_;
    TLumoPrinter& printer = label_.GetPrinter();
    TLabelSettings& s = label_.Settings;

    AttachPrinter();
    bool paged = true;
    std::shared_ptr<TLumoPrintDC> dc = ReadPage(paged);
    NotePaperNotOffered(dc.get());
    if (paged)
        label_.SpreadOverPages();
    if (s.VariableLength)
        ReadPaperExtents(s, label_);

    RunLog("...svisor change printer\r\n");
    label_.GetSVisor().ReadPrinterInfo(label_.NoPrinter ? nullptr : &printer, dc ? dc->GetHDC() : nullptr, false);
    RunLog("...labelbarserver set printer");
    if (label_.GetBarServer())
        label_.GetBarServer()->SetPrinter(printer, s.BarcodePrinting);

    MatchFaces();
    const bool resetPictures = MatchPaperHandling(dc.get(), resetBarcodePictures);
    LayOut(paged, adoptResolution);
    NameForm();

    const bool withView = label_.Views.HasWindowView();
    if (withView && !quiet) {
        RunLog("...showprinter, showform\r\n");
        label_.ShowPrinterName();
        label_.ShowSideStatus();
        if (!label_.IsInitialZoomDone()) {
            label_.SetInitialZoomDone(true);
            label_.ZoomToFit(DeskTop.DefaultZoom);
            label_.UpdateScrollRange(DeskTop.DefaultZoom);
        }
    }

    MeasureObjects(dc, adoptResolution, resetPictures, quiet);

    if (label_.RefitPending) {
        label_.RefitPending = 0;
        label_.ZoomToFit(DeskTop.DefaultZoom);
        label_.UpdateScrollRange(DeskTop.DefaultZoom);
    }
    label_.PlaceBackgroundPicture();
    if (withView && !quiet)
        label_.NotifyFramePanes();

    FinishBinding(firstBinding, quiet);
    label_.PrinterFailure = 0;
    RunLog("...ChangePrinter END\r\n");
}

// A label whose printer has no setup goes to the default printer (TXOwl
// 1011 when there is none); the printer is attached to the driver
// supervisor.
void TLabelPrinterBinder::AttachPrinter()
{
    TLumoPrinter& printer = label_.GetPrinter();
    if (printer.GetSetup().Error != 0 && !label_.NoPrinter) {
        RunLog("...lumo get default printer\r\n");
        char buffer[1024] = {};
        if (LumoGetDefaultPrinter(buffer, sizeof buffer) == 0)
            throw TXOwl(1011);
        std::string name = buffer;
        name = name.substr(0, name.find(','));
        RunLog("...set lumo printer\r\n");
        printer.SelectPrinterByName(name.c_str());
        RunLog("...printer get setup\r\n");
    }
    if (!label_.NoPrinter) {
        RunLog("...svisor prepare printer\r\n");
        label_.GetSVisor().SetDriverSupport(label_.Settings.BarcodePrinting);
        label_.GetSVisor().AttachPrinter(&printer);
    }
}

// The page from the printer, and the printer context it was read with (null
// for a label without printer or a printer without setup).
std::shared_ptr<TLumoPrintDC> TLabelPrinterBinder::ReadPage(bool& paged)
{
    TLumoPrinter& printer = label_.GetPrinter();
    std::shared_ptr<TLumoPrintDC> dc;
    paged = true;
    if (label_.NoPrinter) {
        RunLog("...bNotDefined == true \r\n");
        RunLog("...retrieving devmode\r\n");
        label_.DerivePageGeometry(nullptr);
    } else if (printer.GetSetup().Error == 0) {
        RunLog("...bNotDefined == false \r\n");
        RunLog("...retrieving printer data\r\n");
        RunLog("...retrieving devmode\r\n");
        const DEVMODE& dm = printer.GetDevMode();
        const bool custom = dm.dmPaperSize == DMPAPER_USER ||
                            printer.GetEpsonWrapper().IsCustomLayout(dm.dmPaperSize, printer.DeviceName.c_str(), &dm);
        if (custom && dm.dmPaperWidth < 2 && dm.dmPaperLength < 2) {
            // A user size without a size: the page the driver offers.
            TLumoPrintDC probe(printer.DriverName.c_str(), printer.DeviceName.c_str(), printer.PortName.c_str(),
                               nullptr);
            TDevModeBuffer copy = printer.CopyDevMode();
            if (copy.Get()) {
                copy.Get()->dmPaperLength = short(probe.GetDeviceCaps(VERTSIZE) * 10);
                copy.Get()->dmPaperWidth = short(probe.GetDeviceCaps(HORZSIZE) * 10);
                printer.SetDevMode(copy);
            }
        }
        RunLog("...before PrintDC\r\n");
        try {
            dc = std::make_shared<TLumoPrintDC>(printer.DriverName.c_str(), printer.DeviceName.c_str(),
                                                printer.PortName.c_str(), &printer.GetDevMode());
        } catch (...) {
            ExtLumoError().AddCode(15023, TLumoContents());
            throw;
        }
        RunLog("...after PrintDC\r\n");
        RunLog("...escape GETPHYSPAGESIZE\r\n");
        RunLog("...escape GETPRINTINGOFFSET\r\n");
        paged = label_.DerivePageGeometry(dc.get());
    }
    return dc;
}

namespace {

// The paper of a device mode (0.1 mm, portrait): a standard paper's size,
// else its user size; false when it has none.
bool PaperOfDevMode(const DEVMODE& dm, POINT& paper)
{
    int width = dm.dmPaperWidth, length = dm.dmPaperLength;
    if (!StandardPaperSize(dm.dmPaperSize, width, length) && dm.dmPaperSize != DMPAPER_USER)
        return false;
    paper = POINT{width, length};
    return width > 0 && length > 0;
}

bool SamePaper(const POINT& a, const POINT& b)
{
    return std::abs(a.x - b.x) <= 10 && std::abs(a.y - b.y) <= 10;
}

// The page a printer context prints (0.1 mm, lying as dm's paper); false
// for the maker's drivers, whose page is the label's layout, and where it
// cannot be told.
bool PrintedPage(TLumoPrintDC& dc, const DEVMODE& dm, size_t size, POINT& page)
{
    if (!dc.GetHDC() || IsLumoDriverDevMode(&dm, size))
        return false;
    const int dpiX = dc.GetDeviceCaps(LOGPIXELSX), dpiY = dc.GetDeviceCaps(LOGPIXELSY);
    if (dpiX <= 0 || dpiY <= 0)
        return false;
    page.x = int32_t(int64_t(dc.GetDeviceCaps(PHYSICALWIDTH)) * 254 / dpiX);
    page.y = int32_t(int64_t(dc.GetDeviceCaps(PHYSICALHEIGHT)) * 254 / dpiY);
    if (dm.dmOrientation == DMORIENT_LANDSCAPE)
        std::swap(page.x, page.y);
    return true;
}

} // namespace

bool PrintsOtherPaper(TLumoPrintDC& dc, const DEVMODE& dm, size_t size, POINT& page)
{
    POINT paper{};
    return PaperOfDevMode(dm, paper) && PrintedPage(dc, dm, size, page) && !SamePaper(paper, page);
}

// A printer that prints no paper of the size asked for (a system print
// queue without such a paper that takes no custom sizes) gives its page its
// own paper, and the layout is then fitted to that page: the run log and the
// binding's notes say so, naming the paper asked for (the device mode's,
// or, where the printer's device mode kept its own paper already, the
// labels' extent that its page does not hold) and the printer's.
void TLabelPrinterBinder::NotePaperNotOffered(TLumoPrintDC* dc)
{
    const TLumoPrinter& printer = label_.GetPrinter();
    if (!dc || label_.NoPrinter)
        return;
    const TDevModeBuffer mode = printer.CopyDevMode();
    POINT page{}, asked{};
    if (!mode.Get() || !PrintedPage(*dc, *mode.Get(), mode.Size(), page))
        return;
    if (!PaperOfDevMode(*mode.Get(), asked) || SamePaper(asked, page)) {
        // The labels as laid out (0.01 mm, across and down the page as
        // printed) against the page.
        const TLabelSettings& s = label_.Settings;
        const auto extent = [](int32_t offset, int32_t size, int32_t gap, int32_t count) {
            const int64_t n = std::max<int32_t>(count, 1);
            return int32_t((offset + n * size + (n - 1) * gap) / 10);
        };
        const bool landscape = mode.Get()->dmOrientation == DMORIENT_LANDSCAPE;
        const int32_t across = extent(s.LabelOffset.X, s.LabelSize.X, s.Gap.X, s.LabelCount.X);
        const int32_t down = extent(s.LabelOffset.Y, s.LabelSize.Y, s.Gap.Y, s.LabelCount.Y);
        const int32_t pageAcross = landscape ? page.y : page.x, pageDown = landscape ? page.x : page.y;
        if (label_.NewLabel || s.LabelSize.X <= 0 || s.LabelSize.Y <= 0 ||
            (across <= pageAcross + 10 && down <= pageDown + 10))
            return;
        asked = landscape ? POINT{down, across} : POINT{across, down};
    }
    RunLog("...printer %s has no paper of %.1f x %.1f mm: the label is fitted to its paper of %.1f x %.1f mm\r\n",
           printer.DeviceName.c_str(), asked.x / 10.0, asked.y / 10.0, page.x / 10.0, page.y / 10.0);
    label_.NoteCodes.push_back(msg::PaperOfLabelNotOffered);
}

// Two faces against the printer.
void TLabelPrinterBinder::MatchFaces()
{
    TLumoPrinter& printer = label_.GetPrinter();
    TLabelSettings& s = label_.Settings;
    const bool twoFaces = ReadLE16(label_.GetSVisor().GetLimits().Bytes + 12) != 0;
    if (s.TwoFaceMode && !twoFaces) {
        s.TwoFaceMode = false;
        s.CurrentFace = 0;
        if ((!label_.PaperNotApplied && printer.IsLumoDriver() && printer.HasLargePaperIds()) || s.LeadingSide ||
            s.TrailingSide) {
            s.RestoreOffsets();
            // The objects of the second face stay reachable: on the second side.
            s.SideCount = std::max(s.SideCount, 2);
            label_.ConvertSidesToTwoSided();
        } else {
            s.SideCount = 2;
            label_.ConvertSidesToTwoSided();
        }
    } else if (label_.SheetPaper && s.SideCount == 2 && twoFaces) {
        s.TwoFaceMode = true;
        s.CurrentFace = s.CurrentSide == 2 ? 1 : 0;
        s.CurrentSide = 1;
        label_.ConvertSidesToSingle();
    }
}

// The cutter, sheets and sides the printer offers, and the marks of the
// binding on load (paper not applied, sheet paper). Answers whether the
// barcodes forget their pictures: resetPictures, or always after a move to
// a sheet.
bool TLabelPrinterBinder::MatchPaperHandling(TLumoPrintDC* dc, bool resetPictures)
{
    TLumoPrinter& printer = label_.GetPrinter();
    TLabelSettings& s = label_.Settings;
    // A printer without a cutter.
    const int cutter =
        printer.IsLumoDriver() && dc ? DriverParameterValue(label_.GetSVisor(), dc->GetHDC(), 219, nullptr) : 0;
    if (cutter != 1 && cutter != 2)
        s.CutterOn = 0;

    // Paper handling.
    if (printer.IsLumoDriver()) {
        if (!printer.HasLargePaperIds())
            s.Sheets = 0;
        // Objects of a second side keep it reachable.
        const bool secondSide = std::any_of(label_.GetObjects().begin(), label_.GetObjects().end(),
                                            [](const TObject* object) { return object->Side == 2; });
        if (!s.LeadingSide && !s.TrailingSide && !secondSide) {
            s.SideCount = 1;
            s.CurrentSide = 1;
        }
    } else {
        if (!printer.HasLargePaperIds() && !label_.NoPrinter)
            s.Sheets = 1;
        if (s.PaperId < 256)
            s.Sheets = 1;
    }
    if (label_.PaperNotApplied) {
        label_.PaperNotApplied = 0;
        s.LabelOffset = s.PrintingOffset;
        s.SetupUnits(label_);
    }
    if (label_.SheetPaper) {
        resetPictures = true;
        s.LabelOffset = TSizePair{};
        s.LabelCount = TSizePair{1, 1};
        s.Gap = TSizePair{};
        if (s.LabelSize.X < s.PhysicalSize.X)
            s.PaperSize2.X = s.PhysicalSize.X = s.PaperSize.X = s.LabelSize.X;
        if (s.LabelSize.Y < s.PhysicalSize.Y)
            s.PaperSize2.Y = s.PhysicalSize.Y = s.PaperSize.Y = s.LabelSize.Y;
        label_.SheetPaper = 0;
        s.SetupUnits(label_);
        s.Sheets = 0;
    }
    return resetPictures;
}

// A new label is laid out on the page, any other fitted to it; the offsets
// read from a file are mirrored when the columns run the other way.
void TLabelPrinterBinder::LayOut(bool paged, bool adoptResolution)
{
    TLabelSettings& s = label_.Settings;
    if (!paged) {
        // Nothing to lay the label out on: the layout stays as it is.
    } else if (label_.NewLabel) {
        label_.LayOutNewLabel();
        label_.NewLabel = 0;
    } else {
        label_.FitLayoutToPage(adoptResolution);
    }
    if (label_.OffsetsLoaded) {
        label_.OffsetsLoaded = 0;
        if (s.IsColumnOrderReversed()) {
            s.SaveOffsets();
            s.MirrorHorizontalOffset();
        }
    }
}

// The form name the printer's paper goes by.
void TLabelPrinterBinder::NameForm()
{
    TLumoPrinter& printer = label_.GetPrinter();
    const DEVMODE& dm = printer.GetDevMode();
    if ((!(dm.dmFields & DM_FORMNAME) && dm.dmPaperSize < 256) || DeskTop.CheckPrinterForms) {
        TDevModeBuffer copy = printer.CopyDevMode();
        if (DEVMODE* out = copy.Get()) {
            const std::string name = GetPaperName(printer, out).narrow();
            std::memset(out->dmFormName, 0, CCHFORMNAME);
            std::memcpy(out->dmFormName, name.data(), std::min<size_t>(name.size(), CCHFORMNAME - 1));
            printer.SetDevMode(copy);
        }
    }
}

// Every object measured again on the printer (dc, or a context made for it
// here, becomes the label's printer context). An object that fails stays on
// the label, marked with why it cannot be made (a barcode whose data its
// kind does not take): it is never dropped, so that no label is printed
// without it (printing refuses a label that holds it) and the user can mend
// it. Outside quiet mode a message names each such object and its reason.
void TLabelPrinterBinder::MeasureObjects(std::shared_ptr<TLumoPrintDC> dc, bool adoptResolution, bool resetPictures,
                                         bool quiet)
{
    TLumoPrinter& printer = label_.GetPrinter();
    RunLog("...setting up all sizes of objects\r\n");
    if (NamesMissingVariable(label_))
        for (TObject* object : label_.GetObjects())
            SampleForMissingVariable(object);
    std::vector<TObject*> objects = label_.GetObjects();
    RunLog("...retrieving printer data\r\n");
    RunLog("...retrieving devmode\r\n");
    RunLog("...setting PrnDC\r\n");
    if (!dc) {
        try {
            dc = std::make_shared<TLumoPrintDC>(printer.DriverName.c_str(), printer.DeviceName.c_str(),
                                                printer.PortName.c_str(), &printer.GetDevMode());
        } catch (const TXOwl&) {
            // A label bound to no printer measures without a printer context.
            if (!label_.NoPrinter)
                throw;
        }
    }
    label_.prnDC_ = dc;
    if (resetPictures)
        for (TObject* object : objects)
            if (object->Type == ObjectBarcode)
                object->ContentsChanged = 1;
    std::vector<TObject*> failed;
    for (TObject* object : objects) {
        object->RestoreAdjust();
        ClearNotMade(*object);
        try {
            object->UpdatePrinterMetrics();
        } catch (const std::exception& e) {
            // The exception's text says why (a barcode's names its kind, its
            // data and what the kind takes).
            MarkNotMade(*object, e.what());
            failed.push_back(object);
        } catch (...) {
            MarkNotMade(*object, "it cannot be measured on the printer");
            failed.push_back(object);
        }
        if (adoptResolution &&
            (object->Type == ObjectText || object->Type == ObjectParagraph || object->Type == ObjectText311))
            if (auto* text = dynamic_cast<TText*>(object))
                text->MatchPrinterFontSize(false);
        object->RecalcSize();
        if (adoptResolution)
            object->SetUnitResolution();
        else
            object->ChangeResolution();
    }
    // The objects that cannot be made: their names stay listed for the
    // caller, and the run log names them with their reasons, quiet or not.
    for (TObject* object : failed) {
        label_.NotMadeObjectNames.push_back(object->GetName());
        RunLog("...object cannot be made: %s: %s\r\n", object->GetName().c_str(), object->ErrorText.c_str());
    }
    if (!failed.empty() && !quiet) {
        TExtLumoError& details = ExtLumoError();
        details.Clear();
        for (TObject* object : failed)
            details.AddMessage(TLumoContents(object->GetName() + ": " + object->ErrorText), TLumoContents());
        ShowMessageById(label_.Views.Owner(), ObjectNotMade);
        label_.Views.Changed();
    }
}

// The printer's names as status values, the variables' values, the marker
// line, the cutter settings of the first binding to the program's own
// driver, the store location, the RFID tag types, and the notes of the
// binding.
void TLabelPrinterBinder::FinishBinding(bool firstBinding, bool quiet)
{
    TLumoPrinter& printer = label_.GetPrinter();
    RunLog("...updating printer name variables\r\n");
    label_.SetStatusVariable("LabelPrinterName", TLumoContents(printer.DeviceName));
    if (TLabelWindows* windows = label_.Windows())
        windows->ShowPrinter(printer.DeviceName, label_.GetSVisor().GetPrinterLanguageId());
    label_.SetStatusVariable("DefaultPrinterName", TLumoContents(GetDefaultPrinterName()));

    RunLog("...update unknown values\r\n");
    label_.ApplyVariableValues(nullptr, 1, 1);
    label_.UpdateMarkerLine();

    RunLog("...update printer cutter settings\r\n");
    if (firstBinding && printer.IsLumoDriver() && label_.HasDocumentPath())
        label_.WriteCutterSettings(printer, label_.prnDC_.get());
    if (printer.IsLumoDriver())
        label_.ownDriverBound_ = true;

    label_.TakeStoreLocation();

    // The RFID settings follow the printer's tag types, once they are known.
    if (label_.GetRFIDTag() && label_.GetSVisor().HasReadRfidTables())
        label_.GetRFIDTag()->MatchPrinterTagTypes();

    if ((!label_.NoteCodes.empty() || !label_.NoteTexts.empty()) && !quiet) {
        TExtLumoError& details = ExtLumoError();
        details.Clear();
        for (int32_t code : label_.NoteCodes)
            details.AddCode(code, TLumoContents());
        for (const std::string& text : label_.NoteTexts)
            details.AddMessage(TLumoContents(text), TLumoContents());
        ShowMessageById(label_.Views.Owner(), msg::LabelSuitedToPrinter);
    }
}
