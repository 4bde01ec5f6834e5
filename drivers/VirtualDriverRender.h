// What the virtual label printer draws itself: the element records a job
// sends (texts in its resident fonts, boxes, lines, ellipses, inverse areas,
// barcodes, pictures) placed by the object record before them, and the
// variables it keeps (counters stepped per printed label, clock values).
// The device hands each page's raster to Render once per copy.
#pragma once

#include "platform/win/types/WinTypes.h"

#include <QImage>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct TVirtualFont;

// Driver commands of the records drawn here.
namespace DriverElement {
constexpr int Box = 6096, Barcode = 6097, Page = 6098, StoredPicture = 6114, Text = 6115, Variable = 6121,
              Line = 6129, Ellipse = 6130, Inverse = 6131, TextExtension = 6144, Object = 6095, Picture = 6116;
} // namespace DriverElement

class TVirtualPageRenderer {
public:
    explicit TVirtualPageRenderer(const std::vector<TVirtualFont>& fonts) : fonts_(fonts) {}

    // A job starts: the kept variables are forgotten, no label printed.
    void BeginJob();
    // A page starts: no elements, no page record.
    void BeginPage();

    // True for the commands Take decodes.
    static bool Decodes(int command);
    // Decodes one record of a decoded command (the payload as sent, the
    // object record as the driver answered it). Adds its print-file line
    // and answers the result word, or -1 (with a MALFORMED line) for a
    // record whose size word or fields do not fit.
    int Take(int command, const BYTE* payload, int length, std::string& log);
    // A checked picture record (6116): its bits are drawn into the band of
    // the current object record. format 0, 1 (already decompressed into
    // bits) and 4 are drawn; format 2 (PCX) is drawn when it decodes.
    void TakePicture(int width, int height, int stride, int format, const uint8_t* bits, size_t size);

    // Copies of the page: the page record's copies when one came, else
    // fallback; at least 1.
    int Copies(int fallback) const;
    // The page raster with the elements of the page drawn for the next
    // printed label (kept variables at their values for it); then the kept
    // counters step.
    QImage RenderNext(const QImage& page);

    int PrintedLabels() const { return printed_; }
    // The text a kept variable prints for the label number given (from 0).
    std::string KeptValue(int variableId, int label) const;

private:
    struct Element {
        int Command = 0;
        std::vector<BYTE> Payload;
        RECT Rect{};          // the object's rectangle in dots
        int VariableId = 0;   // of the object record, 0 none
        int CounterStart = 0; // of the object record
        int CounterStep = 0;
        QImage Picture;       // pictures, decoded
    };
    struct KeptVariable {
        int Kind = 0;         // 316 counter, 318 kept value, 317 clock, 321 concatenation
        int Length = 0;
        int Justification = 0;
        char Pad = ' ';
        std::string Value, Prefix, Suffix;
        int Step = 0, Count = 1, Flags = 0, Minimum = 0, Maximum = 0;
    };

    int TakeVariableRecord(int command, const BYTE* p, int length, const std::string& head, std::string& log);
    std::string TextOf(const Element& e, const std::string& sent) const;
    void Draw(QImage& image, const Element& e) const;

    const std::vector<TVirtualFont>& fonts_;
    std::vector<Element> elements_;
    std::map<int, KeptVariable> kept_;
    RECT object_{};
    int objectVariable_ = 0, counterStart_ = 0, counterStep_ = 0;
    int pageCopies_ = 0;
    int printed_ = 0;
};
