// Values of variables: setting, checking, showing and printing them.
#include "designer/model/variables/TVar.h"

#include "designer/model/label/TLabelContext.h"
#include "designer/model/services/ReadPictureFile.h"
#include "designer/model/label/TProductionState.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TExtLumoError.h"
#include "designer/model/variables/PictureFactory.h"
#include "designer/model/variables/TConcOperator.h"
#include "designer/model/variables/TFormat.h"
#include "designer/model/variables/TOperator.h"
#include "designer/model/variables/TPicture.h"
#include "designer/model/variables/TPromptVar.h"
#include "designer/model/variables/TextHelpers.h"
#include "designer/model/devices/TLumoPrinter.h"
#include "designer/model/devices/TSVisor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// A format that allows every character and compares texts plainly: what a
// variable whose format is not known is checked with.
const TFormat& AnyFormat()
{
    static const TFormat format = [] {
        TFormat f;
        f.AllowAll();
        return f;
    }();
    return format;
}

TLumoContents Text(const std::string& s)
{
    return TLumoContents(s);
}

std::string Decimal(int32_t n)
{
    return std::to_string(n);
}

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// out = prefix + text + suffix. Values are printed for every label, mostly
// without prefix and suffix: then the text is moved, not copied twice. A
// wide prefix or suffix, even an empty one, makes the result wide, as the
// sum does.
void Surround(const TLumoContents& prefix, TLumoContents& text, const TLumoContents& suffix, TLumoContents& out)
{
    if (prefix.empty() && suffix.empty() && !prefix.is_wide() && !suffix.is_wide())
        out = std::move(text);
    else
        out = prefix + text + suffix;
}

