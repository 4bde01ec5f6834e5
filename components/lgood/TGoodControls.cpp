/*
 * Shows an image on a push button and draws an etched line. The button keeps its image apart from
 * the widget: SetBitmap asks the installed loader for it, SetImage takes it directly, and both
 * pass through ApplyImage, which does nothing until the widget exists.
 */
#include "components/lgood/TGoodControls.h"

#include <QFrame>
#include <QPixmap>
#include <QPushButton>

namespace {

TGoodiesBitmapLoader& BitmapLoader()
{
    // Built on first use, so the loader can be installed during static initialisation of other
    // files. It is empty until then, and buttons get a null image.
    static TGoodiesBitmapLoader loader;
    return loader;
}

} // namespace

void SetGoodiesBitmapLoader(TGoodiesBitmapLoader loader)
{
    BitmapLoader() = std::move(loader);
}

TBitmapButton::TBitmapButton(TWindow* parent, int id, int bitmapId, int x, int y, int w, int h, HINSTANCE module)
    : TButton(parent, id, nullptr, x, y, w, h), BitmapId(bitmapId), Module(module)
{
    SetBitmap(bitmapId);
}

void TBitmapButton::SetBitmap(int bitmapId)
{
    BitmapId = bitmapId;
    Image = BitmapLoader() ? BitmapLoader()(bitmapId, Module) : QImage();
    ApplyImage();
}

void TBitmapButton::SetImage(const QImage& image)
{
    Image = image;
    ApplyImage();
}

void TBitmapButton::ApplyImage()
{
    auto* button = qobject_cast<QPushButton*>(GetWidget());
    if (!button)
        return;
    button->setIcon(Image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(Image)));
    if (!Image.isNull())
        button->setIconSize(Image.size());
}

void TBitmapButton::PerformCreate()
{
    TButton::PerformCreate();
    // Applies the image that was stored before there was a widget to show it.
    ApplyImage();
}

TSeparator::TSeparator(TWindow* parent, int id, int x, int y, int w, int h) : TControl(parent, id, nullptr, x, y, w, h)
{
    Attr.Style &= ~WS_TABSTOP;
    if (Attr.H == 0 && Attr.W == 0)
        Attr.H = 4;
}

void TSeparator::PerformCreate()
{
    auto* line = new QFrame(ControlParentWidget());
    // Equal sides give a horizontal line; 4 x 100 gives a vertical one.
    line->setFrameShape(Attr.H > Attr.W ? QFrame::VLine : QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    AttachControl(line);
}
