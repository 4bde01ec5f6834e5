#include "designer/objects/TObject.h"

#include "designer/variables/TVar.h"

TObject::TObject(TLabel* label, uint32_t type, int32_t id) : Label(label), Type(type), ID(id)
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
