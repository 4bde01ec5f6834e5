// The variables the label printer keeps itself, described to its driver:
// one variable record (6121, 363 bytes) per printer counter (kind 316),
// variable kept without counting (318), printer-side concatenation (321) or
// printer clock (317), each followed by extension records (6144) for texts
// that do not fit their 32-byte fields.
#include "designer/model/devices/DriverRequest.h"

#include "designer/model/document/TLabel.h"
#include "designer/model/devices/TSVisor.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/Utilities.h"
#include "designer/model/variables/TConcOperator.h"
#include "designer/model/variables/TPicture.h"
#include "designer/model/variables/TPromptVar.h"
#include "designer/model/variables/TVar.h"
#include "platform/framework/TPrintDC.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Scans the list from the start and stops at the first entry of the wanted kind. A null list or a
// count of zero or less counts as a list without that kind.
bool RequestListHolds(const DriverRequestEntry* list, int count, int16_t kind)
{
    for (int i = 0; list && i < count; ++i)
        if (list[i].kind == kind)
            return true;
    return false;
}

namespace {

constexpr int VariableRecordCommand = 6121;
constexpr int TextExtensionCommand = 6144;
// A text field holds 32 bytes; a text that needs the whole field or more is
// cut to 31 and sent whole in an extension.
constexpr int FieldBytes = 32;
constexpr int CutLength = FieldBytes - 1;
// Limits flag: prefix and suffix of kept variables go in UTF-8.
constexpr WORD LimitsUtf8Texts = 0x200;
// Limits flag: the printer takes functions (with variable export).
constexpr WORD LimitsFunctionExport = 0x40;
// The deepest nesting of concatenations expanded into a template.
constexpr int MaxTemplateDepth = 16;
// The part number that marks an extension as a concatenation's template; it continues the
// numbering of Part below, since both go into the same field of the extension.
constexpr int TemplatePart = 4;

enum Part { PartValue = 1, PartPrefix = 2, PartSuffix = 3 };

// Saturates a number to the signed 16-bit range instead of letting it wrap: 40000 becomes 32767
// and -40000 becomes -32768.
int Word(int64_t v)
{
    return int(std::clamp<int64_t>(v, SHRT_MIN, SHRT_MAX));
}

// A text that was cut in its record field, held back until the record itself has been sent.
struct TExtension {
    int part = 0;
    std::string text;
};

// Builds one variable record in place: every value is written at its fixed byte offset, 16-bit
// numbers in little-endian order. The buffer starts zeroed, so a field that a sender does not
// write goes to the driver as zero or as an empty text.
class TVariableRecord {
public:
    // Fills the fields that all four kinds share; the senders add prefix, suffix, value, steps and
    // flags afterwards. Justification is coded 1 for left, 2 for centre and 0 for anything else,
    // and format IDs above 8 are sent as 8.
    TVariableRecord(const TVar& v, int kind)
    {
        Put16(0, DriverVariableRecordSize);
        Put16(2, v.Length);
        Put16(4, kind);
        Put16(6, v.Justification == JustifyLeft ? 1 : v.Justification == JustifyCentre ? 2 : 0);
        bytes[8] = BYTE(v.PadCharacter);
        Put16(9, v.ID);
        Text(11, v.LongName, FieldBytes);
        Text(177, v.LongName, 128);
        Put16(313, std::min<int>(v.FormatID, 8));
    }
    void Put16(int at, int64_t value) { WriteLE16(bytes + at, uint16_t(Word(value))); }
    // Clears the whole field before copying, so a shorter text leaves no rest of an earlier one. A
    // text of room bytes or more fills the field to its last byte and leaves no terminator; PutCut
    // and PutUtf8 shorten the text first to keep one.
    void Text(int at, const std::string& text, int room)
    {
        std::memset(bytes + at, 0, size_t(room));
        std::memcpy(bytes + at, text.data(), std::min(text.size(), size_t(room)));
    }
    // Adds a bit to the flags word at 305 and keeps those already set. The word is read back as
    // signed because Put16 saturates: read as unsigned, a word with its top bit set would exceed
    // 32767 and be altered.
    void Flag(int bit) { Put16(305, int16_t(ReadLE16(bytes + 305)) | bit); }
    bool Send(TSVisor& svisor, HDC dc)
    {
        return svisor.SendCommand(dc, VariableRecordCommand, DriverVariableRecordSize, bytes) >= 0;
    }

