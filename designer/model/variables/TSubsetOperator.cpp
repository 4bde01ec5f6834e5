/*
 * Cuts one part out of an input value and hands it to an output variable, either by position or as
 * a numbered field of a delimited line. Compute refreshes the output's length, reads the first
 * input and passes the result to GiveOutput. The positional settings lie in the main stream and
 * the delimited ones in a sub-stream, which Load can do without.
 */
#include "designer/model/variables/TSubsetOperator.h"

#include "components/lgood/TIO.h"
#include "designer/model/variables/DelimitedField.h"

#include <algorithm>
#include <string>

namespace {

// Sub-stream of the delimited-line settings.
constexpr int DelimitedStream = 4;

} // namespace

TSubsetOperator::TSubsetOperator(TLabelContext& label, int32_t id) : TOperator(label, id)
{
    OperatorKind = OperatorSubset;
}

// Only the common part comes from bare; offset, length and the delimited settings start at their
// defaults.
TSubsetOperator::TSubsetOperator(const TOperator& bare) : TOperator(bare)
{
    OperatorKind = OperatorSubset;
}

TSubsetOperator::TSubsetOperator(TLabelContext& label, int32_t id, TVars& list, bool create) : TSubsetOperator(label, id)
{
    if (create)
        CreateOutput(list, "Subset");
}

// Offset and Length are left alone, since Load calls this after both have been read.
void TSubsetOperator::SetDefaults()
{
    Delimited = false;
    Delimiter = '"';
    Separator = ',';
    FieldNumber = 1;
}

// Load reads these values back by position, without names, so the order of writing must match the
// order there.
bool TSubsetOperator::Save(TIO& io)
{
    TOperator::Save(io);
    io.WriteInt("Offset", Offset);
    io.WriteInt("Length", Length);
    io.SetCurrentStream(DelimitedStream);
    try {
        io.WriteBool("Delimited", Delimited);
        io.WriteChar("Delimiter", Delimiter);
        io.WriteChar("Separator", Separator);
        io.WriteInt("FieldNumber", FieldNumber);
    } catch (...) {
        // The stream is switched back before the error travels on, so the caller does not go on
        // writing in the sub-stream.
        io.ResetCurrentStream();
        throw;
    }
    io.ResetCurrentStream();
    return true;
}

bool TSubsetOperator::Load(TIO& io, TVars& list)
{
    TOperator::Load(io, list);
    Offset = io.ReadInt();
    // The output variable takes this length: a length no variable can have
    // marks a damaged record, which is refused before it is used.
    const int32_t length = io.ReadInt();
    if (length < 0 || length > MaxVarLength)
        throw TXIO("damaged substring record: \"Length\" is " + std::to_string(length) + ", outside 0.." +
                   std::to_string(MaxVarLength));
    Length = length;
    try {
        io.SetCurrentStream(DelimitedStream);
        bool delimited = io.ReadBool();
        char delimiter = io.ReadChar();
        char separator = io.ReadChar();
        int32_t field = io.ReadInt();
        Delimited = delimited;
        Delimiter = delimiter;
        Separator = separator;
        FieldNumber = field;
    } catch (const TXIO&) {
        // A record whose delimited settings cannot be read still loads, as a positional substring.
        // The length error above is thrown outside this try and does reach the caller.
        SetDefaults();
    }
    io.ResetCurrentStream();
    return true;
}

int TSubsetOperator::Compute()
{
    UpdateOutputs();
    if (OutVars.empty() || InVars.empty())
        return Missing();
    TVar* out = OutVars[0];
    TLumoContents value;
    PrintValueOf(InVars[0], value);
    TLumoContents result;
    if (Delimited) {
        // Going through uint8_t keeps characters above 127 from being sign-extended: 0xA7 becomes
        // 0x00A7, not 0xFFA7.
        result = GetDelimitedFieldW(value, FieldNumber, char16_t(uint8_t(Delimiter)), char16_t(uint8_t(Separator)));
    } else {
        // A negative offset (damaged record) counts from the first character.
        const int offset = std::max<int32_t>(Offset, 0);
        // Offset 2 and Length 3 take "CDE" from "ABCDEF". An offset at or past the end gives an
        // empty result, which is still handed to the output.
        if (offset < value.length() && Length > 0)
            result = value.substr(offset, Length);
    }
    return GiveOutput(out, result);
}

void TSubsetOperator::CopyFrom(const TOperator& other)
{
    TOperator::CopyFrom(other);
    // An operator of another kind passes on only the common part.
    if (auto* subset = dynamic_cast<const TSubsetOperator*>(&other)) {
        Offset = subset->Offset;
        Length = subset->Length;
        Delimited = subset->Delimited;
        Delimiter = subset->Delimiter;
        Separator = subset->Separator;
        FieldNumber = subset->FieldNumber;
    }
}

void TSubsetOperator::UpdateOutputs()
{
    if (OutVars.empty())
        return;
    // A delimited field has no length known in advance, so the output keeps its own. The objects
    // are updated in both modes.
    if (!Delimited)
        OutVars[0]->Length = Length;
    UpdateObjects(OutVars[0]);
}
