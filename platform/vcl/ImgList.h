// The component library's image list: pictures of one size, drawn by index.
#pragma once

#include <QPixmap>
#include <QVector>

class QPainter;

namespace vcl {

class TImageList {
public:
    TImageList(int width = 16, int height = 16) : width_(width), height_(height) {}

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Count() const { return int(images_.size()); }

    // Adds a picture, scaled to the list's size; answers its index.
    int Add(const QPixmap& picture);
    QPixmap Image(int index) const;
    // Draws image index with its top-left corner at (x, y); nothing when
    // index is not in the list.
    void Draw(QPainter& painter, int x, int y, int index) const;
    // A list of the same pictures in the disabled look (grey, faded).
    TImageList DisabledCopy() const;

private:
    int width_;
    int height_;
    QVector<QPixmap> images_;
};

} // namespace vcl
