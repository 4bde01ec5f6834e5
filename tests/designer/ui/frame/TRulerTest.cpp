// Rulers: the scale's subdivisions, number spacing and numbers of each
// unit, zoom and scroll (negative ranges too), units cycled by SetUnit, the
// line and band markers that leave the picture as it was, and the click
// handed to the view.
#include "designer/ui/frame/TRuler.h"

#include "designer/model/document/TLabel.h"
#include "tests/platform/framework/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace t_ruler_test {

using namespace fwtest;

namespace {

TEST(RulerScale, SubdivisionsFollowTheMajorSpacing)
{
    struct SubCase {
        int unit;
        double pixels;
        int subdivisions;
    };
    for (const SubCase& c : {SubCase{0, 37, 5}, SubCase{0, 12, 2}, SubCase{0, 60, 10}, SubCase{0, 11, 1},
                             SubCase{3, 37, 5}, SubCase{1, 96, 8}, SubCase{1, 40, 4}, SubCase{1, 20, 2},
                             SubCase{1, 10, 1}, SubCase{2, 100, 10}, SubCase{2, 60, 5}, SubCase{2, 0, 1}})
        EXPECT_EQ(TRuler::Subdivisions(c.unit, c.pixels), c.subdivisions) << c.unit << " " << c.pixels;
}

struct ScaleCase {
    const char* name;
    int unit;
    int zoom;
    int resolution;
    int origin, scroll, bandEnd;
    std::vector<std::string> numbers;
    int firstNumberPixel;
    int minorsPerMajor;
};

std::vector<TRulerMark> Scale(const ScaleCase& c)
{
    TRulerScaleInput in;
    in.Unit = c.unit;
    in.Scale.SetFromResolution(96, 96);
    in.Scale.zoom = c.zoom;
    in.Origin = c.origin;
    in.Scroll = c.scroll;
    in.BandStart = 4;
    in.BandEnd = c.bandEnd;
    in.Resolution = c.resolution;
    return TRuler::ComputeScale(in);
}

TEST(RulerScale, NumbersOfEveryUnitZoomAndScroll)
{
    // At 96 pixels per inch and 100 %: 37 pixels a centimetre (P), an inch
    // 93.98.
    for (const ScaleCase& c : {
             ScaleCase{"cm", 0, 100, 0, 0, 0, 400, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, 38, 4},
             ScaleCase{"mm", 3, 100, 0, 0, 0, 200, {"10", "20", "30", "40", "50"}, 38, 4},
             ScaleCase{"inch", 1, 100, 0, 0, 0, 400, {"1", "2", "3", "4"}, 96, 7},
             ScaleCase{"dots", 2, 100, 203, 0, 0, 400, {"203", "406", "609", "812"}, 96, 4},
             // Zoomed out: 9 pixels a centimetre, two-digit numbers need 20
             // pixels: a number on every third mark.
             ScaleCase{"cm 25%", 0, 25, 0, 0, 0, 400, {"3", "6", "9", "12", "15", "18", "21", "24", "27", "30", "33",
                                                        "36", "39", "42"}, 28, 0},
             // The label begins 100 pixels in: the marks before it count
             // backwards.
             ScaleCase{"negative", 0, 100, 0, 100, 0, 300, {"-2", "-1", "1", "2", "3", "4", "5"}, 24, 4},
             // Scrolled by 38 pixels: the first centimetre is at the edge.
             ScaleCase{"scrolled", 0, 100, 0, 0, 38, 200, {"1", "2", "3", "4", "5", "6"}, 0, 4}}) {
        const auto marks = Scale(c);
        std::vector<std::string> numbers;
        int first = -1;
        for (const TRulerMark& m : marks)
            if (m.Type == TRulerMark::Number) {
                if (first < 0)
                    first = m.Pixel;
                numbers.push_back(m.Text);
            }
        EXPECT_EQ(numbers, c.numbers) << c.name;
        EXPECT_EQ(first, c.firstNumberPixel) << c.name;
        // Minor ticks between the first number and the next major mark.
        const auto at = std::find_if(marks.begin(), marks.end(),
                                     [](const TRulerMark& m) { return m.Type == TRulerMark::Number; });
        ASSERT_NE(at, marks.end()) << c.name;
        int minors = 0;
        for (auto m = at + 1; m != marks.end() && m->Type == TRulerMark::Minor; ++m)
            ++minors;
        EXPECT_EQ(minors, c.minorsPerMajor) << c.name;
    }
}

TEST(RulerScale, ZeroGetsATickAndExtremeScalesStayBounded)
{
    ScaleCase c{"zero", 0, 100, 0, 100, 0, 300, {}, 0, 0};
    const auto marks = Scale(c);
    const auto zero = std::find_if(marks.begin(), marks.end(), [](const TRulerMark& m) { return m.Pixel == 100; });
    ASSERT_NE(zero, marks.end());
    EXPECT_EQ(zero->Type, TRulerMark::Major);
    // No resolution (no label yet), the smallest and a huge zoom, a huge
    // scroll: a bounded scale and no division by zero.
    TRulerScaleInput none;
    EXPECT_LE(TRuler::ComputeScale(none).size(), 20u);
    for (int zoom : {1, 5, 3000, 100000})
        for (int scroll : {0, -2000000000, 2000000000}) {
            TRulerScaleInput in;
            in.Scale.SetFromResolution(96, 96);
            in.Scale.zoom = zoom;
            in.Scroll = scroll;
            in.BandEnd = 3000;
            EXPECT_LE(TRuler::ComputeScale(in).size(), 300000u) << zoom << " " << scroll;
        }
}

// ---------------------------------------------------------------- the window

class Ruler : public FrameworkTest {};

TEST_F(Ruler, UnitCyclesWithMinusOneAndIgnoresOthers)
{
    TRuler ruler(nullptr, TRuler::Horizontal);
    EXPECT_EQ(ruler.GetUnit(), 0);
    std::vector<int> seen;
    for (int i = 0; i < 5; ++i) {
        ruler.SetUnit(-1);
        seen.push_back(ruler.GetUnit());
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 0, 1}));
    ruler.SetUnit(3);
    ruler.SetUnit(4);
    ruler.SetUnit(-2);
    EXPECT_EQ(ruler.GetUnit(), 3);
}

