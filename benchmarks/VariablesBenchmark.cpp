// What a production run costs per label in the variables: a label with 5
// counters, 2 clock variables and 3 prompted variables is stepped and every
// variable's print value is taken, as for each printed label.
#include "designer/model/document/TLabel.h"
#include "designer/model/variables/TClockVar.h"
#include "designer/model/variables/PictureFactory.h"
#include "designer/model/variables/TFormat.h"
#include "designer/model/variables/TPromptVar.h"
#include "designer/model/variables/TVar.h"
#include "components/digalgo/TAlgo.h"
#include "designer/model/services/StartupGlobals.h"
#include "designer/model/variables/TAlgoOperator.h"
#include "designer/model/variables/TAppID.h"
#include "designer/model/variables/TConcOperator.h"
#include "designer/model/variables/TDateAddOperator.h"
#include "designer/model/variables/TEan128Operator.h"
#include "designer/model/variables/TOperator.h"
#include "designer/model/variables/TSubsetOperator.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

// Gives a clock variable the date or time pictures it is made with.
void UsePictures(TVar& v, int type)
{
    // The variable holds its pictures through raw pointers, so the old ones are deleted before the
    // pointers are overwritten. MakePicture runs once for each pointer: a single object in both
    // would be deleted twice by the next call.
    delete v.InputPicture;
    delete v.OutputPicture;
    v.InputPicture = MakePicture(uint32_t(type)).release();
    v.OutputPicture = MakePicture(uint32_t(type)).release();
}

// The label under test, with vars holding plain pointers to its variables in the order they were
// added: 0 to 4 the counters, 5 the date, 6 the time, 7 to 9 the prompted ones. IDs run one ahead
// of the index, 1 to 10. StepLabelVariablesAndFunctions picks its inputs by index, so reordering
// the constructor changes what the functions work on.
struct LabelWithVariables {
    std::unique_ptr<TLabel> label = std::make_unique<TLabel>();
    std::vector<TVar*> vars;

    template <typename T>
    T* Add(int32_t id, int32_t formatId, int32_t kind)
    {
        auto* v = new T(label.get());
        v->ID = id;
        v->InputType = kind;
        v->FormatID = formatId;
        v->UpdateFormat();
        label->GetVariables().Add(v);
        vars.push_back(v);
        return v;
    }

    LabelWithVariables()
    {
        // GlobalFormats must be loaded before this constructor runs. The label gets copies, so
        // clearing the global list later leaves its formats alone.
        for (const auto& f : GlobalFormats)
            label->GetFormats().push_back(std::make_unique<TFormat>(*f));
        // Five counters: numeric up and down, alphanumeric, with carries.
        const struct {
            int32_t format;
            const char* value;
            int32_t increment;
        } counters[] = {{1, "000001", IncrementUp},   {1, "999999", IncrementDown}, {2, "A00Z9", IncrementUp},
                        {2, "LOT0001", IncrementUp}, {1, "0000000099", IncrementUp}};
        int32_t id = 1;
        for (const auto& c : counters) {
            TVar* v = Add<TVar>(id++, c.format, VarPrompted);
            v->Value = c.value;
            // The length comes from the start value, so leading zeros count: "0000000099" is a
            // counter of 10 places, not 2.
            v->Length = int32_t(std::strlen(c.value));
            v->IncrementType = c.increment;
            v->StepInfo.StepInt = 1;
        }
        // Two clock variables: a date and a time.
        TClockVar* today = Add<TClockVar>(id++, 6, VarClock);
        TClockVar* now = Add<TClockVar>(id++, 7, VarClock);
        UsePictures(*today, PictureDate);
        UsePictures(*now, PictureTime);
        today->SetNow();
        now->SetNow();
        // Three prompted variables with their typed values.
        for (const char* text : {"Apples", "4006381333931", "Batch 7"}) {
            TPromptVar* p = Add<TPromptVar>(id++, 0, VarPrompted);
            p->Value = text;
            p->Length = 20;
        }
    }
};

void StepLabelVariables(benchmark::State& state)
{
    // The benchmark library may call this function several times while it settles the iteration
    // count, and the other benchmark fills the same global list, so the list is emptied before
    // each load. The load must precede l, whose constructor copies from it.
    GlobalFormats.clear();
    std::string formats = std::string(KAVEX_SOURCE_DIR) + "/resources/FORMATS.DEF";
    LoadFormatsDef(formats.c_str(), GlobalFormats);
    LabelWithVariables l;
    TLumoContents out;
    for (auto _ : state) {
        for (TVar* v : l.vars) {
            v->Step(1, 1);
            v->GetPrintValue(out, nullptr);
            benchmark::DoNotOptimize(out);
        }
    }
    // One item is one label, that is one pass over the ten variables, so the reported items per
    // second are labels per second.
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("labels");
}

