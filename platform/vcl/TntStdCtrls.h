// The Unicode list box of the wide-string controls: a list of texts.
#pragma once

#include <QListWidget>

namespace vcl {

class TTntListBox : public QListWidget {
public:
    explicit TTntListBox(QWidget* parent = nullptr);
    ~TTntListBox() override;

    // The index of the item at a point of the client area; -1 when no
    // existing item lies there.
    int ItemAtPos(const QPoint& point) const;
    // The client (viewport) width.
    int ClientWidth() const;
};

} // namespace vcl
