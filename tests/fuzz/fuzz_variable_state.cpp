// The variable state file (".dvv"): value lines of prompted variables with
// a dynamic default and roll-over lines of counters, applied to a label's
// variables of every kind and written again.
#include "designer/model/document/VariableStateFile.h"
#include "designer/model/variables/TPromptVar.h"
#include "designer/model/variables/TVar.h"
#include "tests/fuzz/FuzzSupport.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    TVars vars(nullptr, true);
    const char* names[] = {"Lot", "Day", "Shift", "Hour", ""};
    int n = 0;
    for (int rollover : {1, 8, 2, 0}) {
        auto* prompt = new TPromptVar(nullptr);
        prompt->LongName = names[n];
        prompt->DefaultType = DefaultOffered;
        prompt->DynamicValue = true;
        prompt->RollOver = true;
        prompt->DataChange = true;
        prompt->DateRolloverType = rollover;
        vars.Add(prompt);
        ++n;
    }
    // Names the code page lacks: two alike in their 8-bit form, one alone.
    for (const char16_t* whole : {u"Счётчик", u"Артикул", u"Έτος"}) {
        auto* prompt = new TPromptVar(nullptr);
        prompt->KeptLongName = TLumoContents(whole);
        prompt->LongName = prompt->KeptLongName.narrow();
        prompt->DefaultType = DefaultOffered;
        prompt->DynamicValue = true;
        prompt->RollOver = true;
        prompt->DataChange = true;
        prompt->DateRolloverType = n++ % 2 ? 0 : 1;
        vars.Add(prompt);
    }
    ApplyVariableState(std::string(reinterpret_cast<const char*>(data), size), vars);
    ApplyVariableState(FormatVariableState(vars), vars);
    return 0;
}
