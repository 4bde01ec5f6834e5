// Page caches, value lists and value stacks of variables.
#include "designer/model/services/ReadPictureFile.h"
#include "designer/model/variables/PictureFactory.h"
#include "designer/model/variables/TVarValue.h"
#include "tests/designer/VarTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <typeinfo>

namespace t_var_page_cache_test {

using namespace vartest;

namespace {

// A small bitmap block with a marker byte, standing for an attached picture.
std::unique_ptr<TDib> MakeDib(uint8_t marker)
{
    // A moveable block has no fixed address, so it must be locked before the marker can be written
    // and is unlocked again before the bitmap takes the handle.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 8);
    static_cast<uint8_t*>(GlobalLock(block))[0] = marker;
    GlobalUnlock(block);
    return std::make_unique<TDib>(block, true);
}

// 0 stands for no picture, so the markers used in the tests must not be 0.
uint8_t MarkerOf(const std::unique_ptr<TDib>& dib)
{
    return dib ? dib->Bytes().at(0) : 0;
}

// A picture that keeps one value per page slot, as date pictures do.
class TSlotPicture : public TPicture {
public:
    TSlotPicture() { Type = PictureDate; }
    void AllocPageCache(int n) override
    {
        PageCount = n;
        // One slot more than the count, as in the variable's own cache. The -1 marks slots that
        // were never stored, a value no test uses.
        slots.assign(size_t(n) + 1, -1);
    }
    // The checked access throws on a slot number outside the cache, so a wrong number from the
    // variable fails the test instead of writing elsewhere.
    void StorePageValue(int i) override { slots.at(size_t(i)) = current; }
    void RestorePageValue(int i) override
    {
        current = slots.at(size_t(i));
        Parsed = false;
    }
    std::vector<int> slots;
    int current = 0;
};

class PageCacheTest : public VarFixture {};

TEST_F(PageCacheTest, SlotsForEachLabelAndOneForASuppliedValue)
{
    TVar* v = Add(1);
    v->AllocPageCache(4);
    EXPECT_EQ(v->PageCount, 4);
    EXPECT_EQ(v->PageValues.size(), 5u);
    EXPECT_EQ(v->PageStepCounts.size(), 5u);
    EXPECT_EQ(v->PagePictures.size(), 5u);

    v->Value = "a";
    v->LabelsSinceStep = 2;
    v->PictureDib = MakeDib(7);
    v->StorePageValue(1);
    v->Value = "b";
    v->LabelsSinceStep = 0;
    // The variable lets go of its picture while slot 1 must keep its own: the marker 7 is expected
    // back from there below.
    v->PictureDib.reset();
    v->StorePageValue(2);

    v->RestorePageValue(1);
    EXPECT_EQ(v->Value.narrow(), "a");
    EXPECT_EQ(v->LabelsSinceStep, 2);
    EXPECT_EQ(MarkerOf(v->PictureDib), 7);
    // A slot without a picture removes the attached one.
    v->RestorePageValue(2);
    EXPECT_EQ(v->Value.narrow(), "b");
    EXPECT_EQ(v->PictureDib, nullptr);

    TLumoContents out;
    v->GetPageValue(1, out);
    EXPECT_EQ(out.narrow(), "a");
    // Slots outside the cache are left alone.
    v->StorePageValue(9);
    // The buffer still holds the a of the call before, so this also shows that reading a slot that
    // does not exist empties the output.
    v->GetPageValue(9, out);
    EXPECT_TRUE(out.empty());
}

TEST_F(PageCacheTest, ThePicturesKeepTheirOwnSlots)
{
    TVar* v = Add(1);
    // The variable holds its pictures as raw pointers, so the old one is deleted before the
    // pointer is overwritten.
    delete v->InputPicture;
    auto* picture = new TSlotPicture();
    v->InputPicture = picture;
    v->AllocPageCache(2);
    ASSERT_EQ(picture->slots.size(), 3u);
    picture->current = 11;
    v->StorePageValue(0);
    picture->current = 22;
    // The variable passes store and restore on to its pictures with the same slot number, so the
    // 11 stored above replaces the 22.
    v->RestorePageValue(0);
    EXPECT_EQ(picture->current, 11);
}

TEST_F(PageCacheTest, APagePrintValueLeavesTheVariableAsItWas)
{
    TVar* v = Add(1, 1);
    v->Length = 2;
    v->Prefix = "#";
    v->AllocPageCache(2);
    v->Value = "5";
    v->LabelsSinceStep = 1;
    v->StorePageValue(0);
    v->Value = "30";
    v->LabelsSinceStep = 3;
    v->StorePageValue(1);
    // The current value differs from both slots and must survive the printing of either.
    v->Value = "7";
    v->LabelsSinceStep = 0;

    TLumoContents out;
    EXPECT_EQ(v->GetPagePrintValue(0, out), 0);
    EXPECT_EQ(out.narrow(), "#5");
    v->HasMaxValue = true;
    v->MaxValue = "20";
    // The limit is applied to the value in the slot: 30 is above 20, while the current 7 would
    // pass. The current value and its step count have to come back on this failing path too.
    EXPECT_EQ(v->GetPagePrintValue(1, out), VarOutOfRange);
    EXPECT_EQ(v->Value.narrow(), "7");
    EXPECT_EQ(v->LabelsSinceStep, 0);
}

TEST_F(PageCacheTest, ValueListRecordsAndReplays)
{
    TVar* v = Add(1);
    for (const char* value : {"x", "y", "z"}) {
        v->Value = value;
        v->AddValueToList();
    }
    // Positions count from zero, so 1 selects the second value recorded.
    v->SelectListValue(1);
    EXPECT_EQ(v->Value.narrow(), "y");
    v->SelectListValue(7); // past the end: the value stays
    EXPECT_EQ(v->Value.narrow(), "y");
    v->ClearValueList();
    EXPECT_TRUE(v->ValueList.empty());
}

TEST_F(PageCacheTest, AStackEntryGivesBackThePageCacheAndPicturesButNotTheValue)
{
    TVar* v = Add(1);
    v->InputPicture->Text = "in";
    v->OutputPicture->Text = "out";
    v->AllocPageCache(1);
    v->Value = "p0";
    v->PictureDib = MakeDib(3);
    v->StorePageValue(0);
    v->Value = "current";
    v->PushValueState();

    // Change everything.
    v->AllocPageCache(3);
    v->Value = "changed";
    v->InputPicture->Text = "other";
    v->PushValueState();
    ASSERT_EQ(v->ValueStack.size(), 2u);

    // Entries are numbered from the oldest and stay on the stack when restored, which is why entry
    // 1 can still be restored afterwards.
    v->RestoreValueState(0);
    EXPECT_EQ(v->PageCount, 1);
    ASSERT_EQ(v->PageValues.size(), 2u);
    EXPECT_EQ(v->PageValues[0].narrow(), "p0");
    EXPECT_EQ(MarkerOf(v->PagePictures[0]), 3);
    EXPECT_EQ(v->InputPicture->Text, "in");
    EXPECT_EQ(v->OutputPicture->Text, "out");
    EXPECT_EQ(v->Value.narrow(), "changed");

    v->RestoreValueState(1);
    EXPECT_EQ(v->PageCount, 3);
    EXPECT_EQ(v->InputPicture->Text, "other");

    v->ClearValueStack();
    EXPECT_TRUE(v->ValueStack.empty());
    // With the stack empty the call does nothing, and the page count of 3 from the last restore
    // remains.
    v->RestoreValueState(0); // nothing to restore
    EXPECT_EQ(v->PageCount, 3);
}

TEST_F(PageCacheTest, SavedPicturesKeepTheirClass)
{
    TVar* v = Add(1, 6);
    for (uint32_t type : {PictureDate, PictureTime, PictureNumber, PictureMoney, PictureList, PictureBinary}) {
        delete v->InputPicture;
        delete v->OutputPicture;
        v->InputPicture = MakePicture(type).release();
        v->OutputPicture = MakePicture(type).release();
        v->OutputPicture->Text = "kept";
        // The reference outlives the picture deleted below, because type information lasts as long
        // as the program. Dereferencing the pointer gives the class of the object and not that of
        // the pointer.
        const std::type_info& kind = typeid(*v->InputPicture);
        // Clearing first makes entry 0 the one pushed in this round.
        v->ClearValueStack();
        v->PushValueState();
        delete v->InputPicture;
        delete v->OutputPicture;
        // Plain pictures take the place of the saved ones, so the restore has to create objects of
        // the right class and cannot just copy the text into what it finds.
        v->InputPicture = new TPicture();
        v->OutputPicture = new TPicture();
        v->RestoreValueState(0);
        EXPECT_TRUE(typeid(*v->InputPicture) == kind) << type;
        EXPECT_EQ(v->OutputPicture->Type, type);
        EXPECT_EQ(v->OutputPicture->Text, "kept");
    }
}

TEST_F(PageCacheTest, AnEmptyStateHasNoSlots)
{
    TVarValue empty;
    EXPECT_EQ(empty.PageCount, 0);
    EXPECT_TRUE(empty.Values.empty());
    // A new state owns no pictures, so code that reads one has to expect null here.
    EXPECT_EQ(empty.InputPicture, nullptr);
}

TEST_F(PageCacheTest, AQueueHasASlotMoreThanAPage)
{
    TVar* v = Add(1);
    v->AllocValueQueue(3);
    EXPECT_EQ(v->QueueValues.size(), 4u);
    EXPECT_EQ(v->QueueLifetimes.size(), 4u);
    EXPECT_EQ(v->QueueCount, 0);
    // A negative count is treated as zero and still leaves the one extra slot.
    v->AllocPageCache(-5);
    EXPECT_EQ(v->PageValues.size(), 1u);
}

} // namespace

}  // namespace t_var_page_cache_test
