/*
 * Implements the basic dialog controls as window objects that hold their state and drive a Qt
 * widget once one exists. PerformCreate builds the widget, wires its signals and hands it to
 * AttachControl, which ties it in and applies the text. User actions then reach the parent as
 * WM_COMMAND or scroll messages, while Transfer moves state to or from a dialog buffer and returns
 * the bytes used. Check states and scroll positions can be set before the widget is made; later
 * changes from code block Qt's signals, so they are not reported as the user's.
 */
#include "platform/framework/TControl.h"

#include "platform/framework/DialogLayout.h"

#include "platform/win/codepage/CodePage.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QVariant>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <algorithm>
#include <cstring>

// ---------------------------------------------------------------- TControl

TControl::TControl(TWindow* parent, int id, const char* title, int x, int y, int w, int h) : TWindow(parent, title)
{
    // Shared by all controls of the program, so a control made later has a larger number, whatever
    // its parent.
    static uint64_t made = 0;
    CreationOrder = ++made;
    Attr.Id = id;
    Attr.Style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    Attr.X = x;
    Attr.Y = y;
    Attr.W = w;
    Attr.H = h;
    SetFlag(wfPredefinedClass);
}

UINT TControl::Transfer(void*, TTransferDirection)
{
    // Zero bytes: a control without data of its own takes no room in the transfer buffer.
    return 0;
}

void TControl::Notify(UINT notifyCode)
{
    // The id goes in the low word and the code in the high word, so an id is cut to 16 bits: -1
    // arrives as 0xFFFF. Without a created parent window the notification is dropped.
    if (Parent && Parent->IsWindow())
        Parent->HandleMessage(WM_COMMAND, MAKEWPARAM(WORD(Attr.Id), WORD(notifyCode)), LPARAM(GetHandle()));
}

QWidget* TControl::ControlParentWidget() const
{
    return Parent ? Parent->GetClientWidget() : nullptr;
}

void TControl::AttachControl(QWidget* widget)
{
    AttachWidgets(widget, widget);
    if (Attr.Style & WS_TABSTOP)
        widget->setFocusPolicy(Qt::StrongFocus);
    // Comes after the attachment because the overrides look the widget up with GetWidget; it
    // brings over text set before creation.
    ApplyTextToWidget();
}

void TControl::PerformCreate()
{
    // The controls below that build their own widget override this method without calling it, so
    // the flag is not cleared on their path.
    ClearFlag(wfPredefinedClass);
    TWindow::PerformCreate();
}

void TControl::ApplyTextToWidget() {}

void TControl::SetCaptionText(const char* text)
{
    CaptionText = text ? text : "";
    // A caption the layout has made already shows the new text.
    if (QWidget* w = GetWidget())
        if (QLabel* caption = CaptionOf(w); caption && caption->property("kavexOwnCaption").toBool())
            caption->setText(AnsiToQString(CaptionText));
}

LRESULT TControl::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The base stores the new text first; copying to the widget before that would show the old
    // one.
    const LRESULT r = TWindow::DefWindowProc(msg, wParam, lParam);
    if (msg == WM_SETTEXT)
        ApplyTextToWidget();
    return r;
}

// ---------------------------------------------------------------- TStatic

TStatic::TStatic(TWindow* parent, int id, const char* text, int x, int y, int w, int h, UINT textLimit)
    : TControl(parent, id, text, x, y, w, h), TextLimit(textLimit)
{
    // Keeps AttachControl from giving the label a focus policy, so Tab passes it by.
    Attr.Style &= ~WS_TABSTOP;
}

UINT TStatic::Transfer(void* buffer, TTransferDirection direction)
{
    // A limit of 0 keeps the text out of the transfer. Otherwise the limit counts the terminator
    // and is the fixed size of the slot: with 10, at most 9 characters are copied, yet 10 bytes
    // are always reported.
    if (TextLimit == 0)
        return 0;
    auto* chars = static_cast<char*>(buffer);
    if (direction == tdGetData) {
        const std::string text = GetWindowText();
        const size_t n = std::min<size_t>(text.size(), TextLimit - 1);
        std::memcpy(chars, text.data(), n);
        chars[n] = '\0';
    } else if (direction == tdSetData) {
        // Reads no further than the slot even when the buffer holds no terminator.
        const size_t n = strnlen(chars, TextLimit - 1);
        SetWindowText(std::string(chars, n).c_str());
    }
    return TextLimit;
}

void TStatic::PerformCreate()
{
    auto* label = new QLabel(ControlParentWidget());
    if (Attr.Style & SS_CENTER)
        label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    else if (Attr.Style & SS_RIGHT)
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    AttachControl(label);
}

void TStatic::ApplyTextToWidget()
{
    if (auto* label = qobject_cast<QLabel*>(GetWidget()))
        label->setText(GetTitleText());
}

// ---------------------------------------------------------------- TButton

TButton::TButton(TWindow* parent, int id, const char* text, int x, int y, int w, int h, bool isDefault)
    : TControl(parent, id, text, x, y, w, h)
{
    if (isDefault)
        Attr.Style |= BS_DEFPUSHBUTTON;
}

