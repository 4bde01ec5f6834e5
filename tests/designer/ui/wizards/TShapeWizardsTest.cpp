// The box and ellipse wizards: their start values, the clamping of the
// edits, the driver limits that decide whether the shape must print as a
// picture, and the defaults a finished wizard leaves for the next start.
#include "designer/ui/wizards/TShapeWizards.h"

#include "components/lgood/TNumEdit.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/objects/TRectangle.h"
#include "designer/model/services/StartupGlobals.h"
#include "designer/model/services/TDeskTop.h"
#include "platform/win/shell/MessageBox.h"
#include "tests/platform/framework/FrameworkTestSupport.h"
#include "tests/support/TestHome.h"

#include <memory>

namespace t_shape_wizards_test {

namespace {

// Stores a value as two bytes, low byte first: 1000 is 0x03E8 and becomes E8 03. The offset counts
// bytes, is not checked, and must leave room for both.
void PutWord(BYTE* block, size_t offset, int value)
{
    block[offset] = BYTE(value & 0xFF);
    block[offset + 1] = BYTE((value >> 8) & 0xFF);
}

// Sets up a label, a driver and a folder for the defaults files, and records the message boxes
// instead of showing them. Objects take their defaults from DeskTop, which outlives a test, so
// TearDown has to undo what the wizards store there.
class ShapeWizards : public fwtest::FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        label = std::make_unique<TLabel>();
        // One printer dot is a hundredth of a millimetre.
        label->PrinterScale.SetFromResolution(2540, 2540);
        // Any test that expects driver limits or a question needs this value set; with 0 the
        // wizards choose the picture without asking.
        label->GetSVisor().SetDriverValue(1);
        folder = testsupport::Home() + "/shared";
        // The length is given because the text holds zero bytes, at which a plain C string would
        // end.
        testsupport::WriteFile(folder + "/DEFVER.DV", std::string("\x04\x01\x00\x00", 4));
        savedFolder = DeskTop.GlobalsDirectory;
        DeskTop.GlobalsDirectory = folder;
        // The hook reads the answer member at each call, so a test can change its mind between two
        // questions. It captures the fixture and has to be removed before the fixture goes.
        SetMessageBoxHook([this](const TMessageBoxRecord& r) {
            asked.push_back(r.text);
            return answer;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHook(nullptr);
        TDialog::SetExecuteHook(nullptr);
        DeskTop.GlobalsDirectory = savedFolder;
        // Drops the defaults that a finished wizard left in memory, which would otherwise be the
        // start values of new shapes in the next test.
        DeskTop.SetDefaultsBlock(TDeskTop::DefaultsBox, nullptr);
        DeskTop.SetDefaultsBlock(TDeskTop::DefaultsEllipse, nullptr);
        label.reset();
        FrameworkTest::TearDown();
    }
    // A box driver: support level, sizes 10..10000, line widths up to
    // maxLine, radius 50..2000.
    void BoxDriver(int support, int maxLine)
    {
        // Support 0 means no boxes, 1 square corners only, 2 rounded ones as well. The line limit
        // is written twice because horizontal and vertical lines are limited separately.
        BYTE* caps = label->GetSVisor().PrinterRectangleCaps.data();
        PutWord(caps, 2, support);
        PutWord(caps, 4, 10);
        PutWord(caps, 6, 10000);
        PutWord(caps, 8, 10);
        PutWord(caps, 10, 10000);
        PutWord(caps, 12, maxLine);
        PutWord(caps, 14, maxLine);
        PutWord(caps, 24, 50);
        PutWord(caps, 26, 2000);
    }
    // Support 1 stands for a driver that prints circles only, so an ellipse of 3000 by 2000 is
    // beyond it.
    void EllipseDriver(int support)
    {
        BYTE* caps = label->GetSVisor().PrinterEllipseCaps.data();
        PutWord(caps, 2, support);
        PutWord(caps, 4, 10);
        PutWord(caps, 6, 10000);
        PutWord(caps, 8, 10);
        PutWord(caps, 10, 10000);
        PutWord(caps, 12, 500);
    }
    std::unique_ptr<TLabel> label;
    std::string folder, savedFolder;
    std::vector<std::u16string> asked;
    // No by default: a question a test did not count on keeps the wizard from closing, and the
    // test fails.
    int answer = IDNO;
};

struct StartCase {
    const char* name;
    bool rounded;
    // The values put into the shape. The diameter goes into CornerRadius, which holds a diameter
    // in spite of its name.
    int outline, edgeHeight, edgeWidth, diameter;
    int horizontal, vertical, roundWidth, radius; // expected, hundredths of a mm
};

class RectStart : public ShapeWizards, public ::testing::WithParamInterface<StartCase> {};

TEST_P(RectStart, TheShapesOwnCornersDecideTheStartValues)
{
    const StartCase& c = GetParam();
    TRectangle box(label.get(), 1, 0, 0, 3000, 2000, false, false, false);
    box.RoundCorners = c.rounded;
    box.OutlineWidth = c.outline;
    box.EdgeHeight = c.edgeHeight;
    box.EdgeWidth = c.edgeWidth;
    box.CornerRadius = c.diameter;
    TRectWizard wizard(nullptr, label.get(), &box, true);
    // Create fills Xfer from the shape, so the start values can be read without running the
    // dialog.
    ASSERT_TRUE(wizard.Create());
    EXPECT_EQ(wizard.Xfer.HorizontalWidth.GetIntValue(), c.horizontal);
    EXPECT_EQ(wizard.Xfer.VerticalWidth.GetIntValue(), c.vertical);
    EXPECT_EQ(wizard.Xfer.RoundWidth.GetIntValue(), c.roundWidth);
    EXPECT_EQ(wizard.Xfer.Radius.GetIntValue(), c.radius);
    EXPECT_EQ(wizard.Xfer.Rounded == BF_CHECKED, c.rounded);
    // The edits of the other corner kind are hidden.
    EXPECT_EQ(wizard.GetDlgItem(TRectWizard::IdHorizontal)->GetWidget()->isHidden(), c.rounded);
    EXPECT_EQ(wizard.GetDlgItem(TRectWizard::IdRadius)->GetWidget()->isHidden(), !c.rounded);
}

// Square corners take each line from its own edge, 40 and 60, and the hidden rounded edits start
// from the same two numbers. Rounded corners take 70, the outline, for every line, and the odd
// diameter 601 is halved to 300 with the rest dropped.
INSTANTIATE_TEST_SUITE_P(
    Corners, RectStart,
    ::testing::Values(StartCase{"square", false, 70, 40, 60, 0, 40, 60, 40, 60},
                      StartCase{"rounded", true, 70, 40, 60, 601, 70, 70, 70, 300}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShapeWizards, RadiusIsKeptAsDiameterAndComesBackAsRadius)
{
    // Wide limits keep the line of 50 and the radius of 300 printable, so Finish has no reason to
    // ask.
    BoxDriver(2, 1000);
    TRectangle box(label.get(), 1, 0, 0, 3000, 2000, false, false, false);
    box.RoundCorners = true;
    box.OutlineWidth = 50;
    box.CornerRadius = 200;
    {
        TRectWizard wizard(nullptr, label.get(), &box, true);
        TDialog::SetExecuteHook([&](TDialog&) {
            wizard.Xfer.Radius.SetIntValue(300); // 3 mm
            // tdSetData copies Xfer into the edits, so the edits hold the new radius when Finish
            // is pressed, as if it had been typed.
            wizard.TransferData(tdSetData);
            wizard.FinishClicked();
            return wizard.GetResult();
        });
        EXPECT_EQ(wizard.Execute(), TObjectWizard::Accepted);
    }
    // The radius of 300 is stored doubled; the second wizard below halves 600 again. Missing
    // either step would make the corner grow or shrink each time the wizard is opened.
    EXPECT_EQ(box.CornerRadius, 600);
    EXPECT_EQ(box.EdgeHeight, 50) << "rounded corners: every line takes the rounded line width";
    EXPECT_EQ(box.EdgeWidth, 50);
    TRectWizard again(nullptr, label.get(), &box, true);
    ASSERT_TRUE(again.Create());
    EXPECT_EQ(again.Xfer.Radius.GetIntValue(), 300);
}

TEST_F(ShapeWizards, LeavingAnEditClampsItsValue)
{
    TRectangle box(label.get(), 1, 0, 0, 3000, 1000, false, false, false);
    TRectWizard wizard(nullptr, label.get(), &box, true);
    ASSERT_TRUE(wizard.Create());
    struct Case {
        int id;
        // A pointer to member lets one loop serve all the edits: it names the Xfer field that
        // belongs to the control id.
        TUnit TRectWizardXfer::*field;
        int typed, kept;
    };
    // The box is 3000 wide and 1000 high, which gives the upper bounds of 1500 for vertical lines
    // and 500 for horizontal lines and the radius. The last case, 300, is within bounds and must
    // come through unchanged.
    const Case cases[] = {
        {TRectWizard::IdHorizontal, &TRectWizardXfer::HorizontalWidth, 800, 500}, // half the height
        {TRectWizard::IdHorizontal, &TRectWizardXfer::HorizontalWidth, 0, 1},     // one dot
        {TRectWizard::IdVertical, &TRectWizardXfer::VerticalWidth, 2000, 1500},   // half the width
        {TRectWizard::IdRadius, &TRectWizardXfer::Radius, 900, 500},              // half the shorter side
        {TRectWizard::IdVertical, &TRectWizardXfer::VerticalWidth, 300, 300},
    };
    for (const Case& c : cases) {
        // Copying the current field keeps its unit settings; only the number is replaced.
        TUnit typed = wizard.Xfer.*c.field;
        typed.SetIntValue(c.typed);
        static_cast<TUnitEdit*>(wizard.GetDlgItem(c.id))->SetUnit(typed);
        // Losing the focus is what starts the clamping. The kept value must then stand both in
        // Xfer and in the edit, or the user would see another number than the one applied.
        static_cast<TControl*>(wizard.GetDlgItem(c.id))->Notify(EN_KILLFOCUS);
        EXPECT_EQ((wizard.Xfer.*c.field).GetIntValue(), c.kept) << c.id << " " << c.typed;
        EXPECT_EQ(static_cast<TUnitEdit*>(wizard.GetDlgItem(c.id))->GetUnit().GetIntValue(), c.kept);
    }
}

struct LimitCase {
    const char* name;
    int support;
    bool rounded;
    int line;
    // Compared as a whole list, so the order of the numbers counts too.
    std::vector<int> broken;
};

class RectLimits : public ShapeWizards, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(RectLimits, BrokenLimitsForcePrintingAsAPicture)
{
    const LimitCase& c = GetParam();
    // A line limit of 100 lies between the two widths used by the cases: 50 fits and 150 does not.
    BoxDriver(c.support, 100);
    TRectangle box(label.get(), 1, 0, 0, 3000, 2000, false, false, false);
    box.RoundCorners = c.rounded;
    // All three widths are set alike, so a case need not care which of them its corner kind reads.
    box.OutlineWidth = box.EdgeHeight = box.EdgeWidth = c.line;
    // As a diameter this is a radius of 100, inside 50..2000, so the radius adds no broken limit
    // of its own.
    box.CornerRadius = 200;
    TRectWizard wizard(nullptr, label.get(), &box, true);
    ASSERT_TRUE(wizard.Create());
    EXPECT_EQ(wizard.BrokenLimits(), c.broken);
    EXPECT_EQ(wizard.Validate(false), c.broken.empty());
    // A broken limit ticks the picture box and locks it, as the user has no other way to print the
    // shape; with none broken the box is clear and free to use.
    EXPECT_EQ(wizard.GetPictureBox()->IsChecked(), !c.broken.empty());
    EXPECT_EQ(wizard.GetPictureBox()->IsWindowEnabled(), c.broken.empty());
}

// The same line of 150 breaks one limit with rounded corners, which have a single line width, and
// two with square ones, where each direction is checked by itself.
INSTANTIATE_TEST_SUITE_P(
    Drivers, RectLimits,
    ::testing::Values(LimitCase{"squareFits", 1, false, 50, {}}, LimitCase{"roundedFits", 2, true, 50, {}},
                      LimitCase{"noBoxes", 0, false, 50, {9020}},
                      LimitCase{"squareOnlyDriver", 1, true, 50, {9010}},
                      LimitCase{"roundedLineTooWide", 2, true, 150, {9004}},
                      LimitCase{"squareLinesTooWide", 2, false, 150, {9005, 9006}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShapeWizards, CircleOnlyDriverAsksBeforePrintingAnEllipseAsAPicture)
{
    EllipseDriver(1);
    TRectangle ellipse(label.get(), 1, 0, 0, 3000, 2000, false, false, true);
    ellipse.OutlineWidth = 50;
    TEllipseWizard wizard(nullptr, label.get(), &ellipse, true);
    ASSERT_TRUE(wizard.Create());
    EXPECT_EQ(wizard.BrokenLimits(), std::vector<int>{9012});
    EXPECT_TRUE(wizard.GetPictureBox()->IsChecked());
    EXPECT_FALSE(wizard.GetPictureBox()->IsWindowEnabled());
    answer = IDNO;
    // CanClose asks the question. No must leave the wizard open and the ellipse unchanged; Yes
    // further down closes it and sets ForcePicture.
    EXPECT_FALSE(wizard.CanClose()) << "No keeps the wizard open";
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_FALSE(ellipse.ForcePicture);
    answer = IDYES;
    EXPECT_TRUE(wizard.CanClose());
    EXPECT_TRUE(ellipse.ForcePicture);
}

TEST_F(ShapeWizards, WithoutTheMakersDriverFinishNeverAsks)
{
    // This undoes the driver value from SetUp: the picture is then chosen from the start, and
    // closing raises no question.
    label->GetSVisor().SetDriverValue(0);
    TRectangle ellipse(label.get(), 1, 0, 0, 3000, 2000, false, false, true);
    TEllipseWizard wizard(nullptr, label.get(), &ellipse, true);
    ASSERT_TRUE(wizard.Create());
    EXPECT_TRUE(wizard.GetPictureChoice());
    EXPECT_TRUE(wizard.CanClose());
    EXPECT_TRUE(asked.empty());
}

TEST_F(ShapeWizards, FinishedSettingsAreTheDefaultsOfTheNextStart)
{
    // Both drivers must accept the shapes; otherwise CanClose would ask, get the default No and
    // refuse to close.
    BoxDriver(2, 1000);
    EllipseDriver(2);
    TRectangle box(label.get(), 1, 0, 0, 3000, 2000, false, false, false);
    TRectangle ellipse(label.get(), 2, 0, 0, 3000, 3000, false, false, true);
    {
        TRectWizard wizard(nullptr, label.get(), &box, false);
        ASSERT_TRUE(wizard.Create());
        wizard.Xfer.HorizontalWidth.SetIntValue(77);
        wizard.Xfer.VerticalWidth.SetIntValue(88);
        wizard.TransferData(tdSetData);
        // Closing is the step that stores the settings, in DeskTop and in a file of the globals
        // folder, so no Execute is needed.
        ASSERT_TRUE(wizard.CanClose());
    }
    {
        TEllipseWizard wizard(nullptr, label.get(), &ellipse, false);
        ASSERT_TRUE(wizard.Create());
        wizard.Xfer.Width.SetIntValue(99);
        wizard.TransferData(tdSetData);
        ASSERT_TRUE(wizard.CanClose());
    }
    EXPECT_FALSE(testsupport::ReadFile(folder + "/DR.DOB").empty());
    EXPECT_FALSE(testsupport::ReadFile(folder + "/DE.DOB").empty());
    // The next start reads the files into fresh blocks.
    DeskTop.SetDefaultsBlock(TDeskTop::DefaultsBox, nullptr);
    // Both blocks have to be dropped before the files are read. Otherwise the values 77, 88 and 99
    // could still come from memory and the files would go untested.
    DeskTop.SetDefaultsBlock(TDeskTop::DefaultsEllipse, nullptr);
    ReadDefaultSettingsFiles(folder, DeskTop);
    TRectangle newBox(label.get(), 3, 0, 0, 100, 100, false, false, false);
    newBox.LoadDefaults();
    // The horizontal width of 77 comes back as EdgeHeight and the vertical 88 as EdgeWidth. The
    // two differ so that a swap would show.
    EXPECT_EQ(newBox.EdgeHeight, 77);
    EXPECT_EQ(newBox.EdgeWidth, 88);
    TRectangle newEllipse(label.get(), 4, 0, 0, 100, 100, false, false, true);
    newEllipse.LoadDefaults();
    EXPECT_EQ(newEllipse.OutlineWidth, 99);
}

} // namespace

}  // namespace t_shape_wizards_test
