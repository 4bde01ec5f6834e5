// Printing as a user does it, through the Design executable and a command
// file: the same roll and sheet labels printed to the PDF printer and to CUPS
// queues (a private cupsd, tests/support/PrivateCups.h) by each road that binds
// a label to a printer come out on pages of the label's paper with barcodes
// that read; and every failure of a job's output stops the command file with
// status 3, a message naming the cause and the file or queue, and leaves no
// half file.
#include "tests/support/DeepFolder.h"
#include "tests/support/PrivateCups.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace print_output_test {

namespace {

namespace fs = std::filesystem;
using testsupport::Home;
using testsupport::HomePath;
using testsupport::ReadFile;
using testsupport::Run;
using testsupport::WriteFile;

std::string BinFolder()
{
    return fs::canonical("/proc/self/exe").parent_path().string();
}

struct TDesignRun {
    int Status = -1;
    std::string Output;   // the error output (and standard output)
    std::string Log;      // what the run log gained
};

// Runs Design -log -x on a command file; wrapper starts it when given (a
// shell command line ending where Design's own starts).
TDesignRun RunJob(const std::string& lines, const std::string& wrapper = {})
{
    const std::string job = HomePath("work/run.job");
    WriteFile(job, lines);
    const std::string logFile = BinFolder() + "/LUMORUN.LOG";
    const std::uintmax_t before = fs::exists(logFile) ? fs::file_size(logFile) : 0;
    TDesignRun run;
    run.Status = Run("cd '" + Home() + "' && KAVEX_HOME='" + Home() + "' QT_QPA_PLATFORM=offscreen " + wrapper +
                         " timeout 120 '" + BinFolder() + "/Design' -log -x '" + job + "'",
                     &run.Output);
    if (fs::exists(logFile)) {
        const std::string all = ReadFile(logFile);
        run.Log = all.substr(std::min<size_t>(before, all.size()));
    }
    return run;
}

// The test labels: a 70 x 40 mm roll label (one label a page) and an A4
// sheet of 3 x 7 such labels, each with a Code 128 barcode, bound in their
// file to the printer named.
const char* const kBarcode = "KX70401234";

std::string MakeLabel(const std::string& name, bool sheet, const std::string& printer)
{
    std::string text = ReadFile(std::string(KAVEX_TEST_DATA) + "/labels/records/barcode.lbt");
    std::vector<std::pair<std::string, std::string>> keys = {
        {"label6", "\"" + printer + "\""},  {"barcode19.Kind", "24"},
        {"barcode20.KindName", "\"Code 128\""}, {"barcode16", std::string("\"") + kBarcode + "\""},
        {"barcodeS19_1", std::string("\"") + kBarcode + "\""},
        {"labelset6", "7000"}, {"labelset7", "4000"}, {"labelset21", "70"}, {"labelset22", "40"}};
    if (sheet)
        keys.insert(keys.end(), {{"labelset4", "21000"}, {"labelset5", "29700"}, {"labelset10", "3"},
                                 {"labelset11", "7"}, {"labelset17", "9"}, {"labelset18", "21000"},
                                 {"labelset19", "29700"}, {"labelset27", "210"}, {"labelset28", "297"}});
    else
        keys.insert(keys.end(), {{"labelset4", "7000"}, {"labelset5", "4000"}, {"labelset18", "7000"},
                                 {"labelset19", "4000"}, {"labelset27", "70"}, {"labelset28", "40"}});
    testsupport::SetLabelTextKeys(text, keys);
    const std::string path = HomePath("labels/" + name + ".lbt");
    WriteFile(path, text);
    return path;
}

// ---------------------------------------------------------------- the roads

// A road binds a label to a printer and prints it: the command file's lines
// for a label bound to the virtual printer in its file (kept) or to the
// target printer (bound), printing `count` labels into `output` (empty: the
// printer's own output).
struct TRoad {
    const char* Name;
    std::string (*Lines)(const std::string& kept, const std::string& bound, const std::string& printer);
};

const TRoad kRoads[] = {
    {"the label file names the printer",
     [](const std::string&, const std::string& bound, const std::string&) {
         return "LABEL \"" + bound + "\"\r\n";
     }},
    {"PRINTER",
     [](const std::string& kept, const std::string&, const std::string& printer) {
         return "LABEL \"" + kept + "\"\r\nPRINTER \"" + printer + "\"\r\n";
     }},
    {"LABEL with the printer",
     [](const std::string& kept, const std::string&, const std::string& printer) {
         return "LABEL \"" + kept + "\",\"" + printer + "\"\r\n";
     }},
};

// Where a printer's job can be read: the PDF printer's file, or the job file
// of a CUPS queue.
struct TTarget {
    const char* Printer;
    int QueueDpi;   // -1 the PDF printer, 0 a queue without a driver, else a label queue's resolution
};

const TTarget kTargets[] = {{"Kavex PDF Printer", -1}, {"raw", 0}, {"label600", 600}};

struct TPaper {
    const char* Name;
    bool Sheet;
    int Count;       // labels printed
    int Pages;       // pages they make
    int WidthPt, HeightPt;
};

const TPaper kPapers[] = {{"roll", false, 2, 2, 198, 113}, {"sheet", true, 4, 1, 595, 842}};

TEST(PrintOutputRoads, EveryRoadPrintsOnTheLabelsPaperWithReadableBarcodes)
{
    testsupport::PrivateCups cups;
    const bool haveCups = cups.Start();
    if (haveCups) {
        ASSERT_TRUE(cups.AddQueue("raw"));   // prints at 300 dots per inch
        ASSERT_TRUE(cups.AddLabelQueue("label600", 600));
    } else {
        std::printf("[   NOTE   ] CUPS queues left out: %s\n", cups.SkipReason().c_str());
    }
    ASSERT_TRUE(testsupport::HasBarcodeTools()) << "pdftoppm and zbarimg are needed";
    for (const TPaper& paper : kPapers) {
        const std::string kept = MakeLabel(std::string(paper.Name) + "-kept", paper.Sheet, "Kavex Virtual Printer");
        for (const TTarget& target : kTargets) {
            if (target.QueueDpi >= 0 && !haveCups)
                continue;
            const std::string bound =
                MakeLabel(std::string(paper.Name) + "-" + target.Printer, paper.Sheet, target.Printer);
            for (const TRoad& road : kRoads) {
                SCOPED_TRACE(std::string(paper.Name) + " label, " + target.Printer + ", " + road.Name);
                std::string lines = road.Lines(kept, bound, target.Printer);
                const std::string pdf = HomePath("out/job.pdf");
                fs::remove(pdf);
                if (target.QueueDpi < 0)
                    lines += "PORT \"" + pdf + "\"\r\n";
                const size_t jobsBefore = haveCups ? cups.JobFiles(target.Printer, 0, 0).size() : 0;
                const TDesignRun run = RunJob(lines + "PRINT " + std::to_string(paper.Count) + "\r\n");
                ASSERT_EQ(run.Status, 0) << run.Output;
                std::string printed = pdf;
                if (target.QueueDpi >= 0) {
                    const auto jobs = cups.JobFiles(target.Printer, jobsBefore + 1);
                    ASSERT_EQ(jobs.size(), jobsBefore + 1) << cups.ErrorLog();
                    printed = jobs.back();
                }
                testsupport::PdfFacts facts;
                ASSERT_TRUE(testsupport::ReadPdfFacts(printed, facts)) << printed;
                EXPECT_EQ(facts.Pages, paper.Pages);
                for (const std::string& size : facts.PageSizes)
                    EXPECT_EQ(size, std::to_string(paper.WidthPt) + " x " + std::to_string(paper.HeightPt));
                for (int dpi : {300, 600}) {
                    // The first label of the page (its top left corner).
                    const auto codes = testsupport::ReadPdfBarcodes(printed, 1, dpi, 198, 113);
                    EXPECT_FALSE(codes.empty()) << "none read at " << dpi << " dpi";
                    for (const std::string& code : codes)
                        EXPECT_EQ(code, std::string("CODE-128:") + kBarcode);
                }
            }
        }
    }
}

// ---------------------------------------------------------------- a queue's papers and settings

std::string QueueFixture(const char* name)
{
    return std::string(KAVEX_TEST_DATA) + "/cups/" + name;
}

// A thermal printer's queue that has no paper of the label's size and takes
// no custom sizes prints the label on its own paper (its default, 1.125 x
// 3.5 inches), fitted to it, and the run log says so: the job never asks
// for a size that the queue would put on its default paper scaled down.
TEST(PrintOutputRoads, AQueueWithoutTheLabelsSizePrintsItsOwnPaperAndSaysSo)
{
    testsupport::PrivateCups cups;
    if (!cups.Start())
        GTEST_SKIP() << cups.SkipReason();
    ASSERT_TRUE(cups.AddQueue("thermal", QueueFixture("thermal-roll.ppd")));
    const std::string label = MakeLabel("roll-thermal", false, "thermal");
    const TDesignRun run = RunJob("LABEL \"" + label + "\"\r\nPRINT 1\r\n");
    ASSERT_EQ(run.Status, 0) << run.Output;
    const auto jobs = cups.JobFiles("thermal");
    ASSERT_EQ(jobs.size(), 1u) << cups.ErrorLog();
    testsupport::PdfFacts facts;
    ASSERT_TRUE(testsupport::ReadPdfFacts(jobs[0], facts)) << jobs[0];
    EXPECT_EQ(facts.PageSizes, std::vector<std::string>{"81 x 252"});
    EXPECT_EQ(cups.JobOptions(jobs[0]).find("custom_70x40mm"), std::string::npos) << cups.JobOptions(jobs[0]);
    EXPECT_NE(run.Log.find("printer thermal has no paper of 70.0 x 40.0 mm: the label is fitted to its paper of "
                           "28.5 x 88.9 mm"),
              std::string::npos)
        << run.Log;
}

// SETPRINTPARAM on a CUPS queue: the darkness and speed go with the job as
// the options of the queue's driver that are its darkness and speed; a
// value that is none of the option's choices, or a setting the queue does
// not have, stops the file with the message and what the queue offers.
TEST(QueueSettings, SetPrintParamGoesWithTheJobAsTheQueuesOwnOption)
{
    testsupport::PrivateCups cups;
    if (!cups.Start())
        GTEST_SKIP() << cups.SkipReason();
    ASSERT_TRUE(cups.AddQueue("zpl", QueueFixture("zpl-custom.ppd")));
    ASSERT_TRUE(cups.AddQueue("thermal", QueueFixture("thermal-roll.ppd")));
    const struct {
        const char* queue;
        const char* lines;
        int status;
        std::vector<std::string> told;   // in the job's options, or on the error output when stopped
    } cases[] = {
        {"zpl", "SETPRINTPARAM PRINTDARKNESS=10\r\nSETPRINTPARAM printspeed=4\r\n", 0,
         {"Darkness=10", "zePrintRate=4"}},
        {"thermal", "SETPRINTPARAM PRINTDARKNESS=Dark\r\n", 0, {"cupsDarkness=Dark"}},
        {"thermal", "SETPRINTPARAM PRINTDARKNESS=10\r\n", 3,
         {"(message 1359", "of the print queue \"thermal\" (Darkness) is one of: Light, Medium, Normal, Dark."}},
        {"thermal", "SETPRINTPARAM PRINTSPEED=3\r\n", 3,
         {"(message 1358", "The print queue \"thermal\" has no print speed setting."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.queue) + ": " + c.lines);
        const std::string label = MakeLabel(std::string("roll-") + c.queue, false, c.queue);
        const size_t before = cups.JobFiles(c.queue, 0, 0).size();
        const TDesignRun run = RunJob("LABEL \"" + label + "\"\r\n" + c.lines + "PRINT 1\r\n");
        EXPECT_EQ(run.Status, c.status) << run.Output;
        if (c.status != 0) {
            for (const std::string& text : c.told) {
                EXPECT_NE(run.Output.find(text), std::string::npos) << run.Output;
                EXPECT_NE(run.Log.find(text.substr(1)), std::string::npos) << run.Log;
            }
            EXPECT_EQ(cups.JobFiles(c.queue, 0, 300).size(), before);
            continue;
        }
        const auto jobs = cups.JobFiles(c.queue, before + 1);
        ASSERT_EQ(jobs.size(), before + 1) << cups.ErrorLog();
        for (const std::string& option : c.told)
            EXPECT_NE(cups.JobOptions(jobs.back()).find(option), std::string::npos) << cups.JobOptions(jobs.back());
    }
}

// ---------------------------------------------------------------- failures

// The stop of a failed PRINT: status 3, message 32742 with the reason, on
// the error output and in the run log.
void ExpectStopped(const TDesignRun& run, const std::string& named, const std::string& cause)
{
    EXPECT_EQ(run.Status, 3) << run.Output;
    const std::string stop = "stopped at \"PRINT";
    EXPECT_NE(run.Output.find(stop), std::string::npos) << run.Output;
    EXPECT_NE(run.Output.find("(message 32742"), std::string::npos) << run.Output;
    for (const std::string* text : {&run.Output, &run.Log}) {
        EXPECT_NE(text->find(named), std::string::npos) << "not named: " << named << "\n" << *text;
        EXPECT_NE(text->find(cause), std::string::npos) << "no cause: " << cause << "\n" << *text;
    }
}

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        names.push_back(e.path().filename().string());
    return names;
}

