// The stand-in stock manager "REzidiRoziziv5.StockManager": an automation
// server in the program's class table that keeps the user's label stocks in
// the stock database of the shared folder (StockDatabase.h).
//
// Members, by dispatch identifier (texts are BSTRs, "by ref" a BSTR passed
// by reference that the server replaces):
//   2   ShowManager(owner I4, unknown) -> I4: shows the stocks in a window
//       over owner (none in a run without a display, or before the windows
//       installed SetStockManagerWindow); 0, negative on failure
//   3   GetStockList(by ref list) -> I4: the categories, each "\"name\","
//   4   GetStockInfo(category, by ref list) -> I4: the stocks of a category
//   5   Initialize(I4 level, I4 language, help file, system folder,
//       registry key) -> I4: 0 when the database can be read, else -1
//   7   CheckStock(category, name, I4 printed) -> I4: adds the printed labels
//       to the stock's count; 1 when that passed a multiple of its notice count
//   8   ShowStockNotice(owner I4, category, name) -> I4 0: the notice (a
//       message box; none without a display)
//   9   GetLastErrorId (property get) -> I4: the designer message of the last
//       failure
//   201 GetStockSettings(category, name, devmode file, picture file, by ref
//       text), no result: the definition text, or "*ERROR*"; the stock's
//       printer settings and picture are copied into the files only when
//       they are named, and the text then names them (DevMode, BgPic)
//   203 GetLastErrorText(by ref text), no result
// A failure answers its documented value and keeps an error: the id of a
// designer message and a text that names the stock or the database.
#pragma once

#include <functional>
#include <string>

class TStockDatabase;

constexpr const char* StockManagerServerProgId = "REzidiRoziziv5.StockManager";

// Designer messages the server's failures name.
constexpr int StockMessageUnknownStock = 9110;
constexpr int StockMessageDatabaseDamaged = 9111;
constexpr int StockMessageDatabaseNotWritten = 9112;
constexpr int StockMessageBadRequest = 9113;

// Enters the server in the automation class table, or takes it out. The
// database lives in <shared folder>/Stocks, seeded from <program folder>/stocks;
// tests may name other folders.
void RegisterStockManagerServer(const std::string& folder = std::string(),
                                const std::string& seedFolder = std::string());
void UnregisterStockManagerServer();

// What shows ShowManager's window over the window it was called from: the
// designer's windows install ShowStockManagerWindow (StockManagerWindow.h)
// when the program starts; an empty function takes it out again.
using TStockManagerWindow = std::function<void(const TStockDatabase&)>;
void SetStockManagerWindow(TStockManagerWindow window);
