// Copies of the input and output pictures of variables, whatever their kind.
#pragma once

#include "designer/model/variables/TPicture.h"

#include <memory>

// A copy made with the copy constructor of the picture's own class: text,
// kind, auto-fill flag, parsed flag, page count and the kind's own fields
// (its parsed value and page cache).
std::unique_ptr<TPicture> CopyPicture(const TPicture& source);

// A new picture of the source's kind that has the source's settings as the
// variable record stores them: picture text, auto-fill flag and, for money
// pictures, the currency symbol and its position. Nothing that the picture
// parsed or cached is copied.
std::unique_ptr<TPicture> CopyPictureSettings(const TPicture& source);
