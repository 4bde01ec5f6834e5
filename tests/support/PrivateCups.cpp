/*
 * Runs a cupsd that belongs to a single test and provides helpers to look at what was printed.
 * Start lays out a folder under /tmp, writes the configuration and the backend there, forks the
 * scheduler and points CUPS_SERVER at its socket, so that the CUPS commands of the queue methods
 * reach it. Jobs pass from a queue through the backend script into out_, where JobFiles polls for
 * them and JobOptions reads the options beside them. Start has to succeed before queues are added.
 * The free functions need no scheduler of the test's own: they inspect PDFs through command line
 * tools, or look for a system scheduler or a closed port.
 */
#include "tests/support/PrivateCups.h"

#include "tests/support/TestHome.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <signal.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testsupport {

namespace {

// The backend of the test queues: each job into a file of the folder its
// device URI names (kavexfile:/folder), under its own name only once whole.
const char* const kBackend = R"(#!/bin/sh
if [ $# -eq 0 ]; then
    echo 'direct kavexfile "Unknown" "Jobs into files"'
    exit 0
fi
umask 022
dir=${DEVICE_URI#kavexfile:}
out="$dir/$PRINTER-$1.prn"
if [ -n "$6" ]; then
    cat "$6" > "$out.part" || exit 1
else
    cat > "$out.part" || exit 1
fi
printf '%s\n' "$5" > "$dir/$PRINTER-$1.options"
mv "$out.part" "$out"
)";

// A label printer's description: 4 x 2 inch labels (and A4, and any size
// between 10 mm and 12 inches wide), printing at dpi, that takes PDF as it
// comes (no filter needed).
std::string LabelPpd(int dpi)
{
    // dpi enters only the names and the resolution; the sizes are in points, 72 to the inch, so 4
    // x 2 inches is 288 x 144, the 12 inch limit is 864 and the smallest side of 28 is just under
    // 10 mm.
    const std::string d = std::to_string(dpi);
    return "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
           "*LanguageEncoding: ISOLatin1\n*PCFileName: \"KXL" + d + ".PPD\"\n*Manufacturer: \"Kavex Test\"\n"
           "*Product: \"(Label)\"\n*ModelName: \"Kavex Test Label " + d + "\"\n*ShortNickName: \"Kavex Label " + d +
           "\"\n*NickName: \"Kavex Test Label " + d + " dpi\"\n*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n"
           "*ColorDevice: False\n*DefaultColorSpace: Gray\n*FileSystem: False\n*Throughput: \"1\"\n"
           "*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n*cupsVersion: 2.4\n"
           "*cupsFilter: \"application/pdf 0 -\"\n"
           "*OpenUI *PageSize/Media Size: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n"
           "*DefaultPageSize: w288h144\n*PageSize w288h144/4 x 2 in: \"<</PageSize[288 144]>>setpagedevice\"\n"
           "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *PageSize\n"
           "*OpenUI *PageRegion/Media Size: PickOne\n*OrderDependency: 10 AnySetup *PageRegion\n"
           "*DefaultPageRegion: w288h144\n*PageRegion w288h144/4 x 2 in: \"<</PageSize[288 144]>>setpagedevice\"\n"
           "*PageRegion A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *PageRegion\n"
           "*DefaultImageableArea: w288h144\n*ImageableArea w288h144/4 x 2 in: \"0 0 288 144\"\n"
           "*ImageableArea A4/A4: \"0 0 595 842\"\n*DefaultPaperDimension: w288h144\n"
           "*PaperDimension w288h144/4 x 2 in: \"288 144\"\n*PaperDimension A4/A4: \"595 842\"\n"
           "*VariablePaperSize: True\n*MaxMediaWidth: \"864\"\n*MaxMediaHeight: \"14400\"\n*HWMargins: 0 0 0 0\n"
           "*CustomPageSize True: \"pop pop pop <</PageSize[5 -2 roll]>>setpagedevice\"\n"
           "*ParamCustomPageSize Width: 1 points 28 864\n*ParamCustomPageSize Height: 2 points 28 14400\n"
           "*ParamCustomPageSize WidthOffset: 3 points 0 0\n*ParamCustomPageSize HeightOffset: 4 points 0 0\n"
           "*ParamCustomPageSize Orientation: 5 int 0 0\n"
           "*OpenUI *Resolution/Resolution: PickOne\n*OrderDependency: 10 AnySetup *Resolution\n"
           "*DefaultResolution: " + d + "dpi\n*Resolution " + d + "dpi/" + d + " dpi: \"<</HWResolution[" + d + " " +
           d + "]>>setpagedevice\"\n*CloseUI: *Resolution\n*DefaultFont: Courier\n"
           "*Font Courier: Standard \"(002.004S)\" Standard ROM\n";
}

// Searches a fixed list of folders instead of PATH, since an ordinary user's PATH often lacks the
// sbin folders. The first executable wins; an empty string means there is none.
std::string Found(const char* name)
{
    for (const char* dir : {"/usr/sbin", "/usr/bin", "/sbin", "/bin", "/usr/local/sbin"}) {
        const std::string path = std::string(dir) + "/" + name;
        if (access(path.c_str(), X_OK) == 0)
            return path;
    }
    return {};
}

// Makes one shell word of any text: inside single quotes only the quote itself is special, so it
// closes the string, adds an escaped quote and opens it again. it's becomes 'it'\''s', and an
// empty string becomes ''.
std::string Quoted(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

} // namespace

PrivateCups::PrivateCups() = default;

PrivateCups::~PrivateCups()
{
    // pid_ is positive only while there is a child that has not been reaped. It gets 100 waits of
    // 50 ms, about 5 seconds, to end by itself before it is killed.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        for (int i = 0; i < 100; ++i) {
            // With WNOHANG the call gives 0 while cupsd still runs and its pid once it is reaped.
            // Clearing pid_ then keeps the SIGKILL below from going to a number the system may
            // have reused.
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    if (hadServer_)
        setenv("CUPS_SERVER", previousServer_.c_str(), 1);
    else if (!socket_.empty())
        unsetenv("CUPS_SERVER");
    // Comes after the scheduler has ended, so that it no longer writes into the folder. remove_all
    // takes away the links under bin without following them, so the installed CUPS folders stay;
    // the error code keeps an exception out of the destructor.
    if (!root_.empty()) {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
}

bool PrivateCups::Start()
{
    const std::string cupsd = Found("cupsd"), lpadmin = Found("lpadmin");
    std::string serverBin = "/usr/lib/cups";
    // Checked before anything is made, so that this return leaves the destructor nothing to undo.
    if (cupsd.empty() || lpadmin.empty() || !fs::exists(serverBin + "/daemon")) {
        skip_ = "CUPS is not installed (cupsd, lpadmin and /usr/lib/cups are needed: apt-get install cups cups-client)";
        return false;
    }
    char folder[] = "/tmp/kxcups-XXXXXX";   // short: the socket's path must fit
    // mkdtemp writes the final name over the six X in place, which is why folder is an array and
    // not a pointer to a literal.
    if (!mkdtemp(folder)) {
        skip_ = "no temporary folder for cupsd";
        return false;
    }
    root_ = folder;
    // mkdtemp makes the folder for its owner alone (0700); a scheduler or backend under another
    // user has to be able to pass through it.
    chmod(root_.c_str(), 0755);
    for (const char* sub : {"conf", "spool", "cache", "state", "log", "bin/backend"})
        fs::create_directories(root_ + "/" + sub);
    out_ = root_ + "/out";
    fs::create_directories(out_);
    chmod(out_.c_str(), 01777);   // the backend may run as the scheduler's user
    // ServerBin names one folder only, so bin holds the test's own backend folder beside links to
    // the installed parts. A part that this installation lacks is left out.
    for (const char* sub : {"daemon", "filter", "notifier", "cgi-bin", "driver", "monitor"})
        if (fs::exists(serverBin + "/" + sub))
            fs::create_directory_symlink(serverBin + "/" + sub, root_ + "/bin/" + sub);
    WriteFile(root_ + "/bin/backend/kavexfile", kBackend);
    // WriteFile makes a plain file, and the scheduler has to execute this one.
    chmod((root_ + "/bin/backend/kavexfile").c_str(), 0755);
    socket_ = root_ + "/cups.sock";
    // The socket is the only address listened on. The policy asks for no authentication and allows
    // by default, so lpadmin works without a password prompt, and MaxJobs 0 sets no limit on the
    // jobs.
    WriteFile(root_ + "/conf/cupsd.conf", "Listen " + socket_ +
                                              "\nLogLevel warn\nWebInterface No\nBrowsing No\n"
                                              "DefaultAuthType None\nMaxJobs 0\nPreserveJobFiles No\n"
                                              "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n");
    // The spool, cache, state and logs all lie under root_, apart from those of a system
    // scheduler, and go when the folder is removed.
    WriteFile(root_ + "/conf/cups-files.conf",
              "ServerRoot " + root_ + "/conf\nServerBin " + root_ + "/bin\nRequestRoot " + root_ +
                  "/spool\nTempDir " + root_ + "/spool\nCacheDir " + root_ + "/cache\nStateDir " + root_ +
                  "/state\nAccessLog " + root_ + "/log/access_log\nErrorLog " + root_ + "/log/error_log\nPageLog " +
                  root_ + "/log/page_log\n");
    const pid_t pid = fork();
    if (pid == 0) {
        const std::string conf = root_ + "/conf/cupsd.conf", files = root_ + "/conf/cups-files.conf";
        // -f keeps cupsd in the foreground, so that the forked pid stays the scheduler's own;
        // waitpid and kill on pid_ depend on that.
        execl(cupsd.c_str(), "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the exit handlers and stdio buffers copied
        // from the test process; the parent then sees the child end and reports it in the loop
        // below.
        _exit(127);
    }
    if (pid < 0) {
        skip_ = "cupsd cannot be started";
        return false;
    }
    pid_ = pid;
    // Kept before it is overwritten, for the destructor to put back. The flag is separate because
    // a variable that is set but empty differs from one that is not set.
    const char* previous = getenv("CUPS_SERVER");
    hadServer_ = previous != nullptr;
    if (previous)
        previousServer_ = previous;
    // Set before the loop, because the lpstat started there inherits it.
    setenv("CUPS_SERVER", socket_.c_str(), 1);
    for (int i = 0; i < 100; ++i) {
        // The child is reaped here, so pid_ is cleared and the destructor sends no signal.
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            skip_ = "cupsd stopped at once: " + ErrorLog();
            return false;
        }
        // The file check comes first, so that lpstat is started only once there is a socket to
        // ask.
        if (fs::exists(socket_) && Run("lpstat -r >/dev/null") == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    skip_ = "cupsd did not answer on " + socket_ + ": " + ErrorLog();
    return false;
}

bool PrivateCups::AddQueue(const std::string& name, const std::string& ppd)
{
    // The device URI becomes kavexfile:/tmp/.../out; the scheme picks the backend by its file
    // name, and the script strips it to get the folder.
    std::string command = "lpadmin -p " + Quoted(name) + " -v " + Quoted("kavexfile:" + out_) + " -E";
    if (!ppd.empty())
        command += " -P " + Quoted(ppd);
    std::string out;
    if (Run(command, &out) != 0)
        return false;
    return Run("cupsenable " + Quoted(name) + " && cupsaccept " + Quoted(name)) == 0;
}

bool PrivateCups::AddLabelQueue(const std::string& name, int dpi)
{
    // The PPD lies in root_, so Start must have made the folder; it goes with the folder too.
    const std::string ppd = root_ + "/" + name + ".ppd";
    WriteFile(ppd, LabelPpd(dpi));
    return AddQueue(name, ppd);
}

bool PrivateCups::DeleteQueue(const std::string& name)
{
    return Run("lpadmin -x " + Quoted(name)) == 0;
}

bool PrivateCups::RejectJobs(const std::string& name)
{
    return Run("cupsreject " + Quoted(name)) == 0;
}

// Keyed by job number, so that the order is numeric: job 10 comes after job 9, where sorting by
// file name would put it before.
std::vector<std::string> PrivateCups::JobFiles(const std::string& queue, size_t count, int timeoutMs) const
{
    std::map<int, std::string> files;
    const std::string prefix = queue + "-";
    // waited counts the sleeps alone, so the real time can be somewhat longer. A timeoutMs of 0
    // looks once; when time runs out, the files found so far are returned even if they are fewer
    // than count.
    for (int waited = 0;; waited += 50) {
        files.clear();
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(out_, ec)) {
            const std::string name = entry.path().filename().string();
            // The 5 stands for one digit and ".prn": label-7.prn has 11 characters, 6 of them the
            // prefix. Files still being written end in .part and are passed over.
            if (name.rfind(prefix, 0) != 0 || name.size() < prefix.size() + 5 ||
                name.compare(name.size() - 4, 4, ".prn") != 0)
                continue;
            // Only digits may remain, which keeps queues with a common start apart: for queue a,
            // the file a-b-3.prn leaves "b-3" and is not counted.
            const std::string number = name.substr(prefix.size(), name.size() - 4 - prefix.size());
            if (number.find_first_not_of("0123456789") == std::string::npos && !number.empty())
                files[std::atoi(number.c_str())] = entry.path().string();
        }
        if (files.size() >= count || waited >= timeoutMs)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::vector<std::string> list;
    for (auto& [job, file] : files)
        list.push_back(file);
    return list;
}

std::string PrivateCups::JobOptions(const std::string& jobFile) const
{
    // Expects a path ending in .prn, as JobFiles gives: label-7.prn leads to label-7.options. The
    // backend writes the options before it renames the job file, so they are there once the job
    // shows up.
    const std::string options = jobFile.substr(0, jobFile.size() - 4) + ".options";
    return fs::exists(options) ? ReadFile(options) : std::string();
}

std::string PrivateCups::ErrorLog() const
{
    const std::string log = root_ + "/log/error_log";
    return fs::exists(log) ? ReadFile(log) : std::string("(no error log)");
}

bool ReadPdfFacts(const std::string& pdf, PdfFacts& facts)
{
    facts = PdfFacts{};
    std::string out;
    if (Run("pdfinfo -f 1 -l 100000 " + Quoted(pdf), &out) != 0)
        return false;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("Pages:", 0) == 0)
            facts.Pages = std::atoi(line.c_str() + 6);
        // " size: " has 7 characters, so the numbers start at size + 7. A line "Page 1 size:
        // 595.28 x 841.89 pts" gives "595 x 842".
        const size_t size = line.find(" size: ");
        if (line.rfind("Page ", 0) == 0 && size != std::string::npos) {
            double w = 0, h = 0;
            if (std::sscanf(line.c_str() + size + 7, "%lf x %lf", &w, &h) == 2) {
                facts.PageSizes.push_back(std::to_string(int(w + 0.5)) + " x " + std::to_string(int(h + 0.5)));
                if (facts.PageSizes.size() == 1) {
                    facts.WidthPt = int(w + 0.5);
                    facts.HeightPt = int(h + 0.5);
                }
            }
        }
    }
    return facts.Pages > 0;
}

bool HasBarcodeTools()
{
    return Run("command -v pdftoppm >/dev/null && command -v zbarimg >/dev/null") == 0;
}

std::vector<std::string> ReadPdfBarcodes(const std::string& pdf, int page, int dpi, int widthPt, int heightPt)
{
    std::vector<std::string> codes;
    // With -singlefile pdftoppm adds just .png to the prefix and no page number. The image lands
    // beside the PDF, so that folder must be writable.
    const std::string prefix = pdf + "-scan" + std::to_string(dpi);
    const std::string png = prefix + ".png";
    std::string crop;
    // Points to pixels, rounded down: 288 x 144 points at 203 dpi give 812 x 406. Unless both
    // sides are positive, the whole page is drawn.
    if (widthPt > 0 && heightPt > 0)
        crop = " -x 0 -y 0 -W " + std::to_string(widthPt * dpi / 72) + " -H " + std::to_string(heightPt * dpi / 72);
    if (Run("pdftoppm -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " + std::to_string(page) +
            crop + " -singlefile -png " + Quoted(pdf) + " " + Quoted(prefix)) != 0)
        return codes;
    std::string out;
    // The 2>/dev/null keeps zbarimg's messages out of the output, as the 2>&1 that Run appends
    // applies to cat. The status is not looked at: a page without barcodes just gives an empty
    // list.
    Run("zbarimg -q " + Quoted(png) + " 2>/dev/null | cat", &out);
    std::error_code ec;
    fs::remove(png, ec);
    std::istringstream lines(out);
    std::string line;
    // A line counts when only capitals, digits and hyphens stand before its first colon, as in
    // CODE-128:12345. The type stays in the returned string.
    while (std::getline(lines, line))
        if (line.find(':') != std::string::npos && line.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-") == line.find(':'))
            codes.push_back(line);
    return codes;
}

bool CupsSchedulerSocketExists()
{
    return access("/run/cups/cups.sock", F_OK) == 0 || access("/var/run/cups/cups.sock", F_OK) == 0;
}

int ClosedLocalPort()
{
    // Bound on both IPv6 and IPv4, so that the port is free on both.
    const int s = socket(AF_INET6, SOCK_STREAM, 0);
    int no = 0;
    setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no);
    sockaddr_in6 any{};
    any.sin6_family = AF_INET6;
    any.sin6_addr = in6addr_any;
    socklen_t size = sizeof any;
    // The port in any is 0, so the system picks a free one, and getsockname reads it back. The
    // socket never listens, and after close the system may hand the port out again, so it is best
    // used soon.
    bind(s, reinterpret_cast<sockaddr*>(&any), sizeof any);
    getsockname(s, reinterpret_cast<sockaddr*>(&any), &size);
    close(s);
    return ntohs(any.sin6_port);
}

} // namespace testsupport
