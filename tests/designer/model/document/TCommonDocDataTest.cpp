// The document data holder: the two hand-over slots, each serving its own
// kind once.
#include "designer/model/document/TCommonDocData.h"

#include "designer/model/document/TLabel.h"

#include <gtest/gtest.h>

namespace t_common_doc_data_test {

namespace {

// Covers the two global slots, PendingLabel and PendingStock, that pass a prepared TLabel to the
// next TCommonDocData of the same kind. A holder takes the label and nulls its slot, so the
// following holder of that kind has to get a different label. Because the slots are global,
// TearDown deletes and nulls whatever a test left there; otherwise it would reach a holder in a
// later test.
class HandOver : public ::testing::Test {
protected:
    void TearDown() override
    {
        delete PendingLabel;
        PendingLabel = nullptr;
        delete PendingStock;
        PendingStock = nullptr;
    }
};

TEST_F(HandOver, EachSlotServesItsOwnKindOnce)
{
    for (int kind : {LabelKindLabel, LabelKindStock}) {
        // A reference to the global pointer itself, so assigning to it fills the real slot and the
        // later null check sees what the holder did.
        TLabel*& slot = kind == LabelKindStock ? PendingStock : PendingLabel;
        auto* prepared = new TLabel(kind);
        slot = prepared;
        TCommonDocData first(kind);
        EXPECT_EQ(first.GetLabel(), prepared) << kind;
        EXPECT_EQ(slot, nullptr) << kind;
        TCommonDocData second(kind);
        ASSERT_NE(second.GetLabel(), nullptr) << kind;
        EXPECT_NE(second.GetLabel(), prepared) << kind;
        EXPECT_EQ(second.GetLabel()->IsStock(), kind == LabelKindStock) << kind;
    }
}

TEST_F(HandOver, TheOtherKindsSlotIsLeftAlone)
{
    auto* label = new TLabel(LabelKindLabel);
    PendingLabel = label;
    {
        TCommonDocData stock(LabelKindStock);
        ASSERT_NE(stock.GetLabel(), nullptr);
        EXPECT_NE(stock.GetLabel(), label);
        EXPECT_TRUE(stock.GetLabel()->IsStock());
        EXPECT_EQ(stock.GetLabel()->Settings.LabelCount, (TSizePair{-1, -1}));
    }
    EXPECT_EQ(PendingLabel, label);

    auto* stockLabel = new TLabel(LabelKindStock);
    PendingStock = stockLabel;
    // Empties the label slot so that the plain holder finds nothing of its own kind; getting
    // stockLabel would then mean it had read the wrong slot.
    delete PendingLabel;
    PendingLabel = nullptr;
    {
        TCommonDocData plain(LabelKindLabel);
        ASSERT_NE(plain.GetLabel(), nullptr);
        EXPECT_NE(plain.GetLabel(), stockLabel);
        EXPECT_FALSE(plain.GetLabel()->IsStock());
    }
    EXPECT_EQ(PendingStock, stockLabel);
    // The slot's label goes to the first stock holder, which deletes it.
    {
        TCommonDocData stock(LabelKindStock);
        EXPECT_EQ(stock.GetLabel(), stockLabel);
    }
    EXPECT_EQ(PendingStock, nullptr);
}

} // namespace

}  // namespace t_common_doc_data_test
