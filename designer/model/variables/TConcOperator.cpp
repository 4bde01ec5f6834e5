/*
 * Joins the values of the input variables into one text for the first output variable and keeps
 * that output's size in step with its inputs. Compute walks VarIDs in order, looks each entry up
 * in InVars and spends the output's total length as a budget on values and separators. When the
 * separator is a line break it first has UpdateOutputs work out the lengths and line count again.
 * SaveReferences and RestoreReferences belong together, around a change of variable IDs.
 */
#include "designer/model/variables/TConcOperator.h"
#include "platform/util/TextUtil.h"

#include "components/lgood/TIO.h"
#include "components/lgood/TProfileIO.h"
#include "components/lgood/TXmlIO.h"
#include "designer/model/label/TLabelContext.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TExtLumoError.h"
#include "designer/model/variables/TPicture.h"
#include "platform/framework/TXOwl.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Longest multi-line output the function sets up.
constexpr int32_t MaxOutputLength = 4095;
// Most separator characters decoded for one join.
constexpr int DecodedSeparatorLimit = 10;

} // namespace

TConcOperator::TConcOperator(TLabelContext& label, int32_t id) : TOperator(label, id)
{
    OperatorKind = OperatorConcatenation;
    Positions.fill(-1);
}

TConcOperator::TConcOperator(const TOperator& bare) : TOperator(bare)
{
    OperatorKind = OperatorConcatenation;
    Positions.fill(-1);
}

TConcOperator::TConcOperator(TLabelContext& label, int32_t id, TVars& list, bool create) : TConcOperator(label, id)
{
    if (create && !CreateOutput(list, "Concatenate"))
        throw TXOwl(UINT(OperatorOutOfMemory));
}

// Bounds the loops over VarIDs and Positions. nVariables is a public field, so it is clamped to
// the size of the arrays: 600 gives 512 and -3 gives 0.
int TConcOperator::Entries() const
{
    return std::clamp<int32_t>(nVariables, 0, MaxVariables);
}

// The copy shares its input variables with this function but gets outputs of its own, which also
// go into list. Inputs are looked up by ID in the label, so an entry whose variable is gone stays
// in VarIDs without a member in InVars. A variable joined twice stands twice in VarIDs and once in
// InVars.
TOperator* TConcOperator::Clone(TVars& list)
{
    auto* copy = new TConcOperator(*Label, ID);
    std::copy(std::begin(Name), std::end(Name), std::begin(copy->Name));
    copy->Description = Description;
    copy->KeptDescription = KeptDescription;
    copy->Quantity = Quantity;
    copy->BasedOnQuantity = BasedOnQuantity;
    copy->Review = Review;
    copy->OperatorKind = OperatorKind;
    copy->Separator = Separator;
    copy->nVariables = nVariables;
    copy->VarIDs = VarIDs;
    copy->Positions = Positions;
    for (int i = 0; i < Entries(); ++i) {
        TVar* v = FindVarById(Label->GetVariables(), VarIDs[size_t(i)]);
        if (v && !copy->InVars.Contains(v))
            copy->InVars.Add(v);
    }
    for (TVar* out : OutVars) {
        TVar* clone = out->Clone();
        copy->OutVars.Add(clone);
        list.Add(clone);
    }
    return copy;
}

bool TConcOperator::Save(TIO& io)
{
    TOperator::Save(io);
    io.WriteCString("Separator", Separator.c_str(), true);
    io.WriteInt("nVariables", nVariables);
    auto* xml = dynamic_cast<TXmlIO*>(&io);
    auto* profile = dynamic_cast<TProfileIO*>(&io);
    if (xml)
        xml->Createtag("VarIDs");
    if (profile)
        profile->StartCounter(OperatorConcEntryCounter);
    for (int i = 0; i < Entries(); ++i)
        io.WriteInt("VarID", VarIDs[size_t(i)]);
    if (profile)
        profile->StopCounter();
    if (xml)
        xml->CloseCurrentTag();
    return true;
}

