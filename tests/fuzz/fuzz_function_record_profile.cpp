// The function block in the text form of labels (TProfileIO on a file):
// the counts of each group and the function records in their sections.
#include "components/lgood/TProfileIO.h"
#include "designer/model/variables/TOperator.h"
#include "designer/model/variables/TPromptVar.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzVarSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    fuzz::TInput input(data, size);
    const uint8_t mode = input.Byte();
    const std::string path = fuzz::ScratchFile("functions.lbt", input.Rest());
    auto label = fuzz::MakeLabel();
    label->SetProfileForm(true);
    for (int id = 1; id <= 4; ++id) {
        auto* v = new TPromptVar(label.get());
        v->ID = id;
        v->LongName = "V" + std::to_string(id);
        v->Value = TLumoContents("123" + std::to_string(id));
        label->GetVariables().Add(v);
    }
    try {
        TProfileIO io(path);
        LoadOperatorList(*label, label->GetOperators(), label->GetVariables(), io, (mode & 1) != 0,
                         (mode & 2) != 0);
    } catch (const TXIO&) {
    }
    for (TOperator* op : label->GetOperators())
        op->Compute();
    return 0;
}
