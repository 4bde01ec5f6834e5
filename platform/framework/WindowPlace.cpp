#include "platform/framework/WindowPlace.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <limits>

namespace {

// The margins of a window the window manager has framed, or none. The
// window system is asked each time: the widget's own frame geometry is not
// brought up to date when a window manager frames a window without moving
// it.
QMargins FramedMargins(const QWidget& w)
{
    if (!w.isWindow() || !w.isVisible() || !w.windowHandle())
        return QMargins();
    return w.windowHandle()->frameMargins();
}

bool Framed(const QWidget& w)
{
    return !FramedMargins(w).isNull();
}

// How long a window shown may wait for its frame, and how often it looks.
constexpr int FrameWaitMs = 3000;
constexpr int FrameLookMs = 20;

// Waits for the window manager to frame the window it belongs to, then
// places the window once more by its real frame.
class TFrameWait : public QObject {
public:
    TFrameWait(QWidget* window, std::function<QRect(const QMargins&)> place)
        : QObject(window), Watched(window), Place(std::move(place))
    {
        setObjectName(QStringLiteral("KavexFrameWait"));
        Timer.setInterval(FrameLookMs);
        QObject::connect(&Timer, &QTimer::timeout, this, [this] { Look(); });
        Timer.start();
    }

private:
    void Look()
    {
        Waited += FrameLookMs;
        if (!Watched || Waited > FrameWaitMs) {
            deleteLater();
            return;
        }
        // Not shown yet: the wait starts when it is.
        if (!Watched->isVisible()) {
            Waited = 0;
            return;
        }
        if (!Framed(*Watched))
            return;
        Timer.stop();
        const QMargins margins = FramedMargins(*Watched);
        const QRect inner = Place(margins).marginsRemoved(margins);
        if (inner != Watched->geometry())
            Watched->setGeometry(inner);
        deleteLater();
    }

    QPointer<QWidget> Watched;
    std::function<QRect(const QMargins&)> Place;
    QTimer Timer;
    int Waited = 0;
};

long long Overlap(const QRect& a, const QRect& b)
{
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : static_cast<long long>(common.width()) * common.height();
}

} // namespace

QMargins WindowFrameMargins(const QWidget& window)
{
    if (Framed(window))
        return FramedMargins(window);
    for (QWidget* other : QApplication::topLevelWidgets())
        if (other != &window && !(other->windowType() == Qt::Popup || other->windowType() == Qt::ToolTip) &&
            Framed(*other))
            return FramedMargins(*other);
    return QMargins();
}

QRect WindowFrame(const QWidget& window)
{
    return window.geometry().marginsAdded(WindowFrameMargins(window));
}

QRect AvailableAreaOf(const QWidget* near)
{
    QScreen* screen = near ? near->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QRect FitInArea(QRect frame, const QRect& area)
{
    if (!area.isValid())
        return frame;
    frame.moveRight(std::min(frame.right(), area.right()));
    frame.moveBottom(std::min(frame.bottom(), area.bottom()));
    frame.moveLeft(std::max(frame.left(), area.left()));
    frame.moveTop(std::max(frame.top(), area.top()));
    return frame;
}

QRect PlaceBeside(const QSize& wanted, int minWidth, const QRect& helped, const std::vector<QRect>& keepClear,
                  const QRect& area)
{
    constexpr int Gap = 4;
    QSize size = wanted;
    if (area.isValid())
        size = size.boundedTo(area.size());
    if (!area.isValid() || !helped.isValid())
        return FitInArea(QRect(helped.isValid() ? helped.topRight() + QPoint(Gap, 0) : QPoint(), size), area);
    const int top = std::clamp(helped.top(), area.top(), area.bottom() + 1 - size.height());

    // Beside it: the side with room for the whole width, else the side with
    // the more room when that is enough for the narrowest.
    const int right = area.right() - helped.right() - Gap;
    const int left = helped.left() - area.left() - Gap;
    if (right >= size.width())
        return QRect(QPoint(helped.right() + 1 + Gap, top), size);
    if (left >= size.width())
        return QRect(QPoint(helped.left() - Gap - size.width(), top), size);
    const int room = std::max(right, left);
    if (room >= std::min(minWidth, size.width())) {
        size.setWidth(room);
        return right >= left ? QRect(QPoint(helped.right() + 1 + Gap, top), size)
                             : QRect(QPoint(helped.left() - Gap - size.width(), top), size);
    }

    // Over it: where it covers the least and none of its buttons.
    QRect buttons;
    for (const QRect& r : keepClear)
        buttons |= r;
    auto clearOf = [&](const QRect& place) {
        return std::none_of(keepClear.begin(), keepClear.end(), [&](const QRect& r) { return place.intersects(r); });
    };
    std::vector<int> xs{helped.right() + 1 + Gap - size.width() / 2, helped.left() - Gap - size.width() / 2,
                        area.right() + 1 - size.width(), area.left()};
    std::vector<int> ys{top, area.top(), area.bottom() + 1 - size.height()};
    if (buttons.isValid()) {
        ys.push_back(buttons.top() - Gap - size.height());
        ys.push_back(buttons.bottom() + 1 + Gap);
    }
    QRect best;
    long long least = std::numeric_limits<long long>::max();
    for (int y : ys)
        for (int x : xs) {
            const QRect place = FitInArea(QRect(QPoint(x, y), size), area);
            const long long covered = Overlap(place, helped);
            if (clearOf(place) && covered < least) {
                least = covered;
                best = place;
            }
        }
    if (best.isValid())
        return best;
    // Nowhere clear of the buttons at its height: above them or below them,
    // where there is more room, as high as that room.
    const int above = buttons.top() - Gap - area.top();
    const int below = area.bottom() - buttons.bottom() - Gap;
    QRect place = FitInArea(QRect(QPoint(xs[2], top), size), area);
    if (above >= below) {
        place.setTop(area.top());
        place.setHeight(std::max(1, std::min(size.height(), above)));
    } else {
        place.setTop(buttons.bottom() + 1 + Gap);
        place.setHeight(std::max(1, std::min(size.height(), below)));
    }
    return place;
}

void PlaceByFrame(QWidget* window, const std::function<QRect(const QMargins&)>& place)
{
    if (!window)
        return;
    const QObjectList children = window->children();
    for (QObject* child : children)
        if (child->objectName() == QLatin1String("KavexFrameWait"))
            delete child;
    const QMargins margins = WindowFrameMargins(*window);
    window->setGeometry(place(margins).marginsRemoved(margins));
    // Framed already: its frame is known and the place is final.
    if (!(Framed(*window) && window->isVisible()))
        new TFrameWait(window, place);
}
