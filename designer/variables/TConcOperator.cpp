/*
 * Sets the kind code of the concatenation function and reads its separator text, in which '#'
 * starts an escape. SeparatorLength only counts, while DecodeSeparator writes the characters out.
 * Both take a null text as an empty one.
 */
#include "designer/variables/TConcOperator.h"

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

TConcOperator::TConcOperator(TLabel& label, int32_t id) : TOperator(label, id)
{
    OperatorKind = OperatorConcatenation;
}

int SeparatorLength(const char* text)
{
    if (!text)
        return 0;
    int count = 0;
    for (size_t i = 0; text[i] != 0;) {
        if (text[i] != '#' || text[i + 1] == 0) {
            ++i;
        } else {
            // '#' and the character after it, and one more when there is one.
            i += 2;
            if (text[i] != 0)
                ++i;
        }
        ++count;
    }
    return count;
}

int DecodeSeparator(const char* text, char* out, int max)
{
    int n = 0;
    if (!out)
        return 0;
    if (text) {
        for (size_t i = 0; text[i] != 0 && n < max;) {
            char c = text[i];
            if (c != '#') {
                out[n++] = c;
                ++i;
                continue;
            }
            char next = text[i + 1];
            if (next == 0 || next == '#') {
                out[n++] = '#';
                i += next == 0 ? 1 : 2;
                continue;
            }
            int code = HexValue(next);
            i += 2;
            // For "#0D" the digits 0 and D give 0 * 16 + 13 = 13. At the end of the text HexValue
            // gets the terminating zero and answers -1, so nothing past it is read.
            if (code >= 0 && HexValue(text[i]) >= 0) {
                code = code * 16 + HexValue(text[i]);
                ++i;
            } else if (code < 0) {
                // A character that is no hex digit gives code 0, so out can hold zeros before its
                // end and the returned count tells the length.
                code = 0;
            }
            out[n++] = char(code);
        }
    }
    out[n] = 0;
    return n;
}
