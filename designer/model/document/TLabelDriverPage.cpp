// The object dialogue with the label-printer driver for one label position
// of a page: an object record (6095) for every object the driver asks for,
// each followed by the object's own drawing in the bands the driver names,
// and the whole label as pictures (6116) when the driver asks for it: raw or
// compressed bits of a bitmap compatible with the printer, raw bits of
// printer bitmaps in bands, or 24-bit PCX pictures in bands.
//
// Every rectangle sent is in device units of the label's print context,
// placed at the label's drawing origin (the back-side origin for the second
// pass) and clipped to the printable page.
#include "designer/model/document/TLabel.h"

#include "components/ldibl/LDibl.h"
#include "designer/model/services/ReadPictureFile.h"
#include "designer/model/objects/TGraphics.h"
#include "designer/model/objects/TObject.h"
#include "designer/model/devices/CompressBits.h"
#include "designer/model/objects/DriverPictures.h"
#include "designer/model/devices/DriverRequest.h"
#include "designer/model/document/TRFIDTag.h"
#include "designer/model/devices/TSVisor.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/variables/TPromptVar.h"
#include "designer/model/variables/TVar.h"
#include "platform/framework/TPrintDC.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace driverpicture;

// Object and variable ids of whole-label picture records start here.
constexpr int WholeLabelBaseId = 990;

// What the label changes while it renders a picture, put back on every path.
class TRenderState {
public:
    explicit TRenderState(TLabel& label)
        : label_(label), scale_(label.CurrentScale), origin_(label.DrawingOrigin), output_(label.OutputRendering)
    {
        label.CurrentScale = &label.PrinterScale;
    }
    ~TRenderState()
    {
        label_.CurrentScale = scale_;
        label_.DrawingOrigin = origin_;
        label_.OutputRendering = output_;
        DriverPictureRendering = false;
    }
    TRenderState(const TRenderState&) = delete;
    TRenderState& operator=(const TRenderState&) = delete;

private:
    TLabel& label_;
    TXY* scale_;
    POINT origin_;
    bool output_;
};

int HighestObjectId(const TLabel& label)
{
    int highest = 0;
    for (const TObject* object : label.GetObjects())
        highest = std::max(highest, int(object->Id));
    if (label.Background)
        highest = std::max(highest, int(label.Background->Id));
    return highest;
}

// The id an object record carries: with several labels on a page and a
// driver that does not tell the positions apart itself, the ids of each
// position follow those of the positions before it. False when the id does
// not fit the record's 16-bit field.
bool PositionedId(const TLabel& label, int id, int position, int& out)
{
    int64_t value = id;
    if (ReadLE16(label.GetSVisor().GetLimits().Bytes + 6) == 0)
        value += (int64_t(HighestObjectId(label)) + 1) * std::max(0, position);
    if (value < 0 || value > SHRT_MAX)
        return false;
    out = int(value);
    return true;
}

void ReportIdOverflow()
{
    try {
        ShowMessageById(nullptr, DriverObjectIdMessage);
    } catch (...) {
        // No error handler: the failed page says enough.
    }
}

// Clipped to the printable page of the label's printer (its printable
// paper size, else the device's printable area).
RECT ClipToPage(const TLabel& label, RECT r)
{
    const TSizePair& printable = label.Settings.PaperSize2;
    SIZE page{};
    if (printable.X > 0 && printable.Y > 0)
        page = LogicalToDeviceSize(label.PrinterScale, printable.X, printable.Y);
    else if (label.PrinterDC)
        page = SIZE{GetDeviceCaps(label.PrinterDC, HORZRES), GetDeviceCaps(label.PrinterDC, VERTRES)};
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    if (page.cx > 0)
        r.right = std::min<LONG>(r.right, page.cx);
    if (page.cy > 0)
        r.bottom = std::min<LONG>(r.bottom, page.cy);
    return r;
}

// A label rectangle at the printer scale, placed at the drawing origin (or
// at the back-side origin), clipped to the printable page.
RECT OutputRect(TLabel& label, const RECT& r, bool backSide)
{
    TRenderState state(label);
    if (backSide)
        label.DrawingOrigin = label.PrinterDrawingOrigin;
    const RECT o = label.ToOutputRect(label.PrinterScale, r);
    return ClipToPage(label, o);
}

