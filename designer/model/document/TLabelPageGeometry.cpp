// The page a label is designed on, derived from its printer when the label
// is bound: the physical page, the printing offset, the printable area, the
// device mode's paper size (with the test for drivers that already turned
// the paper), the spread over several printer pages side by side, and then
// either the first layout of a new label or the fitting of an existing
// layout to the new page. The marker line of new labels is placed here too.
#include "designer/model/document/TLabel.h"

#include "designer/model/objects/TRectangle.h"
#include "designer/model/devices/TEpson.h"
#include "designer/model/devices/TLumoPrintDC.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/services/TDeskTop.h"
#include "platform/framework/TXOwl.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

bool IsLandscape(const DEVMODE& dm)
{
    return dm.dmOrientation == DMORIENT_LANDSCAPE;
}

// As many columns (or rows) as fit on the page; one when a label and its gap
// take no room at all.
int32_t FittingCount(int32_t page, int32_t size, int32_t offset, int32_t gap)
{
    const int64_t step = int64_t(gap) + size;
    if (step <= 0)
        return 1;
    return int32_t((int64_t(page) - size - offset) / step + 1);
}

// A stock made with as many labels as fit (counts -1) takes the counts the
// page holds; false when the counts were given.
bool FillFittingCounts(TLabelSettings& s)
{
    if (s.LabelCount.X != -1)
        return false;
    s.LabelCount.X = FittingCount(s.PhysicalSize.X, s.LabelSize.X, s.LabelOffset.X, s.Gap.X);
    s.LabelCount.Y = FittingCount(s.PhysicalSize.Y, s.LabelSize.Y, s.LabelOffset.Y, s.Gap.Y);
    return true;
}

} // namespace

bool TLabel::DerivePageGeometry(TLumoPrintDC* dc)
{
    TLabelSettings& s = Settings;
    if (!dc) {
        // No printer: the stored device mode alone.
        const DEVMODE& dm = GetPrinter().GetDevMode();
        if (IsLandscape(dm))
            s.PhysicalSize = TSizePair{dm.dmPaperLength * 10, dm.dmPaperWidth * 10};
        else
            s.PhysicalSize = TSizePair{dm.dmPaperWidth * 10, dm.dmPaperLength * 10};
        s.PrintingOffset = TSizePair{};
        s.PrintQuality = dm.dmPrintQuality;
        s.PaperId = dm.dmPaperSize;
        if (s.PhysicalSize.X < 10 || s.PhysicalSize.Y < 10)
            s.PhysicalSize = s.PaperSize;
        s.PaperSize2 = s.PaperSize;
        return true;
    }

    // A context that reports no page at all (none could be made) leaves the
    // label's page as it is.
    if (!dc->GetHDC() || dc->GetDeviceCaps(LOGPIXELSX) <= 0 ||
        (dc->GetDeviceCaps(PHYSICALWIDTH) <= 0 && dc->GetDeviceCaps(HORZRES) <= 0))
        return false;
    PrinterScale.SetFromResolution(dc->GetDeviceCaps(LOGPIXELSX), dc->GetDeviceCaps(LOGPIXELSY));
    Settings.ResolutionX = PrinterScale.dotsPerInchX;
    Settings.ResolutionY = PrinterScale.dotsPerInchY;
    const POINT physical =
        DeviceToLogicalPoint(PrinterScale, dc->GetDeviceCaps(PHYSICALWIDTH), dc->GetDeviceCaps(PHYSICALHEIGHT));
    const POINT offset =
        DeviceToLogicalPoint(PrinterScale, dc->GetDeviceCaps(PHYSICALOFFSETX), dc->GetDeviceCaps(PHYSICALOFFSETY));
    const POINT printable = DeviceToLogicalPoint(PrinterScale, dc->GetDeviceCaps(HORZRES), dc->GetDeviceCaps(VERTRES));
    s.PhysicalSize = TSizePair{physical.x, physical.y};
    s.PrintingOffset = TSizePair{offset.x, offset.y};
    s.PaperSize2 = TSizePair{printable.x, printable.y};

    const DEVMODE& dm = GetPrinter().GetDevMode();
    s.PrintQuality = dm.dmPrintQuality;
    s.PaperId = dm.dmPaperSize;

    // Some drivers report the page already turned for landscape: the device
    // mode's paper then matches the physical page crossed over.
    const int w = dm.dmPaperWidth, l = dm.dmPaperLength;
    const int pw = s.PhysicalSize.X / 10, ph = s.PhysicalSize.Y / 10;
    const bool landscape = IsLandscape(dm);
    bool rotated;
    if (landscape)
        rotated = std::abs(w - l) > 100 && std::abs(ph - w) > 100 && std::abs(pw - l) > 100 && std::abs(pw - w) < 20 &&
                  std::abs(ph - l) < 20;
    else
        rotated = std::abs(w - l) > 100 && std::abs(pw - w) > 100 && std::abs(ph - l) > 100 && std::abs(ph - w) < 20 &&
                  std::abs(pw - l) < 20;
    if (landscape != rotated)
        s.PaperSize = TSizePair{l * 10, w * 10};
    else
        s.PaperSize = TSizePair{w * 10, l * 10};
    GetPrinter().SetPaperRotatedOnce(rotated);

    if (s.PhysicalSize.X == 0 || s.PhysicalSize.Y == 0)
        s.PhysicalSize = s.PaperSize2;
    if (s.PaperSize.X < 1 || s.PaperSize.Y < 1 || s.PaperId <= 68)
        s.PaperSize = s.PhysicalSize;
    s.PhysicalSize.X = std::max(s.PhysicalSize.X, s.PaperSize.X);
    s.PhysicalSize.Y = std::max(s.PhysicalSize.Y, s.PaperSize.Y);
    // Differences below 0.1 mm are rounding: the device mode's size holds.
    if (std::abs(s.PaperSize.X - s.PhysicalSize.X) < 10)
        s.PhysicalSize.X = s.PaperSize.X;
    if (std::abs(s.PaperSize.Y - s.PhysicalSize.Y) < 10)
        s.PhysicalSize.Y = s.PaperSize.Y;
    if (std::abs(s.PaperSize.X - s.PaperSize2.X) < 10)
        s.PaperSize2.X = s.PaperSize.X;
    if (std::abs(s.PaperSize.Y - s.PaperSize2.Y) < 10)
        s.PaperSize2.Y = s.PaperSize.Y;
    return true;
}