bool TConcOperator::Load(TIO& io, TVars& list)
{
    TOperator::Load(io, list);
    char separator[MaxSeparatorLength] = {};
    io.ReadCString(separator, MaxSeparatorLength);
    Separator = separator;
    const int32_t stored = io.ReadInt();
    // Every stored entry is read to stay in step with the writer; the
    // function keeps the first 512.
    auto* profile = dynamic_cast<TProfileIO*>(&io);
    if (profile)
        profile->StartCounter(OperatorConcEntryCounter);
    int32_t kept = 0;
    // The counter must be stopped after a failed read too, so the exception is held just long
    // enough for that and then passed on.
    try {
        for (int32_t i = 0; i < stored; ++i) {
            int32_t id = io.ReadInt();
            if (kept < MaxVariables)
                VarIDs[size_t(kept++)] = id;
        }
    } catch (...) {
        if (profile)
            profile->StopCounter();
        throw;
    }
    if (profile)
        profile->StopCounter();
    // Takes the number kept, not the number stored: 600 stored entries leave 512, and a negative
    // number reads none and leaves 0.
    nVariables = kept;
    return true;
}

int TConcOperator::Compute()
{
    // With a line break as separator the output's line count depends on the inputs, so its size is
    // renewed before the budget is taken from it.
    if (!DeskTop.DoNotUpdateConcatenateVariableLength && Separator == "\r\n")
        UpdateOutputs();
    if (OutVars.empty())
        return Missing();
    TVar* out = OutVars[0];
    // Values and separators are both paid from this budget. With a total length of 10, inputs of 6
    // and 6 characters and the separator "-", the first value leaves 4, the separator leaves 3,
    // and the second value is cut to 3 characters.
    int budget = out->GetTotalLength();
    const int separatorLength = SeparatorLength(Separator.c_str());

    TLumoContents result;
    for (int i = 0; i < Entries(); ++i) {
        TVar* in = FindVarById(InVars, VarIDs[size_t(i)]);
        if (!in)
            return Missing();
        // The separator goes between values, never before the first text.
        if (i > 0 && separatorLength > 0 && !result.empty()) {
            // An empty value after the first text still gets its separator: with "-", the values
            // "A", "" and "B" give "A--B", while "" and "A" give "A".
            char decoded[DecodedSeparatorLimit + 1] = {};
            int decodedLength = DecodeSeparator(Separator.c_str(), decoded, DecodedSeparatorLimit);
            int n = std::max(0, std::min({separatorLength, budget, decodedLength}));
            result += TLumoContents(decoded, size_t(n));
            budget -= n;
        }
        TLumoContents value;
        const bool printerClock = in->UsesPrinterClock();
        if (printerClock)
            in->ProductionMark = 0;
        PrintValueOf(in, value);
        if (printerClock)
            in->ProductionMark = 3;
        const int n = std::max(0, std::min(value.length(), budget));
        // An output with a date picture receives the value whole, even past the budget. The budget
        // still falls by the cut length, so the join ends at the same entry either way.
        if (out->OutputPicture && out->OutputPicture->Type == PictureDate)
            result += value;
        else
            result += value.substr(0, n);
        budget -= n;
        if (budget <= 0)
            break;
    }
    return GiveOutput(out, result);
}

void TConcOperator::CopyFrom(const TOperator& other)
{
    TOperator::CopyFrom(other);
    auto* conc = dynamic_cast<const TConcOperator*>(&other);
    if (!conc)
        return;
    Separator = conc->Separator;
    nVariables = conc->nVariables;
    const int n = std::min<int>(Entries(), int(conc->InVars.size()));
    for (int i = 0; i < n; ++i)
        VarIDs[size_t(i)] = conc->VarIDs[size_t(i)];
}

