// The group object (type 319): binds other objects of the same label so that
// they are selected, moved and resized as one. The members stay objects of
// the label (in its object list and drawing order); the group refers to them
// and keeps their names, which is how a copied group (in an undo entry or on
// the clipboard) and a group read from a label stream find their members
// again. A group draws no contents of its own: only its frame, its handles
// while it is moved or resized, and the image that follows the mouse.
#pragma once

#include "designer/model/objects/TObject.h"

#include <string>
#include <vector>

class TGroup : public TObject {
public:
    TGroup(TLabelContext* label, int32_t id);
    // A copy has no members; it takes over the names of the source's
    // members (of a source without members, its member names).
    TGroup(const TGroup& other);
    // Forgets the members (they stay objects of the label).
    ~TGroup() override;

    TObject* Clone() const override;
    // On screen, idle or selected: a dotted blue frame 2 pixels outside the
    // group. Moving or resizing: the handles of the group and its members.
    void Draw(TDC& dc, const RECT& rect, const TDrawPass& pass) override;
    void Describe(std::string& text) override;
    void SaveRectForResize() override;
    // Resizes the group by the dragged handle and scales every member in
    // proportion to its place and size within the group.
    void DragResize(POINT& delta) override;
    // The bounding rectangle of the members and the smallest size that
    // keeps every member at its own minimum.
    void RecalcSize() override;
    // Carries the selected state to the members and the label's selection
    // list.
    void SetSelected(bool selected) override;
    // The group record: the member count and the members' names (no base
    // record, no position).
    void Load(TIO& io, bool defaults, bool fromClipboard) override;
    void Save(TIO& io, bool defaults) override;
    // The image that follows the mouse while the group is dragged: the
    // members drawn into a bitmap (shapes, paragraphs and further texts
    // left out); with useBase the base's rendering.
    void RenderToBitmap(TDC* dc, const RECT& deviceRect, bool useBase, bool brighten, TColor passColor, const TDrawPass& pass) override;

    // Replaces every member name equal to from by to.
    void RenameMember(const std::string& from, const std::string& to);
    // MemberNames becomes the names of the members, in member order.
    void TakeMemberNames();
    // Puts the members into the order of MemberNames (members not named
    // there keep their order after the named ones).
    void SortMembersByNames();
    // Makes the members from MemberNames: each name is looked up among the
    // candidates (groups, objects already in a group and names named twice
    // are skipped); the members found point back to the group. Answers the
    // number of members.
    int LinkMembersByName(const std::vector<TObject*>& candidates);
    // Lets every member go (their group links cleared) and empties the
    // member list.
    void ReleaseMembers();

    // The members, in the order they were added (not owned).
    std::vector<TObject*> Members;
    // The names of the members as read from a record or taken over by a copy.
    std::vector<std::string> MemberNames;
};

// The group's limits on an untrusted record: more names than this are not
// read (a label holds far fewer objects).
constexpr int32_t MaxGroupMembers = 100000;
