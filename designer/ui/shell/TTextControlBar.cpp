/*
 * Keeps the font, size, style and alignment controls of the text bar in step with the texts of the
 * active label, and applies the user's choices to those texts. CeBold notices a new active view,
 * and FillFontList then lists the printer's fonts and has UpdateFromLabel show the current format.
 * Font, size, style and alignment commands go through ChangeTextTargets, which works on the text
 * edited on screen or else on the selection. When it finds no target, the command changes the
 * stored defaults for new texts instead. The flags FontListBusy and IgnoreNotification keep the
 * filling of lists and repainting from setting off further changes.
 */
#include "designer/ui/shell/TTextControlBar.h"

#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelUndo.h"
#include "designer/model/document/TOnScreenEditLink.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/objects/TParagraph.h"
#include "designer/model/objects/TText.h"
#include "designer/model/devices/TLumoPrintDC.h"
#include "designer/ui/shell/TextBarFonts.h"
#include "designer/ui/shell/TLumoFrame.h"
#include "designer/ui/frame/TLumoStatusBar.h"
#include "designer/ui/view/TCommonViewData.h"
#include "designer/model/services/Messages.h"
#include "designer/ui/frame/TBarsLibrary.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/variables/TFormat.h"
#include "designer/ui/view/lumoView.h"
#include "platform/framework/TMDIChild.h"
#include "platform/framework/TMDIClient.h"
#include "platform/win/codepage/CodePage.h"

#include <cstdlib>
#include <cstring>

// The constructor passes this table to the base class with a literal count of 10, so a change in
// its length has to be made there as well.
const UINT TTextControlBar::CommandList[10] = {
    CM_TEXTBAR_PRINTERFILTER, CM_TEXTBAR_TRUETYPEFILTER, CM_TEXTBAR_BOLD, CM_TEXTBAR_ITALIC,
    CM_TEXTBAR_UNDERLINE, CM_TEXTBAR_SIZEUP, CM_TEXTBAR_SIZEDOWN, CM_TEXTBAR_LEFT,
    CM_TEXTBAR_CENTER, CM_TEXTBAR_RIGHT,
};

// The on and off commands of a style share CmStyle, and the alignment buttons share CmAlign and
// CeAlignment. These handlers tell their buttons apart by command id alone, so a new id also needs
// a branch inside them.
DEFINE_RESPONSE_TABLE1(TTextControlBar, TLumoControlBar)
    EV_COMMAND(CM_TEXTBAR_FONT, CmFont),
    EV_COMMAND(CM_TEXTBAR_SIZE, CmSize),
    EV_COMMAND_AND_ID(CM_TEXTBAR_BOLD, CmStyle),
    EV_COMMAND_AND_ID(CM_TEXTBAR_BOLDOFF, CmStyle),
    EV_COMMAND_AND_ID(CM_TEXTBAR_ITALIC, CmStyle),
    EV_COMMAND_AND_ID(CM_TEXTBAR_ITALICOFF, CmStyle),
    EV_COMMAND_AND_ID(CM_TEXTBAR_UNDERLINE, CmStyle),
    EV_COMMAND_AND_ID(CM_TEXTBAR_UNDERLINEOFF, CmStyle),
    EV_COMMAND_AND_ID(CM_TEXTBAR_LEFT, CmAlign),
    EV_COMMAND_AND_ID(CM_TEXTBAR_CENTER, CmAlign),
    EV_COMMAND_AND_ID(CM_TEXTBAR_RIGHT, CmAlign),
    EV_COMMAND_AND_ID(CM_TEXTBAR_SIZEDOWN, CmSizeStep),
    EV_COMMAND_AND_ID(CM_TEXTBAR_SIZEUP, CmSizeStep),
    EV_COMMAND(CM_TEXTBAR_TRUETYPEFILTER, CmToggleTrueTypeFonts),
    EV_COMMAND(CM_TEXTBAR_PRINTERFILTER, CmTogglePrinterFonts),
    EV_COMMAND_ENABLE(CM_TEXTBAR_ITALIC, CeItalic),
    EV_COMMAND_ENABLE(CM_TEXTBAR_UNDERLINE, CeUnderline),
    EV_COMMAND_ENABLE(CM_TEXTBAR_LEFT, CeAlignment),
    EV_COMMAND_ENABLE(CM_TEXTBAR_CENTER, CeAlignment),
    EV_COMMAND_ENABLE(CM_TEXTBAR_RIGHT, CeAlignment),
    EV_COMMAND_ENABLE(CM_TEXTBAR_SIZEDOWN, CeSizeStep),
    EV_COMMAND_ENABLE(CM_TEXTBAR_SIZEUP, CeSizeStep),
    EV_COMMAND_ENABLE(CM_TEXTBAR_TRUETYPEFILTER, CeTrueTypeFilter),
    EV_COMMAND_ENABLE(CM_TEXTBAR_PRINTERFILTER, CePrinterFilter),
END_RESPONSE_TABLE;

