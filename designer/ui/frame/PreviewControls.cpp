/*
 * Renders the small pictures that show a paper, a printer layout or a label, and holds the
 * controls that display them. TPrinterLayout and TLabelPreview build a QImage of the client area's
 * size in Render, and their Paint copies it to the device context, so the same picture can be had
 * without painting. RenderSetupPreview instead lends the label a temporary scale, margin and
 * output mark, lets it paint into a memory bitmap and puts its state back. TLabelPreviewButton
 * waits for its first showing and then keeps one rendering of the label.
 */
#include "designer/ui/frame/PreviewControls.h"

#include "designer/model/document/TLabel.h"
#include "designer/model/services/ReadPictureFile.h"
#include "platform/framework/TDC.h"
#include "platform/win/gdi/Dib.h"
#include "platform/win/gdi/GdiQt.h"

#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>

namespace {

// A layout picture the program draws itself when its bitmap is missing: the
// paper as the printer feeds it, with a letter that shows how the label
// lies on it and which way up the output comes: upright for portrait,
// turned a quarter to the left for landscape (the label's top towards the
// paper's left edge), and each of them turned by 180 degrees for the turned
// pictures. The corner pixel is the key colour that the control leaves out.
QImage DrawnLayoutPicture(int index)
{
    constexpr int Side = 96;
    QImage image(Side, Side, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 255));
    QPainter p(&image);
    // Off so that no page edge is blended with the key colour: a blended pixel would not equal the
    // key and would stay visible.
    p.setRenderHint(QPainter::Antialiasing, false);
    const bool landscape = index == 1 || index == 3;
    const bool turned = index >= 2;
    // The page leaves 22 pixels free at the left and right and 6 above and below, so pixel (1, 1),
    // where DrawCentredTransparent reads the key, lies in the key colour.
    const QRect page(22, 6, 52, 84);
    p.fillRect(page, Qt::white);
    p.setPen(QPen(Qt::black, 2));
    p.drawRect(page.adjusted(1, 1, -1, -1));
    QFont font = p.font();
    font.setPixelSize(36);
    font.setBold(true);
    p.setFont(font);
    // The origin moves to the page's centre so that the letter turns in place. Index 3 gives -90 +
    // 180 = 90 degrees, a quarter turn to the right.
    p.translate(page.center());
    p.rotate((landscape ? -90 : 0) + (turned ? 180 : 0));
    p.drawText(QRect(-20, -22, 40, 44), Qt::AlignCenter, QStringLiteral("A"));
    return image;
}

// Copies a picture to (0, 0) of a device context.
void DrawPicture(HDC dc, const QImage& picture)
{
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateBitmapFromQImage(picture);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(dc, 0, 0, picture.width(), picture.height(), memory, 0, 0, SRCCOPY);
    // The bitmap leaves the context first, since GDI does not delete a bitmap that is still
    // selected.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

// Copies the pixels behind a device context, so the result outlives the context and its bitmap; a
// context without an image gives a null picture.
QImage ImageOfDC(HDC dc, int width, int height)
{
    if (QImage* image = GetDCImage(dc))
        return image->copy(0, 0, width, height);
    return QImage();
}

} // namespace

QColor PreviewPageColour()
{
    // A palette needs a QGuiApplication; without one a fixed light grey takes its place.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QGuiApplication::palette().color(QPalette::Window);
    return QColor(239, 239, 239);
}

