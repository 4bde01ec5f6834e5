// The group list of the label stream (sub-stream 27) in the binary and the
// text form, from a file and from the clipboard: each record names its
// members, and the groups are built again from the objects of the same read
// (names missing, named twice, of a group or of an object already grouped
// among them). The groups made are then selected, resized, turned, deleted
// with undo and redo, and written again.
#include "components/lgood/TIO.h"
#include "components/lgood/TProfileIO.h"
#include "designer/model/document/GroupList.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelEditor.h"
#include "designer/model/objects/TGroup.h"
#include "designer/model/objects/TObject.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzVarSupport.h"

#include <sstream>

namespace {

TObject* Make(TLabel& label, const char* name, int32_t x, int32_t y, int32_t w, int32_t h)
{
    auto* object = new TObject(&label, label.NextObjectId(), x, y, w, h);
    object->Name = name;
    return object;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    fuzz::TInput input(data, size);
    const uint8_t mode = input.Byte();
    const bool profile = (mode & 0x01) != 0;
    const bool clipboard = !profile && (mode & 0x02) != 0;
    auto label = fuzz::MakeLabel();
    label->SetProfileForm(profile);

    // The objects of the read: in the label (a file), or a pasted list.
    std::vector<TObject*> objects{Make(*label, "Text1", 100, 100, 2000, 500), Make(*label, "Box1", 300, 900, 800, 800),
                                  Make(*label, "Box2", 2500, 100, 0, 700), Make(*label, "Line1", 100, 2000, 3000, 0)};
    auto* grouped = Make(*label, "Text2", 4000, 100, 600, 300);
    auto* other = Make(*label, "Text3", 4000, 600, 600, 300);
    auto* existing = new TGroup(label.get(), label->NextObjectId());
    existing->Name = "Group9";
    existing->MemberNames = {"Text2", "Text3"};
    existing->LinkMembersByName({grouped, other});
    existing->RecalcSize();
    objects.push_back(grouped);
    objects.push_back(other);
    objects.push_back(existing);
    if (!clipboard)
        for (TObject* object : objects)
            label->AddObject(object, false);

    const std::string bytes(input.Rest());
    std::istringstream stream{bytes};
    if (profile) {
        const std::string path = fuzz::ScratchFile("groups.lbt", bytes);
        try {
            TProfileIO io(path);
            io.SetSection("LABEL", "label");
            LoadGroupList(*label, objects, io, false);
        } catch (const TXIO&) {
        }
    } else {
        TIO io;
        io.AttachSingleInStream(&stream);
        io.Open();
        LoadGroupList(*label, objects, io, clipboard);
    }
    if (clipboard)
        for (TObject* object : objects)
            label->AddObject(object, false);

    // Every group made is used as the editing operations use it.
    std::vector<TObject*> groups;
    for (TObject* object : label->GetObjects())
        if (object->Type == ObjectGroup)
            groups.push_back(object);
    for (TObject* object : groups) {
        auto* group = static_cast<TGroup*>(object);
        label->DeselectAll();
        label->SetObjectSelected(group, true);
        group->ActiveHandle = (mode >> 2) % 9;
        group->SaveRectForResize();
        POINT delta{int32_t(mode) - 100, 37 - int32_t(mode)};
        group->DragResize(delta);
        group->RecalcSize();
        TLabelEditor(*label).RotateSelection90();
        TLabelEditor(*label).AlignSelection(0x1000 | 0x11);
    }
    label->SelectAllOfType(ObjectBase);
    label->DeleteSelection();
    label->Undo(true);
    label->Redo();
    label->Undo(true);

    std::ostringstream out;
    TIO writer;
    writer.AttachSingleOutStream(&out);
    writer.Open();
    SaveGroupList(*label, label->GetObjects(), writer, clipboard);
    writer.Close();
    return 0;
}
