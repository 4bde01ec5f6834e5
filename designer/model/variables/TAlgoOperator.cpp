/*
 * Computes check characters for the first input variable and gives the value with them appended to
 * the first output variable. The algorithm is kept by name and looked up at each use, so an
 * unknown name is reported by Compute and not on loading. Compute calls UpdateOutputs first, so
 * the output has its new length before it receives the result.
 */
#include "designer/model/variables/TAlgoOperator.h"

#include "components/digalgo/TAlgo.h"
#include "components/lgood/TIO.h"
#include "designer/model/services/StartupGlobals.h"

#include <cstring>
#include <vector>

namespace {

// Size of the area that receives the check characters.
constexpr int CheckAreaSize = 10;

int AlgorithmId(const std::string& name)
{
    // Without a library the answer is also -1, so any other id proves that Algo is set and callers
    // may use it unchecked.
    return Algo ? Algo->GetID(name) : -1;
}

} // namespace

TAlgoOperator::TAlgoOperator(TLabelContext& label, int32_t id) : TOperator(label, id)
{
    OperatorKind = OperatorCheckDigit;
}

TAlgoOperator::TAlgoOperator(const TOperator& bare) : TOperator(bare)
{
    OperatorKind = OperatorCheckDigit;
}

TAlgoOperator::TAlgoOperator(TLabelContext& label, int32_t id, TVars& list, bool create) : TAlgoOperator(label, id)
{
    if (create)
        CreateOutput(list, "DigAlgo");
}

bool TAlgoOperator::Save(TIO& io)
{
    TOperator::Save(io);
    io.WriteString("AlgoName", AlgoName, true);
    return true;
}

bool TAlgoOperator::Load(TIO& io, TVars& list)
{
    TOperator::Load(io, list);
    // Must stay right after the base items, in the order Save writes them.
    AlgoName = io.ReadString();
    return true;
}

int TAlgoOperator::Compute()
{
    UpdateOutputs();
    if (OutVars.empty() || InVars.empty())
        return Missing();
    TVar* out = OutVars[0];
    TLumoContents value;
    PrintValueOf(InVars[0], value);
    const int id = AlgorithmId(AlgoName);
    if (id == -1)
        return OperatorUnknownAlgorithm;

    // The library may rewrite the data in place; it gets room to do so.
    const std::string data = value.narrow();
    // The extra zeroed bytes keep the data terminated and leave room for it to grow by up to 9
    // characters.
    std::vector<char> buffer(data.size() + CheckAreaSize, 0);
    std::memcpy(buffer.data(), data.data(), data.size());
    unsigned char check[CheckAreaSize] = {};
    Algo->Calc(id, buffer.data(), check, CheckAreaSize);
    // Both areas are terminated by force, since they are read as C strings below; a zero byte
    // inside the data would end the text there.
    buffer.back() = 0;
    check[CheckAreaSize - 1] = 0;
    TLumoContents result(std::string(buffer.data()) + reinterpret_cast<const char*>(check));
    return GiveOutput(out, result);
}

void TAlgoOperator::CopyFrom(const TOperator& other)
{
    TOperator::CopyFrom(other);
    // A function of another kind has no algorithm name, so the present one is kept.
    if (auto* algo = dynamic_cast<const TAlgoOperator*>(&other))
        AlgoName = algo->AlgoName;
}

void TAlgoOperator::UpdateOutputs()
{
    if (InVars.empty() || OutVars.empty())
        return;
    const int id = AlgorithmId(AlgoName);
    // An input of 12 characters with a check length of 1 gives an output length of 13.
    const int checkLength = id == -1 ? 1 : Algo->GetCDLen(id);
    OutVars[0]->Length = InVars[0]->GetTotalLength() + checkLength;
    UpdateObjects(OutVars[0]);
}

int TAlgoOperator::GetDescriptionText(char* buffer, unsigned size, bool prefix)
{
    std::string text = DescriptionBase(buffer, prefix) + "FuncAlgoName=" + AlgoName + "\r\n";
    return CopyDescription(text, buffer, size);
}
