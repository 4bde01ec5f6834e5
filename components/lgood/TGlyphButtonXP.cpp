/*
 * Gives a button its picture from a bitmap resource, or from a drawn triangle when none loads, and
 * recolours the background to match the system. The base class loads and keeps the image; SetGlyph
 * reads it back, edits a copy and stores that again.
 */
#include "components/lgood/TGlyphButtonXP.h"

#include <QPainter>
#include <QPolygon>

TGlyphButtonXP::TGlyphButtonXP(TWindow* parent, int id, const char* caption, int x, int y, int w, int h,
                               HINSTANCE module)
    : TBitmapButton(parent, id, 0, x, y, w, h, module)
{
    if (caption && *caption)
        SetCaption(caption);
}

QImage TGlyphButtonXP::DefaultGlyph()
{
    QImage image(10, 12, QImage::Format_RGB32);
    image.fill(QColor(192, 192, 192));
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPolygon(QPolygon({QPoint(2, 1), QPoint(8, 6), QPoint(2, 11)}));
    return image;
}

void TGlyphButtonXP::SetGlyph(int bitmapId, bool mapFaceColor)
{
    SetBitmap(bitmapId);
    // The 32-bit format lets setPixel take a colour; on a palette image it would expect a colour
    // index.
    QImage image = GetImage().isNull() ? DefaultGlyph() : GetImage().convertToFormat(QImage::Format_RGB32);
    if (mapFaceColor && !image.isNull()) {
        const QRgb face = image.pixel(0, 0);
        const COLORREF system = GetSysColor(COLOR_BTNFACE);
        // COLORREF keeps red in its low byte: 0x00C0D0E0 gives red 0xE0, green 0xD0, blue 0xC0.
        const QRgb replacement = qRgb(int(system & 0xFF), int((system >> 8) & 0xFF), int((system >> 16) & 0xFF));
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) == face)
                    image.setPixel(x, y, replacement);
    }
    SetImage(image);
}
