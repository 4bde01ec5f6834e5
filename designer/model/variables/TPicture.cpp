/*
 * Supplies the behaviour a picture has when its kind overrides nothing: it accepts any value,
 * converts by plain copying and answers PictureNotSupported for the operations that need a kind.
 * The combo fills and the printer check do real work, and they all get the printer's date and time
 * texts through GetPrinterPictures, which chooses the table by Type. FillPictureComboForFormat
 * uses the object itself as a test bench, putting each default picture into Text and running the
 * virtual Convert on it, so Text is not stable during that call.
 */
#include "designer/model/variables/TPicture.h"

#include "components/lgood/TIO.h"
#include "designer/model/label/TLabelContext.h"
#include "designer/model/devices/SamplePrint.h"
#include "designer/model/services/StartupGlobals.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/variables/TFormat.h"
#include "platform/framework/TComboBoxData.h"
#include "designer/model/devices/TSVisor.h"

#include <cstring>

namespace {

// The text of a printer picture entry: up to its zero, at most 16 characters.
std::string EntryText(const TPrinterPicture& entry)
{
    // A text that fills the whole array has no terminating zero, so the search is bounded by the
    // array size; an unbounded one would run past the entry.
    return std::string(entry.Text, strnlen(entry.Text, sizeof(entry.Text)));
}

bool IsClockKind(uint32_t type)
{
    return type == PictureDate || type == PictureTime;
}

// Puts the picture's text back when the combo fill is done with it.
class TKeepText {
public:
    explicit TKeepText(std::string& text) : text_(text), kept_(text) {}
    // Restoring in the destructor covers an exception thrown during the fill as well as the normal
    // return. The guard holds a reference, so the string must outlive it.
    ~TKeepText() { text_ = kept_; }
    TKeepText(const TKeepText&) = delete;
    TKeepText& operator=(const TKeepText&) = delete;

private:
    std::string& text_;
    std::string kept_;
};

} // namespace

TPicture::TPicture() = default;

TPicture::TPicture(const TPicture& other)
    : Text(other.Text), Type(other.Type), AutoFill(other.AutoFill), PageCount(other.PageCount),
      Parsed(other.Parsed)
{
}

TPicture::~TPicture() = default;

TPicture& TPicture::ResetParsed()
{
    // Only the flag is cleared; Text and Type stay. Returning the picture lets the call be
    // chained.
    Parsed = false;
    return *this;
}

void TPicture::AllocPageCache(int)
{
}

void TPicture::StorePageValue(int)
{
}

void TPicture::RestorePageValue(int)
{
}

bool TPicture::IsValid(const TLumoContents&)
{
    return true;
}

int TPicture::GetDefaultValue(TLumoContents&, bool)
{
    return PictureNotSupported;
}

int TPicture::Compare(const TLumoContents&, const TLumoContents&)
{
    return PictureNotSupported;
}

int TPicture::Step(TLumoContents&, const TStepInfo&, int32_t)
{
    return PictureNotSupported;
}

int TPicture::FormatValue(TLumoContents&, const TNativeValue&)
{
    return PictureNotSupported;
}

int TPicture::Normalize(TLumoContents, TLumoContents&)
{
    return PictureNotSupported;
}

int TPicture::Convert(const TLumoContents& source, TLumoContents& out, TPicture*)
{
    out = source;
    return 0;
}

int TPicture::FillPictureCombo(TComboBoxData& combo, bool printerPictures, TLabelContext* label, bool withOutputOnly)
{
    combo.Clear();
    // Any one of the three conditions selects the default table. A date or time picture with a
    // label takes the printer's list alone, so a printer that reports no entries leaves the combo
    // empty and the answer 0.
    if (!printerPictures || !IsClockKind(Type) || !label) {
        for (const auto& def : DefaultPictures)
            if (def && uint32_t(def->PictureType) == Type && (!def->OutputOnly || withOutputOnly))
                combo.AddString(def->Picture);
    } else {
        const TPrinterPicture* list = nullptr;
        int count = GetPrinterPictures(list, label);
        for (int i = 0; i < count; ++i)
            combo.AddString(EntryText(list[i]));
    }
    return combo.Count();
}

