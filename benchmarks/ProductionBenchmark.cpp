// What the production run costs per label: a label with a counter, a date,
// a prompted variable and a GS1-128 function is run for 10,000 labels, one
// and four labels per page; every page is prepared and every position's
// values are put into the objects (UpdateObjects), as the printout does
// before it draws a position. Drawing itself is not measured.
#include "designer/model/document/TLabel.h"
#include "designer/model/objects/TObject.h"
#include "designer/model/printing/TProduction.h"
#include "designer/model/services/StartupGlobals.h"
#include "designer/model/variables/PictureFactory.h"
#include "designer/model/variables/TAppID.h"
#include "designer/model/variables/TClockVar.h"
#include "designer/model/variables/TEan128Operator.h"
#include "designer/model/variables/TFormat.h"
#include "designer/model/variables/TPromptVar.h"
#include "drivers/DriverInterface.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

// Both the quantity each run asks for and the count it is checked against. It divides evenly by
// both page sizes, so no page is part filled: at four a page it makes 2,500 pages.
constexpr int Labels = 10000;

// An object that takes its value and nothing more.
class TValueObject : public TObject {
public:
    TValueObject(TLabel* label, int32_t id, TVar* var) : TObject(label, id, 100, 100, 2000, 500)
    {
        Type = ObjectText;
        Var = var;
    }
    // Accepts every value without layout or encoding, so neither adds to the measured time. The
    // stored copy is what RunProduction can print at the end.
    bool SetContents(const TLumoContents& value, int, int) override
    {
        Shown = value;
        return true;
    }
    TLumoContents Shown;
};

struct ProductionLabel {
    std::unique_ptr<TLabel> label = std::make_unique<TLabel>();

    // The fields are set before UpdateFormat, which takes no arguments and so can only work from
    // the variable itself. The label's list receives the raw pointer; the returned one serves for
    // further setup.
    template <typename T>
    T* Add(int32_t id, const char* name, int32_t formatId, int32_t kind)
    {
        auto* v = new T(label.get());
        v->ID = id;
        v->LongName = name;
        v->InputType = kind;
        v->FormatID = formatId;
        v->UpdateFormat();
        label->GetVariables().Add(v);
        return v;
    }
    void Bind(int32_t id, TVar* var) { label->AddObject(new TValueObject(label.get(), id, var), false); }

    explicit ProductionLabel(int perPage)
    {
        // The label works with copies of its own, so GlobalFormats must be loaded before this
        // constructor runs.
        for (const auto& f : GlobalFormats)
            label->GetFormats().push_back(std::make_unique<TFormat>(*f));
        label->SetLabelSize(10000, 5000);
        label->Settings.LabelCount = {perPage, 1};

        // The only variable here set to count up. It also feeds the GS1 function below, so that
        // result changes along with it.
        auto* serial = Add<TPromptVar>(1, "Serial", 1, VarPrompted);
        serial->DefaultType = DefaultFixed;
        serial->DefaultValue = TLumoContents("000001");
        serial->Length = 6;
        serial->IncrementType = IncrementUp;
        auto* date = Add<TClockVar>(2, "Date", 6, VarClock);
        // The picture members are raw pointers: the old ones are deleted before being replaced,
        // and release() hands over the new ones. Each member gets a separate picture.
        delete date->InputPicture;
        delete date->OutputPicture;
        date->InputPicture = MakePicture(uint32_t(PictureDate)).release();
        date->OutputPicture = MakePicture(uint32_t(PictureDate)).release();
        auto* product = Add<TPromptVar>(3, "Product", 0, VarPrompted);
        product->DefaultType = DefaultFixed;
        product->DefaultValue = TLumoContents("Apples");
        product->Length = 20;
        auto* lot = Add<TPromptVar>(4, "Lot", 0, VarPrompted);
        lot->DefaultType = DefaultFixed;
        lot->DefaultValue = TLumoContents("LOT7");
        lot->Length = 10;

        TVars& vars = label->GetVariables();
        auto* gs1 = new TEan128Operator(*label, 1, vars, true);
        OperatorListAdd(label->GetOperators(), gs1);
        // The link is made in both directions, and the destructor undoes the variables' side. The
        // order, lot then serial, matches slots 0 and 1 below.
        for (TVar* in : {static_cast<TVar*>(lot), static_cast<TVar*>(serial)}) {
            gs1->InVars.Add(in);
            in->GetConsumers().push_back(gs1);
        }
        // Application identifiers 10 (batch or lot) and 21 (serial number). One that is not in the
        // loaded list gives ID 0 instead of a null dereference.
        const TAppID* batch = FindAppIDByText("10");
        const TAppID* serialAi = FindAppIDByText("21");
        gs1->nVariables = 2;
        gs1->VariableID[0] = lot->ID;
        gs1->AppID[0] = batch ? batch->ID : 0;
        gs1->VariableID[1] = serial->ID;
        gs1->AppID[1] = serialAi ? serialAi->ID : 0;

        Bind(1, serial);
        Bind(2, date);
        Bind(3, product);
        Bind(4, gs1->EAN);
        Bind(5, gs1->TextEAN);
    }
    // Runs before the label member is destroyed, so the variables still exist. Each operator is
    // detached from its inputs first, as they would otherwise keep a pointer to a deleted
    // consumer; InVars must be read before the delete. Clearing the list then leaves the label no
    // dangling pointers.
    ~ProductionLabel()
    {
        for (TOperator* op : label->GetOperators()) {
            for (TVar* in : op->InVars)
                in->GetConsumers().Detach(op);
            delete op;
        }
        label->GetOperators().clear();
    }
};

