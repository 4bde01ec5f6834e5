/*
 * Measures, validates, draws, prints and stores a label's barcode by passing its contents and
 * settings record to the label's barcode server. Process is the centre: setting contents,
 * recalculating, rotating and refitting to a printer lead to it, and it updates the frame, the
 * allowed sizes and the not-made mark, or throws and leaves the frame alone. SetContents turns
 * that throw into a false result with logged errors, while RecalcSize and RestoreAdjust swallow
 * it. Drawing and printer output then use the shared settings record as the last measuring left
 * it, including the decision whether the printer makes the symbol itself. Loading clears the last
 * processed frame, so the next Process counts as a first one.
 */
#include "designer/model/objects/TBarcode.h"
#include "designer/model/services/MessageIds.h"

#include "components/barkern/TLabelBarServer.h"
#include "components/lgood/TIO.h"
#include "components/lgood/TUnit.h"
#include "designer/model/label/TLabelContext.h"
#include "designer/model/objects/MarkerBitmaps.h"
#include "designer/model/objects/ObjectNotMade.h"
#include "designer/model/objects/TGroup.h"
#include "designer/model/objects/TText.h"
#include "designer/model/devices/PrintJobFlags.h"
#include "designer/model/label/TProductionState.h"
#include "designer/model/devices/TSVisor.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/StartupGlobals.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TExtLumoError.h"
#include "designer/model/variables/TDatePicture.h"
#include "designer/model/variables/TFormat.h"
#include "designer/model/variables/TTimePicture.h"
#include "designer/model/variables/TVar.h"
#include "platform/framework/TDC.h"
#include "platform/framework/TXOwl.h"
#include "platform/win/codepage/CodePage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Tags the wide contents in the stream. Save and Load must use the same number, or saved wide text
// is not found again.
constexpr int StreamWideContents = 19;
constexpr int BarcodeElementCommand = 6097;
constexpr UINT StringBarcode = 7614;

// The barcode server and scale of the label (null server: nothing to ask).
TLabelBarServer* Server(const TLabelContext* label)
{
    // Null covers both a missing label and a label without a server, so callers need only one
    // test.
    return label ? label->GetBarServer() : nullptr;
}

// The wide text of contents (the engine encodes UTF-16).
std::u16string Wide(const TLumoContents& contents)
{
    // Returns a new string, so callers keep it in a local variable: the pointer they hand to the
    // engine must stay valid for the whole call.
    return contents.wide();
}

bool IsPrinterCounterVar(TVar* var)
{
    // The variable's third hook says whether the printer steps it.
    return var && var->PrinterElementHook3();
}

// The variable's sample of its own length (or line length and count).
TLumoContents SampleFor(const TFormat& format, const TVar& var)
{
    TLumoContents sample;
    if (var.MultiLine)
        format.MakeSampleText(sample, var.LineLength, var.nLines, false);
    else
        format.MakeSampleText(sample, var.Length, 1, false);
    return sample;
}

} // namespace

// Codes outside this list give 0, which Process takes as success when it decides whether to throw.
// Its retries test the raw engine result instead, so an unlisted nonzero code can cause a retry
// but no error. Example: 20 and 25 both give 1097, while 0 gives 0.
int BarcodeErrorMessage(int engineResult)
{
    switch (engineResult) {
    case 20:
    case 25: return 1097;
    case 21: return 1098;
    case 22: return 1099;
    case 23: return 1100;
    case 24: return 1110;
    case 220: return 1600;
    case 222: return 1670;
    default: return 0;
    }
}

// ---------------------------------------------------------------- construction

TBarcode::TBarcode(TLabelContext* label, int32_t id) : TObject(label, id)
{
    Type = ObjectBarcode;
    // The defaults are requested for the printer's scale, not the screen's. Without a server the
    // record keeps its own initial values.
    if (TLabelBarServer* server = Server(label))
        server->SetDefaults(label->Output().PrinterScale, Data);
    SetDefaultName(nullptr, false, nullptr);
}

TBarcode* TBarcode::TBarcodeAt(TLabelContext* label, int32_t id, int32_t x, int32_t y)
{
    auto* barcode = new TBarcode(label, id);
    barcode->Rect = RECT{x, y, x, y};
    // The data's memory blocks belong to the barcodes made from them: a new
    // one starts without any.
    barcode->Data.FreeInternalStructure();
    return barcode;
}

// SavedContents and LastProcessed are not taken over. A copy therefore starts as never processed,
// and its first Process skips the check against the standard.
TBarcode::TBarcode(const TBarcode& other) : TObject(other), Contents(other.Contents), Data(other.Data), Padded(other.Padded)
{
}

TBarcode::~TBarcode() = default;

TObject* TBarcode::Clone() const
{
    return new TBarcode(*this);
}

// ---------------------------------------------------------------- simple operations

bool TBarcode::HasSeparateText()
{
    // GetPrintType equals the barcode type only when the printer makes the symbol itself, so a
    // barcode sent as a picture has no separate text.
    return GetPrintType() == int(Type) && Data.SeparateText;
}

void TBarcode::Describe(std::string& text)
{
    std::string stem;
    LoadStringById(nullptr, StringBarcode, stem);
    text += stem + ": " + Data.KindName + " ";
    TObject::Describe(text);
}

int TBarcode::GetMaxLength()
{
    return Data.Length;
}

bool TBarcode::UsesPrinterResident()
{
    // Looks only at the refusal flag. GetPrintType is stricter: it also needs PrinterElement to be
    // set.
    return !Data.PrinterElementRefused;
}

