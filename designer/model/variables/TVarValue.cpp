// The working stores of a variable during a print job: the page cache (one
// slot per label of a page, and one for a value supplied from outside), the
// queue of supplied values, the list of recorded values and the stack of
// saved states.
#include "designer/model/variables/TVarValue.h"

#include "designer/model/services/ReadPictureFile.h"
#include "designer/model/variables/PictureCopy.h"
#include "designer/model/variables/TPicture.h"
#include "designer/model/variables/TVar.h"
#include "platform/framework/TXOwl.h"

#include <new>
#include <stdexcept>

namespace {

// Slots of a page cache or queue for n labels: n + 1 (n below 0 counts as 0).
size_t SlotCount(int n)
{
    return n < 0 ? 1 : size_t(n) + 1;
}

// Makes the slots; running out of memory raises the framework's
// out-of-memory error.
template <typename Make>
void MakeSlots(Make make)
{
    try {
        make();
    } catch (const std::bad_alloc&) {
        throw TXOutOfMemory();
    } catch (const std::length_error&) {
        throw TXOutOfMemory();
    }
}

std::unique_ptr<TDib> CopyDib(const std::unique_ptr<TDib>& dib)
{
    return dib ? std::make_unique<TDib>(*dib) : nullptr;
}

} // namespace

// ---------------------------------------------------------------- TVarValue

TVarValue::TVarValue() = default;

TVarValue::TVarValue(const TVar& var)
{
    PageCount = var.PageCount;
    const size_t slots = var.PageValues.size();
    MakeSlots([&] {
        Values = var.PageValues;
        StepCounts = var.PageStepCounts;
        Pictures.resize(slots);
    });
    for (size_t i = 0; i < slots && i < var.PagePictures.size(); ++i)
        Pictures[i] = CopyDib(var.PagePictures[i]);
    InputPicture = CopyPicture(*var.InputPicture);
    OutputPicture = CopyPicture(*var.OutputPicture);
}

TVarValue::~TVarValue() = default;

void TVarValue::RestoreTo(TVar& var) const
{
    var.AllocPageCache(PageCount);
    for (size_t i = 0; i < var.PageValues.size() && i < Values.size(); ++i) {
        var.PageValues[i] = Values[i];
        var.PageStepCounts[i] = i < StepCounts.size() ? StepCounts[i] : 0;
        var.PagePictures[i] = i < Pictures.size() ? CopyDib(Pictures[i]) : nullptr;
    }
    if (InputPicture && OutputPicture) {
        delete var.InputPicture;
        delete var.OutputPicture;
        var.InputPicture = CopyPicture(*InputPicture).release();
        var.OutputPicture = CopyPicture(*OutputPicture).release();
    }
}

// ---------------------------------------------------------------- page cache

void TVar::AllocPageCache(int n)
{
    if (n < 0)
        n = 0;
    PageValues.clear();
    PageStepCounts.clear();
    PagePictures.clear();
    PageCount = n;
    MakeSlots([&] {
        const size_t slots = SlotCount(n);
        PageValues.assign(slots, TLumoContents());
        PageStepCounts.assign(slots, 0);
        PagePictures.resize(slots);
    });
    InputPicture->AllocPageCache(n);
    OutputPicture->AllocPageCache(n);
}

void TVar::StorePageValue(int i)
{
    if (i < 0 || size_t(i) >= PageValues.size())
        return;
    PageValues[size_t(i)] = Value;
    PageStepCounts[size_t(i)] = LabelsSinceStep;
    InputPicture->StorePageValue(i);
    OutputPicture->StorePageValue(i);
    PagePictures[size_t(i)] = CopyDib(PictureDib);
}

void TVar::RestorePageValue(int i)
{
    if (i < 0 || size_t(i) >= PageValues.size())
        return;
    Value = PageValues[size_t(i)];
    LabelsSinceStep = PageStepCounts[size_t(i)];
    InputPicture->RestorePageValue(i);
    OutputPicture->RestorePageValue(i);
    PictureDib = CopyDib(PagePictures[size_t(i)]);
}

void TVar::GetPageValue(int i, TLumoContents& out) const
{
    out = i >= 0 && size_t(i) < PageValues.size() ? PageValues[size_t(i)] : TLumoContents();
}

int TVar::GetPagePrintValue(int i, TLumoContents& out)
{
    if (i < 0 || size_t(i) >= PageValues.size()) {
        out = TLumoContents();
        return 0;
    }
    // The print value of the slot's state; the variable's own state comes
    // back afterwards, whatever the print value answered.
    struct TKeep {
        TVar& var;
        TLumoContents value;
        int32_t labelsSinceStep;
        ~TKeep()
        {
            var.Value = value;
            var.LabelsSinceStep = labelsSinceStep;
        }
    } keep{*this, Value, LabelsSinceStep};
    Value = PageValues[size_t(i)];
    LabelsSinceStep = PageStepCounts[size_t(i)];
    return GetPrintValue(out, nullptr);
}

// ---------------------------------------------------------------- value queue

void TVar::AllocValueQueue(int n)
{
    QueueValues.clear();
    QueueLifetimes.clear();
    QueueCount = 0;
    MakeSlots([&] {
        const size_t slots = SlotCount(n);
        QueueValues.assign(slots, TLumoContents());
        QueueLifetimes.assign(slots, -1);
    });
}

// ---------------------------------------------------------------- value list

void TVar::AddValueToList()
{
    ValueList.push_back(Value);
}

void TVar::SelectListValue(int i)
{
    if (i >= 0 && size_t(i) < ValueList.size())
        Value = ValueList[size_t(i)];
}

void TVar::ClearValueList()
{
    ValueList.clear();
}

// ---------------------------------------------------------------- value stack

void TVar::PushValueState()
{
    ValueStack.push_back(std::make_unique<TVarValue>(*this));
}

void TVar::RestoreValueState(int i)
{
    if (i >= 0 && size_t(i) < ValueStack.size())
        ValueStack[size_t(i)]->RestoreTo(*this);
}

void TVar::ClearValueStack()
{
    ValueStack.clear();
}
