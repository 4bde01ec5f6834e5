// The Arabic shaping library the text objects call for the printer's
// Unicode font: letters are replaced by their presentation forms (initial,
// medial, final, isolated and the lam-alef ligatures), in logical order.
#pragma once

#include <string>

// Shaping flags.
constexpr int AShapeIndianDigits = 0x1;  // European digits become Arabic-Indic digits
constexpr int AShapeRightToLeft = 0x2;   // the text reads right to left

// Shapes text; answers 1 and the shaped text when shaping succeeded, 0
// otherwise (shaped is then left empty).
int ArabicShapeText(const std::u16string& text, int flags, std::u16string& shaped);
