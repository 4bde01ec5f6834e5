/*
 * Follows the mouse over the list and keeps at most one hint window. Mouse moves and the Enter
 * event pass their position to UpdateItemHint, which creates the window when first needed and
 * reuses it from item to item. Leaving the list, reaching an item that fits or an inactive
 * application removes it.
 */
#include "LSuite/Common/TRVListBox.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QToolTip>

TRVListBox::TRVListBox(QWidget* parent) : vcl::TTntListBox(parent)
{
    // Without tracking, Qt reports mouse moves only while a button is held.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
}

TRVListBox::~TRVListBox()
{
    DestroyHintWindow();
}

void TRVListBox::DestroyHintWindow()
{
    delete hintWindow_;
    // UpdateItemHint takes null as the sign to create a new window.
    hintWindow_ = nullptr;
}

void TRVListBox::UpdateItemHint(int x, int y)
{
    const int index = ItemAtPos(QPoint(x, y));
    QListWidgetItem* found = index >= 0 ? item(index) : nullptr;
    const QString text = found ? found->text() : QString();
    // Two pixels are allowed for: a text 99 wide in a client width of 100 already counts as too
    // long.
    const bool tooLong = found && QFontMetrics(font()).horizontalAdvance(text) + 2 > ClientWidth();
    const bool foreground = QGuiApplication::applicationState() == Qt::ApplicationActive;
    if (!tooLong || !foreground) {
        DestroyHintWindow();
        return;
    }

    if (!hintWindow_) {
        // The ToolTip flag makes this child a window of its own, so it may reach beyond the list
        // and is placed in screen coordinates.
        hintWindow_ = new QLabel(this, Qt::ToolTip | Qt::FramelessWindowHint);
        hintWindow_->setPalette(QToolTip::palette());
        hintWindow_->setAutoFillBackground(true);
        hintWindow_->setFont(font());
        hintWindow_->setMargin(1);
    }
    hint_ = text;
    hintWindow_->setText(text);

    // The hint's rectangle for the text, no wider than the screen, put on
    // the item's top-left corner, one pixel left and three up.
    const QScreen* screen = this->screen();
    const int screenWidth = screen ? screen->geometry().width() : 1024;
    QRect rect = QFontMetrics(font()).boundingRect(QRect(0, 0, screenWidth, 0xFFFF), Qt::TextWordWrap, text);
    // With the margin of 1 this adds 4 pixels each way.
    rect.adjust(0, 0, 2 * hintWindow_->margin() + 2, 2 * hintWindow_->margin() + 2);
    const QPoint corner = viewport()->mapToGlobal(visualItemRect(found).topLeft()) - QPoint(1, 3);
    rect.moveTopLeft(corner);
    // Spares repeated placing while the mouse moves within one item.
    if (hintWindow_->isVisible() && hintWindow_->geometry() == rect)
        return;
    hintWindow_->setGeometry(rect);
    hintWindow_->show();
}

void TRVListBox::mouseMoveEvent(QMouseEvent* event)
{
    vcl::TTntListBox::mouseMoveEvent(event);
    const QPoint p = event->position().toPoint();
    UpdateItemHint(p.x(), p.y());
}

bool TRVListBox::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Enter: {
        const QPoint p = static_cast<QEnterEvent*>(event)->position().toPoint();
        UpdateItemHint(p.x(), p.y());
        break;
    }
    case QEvent::Leave:
        DestroyHintWindow();
        break;
    default:
        break;
    }
    return vcl::TTntListBox::viewportEvent(event);
}
