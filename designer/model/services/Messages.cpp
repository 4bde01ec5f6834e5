/*
 * Sends each numbered message to an outside error-handler server, which shows it or, in silent
 * mode, has its text captured into the last-error record. ShowMessageById drives this: it copies
 * the details from the shared list, notes the active MDI child, fetches the proxies, makes the
 * show call, then clears the list and restores the child. The proxies are made on first use and
 * live until the release functions run. Window handles come from the route at the head of the
 * TMessageRoute chain, and the servers read their texts through the callback that
 * RegisterMessageServers hands over.
 */
#include "designer/model/services/Messages.h"

#include "components/llog/LLogServer.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/services/ShowHelp.h"
#include "platform/framework/TXOwl.h"
#include "platform/win/codepage/CodePage.h"

#include <memory>
#include <vector>

TSilentModeFlag SilentMode;
int32_t LastErrorNumber = 0;
std::string LastErrorText;
std::string LastErrorDetail;

namespace {

const char* const ErrorHandlerProgId = "LLog5.ErrorHandler";
const char* const SilentErrorProgId = "LLog5.SilentError";

// Owned here through plain pointers, so nothing unbinds the servers unless the two release
// functions are called.
TIErrorHandlerProxy* g_errorHandler = nullptr;
TISilentErrorProxy* g_silentError = nullptr;

// Head of a chain linked through previous_; the routes themselves belong to whoever made them.
TMessageRoute* g_route = nullptr;

TShellWindows* ShellWindows()
{
    return g_route ? &g_route->Windows() : nullptr;
}

// A text for one run-log line: line breaks become blanks, and it is cut
// well below the log's line limit.
std::string LogText(const std::string& text)
{
    // Counted in bytes: a text of 480 stays whole, while a longer one keeps its first 480 and
    // gains "...", 483 in all.
    constexpr size_t limit = 480;
    std::string line;
    for (char c : text) {
        if (line.size() >= limit) {
            line += "...";
            break;
        }
        line.push_back(c == '\r' || c == '\n' ? ' ' : c);
    }
    return line;
}

// A message box that a silent run does not show: the run log and the
// last-error record keep it, as they keep the messages of the error handler.
void KeepSuppressedBox(const TMessageBoxRecord& box, int)
{
    const std::string caption = WideToUtf8(box.caption);
    const std::string text = WideToUtf8(box.text);
    RunLog("....Message not shown (silent run): %s: %s\r\n", LogText(caption).c_str(), LogText(text).c_str());
    // The record keeps the whole text with its line breaks; only the log line is shortened.
    LastErrorNumber = SilentMessageBoxNumber;
    LastErrorText = text;
    LastErrorDetail = caption;
}

} // namespace

TSilentModeFlag& TSilentModeFlag::operator=(bool on)
{
    on_ = on;
    // The sink goes in before suppression is switched on, so that no box is held back without
    // being recorded. Switching off leaves the sink set.
    if (on)
        SetSuppressedMessageBoxSink(&KeepSuppressedBox);
    SetMessageBoxesSuppressed(on);
    return *this;
}

TIErrorHandlerProxy* GetErrorHandler()
{
    if (!g_errorHandler) {
        // The unique_ptr holds the proxy until Bind, Initialize and SetMode have all passed; an
        // exception from any of them frees it and leaves g_errorHandler null.
        auto proxy = std::make_unique<TIErrorHandlerProxy>();
        proxy->Bind(ErrorHandlerProgId);
        // CurrentLanguageId is read only here, so a later change of language reaches the server
        // only after ReleaseErrorHandler and a new start.
        proxy->Initialize(6, CurrentLanguageId, AnsiToWide(HtmlHelpFileName));
        proxy->SetMode(3);
        g_errorHandler = proxy.release();
    }
    // This also runs for a proxy that already exists, so a caller takes the handler once per
    // message and adds its error codes afterwards.
    g_errorHandler->Reset();
    return g_errorHandler;
}

TISilentErrorProxy* GetSilentError()
{
    if (!g_silentError) {
        auto proxy = std::make_unique<TISilentErrorProxy>();
        proxy->Bind(SilentErrorProgId);
        g_silentError = proxy.release();
    }
    return g_silentError;
}

void ReleaseErrorHandler()
{
    // Unbind needs the live proxy and so precedes the delete. With the pointer nulled, a second
    // call does nothing and a later GetErrorHandler builds a new proxy.
    if (g_errorHandler)
        g_errorHandler->Unbind();
    delete g_errorHandler;
    g_errorHandler = nullptr;
}

void ReleaseSilentError()
{
    if (g_silentError)
        g_silentError->Unbind();
    delete g_silentError;
    g_silentError = nullptr;
}

int ShowMessageById(HWND owner, int32_t messageNumber, int32_t* answer, const char* parameter)
{
    return parameter ? ShowMessageById(owner, messageNumber, answer, TLumoContents(AnsiToWide(parameter)))
                     : ShowMessageById(owner, messageNumber, answer, TLumoContents());
}