// Draws only the outlines of the labels on white paper over a black ground, not their contents. A
// paper or drawing area without extent gives a plain black image of at least 1 by 1 pixel.
QImage RenderLabelPaper(const TLabel& label, int w, int h, bool crossed)
{
    QImage image(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
    image.fill(Qt::black);
    const TLabelSettings& s = label.Settings;
    const int32_t pw = s.PaperSize.X, ph = s.PaperSize.Y;
    if (pw <= 0 || ph <= 0 || w <= 0 || h <= 0)
        return image;
    // The paper fills the drawing area, centred across the other axis.
    const double rx = double(pw) / w, ry = double(ph) / h;
    QRectF area;
    // The larger ratio decides. A paper of 100 by 50 in an area of 200 by 200 has the ratios 0.5
    // and 0.25, so it takes the full width, gets the height 50 / 0.5 = 100 and starts at y = 50.
    if (rx > ry) {
        const int height = int(ph / rx);
        area = QRectF(0, (h - height) / 2, w, height);
    } else {
        const int width = int(pw / ry);
        area = QRectF((w - width) / 2, 0, width, h);
    }
    QPainter painter(&image);
    painter.fillRect(area, Qt::white);
    const double scale = area.width() / pw;
    painter.setPen(QColor(96, 96, 96));
    // The clamp bounds the loops: a count of zero still draws one label, and a huge one stops at
    // 1000 each way.
    const int across = std::clamp<int>(s.LabelCount.X, 1, 1000), down = std::clamp<int>(s.LabelCount.Y, 1, 1000);
    for (int row = 0; row < down; ++row)
        for (int col = 0; col < across; ++col) {
            // Computed in double so that large sizes and counts cannot overflow an integer. With
            // offset 5, label width 40 and gap 2, column 2 starts at 5 + 2 * 42 = 89.
            const double lx = s.LabelOffset.X + double(col) * (double(s.LabelSize.X) + s.Gap.X);
            const double ly = s.LabelOffset.Y + double(row) * (double(s.LabelSize.Y) + s.Gap.Y);
            const QRectF r(area.left() + lx * scale, area.top() + ly * scale, s.LabelSize.X * scale,
                           s.LabelSize.Y * scale);
            painter.drawRoundedRect(r, s.RadiusUnits.X.GetIntValue() * scale, s.RadiusUnits.Y.GetIntValue() * scale);
        }
    if (crossed) {
        painter.setPen(QPen(Qt::red, 1));
        painter.drawLine(0, 0, w, h);
        painter.drawLine(0, h, w, 0);
    }
    return image;
}

QRectF PreviewPageRect(int32_t pageWidth, int32_t pageHeight, int width, int height)
{
    constexpr int Margin = 4;
    // The margin is given up when the shorter side has 10 pixels or fewer, where it would leave
    // next to nothing for the page.
    const double room = std::min(width, height) > 2 * Margin + 2 ? Margin : 0;
    const double w = width - 2 * room, h = height - 2 * room;
    if (pageWidth <= 0 || pageHeight <= 0 || w <= 0 || h <= 0)
        return QRectF();
    const double scale = std::min(w / pageWidth, h / pageHeight);
    // Whole pixels keep the outline sharp, and a very narrow page still gets one pixel. A page of
    // 210 by 297 in a box of 108 by 108 has 100 by 100 to fill, becomes 71 by 100 and lies at (19,
    // 4).
    const double pw = std::max(1.0, std::round(pageWidth * scale)), ph = std::max(1.0, std::round(pageHeight * scale));
    return QRectF(std::round((width - pw) / 2), std::round((height - ph) / 2), pw, ph);
}

// Lays the picture at its own size over the middle of the canvas, leaving out its key colour. A
// picture larger than the canvas starts at a negative position and is cut at both sides. When
// either has no extent, the canvas comes back as it was.
QImage DrawCentredTransparent(const QImage& canvasImage, const QImage& picture)
{
    const int width = canvasImage.width(), height = canvasImage.height();
    if (picture.isNull() || width <= 0 || height <= 0)
        return canvasImage;
    HDC screen = CreateCompatibleDC(nullptr);
    HBITMAP canvas = CreateBitmapFromQImage(canvasImage.convertToFormat(QImage::Format_RGB32));
    HGDIOBJ oldCanvas = SelectObject(screen, canvas);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateBitmapFromQImage(picture.convertToFormat(QImage::Format_RGB32));
    HGDIOBJ oldPicture = SelectObject(memory, bitmap);
    // The key comes from the picture itself, so a picture must show its background colour at (1,
    // 1).
    const COLORREF key = GetPixel(memory, 1, 1);
    DrawTransparentBitmap(screen, (width - picture.width()) / 2, (height - picture.height()) / 2, picture.width(),
                          picture.height(), memory, 0, 0, key);
    const QImage out = ImageOfDC(screen, width, height);
    SelectObject(memory, oldPicture);
    SelectObject(screen, oldCanvas);
    DeleteObject(bitmap);
    DeleteObject(canvas);
    DeleteDC(memory);
    DeleteDC(screen);
    return out;
}

// Shows the label's real contents by running its own Paint at the scale that fits the paper into w
// by h. The label is changed for the length of that call, which is why it is not const.
QImage RenderSetupPreview(TLabel& label, int w, int h, bool crossed)
{
    w = std::max(w, 1);
    h = std::max(h, 1);
    const QColor pageColour = PreviewPageColour();
    QImage empty(w, h, QImage::Format_RGB32);
    empty.fill(pageColour);
    const TLabelSettings& s = label.Settings;
    const int32_t pw = s.PaperSize.X, ph = s.PaperSize.Y;
    if (pw <= 0 || ph <= 0)
        return empty;
    // The drawing area: the paper over the whole of the longer ratio.
    const double rx = double(pw) / w, ry = double(ph) / h;
    int left = 0, top = 0;
    if (rx > ry)
        top = (h - int(ph / rx)) / 2;
    else
        left = (w - int(pw / ry)) / 2;
    // Zoom is pixels per paper unit times 10000, and the smaller of the two axes fits both: 300
    // pixels for a paper 1000 wide give 3000. The products are made in 64 bits because an int
    // overflows from 214749 pixels on.
    int64_t zoom = int64_t(w) * 10000 / pw;
    zoom = std::min<int64_t>(zoom, int64_t(h) * 10000 / ph);
    // A paper more than 10000 times as large as the area comes out as 0, which would leave the
    // label without a scale.
    if (zoom == 0)
        zoom = 100;

    HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    // Compatible with the screen and not with the memory context, whose initial bitmap is
    // monochrome.
    HBITMAP bitmap = screen ? CreateCompatibleBitmap(screen, w, h) : nullptr;
    if (!bitmap) {
        if (screen)
            DeleteDC(screen);
        return empty;
    }
    TMemoryDC memory;
    HGDIOBJ oldBitmap = memory.SelectObject(bitmap);
    // The labels stand on the colour of the page that shows the preview.
    HBRUSH background = CreateSolidBrush(RGB(pageColour.red(), pageColour.green(), pageColour.blue()));
    HGDIOBJ oldBrush = memory.SelectObject(background);
    // With the null pen, Rectangle fills one pixel less at the right and bottom, so it is given w
    // + 1 and h + 1 to cover the whole bitmap.
    HGDIOBJ oldPen = memory.SelectStockObject(NULL_PEN);
    ::Rectangle(memory, 0, 0, w + 1, h + 1);
    memory.SelectObject(oldPen);

    // These five members are put back right after Paint. CurrentScale is a pointer, so it returns
    // to whichever scale it pointed to before.
    const TXY savedScreen = label.ScreenScale;
    const TXY savedMemory = label.MemoryScale;
    TXY* savedCurrent = label.CurrentScale;
    const POINT savedMargin = label.ViewMargin;
    const bool savedMark = label.OutputRendering;
    TXY scale;
    scale.zoom = int(std::min<int64_t>(zoom, INT32_MAX));
    scale.dotsPerMmX = scale.dotsPerMmY = 1.0;
    scale.dotsPerInchX = scale.dotsPerInchY = int32_t(1.0 / MillimetresPerInchFactor);
    label.ScreenScale = scale;
    label.MemoryScale = scale;
    label.CurrentScale = &label.MemoryScale;
    // The paper's corner at the drawing area's: the first label lies its
    // offset further in.
    // An offset that saturated when converted (a huge one at a large zoom)
    // is kept within what a device context takes.
    const POINT offset = LogicalToDevicePoint(scale, s.LabelOffset.X, s.LabelOffset.Y);
    // Added in 64 bits and then clamped, so the sum cannot wrap round: start 10 with a device
    // value of 2147483647 gives 134217727.
    const auto margin = [](int start, int32_t device) {
        constexpr int64_t most = (int64_t(1) << 27) - 1;
        return int32_t(std::clamp<int64_t>(int64_t(start) + device, -most, most));
    };
    label.ViewMargin = POINT{margin(left, offset.x), margin(top, offset.y)};
    label.OutputRendering = true;
    RECT area{0, 0, w, h};
    label.Paint(memory, area, TDrawPass{TDrawTarget::Preview, label.GetProduction()});
    label.OutputRendering = savedMark;
    label.ViewMargin = savedMargin;
    label.CurrentScale = savedCurrent;
    label.MemoryScale = savedMemory;
    label.ScreenScale = savedScreen;

    if (crossed) {
        HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
        HGDIOBJ oldPen = SelectObject(memory, red);
        MoveToEx(memory, 0, 0, nullptr);
        LineTo(memory, w, h);
        MoveToEx(memory, 0, h, nullptr);
        LineTo(memory, w, 0);
        SelectObject(memory, oldPen);
        DeleteObject(red);
    }
    // Brush and bitmap are selected out before they are deleted, and the bitmap is read once the
    // context has let it go.
    memory.SelectObject(oldBrush);
    memory.SelectObject(oldBitmap);
    DeleteObject(background);
    QImage out = BitmapToQImage(bitmap).convertToFormat(QImage::Format_RGB32);
    DeleteObject(bitmap);
    DeleteDC(screen);
    return out.isNull() ? empty : out;
}

// Copies a picture while leaving out its key colour, using a monochrome mask and raster
// operations. For a key pixel the mask is 1: the image becomes black, the target is kept, and OR
// with black leaves the target. For any other pixel the mask is 0: the image is kept, the target
// becomes black, and OR gives the image. Null contexts and empty sizes draw nothing.
void DrawTransparentBitmap(HDC target, int x, int y, int width, int height, HDC source, int sx, int sy,
                           COLORREF key, HPALETTE palette)
{
    if (!target || !source || width <= 0 || height <= 0)
        return;
    HDC imageDC = CreateCompatibleDC(target);
    HDC maskDC = CreateCompatibleDC(target);
    HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);
    HBITMAP image = CreateCompatibleBitmap(target, width, height);
    HGDIOBJ oldImage = SelectObject(imageDC, image);
    HPALETTE oldPalette = nullptr, oldImagePalette = nullptr;
    // Only a palette device needs this; elsewhere the old handles stay null and the restoring step
    // below is passed over.
    if (palette && (GetDeviceCaps(target, RASTERCAPS) & RC_PALETTE)) {
        oldPalette = SelectPalette(target, palette, FALSE);
        RealizePalette(target);
        oldImagePalette = SelectPalette(imageDC, palette, FALSE);
    }
    // The source area into the image.
    BitBlt(imageDC, 0, 0, width, height, source, sx, sy, SRCCOPY);
    // The mask: key-coloured pixels 1, the others 0.
    HGDIOBJ oldMask = SelectObject(maskDC, mask);
    // A blit from colour to monochrome sets the pixels that equal the source context's background
    // colour to 1, so the key has to be that colour.
    SetBkColor(imageDC, key);
    BitBlt(maskDC, 0, 0, width, height, imageDC, 0, 0, SRCCOPY);
    // Key-coloured pixels of the image become black.
    SetBkColor(imageDC, RGB(0, 0, 0));
    // From monochrome to colour, 0 bits take the destination's text colour and 1 bits its
    // background colour. White for the 0 bits keeps the opaque pixels whole under SRCAND.
    SetTextColor(imageDC, RGB(255, 255, 255));
    BitBlt(imageDC, 0, 0, width, height, maskDC, 0, 0, SRCAND);
    // Opaque pixels of the target become black, then the image goes in.
    const COLORREF oldBk = SetBkColor(target, RGB(255, 255, 255));
    // The opposite colours from those of the image, so here the opaque pixels are blacked out and
    // the key pixels kept. The target's own colours are put back afterwards.
    const COLORREF oldText = SetTextColor(target, RGB(0, 0, 0));
    BitBlt(target, x, y, width, height, maskDC, 0, 0, SRCAND);
    BitBlt(target, x, y, width, height, imageDC, 0, 0, SRCPAINT);
    SetBkColor(target, oldBk);
    SetTextColor(target, oldText);
    if (oldPalette) {
        SelectPalette(imageDC, oldImagePalette, FALSE);
        SelectPalette(target, oldPalette, FALSE);
    }
    SelectObject(maskDC, oldMask);
    SelectObject(imageDC, oldImage);
    DeleteObject(mask);
    DeleteObject(image);
    DeleteDC(maskDC);
    DeleteDC(imageDC);
}