TEST(PrintFailures, AQueueThatRejectsJobsStopsTheJob)
{
    testsupport::PrivateCups cups;
    if (!cups.Start())
        GTEST_SKIP() << cups.SkipReason();
    ASSERT_TRUE(cups.AddLabelQueue("closed", 300));
    ASSERT_TRUE(cups.RejectJobs("closed"));
    const std::string label = MakeLabel("roll", false, "closed");
    const TDesignRun run = RunJob("LABEL \"" + label + "\"\r\nPRINT 3\r\n");
    ExpectStopped(run, "\"closed\"", "is not accepting jobs");
    EXPECT_TRUE(cups.JobFiles("closed", 1, 300).empty());
}

// The virtual printer's and the PDF printer's output where it cannot be
// written: a folder that is read-only (for root, whom file modes do not stop,
// a read-only mount of it in a mount namespace of its own) and a folder
// whose place is taken by a file.
TEST(PrintFailures, OutputThatCannotBeWrittenStopsTheJobAndLeavesNothing)
{
    const std::string kept = MakeLabel("roll", false, "Kavex Virtual Printer");
    const std::string folder = HomePath("locked/x");
    fs::remove(folder);
    std::string locked = fs::path(folder).parent_path().string();
    WriteFile(HomePath("plain"), "a file where a folder should be");
    std::string readOnly;   // the wrapper that makes `locked` read-only
    if (geteuid() != 0) {
        fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    } else if (testsupport::Run("unshare --mount true") == 0) {
        readOnly = "unshare --mount sh -c 'mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" \"$0\" && "
                   "exec \"$@\"' '" + locked + "' env";
    } else {
        std::printf("[   NOTE   ] read-only folder left out: running as root without mount namespaces\n");
        locked.clear();
    }
    const struct {
        const char* printer;
        const char* file;
        bool readOnlyFolder;
    } cases[] = {
        {"Kavex Virtual Printer", "out.prn", true},
        {"Kavex PDF Printer", "out.pdf", true},
        {"Kavex Virtual Printer", "out.prn", false},
        {"Kavex PDF Printer", "out.pdf", false},
    };
    for (const auto& c : cases) {
        if (c.readOnlyFolder && locked.empty())
            continue;
        SCOPED_TRACE(std::string(c.printer) + (c.readOnlyFolder ? " into a read-only folder" : " under a file"));
        const std::string target = (c.readOnlyFolder ? locked : Home() + "/plain") + "/" + c.file;
        const TDesignRun run =
            RunJob("LABEL \"" + kept + "\",\"" + c.printer + "\"\r\nPORT \"" + target + "\"\r\nPRINT 3\r\n",
                   c.readOnlyFolder ? readOnly : std::string());
        // A folder without write rights, or on a read-only mount for root.
        const char* cause = !c.readOnlyFolder ? "Not a directory"
                            : geteuid() != 0  ? "Permission denied"
                                              : "Read-only file system";
        ExpectStopped(run, target, cause);
        if (c.readOnlyFolder)
            EXPECT_TRUE(FilesIn(locked).empty());
    }
    if (geteuid() != 0 && !locked.empty())
        fs::permissions(locked, fs::perms::owner_all);
}

