// The status bar: the texts of its gadgets, the rule that only the active
// view writes, and the double clicks that open printer and file settings.
#include "designer/ui/frame/TLumoStatusBar.h"

#include "platform/framework/TDecoratedFrame.h"
#include "platform/win/codepage/CodePage.h"
#include "tests/platform/framework/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QWidget>

namespace t_lumo_status_bar_test {

namespace {

// One call of FormatPosition. The rows show how its arguments choose the text: unit 2 prints whole
// numbers and the other units two decimals; which is 0 for both coordinates, 1 for X alone and 2
// for Y alone. A width or height of -1 leaves the size out, even when the other one is given.
struct PositionCase {
    double x, y;
    int unit;
    double width, height;
    int which;
    const char* expected;
};

// GoogleTest finds this overload by argument-dependent lookup and names a row by its expected text
// instead of dumping its bytes.
void PrintTo(const PositionCase& c, std::ostream* os)
{
    *os << c.expected;
}

class StatusPosition : public ::testing::TestWithParam<PositionCase> {};

TEST_P(StatusPosition, FormatsPositionAndSize)
{
    const PositionCase& c = GetParam();
    EXPECT_EQ(TLumoStatusBar::FormatPosition(c.x, c.y, c.unit, c.width, c.height, c.which), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Units, StatusPosition,
    ::testing::Values(PositionCase{12.9, 7.2, 2, -1, -1, 0, "X:  0012  Y:  0007"},
                      PositionCase{12.9, 7.2, 2, 300.7, 40.2, 0, "X:  0012  Y:  0007  |  0300 x 0040"},
                      PositionCase{10.5, 3.25, 3, 20, 5, 0, "X: 10.50 Y:  3.25  |  20.00 x 5.00"},
                      PositionCase{10.5, 3.25, 3, -1, 5, 0, "X: 10.50 Y:  3.25"},  // width -1: no size
                      PositionCase{10.5, 3.25, 0, 20, -1, 0, "X: 10.50 Y:  3.25"},
                      PositionCase{5, 0, 2, -1, -1, 1, "X: 0005"},
                      PositionCase{0, 8.5, 2, 1, 2, 2, "Y: 0008  |  0001 x 0002"},
                      PositionCase{1.5, 0, 1, -1, -1, 1, "X:  1.50"},
                      PositionCase{0, 2.25, 1, 1, 1, 2, "Y:  2.25  |  1.00 x 1.00"}));

struct FileNameCase {
    const char* text;
    const char* expected;
};

void PrintTo(const FileNameCase& c, std::ostream* os)
{
    *os << c.text;
}

class StatusFileName : public ::testing::TestWithParam<FileNameCase> {};

TEST_P(StatusFileName, ShowsPrefixAndUpperCaseNameWithoutFolders)
{
    EXPECT_EQ(TLumoStatusBar::FormatFileName(GetParam().text), GetParam().expected);
}

// Three blanks separate the prefix from the path. The prefix keeps its case and its own slash, as
// in Page 1/2, so folders may be cut from the path part only. A text without a prefix still starts
// with the three blanks, even when it is empty, and the single blank in Shipping Label does not
// count as the separator.
INSTANTIATE_TEST_SUITE_P(
    Texts, StatusFileName,
    ::testing::Values(FileNameCase{"Page 1/2   C:\\Labels\\box.lbl", "Page 1/2   BOX.LBL"},
                      FileNameCase{"C:\\Labels\\Shipping Label.lbl", "   SHIPPING LABEL.LBL"},
                      FileNameCase{"/home/u/labels/a.lbl", "   A.LBL"},
                      FileNameCase{"Side B   untitled", "Side B   UNTITLED"},
                      FileNameCase{"", "   "}));

class StatusBarWindow : public fwtest::FrameworkTest {
protected:
    // A frame that records the commands sent to it.
    class TFrame : public TDecoratedFrame {
    public:
        TFrame() : TDecoratedFrame(nullptr, "frame") {}
        std::vector<UINT> Commands;
        // Does not pass the command on to the base class, so a test sees just the recorded id and
        // no further handling runs.
        LRESULT EvCommand(UINT id, HWND, UINT) override
        {
            Commands.push_back(id);
            return 0;
        }
    };

    void SetUp() override
    {
        fwtest::FrameworkTest::SetUp();
        frame_ = new TFrame;
        frame_->Attr.W = 800;
        frame_->Attr.H = 400;
        bar_ = new TLumoStatusBar(frame_, "DejaVu Sans");
        // The bar has the frame as its parent and is inserted before the frame is created;
        // TearDown therefore deletes only the frame.
        frame_->Insert(*bar_, TDecoratedFrame::alBottom);
        frame_->Create();
        // Gives the gadgets the bounds that CentreOf and the width checks read.
        bar_->LayoutSession();
    }
    void TearDown() override
    {
        delete frame_;
        fwtest::FrameworkTest::TearDown();
    }
    // The midpoint is in the bar's own client coordinates, as the mouse messages expect; it is
    // valid only after a layout.
    POINT CentreOf(int id)
    {
        const RECT& r = bar_->GadgetWithId(id)->GetBounds();
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    TFrame* frame_ = nullptr;
    TLumoStatusBar* bar_ = nullptr;
};

TEST_F(StatusBarWindow, GadgetsReadFileNamePrinterMessagePositionModified)
{
    std::vector<int> order;
    for (TGadget* g = bar_->FirstGadget(); g; g = bar_->NextGadget(*g))
        order.push_back(g->GetId());
    EXPECT_EQ(order, std::vector<int>({IDG_LUMO_FILENAME, IDG_LUMO_PRINTER, IDG_MESSAGE, IDG_LUMO_POSITION,
                                       IDG_LUMO_MODIFIED}));
    EXPECT_EQ(bar_->GetModeIndicators(), 0u);
    // A negative lfHeight gives the character height in pixels, so the tests below measure with a
    // font of pixel size 11.
    EXPECT_EQ(bar_->GetFont().lfHeight, -11);
    EXPECT_STREQ(bar_->GetFont().lfFaceName, "DejaVu Sans");
    for (int id : {IDG_LUMO_POSITION, IDG_LUMO_PRINTER, IDG_LUMO_FILENAME})
        EXPECT_EQ(dynamic_cast<TTextGadget*>(bar_->GadgetWithId(id))->GetNumChars(), 15u);
    EXPECT_EQ(dynamic_cast<TTextGadget*>(bar_->GadgetWithId(IDG_LUMO_MODIFIED))->GetNumChars(), 2u);
}

// The printer's and the file's names are shown whole: their gadgets grow to
// hold them (the bar's font measures them) and keep at least their first
// width.
TEST_F(StatusBarWindow, ThePrinterAndFileNamesAreShownWhole)
{
    // The bar tells views apart by address alone, so the address of a plain int is enough to play
    // a view.
    int view = 0;
    bar_->SetActiveView(&view);
    const std::string names[] = {"Kavex Virtual Printer", "WWWWWWWWWWWW MMMM Label Printer 4203 (2)"};
    for (const std::string& name : names) {
        bar_->SetPrinterText(&view, name.c_str());
        bar_->LayoutSession();
        const RECT& bounds = bar_->GadgetWithId(IDG_LUMO_PRINTER)->GetBounds();
        QFont font(QString::fromLatin1(bar_->GetFont().lfFaceName));
        font.setPixelSize(11);
        const int wide = QFontMetrics(font).horizontalAdvance(QString::fromStdString(name));
        EXPECT_GE(bounds.right - bounds.left, wide) << name;
    }
    // The character count is the gadget's first width; growing for the long names above has not
    // changed it.
    bar_->SetPrinterText(&view, "KD");
    EXPECT_EQ(dynamic_cast<TTextGadget*>(bar_->GadgetWithId(IDG_LUMO_PRINTER))->GetNumChars(), 15u);
}

// The position is shown whole, its last digit too, in every unit and with
// four-digit values and the size beside it.
TEST_F(StatusBarWindow, ThePositionIsShownWhole)
{
    int view = 0;
    bar_->SetActiveView(&view);
    struct Shown {
        double x, y;
        int unit;
        double width, height;
    };
    // The rows mix negative values, four-digit values with a size beside them, and units with and
    // without decimals, since each gives a text of different width.
    const Shown cases[] = {{14.7, 14.7, 3, -1, -1},         {1234.56, 4321.98, 3, 8765.43, 9999.99},
                           {-123.45, -988.88, 0, -1, -1},   {38.27, 19.05, 1, 12.34, 56.78},
                           {9999, 8888, 2, 9999, 8888}};
    QFont font(QString::fromLatin1(bar_->GetFont().lfFaceName));
    font.setPixelSize(11);
    for (const Shown& c : cases) {
        bar_->ShowPosition(&view, c.x, c.y, c.unit, c.width, c.height, 0);
        bar_->LayoutSession();
        const std::string text = bar_->GetGadgetText(IDG_LUMO_POSITION);
        const RECT& bounds = bar_->GadgetWithId(IDG_LUMO_POSITION)->GetBounds();
        const int wide = QFontMetrics(font).horizontalAdvance(QString::fromStdString(text));
        // Asks for four pixels more than the bare text, so a gadget exactly as wide as the text
        // fails.
        EXPECT_GE(bounds.right - bounds.left, wide + 4) << text;
    }
}

TEST_F(StatusBarWindow, OnlyTheActiveViewWrites)
{
    int viewA = 0, viewB = 0;
    // Must come before the writes: until a view is active its texts are dropped like those of
    // viewB below.
    bar_->SetActiveView(&viewA);
    bar_->SetMessage(&viewA, "Ready");
    bar_->SetPrinterText(&viewA, "KD 4203");
    bar_->SetFileName(&viewA, "C:\\labels\\a.lbl");
    bar_->SetModified(&viewA, true);
    bar_->ShowPosition(&viewA, 1, 2, 2, -1, -1, 0);

    // A background view changes nothing.
    bar_->SetMessage(&viewB, "other");
    bar_->SetPrinterName(&viewB, "other");
    bar_->SetFileName(&viewB, "C:\\b.lbl");
    bar_->SetModified(&viewB, false);
    bar_->ShowPosition(&viewB, 9, 9, 2, -1, -1, 0);
    bar_->SetText(&viewB, "other");
    EXPECT_EQ(bar_->GetGadgetText(IDG_MESSAGE), "Ready");
    EXPECT_EQ(bar_->GetGadgetText(IDG_LUMO_PRINTER), "KD 4203");
    EXPECT_EQ(bar_->GetGadgetText(IDG_LUMO_FILENAME), "   A.LBL");
    EXPECT_EQ(bar_->GetGadgetText(IDG_LUMO_MODIFIED), "*");
    EXPECT_EQ(bar_->GetGadgetText(IDG_LUMO_POSITION), "X:  0001  Y:  0002");

    // No active view: nobody writes; Clear empties everything anyway.
    bar_->SetActiveView(nullptr);
    // viewA was the active view a moment ago, yet its write is refused as well, so the star stays.
    bar_->SetModified(&viewA, false);
    EXPECT_EQ(bar_->GetGadgetText(IDG_LUMO_MODIFIED), "*");
    bar_->Clear();
    for (int id : {IDG_MESSAGE, IDG_LUMO_POSITION, IDG_LUMO_MODIFIED, IDG_LUMO_PRINTER, IDG_LUMO_FILENAME})
        EXPECT_EQ(bar_->GetGadgetText(id), "") << id;
}

TEST_F(StatusBarWindow, DoubleClicksOnPrinterAndFileNameSendTheirCommands)
{
    // The messages go straight to the bar with the point packed into the LPARAM. The third one
    // hits the message gadget, which has no command, so three double clicks leave two entries.
    bar_->HandleMessage(WM_LBUTTONDBLCLK, 0, MakePointLParam(CentreOf(IDG_LUMO_PRINTER).x, CentreOf(IDG_LUMO_PRINTER).y));
    bar_->HandleMessage(WM_LBUTTONDBLCLK, 0, MakePointLParam(CentreOf(IDG_LUMO_FILENAME).x, CentreOf(IDG_LUMO_FILENAME).y));
    bar_->HandleMessage(WM_LBUTTONDBLCLK, 0, MakePointLParam(CentreOf(IDG_MESSAGE).x, CentreOf(IDG_MESSAGE).y));
    EXPECT_EQ(frame_->Commands, std::vector<UINT>({CM_PRINTERPROPERTIES, CM_FILENAMEDOUBLECLICK}));

    // A disabled gadget under the pointer does not count.
    bar_->GadgetWithId(IDG_LUMO_PRINTER)->SetEnabled(false);
    bar_->HandleMessage(WM_LBUTTONDBLCLK, 0, MakePointLParam(CentreOf(IDG_LUMO_PRINTER).x, CentreOf(IDG_LUMO_PRINTER).y));
    EXPECT_EQ(frame_->Commands.size(), 2u);
}

} // namespace

namespace {

// The message names files in any script (it is UTF-8): a Japanese name is
// drawn as its three letters, narrower than the nine code-page letters its
// bytes make; a menu hint (a text of the code page) is shown
// converted.
TEST_F(StatusBarWindow, TheMessageShowsNamesInAnyScript)
{
    int view = 0;
    bar_->SetActiveView(&view);
    frame_->Show(SW_SHOW);
    // The width of what the message gadget drew.
    auto inked = [&](const std::string& text) {
        bar_->SetMessage(&view, text.c_str());
        fwtest::Pump();
        const QImage image = bar_->GetWidget()->grab().toImage();
        const RECT& r = bar_->GadgetWithId(IDG_MESSAGE)->GetBounds();
        int first = -1, last = -1;
        for (int x = r.left; x < r.right && x < image.width(); ++x)
            for (int y = r.top; y < r.bottom && y < image.height(); ++y)
                if (qGray(image.pixel(x, y)) < 100) {
                    if (first < 0)
                        first = x;
                    last = x;
                    break;
                }
        return first < 0 ? 0 : last - first + 1;
    };
    // Nine bytes that form three UTF-8 characters of three bytes each.
    const std::string name = "\xE3\x83\xA9\xE3\x83\x99\xE3\x83\xAB";
    QFont font(QString::fromLatin1(bar_->GetFont().lfFaceName));
    font.setPixelSize(11);
    const int letters = inked(name);
    // Without this check a gadget that drew nothing would pass the upper bound below.
    EXPECT_GT(letters, 0);
    EXPECT_LE(letters, QFontMetrics(font).horizontalAdvance(QString::fromUtf8(name.c_str())) + 2);
    // Makes sure the bound above can tell the cases apart: read as nine Latin-1 letters, the same
    // bytes must measure wider than the three characters.
    EXPECT_LT(QFontMetrics(font).horizontalAdvance(QString::fromUtf8(name.c_str())),
              QFontMetrics(font).horizontalAdvance(QString::fromLatin1(name.c_str())));
    EXPECT_EQ(bar_->GetGadgetText(IDG_MESSAGE), name);
    // The literal is split because a hex escape would take the following e as one more digit. The
    // code page bytes F6 and DF come back as the UTF-8 pairs C3 B6 and C3 9F.
    bar_->SetHintText("Gr\xF6\xDF" "e");
    EXPECT_EQ(bar_->GetMessageGadget()->GetText(), "Gr\xC3\xB6\xC3\x9F" "e");
    // A null hint ends the hint and brings back the message set before it, which the bar must have
    // kept.
    bar_->SetHintText(nullptr);
    EXPECT_EQ(bar_->GetMessageGadget()->GetText(), name);
}

} // namespace

}  // namespace t_lumo_status_bar_test