namespace {

constexpr int MessageRfidFont = 1366;
constexpr int MessageCharactersRemoved = 1151;
constexpr WORD PrinterJustificationBit = 0x40;

// The widest set of text types the commands use. Some commands take fewer: CmAlign leaves out
// ObjectText311, and underlining in CmStyle leaves out ObjectText320.
bool IsTextType(uint32_t type)
{
    return type == ObjectText || type == ObjectParagraph || type == ObjectText311 || type == ObjectText320;
}

std::string FaceOf(const LOGFONT& font)
{
    // The length is bounded because a face name may fill the whole array without a closing null.
    return std::string(font.lfFaceName, strnlen(font.lfFaceName, LF_FACESIZE));
}

// The printer context of a label for its fonts: the label's open one, a
// new context of its printer, else the context its texts are measured on.
class TFontContext {
public:
    explicit TFontContext(TLabel& label)
    {
        // A context found here is borrowed: this class does not release it, so it must stay open
        // as long as this object is in use.
        dc_ = label.PrinterDC ? label.PrinterDC : label.GetSVisor().GetPrinterDC();
        if (!dc_) {
            const TLumoPrinter& p = label.GetPrinter();
            own_ = std::make_unique<TLumoPrintDC>(p.DriverName.c_str(), p.DeviceName.c_str(), p.PortName.c_str(),
                                                 &p.GetDevMode());
            dc_ = own_->GetHDC();
        }
        // GetMeasureDC reports through measureOwned_ whether the context has to be deleted by the
        // destructor. The unique_ptr member makes the class non-copyable, so that deletion cannot
        // happen twice through a copy.
        if (!dc_)
            dc_ = label.GetSVisor().GetMeasureDC(measureOwned_);
    }
    ~TFontContext()
    {
        if (measureOwned_ && dc_)
            DeleteDC(dc_);
    }
    HDC Get() const { return dc_; }

private:
    HDC dc_ = nullptr;
    std::unique_ptr<TLumoPrintDC> own_;
    bool measureOwned_ = false;
};

// The first font of a face and character set on the context (probe mode).
bool ProbeFont(HDC dc, TSVisor* svisor, const LOGFONT& request, LOGFONT& probed, int& type)
{
    TFontEnumer probe;
    probe.Probe = true;
    probe.SVisor = svisor;
    probe.DC = dc;
    LOGFONT ask{};
    SetLogFontFace(&ask, request.lfFaceName);
    ask.lfCharSet = request.lfCharSet;
    EnumFontFamiliesEx(dc, &ask, FontFamilyEnumProc, LPARAM(&probe), 0);
    // A face that lacks the requested character set would give no match at all. The second pass
    // asks with DEFAULT_CHARSET, which matches every set, so the face is still found under another
    // one.
    if (!probe.ProbedFont.lfFaceName[0] && request.lfCharSet != DEFAULT_CHARSET) {
        ask.lfCharSet = DEFAULT_CHARSET;
        EnumFontFamiliesEx(dc, &ask, FontFamilyEnumProc, LPARAM(&probe), 0);
    }
    // On failure the output arguments stay untouched, and CmFont gives up without changing a text.
    if (!probe.ProbedFont.lfFaceName[0])
        return false;
    probed = probe.ProbedFont;
    type = probe.ProbedType;
    // The enumeration reports a concrete character set even for an open request. Putting
    // DEFAULT_CHARSET back keeps the request open, and CmFont tests for it before it restores a
    // text's former set.
    if (request.lfCharSet == DEFAULT_CHARSET)
        probed.lfCharSet = DEFAULT_CHARSET;
    return true;
}

// The character sets a face offers, by the per-script entries of the
// printer context.
std::vector<int> FaceCharsets(HDC dc, const char* face)
{
    TFontEnumer e;
    e.DC = dc;
    LOGFONT ask{};
    SetLogFontFace(&ask, face);
    ask.lfCharSet = DEFAULT_CHARSET;
    // With PerScript set, the enumerator leaves flags for each script entry, and each is turned
    // into a character set number below. The caller only searches the result, so order and repeats
    // do not matter.
    e.PerScript = true;
    EnumFontFamiliesEx(dc, &ask, FontFamilyEnumProc, LPARAM(&e), 0);
    std::vector<int> sets;
    for (DWORD flags : e.Flags)
        sets.push_back(FontEntryCharset(flags));
    return sets;
}

// Keeps only the characters the object's format allows; answers whether
// one was dropped (the contents are then set anew).
bool RecheckContents(TText& text)
{
    // Texts without a format, bound to a variable, or with a format that has ID 0 or is custom are
    // not filtered.
    if (!text.Format || text.Var || text.Format->ID == 0 || text.Format->IsCustom())
        return false;
    const std::string narrow = text.Contents.narrow();
    std::string kept;
    bool dropped = false;
    // Line breaks pass whatever the format says, so a text keeps its lines. With a format that
    // allows only digits, "A1", CR, "2" becomes "1", CR, "2".
    for (size_t i = 0; i < narrow.size() && i < size_t(TextMaxReadLength); ++i) {
        const unsigned char c = static_cast<unsigned char>(narrow[i]);
        if (c == '\r' || c == '\n' || text.Format->Allows(c))
            kept.push_back(char(c));
        else
            dropped = true;
    }
    if (!dropped)
        return false;
    // When no character survives, the format's start character takes their place. If the format
    // has none, the contents become empty.
    if (kept.empty()) {
        const char start = text.Format->GetStartChar(false, false);
        if (start)
            kept.push_back(start);
    }
    text.SetContents(TLumoContents(kept), -1, -1);
    return true;
}

} // namespace

// Both filters start from the desktop settings, and the toggle commands write them back, so a bar
// created later begins with the last choice.
TTextControlBar::TTextControlBar(TWindow* frame, int id, const char* title)
    : TLumoControlBar(frame, id, title, CommandList, 10), TrueTypeFilter(DeskTop.ShowTTFonts),
      PrinterFilter(DeskTop.ShowPrinterFonts)
{
}

// Deleting DefaultText needs TText as a complete type, which the includes above supply.
TTextControlBar::~TTextControlBar() = default;