void TConcOperator::UpdateOutputs()
{
    if (OutVars.empty() || InVars.empty())
        return;
    TVar* out = OutVars[0];
    const int separatorLength = SeparatorLength(Separator.c_str());
    bool multi = false;
    for (TVar* in : InVars)
        multi = multi || in->MultiLine;
    // Counted in 64 bits: many long inputs must not overflow the sums; the
    // output's lengths are cut to what a variable holds.
    int64_t lines = multi ? 0 : 1;
    int64_t current = 0, widest = 0, total = 0;
    bool first = true;
    for (TVar* in : InVars) {
        if (!first) {
            total += separatorLength;
            if (current > 0)
                current += separatorLength;
        }
        first = false;
        const int64_t length = in->GetTotalLength();
        total += length;
        if (in->MultiLine) {
            // The first line of a multi-line input continues the line that is open, and its last
            // line stays open for whatever follows, counted at full width.
            widest = std::max(widest, current + in->LineLength);
            current = in->LineLength;
            lines += int64_t(in->nLines) - 1;
        } else {
            current += length;
            widest = std::max(widest, current);
        }
        if (multi && Separator == "\r\n") {
            lines += 1;
            current = 0;
        }
    }
    auto cut = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, MaxOutputLength)); };
    if (multi) {
        out->MultiLine = true;
        out->LineLength = cut(widest);
        out->nLines = cut(lines);
        // Counts each line at full width, with a CR LF between lines. An input of 3 lines of 20
        // and a single-line input of 10, joined by CR LF, give 4 lines of 20: 20 * 4 + 2 * 3 = 86.
        out->Length = cut(widest * lines + 2 * (lines - 1));
    } else {
        out->MultiLine = false;
        out->nLines = 1;
        out->Length = cut(total);
    }
    UpdateObjects(out);
}

// Notes where each entry's variable stands among the inputs, since a position outlasts a change of
// IDs. InVars must keep its order until RestoreReferences has read the new IDs back.
void TConcOperator::SaveReferences()
{
    for (int i = 0; i < Entries(); ++i) {
        int32_t position = -1;
        for (size_t k = 0; k < InVars.size(); ++k)
            if (InVars[k]->ID == VarIDs[size_t(i)]) {
                position = int32_t(k);
                break;
            }
        Positions[size_t(i)] = position;
    }
    ReferencesSaved = true;
}

void TConcOperator::RestoreReferences()
{
    if (!ReferencesSaved)
        return;
    for (int i = 0; i < Entries(); ++i) {
        const int32_t position = Positions[size_t(i)];
        if (position >= 0 && size_t(position) < InVars.size()) {
            VarIDs[size_t(i)] = InVars[size_t(position)]->ID;
        } else {
            VarIDs[size_t(i)] = 0;
            ExtLumoError().AddCode(OperatorMissingVariable,
                                   TLumoContents(std::string("FuncName=") + Name + "\r\nEntry=" +
                                                 std::to_string(i + 1) + "\r\n"));
        }
    }
    ReferencesSaved = false;
}

// True when each output is bound to the printer and no input is bound to an object without being
// bound to the printer as well. Inputs that are bound to no object do not count against it.
bool TConcOperator::IsPrinterEvaluated()
{
    for (TVar* out : OutVars)
        if (!out->IsPrinterBound(Label))
            return false;
    for (TVar* in : InVars)
        if (in->IsBoundToObject(Label) && !in->IsPrinterBound(Label))
            return false;
    return true;
}

int SeparatorLength(const char* text)
{
    if (!text)
        return 0;
    // Every unit stands for one character at most, so the text's length
    // bounds the decoded length.
    std::vector<char> decoded(std::strlen(text) + 1);
    return DecodeSeparator(text, decoded.data(), int(decoded.size()) - 1);
}

int DecodeSeparator(const char* text, char* out, int max)
{
    int n = 0;
    if (!out)
        return 0;
    if (text) {
        for (size_t i = 0; text[i] != 0 && n < max;) {
            char c = text[i];
            if (c != '#') {
                out[n++] = c;
                ++i;
                continue;
            }
            char next = text[i + 1];
            if (next == 0 || next == '#') {
                out[n++] = '#';
                i += next == 0 ? 1 : 2;
                continue;
            }
            int code = textutil::HexDigit(next);
            i += 2;
            if (code < 0) {
                out[n++] = next;
                continue;
            }
            // A code takes two digits at most, so a third one stands for itself: "#0D1" is a
            // carriage return followed by '1'.
            if (textutil::HexDigit(text[i]) >= 0) {
                code = code * 16 + textutil::HexDigit(text[i]);
                ++i;
            }
            // A code of 0 is written and counted like any other character, so a caller has to go
            // by the answered count and not by the first zero in out.
            out[n++] = char(code);
        }
    }
    out[n] = 0;
    return n;
}