    BYTE bytes[DriverVariableRecordSize] = {};
};

// The payload is a header of 12 bytes, then the text from offset 12, then zeros. The ID ties the
// extension to its variable record and the part says which text it carries. The length field
// counts one more than the text, so 40 bytes are announced as 41. The command's result is not
// passed on to the caller.
void SendExtension(TSVisor& svisor, HDC dc, int id, int part, const std::string& text)
{
    std::vector<BYTE> payload(text.size() + DriverTextExtensionOverhead, 0);
    WriteLE16(payload.data(), 13);
    WriteLE16(payload.data() + 6, uint16_t(Word(id)));
    WriteLE16(payload.data() + 8, uint16_t(part));
    WriteLE16(payload.data() + 10, uint16_t(Word(int64_t(text.size()) + 1)));
    std::memcpy(payload.data() + 12, text.data(), text.size());
    if (payload.size() <= size_t(INT_MAX))
        svisor.SendCommand(dc, TextExtensionCommand, int(payload.size()), payload.data());
}

// A narrow text into its field: a text of 32 or more characters is cut to 31
// and, when extend is set, noted for an extension.
void PutCut(TVariableRecord& r, int at, const std::string& text, int part, bool extend,
            std::vector<TExtension>& extensions)
{
    // 31 characters still fit, because the last byte of the field stays zero as terminator; 32
    // characters are already cut.
    if (int(text.size()) < FieldBytes) {
        r.Text(at, text, FieldBytes);
        return;
    }
    r.Text(at, text.substr(0, CutLength), FieldBytes);
    if (extend)
        extensions.push_back({part, text});
}

// The whole UTF-8 form of a text; empty when it cannot be converted.
std::string WholeUtf8(const TLumoContents& text)
{
    // UTF-8 needs at most four bytes for a character, so this room holds the longest possible
    // form. The buffer has one zero byte more, which ends the string built from it below.
    const int room = text.length() * 4 + 4;
    std::vector<char> buffer(size_t(room) + 1, 0);
    if (!ContentsToUtf8(text, buffer.data(), room))
        return {};
    return std::string(buffer.data());
}

// A prefix or suffix in UTF-8: what fits into 31 bytes with its terminator;
// a longer one is cut there and noted for an extension with its whole form.
void PutUtf8(TVariableRecord& r, int at, const TLumoContents& text, int part, std::vector<TExtension>& extensions)
{
    char field[FieldBytes] = {};
    // The room passed is 30 bytes, one less than the 31 characters PutCut leaves in a narrow
    // field.
    if (ContentsToUtf8(text, field, CutLength - 1)) {
        r.Text(at, field, FieldBytes);
        return;
    }
    // Removes whatever the failed attempt may have written, so that only the truncated text and
    // zeros reach the record.
    std::memset(field, 0, sizeof field);
    ContentsToUtf8Truncated(text, field, CutLength - 1);
    r.Text(at, field, FieldBytes);
    extensions.push_back({part, WholeUtf8(text)});
}

bool IsFunctionExport(const TSVisor& svisor)
{
    return svisor.GetLimits().HasCapability(LimitsFunctionExport) && DeskTop.VariableExportMode;
}

// Decides which variables get records: when true, RecordVariables picks those the printer prints
// instead of all prompted ones, and SendDriverVariableRecords also keeps variables that do not
// count.
bool RecallOrExport(const TLabel& label)
{
    const int state = label.GetRunStoreState();
    return (label.GetRecallPrinting() == 1 && (state == 1 || state == 2)) || DeskTop.VariableExportMode;
}

bool IsCounter(const TVar& v)
{
    return v.InputType == VarPrompted && v.IncrementType != IncrementNone;
}

// The concatenation that writes the variable, when the printer keeps it.
TConcOperator* PrinterConcatenation(TLabel& label, TVar& v)
{
    if (v.InputType != VarFunctionOutput)
        return nullptr;
    TOperator* source = v.GetSourceOperator();
    if (!source || source->OperatorKind != OperatorConcatenation || !label.GetSVisor().PrinterKeepsVariables() ||
        !source->IsPrinterEvaluated())
        return nullptr;
    return dynamic_cast<TConcOperator*>(source);
}

bool IsSentAsValue(TLabel& label, TVar& v)
{
    return !PrinterConcatenation(label, v);
}

// The printer-side template of a concatenation: fixed inputs as their
// values, the others as their prefix, the printer's reference to the
// variable and their suffix; nested concatenations expanded.
std::string ConcatenationTemplate(TLabel& label, TConcOperator& op, int depth)
{
    char separator[TConcOperator::MaxSeparatorLength * 2 + 2] = {};
    DecodeSeparator(op.Separator.c_str(), separator, int(sizeof separator) - 1);
    std::string out;
    // Bounds the count by the size the operator allows, so the loop cannot index past its ID
    // array.
    const int n = std::clamp<int>(op.nVariables, 0, TConcOperator::MaxVariables);
    for (int i = 0; i < n; ++i) {
        TVar* in = FindVarById(label.GetVariables(), op.VarIDs[size_t(i)]);
        if (!in)
            continue;
        if (i > 0)
            out += separator;
        // At the depth limit a nested concatenation is no longer expanded but handled like any
        // other input. This also ends the recursion if concatenations feed each other in a circle.
        TConcOperator* nested = depth < MaxTemplateDepth ? dynamic_cast<TConcOperator*>(in->GetSourceOperator()) : nullptr;
        if (nested && in->InputType == VarFunctionOutput) {
            out += ConcatenationTemplate(label, *nested, depth + 1);
        } else if (in->IsFixedForJob()) {
            // A value that cannot change during the job can stand in the template as plain text.
            // If the print value cannot be obtained, the stored value is used.
            TLumoContents value;
            if (in->GetPrintValue(value, nullptr) != 0)
                value = in->Value;
            out += value.narrow();
        } else {
            // Two escape characters, #003 and the ID in three digits: ID 42 gives #003042 after
            // the escapes. The remainder by 1000 keeps larger IDs to three digits.
            char reference[16];
            std::snprintf(reference, sizeof reference, "%c%c#003%03i", 27, 27, int(in->ID % 1000));
            out += in->Prefix.narrow() + reference + in->Suffix.narrow();
        }
    }
    return out;
}

// The variables of the label that the records describe, in list order.
std::vector<TVar*> RecordVariables(TLabel& label)
{
    const bool recall = RecallOrExport(label);
    std::vector<TVar*> list;
    for (TVar* v : label.GetVariables()) {
        if (!v->IsUsed(false))
            continue;
        // Four ways into the list: a prompted variable in an ordinary job, one printed by the
        // printer in recall or export, a printer concatenation's output bound to the printer, and
        // a counter that feeds a concatenation. This is only a preselection;
        // SendDriverVariableRecords decides whether a record is sent and of which kind.
        if ((v->InputType == VarPrompted && !recall) || (recall && v->IsPrintedByPrinter(&label)) ||
            (v->IsPrinterConcatOutput() && v->IsPrinterBound(&label)) || v->IsCounterInConcat())
            list.push_back(v);
    }
    return list;
}

bool SendKeptVariable(TLabel& label, TPrintDC& dc, TVar& v, bool allPrinter)
{
    TSVisor& svisor = label.GetSVisor();
    // Only a variable whose bound objects all use the printer's own variable goes as a counter;
    // otherwise it goes as 318, without the step, count and limit fields.
    const int kind = allPrinter ? 316 : 318;
    TVariableRecord r(v, kind);
    std::vector<TExtension> extensions;
    const bool utf8 = svisor.GetLimits().HasCapability(LimitsUtf8Texts);
    if (utf8) {
        PutUtf8(r, 107, v.Prefix, PartPrefix, extensions);
        PutUtf8(r, 139, v.Suffix, PartSuffix, extensions);
    } else {
        PutCut(r, 107, v.Prefix.narrow(), PartPrefix, true, extensions);
        PutCut(r, 139, v.Suffix.narrow(), PartSuffix, true, extensions);
    }
    // With cached page values the first page's value is sent, and its full text follows if it is
    // too long. Without a cache a long value is cut to 31 characters and no extension is noted.
    const bool cached = v.HasPageCache();
    PutCut(r, 43, (cached ? v.PageValues.front() : v.Value).narrow(), PartValue, cached, extensions);
    auto* prompt = dynamic_cast<TPromptVar*>(&v);
    if (prompt && v.InputType == VarPrompted) {
        // A prompt variable without a prompt text shows its long name instead.
        r.Text(75, prompt->Prompt.empty() ? v.LongName : prompt->Prompt, FieldBytes);
        if (prompt->ValueRequired)
            r.Flag(0x100);
    }
    if (kind == 316) {
        r.Put16(171, 1);
        // The direction lies in the sign: a step of 5 counting down is sent as -5. The widening to
        // 64 bits comes before the negation, so even the smallest step value can be negated
        // without overflow.
        r.Put16(173, v.IncrementType == IncrementDown ? -int64_t(v.StepInfo.StepInt) : v.StepInfo.StepInt);
        // The scaled count with factor 1: the count as it stands.
        r.Put16(175, v.Count);
        // Limits are sent only for a rolling-over counter with both limits in use and format 1 or
        // 2, marked by flag 0x40; an empty limit counts as 0. Every other counter gets flag 0x20
        // and zero limits.
        if (v.RollOver && v.MinMax && (v.FormatID == 1 || v.FormatID == 2)) {
            r.Flag(0x40);
            r.Put16(315, v.MinValue.empty() ? 0 : std::atoll(v.MinValue.narrow().c_str()));
            r.Put16(317, v.MaxValue.empty() ? 0 : std::atoll(v.MaxValue.narrow().c_str()));
        } else {
            r.Flag(0x20);
        }
    }
    if (v.FixedLength)
        r.Flag(0x80);
    if (IsFunctionExport(svisor))
        r.Put16(319, v.GetBoundAlignment());
    // The record goes first and its extensions after it; when the driver refuses the record, none
    // of its extensions are sent.
    if (!r.Send(svisor, dc))
        return false;
    // Extensions go prefix, suffix, value.
    std::stable_sort(extensions.begin(), extensions.end(), [](const TExtension& a, const TExtension& b) {
        // Value and suffix both rank 3, so their order rests on the stable sort and on the value
        // having been noted last. Noting it earlier, or using an unstable sort, could put it
        // before the suffix.
        const auto rank = [](int part) { return part == PartValue ? 3 : part; };
        return rank(a.part) < rank(b.part);
    });
    for (const TExtension& e : extensions)
        SendExtension(svisor, dc, v.ID, e.part, e.text);
    return true;
}

bool SendConcatenation(TLabel& label, TPrintDC& dc, TVar& v, TConcOperator& op)
{
    TSVisor& svisor = label.GetSVisor();
    TVariableRecord r(v, 321);
    std::vector<TExtension> extensions;
    PutCut(r, 107, v.Prefix.narrow(), PartPrefix, true, extensions);
    PutCut(r, 139, v.Suffix.narrow(), PartSuffix, true, extensions);
    if (v.FixedLength)
        r.Flag(0x80);
    if (IsFunctionExport(svisor))
        r.Put16(319, v.GetBoundAlignment());
    if (!r.Send(svisor, dc))
        return false;
    for (const TExtension& e : extensions)
        SendExtension(svisor, dc, v.ID, e.part, e.text);
    // The template always travels as an extension, however short it is, and after any prefix and
    // suffix. The record's own value field stays empty.
    SendExtension(svisor, dc, v.ID, TemplatePart, ConcatenationTemplate(label, op, 0));
    return true;
}

// The clock steps into fields 307 to 311: day, month and year for a date
// picture, else second, minute and hour.
void PutClockSteps(TVariableRecord& r, const TVar& v)
{
    // Without an offset the three step fields keep their zeros.
    if (v.IncrementType != IncrementOffset)
        return;
    const TStepInfo& s = v.StepInfo;
    const bool date = v.InputPicture && v.InputPicture->Type == PictureDate;
    r.Put16(307, date ? s.StepDay : s.StepSec);
    r.Put16(309, date ? s.StepMon : s.StepMin);
    r.Put16(311, date ? s.StepYear : s.StepHour);
}

} // namespace

