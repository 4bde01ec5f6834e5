// The shape objects: one class for four kinds told apart by Type: the box
// (302, a band of edges with a separate top/bottom and left/right thickness,
// optionally with rounded corners), the line (305, a filled bar along the
// longer side of its frame, or with free rotation a stroke at any angle
// across it), the inverse box (306, an area inverted or painted white) and
// the ellipse (313, an outline of a given pen width).
//
// TRectangle.cpp holds construction, units, free rotation, recalculation,
// resizing, the rectangle test and the record; TRectangleDraw.cpp the
// drawing; TShapeElements.cpp the printer road of a shape (native element
// or picture, element payloads, print passes, printer limits) and the cut
// outlines.
#pragma once

#include "designer/model/objects/TObject.h"

#include <cstdint>

// Line style and fill pattern codes the shapes carry: every path that brings
// a shape into the program leaves them solid and unfilled.
constexpr int32_t ShapeLineSolid = 1;
constexpr int32_t ShapeFillNone = 0;

// Print types of the pass tables that take lines and inverse boxes apart
// from the other shapes.
constexpr int32_t PassTypeLines = 314;
constexpr int32_t PassTypeInverseBoxes = 315;

class TRectangle : public TObject {
public:
    // A box, for records read right after and for the defaults handling.
    TRectangle(TLabelContext* label, int32_t id);
    // A shape at a frame; the flags choose line, else inverse box, else
    // ellipse, else box.
    TRectangle(TLabelContext* label, int32_t id, int32_t left, int32_t top, int32_t width, int32_t height, bool line,
               bool inverse, bool ellipse);
    // Copies every field but the run-time ones of a drag.
    TRectangle(const TRectangle& other);
    ~TRectangle() override;

    // ---- operations of the object table
    TObject* Clone() const override;
    void UnitsFromRect() override;
    void ConvertUnits(int unitType) override;
    void SetUnitResolution() override;
    void ChangeResolution() override;
    void RestoreAdjust() override;
    void Draw(TDC& dc, const RECT& rect, const TDrawPass& pass) override;
    void Describe(std::string& text) override;
    bool UsesPrinterResident() override;
    void DrawOutline(TDC& dc, const RECT& rect, const TDrawPass& pass) override;
    bool MeetsRect(const RECT& r) override;
    // The start of a resize drag: the base's, and a turn of an earlier drag
    // is forgotten.
    void SaveRectForResize() override;
    void DragResize(POINT& delta) override;
    void Rotate90(const RECT& around) override;
    void UpdatePrinterMetrics() override;
    void RecalcSize() override;
    void Load(TIO& io, bool defaults, bool fromClipboard) override;
    void Save(TIO& io, bool defaults) override;
    bool CannotPrintCheck() override;
    bool BelongsToPass(const TPassEntry* table, int count) override;
    int GetPrintType() override;
    int PrepareForPrinter(TDC& printerDC, const RECT& deviceRect, const TDrawPass& pass) override;
    std::string GetDefaultsName() const override;
    HGLOBAL GetDefaultsBlock(bool create) override;
    int Reserved77(int a, int b, int c) override;

    // ---- free rotation (lines)
    bool GetFreeRotation() const { return FreeRotation; }
    // Sets the flag and the rotation mode (255 free, 7 quarter turns),
    // turning degrees into quarter turns and back as the mode changes.
    void SetFreeRotation(bool on);
    // The quadrant of the shape: Rotation in quarter-turn mode,
    // TargetQuadrant with free rotation.
    int GetQuarterTurnsRaw() const;
    // The angle in radians at which a straight stroke of thickness EdgeWidth
    // has frame as its bounding box, or -1 when there is none.
    long double SolveLineAngle(const RECT& frame) const;
    // Solves the angle for frame and puts it in degrees (with the quadrant)
    // into rotation; answers the stroke length, -1 when no angle exists, or
    // EdgeHeight unchanged for a frame without extent.
    int32_t SolveLineGeometry(const RECT& frame, int32_t& rotation) const;
    // Draws a freely rotated line at the current scale: its centre stroke
    // with a square-capped pen, or in outline mode the four corners of the
    // stroke as a closed polygon.
    void DrawFreeLine(TDC& dc, bool outline);

    // ---- fields
    bool FreeRotation = false;
    int32_t EdgeHeight = 100;   // top/bottom edge thickness; free line: stroke length
    int32_t EdgeWidth = 100;    // left/right edge thickness; free line: stroke thickness
    int32_t OutlineWidth = 100; // pen of a rounded box and of an ellipse
    int32_t CornerRadius = 0;
    TUnit EdgeHeightUnit;
    TUnit EdgeWidthUnit;
    TUnit OutlineWidthUnit;
    TUnit CornerRadiusUnit;
    RECT TurnStartRect{};       // StartRect when a line turned during a drag
    RECT LastSolvedRect{};      // last frame of a free line whose angle was solved
    bool TurnedInDrag = false;
    int32_t LineStyle = ShapeLineSolid;
    int32_t FillPattern = ShapeFillNone;
    bool RoundCorners = false;
    TColor FillColor = TColor(COLORREF(0));
    bool WhiteArea = false;
    bool ForcePicture = false;

private:
    void InitShape();
    // Thicknesses and limits of the printer scale, along their own axis.
    int32_t ToDots(int32_t value, bool horizontal) const;
    int32_t FromDots(int32_t dots, bool horizontal) const;
    // The capability block of the shape's kind (null without a label or
    // for another type).
    const BYTE* CapsBlock(size_t* size) const;
    bool LineFitsPrinter();
    bool EllipseFitsPrinter();
    bool BoxFitsPrinter();
    // A line without free rotation that lies across its quadrant moves on
    // by one quadrant.
    void TurnLineToItsFrame();
    // The screen mark of a shape that the printer draws itself.
    void MarkPrinterElement(TDC& dc, const TDrawPass& pass);
    // Records the cut contour into a path on a memory context and replays
    // it on dc with the outline pen.
    template <typename Record>
    void ReplayRecordedPath(TDC& dc, Record record);
};

// The point types of a recorded path (6 move, 2 line, 4 Bezier, with the
// close flag 1 on the last point of a closed figure) replayed on dc with its
// current pen: every point is drawn exactly once. The walk that the object
// base's DrawCodes makes; the cut outlines of the shapes call it directly.