int TBarcode::GetPrintType()
{
    return Data.PrinterElement && !Data.PrinterElementRefused ? int(ObjectBarcode) : int(ObjectPicture);
}

RECT TBarcode::GetElementRect(int)
{
    RECT r = Rect;
    // Without side margins, or without a label to supply the scale, the element is the whole
    // frame.
    if (!Data.SideMarginFlag || !Label)
        return r;
    const bool across = Rotation == 0 || Rotation == 2;
    // The margin is held in device dots and is converted with the resolution of the axis it lies
    // on. The first margin serves both ends: a margin of 20 label units turns a frame from 100 to
    // 500 into 120 to 480.
    const int32_t margin = DeviceToLogical(*Label->Output().CurrentScale, Data.SideMargins[0], across);
    if (across) {
        r.left += margin;
        r.right -= margin;
    } else {
        r.top += margin;
        r.bottom -= margin;
    }
    return r;
}

void TBarcode::DragResize(POINT& delta)
{
    TObject::DragResize(delta);
    // The drag only marks the barcode. RecalcSize does the measuring later and clears the mark,
    // unless the contents are empty.
    NeedsRecalc = 1;
}

void TBarcode::Rotate90(const RECT& around)
{
    TObject::Rotate90(around);
    // Copied after the base call so that the record gets the new rotation. Process copies it too,
    // but returns early for empty contents, so this line keeps an empty barcode's record in step.
    Data.Rotation = BYTE(Rotation & 3);
    RecalcSize();
}

TColor TBarcode::GetDrawColor()
{
    // Red warns that the value shown was too short or unsuitable by itself and that the symbol was
    // measured with tolerance, as Process records in Padded.
    if (Padded && DeskTop.VariableViewMode == 1)
        return TColor(BYTE(255), BYTE(0), BYTE(0));
    return TObject::GetDrawColor();
}

void TBarcode::SaveState()
{
    SavedContents = Contents;
    Data.DesignTolerance = 0;
    Contents = TLumoContents(size_t(std::max(0, Contents.length())), u'?');
}

void TBarcode::RestoreState()
{
    Contents = SavedContents;
    // Set without regard to the earlier value, because the Process call under RecalcSize settles
    // it again: a barcode without a variable goes back to 0.
    Data.DesignTolerance = 1;
    RecalcSize();
}

bool TBarcode::IsEmpty()
{
    return Contents.empty();
}

void TBarcode::SetSampleContents(int length)
{
    // Only replaces the text; the caller has to have it measured. A negative length gives empty
    // contents, which Process ignores.
    Contents = TLumoContents(size_t(std::max(0, length)), '9');
}

std::string TBarcode::GetDefaultsName() const
{
    return "DB.DOB";
}

HGLOBAL TBarcode::GetDefaultsBlock(bool create)
{
    return ClassDefaultsBlock(TDeskTop::DefaultsBarcode, create);
}

int TBarcode::GetPrinterDataFlag()
{
    TLabelBarServer* server = Server(Label);
    if (!server)
        return 0;
    int value = 0;
    // An answer other than BarSpecificAnswered counts as "no flag", so a kind the engine does not
    // know gives 0, just as a missing server does.
    if (server->GetSpecificData(nullptr, Data.Kind, BarQueryPrinterData, nullptr, &value, 0, 0) ==
        BarSpecificAnswered)
        return (value & BarCapPrinterData) ? 1 : 0;
    return 0;
}

bool TBarcode::CheckClockFormat(const std::string& format, bool date, int formatId, int length)
{
    // An unknown format id falls back to format 1, as in Process. If that is missing too, the
    // characters go unchecked and only the length counts.
    const TFormat* dataFormat = Label ? Label->FindFormat(formatId) : nullptr;
    if (!dataFormat && Label)
        dataFormat = Label->FindFormat(1);
    TLumoContents out;
    if (date) {
        TDatePicture picture(format);
        TDatePicture reference("DD/MM/YYYY");
        // A fixed date is read through the reference picture and written through the tested one,
        // so the result depends on the picture and not on today's date.
        picture.Convert(TLumoContents("31/12/2025"), out, &reference);
    } else {
        TTimePicture picture;
        picture.Text = format;
        TTimePicture reference;
        reference.Text = "h:m:s";
        picture.Convert(TLumoContents("23:59:58"), out, &reference);
    }
    if (dataFormat) {
        TPicture none;
        if (!dataFormat->IsValidText(out, none))
            return false;
    }
    // Length 0 means no fixed length. A picture that yields 10 characters passes for 0 and for 10
    // but fails for 8.
    return length == 0 || out.length() == length;
}

// ---------------------------------------------------------------- processing

int TBarcode::ProcessOnce(const TLumoContents& text, TLSize& size)
{
    // A missing server returns 0, the same value as success, and leaves size untouched. Process
    // rules this case out before it calls.
    TLabelBarServer* server = Server(Label);
    if (!server)
        return 0;
    const std::u16string wide = Wide(text);
    // Besides size, the call receives both resize axes, from which Process and RecalcSize later
    // derive the allowed sizes.
    return server->ProcessBarcode(Label->Output().PrinterScale, Data, reinterpret_cast<const WCHAR*>(wide.c_str()),
                                  int(wide.size()), ResizeData.HorizontalAxis, ResizeData.VerticalAxis, size);
}