// Stops at the first record the driver refuses; those sent before it stay sent. A variable gets at
// most one record here, either as a kept variable or as a concatenation.
bool SendDriverVariableRecords(TLabel& label, TPrintDC& dc, const DriverRequestEntry* list, int count)
{
    const bool recall = RecallOrExport(label);
    const bool concatenations = RequestListHolds(list, count, DriverRequestConcatenations);
    const bool variables = RequestListHolds(list, count, DriverRequestVariables);
    for (TVar* v : RecordVariables(label)) {
        const bool allPrinter = v->AllBoundObjectsUsePrinterVar(&label);
        const bool sentAsValue = IsSentAsValue(label, *v);
        TVar* clock = nullptr;
        // A variable is kept if it counts, or in recall or export if it is sent as a value and is
        // no printer clock; the last group then asks whether the printer may hold it. For example,
        // in an ordinary job a counter with one object that does not use the printer's variable
        // fails that group and gets no record.
        const bool kept = v->IsUsed(false) &&
                          (IsCounter(*v) || (recall && sentAsValue && !v->IsPrinterClockVar(clock))) &&
                          (allPrinter || (recall && sentAsValue) ||
                           (DeskTop.VariableExportMode && variables && !allPrinter));
        if (kept) {
            if (!SendKeptVariable(label, dc, *v, allPrinter))
                return false;
            continue;
        }
        // Concatenations are described only when the driver's list asks for them, while kept
        // variables do not depend on that entry.
        if (!concatenations)
            continue;
        if (TConcOperator* op = PrinterConcatenation(label, *v))
            if (!SendConcatenation(label, dc, *v, *op))
                return false;
    }
    return true;
}

