/*
 * Wraps the stock manager server's members as typed calls and builds the shared procedures on top
 * of them. The procedures all work on the one global StockManagerProxy: AcquireStockManager fills
 * it, and the others make a short-lived wrapper around it for each use. Failures come together in
 * ReportStockManagerError, which asks the server itself for the text and message id of its last
 * error. That works only while the proxy is still bound, so reporting comes before any release.
 */
#include "designer/model/services/TIStockManagerProxy.h"

#include "designer/model/services/Messages.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/services/TExtLumoError.h"
#include "designer/model/services/Utilities.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/folders/Folders.h"

#include <filesystem>
#include <system_error>

namespace {

// Makes a string argument for the server, converting from the ANSI code page to UTF-16.
TAutoValue Text(const std::string& text)
{
    return TAutoValue::FromBStr(AnsiToWide(text));
}

} // namespace

int32_t TIStockManagerProxy::ShowManager(int32_t owner)
{
    TAutoValue window = TAutoValue::FromI4(owner);
    // The member takes a second argument, an interface pointer, which is passed as null.
    TAutoValue none = TAutoValue::FromUnknown(nullptr);
    return Proxy.Invoke(ShowManagerMember, DISPATCH_METHOD, {&window, &none}).AsI4();
}

int32_t TIStockManagerProxy::GetStockList(std::string& list)
{
    TAutoValue text = TAutoValue::BStrByRef(std::u16string());
    const int32_t result = Proxy.Invoke(GetStockListMember, DISPATCH_METHOD, {&text}).AsI4();
    // On any other result the caller's list keeps its previous contents.
    if (result == 0)
        list = WideToAnsi(text.bstr);
    return result;
}

int32_t TIStockManagerProxy::GetStockInfo(const std::string& category, std::string& list)
{
    TAutoValue name = Text(category);
    TAutoValue text = TAutoValue::BStrByRef(std::u16string());
    const int32_t result = Proxy.Invoke(GetStockInfoMember, DISPATCH_METHOD, {&name, &text}).AsI4();
    if (result == 0)
        list = WideToAnsi(text.bstr);
    return result;
}

int32_t TIStockManagerProxy::Initialize(int32_t level, int32_t language, const std::string& helpFile,
                                        const std::string& folder, const std::string& registryKey)
{
    TAutoValue a = TAutoValue::FromI4(level), b = TAutoValue::FromI4(language), c = Text(helpFile),
               d = Text(folder), e = Text(registryKey);
    return Proxy.Invoke(InitializeMember, DISPATCH_METHOD, {&a, &b, &c, &d, &e}).AsI4();
}

int32_t TIStockManagerProxy::CheckStock(const std::string& category, const std::string& name, int32_t printed)
{
    TAutoValue a = Text(category), b = Text(name), c = TAutoValue::FromI4(printed);
    return Proxy.Invoke(CheckStockMember, DISPATCH_METHOD, {&a, &b, &c}).AsI4();
}

int32_t TIStockManagerProxy::ShowStockNotice(int32_t owner, const std::string& category, const std::string& name)
{
    TAutoValue a = TAutoValue::FromI4(owner), b = Text(category), c = Text(name);
    return Proxy.Invoke(ShowStockNoticeMember, DISPATCH_METHOD, {&a, &b, &c}).AsI4();
}

std::string TIStockManagerProxy::GetStockSettings(const std::string& category, const std::string& name,
                                                  const std::string& printerSettingsFile,
                                                  const std::string& pictureFile)
{
    TAutoValue a = Text(category), b = Text(name), c = Text(printerSettingsFile), d = Text(pictureFile);
    TAutoValue text = TAutoValue::BStrByRef(std::u16string());
    // This member gives no result code. A server failure shows only in the text, which is passed
    // on unchanged for FetchStockDefinition to compare with "*ERROR*".
    Proxy.InvokeNoResult(GetStockSettingsMember, {&a, &b, &c, &d, &text});
    return WideToAnsi(text.AsBStr());
}

int32_t TIStockManagerProxy::GetLastErrorId()
{
    return Proxy.Invoke(GetLastErrorIdMember, DISPATCH_PROPERTYGET).AsI4();
}

