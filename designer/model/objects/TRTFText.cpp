// The rich-text object: construction, record, variable binding, layout and
// fitting through the rich-edit control, drawing the rendering at a quarter
// turn, printing as a picture, and editing.
#include "designer/model/objects/TRTFText.h"

#include "components/lgood/TIO.h"
#include "designer/model/services/AutomationClient.h"
#include "designer/model/services/TIRichEditorProxy.h"
#include "designer/model/label/TLabelContext.h"
#include "designer/model/objects/TGroup.h"
#include "designer/model/objects/TLumoRichEdit.h"
#include "designer/model/devices/PrintJobFlags.h"
#include "designer/model/devices/TSVisor.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/services/ShowHelp.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TExtLumoError.h"
#include "designer/model/variables/TVar.h"
#include "platform/framework/TDC.h"
#include "platform/framework/TDocument.h"
#include "platform/framework/TXOwl.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/gdi/GdiQt.h"
#include "designer/model/variables/TFormat.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int StreamFit = 19;
constexpr int StreamVariableHeight = 47;
constexpr int32_t RichTextDoesNotFit = 15037;
// Damaged RTF, and what is wrong with it.
constexpr int32_t RichTextDamaged = 15036;
constexpr int32_t RtfGroupNotClosed = 15050;
constexpr int32_t RtfControlCharacter = 15051;
constexpr int32_t RtfNestedTooDeep = 15052;
constexpr int32_t LargestPoints = 1638;

std::string StringById(int32_t id)
{
    std::string text;
    LoadStringById(nullptr, UINT(id), text);
    return text;
}

} // namespace

void BindRichTextVariable(TRTFText& object)
{
    if (!object.Label)
        return;
    TVars& list = object.Label->GetVariables();
    if (object.Var) {
        if (object.Var->Name[0] == 0) {
            object.Var->LongName = MakeUniqueVarName(list, "RTF");
            std::snprintf(object.Var->Name, sizeof(object.Var->Name), "%s", object.Var->LongName.c_str());
        }
        KeepRichTextValue(object);
        return;
    }
    auto* var = new TVar(object.Label, FirstFreeVarId(list, 0));
    var->InputType = VarRichText;
    var->FormatID = 0;
    var->LongName = MakeUniqueVarName(list, "RTF");
    std::snprintf(var->Name, sizeof(var->Name), "%s", var->LongName.c_str());
    list.Add(var);
    object.Var = var;
    object.VarId = var->ID;
    ++var->UseCount;
    KeepRichTextValue(object);
}

void KeepRichTextValue(TRTFText& object)
{
    // The variable stands for the object's contents: printing fills the
    // object from it, so it must hold what the object shows. The label file
    // keeps no value for it: after loading it takes the contents again.
    TVar* var = object.Var;
    if (var && var->InputType == VarRichText && !(var->Value == object.Contents))
        var->Value = object.Contents;
}

// ---------------------------------------------------------------- construction

TRTFText::TRTFText(TLabelContext* label, int32_t id)
    : TText(label, id), WidthIndexAxis(label, true), HeightIndexAxis(label, false)
{
    InitRichText();
}

TRTFText::TRTFText(TLabelContext* label, int32_t id, int32_t x, int32_t y)
    : TText(label, id, x, y), WidthIndexAxis(label, true), HeightIndexAxis(label, false)
{
    InitRichText();
}

void TRTFText::InitRichText()
{
    Type = ObjectRichText;
    Font.lfHeight = 200; // 10 points in twips
    Alignment = 1;
    Rect.right = Rect.left + 2000;
    Rect.bottom = Rect.top + 2000;
    SetDefaultName(nullptr, false, nullptr);
}

