// The stand-in stock manager's database text: read, written and read again.
#include "components/stockman/StockDatabase.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    const std::string text(reinterpret_cast<const char*>(data), size);
    TStockDatabase db;
    std::string error;
    if (!ParseStockDatabase(text, db, error))
        return 0;
    db.Categories();
    // What the database writes it reads back unchanged.
    const std::string written = WriteStockDatabase(db);
    TStockDatabase again;
    if (!ParseStockDatabase(written, again, error) || WriteStockDatabase(again) != written)
        std::abort();
    return 0;
}