// The band to draw after a record answered R: version 3 and later name it in
// the record, earlier ones through NEXTBAND. False when the escape failed.
bool TakeBand(TPrintDC& dc, int version, const TDriverObjectRecord& record, RECT& band)
{
    if (version < 3)
        return NextBandEscape(dc, band);
    band = record.Band();
    if (band.top == band.bottom)
        band.bottom = record.Get16(14);
    // The driver draws only within what the record asked for: a band it
    // names beyond that is cut to the record's rectangle.
    band.left = std::max<LONG>(band.left, record.Get16(8));
    band.top = std::max<LONG>(band.top, record.Get16(10));
    band.right = std::min<LONG>(band.right, record.Get16(12));
    band.bottom = std::min<LONG>(band.bottom, record.Get16(14));
    return true;
}

// The dialogue of one record: the record is sent, and as long as the driver
// answers that it wants a band, `printBand` prints it (false: it failed);
// an answer of 2 asks for the record again. -1 when a send or a band failed
// or the driver asked for more bands than any label has.
template <typename PrintBand>
int RecordDialogue(TSVisor& svisor, TPrintDC& dc, TDriverObjectRecord& record, PrintBand printBand)
{
    int answer = 0;
    if (!record.Send(svisor, dc, answer))
        return -1;
    for (int round = 0; answer != 0; ++round) {
        if (round >= MaxBandRounds || !printBand())
            return -1;
        if (answer != 2)
            break;
        if (!record.Send(svisor, dc, answer))
            return -1;
    }
    return 0;
}

// One band the driver names after a record: taken, drawn by `draw`, and
// before interface version 3 followed by the escape that ends the band.
template <typename Draw>
bool DrawNamedBand(TPrintDC& dc, int version, const TDriverObjectRecord& record, Draw draw)
{
    RECT band{};
    if (!TakeBand(dc, version, record, band) || !draw(band))
        return false;
    RECT next{};
    return version >= 3 || NextBandEscape(dc, next);
}

// The whole-label picture record of a pass and band.
bool WholeLabelRecord(TLabel& label, int pass, int band, int position, const RECT& rect, TDriverObjectRecord& record)
{
    int id = 0;
    if (!PositionedId(label, WholeLabelBaseId + pass + band, position, id)) {
        ReportIdOverflow();
        return false;
    }
    record = TDriverObjectRecord(label.GetSVisor().GetInterfaceVersion());
    record.Put16(2, 1);
    record.Put16(4, id);
    record.Put16(6, WholeLabelBaseId + pass + band);
    record.SetRect(rect);
    record.Put16(16, int(ObjectPicture));
    record.Put32(20, 0);
    record.Put16(44, label.Settings.CurrentPass);
    return true;
}

// Renders the band (device units of the print output) of the label into a
// bitmap compatible with reference, white where nothing is drawn. The
// label's origin is moved so that the band's corner is the bitmap's corner.
HBITMAP RenderBand(TLabel& label, HDC reference, const RECT& band, bool backSide, const TDrawPass& drawing)
{
    const int width = int(band.right - band.left), height = int(band.bottom - band.top);
    if (width <= 0 || height <= 0 || !reference)
        return nullptr;
    TRenderState state(label);
    DriverPictureRendering = true;
    label.OutputRendering = true;
    const POINT base = backSide ? label.PrinterDrawingOrigin : label.DrawingOrigin;
    label.DrawingOrigin = POINT{base.x - band.left, base.y - band.top};
    HDC memory = CreateCompatibleDC(reference);
    HBITMAP bitmap = CreateCompatibleBitmap(reference, width, height);
    if (!memory || !bitmap) {
        if (bitmap)
            DeleteObject(bitmap);
        if (memory)
            DeleteDC(memory);
        return nullptr;
    }
    DrawOnWhiteBitmap(memory, bitmap, width, height, [&](TDC& target) {
        RECT local{0, 0, width, height};
        label.Paint(target, local, drawing);
    });
    DeleteDC(memory);
    return bitmap;
}

// The 24-bit PCX picture of a bitmap, turned as the printer feeds the label.
std::vector<uint8_t> TurnedPcx(const TLabel& label, HBITMAP bitmap, int width, int height)
{
    std::vector<uint8_t> pcx;
    HGLOBAL block = BitmapToPackedDib(bitmap, width, height);
    if (!block)
        return pcx;
    TDib dib(block, true);
    const double angle = PcxTurn(label.Orientation, label.GetSVisor().GetRotate180() == 1);
    std::unique_ptr<TDib> turned(angle != 0 ? TransformDib(&dib, angle, 0, 0) : nullptr);
    return PcxOfDib(turned ? *turned : dib);
}

