/*
 * Implements the defaults shared by label objects: binding by variable ID, printer justification
 * by type, and quarter turns.
 */
#include "designer/objects/TObject.h"

#include "designer/variables/TVar.h"

#include <utility>

TObject::TObject(TLabel* label, uint32_t type, int32_t id)
    : Label(label), Type(type), ID(id), Anchor(label, this)
{
}

TObject::~TObject() = default;

bool TObject::IsPrintedByPrinter()
{
    return false;
}

void TObject::SetPrinterJustify(bool flag)
{
    if ((Type == ObjectText || Type == ObjectBarcode) && Variable)
        PrinterJustify = flag;
}

bool TObject::GetPrinterJustify() const
{
    return (Type == ObjectText || Type == ObjectBarcode) && PrinterJustify;
}

bool TObject::IsBoundTo(const TVar* var) const
{
    return var && Variable && Variable->ID == var->ID;
}

void TObject::TurnQuarter(const RECT& square)
{
    // Counter-clockwise inside a label s wide: (x, y) goes to (y, s - x).
    const int32_t side = int32_t(square.right - square.left);
    // Y needs the old X and the old Width, so X is saved and the swap comes last. With side 100,
    // (10, 20) sized 30 x 5 becomes (20, 60) sized 5 x 30.
    const int32_t x = X;
    X = Y;
    Y = side - x - Width;
    std::swap(Width, Height);
}
