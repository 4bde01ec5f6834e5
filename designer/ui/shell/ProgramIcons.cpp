#include "designer/ui/shell/ProgramIcons.h"

#include "platform/framework/WindowApi.h"
#include "platform/win/types/WinMessages.h"

#include <QApplication>
#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <initializer_list>

namespace {

// The colours that tell a label from a stock, as the desktop's icons of
// their files do.
const QColor LabelBand(0x1e, 0x6f, 0xc8);
const QColor StockBand(0xd9, 0x8c, 0x1f);

enum class TIconKind { Program, Label, Stock };

// A label sheet on a 48-unit square: white, framed, its top a coloured band.
// The frame is at least a pixel wide at the size drawn (units per pixel).
void DrawSheet(QPainter& p, const QRectF& sheet, const QColor& band, double unitsPerPixel)
{
    QPainterPath outline;
    outline.addRoundedRect(sheet, 3, 3);
    p.fillPath(outline, Qt::white);
    p.save();
    p.setClipPath(outline);
    p.fillRect(QRectF(sheet.left(), sheet.top(), sheet.width(), sheet.height() * 0.24), band);
    p.restore();
    p.setPen(QPen(QColor(0x44, 0x44, 0x44), std::max(1.5, unitsPerPixel)));
    p.drawPath(outline);
}

// A barcode across a rectangle: bars and gaps of a fixed pattern of widths,
// bar first.
void DrawBars(QPainter& p, const QRectF& area)
{
    static const int Widths[] = {2, 1, 1, 2, 3, 1, 1, 1, 2, 2, 1, 1, 3, 2, 1};
    int total = 0;
    for (int w : Widths)
        total += w;
    const double unit = area.width() / total;
    double x = area.left();
    bool bar = true;
    for (int w : Widths) {
        if (bar)
            p.fillRect(QRectF(x, area.top(), w * unit, area.height()), Qt::black);
        x += w * unit;
        bar = !bar;
    }
}

QPixmap DrawIcon(TIconKind kind, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.scale(size / 48.0, size / 48.0);
    const double unit = 48.0 / size;
    switch (kind) {
    case TIconKind::Program:
        // A label with a barcode on it.
        DrawSheet(p, QRectF(4.5, 7.5, 39, 33), LabelBand, unit);
        DrawBars(p, QRectF(10, 20, 28, 15));
        break;
    case TIconKind::Label:
        // A label with lines of text.
        DrawSheet(p, QRectF(7.5, 4.5, 33, 39), LabelBand, unit);
        p.setPen(QPen(QColor(0x60, 0x60, 0x60), std::max(3.0, unit)));
        for (int y = 22; y <= 36; y += 7)
            p.drawLine(QPointF(13, y), QPointF(35, y));
        break;
    case TIconKind::Stock:
        // Labels stacked on each other.
        DrawSheet(p, QRectF(14.5, 3.5, 30, 30), StockBand, unit);
        DrawSheet(p, QRectF(9.5, 9.5, 30, 30), StockBand, unit);
        DrawSheet(p, QRectF(4.5, 15.5, 30, 30), StockBand, unit);
        break;
    }
    p.end();
    return pixmap;
}

QIcon IconOf(TIconKind kind, std::initializer_list<int> sizes)
{
    QIcon icon;
    for (int size : sizes)
        icon.addPixmap(DrawIcon(kind, size));
    return icon;
}

} // namespace

void RegisterProgramIcons()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    const struct {
        int Large, Small;
        TIconKind Kind;
    } icons[] = {{IconProgram, IconProgramSmall, TIconKind::Program},
                 {IconLabel, IconLabelSmall, TIconKind::Label},
                 {IconStock, IconStockSmall, TIconKind::Stock}};
    for (const auto& icon : icons) {
        RegisterIconResource(MAKEINTRESOURCE(icon.Large), IconOf(icon.Kind, {32, 48}));
        RegisterIconResource(MAKEINTRESOURCE(icon.Small), IconOf(icon.Kind, {16}));
    }
    if (qApp)
        QApplication::setWindowIcon(IconOf(TIconKind::Program, {16, 32, 48}));
}