// Sends the bits of one band picture; false when the driver refused it.
bool SendBandBits(TLabel& label, TPrintDC& dc, HBITMAP bitmap, int width, int height, int format)
{
    BITMAP info{};
    if (!GetObject(bitmap, sizeof info, &info))
        return true;
    const int stride = PictureStride(width, std::max<int>(1, info.bmBitsPixel));
    const size_t size = size_t(stride) * size_t(height);
    std::vector<uint8_t> bits(size, 0);
    GetBitmapBits(bitmap, LONG(std::min<size_t>(size, LONG_MAX)), bits.data());
    std::vector<uint8_t> payload;
    if (format == PictureRaw && size > CompressAboveBytes && label.GetSVisor().GetObjectModeWord() == 2)
        payload = CompressedPicture(width, height, stride, bits);
    else
        payload = PicturePayload(width, height, stride, format, bits.data(), size);
    return SendPicture(label.GetSVisor(), dc, payload);
}

// The whole label of one pass as a bitmap compatible with the printer
// (driver without object mode whose label asks for whole-label pictures).
int SendCompatiblePicture(TLabel& label, TPrintDC& dc, int pass, int position, const TDrawPass& drawing)
{
    TSVisor& svisor = label.GetSVisor();
    const int version = svisor.GetInterfaceVersion();
    const RECT rect = OutputRect(label, label.GetObjectsRect(false), pass == 1);
    TDriverObjectRecord record;
    if (!WholeLabelRecord(label, pass, 0, position, rect, record))
        return -1;
    return RecordDialogue(svisor, dc, record, [&] {
        return DrawNamedBand(dc, version, record, [&](const RECT& band) {
            const int width = int(band.right - band.left), height = int(band.bottom - band.top);
            HBITMAP bitmap = RenderBand(label, dc.GetHDC(), band, pass == 1, drawing);
            if (!bitmap)
                return true;
            const bool sent = SendBandBits(label, dc, bitmap, width, height, PictureRaw);
            DeleteObject(bitmap);
            return sent;
        });
    });
}

// The picture rectangle of the whole label for a pass.
RECT PictureRect(TLabel& label, int pass)
{
    return OutputRect(label, label.GetObjectsRect(false), pass == 1);
}

// Shared by the two banded picture forms: the record of each band, and the
// band's picture as often as the driver asks for it.
template <typename SendBand>
int SendPictureBands(TLabel& label, TPrintDC& dc, int pass, int position, const RECT& whole, int bands,
                     SendBand sendBand)
{
    TSVisor& svisor = label.GetSVisor();
    const bool across = label.Orientation == 2;
    for (int b = 0; b < bands; ++b) {
        const RECT band = PictureBand(whole, bands, b, across);
        TDriverObjectRecord record;
        if (!WholeLabelRecord(label, pass, b, position, band, record) ||
            RecordDialogue(svisor, dc, record, [&] { return sendBand(band); }) != 0)
            return -1;
    }
    return 0;
}

// Whether the object record's variable id names the variable, the counter
// that feeds it, or nothing (-1).
int RecordVariableId(TLabel& label, TObject& object, bool recallOrExport)
{
    TVar* var = object.Var;
    if (recallOrExport && var) {
        int source = var->GetCounterSourceId();
        TVar* counter = source >= 0 ? FindVarById(label.GetVariables(), source) : nullptr;
        if (!counter || counter->InputType != VarPrompted) {
            source = -1;
        } else if (counter->IncrementType == IncrementNone) {
            auto* prompt = dynamic_cast<TPromptVar*>(counter);
            if (prompt && prompt->DefaultType == DefaultFixed)
                source = 0;
        }
        if (!object.UsesPrinterResident())
            return -1;
        return source == -1 ? int(var->ID) : source;
    }
    if (!var)
        return 0;
    if (object.PrinterCounter)
        return int(var->ID);
    if (object.PrinterSideVariable) {
        TClockCaps clock;
        label.GetSVisor().GetClockCaps(clock);
        if ((clock.Flags & 0x4) || var->UsesPrinterClock())
            return int(var->ID);
    }
    return 0;
}