namespace {

// Why a barcode's data cannot be made, in words: "EAN-13 cannot encode
// "59012341234AB": <the engine's reason, with what the kind takes>"; long
// data are cut in the text.
std::string RefusalOf(TBarcode& barcode, const TLumoContents& text, int message)
{
    constexpr int Shown = 48;
    std::string data = text.narrow();
    // Data of 60 characters show as the first 48 followed by "... (60 characters)". The cut is
    // made on the wide text, so it counts UTF-16 units rather than bytes.
    if (text.length() > Shown)
        data = TLumoContents(text.wide().substr(0, Shown)).narrow() + "... (" + std::to_string(text.length()) +
               " characters)";
    std::string reason;
    if (TLabelBarServer* server = Server(barcode.Label)) {
        // Zeroed so that an engine that writes nothing leaves an empty reason, which then falls
        // back to the general message text.
        char buffer[1024] = {};
        const std::u16string wide = Wide(text);
        server->GetAdvancedError(barcode.Data, reinterpret_cast<const WCHAR*>(wide.c_str()), int(wide.size()), buffer,
                                 sizeof buffer, 24);
        reason = buffer;
    }
    if (reason.empty())
        LoadStringById(nullptr, UINT(message), reason);
    return barcode.Data.KindName + " cannot encode \"" + data + "\": " + reason;
}

} // namespace

// Measures the current contents and moves the result into the frame. Empty contents or a missing
// server end it quietly with nothing changed. A refusal throws TXOwl before the frame is touched,
// so the old size and position survive.
void TBarcode::Process()
{
    if (Contents.empty() || !Label || !Server(Label))
        return;
    const TLSize before{GetWidth(), GetHeight()};

    // The data format of the record.
    FormatId = Data.FormatId;
    // Format is looked up anew at each measuring and may still be null after the fallback to
    // format 1, which is why later uses test it.
    Format = Label->FindFormat(FormatId);
    if (!Format) {
        FormatId = 1;
        Format = Label->FindFormat(1);
    }

    // A printer-kept date that the printer's clock cannot keep becomes a
    // prompted value.
    TProductionState* production = Label->GetProduction();
    // This changes the variable itself, so other objects bound to it see the new input type as
    // well. It is skipped while objects are loading.
    if (Var && Var->InputType == VarPrinterClock && !DeskTop.LoadingObjects) {
        TClockCaps caps;
        Label->GetSVisor().GetClockCaps(caps);
        // Either of the two flags is enough to keep the printer's clock. Only when both are
        // missing does the variable change here.
        if (!(caps.Flags & 0x08) && !(caps.Flags & 0x10))
            Var->InputType = VarClock;
        // Reached with the type unchanged only if the clock is usable. The output picture must
        // then also be one that the printer can produce.
        if (Var->InputType == VarPrinterClock && Var->OutputPicture &&
            !Var->OutputPicture->IsPrinterPicture(Var->OutputPicture->Text.c_str(), Label))
            Var->InputType = VarClock;
    }

    // Contents may be swapped for a sample below. The copy puts the real text back before errors
    // are built, so messages quote what the user entered.
    const TLumoContents original = Contents;
    Padded = 0;
    bool sampled = false;
    bool paddingWanted = false;
    if (Var && !production) {
        // Outside production a shown value is first tried strictly, so that a bad value is noticed
        // and padded. Otherwise the design works with tolerance, except for a counter that the
        // printer steps.
        if (DeskTop.VariableViewMode == 1 && !Var->Value.empty()) {
            paddingWanted = true;
            Data.DesignTolerance = 0;
        } else {
            Data.DesignTolerance = IsPrinterCounterVar(Var) ? 0 : 1;
        }
    } else if (Var && Var->InputType == VarPrinterClock && Format) {
        TPicture none;
        // In production, text the format does not accept for a printer-kept clock variable is
        // measured on a sample of the variable's length instead of being refused.
        if (!Format->IsValidText(Contents, none)) {
            Contents = SampleFor(*Format, *Var);
            sampled = true;
        }
    }
    // Overrides the choices above: fixed contents and printer-stepped counters are measured
    // without tolerance on the first attempt.
    if (!Var || IsPrinterCounterVar(Var))
        Data.DesignTolerance = 0;
    Data.Rotation = BYTE(Rotation & 3);
    if (PrinterSideVariable)
        Data.OptionBits = BarOptionPrinterVariable;

    // Size goes in as the present frame and comes out as the measured one. It is reset to this
    // value before each retry, so a failed attempt cannot influence the next.
    TLSize size = before;
    int result = ProcessOnce(Contents, size);
    // A second, tolerant attempt for a design on screen: strict measuring failed, a variable is
    // bound and no production runs. At the printer's scale or in production the failure stands.
    if (!Label->Output().IsAtPrinterScale() && !production && result != 0 && !Data.DesignTolerance && Var) {
        Data.DesignTolerance = 1;
        if (PrinterSideVariable)
            Data.OptionBits = BarOptionPrinterVariable;
        size = before;
        result = ProcessOnce(Contents, size);
    }
    if (paddingWanted && result != 0) {
        Data.DesignTolerance = 1;
        Padded = 1;
        TLumoContents padded = Contents;
        // A value of 5 characters for a variable of length 12 gets 7 question marks. Only the
        // local copy is padded: Contents keeps the real value, and Draw repeats the padding from
        // the Padded flag.
        const int missing = Var->Length - padded.length();
        if (missing > 0)
            padded += TLumoContents(size_t(missing), '?');
        size = before;
        result = ProcessOnce(padded, size);
    }
    if (sampled)
        Contents = original;

    if (const int message = BarcodeErrorMessage(result)) {
        // The reason goes with the error: the printer binding marks the
        // barcode with it (ObjectNotMade.h).
        const std::string reason = RefusalOf(*this, Contents, message);
        // An object already marked as not made keeps the text it has; the exception still carries
        // the new reason.
        if (!IsNotMade(*this))
            ErrorText = reason;
        throw TXOwl(reason, UINT(message));
    }
    // Made (again, when its data were mended): no longer marked.
    ClearNotMade(*this);

    // The standard check, when the size changed since the last processing.
    if (DeskTop.StandardChecking && HasLastProcessedRect() &&
        (size.cx != LastProcessed.right - LastProcessed.left || size.cy != LastProcessed.bottom - LastProcessed.top)) {
        // Reached only when an earlier successful frame exists and its size differs, so a first
        // measuring after loading or refitting raises no warning.
        TBarcodeStandard standard;
        const std::u16string wide = Wide(Contents);
        const int verdict =
            Server(Label)->BarcodeStandard(Label->Output().PrinterScale, Data, reinterpret_cast<const WCHAR*>(wide.c_str()),
                                           int(wide.size()), standard, BarServer);
        if (verdict != 0) {
            // Verdict 1 means too small and reports the minimum; another nonzero verdict reports
            // the maximum. The error code and the "Min" or "Max" prefixes below follow the same
            // split.
            const TLSize& limit = verdict == 1 ? standard.Minimum : standard.Maximum;
            const int unit = Label->GetUnitType();
            TUnit x;
            TUnit y;
            // The limit comes in printer dots. It goes to label units first, then to the unit the
            // user has chosen for the label.
            x.Setup(unit, DeviceToLogical(Label->Output().PrinterScale, limit.cx, true), Label->GetResolutionX());
            y.Setup(unit, DeviceToLogical(Label->Output().PrinterScale, limit.cy, false), Label->GetResolutionY());
            std::string unitName;
            LoadStringById(nullptr, UINT(7579 + unit), unitName);
            char detail[256];
            std::snprintf(detail, sizeof detail, "%sXValue=%.2f\r\nUnit=%s\r\n%sYValue=%.2f",
                          verdict == 1 ? "Min" : "Max", x.Value, unitName.c_str(), verdict == 1 ? "Min" : "Max",
                          y.Value);
            ExtLumoError().AddCode(verdict == 1 ? 15033 : 15034, TLumoContents(detail));
            try {
                ShowMessageById(nullptr, msg::BarcodeSizeOffStandard);
            } catch (const std::exception&) {
                // No message server: the check only informs.
            }
        }
    }

    // Success: the engine's size at the reference point.
    SetSizeAtRefPoint(SIZE{size.cx, size.cy});
    // Recorded after the frame is set and only on success, so it always describes a size the
    // engine accepted.
    LastProcessed = Rect;
    ResizeData.UnitKind = ResizeUnitDots;
    ResizeData.TurnsWithObject = 1;
    HandleMask = Data.HandleMask;
    // The allowed sizes in label units are those of what was just measured:
    // a drag of a handle steps through this barcode's widths (new data, a
    // variable's sample, change the symbol's width in modules).
    ResizeData.HorizontalSizes.Update(ResizeData.HorizontalAxis, ResizeData.UnitKind);
    ResizeData.VerticalSizes.Update(ResizeData.VerticalAxis, ResizeData.UnitKind);
    UpdateSizePositions();
}