TRTFText::TRTFText(const TRTFText& o)
    : TText(o), MinFontSize(o.MinFontSize), MaxFontSize(o.MaxFontSize), TextFits(o.TextFits),
      VariableHeight(o.VariableHeight), BestFit(o.BestFit), WidthIndexAxis(o.WidthIndexAxis),
      HeightIndexAxis(o.HeightIndexAxis), UniformFace(o.UniformFace), UniformSize(o.UniformSize)
{
    std::copy(std::begin(o.UniformFlags), std::end(o.UniformFlags), std::begin(UniformFlags));
}

TRTFText::~TRTFText()
{
    SetRendering(nullptr);
}

TObject* TRTFText::Clone() const
{
    return new TRTFText(*this);
}

HGLOBAL TRTFText::GetDefaultsBlock(bool create)
{
    return ClassDefaultsBlock(TDeskTop::DefaultsRichText, create);
}

void TRTFText::SetRendering(HENHMETAFILE metafile)
{
    if (Rendering && Rendering != metafile)
        DeleteEnhMetaFile(Rendering);
    Rendering = metafile;
}

RtfDamage TRTFText::GetDamage()
{
    if (!checked_ || !(checkedContents_ == Contents)) {
        damage_ = CheckRtf(Contents.narrow());
        checkedContents_ = Contents;
        checked_ = true;
    }
    return damage_;
}

std::string TRTFText::DamageWhat(RtfDamage damage)
{
    return StringById(damage == RtfDamage::UnclosedGroup      ? RtfGroupNotClosed
                      : damage == RtfDamage::ControlCharacter ? RtfControlCharacter
                                                              : RtfNestedTooDeep);
}

std::string TRTFText::DamageText(RtfDamage damage)
{
    return StringById(RichTextDamaged) + " " + DamageWhat(damage);
}

void TRTFText::Describe(std::string& text)
{
    text = StringById(7622) + " - ";
    std::string base;
    TObject::Describe(base);
    text += base;
}

void TRTFText::DragResize(POINT& delta)
{
    TObject::DragResize(delta);
    NeedsRecalc = 1;
}

void TRTFText::SyncFontSize(bool fromFrame)
{
    if (fromFrame)
        return;
    const TXY point = [] {
        TXY s;
        s.SetFromResolution(720, 720);
        return s;
    }();
    const int lines = std::max(1, LineCount);
    HeightIndexAxis.Index = DeviceToLogical(point, FontHeight, false) * lines + LineSpacing * (lines - 1);
    WidthIndexAxis.Index = DeviceToLogical(point, FontWidth, true);
}

void TRTFText::UpdatePrinterMetrics()
{
    // A rich text goes to the printer as a picture: no printer font is
    // chosen for it, only its format and turns are brought up to date.
    ResizeData.KeepAspectCorners = 0;
    if (Label) {
        Format = Label->FindFormat(FormatId);
        if (!Format) {
            FormatId = 0;
            Format = Label->FindFormat(0);
        }
    }
    if (RotationMode != RotationQuarterTurns) {
        const int r = ((Rotation % 360) + 360) % 360;
        Rotation = r < 45 ? 0 : r < 135 ? 1 : r < 225 ? 2 : r < 315 ? 3 : 0;
        RotationMode = RotationQuarterTurns;
    }
    NeedsRecalc = 1;
}

// ---------------------------------------------------------------- record

void TRTFText::Save(TIO& io, bool defaults)
{
    // What the reader would refuse is not written: the save fails, and the
    // file stays as it was. (Every road into the object refuses such text;
    // a cut RTF text would no longer close.)
    if (!defaults && Contents.length() > RichTextMaxLength)
        throw TXOwl(ReportTextTooLong(RichTextTooLong, Name, Contents.length(), RichTextMaxLength),
                    UINT(RichTextTooLong));
    TText::Save(io, defaults);
    WriteInStream(io, StreamFit, [&] {
        io.WriteBool(nullptr, BestFit);
        io.WriteInt(nullptr, MinFontSize);
        io.WriteInt(nullptr, MaxFontSize);
    });
    WriteInStream(io, StreamVariableHeight, [&] { io.WriteBool(nullptr, VariableHeight); });
}