// UpdateFromLabel asks here which selected objects show their format, and HasTextTargets which
// ones make a command act on the selection. The commands still apply their own type tests, so a
// number added here does not by itself make an object changeable.
bool TTextControlBar::AcceptsObjectType(int objectType) const
{
    switch (objectType) {
    case 301:
    case 309:
    case 311:
    case 312:
    case 320:
        return true;
    default:
        return false;
    }
}

lumoView* TTextControlBar::View() const
{
    // Gives null both when no view is attached and when the attached one is not a lumoView, so
    // callers must check the result.
    return dynamic_cast<lumoView*>(ActiveView);
}

TLabel* TTextControlBar::ViewLabel() const
{
    lumoView* view = View();
    return view ? view->GetLabel() : nullptr;
}

lumoView* TTextControlBar::FindActiveView() const
{
    TMDIClient* client = Frame ? Frame->GetMDIClient() : nullptr;
    TMDIChild* child = client ? client->GetActiveMDIChild() : nullptr;
    auto* view = child ? dynamic_cast<lumoView*>(child->GetClientWindow()) : nullptr;
    if (!view)
        return nullptr;
    TLabel* label = view->GetLabel();
    // A label whose printer failed or that cannot be edited counts as no view at all. CeBold then
    // detaches the bar and disables the button.
    if (!label || label->PrinterFailure || !view->CanEditLabel(true, false))
        return nullptr;
    return view;
}

void TTextControlBar::ClearBoxes()
{
    BarsLibrary.TextBarClearFontList();
    BarsLibrary.TextBarClearSizeList();
}

void TTextControlBar::DetachView()
{
    // The boxes are emptied as well, so a bar without a view does not go on offering the fonts of
    // the last printer.
    TLumoControlBar::DetachView();
    ClearBoxes();
}

bool TTextControlBar::PrinterJustifies(TLabel* label) const
{
    // The answer decides whether bar codes bound to a variable count as targets, whether CmAlign
    // sets justification, and how CeAlignment finds the checked button. A null label gives false.
    return label && (label->GetSVisor().GetLimits().GetCapabilities() & PrinterJustificationBit) != 0;
}

// ---------------------------------------------------------------- tracking

void TTextControlBar::CeBold(TCommandEnabler& ce)
{
    // Besides setting the check mark, this enabler does the tracking of the active view. While the
    // view is the same and Stale is not set it returns early, so the fonts are not enumerated
    // again on each call.
    ce.SetCheck(Bold == 1 ? TCommandEnabler::Checked : TCommandEnabler::Unchecked);
    lumoView* view = FindActiveView();
    if (!view) {
        if (ActiveView)
            DetachView();
        ce.Enable(false);
        return;
    }
    ce.Enable(true);
    if (view == ActiveView && !Stale)
        return;
    // A new view, or one marked stale: the printer's colours and fonts.
    TLabel* label = view->GetLabel();
    const std::vector<COLORREF>& colors = label->GetSVisor().GetColorList();
    // At most 16 colours are passed on: a list of 20 gives its first 16, a list of 5 all of them.
    BarsLibrary.SetCustomColors(colors.data(), int(std::min<size_t>(colors.size(), 16)), 0);
    // The kept default text was built on the label of the former view, so it must go before the
    // bar turns to another one.
    DefaultText.reset();
    ClearBoxes();
    // FillFontList finds its label through ActiveView, so the view has to be set before the call.
    ActiveView = view;
    FillFontList();
    Stale = false;
}

void TTextControlBar::FillFontList()
{
    TLabel* label = ViewLabel();
    if (!label || label->GetPrinter().DeviceName.empty())
        return;
    {
        // The inner block ends the font context, and with it a printer context opened for the
        // purpose, before the format is shown.
        TFontContext context(*label);
        TFontEnumer enumer;
        enumer.SVisor = &label->GetSVisor();
        enumer.DC = context.Get();
        CollectPrinterFonts(enumer);
        BarsLibrary.TextBarClearFontList();
        ListCollectedFonts(enumer, label->CountSelectedOfType(ObjectText311) > 0, TrueTypeFilter, PrinterFilter);
    }
    // UpdateFromLabel refills the list itself when this flag is not set, so without it the two
    // methods would call each other endlessly.
    FontListBusy = true;
    UpdateFromLabel(label);
    FontListBusy = false;
}

int TTextControlBar::FindFontEntry(const LOGFONT& font) const
{
    return FindFontEntryIndex(font);
}

int TTextControlBar::GetSelectedFont(LOGFONT& font) const
{
    return ReadSelectedFontEntry(font);
}

// ---------------------------------------------------------------- showing the format

