// The list box that shows an item too long for the list in full, in a hint
// window over the item, while the mouse is on it.
#pragma once

#include "platform/vcl/TntStdCtrls.h"

class QLabel;

class TRVListBox : public vcl::TTntListBox {
public:
    explicit TRVListBox(QWidget* parent = nullptr);
    ~TRVListBox() override;

    // Shows, moves or removes the hint window for the item at (x, y) of the
    // client area.
    void UpdateItemHint(int x, int y);

    // The hint window shown now, or null.
    QLabel* HintWindow() const { return hintWindow_; }
    // The list's hint: the full text of the item last shown in the hint window.
    QString Hint() const { return hint_; }

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void DestroyHintWindow();

    QLabel* hintWindow_ = nullptr;
    QString hint_;
};