bool TPicture::FillPictureComboForFormat(TComboBoxData& combo, bool printerPictures, TLabelContext* label,
                                         bool withOutputOnly, int32_t formatId, int length)
{
    if (!label)
        return false;
    const TFormat* format = FindFormatById(label->GetFormats(), formatId);
    if (!format)
        return false;

    combo.Clear();
    bool added = false;
    // Printer pictures are listed as they are: the format, the length and withOutputOnly filter
    // only the default pictures below.
    if (printerPictures && IsClockKind(Type)) {
        const TPrinterPicture* list = nullptr;
        int count = GetPrinterPictures(list, label);
        for (int i = 0; i < count; ++i) {
            combo.AddString(EntryText(list[i]));
            added = true;
        }
        return added;
    }

    // Convert and IsValidText are both handed this object, so each candidate has to sit in Text
    // while they run. The guard then brings back the picture the variable really uses.
    TKeepText keep(Text);
    for (const auto& def : DefaultPictures) {
        if (!def || uint32_t(def->PictureType) != Type)
            continue;
        Text = def->Picture;
        // The sample is what this picture writes for a value not given yet.
        TLumoContents sample;
        Convert(TLumoContents(), sample, this);
        // The length compared is that of the picture text, not of the sample. With length 8 a
        // picture of 8 characters passes and one of 10 does not; 0 lets both through.
        bool lengthFits = length == 0 || int(def->Picture.size()) == length;
        if ((!def->OutputOnly || withOutputOnly) && format->IsValidText(sample, *this) && lengthFits) {
            combo.AddString(def->Picture);
            added = true;
        }
    }
    return added;
}

bool TPicture::Load(TIO& io)
{
    // The fields come in the order Save writes them, without the leading type. Reading the type
    // here again would shift everything that follows.
    Text = io.ReadString();
    AutoFill = io.ReadBool();
    return true;
}

bool TPicture::Save(TIO& io, bool inputPicture)
{
    io.WriteInt(inputPicture ? "InPicType" : "OutPicType", int32_t(Type));
    io.WriteString(inputPicture ? "InPicture" : "OutPicture", Text, true);
    io.WriteBool(inputPicture ? "InAutoFill" : "OutAutoFill", AutoFill);
    return true;
}

bool TPicture::IsPrinterPicture(const char* text, TLabelContext* label)
{
    // The label test has to come before the kind test: without a label even a plain text picture
    // answers true, with one it answers false.
    if (!label)
        return true;
    if (!IsClockKind(Type))
        return false;
    const TPrinterPicture* list = nullptr;
    int count = GetPrinterPictures(list, label);
    // A null text is compared as an empty one. The match is exact, including upper and lower case.
    std::string wanted = text ? text : "";
    for (int i = 0; i < count; ++i)
        if (EntryText(list[i]) == wanted)
            return true;
    return false;
}

int TPicture::GetPrinterPictures(const TPrinterPicture*& list, TLabelContext* label)
{
    // Cleared first, so that each return of 0 also leaves the caller with a null list.
    list = nullptr;
    if (!label || !IsClockKind(Type))
        return 0;
    TClockCaps caps;
    label->GetSVisor().GetClockCaps(caps);
    // Past the guard Type is either date or time, so the second choice always means time.
    int count = Type == PictureDate ? caps.DatePictureCount : caps.TimePictureCount;
    const TPrinterPicture* entries = Type == PictureDate ? caps.DatePictures : caps.TimePictures;
    // A negative count or an absent table is reported as 0, which lets callers loop up to the
    // answer without checking the pointer.
    if (count <= 0 || !entries)
        return 0;
    list = entries;
    return count;
}

int TPicture::StepDirection(int32_t incrementType)
{
    switch (incrementType) {
    case 1:
    case 3:
        return 1;
    case 2:
        return -1;
    default:
        return 0;
    }
}

bool TPicture::UseSampleValue(bool asked)
{
    return asked || DeskTop.VariableViewMode == 1 || SamplePrintActive;
}