void TTextControlBar::UpdateFromLabel(TLabel* label)
{
    if (!ActiveView)
        return;
    // A call from elsewhere takes this branch. FillFontList calls back with FontListBusy set, and
    // that second call goes on to show the format. If the label has no printer there is no second
    // call, and the boxes stay empty.
    if (!FontListBusy) {
        ClearBoxes();
        FillFontList();
        return;
    }
    if (!label)
        return;

    // The texts whose format shows: the one edited on screen, else the
    // selected texts.
    std::vector<TText*> sources;
    TObject* edited = label->OnScreenEdit ? label->OnScreenEdit->GetEditedObject() : nullptr;
    if (auto* text = dynamic_cast<TText*>(edited))
        sources.push_back(text);
    else
        for (TObject* object : label->GetSelection())
            if (AcceptsObjectType(int(object->Type)))
                if (auto* text = dynamic_cast<TText*>(object))
                    sources.push_back(text);
    if (sources.empty()) {
        ShowDefaults(label);
        return;
    }

    // The first text sets the values and the others are compared with them. In the style fields 0
    // is off, 1 is on and 2 is mixed; an Alignment of -1 means mixed.
    bool mixedFont = false, mixedSize = false;
    const TText& first = *sources.front();
    auto alignmentOf = [](const TText& t) { return t.Alignment == 2 ? 2 : t.Alignment == 3 ? 3 : 1; };
    Bold = first.Font.lfWeight > 400 ? 1 : 0;
    Italic = first.Font.lfItalic ? 1 : 0;
    Underline = first.Font.lfUnderline ? 1 : 0;
    Alignment = alignmentOf(first);
    // A mixed value sticks, because no later text can equal it. Three texts that are bold, plain
    // and bold take Bold from 1 to 2 at the second, and the third differs from 2 as well, so it
    // stays 2.
    for (size_t i = 1; i < sources.size(); ++i) {
        const TText& t = *sources[i];
        if ((t.Font.lfWeight > 400 ? 1 : 0) != Bold)
            Bold = 2;
        if ((t.Font.lfItalic ? 1 : 0) != Italic)
            Italic = 2;
        if ((t.Font.lfUnderline ? 1 : 0) != Underline)
            Underline = 2;
        if (CompareNoCase(FaceOf(t.Font), FaceOf(first.Font)) != 0 || t.Font.lfCharSet != first.Font.lfCharSet)
            mixedFont = true;
        if (t.FontHeight != first.FontHeight)
            mixedSize = true;
        if (alignmentOf(t) != Alignment)
            Alignment = -1;
    }
    // With several faces there is no font to list sizes for, so the list is filled without a face.
    // The 100 is ten points, since heights are in tenths of a point, and the selection is cleared
    // afterwards so that no size appears to be chosen.
    if (mixedFont) {
        BarsLibrary.TextBarSetFontSelIndex(-1);
        FillTextBarSizeList(label, nullptr, 100, nullptr);
        BarsLibrary.TextBarSetSizeSelIndex(-1);
        return;
    }
    // A text may use a font that the current filters or printer do not list. Its face name is then
    // written into the box without a selected entry.
    const int index = FindFontEntry(first.Font);
    if (index >= 0)
        BarsLibrary.TextBarSetFontSelIndex(index);
    else
        BarsLibrary.TextBarSetFontText(FaceOf(first.Font).c_str());
    FillTextBarSizeList(label, first.Font.lfFaceName, first.FontHeight, sources.front());
    if (mixedSize)
        BarsLibrary.TextBarSetSizeSelIndex(-1);
}

void TTextControlBar::ShowDefaults(TLabel* label)
{
    // The kept default text belongs to the keyboard layout it was built under, so a change of
    // layout discards it.
    const int layout = KeyboardLayoutCharset();
    if (DefaultText && layout != DefaultTextLayout)
        DefaultText.reset();
    if (DefaultText) {
        // The kept text stands as long as the class defaults name its face.
        TText fresh(label, 0, 0, 0);
        fresh.LoadDefaults();
        if (CompareNoCase(FaceOf(fresh.Font), FaceOf(DefaultText->Font)) != 0) {
            DefaultText.reset();
        } else {
            // Only the size is taken over from the fresh defaults; the style and alignment of the
            // kept text stay as they are.
            DefaultText->FontHeight = fresh.FontHeight;
            DefaultText->FontWidth = fresh.FontWidth;
        }
    }
    if (!DefaultText) {
        DefaultText = std::make_unique<TText>(label, 0, 0, 0);
        DefaultText->LoadDefaults();
        DefaultTextLayout = layout;
        if (label)
            DefaultText->UpdatePrinterMetrics();
    }
    // If the face is missing from the list, entry 0 is selected instead. That has to happen before
    // the CmFont call at the end, which reads the selected entry to learn the new font.
    int index = FindFontEntry(DefaultText->Font);
    const bool found = index >= 0;
    if (!found)
        index = 0;
    BarsLibrary.TextBarSetFontSelIndex(index);
    LOGFONT selected{};
    // The sizes are listed for the entry the box really shows, which after the fallback is not the
    // face of the defaults.
    std::string face = FaceOf(DefaultText->Font);
    if (GetSelectedFont(selected) >= 0)
        face = FaceOf(selected);
    FillTextBarSizeList(label, face.c_str(), DefaultText->FontHeight, DefaultText.get());
    Bold = DefaultText->Font.lfWeight > 400 ? 1 : 0;
    Italic = DefaultText->Font.lfItalic ? 1 : 0;
    Underline = DefaultText->Font.lfUnderline ? 1 : 0;
    Alignment = DefaultText->Alignment == 2 ? 2 : DefaultText->Alignment == 3 ? 3 : 1;
    // The face of the defaults is not on this printer: the first entry
    // becomes the default.
    if (!found && BarsLibrary.TextBarGetCount() > 0)
        CmFont();
}

// ---------------------------------------------------------------- targets

bool TTextControlBar::HasTextTargets(TLabel* label) const
{
    if (!label)
        return false;
    if (label->OnScreenEdit && label->OnScreenEdit->GetEditedObject() && AcceptsObjectType(int(ObjectText)))
        return true;
    // A bar code bound to a variable counts only where the printer justifies, since it can then be
    // aligned like a text.
    const bool justifies = PrinterJustifies(label);
    for (TObject* object : label->GetSelection()) {
        if (AcceptsObjectType(int(object->Type)))
            return true;
        if (object->Type == ObjectBarcode && object->Var && justifies)
            return true;
    }
    return false;
}

