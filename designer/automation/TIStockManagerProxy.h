// Automation client proxy of the outside stock manager
// ("REzidiRoziziv5.StockManager"): the calls the label makes of it over the
// program's one stock manager binding (StockManagerProxy, made by
// BindStockManager). Every call raises TXAuto when the server fails.
#pragma once

#include "platform/win/automation/Automation.h"

#include <cstdint>
#include <string>

// The answer of GetStockSettings when the server failed.
constexpr const char* StockManagerErrorAnswer = "*ERROR*";
// The source name of the server's failures in the error details.
constexpr const char* StockManagerSourceName = "Stock Management Module";

class TIStockManagerProxy {
public:
    explicit TIStockManagerProxy(TAutoProxy& proxy) : Proxy(proxy) {}

    // Member ids of the server's interface.
    static constexpr int GetLastErrorIdMember = 9;
    static constexpr int GetStockSettingsMember = 202;
    static constexpr int GetLastErrorTextMember = 203;

    // The definition text of a stock; the server writes the stock's printer
    // settings and background picture into the two files named.
    std::string GetStockSettings(const std::string& location, const std::string& name,
                                 const std::string& printerSettingsFile, const std::string& pictureFile);
    // The message id and the text of the server's last failure.
    int32_t GetLastErrorId();
    std::string GetLastErrorText();

private:
    TAutoProxy& Proxy;
};
