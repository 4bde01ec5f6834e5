// Dialogs laid out by Qt layouts: every field has its caption (a text of its
// own, a static it names or the static made just before it) that follows
// the field; nothing lies outside the dialog or overlaps at its default
// size; an enlarged dialog lays itself out again.
#include "tests/platform/framework/FrameworkTestSupport.h"

#include "platform/framework/DialogLayout.h"
#include "platform/framework/TDialog.h"
#include "platform/framework/TEdit.h"
#include "platform/framework/TListBox.h"

#include <QLabel>
#include <QScreen>
#include <QWidget>

namespace dialog_layout_test {

using namespace fwtest;

namespace {

QRect Place(TWindow* w, QWidget* top)
{
    return QRect(w->GetWidget()->mapTo(top, QPoint(0, 0)), w->GetWidget()->size());
}

class TFormDialog : public TDialog {
public:
    TFormDialog() : TDialog(nullptr, 0, "Form")
    {
        auto* nameCaption = new TStatic(this, -1, "Name of the label:");
        (void)nameCaption;
        Name = new TEdit(this, 101, 32u);
        Age = new TEdit(this, 102, 8u);
        Age->SetCaptionText("Age:");
        Kind = new TComboBox(this, 103);
        Bare = new TEdit(this, 104, 8u);
        Long = new TCheckBox(this, 105, "A check box with a text much longer than the default dialog width");
        KindCaption = new TStatic(this, 106, "Kind:");
        Kind->SetCaptionStatic(KindCaption);
        new TButton(this, IDOK, "OK", 0, 0, 0, 0, true);
        new TButton(this, IDCANCEL, "Cancel");
        new TButton(this, IDHELP, "&Help");
    }
    TEdit* Name;
    TEdit* Age;
    TComboBox* Kind;
    TEdit* Bare;
    TCheckBox* Long;
    TStatic* KindCaption;
};

TEST_F(FrameworkTest, EveryFieldHasTheCaptionItWasGivenAndTheCaptionFollowsIt)
{
    TFormDialog dialog;
    ASSERT_TRUE(dialog.Create());
    QWidget* top = dialog.GetWidget();
    top->show();
    Pump();

    const auto captionText = [](TWindow* w) {
        QLabel* caption = CaptionOf(w->GetWidget());
        return caption ? caption->text().toStdString() : std::string("(none)");
    };
    EXPECT_EQ(captionText(dialog.Name), "Name of the label:") << "the static made just before it";
    EXPECT_EQ(captionText(dialog.Age), "Age:") << "its own text";
    EXPECT_EQ(captionText(dialog.Kind), "Kind:") << "the static it names, made later";
    EXPECT_EQ(captionText(dialog.Bare), "(none)");
    // Each caption stands in front of its field, on its row.
    for (TWindow* field : {static_cast<TWindow*>(dialog.Name), static_cast<TWindow*>(dialog.Age),
                           static_cast<TWindow*>(dialog.Kind)}) {
        QLabel* caption = CaptionOf(field->GetWidget());
        const QRect c(caption->mapTo(top, QPoint(0, 0)), caption->size());
        const QRect f = Place(field, top);
        EXPECT_LE(c.right(), f.left());
        EXPECT_TRUE(c.center().y() >= f.top() && c.center().y() <= f.bottom());
    }

    // Hidden, shown, disabled and enabled with the field.
    QLabel* age = CaptionOf(dialog.Age->GetWidget());
    dialog.Age->ShowWindow(SW_HIDE);
    EXPECT_FALSE(age->isVisible());
    dialog.Age->ShowWindow(SW_SHOW);
    EXPECT_TRUE(age->isVisible());
    dialog.Age->EnableWindow(false);
    EXPECT_FALSE(age->isEnabled());
    dialog.Age->EnableWindow(true);
    EXPECT_TRUE(age->isEnabled());
    // A new caption text shows at once.
    dialog.Age->SetCaptionText("Age in years:");
    EXPECT_EQ(age->text().toStdString(), "Age in years:");
}

TEST_F(FrameworkTest, NothingIsCutOrOverlapsAndALargerDialogLaysOutAgain)
{
    TFormDialog dialog;
    ASSERT_TRUE(dialog.Create());
    QWidget* top = dialog.GetWidget();
    top->show();
    Pump();

    std::vector<TWindow*> shown;
    for (TWindow* child : dialog.GetChildren())
        if (child->GetWidget() && child->GetWidget()->isVisible())
            shown.push_back(child);
    ASSERT_EQ(shown.size(), 10u);
    for (size_t i = 0; i < shown.size(); ++i) {
        const QRect r = Place(shown[i], top);
        EXPECT_TRUE(top->rect().contains(r)) << "control " << shown[i]->GetId() << " is cut";
        EXPECT_GE(r.width(), shown[i]->GetWidget()->minimumSizeHint().width()) << shown[i]->GetId();
        for (size_t j = i + 1; j < shown.size(); ++j)
            EXPECT_FALSE(r.intersects(Place(shown[j], top)))
                << shown[i]->GetId() << " overlaps " << shown[j]->GetId();
    }
    // The dialog's buttons in a row at the bottom right, OK first.
    const QRect ok = Place(dialog.GetDlgItem(IDOK), top);
    const QRect help = Place(dialog.GetDlgItem(IDHELP), top);
    EXPECT_EQ(ok.top(), help.top());
    EXPECT_LT(ok.left(), help.left());
    EXPECT_GT(ok.top(), Place(dialog.Long, top).bottom());

    // Larger: the fields widen, the buttons stay at the bottom right.
    const int nameWidth = dialog.Name->GetWidget()->width();
    top->resize(top->width() + 200, top->height() + 100);
    Pump();
    EXPECT_EQ(dialog.Name->GetWidget()->width(), nameWidth + 200);
    EXPECT_EQ(Place(dialog.GetDlgItem(IDHELP), top).right(), help.right() + 200);
    EXPECT_EQ(Place(dialog.GetDlgItem(IDHELP), top).top(), help.top() + 100);
    // It cannot be made smaller than its contents need.
    top->resize(50, 50);
    Pump();
    EXPECT_GE(top->width(), Place(dialog.Long, top).right());
}

TEST_F(FrameworkTest, ControlsWithPlacesOfTheirOwnKeepThemAndTheLayoutStartsBelow)
{
    TDialog dialog(nullptr, 0, "Mixed");
    auto* picture = new TStatic(&dialog, 200, "picture", 8, 8, 120, 90);
    auto* field = new TEdit(&dialog, 201, 8u);
    field->SetCaptionText("Value:");
    new TButton(&dialog, IDOK, "OK", 0, 0, 0, 0, true);
    ASSERT_TRUE(dialog.Create());
    dialog.GetWidget()->show();
    Pump();
    EXPECT_EQ(Place(picture, dialog.GetWidget()), QRect(8, 8, 120, 90));
    EXPECT_GT(Place(field, dialog.GetWidget()).top(), 98);
}

} // namespace

namespace {

// A dialog opens centred over its owner and stays on the screen.
TEST(DialogPlace, CentredOverTheOwnerAndKeptOnTheScreen)
{
    const QRect screen(0, 0, 1600, 1000);
    struct Case {
        QSize dialog;
        QRect owner;
        QPoint at;
    } cases[] = {
        {{400, 300}, {0, 0, 800, 600}, {200, 150}},       // over a window of half the screen
        {{400, 300}, screen, {600, 350}},                 // no owner: the screen
        {{540, 650}, {0, 0, 780, 400}, {120, 0}},         // taller than room above: kept on the screen
        {{400, 300}, {1400, 900, 600, 400}, {1200, 700}}, // owner partly off the screen
        {{2000, 1200}, screen, {0, 0}},                   // larger than the screen: its corner stays
    };
    for (const Case& c : cases)
        EXPECT_EQ(DialogPlace(c.dialog, c.owner, screen), c.at) << c.owner.x() << "," << c.owner.y();
}

// A main window started maximised still has its size from before while the
// window system carries the maximising out: a dialog opened then (the open
// wizard at start) is centred over the screen's free area that the window
// is about to fill, not over that old size in the screen's corner.
TEST(DialogPlace, AMaximisedOwnerCountsAsItsScreensFreeArea)
{
    App();
    QWidget owner;
    owner.setGeometry(0, 0, 640, 480);
    ASSERT_TRUE(owner.screen());
    const QRect area = owner.screen()->availableGeometry();
    EXPECT_EQ(DialogOwnerRect(owner), owner.frameGeometry()) << "a window of its own size";
    owner.setWindowState(Qt::WindowMaximized);
    EXPECT_EQ(DialogOwnerRect(owner), area);
    const QPoint at = DialogPlace(QSize(400, 300), DialogOwnerRect(owner), area);
    EXPECT_EQ(at, QPoint(area.x() + (area.width() - 400) / 2, area.y() + (area.height() - 300) / 2));
}

} // namespace

}  // namespace dialog_layout_test