// Picks the picture: 0 for portrait, 1 for landscape, plus 2 when the output is turned. Rotation
// and feed mode 1 cancel each other, so the output counts as turned when exactly one of them
// holds: landscape with feed mode 1 gives 3 unrotated and 1 rotated. Feed mode -1 leaves rotation
// out, and Render turns the picture itself.
int PrinterLayoutBitmapIndex(int rotated, bool landscape, int feedMode)
{
    if (feedMode == -1)
        return landscape ? 1 : 0;
    const bool feed = feedMode == 1;
    if (rotated != 0)
        return landscape ? (feed ? 1 : 3) : (feed ? 0 : 2);
    return landscape ? (feed ? 3 : 1) : (feed ? 2 : 0);
}

// ---------------------------------------------------------------- TPrinterLayout

TPrinterLayout::TPrinterLayout(TWindow* parent, int id, int firstBitmap, TLabel* label, HINSTANCE module)
    : TControl(parent, id), Label(label)
{
    // The four bitmaps have consecutive identifiers in the order of PrinterLayoutBitmapIndex. A
    // parentless button serves only to load each one, and a missing one is replaced on its own.
    for (int i = 0; i < 4; ++i) {
        TBitmapButton probe(nullptr, 0, firstBitmap + i, 0, 0, 0, 0, module);
        Bitmaps[size_t(i)] = probe.GetImage().isNull() ? DrawnLayoutPicture(i) : probe.GetImage();
    }
}

