// What a production run costs per label in the variables: a label with 5
// counters, 2 clock variables and 3 prompted variables is stepped and every
// variable's print value is taken, as for each printed label.
#include "designer/document/TLabel.h"
#include "designer/variables/TClockVar.h"
#include "designer/variables/TFormat.h"
#include "designer/variables/TPromptVar.h"
#include "designer/variables/TVar.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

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
        for (const auto& f : GlobalFormats)
            label->GetFormats().push_back(std::make_unique<TFormat>(*f));
        // Five counters: numeric up and down, alphanumeric, with carries.
        const struct {
            int32_t format;
            const char* value;
            int32_t increment;
        } counters[] = {{1, "000001", IncrementUp},   {1, "999999", IncrementDown}, {2, "A00Z9", IncrementUp},
                        {0, "LOT-0001", IncrementUp}, {1, "0000000099", IncrementUp}};
        int32_t id = 1;
        for (const auto& c : counters) {
            TVar* v = Add<TVar>(id++, c.format, VarPrompted);
            v->Value = c.value;
            v->Length = int32_t(std::strlen(c.value));
            v->IncrementType = c.increment;
            v->StepInfo.StepInt = 1;
        }
        // Two clock variables: a date and a time.
        Add<TClockVar>(id++, 6, VarClock)->SetNow();
        Add<TClockVar>(id++, 7, VarClock)->SetNow();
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
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("labels");
}

} // namespace

BENCHMARK(StepLabelVariables)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // Settings and files of the run stay in a folder of their own.
    std::string home = (std::filesystem::temp_directory_path() / "kavex-benchmark").string();
    std::filesystem::create_directories(home);
    setenv("KAVEX_HOME", home.c_str(), 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(home);
    return 0;
}
