// What a command-line run costs as a whole process, from its start to its
// end (shut-down included): the designer started with -x on a command file
// that prints the sample label once to the PDF printer, on one that prints
// it 10,000 times (a whole production job, start and end included), on an
// empty command file, and beside them the start of a bare Qt Widgets program
// (bare_qt_start), the least a Qt program's start can cost here. Each
// iteration starts one process and waits for it (offscreen platform, its
// own KAVEX_HOME made on the first start, so the runs measured are later
// starts); the time is wall time.
//
//   build/bin/command_line_benchmark
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

const std::string Programs = KAVEX_BINARY_DIR "/bin/";

std::string Folder()
{
    static std::string folder;
    if (folder.empty()) {
        char pattern[] = "/tmp/kavex-command-bench-XXXXXX";
        folder = mkdtemp(pattern);
        setenv("KAVEX_HOME", (folder + "/home").c_str(), 1);
        setenv("XDG_DATA_HOME", (folder + "/xdg-data").c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        std::filesystem::create_directory(folder + "/runtime");
        std::filesystem::permissions(folder + "/runtime", std::filesystem::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", (folder + "/runtime").c_str(), 1);
        std::ofstream(folder + "/empty.job");
        std::ofstream(folder + "/one.job") << "LABEL \"" KAVEX_SOURCE_DIR "/resources/samples/Sample.lbl\"\n"
                                           << "PRINTER \"Kavex PDF Printer\"\n"
                                           << "PORT \"" << folder << "/one.pdf\"\n"
                                           << "PRINT 1\n";
        std::ofstream(folder + "/many.job") << "LABEL \"" KAVEX_SOURCE_DIR "/resources/samples/Sample.lbl\"\n"
                                            << "PRINTER \"Kavex PDF Printer\"\n"
                                            << "PORT \"" << folder << "/many.pdf\"\n"
                                            << "PRINT 10000\n";
    }
    return folder;
}

// Runs the program with its arguments and waits for it; its exit status.
int Run(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Time(benchmark::State& state, const std::vector<std::string>& arguments)
{
    // The first start makes the fresh installation (printers, settings).
    if (Run(arguments) != 0) {
        state.SkipWithError("the program failed");
        return;
    }
    for (auto _ : state)
        if (Run(arguments) != 0) {
            state.SkipWithError("the program failed");
            return;
        }
}

void OneLabelPdf(benchmark::State& state)
{
    Time(state, {Programs + "Design", "-x", Folder() + "/one.job"});
}
void TenThousandLabelsPdf(benchmark::State& state)
{
    Time(state, {Programs + "Design", "-x", Folder() + "/many.job"});
}
void EmptyCommandFile(benchmark::State& state)
{
    Time(state, {Programs + "Design", "-x", Folder() + "/empty.job"});
}
void BareQtStart(benchmark::State& state)
{
    Folder();
    Time(state, {Programs + "bare_qt_start"});
}

} // namespace

BENCHMARK(OneLabelPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);
BENCHMARK(TenThousandLabelsPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(EmptyCommandFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);
BENCHMARK(BareQtStart)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

BENCHMARK_MAIN();
