// Small preview controls of the label setup and the label properties: the
// printer layout picture (orientation, 180-degree rotation and feed mode),
// the proportional page outline, a button showing a rendering of a label,
// a button showing the program's icon, and the transparent blit they use.
#pragma once

#include "components/lgood/TGoodControls.h"
#include "platform/framework/TControl.h"
#include "platform/win/gdi/Gdi.h"

#include <QColor>
#include <QImage>
#include <QRectF>

#include <array>
#include <cstdint>

class TLabel;

// A picture of w x h pixels of a label's paper: black around the paper, the
// paper fitted into the picture and centred, its labels drawn to scale with
// their corners; a red cross over everything when crossed. Only the black
// background for a paper without a width or length.
QImage RenderLabelPaper(const TLabel& label, int width, int height, bool crossed);

// The label drawn by its own painter (paper, labels, background picture and
// objects) into a picture of w x h pixels on the page colour, the paper
// fitted into the picture and centred along the other axis, at one dot per
// millimetre and the zoom that fits the paper; a red cross over everything
// when crossed. Only the page colour for a paper without a width or length.
// The label's scales and drawing origin are left as they were.
QImage RenderSetupPreview(TLabel& label, int width, int height, bool crossed);

// The colour of the dialog pages that the previews stand on (the
// application's window colour).
QColor PreviewPageColour();

// Where a page of the given size (any unit) is drawn in a picture of
// width x height pixels: in proportion, as large as fits within a small
// margin, centred. Empty for a page without a width or height.
QRectF PreviewPageRect(int32_t pageWidth, int32_t pageHeight, int width, int height);

// The canvas with the picture drawn centred on it, the colour of the
// picture's pixel (1, 1) left out.
QImage DrawCentredTransparent(const QImage& canvas, const QImage& picture);

// Draws width x height of the source at (sx, sy) onto the target at (x, y),
// leaving the pixels of the key colour out (a monochrome mask: key pixels
// become 1, then AND and OR blits). palette: realised in a palette-based
// target when given.
void DrawTransparentBitmap(HDC target, int x, int y, int width, int height, HDC source, int sx, int sy,
                           COLORREF key, HPALETTE palette = nullptr);

// The picture of the layout control for a rotated flag, landscape and feed
// mode (-1 none, 1 the other pairing): 0 to 3.
int PrinterLayoutBitmapIndex(int rotated, bool landscape, int feedMode);

// The orientation, rotation and feed picture: the bitmap of
// PrinterLayoutBitmapIndex centred on the page colour. Without a feed mode
// there are only the two pictures of output that is not turned; a turned
// output then shows its picture turned by 180 degrees.
class TPrinterLayout : public TControl {
public:
    // Loads bitmaps firstBitmap .. firstBitmap + 3 from module (the parent's
    // when none); a missing bitmap is drawn by the control itself: the paper
    // with a letter upright (portrait) or lying on its left side
    // (landscape), upside down in the turned pictures.
    TPrinterLayout(TWindow* parent, int id, int firstBitmap, TLabel* label, HINSTANCE module = nullptr);

    void SetRotated(int rotated) { Rotated = rotated; }
    void SetLandscape(int landscape) { Landscape = landscape != 0; }
    void SetState(int rotated, int landscape)
    {
        Rotated = rotated;
        Landscape = landscape != 0;
    }
    void SetFeedMode(int feedMode) { FeedMode = feedMode; }
    int GetLastIndex() const { return LastIndex; }
    const QImage& GetBitmap(int index) const { return Bitmaps[size_t(index & 3)]; }
    // What Paint draws, into a picture of the control's size.
    QImage Render(int width, int height);

    void Paint(TDC& dc, bool erase, RECT& rect) override;

private:
    std::array<QImage, 4> Bitmaps;
    TLabel* Label;
    int Rotated = 0;
    bool Landscape = false;
    int LastIndex = 0;
    int FeedMode = -1;
};

// The picture of the paper: a white page in the proportion of the page
// size, as large as the control allows, with the module's picture in its
// middle when there is one.
class TLabelPreview : public TControl {
public:
    // The module's bitmap the preview shows centred on the page outline.
    static constexpr int PictureBitmap = 1582;

    TLabelPreview(TWindow* parent, int id, TLabel* label, HINSTANCE module = nullptr);

    // The page size (any unit; only its proportion counts); repaints.
    void SetPageSize(int32_t width, int32_t height);
    void SetSize(int32_t width, int32_t height) { SetPageSize(width, height); }
    // Exchanges the shown width and height when the orientation changes.
    void SetLandscape(bool landscape);
    int32_t GetPageWidth() const { return PageWidth; }
    int32_t GetPageHeight() const { return PageHeight; }
    QImage Render(int width, int height);

    void Paint(TDC& dc, bool erase, RECT& rect) override;

private:
    void InvalidateInParent();
    TLabel* Label;
    int32_t PageWidth = 0, PageHeight = 0;
    bool LandscapeShown = false;
    QImage Bitmap;
};

// A button that shows a rendering of a label (kept once made).
class TLabelPreviewButton : public TBitmapButton {
public:
    TLabelPreviewButton(TWindow* parent, TLabel* label, int id, HINSTANCE module = nullptr);
    // The picture of an item of w x h pixels: black frame and the label,
    // rendered once (the first call's size); a null picture without a label.
    // The button shows it from its first draw on.
    QImage Render(int width, int height);
    bool IsRendered() const { return Rendered; }

protected:
    void PerformCreate() override;

private:
    TLabel* Label;
    bool Rendered = false;
    QImage Cached;
};

// A button that shows the program's icon (icon 1002), else a question mark.
class TLabelIconButton : public TBitmapButton {
public:
    static constexpr int ProgramIcon = 1002;

    TLabelIconButton(TWindow* parent, int id, HINSTANCE module = nullptr);
    bool UsesFallbackIcon() const { return Fallback; }

private:
    bool Fallback = false;
};
