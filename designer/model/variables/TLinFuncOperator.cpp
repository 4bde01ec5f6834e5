/*
 * Turns the numeric value of one input variable into the text of one output variable. The base
 * class stores the common record and the variable lists, and the items of this class follow them,
 * so Save and Load have to keep the same order. Load resolves stored IDs among InVars, which is
 * why the base part comes first. SaveReferences keeps the variable pointers as names, and
 * RestoreReferences looks those names up in InVars again.
 */
#include "designer/model/variables/TLinFuncOperator.h"

#include "components/lgood/TIO.h"
#include "designer/model/variables/TFormat.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The "bVarA" item: variable A and the inverse flag in one number.
constexpr uint16_t AFromVariable = 1;
constexpr uint16_t AInverse = 2;

// The C conversion of a decimal text: 0 when it is no number.
double ToDouble(const std::string& text)
{
    // Reading stops at the first character that cannot continue the number, so "2.5x" gives 2.5
    // and the rest is ignored.
    return std::strtod(text.c_str(), nullptr);
}

} // namespace

TLinFuncOperator::TLinFuncOperator(TLabelContext& label, int32_t id) : TOperator(label, id)
{
    OperatorKind = OperatorLinear;
}

TLinFuncOperator::TLinFuncOperator(const TOperator& bare) : TOperator(bare)
{
    OperatorKind = OperatorLinear;
}

TLinFuncOperator::TLinFuncOperator(TLabelContext& label, int32_t id, TVars& list, bool create)
    : TLinFuncOperator(label, id)
{
    if (create)
        CreateOutput(list, "LinearF");
}

bool TLinFuncOperator::Save(TIO& io)
{
    TOperator::Save(io);
    io.WriteString("AConst", AConst, true);
    io.WriteString("BConst", BConst, true);
    // Older file versions hold the two constants only; Load uses the same limit, and the two must
    // change together.
    if (FileVersion() >= 24) {
        io.WriteInt("InVarID", InVar ? InVar->ID : 0);
        // The flag is written only together with a variable, because Load expects a VarAID item
        // whenever the bit is set.
        const bool aVariable = bVarA && AVar;
        // With a variable A and the inverse flag the item is 1 | 2 = 3; an inverse function with a
        // constant A gives 2.
        io.WriteUShort("bVarA", uint16_t((aVariable ? AFromVariable : 0) | (Inverse ? AInverse : 0)));
        if (aVariable)
            io.WriteInt("VarAID", AVar->ID);
        const bool bVariable = bVarB && BVar;
        io.WriteBool("bVarB", bVariable);
        if (bVariable)
            io.WriteInt("VarBID", BVar->ID);
    }
    return true;
}

bool TLinFuncOperator::Load(TIO& io, TVars& list)
{
    TOperator::Load(io, list);
    AConst = io.ReadString();
    BConst = io.ReadString();
    // Everything is reset first, since an older file leaves these members unread and they would
    // keep their former values.
    bVarA = bVarB = Inverse = false;
    AVar = BVar = InVar = nullptr;
    if (FileVersion() >= 24) {
        InVar = FindVarById(InVars, io.ReadInt());
        const uint16_t a = io.ReadUShort();
        Inverse = (a & AInverse) != 0;
        if (a & AFromVariable) {
            // The ID is consumed even when it names no input; the flag then goes off and Compute
            // falls back to AConst.
            AVar = FindVarById(InVars, io.ReadInt());
            bVarA = AVar != nullptr;
        }
        if (io.ReadBool()) {
            BVar = FindVarById(InVars, io.ReadInt());
            bVarB = BVar != nullptr;
        }
    }
    return true;
}

int TLinFuncOperator::Compute()
{
    if (!InVar)
        return Missing();
    TLumoContents print;
    PrintValueOf(InVar, print);
    const double x = InVar->GetNumericValue();
    // A variable counts only when both its flag and its pointer are set; otherwise the constant
    // text is converted.
    const double a = bVarA && AVar ? AVar->GetNumericValue() : ToDouble(AConst);
    const double b = bVarB && BVar ? BVar->GetNumericValue() : ToDouble(BConst);
    double y = 0;
    if (Inverse) {
        if (a == 0)
            return OperatorDivideByZero;
        // With x = 10, a = 4 and b = 1 this gives 3.5, while the direct form below gives 41.
        y = x / a + b;
    } else {
        y = a * x + b;
    }
    if (OutVars.empty())
        return Missing();
    TVar* out = OutVars[0];
    // The largest double has 309 digits before the point, so sign, point and 8 decimals still fit.
    char text[512];
    // Whole numbers (format 1) are given as text; other formats take the
    // number through the variable's own numeric conversion.
    if (out->Format && out->Format->ID == 1) {
        std::snprintf(text, sizeof(text), "%.0f", y);
        TLumoContents result(text);
        return GiveOutput(out, result);
    }
    std::snprintf(text, sizeof(text), "%.8f", y);
    TLumoContents result(text);
    return GiveOutput(out, result, true);
}

void TLinFuncOperator::ReplaceVariable(TVar* oldVar, TVar* newVar)
{
    // The three tests are independent, because one variable may serve in several roles at once.
    if (AVar == oldVar)
        AVar = newVar;
    if (BVar == oldVar)
        BVar = newVar;
    if (InVar == oldVar)
        InVar = newVar;
}

void TLinFuncOperator::CopyFrom(const TOperator& other)
{
    TOperator::CopyFrom(other);
    // An operator of another kind hands over only its base part.
    if (auto* lin = dynamic_cast<const TLinFuncOperator*>(&other)) {
        AConst = lin->AConst;
        BConst = lin->BConst;
        bVarA = lin->bVarA;
        bVarB = lin->bVarB;
        AVar = lin->AVar;
        BVar = lin->BVar;
        InVar = lin->InVar;
        SavedAName = lin->SavedAName;
        SavedBName = lin->SavedBName;
        SavedInName = lin->SavedInName;
        Inverse = lin->Inverse;
    }
}

void TLinFuncOperator::SaveReferences()
{
    SavedAName = ReferenceName(AVar);
    SavedBName = ReferenceName(BVar);
    SavedInName = ReferenceName(InVar);
    ReferencesSaved = true;
}

void TLinFuncOperator::RestoreReferences()
{
    // One save serves one restore; without a pending save the present pointers stay.
    if (!ReferencesSaved)
        return;
    AVar = FindReferencedVar(InVars, SavedAName);
    BVar = FindReferencedVar(InVars, SavedBName);
    InVar = FindReferencedVar(InVars, SavedInName);
    ReferencesSaved = false;
}
