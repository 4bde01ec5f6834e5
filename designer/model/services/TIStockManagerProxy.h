// Automation client proxy of the outside stock manager
// ("REzidiRoziziv5.StockManager") over the program's one stock manager
// binding (StockManagerProxy, made by BindStockManager), and the procedures
// every stock user runs around it: AcquireStockManager before the first
// call, ReportStockManagerError after a failure, FetchStockDefinition for a
// stock's definition text with its companion files, and the Stock
// Management command. Every proxy call raises TXAuto (TXOle when the server
// answered with an error); the procedures say which of them catch.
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
    static constexpr int ShowManagerMember = 2;
    static constexpr int GetStockListMember = 3;
    static constexpr int GetStockInfoMember = 4;
    static constexpr int InitializeMember = 5;
    static constexpr int CheckStockMember = 7;
    static constexpr int ShowStockNoticeMember = 8;
    static constexpr int GetLastErrorIdMember = 9;
    static constexpr int GetStockSettingsMember = 201;
    static constexpr int GetLastErrorTextMember = 203;

    // The manager's own window over owner; negative = failure.
    int32_t ShowManager(int32_t owner);
    // The category list (0 = success; list is set only then).
    int32_t GetStockList(std::string& list);
    // The stocks of one category (0 = success).
    int32_t GetStockInfo(const std::string& category, std::string& list);
    int32_t Initialize(int32_t level, int32_t language, const std::string& helpFile, const std::string& folder,
                       const std::string& registryKey);
    // 1 when the stock's notice is due after printed labels.
    int32_t CheckStock(const std::string& category, const std::string& name, int32_t printed);
    int32_t ShowStockNotice(int32_t owner, const std::string& category, const std::string& name);
    // The definition text of a stock; the server writes the stock's printer
    // settings and background picture into the two files named (when named).
    std::string GetStockSettings(const std::string& category, const std::string& name,
                                 const std::string& printerSettingsFile, const std::string& pictureFile);
    // The message id and the text of the server's last failure.
    int32_t GetLastErrorId();
    std::string GetLastErrorText();

private:
    TAutoProxy& Proxy;
};

// Makes sure the process-wide proxy is bound: 0 when it is ready, otherwise
// the code of BindStockManager. A server that was made but refused to
// initialise is reported (ReportStockManagerError) and dropped, so the next
// use binds again; a server that could not be made is only in the run log.
int AcquireStockManager();

// Shows the server's last failure: its text as the one detail pair under
// "Stock Management Module", then the designer message whose id it gives.
// Nothing when no proxy is bound; a failing call is written to the run log.
void ReportStockManagerError();

// A new empty file in the temporary folder named by the unique-name rule
// with prefix; empty when it cannot be made.
std::string MakeStockCompanionFile(const char* prefix);
// Deletes the file when it exists and empties the name.
void DeleteStockCompanionFile(std::string& path);

// The definition text of a stock: with companions, two files are made
// first and their names returned in devMode and picture (the caller deletes
// them with DeleteStockCompanionFile; on failure they are deleted here).
// False after "*ERROR*" (reported) or a failing call (reported as well, as
// far as the server still answers); the text is then empty. The proxy must
// be bound (AcquireStockManager).
bool FetchStockDefinition(const std::string& category, const std::string& name, bool companions,
                          std::string& text, std::string* devMode = nullptr, std::string* picture = nullptr);

// The Stock Management command: acquires the stock manager and shows its
// window over owner; a negative answer is reported. False when the server
// could not be acquired (the caller then ends the command).
bool RunStockManagement(int32_t owner);
