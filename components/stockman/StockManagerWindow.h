// The stock manager's window: the categories of the stock database with
// their stocks and printed counts, and the chosen stock's summary below.
// The windows install it into the stock manager server when the program
// starts (SetStockManagerWindow, StockManagerServer.h).
#pragma once

class TStockDatabase;

// Shows the stocks modally over the active window.
void ShowStockManagerWindow(const TStockDatabase& db);
