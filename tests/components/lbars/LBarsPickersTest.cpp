// The tool-bar library's pickers: colour, zoom and barcode kind send their
// message to the active label window, choices outside their lists send
// nothing, a damaged barcode-kind list shows what it can, the
// justification button, and the font dialog's choice.
#include "components/lbars/LBars.h"

#include "platform/framework/MessageQueue.h"
#include "platform/framework/TFrameWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QListWidget>
#include <QSpinBox>
#include <QTimer>

#include <cstring>
#include <vector>

namespace l_bars_pickers_test {

namespace {

// Qt's events run before the framework's queue is delivered, so a message that a Qt handler posts
// is still delivered in the same call.
void Drain()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    TMessageQueue::Instance().DeliverAll();
    TMessageQueue::Instance().ClearQuit();
}

// A label window that records the library's messages.
class TLabelWindow : public TFrameWindow {
public:
    TLabelWindow() : TFrameWindow(nullptr, "label") {}
    std::vector<std::tuple<UINT, WPARAM, LPARAM>> Seen;
    // Notes the message before the base class handles it, so Seen keeps the order of arrival and
    // the window's usual handling still runs.
    LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_LBARS_COLORSELECTED || msg == WM_LBARS_ZOOM || msg == WM_LBARS_BARCODESELECTED)
            Seen.emplace_back(msg, wParam, lParam);
        return TFrameWindow::DefWindowProc(msg, wParam, lParam);
    }
};

// Builds one 76-byte record: the kind in the first four bytes, the name in the 40 bytes from
// offset 8. At most 39 characters are copied, so the field's last byte stays zero. When terminated
// is false, 40 X's fill the field without a closing zero, and name is not read and may be null.
std::vector<uint8_t> BarcodeRecord(int32_t kind, const char* name, bool terminated = true)
{
    std::vector<uint8_t> r(76, 0);
    std::memcpy(r.data(), &kind, 4);
    if (terminated)
        std::strncpy(reinterpret_cast<char*>(r.data() + 8), name, 39);
    else
        std::memset(r.data() + 8, 'X', 40);
    return r;
}

class LBarsPickers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt allows one application object per process, so one made by an earlier test is used
        // again. QApplication keeps references to argc and argv, which is why they are static.
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "components_tests";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
        Drain();
        // If this assertion fails, the test body is skipped but TearDown still runs, with window
        // still null, which delete accepts.
        ASSERT_EQ(LBarsInit(6, 1, "", 24, "Software\\KavexTechnologies\\KavexDesigner\\2.0", "K"), 0);
        window = new TLabelWindow;
        window->Create();
    }
    void TearDown() override
    {
        // The bars are closed while the label window that a test made active still exists.
        LBarsCloseBars();
        delete window;
        Drain();
    }
    TLabelWindow* window = nullptr;
};

TEST_F(LBarsPickers, PicksGoToTheActiveLabelWindowAndOutsideChoicesSendNothing)
{
    // No active label window: nothing is sent.
    EXPECT_FALSE(LBarsPickZoom(150));
    // The zoom of 150 above was refused for want of a receiver; from here on a valid pick has one.
    LBarsSetActiveMDIChild(window->GetHandle());
    // With a single printer colour, index 0 is valid and index 1 is already outside.
    const COLORREF printer[] = {RGB(200, 0, 0)};
    LBarsSetCustomColors(printer, 1, 0);
    const std::vector<uint8_t> list = BarcodeRecord(18, "EAN-13");
    LBarsUpdateBarcodeList(list.data(), 1);

    EXPECT_TRUE(LBarsPickColor(0));
    EXPECT_TRUE(LBarsPickColor(LBarsPaletteFirst + 5));
    EXPECT_FALSE(LBarsPickColor(1));   // past the printer's colours
    EXPECT_FALSE(LBarsPickColor(-1));
    EXPECT_FALSE(LBarsPickColor(LBarsPaletteFirst + LBarsPaletteCount));
    EXPECT_TRUE(LBarsPickZoom(200));
    EXPECT_FALSE(LBarsPickZoom(0));
    EXPECT_FALSE(LBarsPickZoom(-50));
    EXPECT_FALSE(LBarsPickZoom(100000));
    EXPECT_TRUE(LBarsPickBarcode(0));
    EXPECT_FALSE(LBarsPickBarcode(1));
    Drain();
    using M = std::tuple<UINT, WPARAM, LPARAM>;
    // Four accepted picks give four messages in the order of the calls. A colour travels as its
    // index, not as an RGB value, and the barcode message carries the kind, 18, in both parameters
    // rather than list position 0. The numbers are written out, so a changed message constant
    // fails here.
    EXPECT_EQ(window->Seen, (std::vector<M>{M{1526, 0, 0}, M{1526, LBarsPaletteFirst + 5, 0}, M{1529, 200, 0},
                                            M{1527, 18, 18}}));
    COLORREF c = 0;
    EXPECT_EQ(LBarsGetSelectedColor(LBarsPaletteFirst + 5, &c), 0);
    EXPECT_EQ(c, RGB(255, 0, 0));

    LBarsSetSelectedColor(RGB(1, 2, 3), 1);
    EXPECT_TRUE(LBarsColorMixed());
    LBarsUpdateZoom(75);
    EXPECT_EQ(LBarsShownZoom(), 75);
}