QImage TPrinterLayout::Render(int width, int height)
{
    QImage out(width, height, QImage::Format_RGB32);
    out.fill(PreviewPageColour());
    LastIndex = PrinterLayoutBitmapIndex(Rotated, Landscape, FeedMode);
    // Mirroring on both axes below amounts to a half turn and works on this copy, so the stored
    // picture stays upright for the next call.
    QImage bitmap = Bitmaps[size_t(LastIndex)];
    if (bitmap.isNull())
        return out;
    // A printer without a feed mode has no pictures of turned output of its
    // own: its picture is shown turned when the output is.
    if (FeedMode == -1 && Rotated != 0)
        bitmap = bitmap.mirrored(true, true);
    return DrawCentredTransparent(out, bitmap);
}

// Ignores the erase flag and the update rectangle: the whole client area is drawn anew, ground
// included.
void TPrinterLayout::Paint(TDC& dc, bool, RECT&)
{
    RECT r{};
    GetClientRect(r);
    DrawPicture(dc, Render(int(r.right - r.left), int(r.bottom - r.top)));
}

// ---------------------------------------------------------------- TLabelPreview

TLabelPreview::TLabelPreview(TWindow* parent, int id, TLabel* label, HINSTANCE module)
    : TControl(parent, id), Label(label)
{
    // The button only loads the picture. If it is missing, Bitmap stays null and Render shows the
    // page alone.
    TBitmapButton probe(nullptr, 0, PictureBitmap, 0, 0, 0, 0, module);
    Bitmap = probe.GetImage();
}