// A disk that fills during a 2,000-label job on the virtual printer (a small
// file system of the test's own, mounted in a namespace of its own): the job
// stops with the print file's name and the cause, and the folder holds none
// of its files.
TEST(PrintFailures, AFullDiskStopsALongJobAndLeavesNothing)
{
    const std::string folder = HomePath("full/x");
    fs::remove(folder);
    const std::string full = fs::path(folder).parent_path().string();
    const std::string mountAs = geteuid() == 0 ? "unshare --mount" : "unshare --user --map-root-user --mount";
    if (testsupport::Run(mountAs + " sh -c 'mount -t tmpfs -o size=256k tmpfs \"" + full + "\"'") != 0)
        GTEST_SKIP() << "no small file system can be mounted here (" << mountAs << " and mount -t tmpfs are needed)";
    const std::string kept = MakeLabel("roll", false, "Kavex Virtual Printer");
    const std::string target = full + "/out.prn";
    // Design runs on the small file system; the listing after it shows what
    // was left there before the mount goes away.
    const std::string wrapper =
        mountAs + " sh -c 'mount -t tmpfs -o size=256k tmpfs \"$0\" && \"$@\"; status=$?; echo \"left: [$(ls -A \"$0\" | tr \"\\n\" \" \")]\"; "
                  "exit $status' '" + full + "' env";
    const TDesignRun run = RunJob("LABEL \"" + kept + "\"\r\nPORT \"" + target + "\"\r\nPRINT 2000\r\n", wrapper);
    ExpectStopped(run, target, "No space left on device");
    EXPECT_NE(run.Output.find("left: []"), std::string::npos) << run.Output;
}


