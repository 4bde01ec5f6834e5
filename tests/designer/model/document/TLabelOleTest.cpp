// The label's OLE objects and the document's embedded parts: binding by
// part name in each mode, new parts as objects, the lookups of the view,
// copies sharing their part, and the record of an OLE object.
#include "components/lgood/TIO.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/objects/TOleObject.h"
#include "platform/framework/TOcPart.h"
#include "platform/framework/TStorageDocument.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace t_label_ole_test {

namespace {

class LabelOle : public ::testing::Test {
protected:
    void SetUp() override
    {
        label = std::make_unique<TLabel>();
        label->ScreenScale.SetFromResolution(96, 96);
        label->ViewMargin = POINT{0, 0};
    }
    TOleObject* AddOle(const std::string& partName, RECT r)
    {
        auto* ole = new TOleObject(label.get(), label->NextObjectId());
        ole->PartName = partName;
        ole->Rect = r;
        label->AddObject(ole, false);
        return ole;
    }
    // The document first: its parts outlive the label's objects that hold them.
    TOleDocument document;
    std::unique_ptr<TLabel> label;
};

TEST_F(LabelOle, PartsBindByNameInEachMode)
{
    struct Case {
        int mode;
        int bound;
        size_t objects;
        bool attached;
    };
    // Objects "A" and "Gone"; parts "A" and "New".
    for (const Case& k : {Case{0, 1, 1, true}, Case{1, 2, 3, false}, Case{2, 1, 1, false}}) {
        SetUp();
        TOleDocument doc;
        TOcPart* a = doc.GetParts().Add("A");
        a->SetPos(POINT{10, 20});
        a->SetSize(SIZE{30, 40});
        doc.GetParts().Add("New");
        TOleObject* objectA = AddOle("A", RECT{0, 0, 100, 100});
        AddOle("Gone", RECT{0, 0, 200, 200});
        EXPECT_EQ(label->BindOleParts(&doc, k.mode), k.bound) << k.mode;
        EXPECT_EQ(label->GetObjects().size(), k.objects) << k.mode;
        EXPECT_EQ(objectA->PartBound, 1);
        EXPECT_EQ(objectA->GetPart() == a, k.attached) << k.mode;
        if (k.attached) {
            // The part takes the object's frame.
            EXPECT_EQ(a->GetPos(), (POINT{0, 0}));
            EXPECT_EQ(a->GetSize(), (SIZE{10, 10}));
        }
        if (k.mode == 1) {
            TOleObject* added = label->FindOleObjectForPart(doc.GetParts().GetParts()[1].get());
            ASSERT_NE(added, nullptr);
            EXPECT_EQ(added->PartName, "New");
            EXPECT_TRUE(label->IsSingleOleSelected());
            EXPECT_EQ(label->GetSelectedOlePart(), doc.GetParts().GetParts()[1].get());
            EXPECT_EQ(added->GetWidth(), 0);
            EXPECT_EQ(label->GetUndoCount(), 1);
        }
        // The label goes before the document that owns its parts, as a
        // document's own label does.
        label.reset();
    }
}

TEST_F(LabelOle, LookupsFindOleObjectsOnlyWhereTheyAreHitFirst)
{
    TOcPart* part = document.GetParts().Add("P");
    TOleObject* ole = AddOle("P", RECT{0, 0, 2646, 2646}); // 100 x 100 pixels
    ole->SetPart(part);
    EXPECT_EQ(label->FindOleObjectAt(POINT{50, 50}), ole);
    EXPECT_EQ(label->FindOleObjectAt(POINT{150, 50}), nullptr);
    // A smaller object of another kind over it is hit first.
    auto* box = new TObject(label.get(), label->NextObjectId(), 0, 0, 1323, 1323);
    box->Type = ObjectBox;
    label->AddObject(box, false);
    EXPECT_EQ(label->FindOleObjectAt(POINT{20, 20}), nullptr);
    EXPECT_EQ(label->FindOleObjectAt(POINT{80, 80}), ole);
    EXPECT_FALSE(label->IsSingleOleSelected());
    EXPECT_EQ(label->GetSelectedOlePart(), nullptr);
    label->SetObjectSelected(ole, true);
    EXPECT_TRUE(label->IsSingleOleSelected());
    EXPECT_EQ(label->GetSelectedOlePart(), part);
    EXPECT_TRUE(part->IsSelected());
}

TEST_F(LabelOle, CopiesShareTheirPartAndTheRecordKeepsItsName)
{
    TOcPart* part = document.GetParts().Add("Sheet 1");
    auto ole = std::make_unique<TOleObject>(label.get(), 1);
    ole->SetPart(part);
    EXPECT_EQ(ole->PartName, "Sheet 1");
    {
        std::unique_ptr<TObject> copy(ole->Clone());
        EXPECT_EQ(static_cast<TOleObject*>(copy.get())->GetPart(), part);
        EXPECT_EQ(ole->Holder->RefCount, 2);
    }
    EXPECT_EQ(ole->Holder->RefCount, 1);
    EXPECT_FALSE(part->IsClosed());
    EXPECT_THROW(ole->SetPart(nullptr), std::exception);

    HGLOBAL block = GlobalAlloc(GHND, 0);
    {
        TIO io;
        io.AttachBuffer2(block);
        io.Open();
        ole->Save(io, false);
        io.Close();
    }
    TOleObject read(label.get(), 2);
    {
        TIO io;
        io.AttachBuffer2(block);
        io.Open();
        read.Load(io, false, false);
    }
    GlobalFree(block);
    EXPECT_EQ(read.PartName, "Sheet 1");
    EXPECT_EQ(read.GetPart(), nullptr);
    ole.reset();
    EXPECT_TRUE(part->IsClosed());
}

} // namespace

}  // namespace t_label_ole_test