void RunProduction(benchmark::State& state)
{
    // The framework calls this function once or more per argument, so formats left from an earlier
    // call are dropped first.
    GlobalFormats.clear();
    const std::string formats = std::string(KAVEX_SOURCE_DIR) + "/resources/FORMATS.DEF";
    LoadFormatsDef(formats.c_str(), GlobalFormats);
    InitAppIDList(std::string(KAVEX_SOURCE_DIR) + "/resources/APPI.DEF", nullptr);
    // Needs the formats and application identifiers loaded above.
    ProductionLabel l(int(state.range(0)));
    int64_t labels = 0;
    for (auto _ : state) {
        TProductionParams params;
        params.Quantity = Labels;
        PrintoutPageRecord record;
        TProduction run(nullptr, &l.label->GetPrinter(), l.label.get(), 1, &params, &record);
        run.Start();
        bool first = true;
        // Ends early if PreparePage returns non-zero; the check after End then reports the
        // shortfall.
        while (run.Produced < run.Requested) {
            if (run.PreparePage(first) != 0)
                break;
            first = false;
            for (int i = 0; i < run.LabelsPerPage; ++i) {
                int kind = 0;
                run.GetLabelState(i, kind);
                // Positions without a label are skipped: 10 labels at four a page would leave two
                // on the third page.
                if (kind != LabelStateEmpty)
                    run.UpdateObjects(i);
            }
        }
        run.End();
        labels += run.Produced;
        if (run.Produced != Labels)
            state.SkipWithError("the run did not produce every label");
    }
    // The total covers all iterations, as does the measured time: 20,000 labels in 0.1 s is
    // 200,000 a second, inverted to 5 microseconds each.
    state.SetItemsProcessed(labels);
    // Seconds per label, shown in microseconds.
    state.counters["per_label"] = benchmark::Counter(double(labels), benchmark::Counter::kIsRate |
                                                                         benchmark::Counter::kInvert);
    // The cast holds because Bind is the only place that adds objects to this label.
    if (std::getenv("KAVEX_BENCHMARK_SHOW"))
        for (TObject* o : l.label->GetObjects())
            std::fprintf(stderr, "%d = %s\n", o->Id, static_cast<TValueObject*>(o)->Shown.narrow().c_str());
    ClearAppIDList();
}

} // namespace

// The argument is the number of labels per page.
BENCHMARK(RunProduction)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Settings and files of the run stay in a folder of their own.
    std::string home = (std::filesystem::temp_directory_path() / "kavex-benchmark").string();
    std::filesystem::create_directories(home);
    // Set before any benchmark runs, and replaces a value already in the environment.
    setenv("KAVEX_HOME", home.c_str(), 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(home);
    return 0;
}