// Invalidates the control's rectangle in the parent as well as the control, both with erasing, so
// the ground beneath is redrawn too. Before the window is made this does nothing.
void TLabelPreview::InvalidateInParent()
{
    if (GetParentO() && GetHandle()) {
        RECT r{Attr.X, Attr.Y, Attr.X + Attr.W, Attr.Y + Attr.H};
        GetParentO()->InvalidateRect(r, true);
    }
    if (GetHandle())
        Invalidate(true);
}

// Stores the size as given, whatever LandscapeShown says, so it must already be in the orientation
// shown.
void TLabelPreview::SetPageSize(int32_t width, int32_t height)
{
    PageWidth = width;
    PageHeight = height;
    InvalidateInParent();
}

void TLabelPreview::SetLandscape(bool landscape)
{
    // Only a change swaps the sides: 210 by 297 becomes 297 by 210, and a second call with the
    // same value must not turn it back.
    if (landscape != LandscapeShown) {
        LandscapeShown = landscape;
        std::swap(PageWidth, PageHeight);
        InvalidateInParent();
    }
}

QImage TLabelPreview::Render(int W, int H)
{
    QImage out(std::max(W, 1), std::max(H, 1), QImage::Format_RGB32);
    out.fill(PreviewPageColour());
    QPainter p(&out);
    // The page in proportion, as large as the control allows, centred.
    const QRectF page = PreviewPageRect(PageWidth, PageHeight, W, H);
    if (!page.isEmpty()) {
        p.setPen(QPen(QColor(96, 96, 96), 1));
        p.setBrush(Qt::white);
        // The rounding follows the shorter side, so a page 60 pixels wide gets corners of 5.
        const double corner = std::min(page.width(), page.height()) / 12;
        // The outline on the page's own outermost pixels.
        p.drawRoundedRect(page.adjusted(0, 0, -1, -1), corner, corner);
    }
    if (!Bitmap.isNull())
        p.drawImage((W - Bitmap.width()) / 2, (H - Bitmap.height()) / 2, Bitmap);
    return out;
}

