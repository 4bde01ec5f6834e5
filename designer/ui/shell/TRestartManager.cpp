#include "designer/ui/shell/TRestartManager.h"

TRestartManager::~TRestartManager()
{
    function_ = nullptr;
}

int TRestartManager::Bind()
{
    // The registration is part of this program's platform layer (the
    // desktop's session manager); there is no system module to load for it.
    function_ = &RegisterApplicationRestart;
    return 0;
}

HRESULT TRestartManager::RegisterRestart(const char* commandLine, DWORD flags)
{
    if (!function_)
        return -1;
    std::u16string wide;
    for (const char* p = commandLine ? commandLine : ""; *p; ++p)
        wide.push_back(char16_t(static_cast<unsigned char>(*p)));
    return function_(wide.c_str(), flags);
}

TCrashPreparation PrepareCrashHandling()
{
    TCrashPreparation done;
    {
        TRestartManager restart;
        restart.Bind();
        done.RestartResult = restart.RegisterRestart(RestartCommandLine, RestartFlags);
    }
    // The restart covers only the end of a session: after a fault nothing
    // restarts the program and no system notice appears, so the crash
    // handler's report is written in any case (the next start tells the
    // user of it).
    done.CrashHandlerInstalled = InstallCrashHandler();
    return done;
}
