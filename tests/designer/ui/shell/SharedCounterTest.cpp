// Several designers printing one counter at the same time, as users run
// them: `Design -x` processes started together on a label whose serial
// number keeps its last value for the next job (in the label's state file
// beside it). Every serial is printed once: a job holds the kept value from
// the moment it takes it in until it has written it back, and the next job
// on that state file goes on from there.
#include "tests/support/DeepFolder.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace shared_counter_test {

namespace {

namespace fs = std::filesystem;
using testsupport::Home;
using testsupport::HomePath;
using testsupport::ReadFile;
using testsupport::WriteFile;

std::string Design()
{
    return fs::canonical("/proc/self/exe").parent_path().string() + "/Design";
}

void SetKey(std::string& text, const std::string& key, const std::string& value)
{
    const size_t at = text.find("\n" + key + "=");
    ASSERT_NE(at, std::string::npos) << key;
    const size_t end = text.find('\n', at + 1);
    text.replace(at + 1, end - at - 1, key + "=" + value + (text[end - 1] == '\r' ? "\r" : ""));
}

// A label whose serial number starts at 000001, counts up by one with
// every label, is printed without being asked for, and keeps its last
// value for the next job. A long label (297 mm) takes the printer longer.
std::string SerialLabel(bool longLabel = false)
{
    std::string text = ReadFile(std::string(KAVEX_TEST_DATA) + "/labels/records/counter.lbt");
    if (longLabel)
        for (const char* key : {"labelset5", "labelset7", "labelset19"})
            SetKey(text, key, "29700");
    if (longLabel)
        for (const char* key : {"labelset22", "labelset28"})
            SetKey(text, key, "297");
    SetKey(text, "promptv26.StepInt", "1");
    SetKey(text, "promptv33.Count", "1");
    SetKey(text, "promptv48.DefaultValue", "\"000001\"");
    SetKey(text, "promptvS19_5.DefaultValue", "\"000001\"");
    SetKey(text, "promptv49.DefaultType", "2");
    SetKey(text, "promptv50.DynamicValue", "1");
    return text;
}

// A `Design -x` process on a command file, its output in a file of its own.
class TDesignJob {
public:
    TDesignJob(const std::string& job, const std::string& output)
    {
        const std::string program = Design();
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "KAVEX_HOME=", 11) != 0 && std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0)
                env.push_back(*e);
        env.push_back("KAVEX_HOME=" + Home());
        env.push_back("QT_QPA_PLATFORM=offscreen");
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string home = Home();
        pid_ = fork();
        if (pid_ == 0) {
            const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                dup2(fd, 1);
                dup2(fd, 2);
            }
            if (chdir(home.c_str()) != 0)
                _exit(126);
            execle(program.c_str(), program.c_str(), "-x", job.c_str(), static_cast<char*>(nullptr), envp.data());
            _exit(127);
        }
    }
    ~TDesignJob()
    {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    pid_t Pid() const { return pid_; }
    bool Running()
    {
        if (ended_)
            return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            ended_ = true;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return !ended_;
    }
    // The exit status (128 + the signal for a killed process); -1 when it
    // did not end within two minutes (it is then killed).
    int Wait()
    {
        for (int i = 0; i < 6000 && Running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (Running()) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            ended_ = true;
            return -1;
        }
        return status_;
    }

private:
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = -1;
};

// The texts the virtual printer printed, from its print file's text lines
// (drawn texts and texts in the printer's own fonts).
std::vector<std::string> PrintedSerials(const std::string& printFile)
{
    std::vector<std::string> serials;
    std::istringstream lines(ReadFile(printFile));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("TEXT ", 0) != 0 && line.find(" TEXT ") == std::string::npos)
            continue;
        const size_t close = line.rfind('"');
        const size_t open = close == std::string::npos || close == 0 ? std::string::npos : line.rfind('"', close - 1);
        if (open != std::string::npos)
            serials.push_back(line.substr(open + 1, close - open - 1));
    }
    return serials;
}

std::string Serial(int n)
{
    char text[16];
    std::snprintf(text, sizeof text, "%06d", n);
    return text;
}

// A command file that prints count labels of label into output (count
// UNLIMITED: until the process is stopped).
std::string WriteJob(const std::string& folder, const std::string& name, const std::string& label,
                     const std::string& output, const std::string& count)
{
    const std::string job = folder + "/" + name + ".job";
    WriteFile(job, "LABEL \"" + label + "\"\r\nPORT \"" + output + "\"\r\nPRINT " + count + "\r\n");
    return job;
}

