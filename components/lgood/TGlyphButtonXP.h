// A flat push button showing a small glyph: the button at the right edge of
// the designer's variable edit controls. The glyph is a bitmap resource of
// a module; the bitmap's face colour (its top-left pixel) is shown in the
// system's button face colour.
#pragma once

#include "components/lgood/TGoodControls.h"

class TGlyphButtonXP : public TBitmapButton {
public:
    TGlyphButtonXP(TWindow* parent, int id, const char* caption, int x, int y, int w, int h,
                   HINSTANCE module = nullptr);

    // The glyph: bitmap bitmapId of the module (a right-pointing triangle
    // when the module has none), with its face colour mapped to the button
    // face colour when mapFaceColor is set.
    void SetGlyph(int bitmapId, bool mapFaceColor);
    // The triangle drawn when no bitmap is found: 10 x 12 pixels.
    static QImage DefaultGlyph();
};
