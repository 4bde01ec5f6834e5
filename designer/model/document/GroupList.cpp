/*
 * Writes a label's groups to their own stream and reads them back, for files and for the
 * clipboard. Saving puts a count first, then one record per group. Loading reads the records into
 * temporary owners, then settles ids and links members by name, and only then passes the groups
 * on, to the object list for the clipboard or to the label otherwise.
 */
#include "designer/model/document/GroupList.h"

#include "components/lgood/TIO.h"
#include "components/lgood/TProfileIO.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/objects/TGroup.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int GroupListStream = 27;

std::string GroupSection(int n)
{
    char text[32];
    std::snprintf(text, sizeof(text), "GROUP%d", n);
    return text;
}

} // namespace

void SaveGroupList(TLabel&, const std::vector<TObject*>& objects, TIO& io, bool clipboard)
{
    // Only a profile outside the clipboard gets a section per group; the section is switched on a
    // copy, not on io itself.
    auto* profile = clipboard ? nullptr : dynamic_cast<TProfileIO*>(&io);
    std::unique_ptr<TProfileIO> sections;
    if (profile)
        sections = std::make_unique<TProfileIO>(*profile);
    WriteInStream(io, GroupListStream, [&] {
        int32_t count = 0;
        for (const TObject* object : objects)
            count += object && object->Type == ObjectGroup ? 1 : 0;
        // The count precedes the records because the reader loops by it.
        io.WriteInt(nullptr, count);
        int n = 0;
        for (TObject* object : objects) {
            if (!object || object->Type != ObjectGroup)
                continue;
            // Numbers groups, not list positions: for a text followed by two groups the sections
            // are GROUP1 and GROUP2, as the reader's i expects.
            ++n;
            // Must match the reader, which takes an id from the stream only for the clipboard.
            if (clipboard)
                io.WriteUInt(nullptr, uint32_t(object->Id));
            if (sections) {
                sections->SetSection(GroupSection(n).c_str(), "group");
                object->Save(*sections, false);
            } else {
                object->Save(io, false);
            }
        }
    });
}

int LoadGroupList(TLabel& label, std::vector<TObject*>& objects, TIO& io, bool clipboard)
{
    auto* profile = clipboard ? nullptr : dynamic_cast<TProfileIO*>(&io);
    std::unique_ptr<TProfileIO> sections;
    if (profile)
        sections = std::make_unique<TProfileIO>(*profile);
    // The records first, then the groups: every record names objects of the
    // same read, which are all read by now.
    std::vector<std::unique_ptr<TGroup>> read;
    try {
        io.SetCurrentStream(GroupListStream);
        int32_t count = 0;
        try {
            count = io.ReadInt();
        } catch (const TXIO&) {
            // An unreadable count is taken as no groups.
            count = 0;
        }
        for (int32_t i = 1; i <= count; ++i) {
            const int32_t id = clipboard ? int32_t(io.ReadUInt()) : label.NextObjectId();
            auto group = std::make_unique<TGroup>(&label, id);
            if (sections) {
                sections->SetSection(GroupSection(i).c_str(), "group");
                group->Load(*sections, false, clipboard);
            } else {
                group->Load(io, false, clipboard);
            }
            read.push_back(std::move(group));
        }
    } catch (const TXIO&) {
        // A damaged record ends the list; the records read before it stay.
    }
    io.ResetCurrentStream();

    int made = 0;
    for (std::unique_ptr<TGroup>& group : read) {
        // Objects of this read are checked as well as the label, since clipboard objects are
        // passed on through the list alone.
        const auto usedInRead = [&](int32_t id) {
            for (const TObject* object : objects)
                if (object && object->Id == id)
                    return true;
            return false;
        };
        // An id that is taken (or none): the group takes the next free one.
        while (group->Id <= 0 || label.FindObjectById(group->Id) || usedInRead(group->Id))
            group->Id = label.NextObjectId();
        // A group needs two linked members; with fewer, those found are released before the group
        // is destroyed.
        if (group->LinkMembersByName(objects) < 2) {
            group->ReleaseMembers();
            continue;
        }
        // The group's name is its own; the reader gave it the first free
        // default name of the label.
        group->RecalcSize();
        TGroup* kept = group.release();
        // Done after the id is final, so members never carry a replaced one.
        for (TObject* member : kept->Members)
            member->GroupId = kept->Id;
        if (clipboard)
            objects.push_back(kept);
        else
            label.AddObject(kept, true);
        ++made;
    }
    // Can be below the stored count: three records, one with a single member found, give 2.
    return made;
}
