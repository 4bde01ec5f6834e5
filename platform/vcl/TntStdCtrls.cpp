/*
 * Answers hit-tests and widths from Qt's item view, in viewport coordinates, which exclude the
 * frame and scroll bars.
 */
#include "platform/vcl/TntStdCtrls.h"

namespace vcl {

TTntListBox::TTntListBox(QWidget* parent) : QListWidget(parent) {}

TTntListBox::~TTntListBox() = default;

int TTntListBox::ItemAtPos(const QPoint& point) const
{
    QListWidgetItem* item = itemAt(point);
    return item ? row(item) : -1;
}

int TTntListBox::ClientWidth() const
{
    return viewport()->width();
}

} // namespace vcl
