/*
 * Gives tests their home folder, whole-file reading and writing, and a way to run shell commands
 * or this very executable again. Home reads KAVEX_HOME, which has to be set first, and HomePath
 * builds on it. Run is the base for starting processes, RunSelfInChild included; file helpers
 * throw on failure, while Run reports it through its result.
 */
#include "tests/support/TestHome.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace testsupport {

std::string Home()
{
    const char* h = std::getenv("KAVEX_HOME");
    if (!h || !*h)
        throw std::runtime_error("KAVEX_HOME is not set");
    return h;
}

std::string HomePath(const std::string& relative)
{
    fs::path p = fs::path(Home()) / relative;
    fs::create_directories(p.parent_path());
    return p.string();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    fs::path p(path);
    if (p.has_parent_path())
        fs::create_directories(p.parent_path());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
    // One check covers both a failed open and a failed write, since either leaves the stream in a
    // failed state.
    if (!f)
        throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    if (!f)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Gives -1 when the shell cannot be started or is ended by a signal. The appended 2>&1 binds to
// the last command of a list or pipeline only.
int Run(const std::string& command, std::string* out)
{
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p)
        return -1;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        text.append(buf, n);
    int status = pclose(p);
    if (out)
        *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void InstallDefinitionFiles(const std::string& folder, const std::string& resourcesFolder)
{
    fs::create_directories(folder);
    for (const char* name : {"PICTURES.DEF", "EURO.DEF", "FORMATS.DEF", "APPI.DEF", "export.def", "DEFVER.DV",
                             "codepages.ini", "VRXConfig.cfg", "LUMO.INI"})
        fs::copy_file(fs::path(resourcesFolder) / name, fs::path(folder) / name, fs::copy_options::overwrite_existing);
}

void SetLabelTextKeys(std::string& text, const std::vector<std::pair<std::string, std::string>>& keys)
{
    for (const auto& [key, value] : keys) {
        // Dots in the key are escaped to match literally. The group holds the newline before the
        // key, which $1 puts back.
        const std::regex line("(^|\n)" + std::regex_replace(key, std::regex("\\."), "\\.") + "=[^\n]*");
        EXPECT_TRUE(std::regex_search(text, line)) << key;
        text = std::regex_replace(text, line, "$1" + key + "=" + value, std::regex_constants::format_first_only);
    }
}

} // namespace testsupport

bool testsupport::RunSelfInChild(const std::string& filter, const std::string& environment,
                                 const std::string& wrapper, std::string* out)
{
    std::error_code ec;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    if (ec)
        return false;
    std::string output;
    const int status = Run("env " + environment + " " + wrapper + " '" + self + "' --gtest_also_run_disabled_tests --gtest_filter='" + filter + "'",
                           &output);
    if (out)
        *out = output;
    // Status 0 is not enough, because gtest also ends with 0 when the filter matches nothing or
    // the test skips. The filter must therefore select exactly one test.
    return status == 0 && output.find("[  PASSED  ] 1 test") != std::string::npos &&
           output.find("[  SKIPPED ]") == std::string::npos;
}
