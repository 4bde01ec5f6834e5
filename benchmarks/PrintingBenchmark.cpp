// What a large picture costs on its way to the label printer: the bits of a
// 1-bit label raster at 600 dpi, above the size from which pictures are sent
// compressed, packed by CompressBits (whose output the tests hold to the
// plain search byte for byte).
#include "designer/model/devices/CompressBits.h"
#include "drivers/DriverInterface.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// A label of 6 x 8 inches at 600 dpi (3600 x 4800 dots, rows of 450 bytes):
// a frame, lines of text made of a few dozen glyphs, a barcode and a filled
// box, the rest white.
std::vector<uint8_t> LabelRaster(int& stride, int& height)
{
    const int width = 3600;
    height = 4800;
    stride = ((width + 15) / 16) * 2;
    std::vector<uint8_t> bits(size_t(stride) * size_t(height), 0);
    auto dot = [&](int x, int y) { bits[size_t(y) * stride + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8)); };
    auto box = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                dot(x, y);
    };
    // Frame.
    box(40, 40, 3560, 64);
    box(40, 4736, 3560, 4760);
    box(40, 40, 64, 4760);
    box(3536, 40, 3560, 4760);
    // Text: 40 glyphs of 48 x 72 dots, set in lines.
    std::mt19937 rng(2024);
    std::vector<std::vector<uint8_t>> glyphs(40, std::vector<uint8_t>(48 * 72));
    for (auto& g : glyphs)
        for (int y = 0; y < 72; ++y)
            for (int x = 0; x < 48; ++x)
                g[size_t(y) * 48 + size_t(x)] = (rng() % 5 == 0) || ((x / 6 + y / 9) % 4 == 0 && rng() % 2);
    for (int line = 0; line < 24; ++line) {
        const int y0 = 160 + line * 110;
        for (int c = 0; c < 60; ++c) {
            const auto& g = glyphs[rng() % glyphs.size()];
            const int x0 = 120 + c * 54;
            for (int y = 0; y < 72; ++y)
                for (int x = 0; x < 48; ++x)
                    if (g[size_t(y) * 48 + size_t(x)])
                        dot(x0 + x, y0 + y);
        }
    }
    // Barcode: bars of 1 to 4 modules of 6 dots.
    int x = 200;
    while (x < 3300) {
        const int bar = 6 * int(1 + rng() % 4), gap = 6 * int(1 + rng() % 4);
        box(x, 2900, std::min(x + bar, 3400), 3900);
        x += bar + gap;
    }
    // A filled box.
    box(300, 4100, 1800, 4600);
    return bits;
}

void CompressLabelRaster(benchmark::State& state)
{
    int stride = 0, height = 0;
    const std::vector<uint8_t> bits = LabelRaster(stride, height);
    std::vector<uint8_t> out(CompressBitsBound(bits.size()));
    int length = 0;
    for (auto _ : state) {
        length = CompressBits(bits.data(), out.data(), unsigned(bits.size()));
        benchmark::DoNotOptimize(out.data());
    }
    std::vector<uint8_t> back(bits.size());
    if (length <= 0 || !DecompressDriverBits(out.data(), size_t(length), bits.size(), back.data()) || back != bits)
        state.SkipWithError("the stream does not decode back");
    state.counters["input_bytes"] = double(bits.size());
    state.counters["output_bytes"] = double(length);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bits.size()));
}
BENCHMARK(CompressLabelRaster)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