int ShowMessageById(HWND owner, int32_t messageNumber, int32_t* answer, const TLumoContents& parameter)
{
    TExtLumoError& list = ExtLumoError();

    // The message texts of the detail list, in order; their sources stay here.
    std::vector<TLumoContents> texts;
    for (int i = 0; i < list.GetCount() && i < TExtLumoError::MaxEntries; ++i) {
        TLumoContents text, source;
        list.GetTextEntry(i, text, source);
        texts.push_back(text);
    }

    HWND ownerHandle = owner ? owner : MainWindowHandle();
    TShellWindows* shell = ShellWindows();
    // Read before the show call, because the server's window takes the activation away.
    HWND activeChild = shell ? shell->ActiveMdiChild() : nullptr;

    int32_t temporaryAnswer = 0;
    int32_t& answerRef = answer ? *answer : temporaryAnswer;
    int32_t number = messageNumber == -2 ? 91083 : messageNumber;
    const std::u16string param = parameter.wide();

    // Must run after GetErrorHandler, whose Reset would otherwise come between adding the codes
    // and showing them.
    auto addCodes = [&list](TIErrorHandlerProxy* handler) {
        for (int i = 0; i < list.GetCodeCount(); ++i) {
            int32_t code = 0;
            TLumoContents text;
            list.GetEntry(code, text, i);
            handler->AddErrorCode(code, text.wide());
        }
    };

    int32_t result;
    if (!SilentMode) {
        TIErrorHandlerProxy* handler = GetErrorHandler();
        addCodes(handler);
        std::u16string details;
        // Details are run together without a separator here: "a" and "b" give "ab", where the
        // silent branch gives "a", a line break and "b".
        for (const TLumoContents& t : texts)
            details += t.wide();
        result = handler->ShowMessage(HandleToLong(ownerHandle), number, param, details, nullptr, nullptr,
                                      answerRef);
    } else {
        // The silent object is passed into the show call below, and the error is read back from it
        // once that call returns.
        TISilentErrorProxy* silent = GetSilentError();
        TIErrorHandlerProxy* handler = GetErrorHandler();
        std::u16string details;
        for (size_t i = 0; i < texts.size(); ++i) {
            if (i > 0)
                details += u"\r\n";
            details += texts[i].wide();
        }
        addCodes(handler);
        result = handler->ShowMessage(HandleToLong(ownerHandle), number, param, details, silent->Object(),
                                      nullptr, answerRef);
        // Only this branch writes the record; a message shown to the user leaves the previous
        // error standing.
        LastErrorNumber = silent->GetErrorNumber();
        LastErrorText = WideToUtf8(silent->GetErrorText(1));
        LastErrorDetail = WideToUtf8(silent->GetErrorDetail(1));
        RunLog("....Message %d not shown (silent run): %s %s\r\n", int(LastErrorNumber), LogText(LastErrorText).c_str(),
               LogText(LastErrorDetail).c_str());
    }

    list.Clear();
    // The server's window took the activation; give it back to the label.
    ActivateMdiChild(activeChild);
    return result;
}

void ActivateMdiChild(HWND child)
{
    // The route is looked up again here, since it may have changed while the message was up.
    TShellWindows* shell = ShellWindows();
    if (child && shell)
        shell->ActivateMdiChild(child);
}

// previous_ takes the old head before the body replaces it. With A made first and then B, the
// chain is B, A; if A ends first, B's previous_ becomes null.
TMessageRoute::TMessageRoute(TShellWindows& windows) : windows_(windows), previous_(g_route)
{
    g_route = this;
}

TMessageRoute::~TMessageRoute()
{
    // Routes normally end in the reverse order they were made; one that ends
    // out of turn leaves the chain without taking the later ones with it.
    for (TMessageRoute** link = &g_route; *link; link = &(*link)->previous_)
        if (*link == this) {
            *link = previous_;
            // Going on would step through *link, which now holds previous_ and may be null.
            break;
        }
}

const TMessageRoute* TMessageRoute::Standing()
{
    return g_route;
}

HWND MainWindowHandle()
{
    TShellWindows* shell = ShellWindows();
    return shell ? shell->MainWindow() : nullptr;
}

void RegisterMessageServers()
{
    // FindLanguageFile answers an empty path when no folder holds the catalogue, and that path is
    // passed on as it is.
    RegisterMessageServers(FindLanguageFile("MSGCAT.txt"));
}

void RegisterMessageServers(const std::string& catalogueFile)
{
    TLLogSettings settings;
    // CurrentLanguageModule is read at each lookup, so a module published or exchanged after
    // registration is used at once. A missing number answers false and leaves *utf8 untouched; a
    // text that is present but empty still counts as found.
    settings.text = [](int32_t number, std::string* utf8) {
        const TLanguageModule* module = CurrentLanguageModule;
        const std::string* text = module ? module->FindString(UINT(number)) : nullptr;
        if (!text)
            return false;
        *utf8 = *text;
        return true;
    };
    settings.catalogueFile = catalogueFile;
    RegisterLLogServers(std::move(settings));
    // Framework errors raised with a string identifier carry its text from
    // the language module too (shown when nothing else reports them).
    SetFrameworkStringLoader([](UINT id, std::string& text) { return LoadStringById(nullptr, id, text) > 0; });
}
