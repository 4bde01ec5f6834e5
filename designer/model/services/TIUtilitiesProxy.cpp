/*
 * Creates a shortcut file through an outside automation server. CreateShortcutThroughUtilities
 * makes a proxy for one call and answers true only when both the binding and the call succeeded.
 */
#include "designer/model/services/TIUtilitiesProxy.h"

#include "designer/model/services/AutomationClient.h"
#include "platform/win/codepage/CodePage.h"

#include <memory>

void TIUtilitiesProxy::CreateShortcut(const std::string& link, const std::string& target, const std::string& arguments,
                                      const std::string& workingFolder, int32_t showCommand,
                                      const std::string& description, int32_t hotKey)
{
    TAutoValue a = TAutoValue::FromBStr(AnsiToWide(link));
    TAutoValue b = TAutoValue::FromBStr(AnsiToWide(target));
    TAutoValue c = TAutoValue::FromBStr(AnsiToWide(arguments));
    TAutoValue d = TAutoValue::FromBStr(AnsiToWide(workingFolder));
    TAutoValue e = TAutoValue::FromI4(showCommand);
    TAutoValue f = TAutoValue::FromBStr(AnsiToWide(description));
    TAutoValue g = TAutoValue::FromI4(hotKey);
    // The seven arguments go in the order of the parameters, and success is known only from the
    // absence of an exception.
    InvokeNoResult(1, {&a, &b, &c, &d, &e, &f, &g});
}

bool CreateShortcutThroughUtilities(const std::string& link, const std::string& target)
{
    auto proxy = std::make_unique<TIUtilitiesProxy>();
    bool made = false;
    if (BindServer(*proxy, UtilitiesServerProgId)) {
        try {
            // The target is passed twice, the second time as working folder, which fits because it
            // is itself a folder.
            proxy->CreateShortcut(link, target, std::string(), target, 1, std::string(), 0);
            made = true;
        } catch (const std::exception&) {
            // A shortcut that could not be made is not worth a message.
        }
    }
    // This runs after success and failure alike. The proxy is released first so that COM can
    // unload a library no longer in use.
    proxy.reset();
    CoFreeUnusedLibraries();
    return made;
}
