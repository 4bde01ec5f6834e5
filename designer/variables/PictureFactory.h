// Making pictures by their kind id, and the picture items of the variable
// record.
#pragma once

#include "designer/variables/TPicture.h"

#include <memory>

// A new picture of the kind: a list or binary picture for 5 and 6; a base
// picture for 0 and for every id that is no kind. The date, time, number
// and money kinds (1 to 4) are made by their own classes once those are
// part of the program; until then such an id gives a base picture that
// keeps the id as its kind, so that it is written back unchanged.
std::unique_ptr<TPicture> MakePicture(uint32_t type);

// How the record reader makes a picture of a stored kind.
using TPictureMaker = std::unique_ptr<TPicture> (*)(uint32_t type);

// Writes the items of one picture of a variable (the picture's Save). In the
// text form (a TProfileIO) two topics are skipped after every picture but a
// money picture, whose two further items take their place, so that the keys
// that follow are the same for every kind.
bool SavePictureItems(TIO& io, TPicture& picture, bool inputPicture);

// Reads the items that SavePictureItems wrote: the kind first; when it
// differs from the kind of picture (or there is none), picture is deleted
// and replaced by a new one of the stored kind (made by maker); then the
// picture reads its own items, and the text form skips the same topics as
// the writer. Stream errors (TXIO) pass to the caller; picture then holds
// a picture all the same.
bool LoadPictureItems(TIO& io, TPicture*& picture, TPictureMaker maker = MakePicture);