// Every serial printed by the jobs, in one list.
std::vector<std::string> AllPrinted(const std::vector<std::string>& printFiles)
{
    std::vector<std::string> all;
    for (const std::string& file : printFiles) {
        const std::vector<std::string> serials = PrintedSerials(file);
        all.insert(all.end(), serials.begin(), serials.end());
    }
    return all;
}

void ExpectSerialsOnceFrom(std::vector<std::string> printed, int first, int count)
{
    std::sort(printed.begin(), printed.end());
    std::vector<std::string> expected;
    for (int n = first; n < first + count; ++n)
        expected.push_back(Serial(n));
    EXPECT_EQ(printed, expected);
}

std::vector<std::string> LockFilesIn(const std::string& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find(".lock") != std::string::npos)
            found.push_back(entry.path().filename().string());
    return found;
}

} // namespace

// Eight jobs at once, on one label or on two labels that share their state
// file (its name is the label file's without the extension: serial.lbt and
// serial.LBT, two text labels, both keep serial.dvv, as a label file and its
// text form do): together they print every serial from the first on
// exactly once, the state file then holds the next one, and no lock file is
// left in the folder.
TEST(SharedCounter, JobsAtOnceOnOneCounterPrintEverySerialOnce)
{
    const struct {
        const char* what;
        std::vector<const char*> labels; // the label of each job, in turn
    } cases[] = {
        {"one label", {"serial.lbt"}},
        {"two labels sharing serial.dvv", {"serial.lbt", "serial.LBT"}},
    };
    constexpr int jobs = 8, count = 10;
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = HomePath("serials/round" + std::to_string(++round));
        fs::create_directories(folder);
        for (const char* name : c.labels)
            WriteFile(folder + "/" + name, SerialLabel());
        std::vector<std::string> outputs;
        std::vector<std::unique_ptr<TDesignJob>> running;
        for (int i = 0; i < jobs; ++i) {
            const std::string label = folder + "/" + c.labels[size_t(i) % c.labels.size()];
            outputs.push_back(folder + "/out" + std::to_string(i) + ".prn");
            const std::string job =
                WriteJob(folder, "job" + std::to_string(i), label, outputs.back(), std::to_string(count));
            running.push_back(std::make_unique<TDesignJob>(job, folder + "/job" + std::to_string(i) + ".txt"));
        }
        for (int i = 0; i < jobs; ++i)
            EXPECT_EQ(running[size_t(i)]->Wait(), 0) << ReadFile(folder + "/job" + std::to_string(i) + ".txt");
        for (const std::string& output : outputs)
            EXPECT_EQ(PrintedSerials(output).size(), size_t(count)) << output;
        ExpectSerialsOnceFrom(AllPrinted(outputs), 1, jobs * count);
        EXPECT_NE(ReadFile(folder + "/serial.dvv").find("Serial\t" + Serial(jobs * count + 1) + "\t"),
                  std::string::npos)
            << ReadFile(folder + "/serial.dvv");
        EXPECT_EQ(LockFilesIn(folder), std::vector<std::string>{});
    }
}

// A job killed (SIGKILL) in the middle of its print (of many labels) while
// two more jobs wait for the counter: the killed job printed nothing (its
// output never takes its name) and kept nothing, so the two go on from the
// kept value, each serial once, and the lock file the killed job held is
// gone afterwards.
TEST(SharedCounter, AJobKilledMidwayLeavesTheCounterToTheNextJobs)
{
    const std::string folder = HomePath("serials/killed");
    fs::create_directories(folder);
    const std::string label = folder + "/serial.lbt";
    WriteFile(label, SerialLabel(true));
    // A first job keeps 000011 as the next serial.
    TDesignJob first(WriteJob(folder, "first", label, folder + "/first.prn", "10"), folder + "/first.txt");
    ASSERT_EQ(first.Wait(), 0) << ReadFile(folder + "/first.txt");

    TDesignJob killed(WriteJob(folder, "killed", label, folder + "/killed.prn", "9999"), folder + "/killed.txt");
    // Midway: it has finished pages.
    bool midway = false;
    for (int i = 0; i < 3000 && !midway && killed.Running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        int pages = 0;
        for (const auto& entry : fs::directory_iterator(folder))
            pages += entry.path().filename().string().rfind("killed-", 0) == 0 ? 1 : 0;
        midway = pages >= 3;
    }
    ASSERT_TRUE(midway) << ReadFile(folder + "/killed.txt");
    TDesignJob a(WriteJob(folder, "a", label, folder + "/a.prn", "10"), folder + "/a.txt");
    TDesignJob b(WriteJob(folder, "b", label, folder + "/b.prn", "10"), folder + "/b.txt");
    // They wait for the counter (alone, each would be done by now).
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    EXPECT_TRUE(a.Running());
    EXPECT_TRUE(b.Running());
    EXPECT_TRUE(fs::exists(folder + "/serial.dvv.lock"));
    ASSERT_TRUE(killed.Running());
    ASSERT_EQ(kill(killed.Pid(), SIGKILL), 0);
    EXPECT_EQ(killed.Wait(), 128 + SIGKILL);

    EXPECT_EQ(a.Wait(), 0) << ReadFile(folder + "/a.txt");
    EXPECT_EQ(b.Wait(), 0) << ReadFile(folder + "/b.txt");
    EXPECT_FALSE(fs::exists(folder + "/killed.prn"));
    ExpectSerialsOnceFrom(AllPrinted({folder + "/first.prn", folder + "/a.prn", folder + "/b.prn"}), 1, 30);
    EXPECT_NE(ReadFile(folder + "/serial.dvv").find("Serial\t000031\t"), std::string::npos)
        << ReadFile(folder + "/serial.dvv");
    EXPECT_EQ(LockFilesIn(folder), std::vector<std::string>{});
}

