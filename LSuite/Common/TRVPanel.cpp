/*
 * Paints a dialog section from a title, a line, an image and a description. The setters store a
 * value and ask for a repaint only when it has changed; paintEvent then has Layout work out the
 * positions afresh, so none are kept between paints. The panel's own enabled state selects both
 * the image list and the way text is drawn.
 */
#include "LSuite/Common/TRVPanel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

TRVPanel::TRVPanel(QWidget* parent) : vcl::TPanel(parent)
{
    // A new panel has no outer bevel.
    SetBevelOuter(vcl::bvNone);
}

TRVPanel::~TRVPanel() = default;

void TRVPanel::SetDisabledImages(const vcl::TImageList* images)
{
    if (disabledImages_ == images)
        return;
    // Only the pointer is kept and compared, so the list has to live as long as the panel may
    // paint it. The same holds for SetImages.
    disabledImages_ = images;
    update();
}

void TRVPanel::SetDescription(const QString& description)
{
    if (description_ == description)
        return;
    description_ = description;
    update();
}

void TRVPanel::SetImages(const vcl::TImageList* images)
{
    if (images_ == images)
        return;
    images_ = images;
    update();
}

void TRVPanel::SetImageIndex(int index)
{
    if (imageIndex_ == index)
        return;
    imageIndex_ = index;
    update();
}

void TRVPanel::SetTitle(const QString& title)
{
    if (title_ == title)
        return;
    title_ = title;
    update();
}

bool TRVPanel::GetPublishedText(const QString& name, QString& value) const
{
    if (name == QLatin1String("Title"))
        value = title_;
    else if (name == QLatin1String("Description"))
        value = description_;
    else
        return vcl::TPanel::GetPublishedText(name, value);
    return true;
}

bool TRVPanel::SetPublishedText(const QString& name, const QString& value)
{
    // Going through the setters gives a text set by name the same repaint as a direct call.
    if (name == QLatin1String("Title"))
        SetTitle(value);
    else if (name == QLatin1String("Description"))
        SetDescription(value);
    else
        return vcl::TPanel::SetPublishedText(name, value);
    return true;
}

const vcl::TImageList* TRVPanel::CurrentImages() const
{
    return Enabled() ? images_ : disabledImages_;
}

TRVPanel::TLayout TRVPanel::Layout() const
{
    const QFontMetrics metrics(font());
    TLayout l{};
    l.titleHeight = metrics.height();
    l.titleWidth = title_.isEmpty() ? 0 : metrics.horizontalAdvance(title_);
    const int th = l.titleHeight;
    // Both corners belong to a QRect made from two points. A title 100 wide and 16 high spans x 8
    // to 108 and y 8 to 24; the line then starts at (116, 16), and image and description begin at
    // y 32.
    l.titleRect = QRect(QPoint(8, 8), QPoint(l.titleWidth + 8, th + 8));
    // The etched line follows the title, or starts at the corner without one.
    l.lineStart = title_.isEmpty() ? QPoint(8, 8) : QPoint(l.titleWidth + 16, th / 2 + 8);
    l.lineEndX = width() - 8;
    const vcl::TImageList* images = CurrentImages();
    // Covers a missing list as well as an index outside it, such as the initial -1, so paintEvent
    // can draw without further checks.
    l.imageDrawn = images && imageIndex_ >= 0 && imageIndex_ < images->Count();
    l.imagePos = QPoint(12, th + 16);
    // An image 32 wide moves the description from 16 to 60.
    int left = 16;
    if (l.imageDrawn)
        left += images->Width() + 12;
    // Can be invalid on a small panel: with a title height of 16, a panel less than 40 high puts
    // the bottom above the top, and paintEvent leaves the description out.
    l.descriptionRect = QRect(QPoint(left, th + 16), QPoint(width() - 8, height() - 8));
    return l;
}

void TRVPanel::DrawText(QPainter& painter, const QRect& rect, int flags, const QString& text) const
{
    // Only the alignment changes sides; the rectangles from Layout are not mirrored.
    if (isRightToLeft())
        flags = (flags & ~Qt::AlignLeft) | Qt::AlignRight;
    if (Enabled()) {
        // The Active group is named because the panel may sit in a disabled window while its own
        // state is enabled; the widget's current group would then give the disabled colour.
        painter.setPen(palette().color(QPalette::Active, QPalette::WindowText));
        painter.drawText(rect, flags, text);
        return;
    }
    // The engraved look of a disabled panel: highlight below right, shadow in place.
    painter.setPen(palette().color(QPalette::Light));
    // The highlight goes first so that the shadow covers it where they overlap.
    painter.drawText(rect.translated(1, 1), flags, text);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawText(rect, flags, text);
}

void TRVPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Comes first, so that the parts below are painted over it.
    PaintPanel(painter);
    painter.setFont(font());
    const TLayout l = Layout();

    if (!title_.isEmpty())
        DrawText(painter, l.titleRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, title_);

    // The etched line: shadow, and one pixel lower the highlight. Like a
    // line drawn to a point on the platform, it stops short of its end.
    if (l.lineEndX > l.lineStart.x()) {
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawLine(l.lineStart.x(), l.lineStart.y(), l.lineEndX - 1, l.lineStart.y());
        painter.setPen(palette().color(QPalette::Light));
        painter.drawLine(l.lineStart.x(), l.lineStart.y() + 1, l.lineEndX - 1, l.lineStart.y() + 1);
    }

    if (l.imageDrawn)
        CurrentImages()->Draw(painter, l.imagePos.x(), l.imagePos.y(), imageIndex_);

    if (!description_.isEmpty() && l.descriptionRect.isValid())
        DrawText(painter, l.descriptionRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, description_);
}

void TRVPanel::changeEvent(QEvent* event)
{
    vcl::TPanel::changeEvent(event);
    if (event->type() != QEvent::EnabledChange)
        return;
    // This event also arrives when a parent is disabled. Enabled() looks at the panel's own flag
    // alone and stays true then, so the children are left as they are.
    update();
    // Disabling the panel disables its own controls for good: enabling it
    // again leaves them disabled.
    if (!Enabled() && disableAllControls_)
        for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            child->setEnabled(false);
}
