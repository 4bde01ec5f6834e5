// The component library's panel: a plain container that paints its
// background, its bevels and a centred caption.
#pragma once

#include "platform/vcl/Published.h"

#include <QWidget>

namespace vcl {

enum TBevelCut { bvNone, bvLowered, bvRaised };

class TPanel : public QWidget, public TPublishedTexts {
public:
    explicit TPanel(QWidget* parent = nullptr);
    ~TPanel() override;

    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    TBevelCut BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TBevelCut bevel);

    bool GetPublishedText(const QString& name, QString& value) const override;
    bool SetPublishedText(const QString& name, const QString& value) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // The panel's own painting: background, outer bevel, caption.
    void PaintPanel(QPainter& painter);

private:
    QString caption_;
    TBevelCut bevelOuter_ = bvRaised;
};

} // namespace vcl
