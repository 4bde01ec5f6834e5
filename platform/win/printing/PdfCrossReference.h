// The cross-reference table of a PDF file that our printers write: object
// i + 1 at offsets[i] (a negative offset, an object never written, reads as
// 0), object 0 the head of the free list.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

inline std::string PdfCrossReference(const std::vector<int64_t>& offsets)
{
    std::string table = "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    char entry[48];
    for (int64_t at : offsets) {
        std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", (long long)std::max<int64_t>(at, 0));
        table += entry;
    }
    return table;
}