void TLabel::SpreadOverPages()
{
    TLabelSettings& s = Settings;
    const int32_t n = s.BandCount;
    if (!s.MultibandPrinting || n <= 1)
        return;
    const int32_t o = s.BandOverlap;
    const bool alongY = IsLandscape(GetPrinter().GetDevMode());
    int32_t& physical = alongY ? s.PhysicalSize.Y : s.PhysicalSize.X;
    int32_t& printable = alongY ? s.PaperSize2.Y : s.PaperSize2.X;
    const int32_t offset = alongY ? s.PrintingOffset.Y : s.PrintingOffset.X;
    const int32_t rest = physical - printable - offset;
    physical = int32_t(int64_t(physical) * n - int64_t(n - 1) * o);
    printable = physical - offset - rest;
}

void TLabel::LayOutNewLabel()
{
    TLabelSettings& s = Settings;
    s.LabelSize = s.PhysicalSize;
    s.LabelOffset = TSizePair{};
    FillFittingCounts(s);
    s.SetupUnits(*this);
    if (!DeskTop.CreateLineMarker)
        return;
    int x = 0, y = 0, w = 0, h = 0;
    GetMarkerLineRect(IsLandscape(GetPrinter().GetDevMode()), x, y, w, h);
    TRectangle* line = new (std::nothrow) TRectangle(this, GetObjectCounter(), x, y, w, h, true, false, false);
    if (!line)
        throw TXOwl(1001);
    line->SetName("Marker Line", false);
    line->UpdatePrinterMetrics();
    line->RotationMode = 7;
    line->MarkerLine = 1;
    line->LoadDefaults();
    line->EditState = 0;
    // The marker line runs from its right-middle handle.
    line->ActiveHandle = 5;
    line->SaveRectForResize();
    line->UnitsFromRect();
    NextObjectId();
    AddObject(line, false);
    MarkerLinePresent = true;
}

