#include "platform/framework/UnshownRun.h"

#include <QApplication>
#include <QIcon>
#include <QProxyStyle>

namespace {

// The application's own style in every measure and drawing, with no standard
// pictures.
class TNoStandardPictures : public QProxyStyle {
public:
    explicit TNoStandardPictures(const QString& key) : QProxyStyle(key) {}

    QIcon standardIcon(StandardPixmap, const QStyleOption*, const QWidget*) const override { return {}; }
    QPixmap standardPixmap(StandardPixmap, const QStyleOption*, const QWidget*) const override { return {}; }
};

} // namespace

void LeaveOutStandardPictures()
{
    if (!qApp)
        return;
    QApplication::setStyle(new TNoStandardPictures(QApplication::style()->name()));
}
