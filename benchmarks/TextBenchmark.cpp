// What drawing the texts of a label costs on the printer: a label of 4 x 2
// inches with 10 texts (several sizes, one turned a quarter, one inverse)
// is drawn into a 1-bit page of 203 dpi, as each printed label is. The
// texts are measured once as the design view leaves them, so their widths
// come from the font cache; a second benchmark also gives the four texts
// bound to variables (best before, lot, the two prices) a new value per
// label through the batch cache, as a production run does. (The label holds
// no rectangles: the shape objects are not in the tree yet.)
#include "designer/model/document/TLabel.h"
#include "designer/model/objects/TFontCache.h"
#include "designer/model/objects/TText.h"
#include "designer/model/printing/TProduction.h"
#include "designer/model/variables/TVar.h"
#include "platform/framework/TDC.h"
#include "platform/win/gdi/GdiQt.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct TextLabel {
    std::unique_ptr<TLabel> label = std::make_unique<TLabel>();
    std::vector<std::unique_ptr<TText>> texts;
    std::vector<TText*> bound;
    std::shared_ptr<TMemoryPrinterDevice> device = TMemoryPrinterDevice::Make(203, 203, 4, 2, 1);
    HDC dc = CreatePrinterDC(device);
    TVar var{label.get(), 7};

    TextLabel()
    {
        label->ScreenScale.SetFromResolution(96, 96);
        label->PrinterScale.SetFromResolution(203, 203);
        label->SetLabelSize(10160, 5080);
        label->GetSVisor().SetPrinterDC(dc);
        struct Spec {
            int x, y, points, rotation;
            bool inverse;
            const char* contents;
            bool bound;
        };
        const Spec specs[] = {
            {200, 200, 24, 0, false, "KAVEX FRESH PRODUCE", false},
            {200, 1300, 12, 0, false, "Best before: 2026-12-31", true},
            {200, 1900, 10, 0, false, "Lot 4711-0815 / Line 3", true},
            {200, 2400, 8, 0, false, "Keep refrigerated between 2 and 7 degrees", false},
            {200, 2800, 8, 0, false, "Packed in a protective atmosphere", false},
            {200, 3300, 14, 0, true, "NET 500 g", false},
            {5200, 1300, 18, 0, false, "EUR 3.49", true},
            {5200, 2300, 10, 0, false, "EUR 6.98 / kg", true},
            {5200, 3300, 6, 0, false, "Kavex Technologies, Label Street 1\r\n12345 Sample Town", false},
            {9200, 300, 9, 90, false, "Made in the EU", false},
        };
        for (const Spec& s : specs) {
            auto t = std::make_unique<TText>(label.get(), label->NextObjectId(), s.x, s.y);
            SetLogFontFace(&t->Font, "Liberation Sans");
            t->FontHeight = s.points * 10;
            t->UpdatePrinterMetrics();
            t->Rotation = s.rotation;
            t->Inverse = s.inverse;
            t->Contents = s.contents;
            t->RecalcSize();
            if (s.bound) {
                t->Var = &var;
                t->AllocValueCache(1);
                bound.push_back(t.get());
            }
            texts.push_back(std::move(t));
        }
        DOCINFOA info{};
        info.cbSize = sizeof info;
        info.lpszDocName = "bench";
        StartDoc(dc, &info);
        StartPage(dc);
    }
    ~TextLabel()
    {
        EndPage(dc);
        EndDoc(dc);
        label->GetSVisor().SetPrinterDC(nullptr);
        DeleteDC(dc);
    }
    void Draw()
    {
        // A fresh white page, as StartPage gives each label.
        if (QImage* page = GetDCImage(dc))
            page->fill(Qt::white);
        label->CurrentScale = &label->PrinterScale;
        TDC printer(dc);
        for (auto& t : texts)
            t->Draw(printer, t->Rect, TDrawPass{TDrawTarget::Print});
        label->CurrentScale = &label->ScreenScale;
    }
};

QGuiApplication& Application()
{
    static int argc = 1;
    static char name[] = "text_benchmark";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return app;
}

void DrawTextLabel(benchmark::State& state)
{
    Application();
    TextLabel l;
    for (auto _ : state) {
        l.Draw();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(DrawTextLabel)->Unit(benchmark::kMillisecond);

void SetContentsAndDrawTextLabel(benchmark::State& state)
{
    Application();
    TextLabel l;
    TProduction production(l.label.get(), 1, nullptr);
    l.label->SetProduction(&production);
    std::vector<std::string> base;
    for (TText* t : l.bound)
        base.push_back(t->Contents.narrow());
    int serial = 0;
    for (auto _ : state) {
        ++serial;
        const std::string number = std::to_string(serial % 1000);
        for (size_t i = 0; i < l.bound.size(); ++i)
            l.bound[i]->SetContents(TLumoContents(base[i] + " " + number), serial, 0);
        l.Draw();
        benchmark::ClobberMemory();
    }
    l.label->SetProduction(nullptr);
}
BENCHMARK(SetContentsAndDrawTextLabel)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