// The same label with five functions computed from its variables:
// concatenation, substring, check digit, date addition and GS1-128.
void StepLabelVariablesAndFunctions(benchmark::State& state)
{
    GlobalFormats.clear();
    std::string formats = std::string(KAVEX_SOURCE_DIR) + "/resources/FORMATS.DEF";
    LoadFormatsDef(formats.c_str(), GlobalFormats);
    InitAppIDList(std::string(KAVEX_SOURCE_DIR) + "/resources/APPI.DEF", nullptr);
    TAlgo algo;
    // The global points at a local object, so it has to be set back to null before this function
    // returns.
    Algo = &algo;

    LabelWithVariables l;
    TLabel& label = *l.label;
    TVars& vars = label.GetVariables();
    TOperators& ops = label.GetOperators();
    // Ties an operator to its inputs in both directions: the operator lists the variables, and
    // each variable lists the operator as a consumer. The teardown at the end has to undo the
    // second half.
    auto link = [&](TOperator* op, std::initializer_list<TVar*> inputs) {
        OperatorListAdd(ops, op);
        for (TVar* in : inputs) {
            op->InVars.Add(in);
            in->GetConsumers().push_back(op);
        }
    };
    TVar* serial = l.vars[0];     // "000001"
    TVar* lot = l.vars[3];        // "LOT-0001"
    TVar* gtin = l.vars[4];       // a 10-digit counter
    TVar* date = l.vars[5];       // clock date
    TVar* product = l.vars[7];    // "Apples"

    auto* conc = new TConcOperator(label, 1, vars, true);
    link(conc, {product, serial});
    conc->nVariables = 2;
    conc->VarIDs[0] = product->ID;
    conc->VarIDs[1] = serial->ID;
    conc->Separator.assign(1, ' ');

    auto* subset = new TSubsetOperator(label, 2, vars, true);
    link(subset, {lot});
    subset->Offset = 3;
    subset->Length = 4;

    auto* check = new TAlgoOperator(label, 3, vars, true);
    link(check, {gtin});
    check->AlgoName = "GS1 Mod 10";

    auto* add = new TDateAddOperator(label, 4, vars, true);
    link(add, {date});
    add->InVar = date;
    add->Days = 30;
    for (TVar* out : add->OutVars)
        UsePictures(*out, PictureDate);

    auto* gs1 = new TEan128Operator(label, 5, vars, true);
    link(gs1, {lot, serial});
    // In the GS1 standard, 10 marks a batch or lot number and 21 a serial number. The lookup can
    // answer null, in which case the slot gets ID 0.
    const TAppID* batch = FindAppIDByText("10");
    const TAppID* serialAi = FindAppIDByText("21");
    gs1->nVariables = 2;
    gs1->VariableID[0] = lot->ID;
    gs1->AppID[0] = batch ? batch->ID : 0;
    gs1->VariableID[1] = serial->ID;
    gs1->AppID[1] = serialAi ? serialAi->ID : 0;

    ComputeOperatorLevels(ops);
    TLumoContents out;
    for (auto _ : state) {
        // Three separate passes: all variables step before a function computes, so one with two
        // inputs, such as lot and serial, sees both at the same label. Print values come last,
        // when the functions have run. The order among the five functions does not matter, as none
        // takes another's output.
        for (TVar* v : l.vars)
            v->Step(1, 1);
        for (TOperator* op : ops)
            op->Compute();
        // This walks the label's own list, which the operators were constructed with, rather than
        // the ten pointers in l.vars.
        for (TVar* v : vars) {
            v->GetPrintValue(out, nullptr);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("labels");
    // Printed after the timed loop, so showing the values does not add to the measured time.
    if (std::getenv("KAVEX_BENCHMARK_SHOW"))
        for (TVar* v : vars)
            std::fprintf(stderr, "%s = %s\n", v->LongName.c_str(), v->Value.narrow().c_str());
    // Each operator is taken out of its inputs' consumer lists before it is deleted, because the
    // variables live on until l is destroyed and would keep dangling pointers. The list itself
    // still holds the deleted pointers until ops.clear().
    for (TOperator* op : ops) {
        for (TVar* in : op->InVars)
            in->GetConsumers().Detach(op);
        delete op;
    }
    ops.clear();
    Algo = nullptr;
    ClearAppIDList();
}

} // namespace

BENCHMARK(StepLabelVariables)->Unit(benchmark::kMicrosecond);
BENCHMARK(StepLabelVariablesAndFunctions)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // Settings and files of the run stay in a folder of their own.
    std::string home = (std::filesystem::temp_directory_path() / "kavex-benchmark").string();
    std::filesystem::create_directories(home);
    // Set before the benchmarks start, and replacing any value already in the environment, so that
    // a user's own folder is not used.
    setenv("KAVEX_HOME", home.c_str(), 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(home);
    return 0;
}
