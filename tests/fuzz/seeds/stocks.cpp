/*
 * Cuts the bundled stock database into seeds for the definition-text harness, one per stock, and
 * adds name lists and a damaged database by hand. The text seeds carry one leading selector byte;
 * the database seeds go out as they are.
 */
#include "tests/fuzz/FuzzSeeds.h"

#include "designer/model/document/TStockDefinitionText.h"

// The standard stocks' definitions and lists (selector 0 definition text,
// 1 name list), and the standard stock database.
KAVEX_FUZZ_SEEDS(stock_text)
{
    const std::string db = fuzz::ResourceBytes("stocks/Stocks.db");
    std::string definition;
    int n = 0;
    size_t pos = 0;
    while ((pos = db.find("\nKey=", pos)) != std::string::npos) {
        // Steps over the five matched characters to the value. The line break that ends the value
        // stays unread, because the next search has to match it.
        pos += 5;
        const size_t end = db.find('\n', pos);
        definition += db.substr(pos, end - pos) + "\r\n";
        if (db.compare(end, 8, "\n\n[Stock") == 0 || end + 1 >= db.size()) {
            fuzz::WriteSeed(folder, "definition-" + std::to_string(n++), std::string(1, '\0') + definition);
            definition.clear();
        }
    }
    fuzz::WriteSeed(folder, "list", std::string(1, '\1') + StockNameListEntry("Roll labels") +
                                        StockNameListEntry("Say \"hi\", you") + StockNameListEntry("a/b"));
    fuzz::WriteSeed(folder, "empty-field", std::string(1, '\1') + "\"A\",\"\",\"C\",");
}

KAVEX_FUZZ_SEEDS(stock_database)
{
    fuzz::WriteSeed(folder, "standard", fuzz::ResourceBytes("stocks/Stocks.db"));
    fuzz::WriteSeed(folder, "damaged", "[Stock]\nName=only\nPrinted=99999999999\n");
}
