#include "designer/model/variables/PictureCopy.h"

#include "components/lgood/TIO.h"
#include "designer/model/variables/PictureFactory.h"
#include "designer/model/variables/TBinaryPicture.h"
#include "designer/model/variables/TDatePicture.h"
#include "designer/model/variables/TFPPicture.h"
#include "designer/model/variables/TListPicture.h"
#include "designer/model/variables/TMoneyPicture.h"
#include "designer/model/variables/TTimePicture.h"

#include <sstream>
#include <typeinfo>

namespace {

// The settings of a picture travel through its own record items: they are
// exactly what the picture writes and reads, whatever its kind.
std::unique_ptr<TPicture> CopyThroughRecord(const TPicture& source)
{
    std::stringstream data;
    TIO out;
    out.AttachSingleOutStream(&data);
    out.Open();
    // Save does not change the picture; it is not declared const.
    const_cast<TPicture&>(source).Save(out, true);
    out.Close();

    TIO in;
    in.AttachSingleInStream(&data);
    in.Open();
    TPicture* made = nullptr;
    try {
        LoadPictureItems(in, made);
    } catch (const TXIO&) {
        // A kind that cannot read back what it wrote keeps what it read.
    }
    std::unique_ptr<TPicture> copy(made);
    if (!copy)
        copy = MakePicture(source.Type);
    return copy;
}

} // namespace

std::unique_ptr<TPicture> CopyPicture(const TPicture& source)
{
    const std::type_info& kind = typeid(source);
    if (kind == typeid(TPicture))
        return std::make_unique<TPicture>(source);
    if (kind == typeid(TListPicture))
        return std::make_unique<TListPicture>(static_cast<const TListPicture&>(source));
    if (kind == typeid(TBinaryPicture))
        return std::make_unique<TBinaryPicture>(static_cast<const TBinaryPicture&>(source));
    if (kind == typeid(TDatePicture))
        return std::make_unique<TDatePicture>(static_cast<const TDatePicture&>(source));
    if (kind == typeid(TTimePicture))
        return std::make_unique<TTimePicture>(static_cast<const TTimePicture&>(source));
    if (kind == typeid(TFPPicture))
        return std::make_unique<TFPPicture>(static_cast<const TFPPicture&>(source));
    if (kind == typeid(TMoneyPicture))
        return std::make_unique<TMoneyPicture>(static_cast<const TMoneyPicture&>(source));
    // A class of its own (a test's, say): its settings, parsed flag and page
    // count; what it keeps beyond its record is not known here.
    std::unique_ptr<TPicture> copy = CopyThroughRecord(source);
    copy->Parsed = source.Parsed;
    copy->PageCount = source.PageCount;
    return copy;
}

std::unique_ptr<TPicture> CopyPictureSettings(const TPicture& source)
{
    return CopyThroughRecord(source);
}