void TBarcode::UpdatePrinterMetrics()
{
    // Unlike RecalcSize, this lets the engine's refusal reach the caller as an exception.
    Process();
}

void TBarcode::UpdateSizePositions()
{
    // The size lists follow the symbol's own axes, not the label's. At rotations 1 and 3 the
    // symbol's width lies along the frame's height, so the two extents swap.
    const bool turned = Rotation == 1 || Rotation == 3;
    const int32_t across = turned ? GetHeight() : GetWidth();
    const int32_t along = turned ? GetWidth() : GetHeight();
    const auto position = [](TWAxisData& axis, int32_t extent) {
        if (axis.Count <= 0) {
            // With no list of sizes, Index holds the extent itself instead of a position. Code
            // that uses Index to address Sizes must check Count first.
            axis.Index = extent;
            return;
        }
        int32_t index = axis.Count - 1;
        // Takes the first size that is not smaller than the extent, which relies on ascending
        // order. With sizes 100, 150 and 200, an extent of 160 gives index 2, and 250 also gives
        // 2, the last one.
        for (int32_t i = 0; i < axis.Count && size_t(i) < axis.Sizes.size(); ++i)
            if (axis.Sizes[size_t(i)] >= extent) {
                index = i;
                break;
            }
        axis.Index = index;
    };
    position(ResizeData.HorizontalSizes, across);
    position(ResizeData.VerticalSizes, along);
}

void TBarcode::RecalcSize()
{
    // NeedsRecalc stays set for an empty barcode, so the measuring remains due once there are
    // contents.
    if (Contents.empty())
        return;
    try {
        Process();
    } catch (const TXBase&) {
        // The barcode keeps its previous size; the error shows when its
        // contents are set.
    }
    // Repeated here because a Process that throws never reaches its own update; the lists must
    // match the axes in that case too.
    ResizeData.HorizontalSizes.Update(ResizeData.HorizontalAxis, ResizeData.UnitKind);
    ResizeData.VerticalSizes.Update(ResizeData.VerticalAxis, ResizeData.UnitKind);
    UpdateSizePositions();
    NeedsRecalc = 0;
    if (Group) {
        TObject* group = Group;
        // The group measures itself again only at rest. During another edit state its size is left
        // alone.
        if (group->EditState == EditIdle || group->EditState == EditSelected)
            group->RecalcSize();
    }
}

