// The cross-reference table of a PDF file that our printers write: object
// i + 1 at offsets[i] (a negative offset, an object never written, reads as
// 0), object 0 the head of the free list.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Hands the table to write in pieces of about 64 KB: a document of many
// pages does not hold its whole table (20 bytes an object) at once.
template <class Write>
void WritePdfCrossReference(const std::vector<int64_t>& offsets, Write&& write)
{
    std::string table = "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    char entry[48];
    for (int64_t at : offsets) {
        std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", (long long)std::max<int64_t>(at, 0));
        table += entry;
        if (table.size() >= 65536) {
            write(table);
            table.clear();
        }
    }
    write(table);
}

inline std::string PdfCrossReference(const std::vector<int64_t>& offsets)
{
    std::string table;
    WritePdfCrossReference(offsets, [&](const std::string& piece) { table += piece; });
    return table;
}