void TLabelPreview::Paint(TDC& dc, bool, RECT&)
{
    RECT r{};
    GetClientRect(r);
    DrawPicture(dc, Render(int(r.right - r.left), int(r.bottom - r.top)));
}

// ---------------------------------------------------------------- buttons

namespace {

// Runs an action once, when the widget it watches is first shown.
class TFirstShow : public QObject {
public:
    // The parent owns the filter, so it goes when the widget does.
    TFirstShow(QObject* parent, std::function<void()> action) : QObject(parent), Action(std::move(action)) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show && Action) {
            // The action is taken out and the member emptied before the call, so a show event
            // raised by the action itself cannot start it again.
            const std::function<void()> action = std::move(Action);
            Action = nullptr;
            action();
        }
        // The event is only watched; false lets the widget handle it as usual.
        return false;
    }

private:
    std::function<void()> Action;
};

} // namespace

TLabelPreviewButton::TLabelPreviewButton(TWindow* parent, TLabel* label, int id, HINSTANCE module)
    : TBitmapButton(parent, id, 0, 0, 0, 0, 0, module), Label(label)
{
}

void TLabelPreviewButton::PerformCreate()
{
    // The base class has to make the widget first, as the filter is installed on it.
    TBitmapButton::PerformCreate();
    // The label is drawn when the button is first drawn, at its size then.
    if (QWidget* widget = GetWidget())
        widget->installEventFilter(new TFirstShow(widget, [this, widget] {
            // A side without extent falls back on the size in Attr.
            const QSize size = widget->size();
            Render(size.width() > 0 ? size.width() : Attr.W, size.height() > 0 ? size.height() : Attr.H);
        }));
}

QImage TLabelPreviewButton::Render(int width, int height)
{
    // Returns before Rendered is set, so a call without a size does not use up the one rendering.
    if (!Label || width <= 0 || height <= 0)
        return QImage();
    // The label is rendered once; later draws stretch that picture.
    if (!Rendered) {
        // Set before the attempt, so a label that gives no picture is not tried again at each
        // draw; the button then stays black.
        Rendered = true;
        if (const std::unique_ptr<TDib> dib = Label->RenderPreviewDib(width, height, true)) {
            const std::vector<uint8_t> bytes = dib->Bytes();
            Cached = PackedDibToQImage(bytes.data(), bytes.size(), nullptr);
        }
    }
    QImage out(width, height, QImage::Format_RGB32);
    out.fill(Qt::black);
    if (!Cached.isNull()) {
        QPainter p(&out);
        p.drawImage(QRect(0, 0, width, height), Cached);
    }
    SetImage(out);
    return out;
}

TLabelIconButton::TLabelIconButton(TWindow* parent, int id, HINSTANCE module)
    : TBitmapButton(parent, id, ProgramIcon, 0, 0, 0, 0, module)
{
    if (GetImage().isNull()) {
        // Set even when no replacement can be had: the style's icon needs a QApplication, and
        // without one the button keeps no image.
        Fallback = true;
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            SetImage(QApplication::style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32).toImage());
    }
}