void TTextControlBar::FinishChange(TLabel* label, bool changedAny)
{
    // Without a real change nothing is repainted and the document is not marked as modified.
    if (!changedAny)
        return;
    label->RepositionAnchoredObjects(false);
    // While the flag is set, NotifiedLabel drops a font or size notification that arrives, so
    // repainting cannot start another change.
    IgnoreNotification = true;
    if (lumoView* view = View())
        if (view->IsWindow())
            view->Invalidate();
    IgnoreNotification = false;
    if (lumoView* view = View())
        view->GetLumoDocument().SetDirty(true);
    label->ShowSelectionStatus(true);
}

namespace {

// Changes each selected text of a type `takes` accepts; true when `change`
// changed any.
template <typename Takes, typename Change>
bool ChangeSelectedTexts(TLabel& label, Takes takes, Change change)
{
    bool changed = false;
    // The call to `change` stands to the left of the `||` on purpose: the other way round,
    // evaluation would stop after the first changed text and leave the rest as they were.
    for (TObject* object : label.GetSelection())
        if (takes(object->Type))
            if (auto* t = dynamic_cast<TText*>(object))
                changed = change(*t) || changed;
    return changed;
}

} // namespace

// True means that the command had a target, even if no text changed in the end. Callers take false
// as the sign to change the defaults instead, so the result must not be read as "something
// changed".
bool TTextControlBar::ChangeTextTargets(TLabel* label, const std::function<bool(TText&)>& onScreen,
                                        const std::function<bool()>& selected)
{
    if (!HasTextTargets(label))
        return false;
    TObject* edited = label->OnScreenEdit ? label->OnScreenEdit->GetEditedObject() : nullptr;
    if (auto* text = dynamic_cast<TText*>(edited)) {
        // The text under edit is changed without an undo step being saved here, and its lines are
        // rebuilt because their breaks depend on the format.
        const bool changed = onScreen(*text);
        if (changed)
            label->OnScreenEdit->RebuildLines();
        FinishChange(label, changed);
        return true;
    }
    // The undo step must be saved before `selected` runs, as it has to hold the old format.
    label->PushUndo(UndoIdSnapshot);
    label->SaveUndo(UndoModify, label->GetSelection(), UndoActionFormat);
    FinishChange(label, selected());
    return true;
}

// The change is applied to freshly loaded defaults and stored, then repeated on the kept text, so
// the bar shows the new values without rebuilding it.
void TTextControlBar::ChangeTextDefaults(TLabel* label, const std::function<void(TText&)>& change)
{
    TText text(label, 0, 0, 0);
    text.LoadDefaults();
    change(text);
    StoreClassDefaultsBlock(text);
    if (DefaultText)
        change(*DefaultText);
}

TLabel* TTextControlBar::NotifiedLabel()
{
    // The flag is used up by the notification it suppresses, so the next one is handled again
    // unless the flag is set anew.
    if (IgnoreNotification) {
        IgnoreNotification = false;
        return nullptr;
    }
    TLabel* label = ViewLabel();
    return label && !label->GetPrinter().DeviceName.empty() ? label : nullptr;
}

// ---------------------------------------------------------------- font

