// The function block of the label stream (every kind of function record),
// read against a label with a few variables; the functions that read are
// then computed.
#include "components/lgood/TIO.h"
#include "designer/model/variables/TOperator.h"
#include "designer/model/variables/TPromptVar.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzVarSupport.h"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    fuzz::TInput input(data, size);
    const uint8_t mode = input.Byte();
    auto label = fuzz::MakeLabel();
    for (int id = 1; id <= 4; ++id) {
        auto* v = new TPromptVar(label.get());
        v->ID = id;
        v->LongName = "V" + std::to_string(id);
        v->Value = TLumoContents("123" + std::to_string(id));
        label->GetVariables().Add(v);
    }
    std::istringstream stream{std::string(input.Rest())};
    TIO io;
    io.AttachSingleInStream(&stream);
    io.Open();
    // The label owns the functions read, as the label reader leaves them.
    try {
        LoadOperatorList(*label, label->GetOperators(), label->GetVariables(), io, (mode & 1) != 0,
                         (mode & 2) != 0);
    } catch (const TXIO&) {
    }
    for (TOperator* op : label->GetOperators())
        op->Compute();
    for (TVar* v : label->GetVariables()) {
        TLumoContents out;
        v->GetDisplayValue(out, false, false);
    }
    return 0;
}
