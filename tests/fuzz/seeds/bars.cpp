// Seeds of the bars' lists: the shipped English module (with menu 654) and
// barcode-kind records as the barcode engine writes them.
#include "tests/fuzz/FuzzSeeds.h"

#include "components/barkern/BarkernRecords.h"

#include <cstdio>

KAVEX_FUZZ_SEEDS(bars_lists)
{
    fuzz::WriteSeed(folder, "RESENG", std::string(1, '\0') + fuzz::ResourceBytes("lang/RESENG.lng"));
    std::string records(1, '\1');
    TBarcodeInfo info{};
    for (int kind : {1, 18, 58}) {
        info.Kind = kind;
        std::snprintf(info.Name, sizeof info.Name, "Kind %d", kind);
        records.append(reinterpret_cast<const char*>(&info), sizeof info);
    }
    fuzz::WriteSeed(folder, "records", records);
}