// Data kind and clock steps of an object bound to a clock the printer keeps.
void ClockFields(TVar& bound, TDriverObjectRecord& record)
{
    if (bound.InputType == VarPrinterClock)
        return;
    TVar* clock = nullptr;
    TVar* v = &bound;
    if (!bound.UsesPrinterClock()) {
        if (!bound.IsPrinterClockVar(clock))
            return;
        if (clock)
            v = clock;
    }
    const int format = v->FormatID;
    if (format != 6 && format != 7)
        return;
    record.Put16(18, format == 6 ? 2 : 1);
    if (v->IncrementType != IncrementOffset)
        return;
    const TStepInfo& s = v->StepInfo;
    if (format == 6) {
        record.Put16(36, s.StepDay);
        record.Put16(38, s.StepMon);
        record.Put16(40, s.StepYear);
    } else {
        record.Put16(36, s.StepSec);
        record.Put16(38, s.StepMin);
        record.Put16(40, s.StepHour);
    }
}

void RfidFields(const TLabel& label, const TObject& object, TDriverObjectRecord& record)
{
    if (object.DataSource != DataSourceRfid)
        return;
    const TRFIDTag* tag = label.GetRFIDTag();
    if (tag && tag->Info && tag->Info->ReadStoreFlags > 0) {
        record.Put16(18, 5);
        record.Put32(52, uint32_t(object.RfidField));
    } else {
        record.Put16(18, object.RfidField == 1 ? 3 : object.RfidField == 2 ? 4 : 0);
    }
    record.Put16(46, object.RfidFormat);
    record.Put16(48, object.RfidOffset);
    record.Put16(50, object.RfidLength);
}

// The object dialogue of one object; -1 when a send, a band escape or the
// object's own band print failed.
int SendObject(TLabel& label, TPrintDC& dc, TObject& object, const DriverRequestEntry* list, int count,
               int position, bool recallOrExport, const TDrawPass& drawing)
{
    TSVisor& svisor = label.GetSVisor();
    const int version = svisor.GetInterfaceVersion();
    TDriverObjectRecord record(version);
    int id = 0;
    if (!PositionedId(label, int(object.Id), position, id)) {
        ReportIdOverflow();
        return -1;
    }
    TVar* var = object.Var;
    record.Put16(2, var ? int(int8_t(object.PrinterSideVariable ? 1 : 0)) : 0);
    record.Put16(4, id);
    record.Put16(6, RecordVariableId(label, object, recallOrExport));
    int kind = object.GetPrintType();
    const bool shapeEntries =
        RequestListHolds(list, count, DriverRequestLineObjects) || RequestListHolds(list, count, DriverRequestInverseObjects);
    if (shapeEntries && kind == int(ObjectLine))
        kind = DriverRequestLineObjects;
    else if (shapeEntries && kind == int(ObjectInverseBox))
        kind = DriverRequestInverseObjects;
    record.Put16(16, kind);
    if (var && var->InputType != VarPrinterClock)
        ClockFields(*var, record);
    if (object.PrinterCounter) {
        record.Put16(24, object.CounterStart);
        record.Put16(26, object.CounterStep);
    }
    record.Put16(44, object.Pass);
    RfidFields(label, object, record);

    const int passes = std::max(1, object.CountPrinterElements(dc, drawing));
    for (int p = 0; p < passes; ++p) {
        record.SetRect(OutputRect(label, object.GetElementRect(p), object.Pass == 1));
        record.Put32(20, object.GetColor(p).GetValue());
        record.Put16(42, object.GetColorIndex(p));
        const int result = RecordDialogue(svisor, dc, record, [&] {
            return DrawNamedBand(dc, version, record,
                                 [&](const RECT& band) { return object.PrepareForPrinter(dc, band, drawing) == 0; });
        });
        if (result != 0)
            return -1;
    }
    return 0;
}

} // namespace