void TTextControlBar::CmFont()
{
    TLabel* label = NotifiedLabel();
    if (!label)
        return;

    LOGFONT request{};
    request.lfCharSet = DEFAULT_CHARSET;
    // A negative result means no list entry is selected, so there is no font to apply.
    if (GetSelectedFont(request) < 0)
        return;
    char sizeText[32] = {};
    BarsLibrary.TextBarGetSizeText(sizeText, sizeof sizeText);
    // Only the leading whole number counts here: "12.5" gives 12, passed on as 120 tenths. Text
    // that is no number, or a value outside 1 to 1000, gives 0 and the size list is not refilled.
    const long points = std::strtol(sizeText, nullptr, 10);
    const int32_t size = points > 0 && points <= 1000 ? int32_t(points) : 0;
    if (size > 0)
        FillTextBarSizeList(label, request.lfFaceName, size * 10, nullptr);

    TFontContext context(*label);
    LOGFONT probed{};
    int probedType = 0;
    if (!ProbeFont(context.Get(), &label->GetSVisor(), request, probed, probedType))
        return;
    const bool printerFont = (probedType & DEVICE_FONTTYPE) != 0;

    // Gives a text the new font, keeping its style and size.
    auto applyFont = [&](TText& text) {
        // Everything not copied back from the old font, such as face, character set and pitch,
        // comes from the probed one.
        const LOGFONT old = text.Font;
        LOGFONT font = probed;
        font.lfHeight = old.lfHeight;
        font.lfWidth = old.lfWidth;
        font.lfEscapement = old.lfEscapement;
        font.lfOrientation = old.lfOrientation;
        font.lfWeight = old.lfWeight;
        font.lfItalic = old.lfItalic;
        font.lfUnderline = old.lfUnderline;
        text.Font = font;
        text.RequestedCaptured = false;
        // The reading direction is decided anew only when the character set changes, so otherwise
        // a text keeps the direction it had.
        if (font.lfCharSet != old.lfCharSet)
            text.RightToLeft = font.lfCharSet == 177 || font.lfCharSet == 178;
    };
    auto refresh = [&](TText& text) {
        // The kind must be read before the metrics are updated, because the update may change it.
        // A text that leaves a printer list font drops its width, which was tied to that font.
        const int32_t oldKind = text.FontKind;
        text.UpdatePrinterMetrics();
        if (oldKind == FontKindPrinterList && text.FontKind != FontKindPrinterList)
            text.FontWidth = 0;
        text.SyncFontSize(false);
        // The message box runs its own message loop, so notifications are held off while it is
        // open. The size is synchronised again afterwards because the contents may have been
        // replaced.
        if (RecheckContents(text)) {
            IgnoreNotification = true;
            ShowMessageById(GetHandle(), MessageCharactersRemoved);
            IgnoreNotification = false;
        }
        text.SyncFontSize(false);
        text.RecalcSize();
        text.NeedsRecalc = 1;
    };

    const auto onScreen = [&](TText& text) {
        applyFont(text);
        refresh(text);
        return true;
    };
    const auto selected = [&] {
        const std::vector<int> offered = FaceCharsets(context.Get(), probed.lfFaceName);
        const bool driverAllowsRfid = (label->GetSVisor().GetLimits().GetCapabilities() & 0x1) != 0;
        bool changed = false;
        // The loop runs over a copy because a message box can open inside it, and a change of the
        // selection meanwhile would break iteration over the original list.
        for (TObject* object : std::vector<TObject*>(label->GetSelection())) {
            if (!IsTextType(object->Type))
                continue;
            auto* text = dynamic_cast<TText*>(object);
            if (!text)
                continue;
            // A text fed from RFID takes a font that is not the printer's own only if the driver
            // allows it. The loop ends at the first refusal, so texts later in the selection keep
            // their font too.
            if (text->DataSource == DataSourceRfid && !printerFont && !driverAllowsRfid) {
                // The texts changed so far still take their new look.
                ShowMessageById(GetHandle(), MessageRfidFont);
                break;
            }
            // A text keeps its character set if the new face offers it. If the text has set 238,
            // the probed entry has 0 and the face offers both, the text stays at 238. This must
            // come before `refresh`, which measures with the final font.
            const BYTE previousSet = text->Font.lfCharSet;
            applyFont(*text);
            if (probed.lfCharSet != DEFAULT_CHARSET &&
                std::find(offered.begin(), offered.end(), int(previousSet)) != offered.end())
                text->Font.lfCharSet = previousSet;
            refresh(*text);
            changed = true;
        }
        return changed;
    };
    if (ChangeTextTargets(label, onScreen, selected))
        return;

    // Nothing selected: the defaults of new texts and paragraphs.
    TText text(label, 0, 0, 0);
    text.LoadDefaults();
    applyFont(text);
    StoreClassDefaultsBlock(text);
    // The paragraph defaults are loaded and stored on their own, so only the font is shared and
    // the other settings of the two classes stay separate.
    TParagraph paragraph(label, 0, 0, 0);
    paragraph.LoadDefaults();
    applyFont(paragraph);
    StoreClassDefaultsBlock(paragraph);
    // Dropping the kept text makes ShowDefaults build it again from the defaults just stored.
    DefaultText.reset();
}

// ---------------------------------------------------------------- size

void TTextControlBar::CmSize()
{
    TLabel* label = NotifiedLabel();
    if (!label)
        return;
    char text[32] = {};
    // A picked entry is read by its index; a typed size has none and is read from the edit field.
    const int selected = BarsLibrary.TextBarGetSizeSelIndex();
    if (selected >= 0)
        BarsLibrary.TextBarGetSizeTextByIndex(text, selected, sizeof text);
    else
        BarsLibrary.TextBarGetSizeText(text, sizeof text);
    if (!text[0])
        return;
    // A number with the regional decimal separator, in tenths of a point.
    std::string number(text);
    // Only the regional separator is replaced, so a plain point works everywhere. With a decimal
    // comma both "10,5" and "10.5" give 105 tenths.
    const char separator = RegionalDecimalSeparator();
    for (char& c : number)
        if (c == separator)
            c = '.';
    char* end = nullptr;
    const double value = std::strtod(number.c_str(), &end);
    // Blanks after the number are accepted, but any other rest makes the input invalid, as in
    // "12pt". The negated comparison below also turns away a value that is not a number.
    while (end && (*end == ' ' || *end == '\t'))
        ++end;
    if (!end || end == number.c_str() || *end || !(value >= 0.0) || value > 999.9)
        return;  // not a size: nothing changes
    // Rounds to the nearest tenth: 10.25 becomes 103. A tiny value such as 0.04 rounds to 0, which
    // clears the selection and changes no text.
    const int32_t tenths = int32_t(value * 10.0 + 0.5);
    if (tenths == 0) {
        BarsLibrary.TextBarSetSizeSelIndex(-1);
        return;
    }

    auto applySize = [&](TText& t) {
        t.FontHeight = tenths;
        t.RequestedCaptured = false;
        // A new size also resets the width scale, so an earlier stretching of the text does not
        // carry over.
        t.WidthScale = 100;
        t.SyncFontSize(false);
        if (t.PrinterFont)
            t.UpdatePrinterMetrics();
        t.RecalcSize();
        t.NeedsRecalc = 1;
        return true;
    };
    const auto anyText = [](uint32_t type) { return IsTextType(type); };
    if (!ChangeTextTargets(label, applySize, [&] { return ChangeSelectedTexts(*label, anyText, applySize); }))
        ChangeTextDefaults(label, [&](TText& t) { t.FontHeight = tenths; });
}

// ---------------------------------------------------------------- bold, italic, underline