// How much wider than its frame a barcode refitted after a printer change
// may come out: its module in whole dots of the new printer keeps its width
// (0.25 mm is 2 dots at 203 dpi and still 2 at 200 dpi, though the frame
// measured at 203 dpi holds only 1.97 of them).
constexpr double RefitReach = 1.03;

void TBarcode::RestoreAdjust()
{
    TLabelBarServer* server = Server(Label);
    // Taken before the first measuring below, which overwrites the frame. This is the size the
    // barcode is fitted back into.
    const TLSize wanted{GetWidth(), GetHeight()};
    // The symbol the frame was measured on, in modules (none before the
    // first measuring since the label was read).
    const double framedModules = Data.LayoutDpiX > 0 ? Data.LayoutModulesWide : 0;
    // Cleared before each measuring in this method, so a size change caused by the new printer is
    // not reported as off standard.
    ClearLastProcessedRect();
    const auto process = [this] {
        try {
            Process();
        } catch (const TXBase&) {
        }
    };
    // Measures with the old settings on the new printer to learn the symbol's module count.
    // RecalcSize then also refreshes the size lists and the group.
    process();
    RecalcSize();
    // The frame tells the module only when it holds the symbol now measured.
    // A frame read from the file, or one measured on other data (a function
    // whose inputs are still empty measures on the kind's sample), would give
    // another module: the barcode keeps its own, in whole dots of the new
    // printer.
    if (server && framedModules > 0 && Data.LayoutModulesWide == framedModules) {
        server->ResizeBarcode(Label->Output().PrinterScale, Data, wanted, RefitReach);
        ClearLastProcessedRect();
        process();
        UpdateSizePositions();
        // The engine may come out wider than asked: more than 3 % steps down
        // to the next smaller allowed size.
        const bool turned = Rotation == 1 || Rotation == 3;
        // Compares the symbol's own width, which lies along the frame's height at rotations 1 and
        // 3.
        const double now = turned ? GetHeight() : GetWidth();
        const double asked = std::max<int32_t>(1, turned ? wanted.cy : wanted.cx);
        TWAxisData& x = ResizeData.HorizontalSizes;
        // With 400 asked, a result of 408 (1.02) stays and 420 (1.05) steps down. Count must be
        // positive because Index is otherwise an extent, and Index must be above 0 for a smaller
        // size to exist.
        if (now > asked && now / asked > RefitReach && x.Count > 0 && x.Index > 0 && size_t(x.Index) <= x.Sizes.size()) {
            TLSize smaller = wanted;
            (turned ? smaller.cy : smaller.cx) = x.Sizes[size_t(x.Index - 1)];
            server->ResizeBarcode(Label->Output().PrinterScale, Data, smaller);
            ClearLastProcessedRect();
            process();
            UpdateSizePositions();
        }
    }
    // Justification is dropped when the printer's capability word lacks this bit.
    if (!(Label && (Label->GetSVisor().GetCapabilityWord() & 0x40)) && Justified)
        SetJustification(false);
}

// ---------------------------------------------------------------- contents