// ----------------------------------------------------------- signals

// Design -x on a command file, started as a process of its own with SIGTERM
// and SIGINT handled as a shell starts a program in the foreground.
pid_t StartJob(const std::string& lines)
{
    const std::string job = HomePath("work/run.job");
    WriteFile(job, lines);
    const std::string program = BinFolder() + "/Design";
    const std::string home = Home();
    std::vector<std::string> environment = {"KAVEX_HOME=" + home, "QT_QPA_PLATFORM=offscreen"};
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "KAVEX_HOME=", 11) != 0 && std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0)
            environment.push_back(*e);
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const char* argv[] = {program.c_str(), "-x", job.c_str(), nullptr};
    const pid_t pid = ::fork();
    if (pid == 0) {
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        ::sigaction(SIGTERM, &standard, nullptr);
        ::sigaction(SIGINT, &standard, nullptr);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        if (::chdir(home.c_str()) == 0)
            ::execve(program.c_str(), const_cast<char* const*>(argv), envp.data());
        ::_exit(127);
    }
    return pid;
}

// The wait status of the process, or -1 when it does not end in 60 s (it is
// killed then).
int EndOf(pid_t pid)
{
    for (int i = 0; i < 600; ++i) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
}

// The page pictures of a job on their way in folder: "<picture>.part-...".
std::vector<std::string> PicturesOnTheirWay(const std::string& folder)
{
    std::vector<std::string> found;
    for (const std::string& name : FilesIn(folder))
        if (name.find(".png.part-") != std::string::npos)
            found.push_back(name);
    return found;
}