std::string TIStockManagerProxy::GetLastErrorText()
{
    TAutoValue text = TAutoValue::BStrByRef(std::u16string());
    Proxy.InvokeNoResult(GetLastErrorTextMember, {&text});
    return WideToAnsi(text.AsBStr());
}

int AcquireStockManager()
{
    if (StockManagerProxy)
        return 0;
    // Three outcomes follow: code 0 means ready, a code with no proxy means the server could not
    // be made, and a code with a proxy means it refused to initialise.
    const int code = BindStockManager();
    if (code == 0)
        return 0;
    if (StockManagerProxy) {
        // Made but refused to initialise: report it and drop it.
        ReportStockManagerError();
        // Unbinding has to wait until the error has been read from this same server. Resetting the
        // pointer then makes the next AcquireStockManager bind again instead of answering 0.
        StockManagerProxy->Unbind();
        StockManagerProxy.reset();
    }
    return code;
}

void ReportStockManagerError()
{
    // Older details go first, even when no proxy is bound, so the message shows only what the
    // server says.
    ExtLumoError().Clear();
    if (!StockManagerProxy)
        return;
    // The id stays 0 if reading fails, and then no message is shown. The text is added before the
    // id is read, so it stays in the list if only the second call fails.
    int32_t id = 0;
    try {
        TIStockManagerProxy server(*StockManagerProxy);
        ExtLumoError().AddMessage(TLumoContents(server.GetLastErrorText()), TLumoContents(StockManagerSourceName));
        id = server.GetLastErrorId();
    } catch (const std::exception& e) {
        RunLog("....Stock manager error not read: %s\r\n", e.what());
    }
    if (id != 0)
        ShowMessageById(nullptr, id);
}

std::string MakeStockCompanionFile(const char* prefix)
{
    return CreateTempFileIn(TempFolder(), prefix);
}

void DeleteStockCompanionFile(std::string& path)
{
    if (!path.empty()) {
        // With an error_code the removal does not throw when the file is missing or locked.
        std::error_code error;
        std::filesystem::remove(ToNativePath(path), error);
    }
    // The name is emptied whether or not the file could be removed, so a second call does nothing.
    path.clear();
}

bool FetchStockDefinition(const std::string& category, const std::string& name, bool companions,
                          std::string& text, std::string* devMode, std::string* picture)
{
    text.clear();
    std::string devModeFile, pictureFile;
    if (companions) {
        devModeFile = MakeStockCompanionFile("devmode");
        pictureFile = MakeStockCompanionFile("bgpic");
    }
    // Starting from the error answer sends an unbound proxy down the same failure path as a server
    // that answered "*ERROR*" or a call that threw.
    std::string answer = StockManagerErrorAnswer;
    if (StockManagerProxy) {
        try {
            answer = TIStockManagerProxy(*StockManagerProxy).GetStockSettings(category, name, devModeFile,
                                                                              pictureFile);
        } catch (const std::exception& e) {
            RunLog("....Stock definition not fetched: %s\r\n", e.what());
            answer = StockManagerErrorAnswer;
        }
    }
    if (answer == StockManagerErrorAnswer) {
        ReportStockManagerError();
        // Without companions both names are empty and these calls do nothing.
        DeleteStockCompanionFile(devModeFile);
        DeleteStockCompanionFile(pictureFile);
        if (devMode)
            devMode->clear();
        if (picture)
            picture->clear();
        return false;
    }
    text = answer;
    // Each file goes to exactly one owner: the caller when it passed a pointer, otherwise it is
    // deleted here. With companions false, a pointer receives an empty name.
    if (devMode)
        *devMode = devModeFile;
    else
        DeleteStockCompanionFile(devModeFile);
    if (picture)
        *picture = pictureFile;
    else
        DeleteStockCompanionFile(pictureFile);
    return true;
}

bool RunStockManagement(int32_t owner)
{
    if (AcquireStockManager() != 0)
        return false;
    // A call that throws leaves -1 here, so it is reported just like a negative answer from the
    // server.
    int32_t shown = -1;
    try {
        shown = TIStockManagerProxy(*StockManagerProxy).ShowManager(owner);
    } catch (const std::exception& e) {
        RunLog("....Stock manager not shown: %s\r\n", e.what());
    }
    if (shown < 0)
        ReportStockManagerError();
    // A failure to show the window still answers true, because it has been reported already; false
    // is kept for a server that could not be acquired.
    return true;
}