bool TBarcode::SetContents(const TLumoContents& value, int record, int index)
{
    // Returns true when the value is in place, measured or already there, and false when the
    // format or the engine refuses it; Contents then keeps its former text. The cache part only
    // decides whether ContentsChanged is raised and whether work can be skipped.
    TProductionState* production = Label ? Label->GetProduction() : nullptr;
    // The cache applies only in production and only when both parallel arrays have an entry for
    // this index.
    const bool cached = record >= 0 && production && index >= 0 && size_t(index) < ValueCache.size() &&
                        size_t(index) < ValueCacheNumbers.size();
    if (cached) {
        TLumoContents& cachedValue = ValueCache[size_t(index)];
        int32_t& cachedRecord = ValueCacheNumbers[size_t(index)];
        if (cachedRecord == record) {
            if (cachedValue == value) {
                // The same record and value need no new measuring as long as Contents still holds
                // that value. If it does not, the value is processed again without raising
                // ContentsChanged.
                if (value == Contents)
                    return true;
            } else {
                // A new value under the same record still has to reach the
                // printer: the picture it keeps is out of date.
                cachedValue = value;
                ContentsChanged = 1;
            }
        } else {
            // A new record with an unchanged value does not raise ContentsChanged: "A1" for record
            // 5 and again for record 6 counts as the same picture.
            cachedRecord = record;
            if (!(value == cachedValue))
                ContentsChanged = 1;
            cachedValue = value;
            if (value == Contents)
                return true;
        }
    } else {
        // With no cached value to compare against, the contents must be taken as changed.
        ContentsChanged = 1;
    }

    TLumoContents accepted = value;
    const bool exporting = PrintVariableFileMode || ExportVariablesOnlyMode;
    if (!exporting && Format) {
        TPicture none;
        // Text that fails the format ends in one of four ways: a sample for a printer-kept clock
        // in production modes 2 and 3, a sample in sample mode, refusal for fixed contents or in
        // production, and otherwise, in design with a variable, it goes on to the engine as it is.
        if (!Format->IsValidText(accepted, none)) {
            if (Var && Var->InputType == VarPrinterClock && production &&
                (production->GetMode() == 2 || production->GetMode() == 3)) {
                accepted = SampleFor(*Format, *Var);
            } else if (PrintSampleMode) {
                // Data.Length may be 0 when no length is set, so the sample has at least one
                // character.
                Format->MakeSampleText(accepted, std::max(1, int(Data.Length)), 1, false);
            } else if (!Var || production) {
                return false;
            }
        }
    }

    // Kept for the way back: Process reads Contents, so the new text has to be stored before it is
    // known to be acceptable.
    const TLumoContents old = Contents;
    // A value that starts with FNC1 (188) is code page 1252 text for the
    // GS1 kinds and formatted barcodes.
    if (!accepted.empty() && !accepted.is_wide() && uint8_t(accepted.str()[0]) == 188 &&
        (Data.FormatId != 0 || Data.Kind == 24 || Data.Kind == 71 || Data.Kind == 72 || Data.Kind == 76))
        Contents = TLumoContents(AnsiToWide(accepted.str(), 1252));
    else
        Contents = accepted;

    try {
        Process();
    } catch (const TXOwl& error) {
        TExtLumoError& errors = ExtLumoError();
        errors.AddCode(int32_t(error.GetErrorCode()), TLumoContents(""));
        errors.AddCode(15016, TLumoContents("Contents=" + value.narrow()));
        if (TLabelBarServer* server = Server(Label)) {
            char buffer[512] = {};
            const std::u16string wide = Wide(Contents);
            // The engine is asked about the refused text, so this must come before Contents is put
            // back.
            server->GetAdvancedError(Data, reinterpret_cast<const WCHAR*>(wide.c_str()), int(wide.size()), buffer,
                                     sizeof buffer, 24);
            if (buffer[0])
                errors.AddMessage(TLumoContents(buffer), TLumoContents("Barcode Module"));
        }
        Contents = old;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- binding

bool TBarcode::BindVariable(TVar* var, bool apply)
{
    // The base class decides first. A null variable, which removes the binding, then needs none of
    // the barcode's own checks.
    if (!TObject::BindVariable(var, apply))
        return false;
    if (!var)
        return true;
    TExtLumoError& errors = ExtLumoError();
    const int full = var->GetTotalLength();
    // Too short for a fixed length is refused even without strict checking: a length of 12 against
    // a variable of 10 logs both numbers. Too long is examined only in the strict part below.
    if (Data.FixedLength && full < Data.Length) {
        errors.AddCode(15015, TLumoContents("Length=" + std::to_string(Data.Length) + "\r\nFullLength=" +
                                            std::to_string(full)));
        return false;
    }
    // Interleaved 2 of 5 encodes digits in pairs, its check digit counted.
    if (Data.Kind == 9 && (full + (Data.CheckDigit ? 1 : 0)) % 2 != 0) {
        // With a check digit, 7 characters make 8 and pass, while 8 make 9 and are refused.
        errors.AddCode(15020, TLumoContents(""));
        return false;
    }
    if (Data.Kind == 26 && !var->IsGs1Output()) {
        errors.AddCode(15024, TLumoContents(""));
        return false;
    }
    // The checks above bind regardless; those below apply only to a variable with strict checking
    // and refuse without logging a code.
    if (!var->StrictChecking)
        return true;
    if (var->MultiLine && !Data.MultiLineAllowed)
        return false;
    // A fixed length needs a padded variable of exactly that length, since shorter values would
    // otherwise reach the barcode.
    if (Data.FixedLength)
        return var->IsPadded() && full == Data.Length;
    // Length 0 sets no upper limit. With a length of 20, a variable of 25 is refused and one of 15
    // is accepted.
    return !(Data.Length > 0 && full > Data.Length);
}

// ---------------------------------------------------------------- drawing

void TBarcode::Draw(TDC& dc, const RECT& rect, const TDrawPass& pass)
{
    if (Contents.empty() || !Label)
        return;
    const bool element = Data.PrinterElement && !Data.PrinterElementRefused;
    // When the driver's picture is rendered, a symbol the printer makes itself must be left out,
    // or it would appear twice.
    if (DriverPictureRendering && element)
        return;
    // The paint colour is borrowed for this one pass; the object's own colour goes back into the
    // record after painting.
    Data.BarColor = GetDrawColor();
    TLumoContents text = Contents;
    // The same padding as in Process, so the symbol painted is the one that was measured.
    if (Padded && Var && Var->Length > text.length())
        text += TLumoContents(size_t(Var->Length - text.length()), '?');
    // In other edit states, such as a running drag, the bars are not painted and only the base
    // class draws.
    if ((EditState == EditIdle || EditState == EditSelected) && Server(Label)) {
        const std::u16string wide = Wide(text);
        Server(Label)->PaintBarcode(*Label->Output().CurrentScale, dc, Rect, Label->Output().GetDrawOrigin(), Data,
                                    reinterpret_cast<const WCHAR*>(wide.c_str()), int(wide.size()));
    }
    Data.BarColor = Color;
    TObject::Draw(dc, rect, pass);

    // On screen, a barcode that cannot be made shows as a red frame crossed
    // out, where its bars would be, until its data are mended.
    if (IsNotMade(*this) && !Label->Output().OutputRendering && !Label->Output().IsAtPrinterScale()) {
        const RECT r = Label->Output().ToOutputRect(*Label->Output().CurrentScale, Rect);
        HPEN pen = CreatePen(PS_SOLID, 2, RGB(255, 0, 0));
        HGDIOBJ oldPen = dc.SelectObject(pen);
        // The hollow brush leaves the inside of the frame as it is, so the rectangle does not
        // cover what was drawn before.
        HGDIOBJ oldBrush = dc.SelectStockObject(HOLLOW_BRUSH);
        Rectangle(dc, r.left, r.top, r.right, r.bottom);
        MoveToEx(dc, r.left, r.top, nullptr);
        LineTo(dc, r.right, r.bottom);
        MoveToEx(dc, r.right, r.top, nullptr);
        LineTo(dc, r.left, r.bottom);
        // The old objects go back first, because GDI must not delete a pen that is still selected
        // into a device context.
        dc.SelectObject(oldBrush);
        dc.SelectObject(oldPen);
        DeleteObject(pen);
    }

    // On screen, the printer draws this barcode itself: the strip's first
    // cell at the corner and a dotted green frame.
    if (!Label->Output().OutputRendering && DeskTop.ViewPrinterElements && !pass.Production && element &&
        !Label->Output().IsAtPrinterScale() && (EditState == EditIdle || EditState == EditSelected)) {
        const RECT r = Label->Output().ToOutputRect(*Label->Output().CurrentScale, Rect);
        // Markers line up from the right corner towards the left. With an offset of 0 the cell
        // starts 16 pixels inside the right edge, and raising the offset by 16 leaves that place
        // to the next marker.
        DrawMarkerBitmap(dc, MarkerStrip, 0, r.right - IndicatorOffset - 16, r.bottom - 16);
        IndicatorOffset += 16;
        // A selected barcode gets the marker but not the dotted frame. The frame lies one pixel
        // outside the barcode's own rectangle.
        if (EditState == EditIdle) {
            HPEN pen = CreatePen(PS_DOT, 1, RGB(0, 255, 0));
            HGDIOBJ oldPen = dc.SelectObject(pen);
            HGDIOBJ oldBrush = dc.SelectStockObject(HOLLOW_BRUSH);
            Rectangle(dc, r.left - 1, r.top - 1, r.right + 1, r.bottom + 1);
            dc.SelectObject(oldBrush);
            dc.SelectObject(oldPen);
            DeleteObject(pen);
        }
    }
}

// ---------------------------------------------------------------- printer output

int TBarcode::PrepareForPrinter(TDC& printerDC, const RECT& deviceRect, const TDrawPass& pass)
{
    if (!Label)
        return 0;
    const bool exporting = PrintVariableFileMode || ExportVariablesOnlyMode;
    // When variables are exported, empty contents go on, since the barcode's definition may still
    // be needed.
    if (Contents.empty() && !exporting)
        return 0;
    TSVisor& svisor = Label->GetSVisor();
    // There are three ways out: a printer-made symbol sends only its definition block, a driver
    // level above 2 receives a picture, and lower levels are drawn straight into the device
    // context.
    if (Data.PrinterElement && !Data.PrinterElementRefused) {
        if (Data.DriverDefinition) {
            const size_t size = GlobalSize(Data.DriverDefinition);
            // The definition is copied out so that the global block can be unlocked before the
            // command is sent.
            std::vector<uint8_t> definition(size);
            if (size)
                std::memcpy(definition.data(), GlobalLock(Data.DriverDefinition), size);
            GlobalUnlock(Data.DriverDefinition);
            svisor.SendCommand(printerDC, BarcodeElementCommand, int(definition.size()), definition.data());
        }
        return 0;
    }
    if (svisor.GetDriverLevel() > 2)
        return SendAsPicture(printerDC, Rect, TColor(COLORREF(0xFFFFFFFF)), pass);
    Draw(printerDC, deviceRect, pass);
    return 0;
}

bool TBarcode::CheckPrinterElement(bool report)
{
    if (!Label || !Label->GetSVisor().IsActive() || !Data.PrinterElement)
        return false;
    DWORD first = 0;
    DWORD second = 0;
    Label->GetSVisor().GetBarcodeCaps(first, second);
    bool result = false;
    // Two conditions in turn: the printer must support barcodes of its own, else code 1348, and
    // the engine must have answered for this one, else 1343. The codes are logged only when report
    // is set.
    if (second & 1) {
        result = Data.EngineAnswer != 0;
        if (!result && report)
            ExtLumoError().AddCode(1343, TLumoContents(""));
    } else if (report) {
        ExtLumoError().AddCode(1348, TLumoContents(""));
    }
    // If the printer cannot make the symbol, the variable option must not stay in the record.
    // Process sets it again for a printer-side variable.
    if (!result)
        Data.OptionBits &= ~DWORD(BarOptionPrinterVariable);
    return result;
}

// ---------------------------------------------------------------- the separate text

void TBarcode::AddSeparateText(std::vector<TObject*>& list)
{
    if (!HasSeparateText() || !Label)
        return;
    // The human-readable line as a text of its own, bound to the same
    // variable, in the engine's font.
    auto* text = new TText(Label, Label->NextObjectId(), 10, 10);
    text->Contents = Contents;
    text->SplitLines();
    text->Var = Var;
    // The text now refers to the variable as well, so its use count has to include it.
    if (Var)
        ++Var->UseCount;
    text->RefPoint = 1;
    text->Font = Data.TextFont;
    // The engine's font height is in printer dots: to label units through
    // the printer's scale, then to tenths of a point (720 per inch).
    const int32_t dots = std::abs(Data.TextFont.lfHeight);
    const int32_t hundredths = DeviceToLogical(Label->Output().PrinterScale, dots, false);
    // A font height of 50 dots at 300 dpi is 423 hundredths of a millimetre, and 423 * 720 / 2540
    // rounds to 120, that is 12 points. The absolute value is used because a negative lfHeight
    // states the character height.
    text->FontHeight = int32_t(std::lround(hundredths * 720.0 / 2540.0));
    text->PrintHelper = 1;
    text->UpdatePrinterMetrics();
    text->RecalcSize();
    text->SyncFontSize(false);
    // Free rotation counts in degrees and the other modes in quarter turns, so a barcode rotation
    // of 1 becomes 90 or stays 1. The text is measured again afterwards, because the placement
    // below needs its turned width and height.
    text->Rotation = text->RotationMode == RotationFree ? Rotation * 90 : Rotation;
    text->UpdatePrinterMetrics();
    text->RecalcSize();

    // The reference point goes beside the bars, on the side the text
    // position names.
    const int32_t l = Rect.left;
    const int32_t t = Rect.top;
    const int32_t r = Rect.right;
    const int32_t b = Rect.bottom;
    // The sum is formed in 64 bits so that large coordinates cannot overflow before the division.
    const int32_t cx = int32_t((int64_t(l) + r) / 2);
    const int32_t cy = int32_t((int64_t(t) + b) / 2);
    const int32_t w = text->GetWidth();
    const int32_t h = text->GetHeight();
    const bool otherSide = Data.TextPosition == 4;
    POINT at{};
    bool placed = true;
    switch (Rotation) {
    // With a top of 100, a bottom of 500 and a text height of 40, y is 460, or 60 when the text
    // position is 4. The other rotations turn the same rule by a quarter each.
    case 0: at = otherSide ? POINT{cx, t - h} : POINT{cx, b - h}; break;
    case 1: at = otherSide ? POINT{l - w, cy} : POINT{r - w, cy}; break;
    case 2: at = otherSide ? POINT{cx, b + h} : POINT{cx, t + h}; break;
    case 3: at = otherSide ? POINT{r + w, cy} : POINT{l + w, cy}; break;
    default: placed = false; break;
    }
    if (placed)
        text->PlaceAtRefPoint(at, SIZE{w, h});
    // Added even when an unknown rotation left it unplaced. From here the text is reachable only
    // through the list.
    list.push_back(text);
}

// ---------------------------------------------------------------- the record

void TBarcode::Save(TIO& io, bool defaults)
{
    TObject::Save(io, defaults);
    if (!defaults) {
        // Narrow contents first, for readers of older files.
        io.WriteString(nullptr, Contents.narrow().substr(0, 4095));
        // The wide text follows the narrow one under its own tag. Load lets it replace the narrow
        // text, which is cut at 4095 characters and may lose characters outside the code page.
        WriteInStream(io, StreamWideContents, [&] { io.WriteContents(nullptr, Contents); });
    }
    const int version = RecordVersion();
    if (version > 6) {
        // The settings record goes first and the engine's own part after it; Load must read them
        // in the same order.
        Data.Save(io, version > 9);
        if (TLabelBarServer* server = Server(Label))
            server->SaveBarcode(io, Data);
    }
}

void TBarcode::Load(TIO& io, bool defaults, bool fromClipboard)
{
    TObject::Load(io, defaults, fromClipboard);
    if (!defaults) {
        Contents = TLumoContents(io.ReadString());
        TLumoContents wide;
        // Without a tagged wide text, as in older records, the narrow contents read above remain.
        if (ReadInStream(io, StreamWideContents, [&] { wide = io.ReadContents(); }))
            Contents = wide;
    }
    const int version = RecordVersion();
    if (version > 6) {
        Data.Load(io, version > 9);
        if (TLabelBarServer* server = Server(Label))
            server->LoadBarcode(io, Data);
    } else {
        // The older layout holds single fields instead of a settings record, and they must be read
        // in exactly this order.
        Data.FirstWord = io.ReadULong();
        Data.Kind = io.ReadInt();
        Data.KindName = io.ReadString();
        Data.MultiLineAllowed = io.ReadBool();
        Data.FixedLength = io.ReadBool();
        Data.DesignTolerance = io.ReadBool();
        Data.Length = io.ReadInt();
        Data.TextPosition = io.ReadInt();
        // Frees the blocks the record already holds, before RawBlock is overwritten below.
        Data.FreeInternalStructure();
        // The raw block of an old file: its length is checked against what
        // the stream holds before it is taken.
        const uint32_t n = io.ReadULong();
        const std::vector<uint8_t> bytes = io.ReadBlockBytes();
        if (bytes.size() != n)
            throw TXIO("damaged barcode record: raw block of " + std::to_string(n) + " bytes holds " +
                       std::to_string(bytes.size()));
        // Two extra bytes lie in front of the data: 100 bytes read give a block of 102 with the
        // data at offset 2. GHND clears the memory, so those first two bytes are zero.
        HGLOBAL block = GlobalAlloc(GHND, size_t(n) + 2);
        if (block) {
            if (n)
                std::memcpy(static_cast<uint8_t*>(GlobalLock(block)) + 2, bytes.data(), n);
            GlobalUnlock(block);
        }
        Data.RawBlock = block;
    }
    Data.Rotation = BYTE(Rotation & 3);
    // The direction depends on the age of the record. Newer ones carry handles and rotation mode
    // in the engine's settings and pass them to the object; older ones carry them in the object
    // and fill the settings.
    if (version > 6) {
        HandleMask = Data.HandleMask;
        RotationMode = Data.RotationMode;
    } else {
        Data.HandleMask = HandleMask;
        Data.RotationMode = RotationMode;
    }
    Data.BarColor = Color;
    ClearLastProcessedRect();
}
