// Where a window that explains another one (the help) stands: beside the
// helped window where a side has room for it, narrowed to find room, and
// otherwise over it, off its row of buttons; always inside the screen's area.
#include "platform/framework/WindowPlace.h"

#include <gtest/gtest.h>

#include <vector>

namespace window_place_test {

namespace {

struct TPlaceCase {
    const char* what;
    QRect helped;
    std::vector<QRect> buttons;
    QRect expected;  // empty: anywhere inside the area and off the buttons
};

TEST(WindowPlace, HelpStandsBesideTheHelpedWindowInsideTheArea)
{
    const QRect area(0, 0, 1600, 1000);
    const QSize wanted(760, 600);
    const TPlaceCase cases[] = {
        {"room on the right", QRect(400, 300, 400, 300), {}, QRect(804, 300, 760, 600)},
        {"room on the left only", QRect(1000, 100, 500, 400), {}, QRect(236, 100, 760, 600)},
        {"narrowed on the side with more room", QRect(500, 200, 600, 400), {}, QRect(1104, 200, 496, 600)},
        {"lifted to keep its foot on the screen", QRect(100, 700, 300, 250), {}, QRect(404, 400, 760, 600)},
        {"over a window filling the screen, off its buttons",
         QRect(0, 0, 1600, 1000),
         {QRect(1100, 420, 150, 30), QRect(1260, 420, 150, 30), QRect(1420, 420, 150, 30)},
         QRect()},
        {"over a wide window, off its buttons",
         QRect(100, 100, 1400, 800),
         {QRect(1000, 860, 150, 30), QRect(1160, 860, 150, 30), QRect(1320, 860, 150, 30)},
         QRect()},
    };
    for (const TPlaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect place = PlaceBeside(wanted, 420, c.helped, c.buttons, area);
        EXPECT_TRUE(area.contains(place));
        for (const QRect& b : c.buttons)
            EXPECT_FALSE(place.intersects(b));
        if (!c.expected.isNull())
            EXPECT_EQ(place, c.expected);
        else
            EXPECT_GE(place.height(), 300) << "still a window to read";
    }
}

TEST(WindowPlace, AFrameIsMovedIntoTheArea)
{
    const QRect area(0, 30, 1600, 970);
    EXPECT_EQ(FitInArea(QRect(1300, 900, 362, 145), area), QRect(1238, 855, 362, 145));
    EXPECT_EQ(FitInArea(QRect(-20, 0, 100, 100), area), QRect(0, 30, 100, 100));
    EXPECT_EQ(FitInArea(QRect(10, 40, 100, 100), area), QRect(10, 40, 100, 100));
}

} // namespace

}  // namespace window_place_test
