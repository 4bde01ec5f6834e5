#include "platform/win/shell/SessionEnd.h"

#include <QGuiApplication>
#include <QSessionManager>

#include <mutex>
#include <utility>
#include <vector>

namespace {

struct TEntry {
    int id;
    TSessionEndHandler handler;
};

std::mutex g_lock;
std::vector<TEntry> g_handlers;
int g_nextId = 1;
QGuiApplication* g_connected = nullptr;

bool StillRegistered(int id)
{
    std::lock_guard<std::mutex> guard(g_lock);
    for (const auto& e : g_handlers)
        if (e.id == id)
            return true;
    return false;
}

} // namespace

int AddSessionEndHandler(TSessionEndHandler handler)
{
    if (!handler)
        return 0;
    std::lock_guard<std::mutex> guard(g_lock);
    int id = g_nextId++;
    g_handlers.push_back({id, std::move(handler)});
    return id;
}

bool RemoveSessionEndHandler(int id)
{
    std::lock_guard<std::mutex> guard(g_lock);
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
        std::lock_guard<std::mutex> guard(g_lock);
        handlers = g_handlers;
    }
    bool mayEnd = true;
    for (const auto& e : handlers)
        if (StillRegistered(e.id) && !e.handler(flags))
            mayEnd = false;
    return mayEnd;
}

void ConnectSessionManager(QGuiApplication* application)
{
    if (!application || g_connected == application)
        return;
    g_connected = application;
    QObject::connect(application, &QGuiApplication::commitDataRequest, application, [](QSessionManager& manager) {
        // Handlers may ask the user (to save a label), so interaction is
        // asked for first; refusing the end needs it too.
        bool mayInteract = manager.allowsInteraction();
        if (!QuerySessionEnd(ENDSESSION_LOGOFF) && mayInteract)
            manager.cancel();
        if (mayInteract)
            manager.release();
    });
    QObject::connect(application, &QObject::destroyed, [application] {
        if (g_connected == application)
            g_connected = nullptr;
    });
}
