// Seeds of the record harnesses, written by the records' own writers:
// variables of each class in the binary and the text form, a function
// block, the items of the label stream.
#include "components/lgood/TIO.h"
#include "components/lgood/TProfileIO.h"
#include "designer/model/variables/TClockVar.h"
#include "designer/model/variables/TConcOperator.h"
#include "designer/model/variables/TOperator.h"
#include "designer/model/variables/TPromptVar.h"
#include "tests/fuzz/FuzzSeeds.h"
#include "tests/fuzz/FuzzVarSupport.h"

#include <cstring>
#include <sstream>

namespace {

// Variables of each class, as a label holds them.
std::vector<std::unique_ptr<TVar>> SampleVariables(TLabel* label)
{
    // The order counts: kModes below is indexed by the position in this vector. The variables are
    // built on the caller's label, which has to outlive them.
    std::vector<std::unique_ptr<TVar>> vars;
    auto plain = std::make_unique<TVar>(label, 1);
    plain->LongName = "Article";
    plain->Length = 12;
    plain->MultiLine = true;
    // Two lines of 6 characters make up the length of 12.
    plain->LineLength = 6;
    plain->nLines = 2;
    plain->Prefix = "No. ";
    vars.push_back(std::move(plain));
    auto prompt = std::make_unique<TPromptVar>(label);
    prompt->ID = 2;
    prompt->Prompt = "How many?";
    // Names, descriptions and prompts in other scripts: their whole texts.
    prompt->KeptLongName = TLumoContents(u"Счётчик 📦");
    // The narrow field is taken from the kept wide text, so the kept one has to be set first;
    // description and prompt follow the same order.
    prompt->LongName = prompt->KeptLongName.narrow();
    prompt->KeptDescription = TLumoContents(u"Αριθμός");
    prompt->Description = prompt->KeptDescription.narrow();
    prompt->KeptPrompt = TLumoContents(u"数量?");
    prompt->Prompt = prompt->KeptPrompt.narrow();
    prompt->DefaultValue = "0001";
    prompt->DefaultType = DefaultOffered;
    prompt->IncrementType = IncrementUp;
    prompt->HasMaxValue = true;
    prompt->MaxValue = "9999";
    prompt->RollOver = true;
    vars.push_back(std::move(prompt));
    auto clock = std::make_unique<TClockVar>(label);
    clock->ID = 3;
    clock->InputType = VarClock;
    clock->FormatID = 6;
    clock->UpdateFormat();
    clock->HasMinValue = true;
    clock->MinValue = "01.01.2030";
    vars.push_back(std::move(clock));
    return vars;
}

// One byte for each variable of SampleVariables, by position. A fourth variable needs a fourth
// entry, or the loops below read past the end.
const uint8_t kModes[] = {0x00, 0x21, 0x47};

} // namespace

KAVEX_FUZZ_SEEDS(var_record)
{
    auto label = fuzz::MakeLabel();
    // Declared after label, so the variables are destroyed before the label they were built on.
    auto vars = SampleVariables(label.get());
    for (size_t i = 0; i < vars.size(); ++i) {
        std::ostringstream stream;
        TIO io;
        io.AttachSingleOutStream(&stream);
        io.Open();
        vars[i]->Save(io);
        io.Close();
        fuzz::WriteSeed(folder, "var" + std::to_string(i), std::string(1, char(kModes[i])) + stream.str());
    }
}

KAVEX_FUZZ_SEEDS(var_record_profile)
{
    auto label = fuzz::MakeLabel();
    // Set before the variables are built and saved, as this seed is the text form written through
    // TProfileIO.
    label->SetProfileForm(true);
    auto vars = SampleVariables(label.get());
    for (size_t i = 0; i < vars.size(); ++i) {
        const std::string path = fuzz::ScratchFolder() + "/seed.lbt";
        // Each turn writes to the same path; removing the old file keeps the variable of the turn
        // before out of this seed.
        std::remove(path.c_str());
        {
            TProfileIO io(path);
            io.SetSection("VARIABLE1", "variable");
            vars[i]->Save(io);
            io.Close();
        }
        fuzz::WriteSeed(folder, "var" + std::to_string(i),
                        std::string(1, char(kModes[i])) + fuzz::ReadWholeFile(path));
    }
}