bool SendDriverClockRecords(TLabel& label, TPrintDC& dc)
{
    TSVisor& svisor = label.GetSVisor();
    for (TVar* v : label.GetVariables()) {
        TVar* clock = nullptr;
        if (!v->IsUsed(false) || !v->IsPrinterClockVar(clock))
            continue;
        // No separate clock variable was named, so the variable serves as its own clock.
        if (!clock)
            clock = v;
        TVariableRecord r(*v, 317);
        r.Text(75, v->LongName, FieldBytes);
        TLumoContents printed;
        const bool printedOk = v->GetPrintValue(printed, nullptr) == 0;
        // A variable that is a clock itself has its own prefix and suffix; for one that only
        // contains a clock, they are worked out below from the printed text.
        if (v->InputType == VarPrinterClock || v->UsesPrinterClock()) {
            r.Text(107, v->Prefix.narrow(), FieldBytes);
            r.Text(139, v->Suffix.narrow(), FieldBytes);
            if (printedOk && !printed.empty())
                r.Text(43, printed.narrow(), FieldBytes);
        } else {
            TLumoContents clockValue;
            if (printedOk && clock->GetPrintValue(clockValue, nullptr) == 0) {
                const std::string p = printed.narrow(), q = clockValue.narrow();
                // Splits the printed text around the first place where the clock's value occurs:
                // "Best 12:30 h" with clock value "12:30" gives prefix "Best ", value "12:30" and
                // suffix " h". An empty clock value is excluded because a search for it would
                // match at position 0. Without a match only the value field is filled.
                const size_t at = q.empty() ? std::string::npos : p.find(q);
                if (at != std::string::npos) {
                    r.Text(107, p.substr(0, at), FieldBytes);
                    r.Text(139, p.substr(at + q.size()), FieldBytes);
                }
                r.Text(43, q, FieldBytes);
            }
        }
        PutClockSteps(r, *v);
        if (v->FixedLength)
            r.Flag(0x80);
        if (IsFunctionExport(svisor))
            r.Put16(319, v->GetBoundAlignment());
        if (!r.Send(svisor, dc))
            return false;
    }
    return true;
}