void TButton::PerformCreate()
{
    auto* button = new QPushButton(ControlParentWidget());
    button->setDefault(IsDefault());
    // Qt makes buttons inside a QDialog auto-default, which would let the focused one take over
    // Enter.
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, button, [this] { Notify(BN_CLICKED); });
    AttachControl(button);
}

void TButton::ApplyTextToWidget()
{
    if (auto* button = qobject_cast<QPushButton*>(GetWidget()))
        button->setText(GetTitleText());
}

void TButton::Click()
{
    // A button with no window yet may still be clicked from code; one that has a window must be
    // enabled. Notify still needs the parent's window.
    if (!IsWindow() || IsWindowEnabled())
        Notify(BN_CLICKED);
}

// ---------------------------------------------------------------- TCheckBox

TCheckBox::TCheckBox(TWindow* parent, int id, const char* text, int x, int y, int w, int h, TGroupBox* group)
    : TControl(parent, id, text, x, y, w, h), Group(group)
{
    TransferEnabled = true;
}

UINT TCheckBox::Transfer(void* buffer, TTransferDirection direction)
{
    if (direction == tdGetData)
        std::memcpy(buffer, &State, sizeof(WORD));
    else if (direction == tdSetData) {
        WORD state;
        // Copied bytewise because a packed transfer buffer need not be aligned for a WORD.
        std::memcpy(&state, buffer, sizeof(WORD));
        SetCheck(state);
    }
    return sizeof(WORD);
}

WORD TCheckBox::GetCheck() const
{
    return State;
}

void TCheckBox::SetCheck(WORD state)
{
    // Values beyond BF_GRAYED count as checked.
    State = state > BF_GRAYED ? BF_CHECKED : state;
    if (auto* box = qobject_cast<QAbstractButton*>(GetWidget())) {
        const QSignalBlocker block(box);
        // Radio buttons share this method but are no QCheckBox, so they take the plain on/off
        // branch.
        if (auto* check = qobject_cast<QCheckBox*>(box))
            check->setCheckState(State == BF_CHECKED   ? Qt::Checked
                                 : State == BF_GRAYED ? Qt::PartiallyChecked
                                                      : Qt::Unchecked);
        else
            box->setChecked(State == BF_CHECKED);
    }
}

void TCheckBox::Toggle()
{
    if (Attr.Style & BS_AUTO3STATE)
        SetCheck(WORD((State + 1) % 3));
    else
        SetCheck(State == BF_CHECKED ? BF_UNCHECKED : BF_CHECKED);
}

void TCheckBox::Click()
{
    // The state changes before the notification, so a handler that calls GetCheck sees the new
    // one.
    Toggle();
    Notify(BN_CLICKED);
}

void TCheckBox::PerformCreate()
{
    auto* box = new QCheckBox(ControlParentWidget());
    box->setTristate((Attr.Style & BS_AUTO3STATE) == BS_AUTO3STATE);
    // Qt has already changed the box when clicked fires, so the state is only copied here; calling
    // Toggle would advance it twice.
    QObject::connect(box, &QCheckBox::clicked, box, [this, box] {
        const Qt::CheckState s = box->checkState();
        State = s == Qt::Checked ? BF_CHECKED : s == Qt::PartiallyChecked ? BF_GRAYED : BF_UNCHECKED;
        Notify(BN_CLICKED);
    });
    AttachControl(box);
    // Shows a state set before creation; it must follow AttachControl, as SetCheck finds the box
    // through GetWidget.
    SetCheck(State);
}

void TCheckBox::ApplyTextToWidget()
{
    if (auto* box = qobject_cast<QAbstractButton*>(GetWidget()))
        box->setText(GetTitleText());
}

// ---------------------------------------------------------------- TRadioButton

TRadioButton::TRadioButton(TWindow* parent, int id, const char* text, int x, int y, int w, int h, TGroupBox* group)
    : TCheckBox(parent, id, text, x, y, w, h, group)
{
}

void TRadioButton::SetCheck(WORD state)
{
    // A radio button has no grayed state, so anything but BF_CHECKED clears it. Clearing leaves
    // the rest of the group alone.
    TCheckBox::SetCheck(state == BF_CHECKED ? BF_CHECKED : BF_UNCHECKED);
    if (State != BF_CHECKED || !Parent)
        return;
    // Clear the other buttons of the group.
    const auto& siblings = Parent->GetChildren();
    const auto self = std::find(siblings.begin(), siblings.end(), this);
    // Filters out this button and everything that is no radio button; whether the group matches is
    // tested by the loops below.
    auto sameGroup = [&](TWindow* w) -> TRadioButton* {
        auto* radio = dynamic_cast<TRadioButton*>(w);
        return radio && radio != this ? radio : nullptr;
    };
    // With a group box, membership is the shared pointer, wherever the buttons stand among the
    // children. The base SetCheck is named explicitly to change one button without running the
    // group rule again.
    if (Group) {
        for (TWindow* w : siblings)
            if (auto* radio = sameGroup(w); radio && radio->Group == Group)
                radio->TCheckBox::SetCheck(BF_UNCHECKED);
        return;
    }
    // Without a group box: the run of controls between WS_GROUP marks.
    auto first = self;
    // Walks back to the control that opens the run. With children A (WS_GROUP), B, C, D
    // (WS_GROUP), checking C goes back to A, then clears A and B and stops at D.
    while (first != siblings.begin() && !((*first)->GetStyle() & WS_GROUP))
        --first;
    for (auto it = first; it != siblings.end(); ++it) {
        // The first control usually carries WS_GROUP itself, so without the test against first the
        // loop would end at once.
        if (it != first && ((*it)->GetStyle() & WS_GROUP))
            break;
        if (auto* radio = sameGroup(*it); radio && !radio->Group)
            radio->TCheckBox::SetCheck(BF_UNCHECKED);
    }
}