void TTextControlBar::CmStyle(UINT command)
{
    // Style buttons do not send list notifications, so the label is taken directly and
    // IgnoreNotification is neither tested nor used up.
    TLabel* label = ViewLabel();
    if (!label)
        return;
    enum { StyleBold, StyleItalic, StyleUnderline } style;
    bool on = false;
    switch (command) {
    case CM_TEXTBAR_BOLD: style = StyleBold, on = true; break;
    case CM_TEXTBAR_BOLDOFF: style = StyleBold; break;
    case CM_TEXTBAR_ITALIC: style = StyleItalic, on = true; break;
    case CM_TEXTBAR_ITALICOFF: style = StyleItalic; break;
    case CM_TEXTBAR_UNDERLINE: style = StyleUnderline, on = true; break;
    default: style = StyleUnderline; break;
    }
    (style == StyleBold ? Bold : style == StyleItalic ? Italic : Underline) = on ? 1 : 0;
    auto changes = [&](uint32_t type) {
        if (style == StyleUnderline)
            return type == ObjectText || type == ObjectParagraph || type == ObjectText311;
        return IsTextType(type);
    };
    auto apply = [&](TText& t) {
        // The weights match the test used for display, where anything above 400 counts as bold.
        if (style == StyleBold)
            t.Font.lfWeight = on ? 700 : 400;
        else if (style == StyleItalic)
            t.Font.lfItalic = on ? 255 : 0;
        else
            t.Font.lfUnderline = on ? 255 : 0;
    };
    const bool printerStyles = (label->GetSVisor().GetPrinterFontStyleWord() & 0x2) != 0;
    // A printer font takes a style only where the printer styles its fonts.
    const auto restyle = [&](TText& t) {
        // Returning false reports the text as unchanged. If no text takes the style, FinishChange
        // leaves the document unmodified.
        if (t.PrinterFont && !printerStyles)
            return false;
        apply(t);
        t.RequestedCaptured = false;
        t.UpdatePrinterMetrics();
        t.RecalcSize();
        t.NeedsRecalc = 1;
        return true;
    };
    if (ChangeTextTargets(label, restyle, [&] { return ChangeSelectedTexts(*label, changes, restyle); }))
        return;
    // Nothing selected: the defaults of new texts.
    TText t(label, 0, 0, 0);
    t.LoadDefaults();
    if (label)
        t.UpdatePrinterMetrics();
    // The rule for printer fonts is stricter for the defaults: they do not take the style even
    // where the printer can style its fonts.
    if (t.PrinterFont)
        return;
    apply(t);
    StoreClassDefaultsBlock(t);
    if (DefaultText)
        apply(*DefaultText);
}

// ---------------------------------------------------------------- alignment

void TTextControlBar::CmAlign(UINT command)
{
    TLabel* label = ViewLabel();
    if (!label)
        return;
    const int align = command == CM_TEXTBAR_CENTER ? 2 : command == CM_TEXTBAR_RIGHT ? 3 : 1;
    Alignment = align;
    const auto onScreen = [&](TText& t) {
        t.Alignment = align;
        t.RefPoint = 2;
        t.RecalcSize();
        return true;
    };
    const auto selected = [&] {
        const bool justifies = PrinterJustifies(label);
        const bool buttonDown = BarsLibrary.JustificationOn();
        bool changed = false;
        for (TObject* object : label->GetSelection()) {
            const uint32_t type = object->Type;
            const bool text = type == ObjectText || type == ObjectParagraph || type == ObjectText320;
            const bool boundBarcode = type == ObjectBarcode && object->Var;
            if (!text && !boundBarcode)
                continue;
            if (auto* t = dynamic_cast<TText*>(object); t && text)
                t->Alignment = align;
            // Left, centre and right become reference points 0, 1 and 2. CeAlignment reads the
            // column back as RefPoint % 3, so for a bar code this value is what decides the
            // checked button.
            object->RefPoint = align - 1;
            // Where the printer justifies, the setting follows the state of the justification
            // button. Elsewhere a setting left on the object is cleared.
            if (justifies)
                object->SetJustification(buttonDown);
            else if (object->GetJustification())
                object->SetJustification(false);
            // The size is computed after alignment, reference point and justification are set, so
            // that it takes the new values into account.
            if (auto* t = dynamic_cast<TText*>(object))
                t->RecalcSize();
            object->NeedsRecalc = 1;
            changed = true;
        }
        return changed;
    };
    if (!ChangeTextTargets(label, onScreen, selected))
        ChangeTextDefaults(label, [&](TText& t) { t.Alignment = align; });
}

// ---------------------------------------------------------------- size steps

void TTextControlBar::CmSizeStep(UINT command)
{
    TLabel* label = ViewLabel();
    // Unlike the other format commands this one does not go through ChangeTextTargets. It hands
    // the step to each selected object that is not locked, whatever its type, and does nothing on
    // an empty selection.
    if (!label || label->GetSelection().empty())
        return;
    if (lumoView* view = View(); view && view->IsWindow()) {
        // The rectangle is taken before the step, while the old sizes still hold, so the area the
        // objects covered until now is repainted.
        const RECT before = label->GetSelectionViewRect(true);
        view->InvalidateRect(before, false);
    }
    label->PushUndo(UndoIdSnapshot);
    label->SaveUndo(UndoModify, label->GetSelection(), UndoActionFormat);
    for (TObject* object : label->GetSelection())
        if (!object->Locked)
            object->StepFontSize(command == CM_TEXTBAR_SIZEUP);
    FinishChange(label, true);
    // The label may have no view data and the window no status bar; the modified mark is then left
    // out.
    if (TLumoStatusBar* bar = label->ViewData ? StatusBarOf(label->ViewData->GetChild()) : nullptr)
        bar->SetModified(label->ViewData, true);
}