KAVEX_FUZZ_SEEDS(function_record)
{
    auto label = fuzz::MakeLabel();
    // Four variables with ids 1 to 4: the operator takes 1 and 2 as inputs, gives 3 as output and
    // leaves 4 unconnected.
    for (int id = 1; id <= 4; ++id) {
        auto* v = new TPromptVar(label.get());
        v->ID = id;
        v->LongName = "V" + std::to_string(id);
        label->GetVariables().Add(v);
    }
    auto* conc = new TConcOperator(*label, 1);
    for (int id = 1; id <= 2; ++id) {
        TVar* v = FindVarById(label->GetVariables(), id);
        conc->InVars.Add(v);
        // VarIDs starts at 0 and the ids at 1, so id 2 goes to slot 1. InVars, VarIDs and
        // nVariables describe the same inputs and must change together.
        conc->VarIDs[size_t(id - 1)] = id;
    }
    conc->nVariables = 2;
    conc->OutVars.Add(FindVarById(label->GetVariables(), 3));
    conc->KeptDescription = TLumoContents(u"Сумма ✓");
    conc->Description = conc->KeptDescription.narrow();
    label->GetOperators().push_back(conc);
    std::ostringstream stream;
    TIO io;
    io.AttachSingleOutStream(&stream);
    io.Open();
    SaveOperatorList(*label, label->GetOperators(), io, false);
    io.Close();
    fuzz::WriteSeed(folder, "concatenation", std::string(1, '\0') + stream.str());
}

KAVEX_FUZZ_SEEDS(function_record_profile)
{
    auto label = fuzz::MakeLabel();
    label->SetProfileForm(true);
    for (int id = 1; id <= 4; ++id) {
        auto* v = new TPromptVar(label.get());
        v->ID = id;
        v->LongName = "V" + std::to_string(id);
        label->GetVariables().Add(v);
    }
    auto* conc = new TConcOperator(*label, 1);
    for (int id = 1; id <= 2; ++id) {
        conc->InVars.Add(FindVarById(label->GetVariables(), id));
        conc->VarIDs[size_t(id - 1)] = id;
    }
    conc->nVariables = 2;
    conc->OutVars.Add(FindVarById(label->GetVariables(), 3));
    label->GetOperators().push_back(conc);
    const std::string path = fuzz::ScratchFolder() + "/functions.lbt";
    std::remove(path.c_str());
    {
        // The inner block ends the writer's life before the file is read back.
        TProfileIO io(path);
        SaveOperatorList(*label, label->GetOperators(), io, false);
        io.Close();
    }
    fuzz::WriteSeed(folder, "concatenation", std::string(1, '\0') + fuzz::ReadWholeFile(path));
}

KAVEX_FUZZ_SEEDS(tio_items)
{
    HGLOBAL block = GlobalAlloc(GHND, 0);
    TIO io;
    io.AttachBuffer2(block);
    io.Open();
    io.WriteInt("n", 42);
    io.WriteByte("b", 7);
    io.WriteDouble("d", 2.5);
    io.WriteBool("f", true);
    io.WriteCString("c", "short name");
    io.WriteString("s", "a string");
    io.WriteContents("w", TLumoContents(std::u16string(u"wide \u20ac")));
    io.WriteColor("k", TColor(0x123456));
    io.WriteBlock("x", "\x01\x02\x03", 3);
    io.WriteInt64("l", -5);
    io.Close();
    // Has to come before the size is taken: GlobalSize measures the whole block, so spare room at
    // its end would land in the seed.
    io.Strip();
    // The handle is asked for again instead of using block, so nothing depends on the grown buffer
    // keeping its first handle.
    HGLOBAL written = io.GetBuffer();
    const char* p = static_cast<const char*>(GlobalLock(written));
    const std::string bytes(p, GlobalSize(written));
    GlobalUnlock(written);
    // Detached before the block is freed, so that io is not left with a dead handle when it is
    // destroyed.
    io.DetachAll();
    GlobalFree(written);
    // A 10, then ten values for the ten items written above, in their order. Adding or moving a
    // Write call means changing this list too.
    const char order[] = {10, 0, 1, 2, 3, 4, 5, 6, 7, 8, 10};
    fuzz::WriteSeed(folder, "items", std::string(order, sizeof order) + bytes);
}
