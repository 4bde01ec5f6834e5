// What fitting costs: a paragraph of 500 characters fitted to its frame by
// font size, with the halving search on a TrueType font and with the walk
// down a printer list font's heights, and a rich text of 1,000 characters
// in three sizes fitted by best fit. Each iteration starts the search
// afresh, as a new value of a bound object does.
#include "designer/model/document/TLabel.h"
#include "designer/model/objects/TFontCache.h"
#include "designer/model/objects/TParagraph.h"
#include "designer/model/objects/TRTFText.h"
#include "platform/win/gdi/GdiQt.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// A 203-dpi printer that holds a list font of 10 x 20 dots.
class TListFontPrinter : public TMemoryPrinterDevice {
public:
    TListFontPrinter() : TMemoryPrinterDevice(Info()) {}
    std::vector<TGdiDeviceFont> GetDeviceFonts() const override
    {
        TGdiDeviceFont list;
        list.Face = "KAVEX 0";
        list.Scalable = false;
        list.Height = 20;
        list.AveWidth = 10;
        return {list};
    }

private:
    static TGdiDeviceInfo Info()
    {
        TGdiDeviceInfo info;
        info.DpiX = info.DpiY = 203;
        info.PhysicalWidth = info.PrintableWidth = 812;
        info.PhysicalHeight = info.PrintableHeight = 1218;
        info.BitsPixel = 1;
        return info;
    }
};

QGuiApplication& Application()
{
    static int argc = 1;
    static char name[] = "paragraph_benchmark";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return app;
}

struct TFitLabel {
    std::unique_ptr<TLabel> label = std::make_unique<TLabel>();
    HDC dc = CreatePrinterDC(std::make_shared<TListFontPrinter>());
    TFitLabel()
    {
        label->PrinterScale.SetFromResolution(203, 203);
        label->SetLabelSize(10160, 15240);
        label->GetSVisor().SetPrinterDC(dc);
    }
    ~TFitLabel()
    {
        label->GetSVisor().SetPrinterDC(nullptr);
        DeleteDC(dc);
    }
};

std::string Words(size_t length)
{
    static const char* const words[] = {"label", "printer", "paragraph", "fits", "the", "frame", "of", "text"};
    std::string s;
    for (size_t i = 0; s.size() < length; ++i)
        s += std::string(words[i % 8]) + " ";
    s.resize(length);
    return s;
}

void FitParagraph(benchmark::State& state, const char* face)
{
    Application();
    TFitLabel l;
    TParagraph p(l.label.get(), 1, 200, 200);
    SetLogFontFace(&p.Font, face);
    p.UpdatePrinterMetrics();
    p.SyncFontSize(false);
    p.Rect = RECT{200, 200, 6200, 4200};
    p.Contents = TLumoContents(Words(500));
    p.BestFit = true;
    p.MinFontHeight = 40;
    p.MaxFontHeight = 480;
    for (auto _ : state) {
        p.FontHeight = 240;
        p.NeedsRefit = true;
        p.RecalcSize();
        benchmark::DoNotOptimize(p.LineCount);
    }
    state.counters["layouts"] = p.LastFitTrials;
}

void FitParagraphTrueType(benchmark::State& state)
{
    FitParagraph(state, "Liberation Sans");
}
BENCHMARK(FitParagraphTrueType)->Unit(benchmark::kMillisecond);

void FitParagraphPrinterFont(benchmark::State& state)
{
    FitParagraph(state, "KAVEX 0");
}
BENCHMARK(FitParagraphPrinterFont)->Unit(benchmark::kMillisecond);

void FitRichText(benchmark::State& state)
{
    Application();
    TFitLabel l;
    const std::string text = Words(1000);
    const std::string rtf = "{\\rtf1{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs40 " + text.substr(0, 100) + "\\par\\fs24 " +
                            text.substr(100, 700) + "\\par\\fs16 " + text.substr(800) + "}";
    TRTFText r(l.label.get(), 1, 200, 200);
    SetLogFontFace(&r.Font, "Liberation Sans");
    r.Rect = RECT{200, 200, 6200, 4200};
    r.Contents = TLumoContents(rtf);
    r.BestFit = true;
    r.MinFontSize = 4;
    r.MaxFontSize = 48;
    for (auto _ : state) {
        r.RecalcSize();
        benchmark::DoNotOptimize(r.TextFits);
    }
}
BENCHMARK(FitRichText)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
