#include "platform/framework/DialogLayout.h"

#include "platform/framework/TControl.h"
#include "platform/framework/TEdit.h"
#include "platform/framework/TListBox.h"
#include "platform/win/codepage/CodePage.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QStyle>
#include <QVariant>

#include <algorithm>
#include <map>
#include <memory>

namespace {

constexpr int Spacing = 6;
// Room inside a group box around the controls it holds; the top leaves
// room for its title.
constexpr int GroupSide = 10;
constexpr int GroupBottom = 8;

// Keeps a widget that belongs to a field (its caption, or its button)
// hidden, shown, enabled and disabled with the field.
class TFieldFollower : public QObject {
public:
    enum TRole { Caption, Button };
    TFieldFollower(QWidget* field, QWidget* follower, TRole role) : QObject(field), Follower(follower), Role(role)
    {
        field->installEventFilter(this);
    }
    QPointer<QWidget> Follower;
    const TRole Role;

    // The follower of field in role, or null.
    static QWidget* Of(const QWidget* field, TRole role)
    {
        if (!field)
            return nullptr;
        for (QObject* o : field->children())
            if (auto* follower = dynamic_cast<TFieldFollower*>(o); follower && follower->Role == role)
                return follower->Follower;
        return nullptr;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (Follower) {
            auto* field = static_cast<QWidget*>(watched);
            switch (event->type()) {
            case QEvent::ShowToParent:
                Follower->setVisible(true);
                break;
            case QEvent::HideToParent:
                Follower->setVisible(false);
                break;
            case QEvent::EnabledChange:
                Follower->setEnabled(field->isEnabled());
                break;
            default:
                break;
            }
        }
        return false;
    }
};

// Whether the code hid the widget (as opposed to one not shown yet because
// its window is not).
bool ExplicitlyHidden(const QWidget* w)
{
    return w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

bool IsTallField(const TWindow* w)
{
    if (auto* edit = dynamic_cast<const TEdit*>(w))
        return edit->IsMultiline();
    return dynamic_cast<const TListBox*>(w) != nullptr;
}

bool IsDialogButton(const TWindow* w)
{
    return dynamic_cast<const TButton*>(w) && IsDialogButtonId(w->GetId());
}

// Gives field its caption widget.
void AttachCaption(QWidget* field, QLabel* caption, bool takeState = true)
{
    if (takeState) {
        caption->setBuddy(field);
        caption->setHidden(ExplicitlyHidden(field));
        caption->setEnabled(field->isEnabled());
    }
    new TFieldFollower(field, caption, TFieldFollower::Caption);
}

// Places controls one row after another in a grid of caption, field and
// button columns.
class TGridBuilder {
public:
    explicit TGridBuilder(QGridLayout* grid) : Grid(grid)
    {
        Grid->setColumnStretch(1, 1);
        Grid->setHorizontalSpacing(Spacing);
        Grid->setVerticalSpacing(Spacing);
    }

    // Another field in the place of the field in row (one of them is
    // shown at a time).
    void AddAlternate(TControl* field, int row) { Grid->addWidget(field->GetWidget(), row, 1); }

    // Answers the row of a one-line field, -1 for a tall one. A field with
    // an alignment keeps its own width there instead of filling the column.
    int AddField(TControl* field, QLabel* caption, Qt::Alignment alignment = {})
    {
        QWidget* w = field->GetWidget();
        if (field->Attr.H > 0)
            w->setMinimumHeight(field->Attr.H);
        if (IsTallField(field)) {
            if (caption)
                Grid->addWidget(caption, Row++, 0, 1, 3);
            Place(field, Row, 0, 3, {});
            Grid->setRowStretch(Row++, 1);
            LastFieldRow = -1;
            return -1;
        }
        if (caption)
            Grid->addWidget(caption, Row, 0);
        Place(field, Row, 1, 1, alignment);
        LastFieldRow = Row++;
        return LastFieldRow;
    }

    // Puts a field into the grid with the button it has at its right edge
    // right beside it, in its place.
    void Place(TControl* field, int row, int column, int columns, Qt::Alignment alignment)
    {
        QWidget* w = field->GetWidget();
        QWidget* button = FieldButtonOf(w);
        if (!button) {
            Grid->addWidget(w, row, column, 1, columns, alignment);
            return;
        }
        // As high as a one-line field, at the top of a taller one.
        button->setFixedHeight(IsTallField(field) ? DefaultControlHeight
                                                  : std::max(w->sizeHint().height(), w->minimumHeight()));
        auto* pair = new QHBoxLayout;
        pair->setSpacing(1);
        pair->addWidget(w, 1);
        pair->addWidget(button, 0, Qt::AlignTop);
        Grid->addLayout(pair, row, column, 1, columns, alignment);
    }

    void AddButton(TControl* button)
    {
        QWidget* w = button->GetWidget();
        // A button that picks the value of the field before it ("Font...")
        // stands at the end of the field's row.
        const std::string& text = button->GetWindowText();
        const bool picker = text.size() > 3 && text.compare(text.size() - 3, 3, "...") == 0;
        if (picker && LastFieldRow >= 0 && !Grid->itemAtPosition(LastFieldRow, 2)) {
            Grid->addWidget(w, LastFieldRow, 2);
            LastFieldRow = -1;
            return;
        }
        Grid->addWidget(w, Row++, 0, 1, 3, Qt::AlignLeft);
        LastFieldRow = -1;
    }

    void AddWide(TControl* control)
    {
        QWidget* w = control->GetWidget();
        if (control->Attr.H > 0)
            w->setMinimumHeight(control->Attr.H);
        else if (!w->sizeHint().isValid())
            // A control that paints itself (a picture) has no size of its
            // own: it gets room for a picture.
            w->setMinimumHeight(6 * DefaultControlHeight);
        Grid->addWidget(w, Row++, 0, 1, 3);
        LastFieldRow = -1;
    }

    // A group box across the grid holding what the nested builder places.
    QGridLayout* AddGroup(TControl* group)
    {
        auto* inner = new QGridLayout;
        const int top = group->GetWindowText().empty() ? GroupBottom : group->GetWidget()->fontMetrics().height() + 6;
        inner->setContentsMargins(GroupSide, top, GroupSide, GroupBottom);
        Grid->addWidget(group->GetWidget(), Row, 0, 1, 3);
        Grid->addLayout(inner, Row++, 0, 1, 3);
        LastFieldRow = -1;
        return inner;
    }

    int Rows() const { return Row; }

private:
    QGridLayout* Grid;
    int Row = 0;
    int LastFieldRow = -1;
};

} // namespace

bool IsCaptionedField(const TWindow* window)
{
    return dynamic_cast<const TEdit*>(window) || dynamic_cast<const TComboBox*>(window) ||
           dynamic_cast<const TListBox*>(window);
}

bool IsDialogButtonId(int id)
{
    return id >= IDOK && id <= IDHELP;
}

bool IsAutoPlaced(const TWindow* window)
{
    return window->Attr.W <= 0 && dynamic_cast<const TControl*>(window) && window->IsWindow() &&
           (window->GetStyle() & WS_CHILD) != 0;
}

void AddDialogButtons(TWindow* dialog)
{
    new TButton(dialog, IDOK, "OK", 0, 0, 0, 0, true);
    new TButton(dialog, IDCANCEL, "Cancel");
    new TButton(dialog, IDHELP, "&Help");
}

void AttachFieldButton(QWidget* field, QWidget* button)
{
    if (!field || !button)
        return;
    button->setHidden(ExplicitlyHidden(field));
    button->setEnabled(field->isEnabled());
    new TFieldFollower(field, button, TFieldFollower::Button);
}

QWidget* FieldButtonOf(const QWidget* field)
{
    return TFieldFollower::Of(field, TFieldFollower::Button);
}

void AttachFieldCaption(QWidget* field, QLabel* caption)
{
    if (field && caption && !CaptionOf(field))
        AttachCaption(field, caption);
}

QLabel* CaptionOf(const QWidget* field)
{
    return qobject_cast<QLabel*>(TFieldFollower::Of(field, TFieldFollower::Caption));
}

QBoxLayout* BuildControlLayout(TWindow* container, bool buttonRow, bool install,
                               const std::vector<const TWindow*>& skip)
{
    // A field's button is placed with its field.
    std::vector<const QWidget*> beside;
    for (TWindow* child : container->GetChildren())
        if (const QWidget* button = child->IsWindow() ? FieldButtonOf(child->GetWidget()) : nullptr)
            beside.push_back(button);
    const auto isBeside = [&](TWindow* w) {
        return w->IsWindow() && std::find(beside.begin(), beside.end(), w->GetWidget()) != beside.end();
    };

    std::vector<TControl*> controls;
    for (TWindow* child : container->GetChildren()) {
        if (isBeside(child))
            continue;
        if (IsAutoPlaced(child) && std::find(skip.begin(), skip.end(), child) == skip.end()) {
            controls.push_back(static_cast<TControl*>(child));
        } else if (auto* field = dynamic_cast<TControl*>(child); field && field->IsWindow() && field->Attr.W > 0 &&
                   IsCaptionedField(field) && field->GetCaptionStatic() && field->GetCaptionStatic()->IsWindow() &&
                   !CaptionOf(field->GetWidget())) {
            // A field with a place of its own keeps its caption beside it.
            if (auto* caption = qobject_cast<QLabel*>(field->GetCaptionStatic()->GetWidget()))
                AttachCaption(field->GetWidget(), caption);
        }
    }
    if (controls.empty())
        return nullptr;

    // Statics that a field names as its caption are placed with it.
    std::vector<const TWindow*> named;
    for (TControl* c : controls)
        if (c->GetCaptionStatic())
            named.push_back(c->GetCaptionStatic());
    const auto isNamed = [&](const TWindow* w) { return std::find(named.begin(), named.end(), w) != named.end(); };

    auto* column = new QVBoxLayout;
    column->setSpacing(Spacing);
    auto* grid = new QGridLayout;
    column->addLayout(grid);
    TGridBuilder outer(grid);
    std::vector<std::unique_ptr<TGridBuilder>> groups;
    TGridBuilder* inGroup = nullptr;
    std::vector<TButton*> dialogButtons;
    // Where each caption static stands: its builder and row.
    std::map<const TStatic*, std::pair<TGridBuilder*, int>> placed;
    QWidget* host = container->GetClientWidget();

    for (size_t i = 0; i < controls.size(); ++i) {
        TControl* c = controls[i];
        TGridBuilder& builder = inGroup ? *inGroup : outer;
        if (buttonRow && IsDialogButton(c)) {
            dialogButtons.push_back(static_cast<TButton*>(c));
            continue;
        }
        if (auto* group = dynamic_cast<TGroupBox*>(c)) {
            groups.push_back(std::make_unique<TGridBuilder>(outer.AddGroup(group)));
            inGroup = groups.back().get();
            continue;
        }
        if (isNamed(c))
            continue;
        if (IsCaptionedField(c)) {
            QLabel* caption = nullptr;
            TStatic* captionStatic = c->GetCaptionStatic();
            if (auto at = placed.find(captionStatic); captionStatic && at != placed.end()) {
                // Fields that share a caption take turns in one place.
                AttachCaption(c->GetWidget(), qobject_cast<QLabel*>(captionStatic->GetWidget()), false);
                at->second.first->AddAlternate(c, at->second.second);
                continue;
            }
            if (captionStatic && captionStatic->IsWindow())
                caption = qobject_cast<QLabel*>(captionStatic->GetWidget());
            else if (!c->GetCaptionText().empty()) {
                caption = new QLabel(AnsiToQString(c->GetCaptionText()), host);
                caption->setProperty("kavexOwnCaption", true);
            }
            if (caption)
                AttachCaption(c->GetWidget(), caption);
            const int row = builder.AddField(c, caption);
            if (captionStatic && row >= 0)
                placed[captionStatic] = {&builder, row};
            continue;
        }
        // A static just before a field that has no caption of its own is
        // that field's caption.
        if (auto* s = dynamic_cast<TStatic*>(c); s && i + 1 < controls.size()) {
            TControl* next = controls[i + 1];
            if (IsCaptionedField(next) && !next->GetCaptionStatic() && next->GetCaptionText().empty() &&
                !isNamed(s)) {
                next->SetCaptionStatic(s);
                named.push_back(s);
                continue;
            }
        }
        // A push button with a caption of its own (a choice made by
        // pressing it, such as a unit that each press changes) stands in a
        // field's row, its caption in front, at the button's own width.
        if (dynamic_cast<TButton*>(c) && !dynamic_cast<TCheckBox*>(c) && !c->GetCaptionText().empty()) {
            auto* caption = new QLabel(AnsiToQString(c->GetCaptionText()), host);
            caption->setProperty("kavexOwnCaption", true);
            AttachCaption(c->GetWidget(), caption);
            builder.AddField(c, caption, Qt::AlignLeft);
            continue;
        }
        if (dynamic_cast<TButton*>(c) && !dynamic_cast<TCheckBox*>(c))
            builder.AddButton(c);
        else
            builder.AddWide(c);
    }
    // Room left over goes below the controls.
    column->addStretch(1);
    if (!dialogButtons.empty()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(Spacing);
        row->addStretch(1);
        for (TButton* b : dialogButtons) {
            QWidget* w = b->GetWidget();
            w->setMinimumWidth(std::max(w->sizeHint().width(), 80));
            row->addWidget(w);
        }
        column->addSpacing(Spacing);
        column->addLayout(row);
    }
    if (install && host) {
        delete host->layout();
        host->setLayout(column);
        column->setContentsMargins(8, 8, 8, 8);
    }
    return column;
}
