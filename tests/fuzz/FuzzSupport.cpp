#include "tests/fuzz/FuzzSupport.h"

#include "platform/win/files/AtomicFile.h"

#ifdef KAVEX_FUZZ_DOWNLOADER
#include "platform/win/shell/MessageBox.h"
#else
#include "components/lutil/LUtilServer.h"
#include "components/stockman/StockManagerServer.h"
#include "designer/model/automation/RichTextEditorServer.h"
#include "designer/model/services/Messages.h"
#endif

#include <QGuiApplication>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fuzz {

namespace {

std::string& Home()
{
    static std::string home;
    return home;
}

void RemoveHome()
{
    std::error_code ec;
    if (!Home().empty())
        std::filesystem::remove_all(Home(), ec);
}

} // namespace

void Start()
{
    static bool started = false;
    if (started)
        return;
    started = true;

    // A home of its own, so that nothing the readers write (registry hives,
    // scratch files) reaches the user's installation.
    // In memory when the system offers it: most harnesses write every input
    // to a file, and a disk would slow them down tenfold. The folder is
    // named after the process; folders of processes that ended without
    // removing theirs (a crash, a timeout, a run stopped by a signal) are
    // removed here.
    std::error_code ec;
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                       : std::filesystem::temp_directory_path();
    const std::string prefix = "kavex-fuzz-";
    for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0 || name.size() == prefix.size() ||
            name.find_first_not_of("0123456789", prefix.size()) != std::string::npos)
            continue;
        const pid_t pid = pid_t(std::atol(name.c_str() + prefix.size()));
        if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH)
            std::filesystem::remove_all(entry.path(), ec);
    }
    const std::string tmpl = (base / (prefix + std::to_string(getpid()))).string();
    std::filesystem::remove_all(tmpl, ec);
    std::filesystem::create_directories(tmpl, ec);
    if (ec)
        std::abort();
    Home() = tmpl;
    setenv("KAVEX_HOME", tmpl.c_str(), 1);
    std::filesystem::create_directories(tmpl + "/scratch");
    std::atexit(RemoveHome);

    // No window and no message box, whatever a reader reports.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    // Kept for the whole process and never destroyed: Qt's objects may not
    // outlive their application, and the fuzzer ends the process by exit().
    if (!QCoreApplication::instance())
        new QGuiApplication(argc, argv);
#ifdef KAVEX_FUZZ_DOWNLOADER
    SetMessageBoxesSuppressed(true);
#else
    SilentMode = true;
    // The in-process servers, as the designer's start-up registers them: a
    // silent message goes through the error handler and the silent-error
    // object of the message servers, and readers reach the utilities, the
    // stock manager and the rich-text editor by their class names. Without
    // them any input that reaches a message ends in "Class not registered".
    RegisterMessageServers();
    RegisterUtilitiesServer();
    RegisterStockManagerServer();
    RegisterRichTextEditorServer({});
#endif
}

std::vector<std::string> SplitAtNul(const uint8_t* data, size_t size)
{
    std::vector<std::string> pieces;
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            pieces.push_back(current);
            current.clear();
        } else {
            current.push_back(char(data[i]));
        }
    }
    pieces.push_back(current);
    return pieces;
}

const std::string& ScratchFolder()
{
    static std::string folder;
    if (folder.empty()) {
        Start();
        folder = Home() + "/scratch";
    }
    return folder;
}

std::string ScratchFile(const std::string& name, const uint8_t* data, size_t size)
{
    return ScratchFile(name, std::string_view(reinterpret_cast<const char*>(data), size));
}

std::string ScratchFile(const std::string& name, std::string_view bytes)
{
    const std::string path = ScratchFolder() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return path;
}

std::string ReadWholeFile(const std::string& path)
{
    std::string bytes;
    return ::ReadWholeFile(path, &bytes) ? bytes : std::string();
}

uint8_t TInput::Byte()
{
    if (size_ == 0)
        return 0;
    const uint8_t b = *data_;
    ++data_;
    --size_;
    return b;
}

} // namespace fuzz