void TLabel::FitLayoutToPage(bool adoptResolution)
{
    TLabelSettings& s = Settings;
    RunLog("...not new\r\n");
    bool changed = false;
    const auto cut = [&](int32_t& size, int32_t& offset, int32_t page) {
        if (size > page + 10) {
            size = page;
            changed = true;
        }
        if (size + offset > page + 10) {
            offset = page - size;
            changed = true;
        }
    };
    cut(s.LabelSize.X, s.LabelOffset.X, s.PhysicalSize.X);
    cut(s.LabelSize.Y, s.LabelOffset.Y, s.PhysicalSize.Y);
    // The counts come before the margins right of and below the labels,
    // which are measured from them.
    if (FillFittingCounts(s))
        changed = true;
    const auto fewer = [&](int32_t& count, int32_t size, int32_t offset, int32_t gap, int32_t page) {
        while (count >= 2 && int64_t(size) * count + offset + int64_t(gap) * (count - 1) > int64_t(page) + 15) {
            --count;
            changed = true;
        }
    };
    fewer(s.LabelCount.X, s.LabelSize.X, s.LabelOffset.X, s.Gap.X, s.PhysicalSize.X);
    fewer(s.LabelCount.Y, s.LabelSize.Y, s.LabelOffset.Y, s.Gap.Y, s.PhysicalSize.Y);

    if (!s.Sheets) {
        // A roll's paper follows the labels.
        RunLog("...get local devmode\r\n");
        TDevModeBuffer copy = GetPrinter().CopyDevMode();
        if (DEVMODE* dm = copy.Get()) {
            int32_t tx = s.PaperSize2.X, ty = s.PaperSize2.Y;
            const bool landscape = IsLandscape(*dm);
            if (s.MultibandPrinting && s.BandCount > 0) {
                int32_t& across = landscape ? ty : tx;
                across = int32_t((int64_t(across) - int64_t(s.BandCount - 1) * s.BandOverlap) / s.BandCount);
            }
            const auto tenths = [](int32_t a, int32_t b) { return short(std::clamp(std::max(a, b) / 10, 0, 32767)); };
            if (landscape) {
                dm->dmPaperWidth = tenths(ty, s.PaperSize.Y);
                dm->dmPaperLength = tenths(tx, s.PaperSize.X);
            } else {
                dm->dmPaperWidth = tenths(tx, s.PaperSize.X);
                dm->dmPaperLength = tenths(ty, s.PaperSize.Y);
            }
            RunLog("...set devmode\r\n");
            GetPrinter().SetDevMode(copy);
            changed = true;
        }
    }
    if (changed)
        s.SetupUnits(*this);

    // The units follow the printer's resolution.
    const int x = PrinterScale.dotsPerInchX, y = PrinterScale.dotsPerInchY;
    const bool landscape = IsLandscape(GetPrinter().GetDevMode());
    const auto take = [&](TUnit& unit, int resolution) {
        if (adoptResolution) {
            if (resolution > 0)
                unit.Resolution = resolution;
        } else {
            unit.ChangeRes(resolution);
        }
    };
    for (TUnit* u : {&s.LabelSizeUnits.X, &s.LabelOffsetUnits.X, &s.ULabelOffsetR, &s.GapUnits.X,
                     &s.PaperSizeUnits.X, &s.RadiusUnits.X})
        take(*u, x);
    for (TUnit* u : {&s.LabelSizeUnits.Y, &s.LabelOffsetUnits.Y, &s.ULabelOffsetB, &s.GapUnits.Y,
                     &s.PaperSizeUnits.Y, &s.RadiusUnits.Y})
        take(*u, y);
    take(s.UPageOverlap, landscape ? y : x);
    take(s.ULabelEndSpace, landscape ? y : x);
    for (TGuideLine& line : s.GuideLines)
        take(line.Unit, x);
}

void TLabel::GetMarkerLineRect(bool landscape, int& x, int& y, int& width, int& height) const
{
    const TSVisor& sv = GetSVisor();
    const int s = sv.GetSetting291(), r = sv.GetRotate180();
    const bool nearEdge = sv.HasSetting291() && ((s == 0 && r == 1) || (s != 0 && r == 0));
    const int thickness = DeskTop.LineThickness, along = DeskTop.LineXOffset;
    if (landscape) {
        x = nearEdge ? along : Settings.LabelSize.X - along - thickness;
        y = 0;
        width = thickness;
        height = Settings.LabelSize.Y;
    } else {
        x = 0;
        y = nearEdge ? along : Settings.LabelSize.Y - along - thickness;
        width = Settings.LabelSize.X;
        height = thickness;
    }
}

void TLabel::UpdateMarkerLine()
{
    for (TObject* object : GetObjects()) {
        if (!object->MarkerLine)
            continue;
        if (auto* line = dynamic_cast<TRectangle*>(object)) {
            int x = 0, y = 0, w = 0, h = 0;
            GetMarkerLineRect(IsLandscape(GetPrinter().GetDevMode()), x, y, w, h);
            line->Rect = RECT{x, y, x + w, y + h};
            line->UpdatePrinterMetrics();
            line->RecalcSize();
        }
        return;
    }
}