TEST_F(Ruler, LineAndBandMarkersLeaveThePictureAsItWas)
{
    TLabel label;
    label.ScreenScale.SetFromResolution(96, 96);
    label.SetLabelSize(5000, 3000);
    auto ruler = std::make_unique<TRuler>(nullptr, TRuler::Horizontal);
    ruler->Attr.Style = WS_OVERLAPPED;
    ruler->Attr.W = 200;
    ruler->Attr.H = TRuler::Thickness;
    ruler->SetLabel(&label);
    ASSERT_TRUE(ruler->Create());
    ruler->ShowWindow(SW_SHOW);
    ruler->UpdateWindow();
    Pump();

    const auto row = [&] {
        std::vector<COLORREF> pixels;
        HDC dc = ruler->GetDC();
        for (int x = 0; x < 200; ++x)
            pixels.push_back(GetPixel(dc, x, 10));
        ruler->ReleaseDC(dc);
        return pixels;
    };
    const std::vector<COLORREF> before = row();
    ruler->ShowPosition(157, 1);
    EXPECT_TRUE(ruler->PositionMarkerDrawn);
    std::vector<COLORREF> now = row();
    EXPECT_NE(now[157], before[157]);
    EXPECT_EQ(now[156], before[156]);
    // From the line to a band, then a band moved by a little.
    ruler->ShowPosition(60, 40);
    now = row();
    EXPECT_EQ(now[157], before[157]);
    EXPECT_NE(now[60], before[60]);
    EXPECT_NE(now[99], before[99]);
    EXPECT_EQ(now[100], before[100]);
    ruler->ShowPosition(65, 40);
    now = row();
    for (int x = 0; x < 200; ++x)
        EXPECT_EQ(now[x] != before[x], x >= 65 && x < 105) << x;
    // A negative position takes the marker away.
    ruler->ShowPosition(-1, 0);
    EXPECT_FALSE(ruler->PositionMarkerDrawn);
    EXPECT_EQ(row(), before);
    ruler->SetLabel(nullptr);
}

} // namespace

}  // namespace t_ruler_test
