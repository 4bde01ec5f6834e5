// The group object (type 319): binds other objects of the same label so that
// they are selected, moved and resized as one. The members stay objects of
// the label; the group refers to them and keeps their names, which is how a
// copied group finds its members again.
//
// This is the group as far as the object base needs it: its members, its
// member names and its construction. Grouping, ungrouping, resizing the
// members and the group record come with the editing operations.
#pragma once

#include "designer/objects/TObject.h"

#include <string>
#include <vector>

class TGroup : public TObject {
public:
    TGroup(TLabel* label, int32_t id);
    // A copy has no members; it takes over the names of the source's members.
    TGroup(const TGroup& other);
    ~TGroup() override;

    TObject* Clone() const override;

    // Replaces every member name equal to from by to.
    void RenameMember(const std::string& from, const std::string& to);

    // The members, in the order they were added (not owned).
    std::vector<TObject*> Members;
    // The names of the members as read from a record or taken over by a copy.
    std::vector<std::string> MemberNames;
};
