/*
 * Resolves the requests of the two help engines to file URLs and passes them to an installed
 * callback. HtmlHelpA and WinHelp both find their page through HelpPageUrl, which looks a topic up
 * in the folder's map, and open it through OpenHelpUrl. That records the URL, then calls the test
 * opener if one is set, else the help window's Show. The callbacks and the last URL share one
 * mutex, which is held only to copy or replace them.
 */
#include "platform/win/shell/HtmlHelp.h"

#include <QString>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// This and the three accessors below hold their objects as function-local statics, built on first
// use. SetHelpWindow can therefore run during another source file's static initialization, as
// HelpViewer.cpp makes it do.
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
THelpWindowCalls& HelpWindow()
{
    static THelpWindowCalls calls;
    return calls;
}
std::string& LastUrl()
{
    static std::string url;
    return url;
}

std::string FileUrl(const fs::path& p)
{
    // Full encoding turns a '#' in a file name into %23, so it cannot be mistaken for the start of
    // a fragment that callers append.
    return QUrl::fromLocalFile(QString::fromStdString(p.string())).toString(QUrl::FullyEncoded).toStdString();
}

// The name of a help folder's map file, and the most of it that is read.
constexpr const char* HelpMapFileName = "topics.map";
constexpr std::uintmax_t HelpMapMaxSize = 1u << 20;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// A page a map line may name: a file of the folder itself, with an
// optional fragment.
bool IsPageName(std::string_view page)
{
    // The name checks look at the part before '#', so "a.html#x..y" passes; the loop below covers
    // the fragment too.
    const std::string_view file = page.substr(0, page.find('#'));
    if (file.empty() || file == "." || file == ".." || file.find("..") != std::string_view::npos)
        return false;
    // Without the cast, a signed char would make UTF-8 bytes negative and refuse names with
    // accented letters.
    for (char c : page)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '/' || c == '\\')
            return false;
    return true;
}


void CloseHelpWindow()
{
    std::function<void()> close;
    {
        std::lock_guard<std::mutex> g(Lock());
        // Copied under the lock and called after it: the mutex is not recursive, so a callback
        // that came back into this file would deadlock.
        close = HelpWindow().Close;
    }
    if (close)
        close();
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
    case HH_DISPLAY_INDEX:
        url = HelpIndexUrl(file);
        break;
    case HH_HELP_CONTEXT:
        url = HelpPageUrl(file, (long long)(data));
        break;
    case HH_CLOSE_ALL:
        CloseHelpWindow();
        return nullptr;
    default:
        // The pop-up help of dialog controls has no page.
        return nullptr;
    }
    if (url.empty())
        return nullptr;
    return OpenHelpUrl(url) ? HelpViewerWindow() : nullptr;
}

HWND HelpViewerWindow()
{
    // Every success answers this same constant; it is not the handle of a real window.
    return LongToHwnd(0x7FFF0001);
}

BOOL WinHelp(HWND, const char* file, UINT command, DWORD_PTR data)
{
    // Tested before the file name, because quitting needs none.
    if (command == HELP_QUIT) {
        CloseHelpWindow();
        return TRUE;
    }
    if (!file || !*file)
        return FALSE;
    std::string url = command == HELP_PARTIALKEY ? HelpIndexUrl(file)
                                                 : HelpPageUrl(file, command == HELP_CONTEXT ? (long long)(data) : -1);
    if (url.empty())
        return FALSE;
    return OpenHelpUrl(url) ? TRUE : FALSE;
}

std::string HelpPageUrl(const std::string& file, long long topic)
{
    std::error_code ec;
    fs::path p(file);
    // The error_code overloads answer false for a missing path instead of throwing.
    if (fs::is_directory(p, ec)) {
        std::string mapped = topic < 0 ? std::string() : HelpMapPage(file, topic);
        std::string fragment;
        // The fragment is split off first, since only the bare name exists on disk. With the map
        // line "12 setup.html#disk 1", topic 12 checks setup.html and yields a URL ending in
        // "setup.html#disk%201".
        if (const size_t hash = mapped.find('#'); hash != std::string::npos) {
            fragment = mapped.substr(hash + 1);
            mapped.resize(hash);
        }
        // A map entry wins over "<n>.html" even when its file is missing; the result is then
        // empty, with no second try.
        fs::path page = p / (topic < 0       ? std::string("index.html")
                             : mapped.empty() ? std::to_string(topic) + ".html"
                                              : mapped);
        if (!fs::is_regular_file(page, ec))
            return std::string();
        std::string url = FileUrl(page);
        if (!fragment.empty()) {
            url += '#';
            url += QString::fromStdString(fragment).toUtf8().toPercentEncoding("-._~").toStdString();
        }
        return url;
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

std::string HelpIndexUrl(const std::string& file)
{
    std::string url = HelpPageUrl(file, -1);
    return url.empty() ? url : url + "#index";
}

// Works on the text alone. The line "  7\tintro.html#top \r" is trimmed at both ends and gives
// topic 7 the page "intro.html#top".
std::map<long long, std::string> ParseHelpMap(std::string_view text)
{
    std::map<long long, std::string> map;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack a newline; npos + 1 would wrap to 0 and parse the same text
        // forever.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        while (!line.empty() && (IsBlank(line.back()) || line.back() == '\r'))
            line.remove_suffix(1);
        while (!line.empty() && IsBlank(line.front()))
            line.remove_prefix(1);
        if (line.empty() || line.front() == '#')
            continue;
        size_t digits = 0;
        while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9')
            ++digits;
        // Ten digits always fit a long long, so stoll below cannot overflow. The size test must
        // come before line[digits] is read.
        if (digits == 0 || digits > 10 || digits == line.size() || !IsBlank(line[digits]))
            continue;
        std::string_view page = line.substr(digits);
        while (!page.empty() && IsBlank(page.front()))
            page.remove_prefix(1);
        if (!IsPageName(page))
            continue;
        const long long topic = std::stoll(std::string(line.substr(0, digits)));
        // emplace leaves an existing entry alone. Topics compare as numbers, so "007" and "7" are
        // the same one.
        map.emplace(topic, std::string(page));
    }
    return map;
}

std::string HelpMapPage(const std::string& folder, long long topic)
{
    std::error_code ec;
    const fs::path file = fs::path(folder) / HelpMapFileName;
    const std::uintmax_t size = fs::file_size(file, ec);
    // A missing map sets ec. One over the limit is ignored whole, not cut short, and the topic
    // falls back to "<n>.html".
    if (ec || size > HelpMapMaxSize)
        return std::string();
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::string();
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto map = ParseHelpMap(text);
    const auto it = map.find(topic);
    return it == map.end() ? std::string() : it->second;
}

bool OpenHelpUrl(const std::string& url)
{
    THelpOpener opener;
    std::function<bool(const std::string&)> show;
    {
        std::lock_guard<std::mutex> g(Lock());
        // Recorded before anything is tried, so the URL is kept even when no page is shown.
        LastUrl() = url;
        opener = Opener();
        show = HelpWindow().Show;
    }
    // An opener's answer is final: when it says false, the help window is not tried.
    if (opener)
        return opener(url);
    return show && show(url);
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

void SetHelpWindow(THelpWindowCalls calls)
{
    std::lock_guard<std::mutex> g(Lock());
    HelpWindow() = std::move(calls);
}