// Starts a long job of the virtual printer with page pictures into folder,
// target out.prn, and answers it once it has been writing pictures for a
// second; -1 when it wrote none in 30 s.
pid_t StartLongPrint(const std::string& folder)
{
    const std::string kept = MakeLabel("roll", false, "Kavex Virtual Printer");
    const pid_t pid = StartJob("LABEL \"" + kept + "\"\r\nPORT \"" + folder + "/out.prn\"\r\nPRINT 100000\r\n");
    for (int i = 0; i < 300 && PicturesOnTheirWay(folder).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (PicturesOnTheirWay(folder).empty()) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return -1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    return pid;
}

// SIGTERM or SIGINT during a print with page pictures: the job removes its
// temporaries and ends with a status that is not 0; the print file and the
// pictures of an earlier job stay as they were.
TEST(PrintSignals, SigtermAndSigintEndAPrintAndLeaveNoTemporaries)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        const std::string folder = HomePath("signalled");
        fs::remove_all(folder);
        fs::create_directories(folder);
        WriteFile(folder + "/out.prn", "earlier print file");
        WriteFile(folder + "/out-1.png", "earlier picture");
        const pid_t pid = StartLongPrint(folder);
        ASSERT_GT(pid, 0) << "the job wrote no pictures";
        ASSERT_EQ(::kill(pid, signal), 0);
        const int status = EndOf(pid);
        ASSERT_NE(status, -1) << "the job does not end";
        EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(PicturesOnTheirWay(folder).size(), 0u);
        // Nor is the print file's own temporary left beside it.
        std::vector<std::string> left = FilesIn(folder);
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"out-1.png", "out.prn"}));
        EXPECT_EQ(ReadFile(folder + "/out.prn"), "earlier print file");
        EXPECT_EQ(ReadFile(folder + "/out-1.png"), "earlier picture");
    }
}

