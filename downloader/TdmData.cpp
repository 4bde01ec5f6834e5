/*
 * Sets up the data shared by the program's windows: image lists drawn in code and the translation
 * dictionary. Making the module only names the dictionary file and publishes the object;
 * OpenDictionary reads the file and SelectLanguage chooses the language in that same object. The
 * destructor withdraws the global pointers that still refer to the module.
 */
#include "downloader/TdmData.h"

#include "LSuite/Common/MultLang.h"
#include "downloader/Languages.h"
#include "platform/win/folders/Folders.h"

#include <QPainter>
#include <QPixmap>

TdmData* dmData = nullptr;

// The state is made on the first call and handed out by reference, so every caller works on the
// same object, with or without a data module.
PrinterState& GetPrinterState()
{
    static PrinterState state;
    return state;
}

namespace {

// The program's pictures, drawn here rather than shipped as files.
enum class TGlyph { Card, Font, Picture, Download, Printer, Folder, Text };

QPixmap Glyph(TGlyph kind, int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap has undefined content, so it is cleared before anything is drawn.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size / 16.0;
    // The shapes are given on a 16 by 16 grid. At size 24 the factor is 1.5, so the card's left
    // edge at 2.5 lands on 3.75 and the pen grows to 1.5 pixels.
    p.scale(s, s);
    p.setPen(QPen(QColor(40, 40, 40), 1));
    switch (kind) {
    case TGlyph::Card:
        p.setBrush(QColor(70, 130, 180));
        p.drawRect(QRectF(2.5, 3.5, 11, 9));
        p.setBrush(QColor(230, 190, 60));
        p.drawRect(QRectF(4.5, 5.5, 3, 3));
        break;
    case TGlyph::Font:
        p.setFont(QFont(QStringLiteral("Serif"), 10, QFont::Bold));
        p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("A"));
        break;
    case TGlyph::Picture:
        p.setBrush(QColor(200, 230, 250));
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        p.setBrush(QColor(60, 150, 60));
        p.drawPolygon(QPolygonF({QPointF(2, 13), QPointF(7, 6), QPointF(11, 13)}));
        break;
    case TGlyph::Download:
        p.setBrush(QColor(60, 150, 60));
        p.drawPolygon(QPolygonF({QPointF(5, 2), QPointF(11, 2), QPointF(11, 8), QPointF(14, 8), QPointF(8, 14),
                                 QPointF(2, 8), QPointF(5, 8)}));
        break;
    case TGlyph::Printer:
        p.setBrush(QColor(220, 220, 220));
        p.drawRect(QRectF(1.5, 6.5, 13, 6));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 2.5, 7, 4));
        break;
    case TGlyph::Folder:
        p.setBrush(QColor(240, 200, 80));
        p.drawRect(QRectF(1.5, 4.5, 13, 9));
        p.drawRect(QRectF(1.5, 2.5, 5, 2));
        break;
    case TGlyph::Text:
        p.setFont(QFont(QStringLiteral("Sans"), 7));
        p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("Aa1"));
        break;
    }
    return pixmap;
}

} // namespace

TdmData::TdmData(const QString& programFolder)
    : folder_(programFolder.isEmpty() ? QString::fromStdString(ProgramFolder()) : programFolder)
{
    Dictionary.FileName = folder_ + u'/' + QLatin1String(DictionaryFileName);

    // The order here sets the image numbers, from 0 for the card to 4 for the printer. Filling
    // both lists in one loop keeps a number on the same picture in both sizes.
    for (TGlyph g : {TGlyph::Card, TGlyph::Font, TGlyph::Picture, TGlyph::Download, TGlyph::Printer}) {
        ilImages.Add(Glyph(g, ilImages.Width()));
        ilLargeImages.Add(Glyph(g, ilLargeImages.Width()));
    }
    // The disabled lists are copies, so they are made after the normal ones are full.
    ilImagesDisabled = ilImages.DisabledCopy();
    ilLargeImagesDisabled = ilLargeImages.DisabledCopy();
    ilDialogs.Add(Glyph(TGlyph::Folder, ilDialogs.Width()));
    ilDialogs.Add(Glyph(TGlyph::Text, ilDialogs.Width()));

    // The first module keeps dmData, whereas the dictionary published below is the newest
    // module's.
    if (!dmData)
        dmData = this;
    SetDataDictionary(&Dictionary);
}

TdmData::~TdmData()
{
    // The check keeps an older module from withdrawing a dictionary that a later one has
    // published.
    if (DataDictionary() == &Dictionary)
        SetDataDictionary(nullptr);
    if (dmData == this)
        dmData = nullptr;
}

bool TdmData::OpenDictionary()
{
    return Dictionary.Open();
}

void TdmData::SelectLanguage(int languageId)
{
    Dictionary.SetLanguage(DictionaryIndexOfLanguage(languageId));
}
