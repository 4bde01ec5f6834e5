/*
 * Checks the window that shows the full text of a list item too long for its list. The fixture
 * shows a narrow list with one long item between two short ones and sends mouse events straight to
 * its viewport, so the real mouse is not needed. Each test then asks the list for its hint window,
 * which is null while no hint is shown.
 */
#include "LSuite/Common/TRVListBox.h"
#include "tests/downloader/DownloaderTestSupport.h"

#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>

namespace trv_list_box_test {

namespace {

const QString LongText = QStringLiteral("A memory card file name far too long for the narrow list");

class ListHint : public ::testing::Test {
protected:
    void SetUp() override
    {
        // At 120 pixels the long item does not fit, while the two short ones do.
        list.resize(120, 200);
        list.addItem(QStringLiteral("short"));
        list.addItem(LongText);
        list.addItem(QStringLiteral("tiny"));
        list.show();
        list.activateWindow();
        // Lets the list be laid out and become active before a test asks for item positions.
        QApplication::processEvents();
    }

    // The point is in viewport coordinates, which is what MoveTo expects.
    QPoint CentreOf(int row) { return list.visualItemRect(list.item(row)).center(); }
    void MoveTo(const QPoint& p)
    {
        QMouseEvent move(QEvent::MouseMove, p, list.viewport()->mapToGlobal(p), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        // Delivered before the call returns, so the hint can be checked right after MoveTo.
        QApplication::sendEvent(list.viewport(), &move);
    }

    // Members are made in this order, and a widget needs the application: it must stay above the
    // list.
    QApplication* app = dltest::App();
    TRVListBox list;
};

} // namespace

TEST_F(ListHint, ALongItemShowsItsFullTextOverTheItem)
{
    // Stated as a condition, so a desktop that does not activate the window is reported here and
    // not as a missing hint.
    ASSERT_EQ(QGuiApplication::applicationState(), Qt::ApplicationActive);
    EXPECT_EQ(list.HintWindow(), nullptr);
    MoveTo(CentreOf(1));
    QLabel* hint = list.HintWindow();
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), LongText);
    EXPECT_EQ(list.Hint(), LongText);
    const QPoint corner = list.viewport()->mapToGlobal(list.visualItemRect(list.item(1)).topLeft());
    // The window starts one pixel left of the item and three above it, in screen coordinates.
    EXPECT_EQ(hint->geometry().topLeft(), corner - QPoint(1, 3));
    EXPECT_GE(hint->width(), QFontMetrics(list.font()).horizontalAdvance(LongText));

    // Moving along the same item keeps the same window in the same place.
    MoveTo(CentreOf(1) + QPoint(5, 0));
    EXPECT_EQ(list.HintWindow(), hint);
    EXPECT_EQ(hint->geometry().topLeft(), corner - QPoint(1, 3));
}

struct MoveCase {
    const char* what;
    int row; // -1: below the items
};
class ListHintGoes : public ListHint, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(ListHintGoes, WhenTheMouseLeavesTheLongItem)
{
    MoveTo(CentreOf(1));
    ASSERT_NE(list.HintWindow(), nullptr);
    const int row = GetParam().row;
    // The three items end well above y = 190 in a list 200 high, so this point lies inside the
    // viewport but on no item.
    MoveTo(row >= 0 ? CentreOf(row) : QPoint(10, 190));
    EXPECT_EQ(list.HintWindow(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, ListHintGoes,
                         ::testing::Values(MoveCase{"to a short item", 0}, MoveCase{"to another short item", 2},
                                           MoveCase{"below the items", -1}));

TEST_F(ListHint, ItemsThatFitShowNoHint)
{
    MoveTo(CentreOf(0));
    EXPECT_EQ(list.HintWindow(), nullptr);
    // A list wide enough for every item shows none either.
    list.resize(1200, 200);
    QApplication::processEvents();
    // The same item that needed a hint at width 120 fits at 1200: the width decides, not the
    // length of the text.
    MoveTo(CentreOf(1));
    EXPECT_EQ(list.HintWindow(), nullptr);
}

TEST_F(ListHint, EnteringOnALongItemShowsLeavingRemoves)
{
    const QPoint p = CentreOf(1);
    QEnterEvent enter(p, list.viewport()->mapToGlobal(p), list.viewport()->mapToGlobal(p));
    QApplication::sendEvent(list.viewport(), &enter);
    ASSERT_NE(list.HintWindow(), nullptr);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(list.viewport(), &leave);
    EXPECT_EQ(list.HintWindow(), nullptr);
}

TEST_F(ListHint, AnEmptyListShowsNothing)
{
    list.clear();
    // Called directly, since an empty list has no item to move to. The second call shows that
    // points far outside the list are accepted too.
    list.UpdateItemHint(5, 5);
    EXPECT_EQ(list.HintWindow(), nullptr);
    list.UpdateItemHint(-100, 100000);
    EXPECT_EQ(list.HintWindow(), nullptr);
}

}  // namespace trv_list_box_test
