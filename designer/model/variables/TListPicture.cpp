#include "designer/model/variables/TListPicture.h"

#include "designer/model/variables/DelimitedField.h"

TListPicture::TListPicture()
{
    Type = PictureList;
}

bool TListPicture::IsValid(const TLumoContents& value)
{
    if (Text.empty())
        return false;
    TLumoContents list(Text);
    // Every item is at least one character of the text, so the walk ends
    // with an empty item at the latest after that many items.
    for (int n = 1;; ++n) {
        TLumoContents item = GetDelimitedFieldW(list, n, u'"', u',');
        if (item.empty())
            return false;
        if (item == value)
            return true;
    }
}