int TLabel::SendPageToDriver(TPrintDC& dc, const DriverRequestEntry* list, int count, int position,
                             TProductionState* run)
{
    // The objects are drawn on the printer's context; the whole label as
    // the driver's own picture.
    const TDrawPass objectsPass{TDrawTarget::Print, run};
    const TDrawPass picturePass{TDrawTarget::Export, run};
    TSVisor& svisor = GetSVisor();
    bool wholeLabel = false;
    for (int i = 0; list && i < count; ++i)
        if (list[i].kind == DriverRequestWholeLabel && (list[i].flags & 1))
            wholeLabel = true;
    const bool objectMode = svisor.GetObjectModeWord() == 3;
    if (wholeLabel && (objectMode || Settings.WholeLabelPicture)) {
        const int passes = Settings.PrintedOnBothSides ? 2 : 1;
        const int savedPass = Settings.CurrentPass;
        int result = 0;
        for (int i = 0; i < passes && result == 0; ++i) {
            Settings.CurrentPass = i;
            if (objectMode && svisor.IsDriverObjectModeWithFlag())
                result = SendLabelAsDeviceBitmap(dc, i, position, picturePass);
            else if (objectMode)
                result = SendObjectAsPicture(dc, i, position, picturePass);
            else
                result = SendCompatiblePicture(*this, dc, i, position, picturePass);
        }
        Settings.CurrentPass = savedPass;
        // A picture the driver refused leaves the label unprinted.
        if (result != 0)
            return -1;
    }

    svisor.NoteShapePassEntries(RequestListHolds(list, count, DriverRequestLineObjects) ||
                                RequestListHolds(list, count, DriverRequestInverseObjects));

    std::vector<TPassEntry> table;
    for (int i = 0; list && i < count; ++i)
        table.push_back(TPassEntry{list[i].kind, list[i].flags});
    const int32_t storeState = GetRunStoreState();
    const bool recallOrExport = (GetRecallPrinting() == 1 && (storeState == 1 || storeState == 2)) ||
                                DeskTop.VariableExportMode;
    std::vector<TObject*> objects;
    TObject* background = Background ? Background : static_cast<TObject*>(GetBackgroundPicture());
    if (background && BackgroundPresent && PrintBackground)
        objects.push_back(background);
    for (TObject* object : GetZOrder())
        if (object != background)
            objects.push_back(object);
    for (TObject* object : objects) {
        if (!object->BelongsToPass(table.data(), int(table.size())))
            continue;
        if (SendObject(*this, dc, *object, list, count, position, recallOrExport, objectsPass) != 0)
            return -1;
    }
    return 0;
}

int TLabel::SendObjectAsPicture(TPrintDC& dc, int passIndex, int position, const TDrawPass& drawing)
{
    const RECT whole = PictureRect(*this, passIndex);
    const int width = int(whole.right - whole.left), height = int(whole.bottom - whole.top);
    if (width <= 0 || height <= 0)
        return 0;
    HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    HDC reference = screen ? screen : dc.GetHDC();
    size_t length = 0;
    if (HBITMAP bitmap = RenderBand(*this, reference, whole, passIndex == 1, drawing)) {
        length = TurnedPcx(*this, bitmap, width, height).size();
        DeleteObject(bitmap);
    }
    const int result = SendPictureBands(*this, dc, passIndex, position, whole, PictureBandCount(length), [&](const RECT& band) {
        const int w = int(band.right - band.left), h = int(band.bottom - band.top);
        HBITMAP bitmap = RenderBand(*this, reference, band, passIndex == 1, drawing);
        if (!bitmap)
            return true;
        BITMAP info{};
        GetObject(bitmap, sizeof info, &info);
        const std::vector<uint8_t> pcx = TurnedPcx(*this, bitmap, w, h);
        DeleteObject(bitmap);
        if (pcx.empty())
            return true;
        const int stride = PictureStride(w, std::max<int>(1, info.bmBitsPixel));
        return SendPicture(GetSVisor(), dc, PicturePayload(w, h, stride, PicturePcx, pcx.data(), pcx.size()));
    });
    if (screen)
        DeleteDC(screen);
    return result;
}

int TLabel::SendLabelAsDeviceBitmap(TPrintDC& dc, int passIndex, int position, const TDrawPass& drawing)
{
    const RECT whole = PictureRect(*this, passIndex);
    const int width = int(whole.right - whole.left), height = int(whole.bottom - whole.top);
    if (width <= 0 || height <= 0)
        return 0;
    const size_t raw = size_t(PictureStride(width, std::max(1, dc.GetDeviceCaps(BITSPIXEL)))) * size_t(height);
    return SendPictureBands(*this, dc, passIndex, position, whole, PictureBandCount(raw), [&](const RECT& band) {
        const int w = int(band.right - band.left), h = int(band.bottom - band.top);
        HBITMAP bitmap = RenderBand(*this, dc.GetHDC(), band, passIndex == 1, drawing);
        if (!bitmap)
            return true;
        const bool sent = SendBandBits(*this, dc, bitmap, w, h, PictureDeviceRaw);
        DeleteObject(bitmap);
        return sent;
    });
}
