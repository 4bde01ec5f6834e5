/*
 * Picks one field out of a delimited line in a single pass, with one template behind the narrow
 * and the wide entry point. The scan collects characters without their quotes and, at each field
 * end, either returns the text or clears it and counts on.
 */
#include "designer/model/variables/DelimitedField.h"

namespace {

template <typename CharT>
std::basic_string<CharT> Field(const std::basic_string<CharT>& line, int n, CharT quote, CharT separator, int* start,
                               int* end)
{
    std::basic_string<CharT> field;
    size_t fieldBegin = 0;
    int number = 1;
    bool inside = false;
    for (size_t i = 0;; ++i) {
        // The end of the line closes a field just as a separator does, so the last field needs no
        // separator and an empty line has one empty field.
        bool atEnd = i >= line.size() || line[i] == CharT(0);
        if (!atEnd) {
            CharT c = line[i];
            if (c == quote) {
                if (!field.empty() && i + 1 < line.size() && line[i + 1] == quote) {
                    field += quote;
                    ++i;
                } else {
                    inside = !inside;
                }
                continue;
            }
            if (inside || (c != separator && c != CharT('\r'))) {
                field += c;
                continue;
            }
        }
        // The field ends here.
        if (number == n) {
            // The field was collected without quotes, so its place is searched for: in a,'b,c',d
            // field 2 begins at 2, but b,c is found at 3, giving start 3 and end 6.
            size_t pos = line.find(field, fieldBegin);
            if (start)
                *start = pos == std::basic_string<CharT>::npos ? 0 : int(pos);
            if (end)
                *end = pos == std::basic_string<CharT>::npos ? 0 : int(pos + field.size());
            return field;
        }
        if (atEnd)
            break;
        ++number;
        field.clear();
        fieldBegin = i + 1;
    }
    return std::basic_string<CharT>();
}

} // namespace

std::string GetDelimitedField(const std::string& line, int n, char quote, char separator, int* start, int* end)
{
    return Field<char>(line, n, quote, separator, start, end);
}

TLumoContents GetDelimitedFieldW(const TLumoContents& line, int n, char16_t quote, char16_t separator, int* start,
                                 int* end)
{
    return TLumoContents(Field<char16_t>(line.wide(), n, quote, separator, start, end));
}
