// The list picture (kind 5): the picture text is the list of values the
// variable may take, items separated by ","; an item may be enclosed in
// double quotes, inside which "," is part of the item and two double quotes
// stand for one; a CR outside quotes also ends an item. Values are printed
// as given; the list is not stepped, normalised or compared.
#pragma once

#include "designer/model/variables/TPicture.h"

class TListPicture : public TPicture {
public:
    // An empty list.
    TListPicture();
    TListPicture(const TListPicture& other) = default;

    // Whether the value is one of the items (whole text, exact). An empty
    // list accepts nothing, and the first empty item ends the search.
    bool IsValid(const TLumoContents& value) override;
};
