/*
 * Maps a stored kind number to a picture object and moves a picture's items to and from a record.
 * Saving and loading both end in AlignTopics, so reader and writer stay on the same topic. Loading
 * may replace the caller's picture, which it therefore takes by reference and owns through a plain
 * pointer.
 */
#include "designer/model/variables/PictureFactory.h"

#include "components/lgood/TIO.h"
#include "components/lgood/TProfileIO.h"
#include "designer/model/variables/TBinaryPicture.h"
#include "designer/model/variables/TDatePicture.h"
#include "designer/model/variables/TFPPicture.h"
#include "designer/model/variables/TListPicture.h"
#include "designer/model/variables/TMoneyPicture.h"
#include "designer/model/variables/TTimePicture.h"

std::unique_ptr<TPicture> MakePicture(uint32_t type)
{
    switch (type) {
    case PictureList:
        return std::make_unique<TListPicture>();
    case PictureBinary:
        return std::make_unique<TBinaryPicture>();
    case PictureDate:
        return std::make_unique<TDatePicture>();
    case PictureTime:
        return std::make_unique<TTimePicture>();
    case PictureNumber:
        return std::make_unique<TFPPicture>();
    case PictureMoney:
        return std::make_unique<TMoneyPicture>();
    default:
        return std::make_unique<TPicture>();
    }
}

namespace {

// The text form keeps the topic numbers of the items after a picture the
// same whether or not the picture wrote the money picture's two items.
void AlignTopics(TIO& io, const TPicture& picture)
{
    if (picture.Type == PictureMoney)
        return;
    if (auto* profile = dynamic_cast<TProfileIO*>(&io)) {
        profile->GetNextTopic();
        profile->GetNextTopic();
    }
}

} // namespace

bool SavePictureItems(TIO& io, TPicture& picture, bool inputPicture)
{
    // The result is held back so that the topics are skipped even when Save answers false.
    bool result = picture.Save(io, inputPicture);
    AlignTopics(io, picture);
    return result;
}

bool LoadPictureItems(TIO& io, TPicture*& picture, TPictureMaker maker)
{
    uint32_t type = uint32_t(io.ReadInt());
    if (!picture || picture->Type != type) {
        std::unique_ptr<TPicture> made = maker ? maker(type) : MakePicture(type);
        // A maker may decline a kind by returning null; MakePicture has a default case, so picture
        // is not null from here on.
        if (!made)
            made = MakePicture(type);
        // Deleted only once the replacement exists: if making it throws, the caller still has its
        // old picture.
        delete picture;
        picture = made.release();
    }
    bool result = picture->Load(io);
    AlignTopics(io, *picture);
    return result;
}