// Labels whose state file's lock and temporary names do not fit as such:
// one so deep in the folders that they pass the path limit of 4,095 bytes
// (the label's own path is 4,093 bytes), one whose name is as long as a name
// may be (255 bytes, as is its state file's). Three jobs at once still take
// turns on the counter and print every serial once, the state file then
// holds the next one, and the folder holds nothing else.
TEST(SharedCounter, LabelsNearTheNameLimitsKeepTheirCounterAndTheirLock)
{
    const struct {
        const char* what;
        size_t folderLength;
        std::string stem;   // the label's name without ".lbt"
    } cases[] = {
        {"a path of 4,093 bytes", 4086, "s"},
        {"a name of 255 bytes", 3800, std::string(251, 's')},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = testsupport::DeepFolder("serials/deep" + std::to_string(++round), c.folderLength);
        const std::string label = folder + "/" + c.stem + ".lbt";
        WriteFile(label, SerialLabel());
        const std::string work = HomePath("serials/deepjobs" + std::to_string(round));
        constexpr int jobs = 3, count = 10;
        std::vector<std::string> outputs;
        std::vector<std::unique_ptr<TDesignJob>> running;
        for (int i = 0; i < jobs; ++i) {
            outputs.push_back(work + "/out" + std::to_string(i) + ".prn");
            const std::string job =
                WriteJob(work, "job" + std::to_string(i), label, outputs.back(), std::to_string(count));
            running.push_back(std::make_unique<TDesignJob>(job, work + "/job" + std::to_string(i) + ".txt"));
        }
        for (int i = 0; i < jobs; ++i)
            EXPECT_EQ(running[size_t(i)]->Wait(), 0) << ReadFile(work + "/job" + std::to_string(i) + ".txt");
        ExpectSerialsOnceFrom(AllPrinted(outputs), 1, jobs * count);
        EXPECT_NE(ReadFile(folder + "/" + c.stem + ".dvv").find("Serial\t" + Serial(jobs * count + 1) + "\t"),
                  std::string::npos);
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(folder))
            left.push_back(entry.path().filename().string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{c.stem + ".dvv", c.stem + ".lbt"}));
    }
}

// A counter job whose lock cannot be taken in a folder where its state file
// can be written (the lock file's place is taken by a folder) prints
// nothing and stops with status 3, naming the lock file and the reason: run
// unlocked, it would print what a job beside it prints.
TEST(SharedCounter, AJobWithoutItsLockInAWritableFolderStopsBeforePrinting)
{
    const std::string folder = HomePath("serials/blocked");
    fs::create_directories(folder + "/serial.dvv.lock");
    const std::string label = folder + "/serial.lbt";
    WriteFile(label, SerialLabel());
    TDesignJob job(WriteJob(folder, "job", label, folder + "/out.prn", "10"), folder + "/job.txt");
    EXPECT_EQ(job.Wait(), 3);
    const std::string said = ReadFile(folder + "/job.txt");
    EXPECT_NE(said.find("stopped at \"PRINT 10\""), std::string::npos) << said;
    EXPECT_NE(said.find("The lock file of the label's kept counter values cannot be made"), std::string::npos) << said;
    EXPECT_NE(said.find(folder + "/serial.dvv.lock: Is a directory"), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(folder + "/out.prn"));
    EXPECT_FALSE(fs::exists(folder + "/serial.dvv"));
}

}  // namespace shared_counter_test
