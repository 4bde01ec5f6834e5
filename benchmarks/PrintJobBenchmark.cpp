// What a print job costs per label: the sample label (4 x 2 inches at 203
// dpi: a heading, a counter shown as text and as a GS1-128 barcode, a frame)
// printed through the print-job engine (lumoClient::Print) to the virtual
// label printer, every page rasterised with the PNG pictures switched off,
// the same with a PNG picture of every label, and to the PDF printer; 1,000, 10,000 and 40,000 labels, so that the cost
// per label can be compared. The peak resident size of the process is
// reported as a counter (run one count per process to see it per count).
// Driver/N prints the sample through the virtual printer's driver dialogue
// with its texts in the printer's resident font and the barcode drawn by
// the printer, and counts the pass-through bytes sent per label.
//
//   build/bin/print_job_benchmark --benchmark_filter=Virtual/10000
#include "components/barkern/BarcodeFormats.h"
#include "components/barkern/TBarServerBase.h"
#include "designer/model/document/DocTemplates.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelPrinterBinder.h"
#include "designer/ui/document/lumoDocManager.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/objects/TBarcode.h"
#include "designer/model/objects/TRectangle.h"
#include "designer/model/objects/TText.h"
#include "designer/model/devices/TLumoPrinter.h"
#include "designer/model/services/StartupGlobals.h"
#include "designer/model/variables/TAppID.h"
#include "designer/model/variables/TEan128Operator.h"
#include "designer/model/variables/TFormat.h"
#include "designer/model/variables/TPromptVar.h"
#include "designer/ui/printing/lumoClient.h"
#include "drivers/Drivers.h"
#include "drivers/PdfPrinter.h"
#include "drivers/VirtualLabelPrinter.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>

