/*
 * Wraps ICU's Arabic shaping in one call that hands back either the complete shaped text or an
 * empty string.
 */
#include "components/ashape/AShape.h"

#include <unicode/ushape.h>

#include <vector>

int ArabicShapeText(const std::u16string& text, int flags, std::u16string& shaped)
{
    // Emptied first so that every failure exit leaves it empty; text must therefore be a different
    // string.
    shaped.clear();
    if (text.size() > 0x3FFFFFFF)
        return 0;
    // The right-to-left flag tells the driver's reading order; the letters
    // are shaped in logical order either way.
    uint32_t options = U_SHAPE_LETTERS_SHAPE | U_SHAPE_TEXT_DIRECTION_LOGICAL | U_SHAPE_LENGTH_GROW_SHRINK;
    if (flags & AShapeIndianDigits)
        options |= U_SHAPE_DIGITS_EN2AN | U_SHAPE_DIGIT_TYPE_AN;
    // Shaping may change the length: lam and alef merge into one ligature.
    std::vector<UChar> out(text.size() * 4 + 2, 0);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = u_shapeArabic(reinterpret_cast<const UChar*>(text.data()), int32_t(text.size()), out.data(),
                                    int32_t(out.size()), options, &status);
    if (U_FAILURE(status) || n < 0 || size_t(n) > out.size())
        return 0;
    shaped.assign(reinterpret_cast<const char16_t*>(out.data()), size_t(n));
    return 1;
}
