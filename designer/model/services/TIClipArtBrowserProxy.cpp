/*
 * Lets the user pick a picture in an outside automation server. BrowseClipArt first checks that
 * the index file exists, then makes a proxy for this one call, initialises it, browses and
 * releases it again. The caller's file name changes only after a successful choice.
 */
#include "designer/model/services/TIClipArtBrowserProxy.h"

#include "designer/model/services/AutomationClient.h"
#include "designer/model/services/DocumentFolders.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/TExtLumoError.h"
#include "platform/win/codepage/CodePage.h"

#include <memory>

namespace {
constexpr const char* ProductNameText = "KavexDesigner";
} // namespace

int32_t TIClipArtBrowserProxy::Initialize(int32_t languageId, int32_t level, const std::string& folder)
{
    TAutoValue a = TAutoValue::FromI4(languageId);
    TAutoValue b = TAutoValue::FromI4(level);
    TAutoValue c = TAutoValue::FromBStr(AnsiToWide(folder));
    return Invoke(1, DISPATCH_METHOD, {&a, &b, &c}).AsI4();
}

int32_t TIClipArtBrowserProxy::Browse(int32_t owner, std::string& file)
{
    TAutoValue a = TAutoValue::FromI4(owner);
    TAutoValue b = TAutoValue::BStrByRef(AnsiToWide(file));
    const int32_t answer = Invoke(2, DISPATCH_METHOD, {&a, &b}).AsI4();
    // The server can replace the by-reference value, type included, so the type is checked before
    // the string is read.
    if (b.type != TAutoValue::BStr)
        throw TXAuto(DISP_E_TYPEMISMATCH, "The clip-art browser gave back no file name");
    file = WideToAnsi(b.bstr);
    return answer;
}

std::string ClipArtFolder()
{
    const std::string installation = InstallationFolder();
    if (installation.empty())
        return std::string();
    // Both "C:\App" and "C:\App\" give "C:\App\ClipArt", because the separator is added only when
    // it is missing.
    const char last = installation.back();
    return installation + (last == '\\' || last == '/' ? "" : "\\") + "ClipArt";
}

bool BrowseClipArt(HWND owner, std::string& file)
{
    const std::string folder = ClipArtFolder();
    if (folder.empty() || !PathExists(folder + "\\" + ClipArtIndexFile)) {
        // The detail has to be in the list before the message is shown, since the message displays
        // the list and empties it.
        ExtLumoError().AddCode(DetailProductName, TLumoContents(std::string("ProductName=") + ProductNameText));
        ShowMessageById(owner, MessageNoClipArt);
        return false;
    }

    auto proxy = std::make_unique<TIClipArtBrowserProxy>();
    // The result is not tested here: after a failed binding, Initialize raises TXAuto on the
    // unbound proxy and the handler below reports it.
    BindServer(*proxy, ClipArtBrowserProgId);
    int32_t answer = 0;
    std::string chosen;
    try {
        proxy->Initialize(CurrentLanguageId, 6, folder);
        answer = proxy->Browse(HandleToLong(owner), chosen);
    } catch (const TXAuto& e) {
        // The proxy goes first, so that COM can unload the server's library if nothing else uses
        // it; raising the error comes last because it leaves the function.
        proxy.reset();
        CoFreeUnusedLibraries();
        RaiseAutomationError(std::string("The clip-art browser ") + ClipArtBrowserProgId + " failed", e);
    }
    proxy.reset();
    CoFreeUnusedLibraries();
    if (answer == 0 || chosen.empty())
        return false;
    file = chosen;
    return true;
}