namespace {

std::string Folder()
{
    static std::string folder;
    if (folder.empty()) {
        char pattern[] = "/tmp/kavex-print-bench-XXXXXX";
        folder = mkdtemp(pattern);
        setenv("KAVEX_HOME", folder.c_str(), 1);
        setenv("XDG_DATA_HOME", (folder + "/xdg-data").c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
    return folder;
}

struct Environment {
    std::unique_ptr<QApplication> app;
    TBarServerBase engine{1, "", false, nullptr, false, 12};
    std::unique_ptr<lumoDocManager> manager;
    std::unique_ptr<lumoClient> client;

    Environment()
    {
        Folder();
        static int argc = 1;
        static char name[] = "print_job_benchmark";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
        RegisterKavexDrivers();
        BarServer = &engine;
        LoadFormatsDef((std::string(KAVEX_SOURCE_DIR) + "/resources/FORMATS.DEF").c_str(), GlobalFormats);
        for (int i = 0; i < BarcodeFormatCount(); ++i) {
            unsigned char record[52] = {};
            if (MakeBarcodeFormatRecord(i, record))
                GlobalFormats.push_back(std::make_unique<TFormat>(TFormat::FromRecordBytes(record)));
        }
        InitAppIDList(std::string(KAVEX_SOURCE_DIR) + "/resources/APPI.DEF", nullptr);
        InstallVirtualLabelPrinter("Shelf");
        SetVirtualPrinterProfileValue("Shelf", "PaperWidth", "1016");
        SetVirtualPrinterProfileValue("Shelf", "PaperLength", "508");
        SetVirtualPrinterProfileValue("Shelf", "PagePictures", "0");
        // The same printer as a fresh installation has it: a PNG picture
        // of every label beside the print file.
        InstallVirtualLabelPrinter("Pictures");
        SetVirtualPrinterProfileValue("Pictures", "PaperWidth", "1016");
        SetVirtualPrinterProfileValue("Pictures", "PaperLength", "508");
        InstallPdfPrinter("Paper");
        manager = std::make_unique<lumoDocManager>(dmMDI | dmMenu, nullptr);
        RegisterDocTemplates(*manager);
        client = std::make_unique<lumoClient>();
    }
};

Environment& Env()
{
    static Environment env;
    return env;
}

lumoDocument* SampleOn(const char* printer)
{
    auto* doc = dynamic_cast<lumoDocument*>(Env().manager->CreateDoc(
        LabelTemplate(), (std::string(KAVEX_SOURCE_DIR) + "/resources/samples/Sample.lbl").c_str(), nullptr,
        dtNoAutoView));
    if (!doc)
        return nullptr;
    doc->GetLabel()->Settings.BarcodePrinting = false;
    TLumoPrinter chosen;
    if (!chosen.Bind(printer) || TLabelPrinterBinder(*doc->GetLabel()).ChangePrinter(&chosen) != 0)
        return nullptr;
    return doc;
}

void Report(benchmark::State& state, int labels)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024.0;
    state.counters["us_per_label"] =
        benchmark::Counter(double(labels) * double(state.iterations()), benchmark::Counter::kIsRate |
                                                                           benchmark::Counter::kInvert);
}

// Prints the sample's quantity of labels on printer into file.
void PrintSample(benchmark::State& state, const char* printer, const char* file)
{
    const int labels = int(state.range(0));
    lumoDocument* doc = SampleOn(printer);
    if (!doc) {
        state.SkipWithError("the sample cannot be opened");
        return;
    }
    const std::string output = Folder() + "/" + file;
    std::filesystem::create_directories(std::filesystem::path(output).parent_path());
    for (auto _ : state)
        Env().client->GetPrintJob().Print(doc, PrintOrderOf(labels, 0, 1, 1, output.c_str(), 1));
    Report(state, labels);
    doc->SetDirty(false);
}

void Virtual(benchmark::State& state)
{
    PrintSample(state, "Shelf", "virtual.prn");
}
BENCHMARK(Virtual)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The virtual printer with its page pictures on (the default): one PNG
// file a label, written as its page ends.
void Pictures(benchmark::State& state)
{
    PrintSample(state, "Pictures", "pictures/labels.prn");
}
BENCHMARK(Pictures)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The sample through the driver dialogue, its texts and barcode drawn by the
// printer (the frame stays a picture: the virtual driver draws no boxes).
void Driver(benchmark::State& state)
{
    const int labels = int(state.range(0));
    lumoDocument* doc = SampleOn("Shelf");
    if (!doc) {
        state.SkipWithError("the sample cannot be opened");
        return;
    }
    TLabel& label = *doc->GetLabel();
    label.Settings.BarcodePrinting = true;
    TLumoPrinter chosen;
    if (!chosen.Bind("Shelf") || TLabelPrinterBinder(label).ChangePrinter(&chosen) != 0) {
        state.SkipWithError("the driver dialogue cannot be bound");
        return;
    }
    for (TObject* object : label.GetObjects()) {
        if (auto* text = dynamic_cast<TText*>(object)) {
            std::strncpy(text->Font.lfFaceName, "Kavex 4", LF_FACESIZE - 1);
            text->PrinterFont = true;
            text->UpdatePrinterMetrics();
            text->RecalcSize();
        } else if (auto* barcode = dynamic_cast<TBarcode*>(object)) {
            barcode->Data.PrinterElement = 1;
        }
    }
    const std::string output = Folder() + "/driver.prn";
    for (auto _ : state)
        Env().client->GetPrintJob().Print(doc, PrintOrderOf(labels, 0, 1, 1, output.c_str(), 1));
    Report(state, labels);
    // Every pass-through packet is logged as "PASSTHROUGH <bytes> <hex>".
    std::ifstream printed(output);
    double bytes = 0;
    for (std::string line; std::getline(printed, line);)
        if (line.rfind("PASSTHROUGH ", 0) == 0)
            bytes += std::stod(line.substr(12));
    state.counters["passthrough_bytes_per_label"] = bytes / double(labels);
    doc->SetDirty(false);
}
BENCHMARK(Driver)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

void Pdf(benchmark::State& state)
{
    PrintSample(state, "Paper", "labels.pdf");
}
BENCHMARK(Pdf)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
