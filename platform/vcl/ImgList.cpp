/*
 * Keeps pictures of one size in the order they were added and finds them by index; an index
 * outside the list gives an empty pixmap or draws nothing.
 */
#include "platform/vcl/ImgList.h"

#include <QImage>
#include <QPainter>

namespace vcl {

int TImageList::Add(const QPixmap& picture)
{
    QPixmap p = picture;
    // A null picture is not scaled but still takes an index, so the pictures after it keep their
    // places.
    if (!p.isNull() && (p.width() != width_ || p.height() != height_))
        p = p.scaled(width_, height_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    images_.append(p);
    return int(images_.size()) - 1;
}

QPixmap TImageList::Image(int index) const
{
    return index >= 0 && index < images_.size() ? images_[index] : QPixmap();
}

void TImageList::Draw(QPainter& painter, int x, int y, int index) const
{
    if (index >= 0 && index < images_.size())
        painter.drawPixmap(x, y, images_[index]);
}

TImageList TImageList::DisabledCopy() const
{
    TImageList copy(width_, height_);
    for (const QPixmap& p : images_) {
        QImage image = p.toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // Black becomes 128 and white 128 + 127 = 255, so only the lighter half of the
                // range is left; an opaque pixel's alpha goes from 255 to 127.
                const int grey = 128 + qGray(line[x]) / 2;
                line[x] = qRgba(grey, grey, grey, qAlpha(line[x]) / 2);
            }
        }
        copy.images_.append(QPixmap::fromImage(image));
    }
    return copy;
}

} // namespace vcl
