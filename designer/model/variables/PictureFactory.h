// Making pictures by their kind id, and the picture items of the variable
// record.
#pragma once

#include "designer/model/variables/TPicture.h"

#include <memory>

// A new picture of the kind (1 date, 2 time, 3 number, 4 money, 5 list,
// 6 binary), with the kind's default picture text; a base picture for 0 and
// for every id that is no kind.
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
