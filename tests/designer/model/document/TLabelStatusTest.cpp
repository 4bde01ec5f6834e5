// The label's status bar texts: the printer, the side and face with the
// form, the selection message and the selection's colour for the tool bars.
#include "tests/designer/model/EditingTestSupport.h"

#include "tests/designer/model/LabelViewRecorder.h"
#include "tests/designer/ShowingWindow.h"

namespace t_label_status_test {

using namespace edittest;

namespace {

// The window and the recorder are both built on the fixture's label, so the texts the label sends
// to its view land in the recorder's lists, where the tests count and compare them.
class StatusTexts : public EditFixture {
protected:
    void SetUp() override
    {
        EnsureApplication();
        EditFixture::SetUp();
        // The expected texts further down are put together from these numbered words: 9089 gives
        // the Main of "2/3 Main", and 7572 follows the count in "2 objects selected".
        module = std::make_unique<TLanguageModule>(
            "702=Leading\n703=Trailing\n9089=Main\n7819=Editing text\n7572=objects selected\n", "RESTST");
        CurrentLanguageModule = module.get();
        window = std::make_unique<TShowingWindow>(*label);
        view = std::make_unique<TLabelViewRecorder>(*label);
    }
    void TearDown() override
    {
        // Both were made from *label, so they are released before the base fixture is torn down,
        // in the reverse of the order they were made.
        view.reset();
        window.reset();
        EditFixture::TearDown();
    }
    std::unique_ptr<TShowingWindow> window;
    // The label's view: the status texts it was told.
    std::unique_ptr<TLabelViewRecorder> view;
};

// ---------------------------------------------------------------- printer

struct PrinterCase {
    const char* name;
    std::string device;
    bool ownDriver;
    bool notDefined;
    std::string shown; // empty: nothing is shown
};

class PrinterText : public StatusTexts, public ::testing::WithParamInterface<PrinterCase> {};

// The recorder tells "nothing was sent" from "an empty name was sent", which is why the empty case
// checks the list itself and not its first entry. Otherwise one call has to record exactly one
// name.
TEST_P(PrinterText, NamesThePrinterWhicheverDriverRunsIt)
{
    const PrinterCase& c = GetParam();
    label->GetPrinter().DeviceName = c.device;
    label->GetPrinter().SetLumoDriver(c.ownDriver);
    label->NoPrinter = c.notDefined;
    label->ShowPrinterName();
    if (c.shown.empty()) {
        EXPECT_TRUE(view->PrinterNames.empty());
        return;
    }
    ASSERT_EQ(view->PrinterNames.size(), 1u);
    EXPECT_EQ(view->PrinterNames[0], c.shown);
}

// NotDefined keeps the device name Office and still expects "none", so NoPrinter wins over a name
// that is set. LongName hands in 300 characters and expects the name cut to 255.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterText,
    ::testing::Values(PrinterCase{"NoDevice", "", false, false, ""},
                      PrinterCase{"OtherDriver", "Office", false, false, "Office"},
                      PrinterCase{"OwnDriver", "Kavex 4", true, false, "Kavex 4"},
                      PrinterCase{"NotDefined", "Office", false, true, "none"},
                      PrinterCase{"LongName", std::string(300, 'P'), true, false, std::string(255, 'P')}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- side and face

struct SideCase {
    const char* name;
    int sides;
    bool leading, trailing, twoFace;
    // The side is the stored number, not the position shown: 1 is the main side, 3 the trailing
    // side, and 2 the leading side or, without one, the back. The face counts from 0.
    int side, face;
    const char* text;
};

class SideText : public StatusTexts, public ::testing::WithParamInterface<SideCase> {};

TEST_P(SideText, CountsSidesAndFaces)
{
    const SideCase& c = GetParam();
    TLabelSettings& s = label->Settings;
    s.SideCount = c.sides;
    s.LeadingSide = c.leading;
    s.TrailingSide = c.trailing;
    s.TwoFaceMode = c.twoFace;
    s.CurrentSide = c.side;
    s.CurrentFace = c.face;
    s.FormName = "C:\\Forms\\Box.frm";
    label->ShowSideStatus();
    ASSERT_EQ(view->SideTexts.size(), 1u);
    EXPECT_EQ(view->SideTexts[0], std::string(c.text) + "C:\\Forms\\Box.frm");
}

// A leading side is counted before the main one. In MainOfThree the stored side is 1, the leading
// side takes the first position, and the text therefore says 2/3; without a leading side the same
// stored side gives 1/2, as in MainBeforeTrailing. One side with one face gives no prefix at all,
// and the trailing blanks are part of the expected text.
INSTANTIATE_TEST_SUITE_P(Cases, SideText,
                         ::testing::Values(SideCase{"OneSide", 1, false, false, false, 1, 0, ""},
                                           SideCase{"BackSide", 2, false, false, false, 2, 0, "2/2    "},
                                           SideCase{"MainOfThree", 3, true, true, false, 1, 0, "2/3 Main   "},
                                           SideCase{"LeadingOfTwo", 2, true, false, false, 2, 0, "1/2 Leading   "},
                                           SideCase{"TrailingOfTwo", 2, false, true, false, 3, 0, "2/2 Trailing   "},
                                           SideCase{"TrailingOfThree", 3, true, true, false, 3, 0, "3/3 Trailing   "},
                                           SideCase{"MainBeforeTrailing", 2, false, true, false, 1, 0, "1/2 Main   "},
                                           SideCase{"SecondFace", 1, false, false, true, 1, 1, "(2/2)   "},
                                           SideCase{"SideAndFace", 2, false, false, true, 1, 0, "1/2  (1/2)   "}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- selection

TEST_F(StatusTexts, SelectionMessages)
{
    TObject* a = Add(1, "A", RECT{0, 0, 10, 10});
    TObject* b = Add(2, "B", RECT{0, 0, 20, 10});
    TObject* member = Add(3, "M", RECT{0, 0, 30, 10});
    // The group lives on the stack and member gets a plain pointer to it, which is cleared again
    // before the group goes out of scope.
    TGroup group(label.get(), 9);
    member->Group = &group;
    std::string described;
    a->Describe(described);

    EXPECT_EQ(label->GetSelectionStatusText(), "");
    label->SetObjectSelected(a, true);
    EXPECT_EQ(label->GetSelectionStatusText(), described);
    // A member of a group is not counted: it joins A in the list, so the single object's
    // description gives way to the counting text, yet the count is 1.
    label->AddToSelectionList(member);
    EXPECT_EQ(label->GetSelectionStatusText(), "1 objects selected");
    label->RemoveFromSelectionList(member);
    label->SetObjectSelected(b, true);
    EXPECT_EQ(label->GetSelectionStatusText(), "2 objects selected");
    TEditedObjectLink editing;
    label->OnScreenEdit = &editing;
    EXPECT_EQ(label->GetSelectionStatusText(), "Editing text");
    editing.Mode = 2; // an editor that is not editing says nothing
    EXPECT_EQ(label->GetSelectionStatusText(), "2 objects selected");
    label->OnScreenEdit = nullptr;
    member->Group = nullptr;

    // The panes hear of it only when asked to update the bars.
    int panes = 0;
    view->HasPanes = true;
    view->OnSelection = [&](TLabel& l) {
        EXPECT_EQ(&l, label.get());
        ++panes;
    };
    // Both calls record a message, but only the one with true reaches the panes, hence two
    // messages and one pane call.
    label->ShowSelectionStatus(false);
    label->ShowSelectionStatus(true);
    EXPECT_EQ(panes, 1);
    ASSERT_EQ(view->Messages.size(), 2u);
    EXPECT_EQ(view->Messages[1], "2 objects selected");
}

struct ColorCase {
    const char* name;
    std::vector<std::pair<uint32_t, COLORREF>> selected; // type and colour
    int state;
    COLORREF color;
};

class SelectionColor : public StatusTexts, public ::testing::WithParamInterface<ColorCase> {};

TEST_P(SelectionColor, LeavesInverseBoxesOut)
{
    const ColorCase& c = GetParam();
    int32_t id = 1;
    for (const auto& [type, color] : c.selected) {
        TObject* o = Add(id, "O", RECT{0, 0, 10 * id, 10});
        ++id;
        o->Type = type;
        o->Color = TColor(color);
        label->SetObjectSelected(o, true);
    }
    // The start colour differs from every expected result, so a call that left the argument alone
    // would be noticed, also in the cases without a colour, which expect 0.
    TColor color(COLORREF(0x123456));
    EXPECT_EQ(label->GetSelectionColor(color), c.state);
    EXPECT_EQ(color.GetValue(), c.color);
}

// In SameWithInverse the inverse box between the other two has 0xFF00 and does not turn the result
// into mixed. Mixed still hands back a colour, 0xFF, that of the box selected first.
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectionColor,
    ::testing::Values(ColorCase{"Nothing", {}, TLabel::SelectionColorNone, 0},
                      ColorCase{"OnlyInverse", {{ObjectInverseBox, 0xFF}, {ObjectInverseBox, 0xFF00}},
                                TLabel::SelectionColorNone, 0},
                      ColorCase{"SameWithInverse", {{ObjectBox, 0xFF}, {ObjectInverseBox, 0xFF00}, {ObjectText, 0xFF}},
                                TLabel::SelectionColorOne, 0xFF},
                      ColorCase{"Mixed", {{ObjectBox, 0xFF}, {ObjectText, 0xFF00}}, TLabel::SelectionColorMixed, 0xFF}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

}  // namespace t_label_status_test
