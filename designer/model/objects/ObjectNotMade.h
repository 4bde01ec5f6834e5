// Objects that cannot be made as they are: a barcode whose data its kind
// does not take, an object whose measuring on the printer fails. Such an
// object stays on its label, marked (its error number says so and its error
// text why), and no label is printed while it holds it; it is marked when
// the printer binding fails to measure it and unmarked when it is made
// again.
#pragma once

#include "designer/model/objects/TObject.h"

#include <string>

// The mark, which is also the message that names such objects.
constexpr int32_t ObjectNotMade = 1179;

inline bool IsNotMade(const TObject& object)
{
    return object.ErrorNumber == ObjectNotMade;
}

inline void MarkNotMade(TObject& object, std::string reason)
{
    object.ErrorNumber = ObjectNotMade;
    object.State = ObjectStateError;
    object.ErrorText = std::move(reason);
}

// Answers whether the object was marked.
inline bool ClearNotMade(TObject& object)
{
    if (!IsNotMade(object))
        return false;
    object.ErrorNumber = 0;
    if (object.State == ObjectStateError) {
        object.State = ObjectStateNormal;
        object.ErrorText.clear();
    }
    return true;
}
