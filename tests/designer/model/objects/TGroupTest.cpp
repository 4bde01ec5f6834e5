// The group object: resizing from every handle with its members scaled, its
// minimum size, members without width or height, the selection carried to
// the members, the drag image, copies, and the group record and group list
// in the binary and the text form.
#include "tests/designer/model/objects/ObjectTestSupport.h"

#include "components/lgood/TProfileIO.h"
#include "designer/model/document/GroupList.h"
#include "designer/model/objects/TRectangle.h"

#include <cstdio>
#include <sstream>

namespace t_group_test {

using namespace objecttest;

namespace {

// Builds groups by hand out of objects already in the label, so that a test can set rectangles,
// handles and edit states directly and check the numbers that follow. The record tests further
// down derive from it as well.
class Group : public ObjectFixture {
protected:
    // Links the members first, then lets RecalcSize take the group's rectangle from them, and only
    // then adds the group to the label. With the order changed, the label would receive a group
    // whose bounds are not yet set.
    TGroup* MakeGroup(int32_t id, const char* name, const std::vector<TObject*>& members)
    {
        auto* g = new TGroup(label.get(), id);
        g->Name = name;
        for (TObject* m : members) {
            // A link has two sides: the group lists the member, and the member holds both the
            // pointer and the id of its group. The tests check all of them, so they are set
            // together.
            g->Members.push_back(m);
            m->Group = g;
            m->GroupId = id;
        }
        g->RecalcSize();
        label->AddObject(g, false);
        return g;
    }
};

// ---------------------------------------------------------------- resizing

struct HandleCase {
    // Handles count row by row over a three by three grid: 0 to 2 along the top, 3 and 5 at the
    // left and right, 6 to 8 along the bottom. The centre, 4, resizes nothing and has no case.
    int handle;
    // How far the handle is dragged, right and down being positive. An edge handle has zero on the
    // axis it does not change.
    POINT delta;
    // The rectangles expected for A and B after the drag, in label coordinates.
    RECT first;
    RECT second;
};

class GroupResize : public Group, public ::testing::WithParamInterface<HandleCase> {};

// The group starts at 400 x 200 with A filling its upper left quarter and B its lower right one.
// Handle 8 dragged by (100, 50) makes it 500 x 250, a factor of 1.25 on both axes, so A grows from
// 200 x 100 to 250 x 125 and B now starts at (250, 125), where A ends.
TEST_P(GroupResize, ScalesEveryMemberByItsPlaceInTheGroup)
{
    const HandleCase& c = GetParam();
    TObject* a = Add(1, "A", RECT{0, 0, 200, 100});
    TObject* b = Add(2, "B", RECT{200, 100, 400, 200});
    TGroup* g = MakeGroup(3, "G", {a, b});
    ASSERT_TRUE(SameRect(g->Rect, RECT{0, 0, 400, 200})) << Show(g->Rect);
    // The members follow by the handle the label gives them.
    const int memberHandle = (c.handle == 1 || c.handle == 7) ? 7 : (c.handle == 3 || c.handle == 5) ? 5 : 8;
    // A top or bottom edge gives the members handle 7, a side edge 5 and any corner 8. Dragging
    // the group by its top left corner therefore still has the members on the bottom right one.
    for (TObject* m : g->Members)
        m->ActiveHandle = memberHandle;
    // State, handle and starting rectangle must all be in place before the drag, because the test
    // calls the group directly and no mouse handling prepares them.
    g->EditState = EditResizing;
    g->ActiveHandle = c.handle;
    g->SaveRectForResize();
    // The shared case is const, so the drag works on a copy of its distance.
    POINT delta = c.delta;
    g->DragResize(delta);
    EXPECT_TRUE(SameRect(a->Rect, c.first)) << Show(a->Rect);
    EXPECT_TRUE(SameRect(b->Rect, c.second)) << Show(b->Rect);
    // The test put only the group into the resizing state; the member can have it only from the
    // group.
    EXPECT_EQ(a->EditState, EditResizing);
    EXPECT_EQ(g->NeedsRecalc, 1);
    // The members are back in the label, in area order.
    EXPECT_EQ(label->GetObjects().size(), 3u);
    // No object may sort before its predecessor. A and B have equal areas, so the check asks for
    // "not smaller" and not for "larger".
    for (size_t i = 1; i < label->GetObjects().size(); ++i)
        EXPECT_FALSE(TObject::CompareByArea(*label->GetObjects()[i], *label->GetObjects()[i - 1]));
    // The group's rectangle is again the members' bounds.
    g->RecalcSize();
    // Left and bottom are compared with the outermost member: for handle 6 that is A's left at
    // -100 and B's bottom at 250.
    EXPECT_EQ(g->Rect.left, std::min(c.first.left, c.second.left));
    EXPECT_EQ(g->Rect.bottom, std::max(c.first.bottom, c.second.bottom));
}

// The corner opposite the dragged one stays put: with handle 0 the group spans (-100, -50) to
// (400, 200), and B keeps its lower right corner. Edge handles scale one axis only, so handle 1
// makes A 125 high, from -50 to 75, and leaves its width at 200.
INSTANTIATE_TEST_SUITE_P(
    Handles, GroupResize,
    ::testing::Values(HandleCase{8, {100, 50}, {0, 0, 250, 125}, {250, 125, 500, 250}},
                      HandleCase{0, {-100, -50}, {-100, -50, 150, 75}, {150, 75, 400, 200}},
                      HandleCase{2, {100, -50}, {0, -50, 250, 75}, {250, 75, 500, 200}},
                      HandleCase{6, {-100, 50}, {-100, 0, 150, 125}, {150, 125, 400, 250}},
                      HandleCase{1, {0, -50}, {0, -50, 200, 75}, {200, 75, 400, 200}},
                      HandleCase{7, {0, 50}, {0, 0, 200, 125}, {200, 125, 400, 250}},
                      HandleCase{3, {-100, 0}, {-100, 0, 150, 100}, {150, 100, 400, 200}},
                      HandleCase{5, {100, 0}, {0, 0, 250, 100}, {250, 100, 500, 200}}),
    [](const auto& info) { return "Handle" + std::to_string(info.param.handle); });

TEST_F(Group, TheMinimumKeepsEveryMemberAtItsOwn)
{
    auto* box = new TRectangle(label.get(), 1, 0, 0, 400, 200, false, false, false);
    box->Name = "Box";
    box->EdgeWidth = 100;
    box->EdgeHeight = 100;
    label->AddObject(box, false);
    // The second member fills the right half, so the group is 800 wide and the box takes 400 of
    // it. The box's minimum of 200 is half its width, hence half the group's.
    TObject* plain = Add(2, "Plain", RECT{400, 0, 800, 100});
    TGroup* g = MakeGroup(3, "G", {box, plain});
    g->RecalcSize();
    // The box needs twice its edges (200 x 200), which in the group's
    // proportions is 400 wide and 200 high.
    EXPECT_EQ(g->ResizeData.HorizontalSizes.Minimum, 400);
    EXPECT_EQ(g->ResizeData.VerticalSizes.Minimum, 200);

    // Dragging the right edge far to the left stops at the minimum.
    for (TObject* m : g->Members)
        m->ActiveHandle = 5;
    g->EditState = EditResizing;
    g->ActiveHandle = 5;
    g->SaveRectForResize();
    // Unchecked, this would leave the group 200 wide. It stops at 400, half the starting width, so
    // the box ends at 200 and the plain member starts there.
    POINT delta{-600, 0};
    g->DragResize(delta);
    EXPECT_EQ(g->GetWidth(), 400);
    EXPECT_EQ(box->GetWidth(), 200);
    EXPECT_EQ(plain->Rect.left, 200);
}

TEST_F(Group, MembersWithoutWidthOrHeightDivideByNothing)
{
    // Left equals right in both members, so any scale computed as new width over old width would
    // divide by zero.
    TObject* first = Add(1, "First", RECT{100, 100, 100, 600});
    TObject* second = Add(2, "Second", RECT{100, 700, 100, 900});
    TGroup* g = MakeGroup(3, "G", {first, second});
    g->Rect = RECT{100, 100, 100, 900};
    g->RecalcSize();
    // A bounded positive minimum shows that no quotient by the zero width got into the result.
    EXPECT_GT(g->ResizeData.HorizontalSizes.Minimum, 0);
    EXPECT_LT(g->ResizeData.HorizontalSizes.Minimum, 1000);

    // A group of no width: its members move with the left edge and are not
    // scaled; on the right edge they stay.
    for (const int handle : {3, 5, 0, 8}) {
        // Each pass changes the rectangles, so all three are reset before the next handle is
        // tried.
        g->Rect = RECT{100, 100, 100, 900};
        first->Rect = RECT{100, 100, 100, 600};
        second->Rect = RECT{100, 700, 100, 900};
        // Odd handles are edges and give the members 5; even ones are corners and give them 8.
        for (TObject* m : g->Members)
            m->ActiveHandle = handle % 2 == 1 ? 5 : 8;
        g->ActiveHandle = handle;
        g->SaveRectForResize();
        // Handles 0 and 3, the multiples of three, lie on the left side. The drag goes outwards in
        // every pass: 50 to the left for them, 50 to the right for 5 and 8.
        POINT delta{handle % 3 == 0 ? -50 : 50, 0};
        g->DragResize(delta);
        EXPECT_LE(first->GetWidth(), 10) << handle;
        EXPECT_EQ(first->Rect.left, handle % 3 == 0 ? g->Rect.left : 100) << handle;
    }
}

// ---------------------------------------------------------------- selection

TEST_F(Group, SelectingTheGroupSelectsItsMembers)
{
    TObject* a = Add(1, "A", RECT{0, 0, 100, 100});
    TObject* b = Add(2, "B", RECT{200, 0, 300, 100});
    // Stands outside the group and must stay unselected: the selection counts three objects, the
    // group and its two members.
    Add(3, "Other", RECT{500, 0, 600, 100});
    TGroup* g = MakeGroup(4, "G", {a, b});
    label->SetObjectSelected(g, true);
    EXPECT_EQ(a->EditState, EditSelected);
    EXPECT_EQ(b->EditState, EditSelected);
    EXPECT_EQ(label->GetSelection().size(), 3u);
    label->SetObjectSelected(g, false);
    EXPECT_EQ(a->EditState, EditIdle);
    EXPECT_TRUE(label->GetSelection().empty());
    // A member's own selection reaches its group, and DeselectAll clears
    // both.
    a->SetSelected(true);
    // The member was selected directly and not through the label, so the label's list is brought
    // into line before the group is checked.
    label->SyncSelectionList();
    EXPECT_EQ(g->EditState, EditSelected);
    label->DeselectAll();
    for (const TObject* o : label->GetObjects())
        EXPECT_EQ(o->EditState, EditIdle) << o->Name;
}

TEST_F(Group, TheDragImageIsAtMostAThousandPixelsWide)
{
    objtest::EnsureApplication();
    TObject* a = Add(1, "A", RECT{0, 0, 100, 100});
    TObject* b = Add(2, "B", RECT{200, 0, 300, 100});
    TGroup* g = MakeGroup(3, "G", {a, b});
    // 2000 x 500 is twice the permitted width. Both sides are halved to 1000 x 250, which keeps
    // the proportions.
    g->RenderToBitmap(nullptr, RECT{0, 0, 2000, 500}, false, true, TColor(COLORREF(0xFFFFFFFF)), TDrawPass{});
    ASSERT_NE(g->Bitmap, nullptr);
    BITMAP info{};
    ASSERT_GT(GetObject(g->Bitmap, sizeof(info), &info), 0);
    EXPECT_EQ(info.bmWidth, 1000);
    EXPECT_EQ(info.bmHeight, 250);
    // 300 pixels are below the limit, so the width is taken as it is.
    g->RenderToBitmap(nullptr, RECT{0, 0, 300, 100}, false, false, TColor(COLORREF(0xFFFFFFFF)), TDrawPass{});
    ASSERT_NE(g->Bitmap, nullptr);
    ASSERT_GT(GetObject(g->Bitmap, sizeof(info), &info), 0);
    EXPECT_EQ(info.bmWidth, 300);
    // Nothing to render into: no bitmap.
    g->RenderToBitmap(nullptr, RECT{0, 0, 0, 100}, false, false, TColor(COLORREF(0xFFFFFFFF)), TDrawPass{});
    EXPECT_EQ(g->Bitmap, nullptr);
    // The label's scales are as they were.
    EXPECT_EQ(label->CurrentScale, &label->ScreenScale);
}

TEST_F(Group, CopiesKeepTheNamesFromCopyToCopy)
{
    TObject* a = Add(1, "A", RECT{0, 0, 100, 100});
    TObject* b = Add(2, "B", RECT{200, 0, 300, 100});
    TGroup* g = MakeGroup(3, "G", {a, b});
    // The copy is never added to the label, so the test owns and frees it.
    std::unique_ptr<TGroup> copy(static_cast<TGroup*>(g->Clone()));
    EXPECT_TRUE(copy->Members.empty());
    EXPECT_EQ(copy->MemberNames, (std::vector<std::string>{"A", "B"}));
    // The first copy has no linked members to read names from, so the second can get them only
    // from the stored names.
    std::unique_ptr<TGroup> again(static_cast<TGroup*>(copy->Clone()));
    EXPECT_EQ(again->MemberNames, (std::vector<std::string>{"A", "B"}));
    std::string text;
    g->State = ObjectStateNotPrinted;
    g->Describe(text);
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the text begins with "Group".
    EXPECT_EQ(text.rfind("Group", 0), 0u) << text;
}

// ---------------------------------------------------------------- the group list

class GroupList : public Group {
protected:
    // The objects of a read: A, B, C, D and X (X already grouped with Y).
    std::vector<TObject*> Objects(TLabel& target)
    {
        std::vector<TObject*> list;
        int32_t id = 1;
        for (const char* name : {"A", "B", "C", "D", "X", "Y"}) {
            auto* o = new TObject(&target, id, 100 * id, 0, 50, 50);
            ++id;
            o->Name = name;
            target.AddObject(o, false);
            list.push_back(o);
        }
        // The id 50 keeps clear of the ids 1 to 6 given to the objects above.
        auto* existing = new TGroup(&target, 50);
        existing->Name = "Old";
        // The names come first, since linking looks them up in the list of objects.
        existing->MemberNames = {"X", "Y"};
        existing->LinkMembersByName(list);
        target.AddObject(existing, false);
        // The old group is itself among the objects of the read, so a record can name it; the
        // "aGroup" case depends on this.
        list.push_back(existing);
        return list;
    }
    // Leaves out "Old", which Objects puts into the label, so that only groups made by the read
    // are counted.
    static std::vector<TGroup*> Groups(const TLabel& target)
    {
        std::vector<TGroup*> groups;
        for (TObject* o : target.GetObjects())
            if (auto* g = dynamic_cast<TGroup*>(o))
                if (g->Name != "Old")
                    groups.push_back(g);
        return groups;
    }
    // Writes groups that have names but no linked members, which lets a record name objects that
    // do not exist, occur twice or are missing altogether.
    std::string Write(const std::vector<std::vector<std::string>>& records, bool clipboard)
    {
        std::vector<TObject*> groups;
        for (const auto& names : records) {
            auto* g = new TGroup(label.get(), label->NextObjectId());
            g->MemberNames = names;
            groups.push_back(g);
        }
        std::ostringstream out;
        TIO io;
        io.AttachSingleOutStream(&out);
        io.Open();
        SaveGroupList(*label, groups, io, clipboard);
        io.Close();
        // These groups were never added to the label, so they are freed here once the list is
        // written.
        for (TObject* g : groups)
            delete g;
        return out.str();
    }
    // Returns the number of groups made. The object list is passed by reference because a
    // clipboard read appends its groups to it.
    int Read(TLabel& target, std::vector<TObject*>& objects, const std::string& bytes, bool clipboard)
    {
        std::istringstream in(bytes);
        TIO io;
        io.AttachSingleInStream(&in);
        io.Open();
        return LoadGroupList(target, objects, io, clipboard);
    }
};

TEST_F(GroupList, GroupsSurviveWritingAndReadingInBothForms)
{
    TObject* a = Add(1, "A", RECT{0, 0, 100, 100});
    TObject* b = Add(2, "B", RECT{200, 0, 300, 100});
    TObject* c = Add(3, "C", RECT{0, 200, 100, 300});
    TObject* d = Add(4, "D", RECT{200, 200, 300, 300});
    MakeGroup(5, "G1", {a, b});
    // D before C on purpose: the order within a group must survive, and the expected result below
    // is {"D", "C"}.
    MakeGroup(6, "G2", {d, c});
    const std::string path = testsupport::HomePath("groups.lbt");
    // A file left by an earlier run must not supply sections to this one.
    std::remove(path.c_str());
    for (const bool profile : {false, true}) {
        std::ostringstream out;
        if (profile) {
            TProfileIO io(path);
            io.SetSection("LABEL", "label");
            // All the label's objects are passed, the four plain ones too, yet just two records
            // may come back.
            SaveGroupList(*label, label->GetObjects(), io, false);
            io.Close();
        } else {
            TIO io;
            io.AttachSingleOutStream(&out);
            io.Open();
            SaveGroupList(*label, label->GetObjects(), io, false);
            io.Close();
        }

        TLabel reopened;
        std::vector<TObject*> objects = Objects(reopened);
        int made = 0;
        if (profile) {
            TProfileIO io(path);
            io.SetSection("LABEL", "label");
            made = LoadGroupList(reopened, objects, io, false);
        } else {
            made = Read(reopened, objects, out.str(), false);
        }
        ASSERT_EQ(made, 2) << profile;
        std::vector<TGroup*> groups = Groups(reopened);
        ASSERT_EQ(groups.size(), 2u);
        std::vector<std::vector<std::string>> members;
        for (TGroup* g : groups) {
            // Names are collected in member order and only the outer list is sorted, so the order
            // of the groups does not matter while that of the members does.
            std::vector<std::string> names;
            for (TObject* m : g->Members) {
                names.push_back(m->Name);
                EXPECT_EQ(m->Group, g);
                EXPECT_EQ(m->GroupId, g->Id);
            }
            members.push_back(names);
            // Each group has its own id and the members' bounds.
            EXPECT_EQ(reopened.FindObjectById(g->Id), g);
            EXPECT_EQ(g->Rect.left, std::min(g->Members[0]->Rect.left, g->Members[1]->Rect.left));
        }
        std::sort(members.begin(), members.end());
        EXPECT_EQ(members, (std::vector<std::vector<std::string>>{{"A", "B"}, {"D", "C"}})) << profile;
    }
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::string text(4096, '\0');
        text.resize(std::fread(text.data(), 1, text.size(), f));
        std::fclose(f);
        // Sections are numbered from 1 in the profile form, the only one of the two that writes
        // this file.
        EXPECT_NE(text.find("[GROUP1]"), std::string::npos) << text;
        EXPECT_NE(text.find("[GROUP2]"), std::string::npos) << text;
    }
}

struct RecordCase {
    // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    std::vector<std::string> names;
    std::vector<std::string> members; // empty: no group
};

class GroupRecords : public GroupList, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(GroupRecords, NamesAreMatchedAmongTheObjectsOfTheRead)
{
    const RecordCase& c = GetParam();
    const std::string bytes = Write({c.names}, false);
    TLabel target;
    std::vector<TObject*> objects = Objects(target);
    // A refused record must leave the label with as many objects as before, without an empty
    // group.
    const size_t before = target.GetObjects().size();
    EXPECT_EQ(Read(target, objects, bytes, false), c.members.empty() ? 0 : 1);
    std::vector<TGroup*> groups = Groups(target);
    if (c.members.empty()) {
        EXPECT_TRUE(groups.empty());
        EXPECT_EQ(target.GetObjects().size(), before);
    } else {
        ASSERT_EQ(groups.size(), 1u);
        std::vector<std::string> names;
        for (const TObject* m : groups[0]->Members)
            names.push_back(m->Name);
        EXPECT_EQ(names, c.members);
        // The stored names shrink to the matched ones: after {"A", "Missing", "C"} the group no
        // longer remembers "Missing".
        EXPECT_EQ(groups[0]->MemberNames, c.members);
    }
    // No object lost its place or its group.
    EXPECT_EQ(target.FindObjectByName("X")->Group, target.FindObjectByName("Old"));
    for (const char* name : {"A", "B", "C", "D"}) {
        const TObject* o = target.FindObjectByName(name);
        ASSERT_NE(o, nullptr);
        // An object may have a group exactly when the case lists it, so the lone A of a refused
        // record must be left without one.
        const bool member = std::find(c.members.begin(), c.members.end(), name) != c.members.end();
        EXPECT_EQ(o->Group != nullptr, member) << name;
    }
}

// A group needs two different members. {"A", "A"} counts as one and makes none, while {"B", "A",
// "B"} keeps first occurrences in order, B then A. A group cannot be a member, so {"Old", "A"} is
// left with A alone. X already belongs to "Old" and is passed over, which leaves C and D.
INSTANTIATE_TEST_SUITE_P(Records, GroupRecords,
                         ::testing::Values(RecordCase{"pair", {"A", "B"}, {"A", "B"}},
                                           RecordCase{"missing", {"A", "Missing", "C"}, {"A", "C"}},
                                           RecordCase{"twice", {"A", "A"}, {}},
                                           RecordCase{"twiceAndOne", {"B", "A", "B"}, {"B", "A"}},
                                           RecordCase{"single", {"A"}, {}},
                                           RecordCase{"empty", {}, {}},
                                           RecordCase{"aGroup", {"Old", "A"}, {}},
                                           RecordCase{"alreadyGrouped", {"X", "C", "D"}, {"C", "D"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GroupList, PastedGroupsJoinThePastedObjects)
{
    const std::string bytes = Write({{"A", "B"}, {"C", "D"}}, true);
    TLabel target;
    std::vector<TObject*> pasted;
    for (const char* name : {"A", "B", "C", "D"}) {
        // The ids run from 1 to 4, taken from the list's size before each object is added. The
        // objects are not in the label yet, so names can be matched only through this list.
        auto* o = new TObject(&target, int32_t(pasted.size()) + 1, 0, 0, 10, 10);
        o->Name = name;
        pasted.push_back(o);
    }
    EXPECT_EQ(Read(target, pasted, bytes, true), 2);
    // Four objects plus two groups, the groups appended in record order: index 4 holds A and B,
    // index 5 holds C and D.
    ASSERT_EQ(pasted.size(), 6u);
    EXPECT_EQ(pasted[4]->Type, ObjectGroup);
    EXPECT_EQ(pasted[0]->Group, pasted[4]);
    EXPECT_EQ(pasted[3]->Group, pasted[5]);
    // The pasted ids of the groups are kept unless taken.
    EXPECT_NE(pasted[4]->Id, pasted[5]->Id);
    for (TObject* o : pasted)
        target.AddObject(o, false);
}

TEST_F(GroupList, ADamagedRecordEndsTheListAndKeepsWhatWasRead)
{
    std::string bytes = Write({{"A", "B"}, {"C", "D"}}, false);
    // Cut inside the second record: the first group is made.
    const std::string cut = bytes.substr(0, bytes.size() - 3);
    TLabel target;
    std::vector<TObject*> objects = Objects(target);
    EXPECT_EQ(Read(target, objects, cut, false), 1);
    EXPECT_EQ(Groups(target).size(), 1u);

    // A record with a negative count, and no list at all.
    std::ostringstream out;
    {
        // The inner block ends the writer before the stream's text is taken.
        TIO io;
        io.AttachSingleOutStream(&out);
        io.Open();
        io.WriteInt(nullptr, 1);
        // The negative count must be refused before anything is sized or looped by it.
        io.WriteInt(nullptr, -5);
        io.Close();
    }
    TLabel other;
    std::vector<TObject*> more = Objects(other);
    EXPECT_EQ(Read(other, more, out.str(), false), 0);
    // Empty input makes no group either. The same label and objects can serve again because the
    // read before it added nothing.
    EXPECT_EQ(Read(other, more, std::string(), false), 0);
    EXPECT_TRUE(Groups(other).empty());
}

} // namespace

}  // namespace t_group_test