// A print killed with SIGKILL leaves its pictures on their way; the next
// print into that folder removes them, and leaves the names that are not
// such temporaries and a temporary of a running process.
TEST(PrintSignals, TheNextPrintRemovesWhatAKilledPrintLeft)
{
    const std::string folder = HomePath("killed");
    fs::remove_all(folder);
    fs::create_directories(folder);
    const pid_t pid = StartLongPrint(folder);
    ASSERT_GT(pid, 0) << "the job wrote no pictures";
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    ::waitpid(pid, nullptr, 0);
    ASSERT_FALSE(PicturesOnTheirWay(folder).empty());
    const std::string running = std::to_string(::getppid());
    const std::string dead = std::to_string(pid);
    const char* const kept[] = {"notes.png.part-x", "out-9.png.part-", "out-9.png.part-1"};
    for (const char* name : kept)
        WriteFile(folder + "/" + name, "kept");
    WriteFile(folder + "/out-9.png.part-" + running + "-1", "kept");
    WriteFile(folder + "/out-9.png.part-" + dead + "-1x", "kept");
    const std::string label = HomePath("labels/roll.lbt");
    const TDesignRun run = RunJob("LABEL \"" + label + "\"\r\nPORT \"" + folder + "/out.prn\"\r\nPRINT 1\r\n");
    EXPECT_EQ(run.Status, 0) << run.Output;
    EXPECT_TRUE(fs::exists(folder + "/out-1.png"));
    std::vector<std::string> left = PicturesOnTheirWay(folder);
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected = {"out-9.png.part-" + dead + "-1x", "out-9.png.part-" + running + "-1",
                                         "out-9.png.part-", "out-9.png.part-1", "notes.png.part-x"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
}

// ---------------------------------------------------------------- names as Linux has them

// The barcodes zbarimg reads on a page picture of the virtual printer, named
// within its folder (its whole path may pass what one call takes).
std::vector<std::string> ReadPictureBarcodes(const std::string& folder, const std::string& picture)
{
    std::string out;
    Run("cd '" + folder + "' && zbarimg --quiet '" + picture + "' 2>/dev/null", &out);
    std::vector<std::string> codes;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("CODE-128:", 0) == 0)
            codes.push_back(line);
    return codes;
}