void TRTFText::Load(TIO& io, bool defaults, bool fromClipboard)
{
    TText::Load(io, defaults, fromClipboard);
    bool bestFit = false, variable = false;
    int32_t smallest = 4, largest = 48;
    if (!ReadInStream(io, StreamFit, [&] { bestFit = io.ReadBool(); }))
        bestFit = false;
    if (!ReadInStream(io, StreamFit, [&] { smallest = io.ReadInt(); }))
        smallest = 4;
    if (!ReadInStream(io, StreamFit, [&] { largest = io.ReadInt(); }))
        largest = 48;
    if (!ReadInStream(io, StreamVariableHeight, [&] { variable = io.ReadBool(); }))
        variable = false;
    BestFit = bestFit;
    VariableHeight = variable;
    // Sizes from outside stay usable: at least a point, the largest not
    // below the smallest.
    MinFontSize = std::clamp(smallest, 1, LargestPoints);
    MaxFontSize = std::clamp(largest, MinFontSize, LargestPoints);
    if (!defaults && (!Var || Var->Name[0] == 0) && VarId < 10000)
        BindRichTextVariable(*this);
    else if (!defaults)
        KeepRichTextValue(*this);  // the record's contents are the object's (also after an undo)
}

// ---------------------------------------------------------------- layout

void TRTFText::RecalcSize()
{
    if (State != ObjectStateNotPrinted)
        State = ObjectStateNormal;
    ResizeData.HorizontalSizes.Count = ResizeData.VerticalSizes.Count = 0;
    ResizeData.HorizontalSizes.Sizes.clear();
    ResizeData.VerticalSizes.Sizes.clear();
    WidthIndexAxis.Update(ResizeData.HorizontalAxis, ResizeUnitDots);
    HeightIndexAxis.Update(ResizeData.VerticalAxis, ResizeUnitDots);
    ResizeData.HorizontalSizes.Index = Rect.right - Rect.left;
    ResizeData.VerticalSizes.Index = Rect.bottom - Rect.top;
    NeedsRecalc = 0;
    // Damaged RTF is shown as far as it reads, and is an error of the
    // object: it is not printed as if it were sound.
    const RtfDamage damage = GetDamage();
    if (damage != RtfDamage::None && State != ObjectStateNotPrinted) {
        State = ObjectStateError;
        ErrorText = DamageText(damage);
    }
    if (!Label)
        return;

    bool owned = false;
    HDC dc = Label->GetSVisor().GetMeasureDC(owned);
    if (!dc)
        return;
    const int saved = SaveDC(dc);
    const TXY printer = Label->Output().PrinterScale;
    RECT device = LogicalToDeviceRect(printer, Rect.left, Rect.top, Rect.right, Rect.bottom);
    if (GetTextQuadrant() % 2 != 0) {
        const LONG w = device.right - device.left, h = device.bottom - device.top;
        device.right = device.left + h;
        device.bottom = device.top + w;
    }
    const TSVisor& svisor = Label->GetSVisor();
    const bool opaque =
        DeskTop.RTFBackgroundNotTransparent || (svisor.IsActive() && svisor.GetTextOutputModes().Mode == 2);

    // The control reads the text once; best fit measures it at the sizes it
    // tries, variable height at the heights it tries, and the rendering
    // is made of the answer.
    TLumoRichEdit control(nullptr, device, this, dc);
    control.LoadContents(Contents);
    const std::string text = Contents.narrow();
    if (!BestFit || text.empty())
        control.RenderToMetafile(!opaque);
    RTFBestFit fit(&control, this);
    fit.SetText(text);
    if (BestFit) {
        fit.Run(MinFontSize, MaxFontSize);
    } else if (VariableHeight) {
        RTFVariableHeight variable(&control, this);
        variable.SetText(text);
        variable.Apply(device);
        control.RenderToMetafile(!opaque);
    }
    TextFits = fit.CheckFits();
    if (!TextFits && !AllowOverflow && State != ObjectStateNotPrinted && damage == RtfDamage::None) {
        State = ObjectStateError;
        ErrorText = StringById(RichTextDoesNotFit);
    }
    RestoreDC(dc, saved);
    if (owned)
        DeleteDC(dc);
    NeedsRecalc = 0;
    Measured = true;
    if (Group) {
        TObject* group = Group;
        if (group->EditState == EditIdle || group->EditState == EditSelected)
            group->RecalcSize();
    }
}

