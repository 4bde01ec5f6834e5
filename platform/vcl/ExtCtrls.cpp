/*
 * Keeps a panel's caption and outer bevel and paints them. A setter that changes a value asks for
 * a repaint, and paintEvent draws everything through PaintPanel. Translation reaches the caption
 * by its published name and goes through the same setter.
 */
#include "platform/vcl/ExtCtrls.h"

#include <QPainter>

namespace vcl {

TPanel::TPanel(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(false);
}

TPanel::~TPanel() = default;

void TPanel::SetCaption(const QString& caption)
{
    if (caption_ == caption)
        return;
    caption_ = caption;
    update();
}

void TPanel::SetBevelOuter(TBevelCut bevel)
{
    if (bevelOuter_ == bevel)
        return;
    bevelOuter_ = bevel;
    update();
}

bool TPanel::GetPublishedText(const QString& name, QString& value) const
{
    if (name != QLatin1String("Caption"))
        return false;
    value = caption_;
    return true;
}

bool TPanel::SetPublishedText(const QString& name, const QString& value)
{
    if (name != QLatin1String("Caption"))
        return false;
    SetCaption(value);
    return true;
}

void TPanel::PaintPanel(QPainter& painter)
{
    const QRect r = rect();
    painter.fillRect(r, palette().color(QPalette::Window));
    // With a single pixel in either direction, the light and dark edges would fall on one another.
    if (bevelOuter_ != bvNone && r.width() > 1 && r.height() > 1) {
        const QColor light = palette().color(QPalette::Light);
        const QColor dark = palette().color(QPalette::Dark);
        const QColor topLeft = bevelOuter_ == bvRaised ? light : dark;
        const QColor bottomRight = bevelOuter_ == bvRaised ? dark : light;
        painter.setPen(topLeft);
        painter.drawLine(r.left(), r.top(), r.right(), r.top());
        painter.drawLine(r.left(), r.top(), r.left(), r.bottom());
        // Drawn second, so this colour takes the two corners both pairs of lines share, top right
        // and bottom left.
        painter.setPen(bottomRight);
        painter.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        painter.drawLine(r.right(), r.top(), r.right(), r.bottom());
    }
    if (!caption_.isEmpty()) {
        // An enabled panel keeps the active text colour even while its window is not the active
        // one.
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        painter.drawText(r, Qt::AlignCenter, caption_);
    }
}

void TPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintPanel(painter);
}

} // namespace vcl
