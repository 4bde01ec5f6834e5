// What a rich text costs to lay out, from a few lines to the longest text
// a rich text may hold (4,194,304 characters of RTF): words in one size in
// a 60 x 40 mm frame on a 203-dpi printer, measured with best fit off and
// on, as a new value of a bound rich text is. The words of 1 kB fit; those
// of 100 kB and 4 MB do not, even at the smallest size, and are refused.
// "Formatting" is 4 MB of formatting words around a few words that fit.
#include "designer/model/document/TLabel.h"
#include "designer/model/objects/TRTFText.h"
#include "platform/win/gdi/GdiQt.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

QGuiApplication& Application()
{
    static int argc = 1;
    static char name[] = "rich_text_benchmark";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return app;
}

constexpr size_t Limit = 4194304;

// An RTF text of length characters: words, or formatting words around
// three words.
std::string Rtf(size_t length, bool formatting)
{
    const std::string head = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs28 ";
    const std::string tail = "\\par}";
    const size_t room = length - head.size() - tail.size();
    std::string body;
    body.reserve(room + 16);
    if (formatting) {
        const std::string words = " Three small words ";
        while (body.size() + words.size() + 10 < room / 2)
            body += "\\b\\b0\\i\\i0";
        body += words;
        while (body.size() + 10 <= room)
            body += "\\b\\b0\\i\\i0";
    } else {
        static const char* const words[] = {"label", "printer", "paragraph", "fits", "the", "frame", "of", "text"};
        for (size_t i = 0; body.size() < room; ++i)
            body += std::string(words[i % 8]) + " ";
        body.resize(room);
    }
    return head + body + tail;
}

void LayOut(benchmark::State& state, bool formatting)
{
    Application();
    const size_t length = std::min(Limit, size_t(state.range(0)));
    const bool bestFit = state.range(1) != 0;
    auto label = std::make_unique<TLabel>();
    HDC dc = CreatePrinterDC(TMemoryPrinterDevice::Make(203, 203, 4, 6, 1));
    label->PrinterScale.SetFromResolution(203, 203);
    label->SetLabelSize(10160, 15240);
    label->GetSVisor().SetPrinterDC(dc);
    {
        TRTFText r(label.get(), 1, 200, 200);
        SetLogFontFace(&r.Font, "Liberation Sans");
        r.Rect = RECT{200, 200, 6200, 4200};
        r.Contents = TLumoContents(Rtf(length, formatting));
        r.BestFit = bestFit;
        r.MinFontSize = 4;
        r.MaxFontSize = 48;
        for (auto _ : state) {
            r.RecalcSize();
            benchmark::DoNotOptimize(r.TextFits);
        }
        state.counters["fits"] = r.TextFits ? 1 : 0;
    }
    label->GetSVisor().SetPrinterDC(nullptr);
    DeleteDC(dc);
}

void LayOutWords(benchmark::State& state)
{
    LayOut(state, false);
}
// Arguments: the length of the RTF, best fit (0 off, 1 on).
BENCHMARK(LayOutWords)
    ->ArgsProduct({{1000, 100000, Limit}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void LayOutFormatting(benchmark::State& state)
{
    LayOut(state, true);
}
BENCHMARK(LayOutFormatting)
    ->ArgsProduct({{Limit}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