// ---------------------------------------------------------------- drawing

void TRTFText::Draw(TDC& dc, const RECT& rect, const TDrawPass& pass)
{
    if (!Label)
        return;
    // A rich text shows the rendering its measuring made on the printer. One
    // read from a file (or a record) has none until it is measured: it is
    // measured here, so that every road that draws it (the label's painter,
    // drag images, the print-out) shows its text, not an empty frame.
    const bool shown = EditState == EditIdle || EditState == EditSelected || EditState == EditInPlace;
    if (shown && !Rendering && NeedsRecalc)
        RecalcSize();
    if (shown && Rendering) {
        const TXY& scale = *Label->Output().CurrentScale;
        const POINT o = Label->Output().GetDrawOrigin();
        RECT frame = LogicalToDeviceRect(scale, Rect.left, Rect.top, Rect.right, Rect.bottom);
        OffsetRect(&frame, -o.x, -o.y);
        const int q = GetTextQuadrant();
        LONG w = frame.right - frame.left, h = frame.bottom - frame.top;
        if (q % 2 != 0)
            std::swap(w, h);
        // The corner where the turned text begins, and the turn.
        const POINT corner = q == 0   ? POINT{frame.left, frame.top}
                             : q == 1 ? POINT{frame.left, frame.bottom}
                             : q == 2 ? POINT{frame.right, frame.bottom}
                                      : POINT{frame.right, frame.top};
        static const float cosines[4] = {1, 0, -1, 0};
        static const float sines[4] = {0, -1, 0, 1};
        const int saved = SaveDC(dc);
        IntersectClipRect(dc, frame.left, frame.top, frame.right, frame.bottom);
        const int oldMode = SetGraphicsMode(dc, GM_ADVANCED);
        XFORM x{};
        x.eM11 = cosines[q];
        x.eM12 = sines[q];
        x.eM21 = -sines[q];
        x.eM22 = cosines[q];
        x.eDx = float(corner.x);
        x.eDy = float(corner.y);
        SetWorldTransform(dc, &x);
        const RECT target{0, 0, w, h};
        PlayEnhMetaFile(dc, Rendering, &target);
        ModifyWorldTransform(dc, nullptr, MWT_IDENTITY);
        SetGraphicsMode(dc, oldMode);
        RestoreDC(dc, saved);
    }
    TObject::Draw(dc, rect, pass);
    if ((EditState == EditIdle || EditState == EditSelected) && !Label->Output().IsAtPrinterScale() &&
        State == ObjectStateError) {
        // Text that does not fit: a light-red frame.
        const POINT o = Label->Output().GetDrawOrigin();
        RECT r = LogicalToDeviceRect(*Label->Output().CurrentScale, Rect.left, Rect.top, Rect.right, Rect.bottom);
        OffsetRect(&r, -o.x, -o.y);
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 128, 128));
        HGDIOBJ oldPen = dc.SelectObject(pen);
        HGDIOBJ oldBrush = dc.SelectStockObject(NULL_BRUSH);
        Rectangle(dc, r.left, r.top, r.right, r.bottom);
        dc.SelectObject(oldBrush);
        dc.SelectObject(oldPen);
        DeleteObject(pen);
    }
}

