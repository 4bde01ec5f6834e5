// The one way a label tells the windows that show it what changed: every
// registered view hears each announcement once, a view that left hears
// nothing, and a view that goes while the label tells its views is not told
// after it went.
#include "designer/model/document/TLabel.h"
#include "tests/designer/model/LabelViewRecorder.h"

#include <gtest/gtest.h>

#include <memory>

namespace t_label_views_test {

namespace {

TEST(LabelViews, EveryViewThatShowsTheLabelHearsEachChangeOnce)
{
    TLabel label;
    TLabelViewRecorder first(label);
    auto second = std::make_unique<TLabelViewRecorder>(label);
    label.Views.Add(&first);  // registering again changes nothing
    const RECT area{1, 2, 3, 4};
    label.Views.Changed(area);
    label.Views.Scrolled(10, 20, 1, 2);
    label.Views.EditorOpened(3);
    label.Views.StatusChanged(TLabelStatusText::Message, "2 objects selected");
    label.Views.DimensionsBar(TDimensionsBarChange::Update);
    label.Views.SetupApplied(1);
    for (const TLabelViewRecorder* view : {&first, second.get()}) {
        EXPECT_EQ(view->Changes, 1);
        ASSERT_EQ(view->Areas.size(), 1u);
        EXPECT_EQ(view->Areas[0].right, 3);
        EXPECT_EQ(view->Scrolls, (std::vector<std::vector<long>>{{10, 20, 1, 2}}));
        EXPECT_EQ(view->EditorModes, std::vector<int>{3});
        EXPECT_EQ(view->Messages, std::vector<std::string>{"2 objects selected"});
        EXPECT_EQ(view->DimensionsBar, std::vector<TDimensionsBarChange>{TDimensionsBarChange::Update});
        EXPECT_EQ(view->SetupUnits, std::vector<int>{1});
    }
    // Whether the selection reached panes: only when a view has them.
    EXPECT_FALSE(label.Views.SelectionChanged());
    second->HasPanes = true;
    EXPECT_TRUE(label.Views.SelectionChanged());

    second.reset();  // the view closed
    label.Views.Changed();
    EXPECT_EQ(first.Changes, 2);
    label.Views.Remove(&first);
    EXPECT_TRUE(label.Views.Empty());
    label.Views.Changed();
    EXPECT_EQ(first.Changes, 2);
}

TEST(LabelViews, AViewThatGoesWhileTheLabelTellsItsViewsIsNotToldAfterwards)
{
    TLabel label;
    TLabelViewRecorder first(label);
    auto second = std::make_unique<TLabelViewRecorder>(label);
    // Telling the first view closes the second (a window closed by what it
    // was shown).
    first.OnSelection = [&](TLabel&) { second.reset(); };
    label.Views.SelectionChanged();
    EXPECT_EQ(first.Selections, 1);
    EXPECT_EQ(second, nullptr);
    label.Views.Changed();
    EXPECT_EQ(first.Changes, 1);
}

} // namespace

}  // namespace t_label_views_test
