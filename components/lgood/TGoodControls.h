// Small controls of the general library: a push button showing a bitmap and
// a separator line.
#pragma once

#include "platform/framework/TControl.h"
#include "platform/framework/WindowApi.h"

#include <QImage>

#include <functional>

// Loads a bitmap resource of a module as an image (a null image when it
// has none); the program installs it.
using TGoodiesBitmapLoader = std::function<QImage(int bitmapId, HINSTANCE module)>;
void SetGoodiesBitmapLoader(TGoodiesBitmapLoader loader);

class TBitmapButton : public TButton {
public:
    TBitmapButton(TWindow* parent, int id, int bitmapId, int x = 0, int y = 0, int w = 0, int h = 0,
                  HINSTANCE module = nullptr);
    int GetBitmapId() const { return BitmapId; }
    // Another bitmap (shown at once when the button exists).
    void SetBitmap(int bitmapId);
    void SetImage(const QImage& image);
    const QImage& GetImage() const { return Image; }

protected:
    void PerformCreate() override;

private:
    void ApplyImage();
    int BitmapId;
    HINSTANCE Module;
    QImage Image;
};

// A horizontal (or, taller than wide, vertical) etched line; it takes no
// part in transfer.
class TSeparator : public TControl {
public:
    TSeparator(TWindow* parent, int id, int x = 0, int y = 0, int w = 0, int h = 0);

protected:
    void PerformCreate() override;
};
