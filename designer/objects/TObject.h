// Label objects: texts, paragraphs, barcodes, shapes, pictures and the other
// kinds that a label holds. This is the part of the object base that the
// variables use: the object's kind, its bound variable and the settings
// that decide how the printer handles it.
#pragma once

#include "designer/objects/TObjectAnchor.h"
#include "platform/win/types/WinTypes.h"

#include <cstdint>
#include <memory>
#include <string>

class TLabel;
class TVar;

// Object type codes.
constexpr uint32_t ObjectBase = 300;
constexpr uint32_t ObjectText = 301;
constexpr uint32_t ObjectBox = 302;
constexpr uint32_t ObjectPicture = 303;
constexpr uint32_t ObjectBarcode = 304;
constexpr uint32_t ObjectLine = 305;
constexpr uint32_t ObjectInverseBox = 306;
constexpr uint32_t ObjectOle = 307;
constexpr uint32_t ObjectParagraph = 309;
constexpr uint32_t ObjectRichText = 312;
constexpr uint32_t ObjectEllipse = 313;
constexpr uint32_t ObjectGroup = 319;

// The object state in which the printer's driver steps the bound variable
// itself.
constexpr int32_t ObjectStateDriverStepped = 2;

class TObject {
public:
    TObject(TLabel* label, uint32_t type, int32_t id = 0);
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject();

    // True when the printer draws the object itself (a printer-resident font
    // or a printer element). The base object is drawn by the program.
    virtual bool IsPrintedByPrinter();

    // The printer-justification flag: kept for texts and barcodes bound to a
    // variable; false for every other object.
    void SetPrinterJustify(bool flag);
    bool GetPrinterJustify() const;

    // True when the object is bound to var (a variable with the same ID).
    bool IsBoundTo(const TVar* var) const;

    // Turns the object a quarter turn counter-clockwise inside the label;
    // square is (0, 0) to (s, s) with s the label's width before this turn
    // (its height after it). A plain object turns its rectangle: the point
    // (x, y) goes to (y, s - x), so the rectangle at (X, Y) of Width x Height
    // becomes the one at (Y, s - X - Width) of Height x Width. Kinds that
    // draw something that turns with them override it.
    virtual void TurnQuarter(const RECT& square);

    // ------------------------------------------------------------ fields
    TLabel* Label = nullptr;
    uint32_t Type = ObjectBase;
    int32_t ID = 0;
    // The variable whose value the object shows, or null.
    TVar* Variable = nullptr;
    int32_t State = 0;
    // 0 to 8, three per row from the top left.
    int32_t ReferencePoint = 0;
    // The printer keeps the object's variable.
    bool PrinterVariable = false;
    // The name other objects' anchors use to refer to this one.
    std::string Name;
    // Position and size in the label, in hundredths of a millimetre.
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    // The object's anchor; fresh objects are not anchored.
    TObjectAnchor Anchor;
    // A copy of the anchor kept while a quarter turn of the label runs (the
    // anchor itself is detached meanwhile); none otherwise.
    std::unique_ptr<TObjectAnchor> SavedAnchor;
    // Set while the object is turned three quarter turns in a row, so that a
    // kind can leave its re-layout to the last of them.
    uint8_t TurningMark = 0;

private:
    bool PrinterJustify = false;
};