// ---------------------------------------------------------------- filters

void TTextControlBar::CmToggleTrueTypeFonts()
{
    // The list is emptied first because FillFontList returns early for a label without a printer
    // and would leave the old entries standing. Otherwise it also shows the current format again.
    BarsLibrary.TextBarClearFontList();
    TrueTypeFilter = !TrueTypeFilter;
    DeskTop.ShowTTFonts = TrueTypeFilter;
    FillFontList();
}

void TTextControlBar::CmTogglePrinterFonts()
{
    BarsLibrary.TextBarClearFontList();
    PrinterFilter = !PrinterFilter;
    DeskTop.ShowPrinterFonts = PrinterFilter;
    FillFontList();
}

// ---------------------------------------------------------------- enablers

void TTextControlBar::CeItalic(TCommandEnabler& ce)
{
    ce.Enable(ActiveView != nullptr);
    // A mixed selection has the value 2 and shows as unchecked, so a click then turns the style on
    // for the texts that can take it.
    ce.SetCheck(Italic == 1 ? TCommandEnabler::Checked : TCommandEnabler::Unchecked);
}

void TTextControlBar::CeUnderline(TCommandEnabler& ce)
{
    ce.Enable(ActiveView != nullptr);
    ce.SetCheck(Underline == 1 ? TCommandEnabler::Checked : TCommandEnabler::Unchecked);
}

void TTextControlBar::CeAlignment(TCommandEnabler& ce)
{
    TLabel* label = ViewLabel();
    if (!label) {
        ce.SetCheck(TCommandEnabler::Unchecked);
        ce.Enable(false);
        return;
    }
    const UINT id = ce.GetId();
    // Values other than 2 and 3 count as left, the same reading UpdateFromLabel uses. A mixed
    // Alignment of -1 would also end up there, so it is ruled out before the calls that pass the
    // field.
    auto buttonOf = [](int align) -> UINT {
        return align == 2 ? CM_TEXTBAR_CENTER : align == 3 ? CM_TEXTBAR_RIGHT : CM_TEXTBAR_LEFT;
    };
    const bool justifies = PrinterJustifies(label);
    // The check: each selected object overrides the one before.
    bool checked = false;
    for (TObject* object : label->GetSelection()) {
        auto* text = dynamic_cast<TText*>(object);
        const bool boundBarcode = object->Type == ObjectBarcode && object->Var;
        if (!justifies) {
            if (object->Type == ObjectText)
                checked = Alignment != -1 && buttonOf(Alignment) == id;
            else
                checked = false;
        } else if (text && object->GetJustification()) {
            checked = buttonOf(text->Alignment) == id;
        } else if (boundBarcode && object->GetJustification()) {
            // Reference points are taken as rows of three, so the remainder is the column: point 4
            // gives 1, the centre button.
            const int column = object->RefPoint % 3;
            checked = (column == 0 ? CM_TEXTBAR_LEFT : column == 1 ? CM_TEXTBAR_CENTER : CM_TEXTBAR_RIGHT) == id;
        } else if (text || boundBarcode) {
            checked = false;
        } else {
            checked = Alignment != -1 && buttonOf(Alignment) == id;
        }
    }
    // Enabled by the first object that can be aligned.
    bool enabled = false;
    // A fixed, horizontal text on one line has nothing to align against, so it does not enable the
    // buttons, while one with a line break does. Rich text ends the search, so objects after it
    // are not looked at.
    for (TObject* object : label->GetSelection()) {
        if (object->Type == ObjectRichText)
            break;
        if (object->Type == ObjectParagraph || (object->Type == ObjectBarcode && object->Var && justifies)) {
            enabled = true;
            break;
        }
        if (object->Type == ObjectText) {
            auto* text = dynamic_cast<TText*>(object);
            const std::string contents = text ? text->Contents.narrow() : std::string();
            if (object->Var || (text && text->Vertical) || contents.find('\r') != std::string::npos ||
                contents.find('\n') != std::string::npos) {
                enabled = true;
                break;
            }
        }
    }
    // A disabled button does not show a check mark, whatever the first loop found.
    if (!enabled)
        checked = false;
    ce.SetCheck(checked ? TCommandEnabler::Checked : TCommandEnabler::Unchecked);
    ce.Enable(enabled);
}

void TTextControlBar::CeSizeStep(TCommandEnabler& ce)
{
    TLabel* label = ViewLabel();
    bool enabled = false;
    // One matching text in the selection is enough. ObjectText311 does not enable the buttons, and
    // neither does an object mode word of 0.
    if (label && label->GetSVisor().GetObjectModeWord() != 0)
        for (TObject* object : label->GetSelection())
            if (object->Type == ObjectText || object->Type == ObjectParagraph || object->Type == ObjectText320)
                enabled = true;
    ce.Enable(enabled);
}

void TTextControlBar::CeTrueTypeFilter(TCommandEnabler& ce)
{
    TLabel* label = ViewLabel();
    ce.Enable(label && label->GetSVisor().GetObjectModeWord() != 0);
    ce.SetCheck(TrueTypeFilter ? TCommandEnabler::Checked : TCommandEnabler::Unchecked);
}

void TTextControlBar::CePrinterFilter(TCommandEnabler& ce)
{
    ce.Enable(ActiveView != nullptr);
    ce.SetCheck(PrinterFilter ? TCommandEnabler::Checked : TCommandEnabler::Unchecked);
}