int TRTFText::PrepareForPrinter(TDC& printerDC, const RECT& deviceRect, const TDrawPass& pass)
{
    if (!Label)
        return 0;
    if (Label->GetSVisor().GetDriverLevel() >= 3)
        return SendAsPicture(printerDC, Rect, TColor(COLORREF(0xFFFFFFFF)), pass);
    Draw(printerDC, deviceRect, pass);
    return 0;
}

// ---------------------------------------------------------------- contents and checks

bool TRTFText::CannotPrintCheck()
{
    if (TObject::CannotPrintCheck())
        return true;
    if (const RtfDamage damage = GetDamage(); damage != RtfDamage::None) {
        ErrorText = DamageText(damage);
        return true;
    }
    if (!TextFits && !AllowOverflow) {
        ErrorText = StringById(RichTextDoesNotFit);
        return true;
    }
    return false;
}

bool TRTFText::SetContents(const TLumoContents& value, int serial, int index)
{
    // RTF longer than a rich text keeps is refused whole, with its size and
    // the limit; the contents stay as they were.
    if (value.length() > RichTextMaxLength) {
        ReportTextTooLong(RichTextTooLong, Name, value.length(), RichTextMaxLength);
        return false;
    }
    if (!TText::SetContents(value, serial, index))
        return false;
    KeepRichTextValue(*this);
    // Damaged RTF is refused with what is wrong with it (also when the same
    // value is set again).
    if (const RtfDamage damage = GetDamage(); damage != RtfDamage::None) {
        if (State != ObjectStateNotPrinted) {
            State = ObjectStateError;
            ErrorText = DamageText(damage);
        }
        // The code's own text says that the rich text is damaged; its
        // detail names the object and what is wrong.
        ExtLumoError().AddCode(RichTextDamaged, TLumoContents("name_of_the_RTF_object=") + TLumoContents(Name) +
                                                    TLumoContents("\r\n") + TLumoContents(DamageWhat(damage)));
        return false;
    }
    if (State == ObjectStateError && ErrorText == StringById(RichTextDoesNotFit)) {
        ExtLumoError().AddCode(RichTextDoesNotFit, TLumoContents("name_of_the_RTF_object=") + TLumoContents(Name));
        return false;
    }
    return true;
}

void TRTFText::RestoreState()
{
    Contents = SavedContents;
    RecalcSize();
    if (State == ObjectStateError)
        State = ObjectStateNormal;
    StateSaved = 0;
    LayoutSaved = false;
}

// ---------------------------------------------------------------- editing

bool TRTFText::RunExternalEditor(const std::function<bool(std::string& rtf)>& ownEditor)
{
    std::string rtf = Contents.narrow();
    HWND owner = Label ? Label->MessageOwner() : nullptr;
    bool accepted = false;
    try {
        accepted = EditRichTextExternally(owner, rtf);
    } catch (const TXAutomation&) {
        // Without the editor server (its binding failed and left its line in
        // the run log) our own rich-edit dialog edits the text.
        rtf = Contents.narrow();
        if (ownEditor)
            accepted = ownEditor(rtf);
        else
            RunLog("....No rich-edit dialog without windows\r\n");
    }
    if (!accepted) {
        // Declined: the contents stay as they were, and the document is not
        // marked as changed.
        return !Contents.empty();
    }
    if (rtf.size() > size_t(RichTextMaxLength)) {
        // More than a rich text keeps: the edit is refused with its size
        // and the limit, and the contents stay as they were.
        ReportTextTooLong(RichTextTooLong, Name, int64_t(rtf.size()), RichTextMaxLength);
        try {
            ShowMessageById(owner, RichTextTooLong);
        } catch (const std::exception&) {
            // No message server: the edit is refused all the same.
            ExtLumoError().Clear();
        }
        return !Contents.empty();
    }
    SetContents(TLumoContents(rtf), -1, -1);
    if (Label && Label->GetDocument())
        Label->GetDocument()->SetDirty(true);
    NeedsRecalc = 1;
    return true;
}