// The variable is an output of a function of its label of the given kind.
bool IsOutputOfKind(const TVar& var, int32_t kind)
{
    if (!var.Label)
        return false;
    for (TOperator* op : var.Label->GetOperators())
        if (op->OperatorKind == kind && FindVarById(op->OutVars, var.ID))
            return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------- helpers

int TVar::CompareValues(const TLumoContents& a, const TLumoContents& b) const
{
    const TFormat& format = Format ? *Format : AnyFormat();
    return format.Compare(a, b, *InputPicture);
}

TLumoContents TVar::ConvertForOutput(const TLumoContents& value)
{
    TLumoContents out;
    OutputPicture->Convert(value, out, InputPicture);
    return out;
}

void TVar::Justify(TLumoContents& p) const
{
    if (Justification == JustifyNone)
        return;
    p.strip(TLumoContents::Both);
    int width = Length;
    if (MultiLine)
        width = Length - 2 * (nLines - 1);
    const int free = width - p.length();
    int left = 0;
    int right = 0;
    if (Justification == JustifyLeft) {
        right = free;
    } else if (Justification == JustifyRight) {
        left = free;
    } else if (Justification == JustifyCentre) {
        left = free >= 0 ? free / 2 : -((-free + 1) / 2);
        right = free - left;
    }
    const char16_t pad = char16_t(PadCharacter);
    TLumoContents result;
    if (p.is_wide()) {
        result = std::u16string(size_t(std::max(left, 0)), pad);
        result += p;
        result += std::u16string(size_t(std::max(right, 0)), pad);
    } else {
        result = std::string(size_t(std::max(left, 0)), char(PadCharacter));
        result += p;
        result += std::string(size_t(std::max(right, 0)), char(PadCharacter));
    }
    p = result;
}

void TVar::ResetPictures()
{
    InputPicture->ResetParsed();
    OutputPicture->ResetParsed();
}


// ---------------------------------------------------------------- setting

int TVar::SetValue(TLumoContents& value)
{
    int code = ValidateValue(value);
    if (code != 0)
        return code;

    // A picture with a conversion of its own stores the converted value.
    if (!value.empty()) {
        TLumoContents converted;
        if (InputPicture->Normalize(value, converted) != PictureNotSupported) {
            Value = converted;
            return 0;
        }
    }
    Value = value;
    return 0;
}

int TVar::ValidateValue(TLumoContents& value)
{
    const TFormat& format = Format ? *Format : AnyFormat();

    // Characters the format does not allow.
    if (!format.IsValidText(value, *InputPicture)) {
        AddDescriptionDetail();
        TLumoContents detail = Text("AIDValue=") + QuoteWithApostrophes(value) + Text("\r\nFormatName=") +
                               QuoteWithApostrophes(format.Name) + Text("\r\nVarName=") +
                               QuoteWithApostrophes(WholeLongName());
        ExtLumoError().AddCode(VarDetailFormat, detail);
        return VarBadCharacters;
    }

    // The limits.
    if (HasMinValue && CompareValues(MinValue, value) > 0) {
        AddDescriptionDetail();
        ExtLumoError().AddCode(VarDetailMinValue, Text("MinValue=") + MinValue);
        return VarOutsideLimits;
    }
    if (HasMaxValue && CompareValues(MaxValue, value) < 0) {
        AddDescriptionDetail();
        ExtLumoError().AddCode(VarDetailMaxValue, Text("MaxValue=") + MaxValue);
        return VarOutsideLimits;
    }

    // A fixed length applies to the printed form.
    if (FixedLength) {
        TLumoContents out = ConvertForOutput(value);
        if (!out.empty() && out.length() != Length) {
            AddDescriptionDetail();
            ExtLumoError().AddCode(VarDetailFixedLength,
                                   Text("Contents=") + out + Text("\r\nLength=") + Text(Decimal(Length)));
            return VarWrongLength;
        }
    }

    if (InputPicture->Type != PictureBinary) {
        // Typed text longer than the variable takes is cut.
        const int max = GetMaxInputLength();
        if (value.length() > max)
            value = value.substr(0, std::max(max, 0));
        return 0;
    }

    // Codes of a binary picture: the decoded characters must fit.
    TLumoContents out = ConvertForOutput(value);
    if (out.length() > Length) {
        AddDescriptionDetail();
        ExtLumoError().AddCode(VarDetailTooLong, Text("Value=") + out + Text("\r\nLength=") + Text(Decimal(Length)));
        return VarWrongLength;
    }
    return 0;
}

int TVar::SetValueFromData(const TLumoContents& value, TStepInfo& step, int32_t& count)
{
    // The limits and the length.
    if ((HasMinValue && CompareValues(MinValue, value) > 0) || (HasMaxValue && CompareValues(MaxValue, value) < 0))
        return VarOutOfRange;
    if (FixedLength && !value.empty() && value.length() != Length)
        return VarWrongLength;
    if (InputType == VarPrompted) {
        auto* prompt = dynamic_cast<TPromptVar*>(this);
        if (prompt && prompt->ValueRequired && value.empty())
            return VarValueMissing;
    }
    if (value.length() > GetMaxInputLength()) {
        // A GS1-128 output takes the length of the data it is given.
        if (IsOutputOfKind(*this, OperatorGs1128)) {
            Length = value.length();
        } else {
            // Refused whole, never cut: the details say how long the value
            // is and how long it may be.
            ExtLumoError().AddCode(VarDetailValueTooLong, Text("Size=") + Text(Decimal(value.length())) +
                                                              Text("\r\nLength=") +
                                                              Text(Decimal(GetMaxInputLength())));
            return VarWrongLength;
        }
    }

    // While the printer prints, a value is queued for the label it belongs
    // to. A value that cannot be queued is refused before the variable
    // changes, so that the caller learns that it was not taken.
    const bool queueing = Label && Label->GetPrinter().IsPrinting();
    int32_t limit = 0;
    if (queueing) {
        if (!IsUsed(false))
            return VarValueNotUsed;
        if (!HasValueQueue())
            return VarNoValueQueue;
        TProductionState* production = Label->GetProduction();
        limit = production ? production->GetPageSize() : 9999;
        limit = std::min<int32_t>(limit, int32_t(QueueValues.size()));
        const bool replacesPlaceholder = PlaceholderQueued && QueueCount > 0;
        if (!replacesPlaceholder && QueueCount >= limit)
            return VarValueQueueFull;
    }

    // The variable becomes one whose value comes from outside.
    if (InputType != VarFromData) {
        SavedInputType = InputType;
        SavedLifetime = Lifetime;
        InputType = VarFromData;
    }

    if (queueing) {
        if (PlaceholderQueued && QueueCount > 0) {
            --QueueCount;
            PlaceholderQueued = false;
        }
        QueueValues[size_t(QueueCount)] = value;
        QueueLifetimes[size_t(QueueCount)] = -1;
        ++QueueCount;
        return 0;
    }

    Lifetime = -1;
    if (InputType == VarFixed || (InputType == VarFromData && SavedInputType == VarFixed)) {
        Value = value;
    } else {
        TLumoContents typed = value;
        int code = SetValue(typed);
        if (code != 0)
            return code;
    }

    // The step record's size sets the increment.
    const int32_t n = step.StepInt;
    if (n != -9999) {
        if (n == 0) {
            IncrementType = IncrementNone;
        } else if (n > 0) {
            StepInfo.StepInt = n;
            IncrementType = IncrementUp;
        } else {
            StepInfo.StepInt = -n;
            IncrementType = IncrementDown;
        }
        if (n != 0 && Count == 0)
            Count = 1;
    }
    if (count > 0)
        Count = count;

    LabelsSinceStep = 0;
    LabelsInLifetime = 0;
    if (HasPageCache() && Label && Label->GetProduction())
        StorePageValue(Label->GetProduction()->GetPageSize());
    return 0;
}

int TVar::SetNumericValue(const TLumoContents& text)
{
    // From the form of a "9.99" picture of the input picture's kind into
    // the input picture's form (a number picture with default settings for
    // the other kinds).
    const bool numeric = InputPicture->Type == PictureNumber || InputPicture->Type == PictureMoney;
    std::unique_ptr<TPicture> source = MakePicture(numeric ? InputPicture->Type : PictureNumber);
    source->Text = "9.99";
    std::unique_ptr<TPicture> plain;
    TPicture* target = InputPicture;
    if (!numeric) {
        plain = MakePicture(PictureNumber);
        target = plain.get();
    }
    TLumoContents converted;
    target->Convert(text, converted, source.get());
    return SetValue(converted);
}

void TVar::SetPictureFile(const std::string& path)
{
    PictureDib.reset();
    if (!path.empty())
        PictureDib.reset(ReadPictureFile(path));
}

// ---------------------------------------------------------------- showing

bool TVar::IsPadded() const
{
    return FixedLength || Justification != JustifyNone;
}

int TVar::GetMaxInputLength() const
{
    switch (InputPicture->Type) {
    case PictureDate:
        return 10;
    case PictureTime:
        return 8;
    case PictureNumber:
    case PictureMoney:
        return int(InputPicture->Text.size());
    case PictureBinary:
        return 5 * Length;
    default:
        // The contents of a rich text are RTF, far longer than the text
        // they show: its variable takes what the object keeps (also once
        // its value comes from outside).
        if (InputType == VarRichText || (InputType == VarFromData && SavedInputType == VarRichText))
            return std::max(Length, RichTextMaxLength);
        return Length;
    }
}

// The lines of a multi-line sample: nLines, but no more than a value can
// hold, lines and their line breaks counted (MaxVarLength characters).
static int SampleLineCount(int32_t lineLength, int32_t lines)
{
    const int64_t fit = std::max<int64_t>(1, (int64_t(MaxVarLength) + 2) / (std::max(lineLength, 0) + int64_t(2)));
    return int(std::clamp<int64_t>(lines, 0, fit));
}

void TVar::GetDisplayValue(TLumoContents& out, bool convertDefault, bool showSample)
{
    TLumoContents p;
    bool done = false;

    // A function that builds its output texts itself gives the text.
    if (Label) {
        for (TOperator* op : Label->GetOperators()) {
            if (FindVarById(op->OutVars, ID)) {
                done = op->GetOutputValue(ID, p);
                break;
            }
        }
    }

    // The design value, when samples are shown.
    if (!done && !DesignValue.empty() && (showSample || DeskTop.VariableViewMode == 1)) {
        p = ConvertForOutput(DesignValue);
        if (Justification != JustifyNone) {
            p.strip(TLumoContents::Both);
            p = p.substr(0, std::max(Length, 0));
            Justify(p);
        }
        done = true;
    }

    if (!done && !convertDefault) {
        TPicture* picture = OutputPicture->Type == PictureText ? InputPicture : OutputPicture;
        if (picture->GetDefaultValue(p, showSample) == PictureNotSupported) {
            p = TLumoContents();
            TOperator* source = GetSourceOperator();
            auto* conc = dynamic_cast<TConcOperator*>(source);
            if (DeskTop.VariableViewMode == 1 && Format) {
                // A sample of the format's characters.
                if (MultiLine)
                    Format->MakeSampleText(p, LineLength, SampleLineCount(LineLength, nLines), false);
                else
                    Format->MakeSampleText(p, Length, 1, false);
            } else if (InputType == VarFunctionOutput && !MultiLine && conc &&
                       conc->OperatorKind == OperatorConcatenation) {
                // The inputs' own display values, joined as the
                // concatenation joins them, within the total length.
                int budget = GetTotalLength();
                const int separatorLength = SeparatorLength(conc->Separator.c_str());
                bool first = true;
                const int entries = std::clamp<int32_t>(conc->nVariables, 0, TConcOperator::MaxVariables);
                for (int i = 0; i < entries; ++i) {
                    TVar* input = FindVarById(conc->InVars, conc->VarIDs[size_t(i)]);
                    if (!input)
                        continue;
                    if (!first && separatorLength > 0 && !p.empty()) {
                        char decoded[11] = {};
                        DecodeSeparator(conc->Separator.c_str(), decoded, 10);
                        const int n = std::max(0, std::min({separatorLength, budget, int(strlen(decoded))}));
                        p += Text(std::string(decoded, size_t(n)));
                        budget -= n;
                    }
                    first = false;
                    TLumoContents text;
                    input->GetDisplayValue(text, false, false);
                    int n = OutputPicture->Type == PictureDate ? text.length()
                                                                : std::max(0, std::min(text.length(), budget));
                    p += text.substr(0, n);
                    const bool whole = n >= budget;
                    budget -= n;
                    if (whole)
                        break;
                }
            } else if (!MultiLine) {
                p = Text(std::string(size_t(std::max(Length, 0)), '?'));
            } else {
                // One line of '?' per line of the variable.
                std::string q;
                const int lines = LineLength + 2 > 0 ? (Length - 1) / (LineLength + 2) + 1 : 1;
                int w = LineLength;
                int c = 0;
                for (int i = 0; i < lines; ++i) {
                    c += LineLength;
                    if (c > Length)
                        w -= c - Length;
                    if (w < 1)
                        break;
                    if (i == 0 && !Prefix.empty())
                        w = std::max(1, w - Prefix.length());
                    if (i == lines - 1 && !Suffix.empty())
                        w = std::max(1, w - Suffix.length());
                    q.append(size_t(w), '?');
                    if (i != lines - 1) {
                        q += "\r\n";
                        c += 2;
                    }
                }
                p = Text(q);
            }
        }
    }

    Surround(Prefix, p, Suffix, out);
    WrapLines(out);
}

void TVar::GetSampleValue(TLumoContents& out, bool flag)
{
    if (!DefaultValue.empty()) {
        out = DefaultValue;
        return;
    }
    out = TLumoContents();
    const TFormat& format = Format ? *Format : AnyFormat();
    if (MultiLine)
        format.MakeSampleText(out, LineLength, SampleLineCount(LineLength, nLines), flag);
    else
        format.MakeSampleText(out, Length, 1, flag);
}

// ---------------------------------------------------------------- printing

int TVar::GetPrintValue(TLumoContents& out, TObject*)
{
    // A value outside its limits prints its display value and reports it.
    if (HasMinValue && CompareValues(MinValue, Value) > 0) {
        ExtLumoError().Clear();
        ExtLumoError().AddCode(VarDetailBelowMinimum,
                               Text("MinValue=") + MinValue + Text("\r\nCurrentValue=") + Value);
        GetDisplayValue(out, false, false);
        return VarOutOfRange;
    }
    if (HasMaxValue && CompareValues(MaxValue, Value) < 0) {
        ExtLumoError().Clear();
        ExtLumoError().AddCode(VarDetailAboveMaximum,
                               Text("MaxValue=") + MaxValue + Text("\r\nCurrentValue=") + Value);
        GetDisplayValue(out, false, false);
        return VarOutOfRange;
    }

    // An offset counter prints the value one step ahead.
    const bool offset = InputType != VarClock && IncrementType == IncrementOffset;
    TLumoContents kept;
    if (offset) {
        kept = Value;
        const int32_t keptCount = Count;
        IncrementType = IncrementUp;
        Count = 1;
        Step(1, 1);
        Count = keptCount;
        IncrementType = IncrementOffset;
    }

    // Without prefix and suffix the printed text is made in out itself:
    // values are printed for every label, and mostly have neither.
    const bool direct = &out != &Value && &out != &DefaultValue && Prefix.empty() && Suffix.empty() &&
                        !Prefix.is_wide() && !Suffix.is_wide();
    TLumoContents own;
    TLumoContents& p = direct ? out : own;
    if (direct)
        out = TLumoContents();
    if (!Value.empty())
        OutputPicture->Convert(Value, p, InputPicture);
    if (Justification != JustifyNone && p.length() < Length)
        Justify(p);

    if (!p.empty()) {
        if (!direct)
            out = Prefix + p + Suffix;
    } else {
        auto* prompt = dynamic_cast<TPromptVar*>(this);
        if (InputType == VarPrompted && prompt && prompt->DefaultType == DefaultFixed)
            out = DefaultValue;
        else
            out = TLumoContents();
    }
    WrapLines(out);

    if (offset) {
        Value = kept;
        ResetPictures();
    }
    return 0;
}

double TVar::GetNumericValue()
{
    TLumoContents printed;
    GetPrintValue(printed, nullptr);
    // Into the form of a "9.99" number picture, from the output picture's
    // form when that is a number or money picture, else from the form of a
    // number picture with default settings.
    std::unique_ptr<TPicture> target = MakePicture(PictureNumber);
    target->Text = "9.99";
    std::unique_ptr<TPicture> plain;
    TPicture* source = OutputPicture;
    if (OutputPicture->Type != PictureNumber && OutputPicture->Type != PictureMoney) {
        plain = MakePicture(PictureNumber);
        source = plain.get();
    }
    TLumoContents converted;
    target->Convert(printed, converted, source);
    return std::strtod(converted.narrow().c_str(), nullptr);
}

void TVar::WrapLines(TLumoContents& text)
{
    if (!MultiLine || (!WordWrap && !BreakLines) || LineLength < 1)
        return;
    const TLumoContents lineBreak("\r\n");
    int a = 0;
    while (a < text.length()) {
        int end = text.find(lineBreak, a);
        if (end < 0)
            end = text.length();
        if (end - a <= LineLength) {
            a = end + 2;
            continue;
        }
        bool broken = false;
        if (WordWrap) {
            for (int i = a + LineLength; i > a; --i) {
                if (IsBlank(text.at(i))) {
                    text.replace(i, 1, lineBreak);
                    a = i + 2;
                    broken = true;
                    break;
                }
            }
        }
        if (!broken) {
            text.insert(a + LineLength, lineBreak);
            a = a + LineLength + 2;
        }
    }

    // At most nLines line breaks stay; the text ends after the last of them.
    if (nLines >= 1) {
        int pos = 0;
        for (int n = 0; n < nLines; ++n) {
            int found = text.find(lineBreak, pos);
            if (found < 0)
                return;
            pos = found + 2;
        }
        text = text.substr(0, pos);
    }
}

// ---------------------------------------------------------------- describing

TLumoContents TVar::ErrorDescription() const
{
    TLumoContents text;
    auto line = [&text](const char* key, const TLumoContents& value) {
        text += TLumoContents(key);
        text += value;
        text += TLumoContents("\r\n");
    };
    line("VarCurrentValue=", Value);
    line("VarDefValue=", DefaultValue);
    line("VarID=", Text(Decimal(ID)));
    line("VarName=", WholeLongName());
    line("VarPrefix=", Prefix);
    line("VarSuffix=", Suffix);
    line("VarLength=", Text(Decimal(Length)));
    if (HasMinValue)
        line("VarMinValue=", MinValue);
    if (HasMaxValue)
        line("VarMaxValue=", MaxValue);
    if (InputPicture->Type != PictureText)
        line("VarInputPicture=", Text(InputPicture->Text));
    if (OutputPicture->Type != PictureText)
        line("VarOutputPicture=", Text(OutputPicture->Text));
    return text;
}

int TVar::DescribeForError(char* buffer, unsigned size, bool append)
{
    return CopyDescription(TVar::ErrorDescription(), buffer, size, append);
}

int TVar::CopyDescription(const TLumoContents& description, char* buffer, unsigned size, bool append)
{
    std::string text;
    if (append && buffer)
        text.assign(buffer, strnlen(buffer, size));
    text += description.narrow();
    if (text.size() > size)
        return int(text.size());
    if (buffer) {
        std::memcpy(buffer, text.data(), text.size());
        if (text.size() < size)
            buffer[text.size()] = 0;
    }
    return 0;
}

void TVar::AddDescriptionDetail() const
{
    const TLumoContents text = ErrorDescription();
    ExtLumoError().AddCode(VarDetailDescription,
                           text.length() <= int(VarDescriptionSize) ? text : TLumoContents());
}

// ---------------------------------------------------------------- printer support

int TVar::CheckPrinterSupport()
{
    if (!IsUsed(false))
        return 0;
    if (Label) {
        const TLimitsRecord limits = Label->GetSVisor().GetLimits();
        if (MultiLine && IsPrintedByPrinter(Label) && !limits.HasCapability(TLimitsRecord::PrinterMultiLine))
            return VarPrinterNoMultiLine;
        if (InputType != VarClock && InputType != VarPrinterClock && (!Prefix.empty() || !Suffix.empty()) &&
            IsPrintedByPrinter(Label) && !limits.HasCapability(TLimitsRecord::PrinterPrefixSuffix))
            return VarPrinterNoPrefix;
        if (Label->GetSVisor().PrinterKeepsVariables() && InputType == VarFunctionOutput) {
            auto* conc = dynamic_cast<TConcOperator*>(GetSourceOperator());
            if (conc && conc->OperatorKind == OperatorConcatenation && conc->IsPrinterEvaluated() &&
                conc->Separator == "\r\n")
                return VarPrinterLineBreakConcat;
        }
    }
    return 0;
}