void TRadioButton::Click()
{
    // Also runs for a click on the widget; choosing a button that is already checked notifies
    // again.
    SetCheck(BF_CHECKED);
    Notify(BN_CLICKED);
}

void TRadioButton::PerformCreate()
{
    auto* box = new QRadioButton(ControlParentWidget());
    box->setAutoExclusive(false);  // the group rule above decides
    QObject::connect(box, &QRadioButton::clicked, box, [this] { Click(); });
    AttachControl(box);
    TCheckBox::SetCheck(State);  // the state alone: the group was settled before
}

// ---------------------------------------------------------------- TGroupBox

TGroupBox::TGroupBox(TWindow* parent, int id, const char* text, int x, int y, int w, int h)
    : TControl(parent, id, text, x, y, w, h)
{
    Attr.Style &= ~WS_TABSTOP;
}

void TGroupBox::PerformCreate()
{
    auto* box = new QGroupBox(ControlParentWidget());
    AttachControl(box);
}

void TGroupBox::ApplyTextToWidget()
{
    if (auto* box = qobject_cast<QGroupBox*>(GetWidget()))
        box->setTitle(GetTitleText());
}

// ---------------------------------------------------------------- TScrollBar

TScrollBar::TScrollBar(TWindow* parent, int id, int x, int y, int w, int h, bool isHScrollBar)
    : TControl(parent, id, nullptr, x, y, w, h)
{
    if (!isHScrollBar)
        Attr.Style |= SBS_VERT;
    TransferEnabled = true;
}

UINT TScrollBar::Transfer(void* buffer, TTransferDirection direction)
{
    auto* data = static_cast<TScrollBarData*>(buffer);
    if (direction == tdGetData)
        *data = Data;
    else if (direction == tdSetData) {
        // The range goes first because SetPosition clamps to it: moving from 0..10 to 0..100 with
        // position 50 would otherwise cut the position to 10.
        SetRange(data->LowValue, data->HighValue);
        SetPosition(data->Position);
    }
    return sizeof(TScrollBarData);
}

void TScrollBar::SetRange(int minValue, int maxValue)
{
    Data.LowValue = minValue;
    // A maximum below the minimum is raised to it, since std::clamp needs its bounds in order.
    Data.HighValue = std::max(minValue, maxValue);
    // Pulls the position into the new range: 80 becomes 50 when the range shrinks to 0..50.
    SetPosition(Data.Position);
    if (auto* bar = qobject_cast<QScrollBar*>(GetWidget())) {
        const QSignalBlocker block(bar);
        bar->setRange(Data.LowValue, Data.HighValue);
    }
}

void TScrollBar::GetRange(int& minValue, int& maxValue) const
{
    minValue = Data.LowValue;
    maxValue = Data.HighValue;
}

void TScrollBar::SetPosition(int position)
{
    Data.Position = std::clamp(position, Data.LowValue, Data.HighValue);
    if (auto* bar = qobject_cast<QScrollBar*>(GetWidget())) {
        // Without the block, valueChanged would send the parent a scroll message for a move made
        // by code.
        const QSignalBlocker block(bar);
        bar->setValue(Data.Position);
    }
}

void TScrollBar::PerformCreate()
{
    auto* bar = new QScrollBar((Attr.Style & SBS_VERT) ? Qt::Vertical : Qt::Horizontal, ControlParentWidget());
    // The range precedes the value because Qt bounds the value by the current range, 0..99 on a
    // new bar. Both come before the connection, so creation sends no message.
    bar->setRange(Data.LowValue, Data.HighValue);
    bar->setValue(Data.Position);
    bar->setSingleStep(LineMagnitude);
    bar->setPageStep(PageMagnitude);
    // Arrow, page and drag moves all arrive here and are reported alike as SB_THUMBPOSITION. The
    // message holds just the low 16 bits of the value, so the full position is stored first for
    // the handler to read.
    QObject::connect(bar, &QScrollBar::valueChanged, bar, [this](int value) {
        Data.Position = value;
        if (Parent && Parent->IsWindow())
            Parent->HandleMessage((Attr.Style & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL,
                                  MAKEWPARAM(WORD(SB_THUMBPOSITION), WORD(value)), LPARAM(GetHandle()));
    });
    AttachControl(bar);
}
