// What print requests, command files and the printer binding use of a
// label besides its drawing: the state of printing through a format stored
// in the printer (store and recall), the check that the printer can serve
// every object's data source, and the turning of pictures into embedded
// ones.
#include "designer/document/TLabel.h"

#include "designer/objects/TGraphics.h"
#include "designer/objects/TObject.h"

#include <algorithm>

// ---------------------------------------------------------------- store and recall

void TLabel::SetStoreRecallMode(unsigned mode)
{
    if (mode > 1)
        return;
    storeRecallMode_ = int32_t(mode);
    SetRecallPrinting(int32_t(mode));
}

void TLabel::SetRecallMode(unsigned mode)
{
    if (mode <= 1)
        SetRecallPrinting(int32_t(mode));
}

namespace {

// The text as a zero-terminated field of TLabel::StoreNameSize characters
// keeps it: cut before the terminating zero.
std::string StoreName(const std::string& name)
{
    const size_t end = std::min(name.find('\0'), TLabel::StoreNameSize - 1);
    return name.substr(0, end);
}

} // namespace

void TLabel::SetStoreLocationName(const std::string& name)
{
    storeLocationName_ = StoreName(name);
}

void TLabel::SetCurrentStoreLocationName(const std::string& name)
{
    runStoreLocationName_ = StoreName(name);
}

const std::string& TLabel::GetEffectiveStoreLocationName() const
{
    return runStoreLocationName_.empty() ? storeLocationName_ : runStoreLocationName_;
}

// ---------------------------------------------------------------- data sources and pictures

int TLabel::CheckObjectsSupport(int mode)
{
    for (TObject* object : std::vector<TObject*>(objects_))
        if (const int code = object->CanUseDataSource(mode))
            return code;
    // The RFID tag serves every data source it is asked for.
    return 0;
}

void TLabel::ClearPictureContents()
{
    for (TObject* object : objects_) {
        if (object->Type != ObjectPicture || object->Var)
            continue;
        if (auto* picture = dynamic_cast<TGraphics*>(object))
            picture->FileName = TLumoContents();
    }
    if (BackgroundPresent && !BackgroundEmbedded && Background) {
        BackgroundEmbedded = true;
        if (auto* picture = dynamic_cast<TGraphics*>(Background))
            picture->FileName = TLumoContents();
    }
}
