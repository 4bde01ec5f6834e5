// The objects of a label that print the same on every label of a job (no
// variable, no tag data, not anchored to other objects, drawn opaquely by
// the label renderer) are drawn once: the print-out keeps the page raster
// they make at a label position, with the texts they put on the page, and
// starts every later page with the same position from that raster, so that
// only the variable objects are drawn per label. The page looks exactly as
// if every object had been drawn, and the device gets the texts in the
// same order (a device that writes the layer once, as the PDF printer
// does, gets the layer's texts with it).
//
// A page is drawn in full instead whenever keeping the layer could change
// what it shows: a variable object drawn before a kept object that reaches
// into what that object covers, another origin, band, side or face.
#pragma once

#include "platform/win/gdi/PrinterPage.h"
#include "platform/win/types/WinTypes.h"

#include <QImage>

#include <map>
#include <vector>

class TDC;
class TLabel;
class TObject;
struct TDrawPass;

class TFixedLayer {
public:
    // Forgets the layer and the objects; the next page decides again.
    void Reset();
    // Paints the label at its drawing origin on the printer page of dc, as
    // TLabel::Paint does for the pass; the page holds nothing else yet.
    void Paint(TLabel& label, TDC& dc, RECT& band, const TDrawPass& pass);

    // Whether the object is one the layer may hold (for tests).
    static bool IsFixed(const TLabel& label, const TObject& object);
    // Pages started from the kept layer (for tests and measurements).
    int LayerPages() const { return layerPages_; }

private:
    struct TKey {
        POINT Origin{};
        RECT Band{};
        int Side = 0, Face = 0, Pass = 0;
        int Width = 0, Height = 0;
        bool operator==(const TKey& other) const;
    };
    bool Decide(TLabel& label);
    // No variable object drawn before a kept one reaches into it.
    bool OrderHolds(const TLabel& label) const;
    TKey KeyOf(const TLabel& label, const RECT& band, const QSize& page) const;
    // Keeps the rows of the page that hold drawing (a label on a sheet
    // inks a small part of it). False when there is no memory for them.
    bool KeepInkedRows(const QImage& page);

    bool decided_ = false;
    bool usable_ = false;
    // The kept objects with the parts of the label they cover.
    std::map<const TObject*, std::vector<RECT>> fixed_;
    std::map<const TObject*, std::vector<TPageTextRun>> texts_;
    // All of them in the order they are drawn: the texts of the page base.
    std::vector<TPageTextRun> baseTexts_;
    bool haveLayer_ = false;
    TKey key_;
    QImage raster_;
    int rasterTop_ = 0;
    int layerPages_ = 0;
};