TEST_F(LBarsPickers, DamagedBarcodeListShowsWhatItCan)
{
    std::vector<uint8_t> records;
    for (const auto& r : {BarcodeRecord(1, "Code 39"), BarcodeRecord(-4, "Broken"), BarcodeRecord(7, "", true),
                          BarcodeRecord(9, nullptr, false), BarcodeRecord(58, "QR Code")})
        records.insert(records.end(), r.begin(), r.end());
    // The result counts the records handed in, 5, not the two that are kept. Kind -4, the empty
    // name and the name without a closing zero drop out.
    EXPECT_EQ(LBarsUpdateBarcodeList(records.data(), 5), 5);
    const auto list = LBarsBarcodeList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], (std::pair<std::string, int>{"Code 39", 1}));
    EXPECT_EQ(list[1], (std::pair<std::string, int>{"QR Code", 58}));
}

TEST_F(LBarsPickers, JustificationButtonAnswersOnlyWhileDown)
{
    EXPECT_EQ(LBarsJustificationOn(), 0);
    EXPECT_TRUE(LBarsPressJustification(true));
    EXPECT_EQ(LBarsJustificationOn(), 1);
    LBarsPressJustification(false);
    EXPECT_EQ(LBarsJustificationOn(), 0);
}

TEST_F(LBarsPickers, FontDialogGivesTheChoiceOrNothingWhenCancelled)
{
    TLBarsFontRecord record;
    SetLogFontFace(&record.Font, "DejaVu Sans");
    record.PointSize = 100;
    bool sawCurrent = false;
    // The font dialog blocks its caller, so the timer is set first and its function runs inside
    // the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* list = dialog->findChild<QListWidget*>("fonts");
        // Must be read before setCurrentItem below replaces the selection the dialog opened with.
        sawCurrent = list->currentItem() && list->currentItem()->text() == "DejaVu Sans";
        const auto found = list->findItems("Liberation Serif", Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty());
        list->setCurrentItem(found.front());
        dialog->findChild<QSpinBox*>("size")->setValue(14);
        dialog->findChild<QCheckBox*>("bold")->setChecked(true);
        dialog->accept();
    });
    EXPECT_EQ(LBarsSelectFontDialog(window->GetHandle(), &record), 1);
    EXPECT_TRUE(sawCurrent);
    EXPECT_STREQ(record.Font.lfFaceName, "Liberation Serif");
    // PointSize is in tenths of a point: 14 in the spin box becomes 140, as the 100 above stood
    // for 10 points.
    EXPECT_EQ(record.PointSize, 140);
    EXPECT_EQ(record.Font.lfWeight, 700);

    QTimer::singleShot(0, [] { qobject_cast<QDialog*>(QApplication::activeModalWidget())->reject(); });
    EXPECT_EQ(LBarsSelectFontDialog(window->GetHandle(), &record), 0);
    EXPECT_STREQ(record.Font.lfFaceName, "Liberation Serif");
    // No timer is waiting to close a dialog here, so a null record has to return 0 at once.
    EXPECT_EQ(LBarsSelectFontDialog(window->GetHandle(), nullptr), 0);
}

} // namespace

}  // namespace l_bars_pickers_test
