// The stock database of the stand-in stock manager: the stocks, each with
// its category, name, definition lines, optional printer settings file and
// background picture file, and its count of printed labels.
//
// It lives in the shared folder, in "Stocks/Stocks.db" (text, below) with
// the companion files beside it. A missing database is seeded from the
// standard stocks the program brings ("stocks/Stocks.db" in the program
// folder, with its files). Every change is written to a temporary file and
// renamed over the database while a lock file beside it is held, so other
// programs never see half a database and two writers never lose each
// other's change. A damaged database is reported and never overwritten.
//
// Form of the database text:
//   ; comment                       (and empty lines)
//   [Stock]                         starts a stock
//   Category=<text>                 required, not empty
//   Name=<text>                     required, not empty; unique per category
//   DevModeFile=<file name>         printer settings, a file beside the database
//   PictureFile=<file name>         background picture, a file beside the database
//   Printed=<count>                 labels printed on the stock so far
//   NoticeEvery=<count>             a notice is due each time Printed passes a
//                                   multiple of it (0: never)
//   Key=<key>=<value>               one line of the definition text
// File names are plain names (no folder, not "." or ".."); counts are
// decimal numbers from 0 to 2^31-1.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TStockRecord {
    std::string Category;
    std::string Name;
    std::string DevModeFile;
    std::string PictureFile;
    int64_t Printed = 0;
    int64_t NoticeEvery = 0;
    std::vector<std::string> Lines; // "key=value"
};

struct TStockDatabase {
    std::vector<TStockRecord> Stocks;

    // The categories in the order of their first stock.
    std::vector<std::string> Categories() const;
    const TStockRecord* Find(const std::string& category, const std::string& name) const;
    TStockRecord* Find(const std::string& category, const std::string& name);
};

// What the stock manager shows of a stock: its description, paper, labels
// (size, across and down, gaps), author and printed count, one per line, in
// words (the definition's unit values with the unit's name).
std::string StockSummary(const TStockRecord& stock);

// Reads a database text; false with the reason (and line) in error.
bool ParseStockDatabase(const std::string& text, TStockDatabase& db, std::string& error);
std::string WriteStockDatabase(const TStockDatabase& db);
// A plain file name as the database may name one.
bool IsPlainStockFileName(const std::string& name);

// The database of a folder ("<folder>/Stocks.db").
class TStockStore {
public:
    // folder: where the database lives; seedFolder: the standard stocks.
    TStockStore(std::string folder, std::string seedFolder);

    const std::string& Folder() const { return FolderPath; }
    std::string DatabasePath() const { return FolderPath + "/Stocks.db"; }
    // Reads the database, seeding it first when it is missing.
    bool Load(TStockDatabase& db, std::string& error);
    // Reads, changes (change returns false to write nothing) and writes the
    // database under the lock.
    template <typename F> bool Update(F&& change, std::string& error)
    {
        return UpdateWith([&](TStockDatabase& db) { return change(db); }, error);
    }

private:
    bool UpdateWith(const std::function<bool(TStockDatabase&)>& change, std::string& error);
    bool Seed(std::string& error);
    bool ReadDatabase(TStockDatabase& db, std::string& error);
    std::string FolderPath;
    std::string SeedFolder;
};
