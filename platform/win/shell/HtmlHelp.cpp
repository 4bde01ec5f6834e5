#include "platform/win/shell/HtmlHelp.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include <filesystem>
#include <mutex>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::mutex& Lock()
{
    static std::mutex m;
    return m;
}
THelpOpener& Opener()
{
    static THelpOpener opener;
    return opener;
}
std::string& LastUrl()
{
    static std::string url;
    return url;
}

std::string FileUrl(const fs::path& p)
{
    return QUrl::fromLocalFile(QString::fromStdString(p.string())).toString(QUrl::FullyEncoded).toStdString();
}

} // namespace

THtmlHelpDll::THtmlHelpDll() = default;
THtmlHelpDll::~THtmlHelpDll() = default;

HWND THtmlHelpDll::HtmlHelpA(HWND, const char* file, UINT command, DWORD_PTR data)
{
    if (!file || !*file)
        return nullptr;
    std::string url;
    switch (command) {
    case HH_DISPLAY_TOC:
        url = HelpPageUrl(file, -1);
        break;
    case HH_HELP_CONTEXT:
        url = HelpPageUrl(file, (long long)(data));
        break;
    default:
        // Closing: there is no help window of ours to close. The pop-up help
        // of dialog controls has no page.
        return nullptr;
    }
    if (url.empty())
        return nullptr;
    return OpenHelpUrl(url) ? HelpViewerWindow() : nullptr;
}

HWND HelpViewerWindow()
{
    return LongToHwnd(0x7FFF0001);
}

BOOL WinHelp(HWND, const char* file, UINT command, DWORD_PTR data)
{
    if (command == HELP_QUIT)
        return TRUE;
    if (!file || !*file)
        return FALSE;
    std::string url = HelpPageUrl(file, command == HELP_CONTEXT ? (long long)(data) : -1);
    if (url.empty())
        return FALSE;
    return OpenHelpUrl(url) ? TRUE : FALSE;
}

std::string HelpPageUrl(const std::string& file, long long topic)
{
    std::error_code ec;
    fs::path p(file);
    if (fs::is_directory(p, ec)) {
        fs::path page = p / (topic < 0 ? std::string("index.html") : std::to_string(topic) + ".html");
        if (!fs::is_regular_file(page, ec))
            return std::string();
        return FileUrl(page);
    }
    if (!fs::is_regular_file(p, ec))
        return std::string();
    std::string url = FileUrl(p);
    if (topic >= 0) {
        url += '#';
        url += std::to_string(topic);
    }
    return url;
}

bool OpenHelpUrl(const std::string& url)
{
    THelpOpener opener;
    {
        std::lock_guard<std::mutex> g(Lock());
        LastUrl() = url;
        opener = Opener();
    }
    if (opener)
        return opener(url);
    if (!CanShowDialogs())
        return false;
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode));
}

std::string LastHelpUrl()
{
    std::lock_guard<std::mutex> g(Lock());
    return LastUrl();
}

void SetHelpOpener(THelpOpener opener)
{
    std::lock_guard<std::mutex> g(Lock());
    Opener() = std::move(opener);
}