// A PORT target whose path is 4,086 to 4,095 bytes long, the most a path
// holds, in a folder so deep that no temporary name fits beside it: the
// virtual printer's print file and page picture and the PDF printer's file
// are made there, with barcodes that read, and nothing else is left.
TEST(PrintTargets, TargetsNearThePathLimitPrintOnEveryPrinter)
{
    ASSERT_TRUE(testsupport::HasBarcodeTools()) << "pdftoppm and zbarimg are needed";
    const std::string label = MakeLabel("roll", false, "Kavex Virtual Printer");
    const std::string folder = testsupport::DeepFolder("deep", 4080);
    for (const size_t length : {4086u, 4095u}) {
        for (const char* printer : {"Kavex Virtual Printer", "Kavex PDF Printer"}) {
            SCOPED_TRACE(std::string(printer) + ", a target of " + std::to_string(length) + " bytes");
            const bool pdf = std::strstr(printer, "PDF") != nullptr;
            const std::string base(length - folder.size() - 5, 'p');
            const std::string name = base + (pdf ? ".pdf" : ".prn");
            const std::string target = folder + "/" + name;
            ASSERT_EQ(target.size(), length);
            const TDesignRun run = RunJob("LABEL \"" + label + "\",\"" + printer + "\"\r\nPORT \"" + target +
                                          "\"\r\nPRINT 1\r\n");
            EXPECT_EQ(run.Status, 0) << run.Output;
            std::vector<std::string> made = FilesIn(folder);
            std::sort(made.begin(), made.end());
            std::vector<std::string> expected = {name};
            if (!pdf)
                expected.push_back(base + "-1.png");
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(made, expected);
            // The PDF is read from a copy: the reader's own files beside it
            // would pass the limit.
            const std::string copy = HomePath("copy.pdf");
            if (pdf)
                testsupport::Run("cd '" + folder + "' && cp '" + name + "' '" + copy + "'");
            const std::vector<std::string> codes =
                pdf ? testsupport::ReadPdfBarcodes(copy, 1, 300, 198, 113) : ReadPictureBarcodes(folder, base + "-1.png");
            EXPECT_EQ(codes, std::vector<std::string>{std::string("CODE-128:") + kBarcode});
            for (const std::string& file : made)
                testsupport::Run("cd '" + folder + "' && rm -f '" + file + "'");
        }
    }
}

// A backslash is a character of a Linux name: PORT "o\ut.prn" prints to the
// file of that name in the current folder, its picture beside it named from
// it, on every printer, and the files under o/ stay as they were. A name part
// over 255 bytes in LABEL gives the system's reason.
TEST(PrintTargets, ABackslashInAPortNameIsPartOfTheName)
{
    const std::string label = MakeLabel("back\\slash", false, "Kavex Virtual Printer");
    WriteFile(HomePath("o/ut.prn"), "kept print file");
    WriteFile(HomePath("o/ut-1.png"), "kept picture");
    WriteFile(HomePath("o/ut.pdf"), "kept PDF");
    for (const char* printer : {"Kavex Virtual Printer", "Kavex PDF Printer"}) {
        SCOPED_TRACE(printer);
        const bool pdf = std::strstr(printer, "PDF") != nullptr;
        const std::string port = pdf ? "o\\ut.pdf" : "o\\ut.prn";
        const TDesignRun run = RunJob("LABEL \"" + label + "\",\"" + printer + "\"\r\nPORT \"" + port +
                                      "\"\r\nPRINT 1\r\n");
        EXPECT_EQ(run.Status, 0) << run.Output;
        EXPECT_TRUE(fs::is_regular_file(HomePath(port)));
        if (!pdf) {
            EXPECT_NE(ReadFile(HomePath(port)).find("PICTURE \"o\\\\ut-1.png\""), std::string::npos)
                << ReadFile(HomePath(port));
            EXPECT_EQ(ReadPictureBarcodes(Home(), "o\\ut-1.png"),
                      std::vector<std::string>{std::string("CODE-128:") + kBarcode});
        }
    }
    EXPECT_EQ(ReadFile(HomePath("o/ut.prn")), "kept print file");
    EXPECT_EQ(ReadFile(HomePath("o/ut-1.png")), "kept picture");
    EXPECT_EQ(ReadFile(HomePath("o/ut.pdf")), "kept PDF");
    std::vector<std::string> under = FilesIn(HomePath("o"));
    std::sort(under.begin(), under.end());
    EXPECT_EQ(under, (std::vector<std::string>{"ut-1.png", "ut.pdf", "ut.prn"}));

    const std::string tooLong = HomePath("labels") + "/" + std::string(300, 'n') + ".lbt";
    const TDesignRun run = RunJob("LABEL \"" + tooLong + "\"\r\nPRINT 1\r\n");
    EXPECT_EQ(run.Status, 3) << run.Output;
    EXPECT_NE(run.Output.find("File name too long"), std::string::npos) << run.Output;
    EXPECT_EQ(run.Output.find("does not exist"), std::string::npos) << run.Output;
}

} // namespace

}  // namespace print_output_test
