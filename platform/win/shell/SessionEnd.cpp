#include "platform/win/shell/SessionEnd.h"

#include "platform/win/codepage/CodePage.h"
#include "platform/win/folders/Folders.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QStringList>

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace {

struct TEntry {
    int id;
    TSessionEndHandler handler;
};

std::mutex g_sessionLock;
std::vector<TEntry> g_handlers;
int g_nextId = 1;
QGuiApplication* g_connected = nullptr;

// The registered restart: its command line and flags.
struct TRestartRegistration {
    std::u16string commandLine;
    DWORD flags = 0;
};
std::optional<TRestartRegistration> g_restart;

bool StillRegistered(int id)
{
    std::lock_guard<std::mutex> guard(g_sessionLock);
    for (const auto& e : g_handlers)
        if (e.id == id)
            return true;
    return false;
}

// The arguments of a command line: split at blanks and tabs; a double
// quote starts or ends a part in which blanks belong to the argument.
std::vector<std::string> SplitCommandLine(const std::string& text)
{
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            inArgument = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inArgument)
                arguments.push_back(current);
            current.clear();
            inArgument = false;
        } else {
            current.push_back(c);
            inArgument = true;
        }
    }
    if (inArgument)
        arguments.push_back(current);
    return arguments;
}

// Qt's session manager as the request of the session-end layer.
class TQtSessionRequest : public TSessionManagerRequest {
public:
    explicit TQtSessionRequest(QSessionManager& manager) : manager_(manager) {}
    bool AllowsInteraction() override { return manager_.allowsInteraction(); }
    void Release() override { manager_.release(); }
    void Cancel() override { manager_.cancel(); }
    void SetRestartCommand(const std::vector<std::string>& command) override
    {
        QStringList list;
        for (const std::string& part : command)
            list << QString::fromStdString(part);
        manager_.setRestartCommand(list);
    }
    void SetRestartHint(TRestartHint hint) override
    {
        switch (hint) {
        case TRestartHint::IfRunning:
            manager_.setRestartHint(QSessionManager::RestartIfRunning);
            break;
        case TRestartHint::Anyway:
            manager_.setRestartHint(QSessionManager::RestartAnyway);
            break;
        case TRestartHint::Immediately:
            manager_.setRestartHint(QSessionManager::RestartImmediately);
            break;
        case TRestartHint::Never:
            manager_.setRestartHint(QSessionManager::RestartNever);
            break;
        }
    }

private:
    QSessionManager& manager_;
};

} // namespace

// ---------------------------------------------------------------- restart registration
HRESULT RegisterApplicationRestart(const WCHAR* commandLine, DWORD flags)
{
    constexpr DWORD known = RESTART_NO_CRASH | RESTART_NO_HANG | RESTART_NO_PATCH | RESTART_NO_REBOOT;
    if (flags & ~known)
        return E_INVALIDARG;
    std::u16string text;
    for (const WCHAR* p = commandLine; p && *p; ++p) {
        if (text.size() >= RESTART_MAX_CMD_LINE)
            return E_INVALIDARG;
        text.push_back(*p);
    }
    std::lock_guard<std::mutex> guard(g_sessionLock);
    g_restart = TRestartRegistration{std::move(text), flags};
    return 0;
}

HRESULT UnregisterApplicationRestart()
{
    std::lock_guard<std::mutex> guard(g_sessionLock);
    g_restart.reset();
    return 0;
}

std::vector<std::string> RestartCommand()
{
    std::optional<TRestartRegistration> restart;
    {
        std::lock_guard<std::mutex> guard(g_sessionLock);
        restart = g_restart;
    }
    if (!restart || (restart->flags & RESTART_NO_REBOOT))
        return {};
    std::vector<std::string> command{ProgramFilePath()};
    for (std::string& argument : SplitCommandLine(WideToUtf8(restart->commandLine)))
        command.push_back(std::move(argument));
    return command;
}

// ---------------------------------------------------------------- session end
int AddSessionEndHandler(TSessionEndHandler handler)
{
    if (!handler)
        return 0;
    std::lock_guard<std::mutex> guard(g_sessionLock);
    int id = g_nextId++;
    g_handlers.push_back({id, std::move(handler)});
    return id;
}

bool RemoveSessionEndHandler(int id)
{
    std::lock_guard<std::mutex> guard(g_sessionLock);
    for (auto it = g_handlers.begin(); it != g_handlers.end(); ++it)
        if (it->id == id) {
            g_handlers.erase(it);
            return true;
        }
    return false;
}

bool QuerySessionEnd(DWORD flags)
{
    // Ask a copy, without the lock held: handlers may register or remove
    // handlers; one removed by an earlier handler is not asked any more.
    std::vector<TEntry> handlers;
    {
        std::lock_guard<std::mutex> guard(g_sessionLock);
        handlers = g_handlers;
    }
    bool mayEnd = true;
    for (const auto& e : handlers)
        if (StillRegistered(e.id) && !e.handler(flags))
            mayEnd = false;
    return mayEnd;
}

void TellRestart(TSessionManagerRequest& request)
{
    const std::vector<std::string> command = RestartCommand();
    if (command.empty()) {
        request.SetRestartHint(TRestartHint::Never);
        return;
    }
    request.SetRestartCommand(command);
    request.SetRestartHint(TRestartHint::IfRunning);
}

bool CommitSessionEnd(TSessionManagerRequest& request, DWORD* flagsUsed)
{
    TellRestart(request);
    const bool restart = !RestartCommand().empty();
    // Only an end without a restart needs the user: handlers ask to save.
    bool interacting = !restart && request.AllowsInteraction();
    DWORD flags = ENDSESSION_CLOSEAPP;
    if (!restart)
        flags = interacting ? ENDSESSION_LOGOFF : (ENDSESSION_LOGOFF | ENDSESSION_CRITICAL);
    if (flagsUsed)
        *flagsUsed = flags;
    bool mayEnd = QuerySessionEnd(flags);
    if (restart && !mayEnd) {
        // Some work could not be kept for the restart: the user is asked,
        // as at an end without a restart. When nobody may be asked, the
        // handlers have kept what they could already.
        interacting = request.AllowsInteraction();
        if (interacting) {
            flags = ENDSESSION_LOGOFF;
            if (flagsUsed)
                *flagsUsed = flags;
            mayEnd = QuerySessionEnd(flags);
        }
    }
    if (interacting) {
        if (!mayEnd)
            request.Cancel();
        request.Release();
    }
    return mayEnd;
}

void ConnectSessionManager(QGuiApplication* application)
{
    if (!application || g_connected == application)
        return;
    g_connected = application;
    QObject::connect(application, &QGuiApplication::commitDataRequest, application, [](QSessionManager& manager) {
        TQtSessionRequest request(manager);
        CommitSessionEnd(request);
    });
    // The restart command is given again when the state is saved: some
    // session managers ask for it without a commit request.
    QObject::connect(application, &QGuiApplication::saveStateRequest, application, [](QSessionManager& manager) {
        TQtSessionRequest request(manager);
        TellRestart(request);
    });
    QObject::connect(application, &QObject::destroyed, [application] {
        if (g_connected == application)
            g_connected = nullptr;
    });
}
