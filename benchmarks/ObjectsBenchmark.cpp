// What production costs per label in the barcodes: every printed label
// gives each bound barcode a new value, which the engine encodes and
// measures on the printer's scale.
#include "components/barkern/TBarServerBase.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/objects/TBarcode.h"
#include "designer/model/services/StartupGlobals.h"
#include "designer/model/variables/TVar.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <memory>
#include <string>

namespace {

struct Engine {
    Engine() : server(1, "", false, nullptr, false, 12) { BarServer = &server; }
    ~Engine() { BarServer = nullptr; }
    TBarServerBase server;
};

// kind, and a value maker for label n
void SetBarcodeContents(benchmark::State& state, int kind, std::string (*value)(int))
{
    static Engine engine;
    TLabel label;
    label.PrinterScale.SetFromResolution(300, 300);
    TBarcode barcode(&label, 1);
    barcode.Data.Kind = kind;
    barcode.Data.FormatId = 0;
    TVar v(&label, 1);
    barcode.Var = &v;
    int n = 0;
    for (auto _ : state) {
        const std::string text = value(n++);
        if (!barcode.SetContents(TLumoContents(text), -1, 0))
            state.SkipWithError(("refused: " + text).c_str());
    }
}

std::string Code128(int n)
{
    return "LOT-" + std::to_string(100000 + n % 900000);
}

// GS1 data with a serial shipping container code whose check digit is
// worked out for the number.
std::string Sscc(int n)
{
    std::string digits = "10614141" + std::to_string(100000000 + n % 900000000);
    int sum = 0;
    for (size_t i = 0; i < digits.size(); ++i)
        sum += (digits[digits.size() - 1 - i] - '0') * (i % 2 == 0 ? 3 : 1);
    return "[00]" + digits + std::to_string((10 - sum % 10) % 10);
}

std::string Qr(int n)
{
    return "https://example.com/item/" + std::to_string(n);
}

void BM_Code128(benchmark::State& state)
{
    SetBarcodeContents(state, 24, Code128);
}
void BM_Gs1_128(benchmark::State& state)
{
    SetBarcodeContents(state, 26, Sscc);
}
void BM_Gs1DataMatrix(benchmark::State& state)
{
    SetBarcodeContents(state, 72, Sscc);
}
void BM_QrCode(benchmark::State& state)
{
    SetBarcodeContents(state, 75, Qr);
}

BENCHMARK(BM_Code128)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Gs1_128)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Gs1DataMatrix)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QrCode)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
