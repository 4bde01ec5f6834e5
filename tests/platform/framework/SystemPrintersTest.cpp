#include "platform/framework/SystemPrinters.h"

#include "platform/framework/CupsJob.h"

#include "platform/win/folders/Folders.h"
#include "platform/win/printing/Spooler.h"
#include "tests/support/PrivateCups.h"
#include "tests/support/TestHome.h"

#include <QImage>
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <cstring>
#include <filesystem>

namespace system_printers_test {

namespace {

// ---------------------------------------------------------------- whether a print server may answer

// The environment of a machine where libcups finds no print server: no
// server named, no client.conf, nothing on the IPP port. Restores what it
// changed.
class NoPrintServer {
public:
    NoPrintServer()
    {
        for (const char* name : {"CUPS_SERVER", "HOME", "CUPS_SERVERROOT", "IPP_PORT"})
            if (const char* value = std::getenv(name))
                saved_.emplace_back(name, value);
            else
                saved_.emplace_back(name, std::nullopt);
        unsetenv("CUPS_SERVER");
        home_ = testsupport::HomePath("no-print-server/home");
        root_ = testsupport::HomePath("no-print-server/etc");
        std::filesystem::create_directories(home_ + "/.cups");
        std::filesystem::create_directories(root_);
        setenv("HOME", home_.c_str(), 1);
        setenv("CUPS_SERVERROOT", root_.c_str(), 1);
        port_ = testsupport::ClosedLocalPort();
        setenv("IPP_PORT", std::to_string(port_).c_str(), 1);
    }
    ~NoPrintServer()
    {
        for (const auto& [name, value] : saved_)
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
    }
    const std::string& Home() const { return home_; }
    const std::string& Root() const { return root_; }
    int Port() const { return port_; }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
    std::string home_, root_;
    int port_ = 0;
};

TEST(PrintServer, IsAskedForOnlyWhereLibcupsWouldFindOne)
{
    if (testsupport::CupsSchedulerSocketExists())
        GTEST_SKIP() << "this machine has a CUPS scheduler's socket";
    NoPrintServer none;
    EXPECT_FALSE(CupsSchedulerReachable());

    const struct {
        const char* name;
        const char* userConf;     // ~/.cups/client.conf, if any
        const char* systemConf;   // $CUPS_SERVERROOT/client.conf, if any
        const char* server;       // CUPS_SERVER, if any
        bool reachable;
    } cases[] = {
        {"named by the environment", nullptr, nullptr, "/tmp/some/cups.sock", true},
        {"the user's client.conf", "# mine\nServerName print.example.com\n", nullptr, nullptr, true},
        {"the system's client.conf, indented, in any case", nullptr, "Encryption Never\n\t servername host:631\n",
         nullptr, true},
        {"client.conf without a server", "Encryption Never\n# ServerName x\nServerNameless y\n",
         "User nobody\n", nullptr, false},
        {"an empty CUPS_SERVER", nullptr, nullptr, "", false},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(none.Home() + "/.cups/client.conf");
        std::filesystem::remove(none.Root() + "/client.conf");
        if (c.userConf)
            testsupport::WriteFile(none.Home() + "/.cups/client.conf", c.userConf);
        if (c.systemConf)
            testsupport::WriteFile(none.Root() + "/client.conf", c.systemConf);
        if (c.server)
            setenv("CUPS_SERVER", c.server, 1);
        else
            unsetenv("CUPS_SERVER");
        EXPECT_EQ(CupsSchedulerReachable(), c.reachable) << c.name;
    }
    unsetenv("CUPS_SERVER");
    std::filesystem::remove(none.Home() + "/.cups/client.conf");
    std::filesystem::remove(none.Root() + "/client.conf");

    // Something that takes connections on the IPP port of this machine.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(uint16_t(none.Port()));
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&local), sizeof local), 0) << std::strerror(errno);
    ASSERT_EQ(listen(listener, 4), 0);
    EXPECT_TRUE(CupsSchedulerReachable());
    close(listener);
    EXPECT_FALSE(CupsSchedulerReachable());
}

// Without a print server the system has no queues: the list, the default
// and a queue asked for by name are empty, inside a snapshot and outside.
TEST(PrintServer, WithoutOneTheSystemHasNoQueues)
{
    if (testsupport::CupsSchedulerSocketExists())
        GTEST_SKIP() << "this machine has a CUPS scheduler's socket";
    NoPrintServer none;
    const auto names = [] {
        std::vector<std::string> list;
        for (const TSpoolerPrinter& p : EnumPrinters())
            list.push_back(p.Name);
        return list;
    };
    const std::vector<std::string> without = names();
    InstallSystemPrinters();
    for (bool snapshot : {false, true}) {
        std::optional<TSpoolerSnapshot> held;
        if (snapshot)
            held.emplace();
        EXPECT_EQ(names(), without) << snapshot;
        TPrinterEntry entry;
        std::shared_ptr<TPrinterDriver> driver;
        EXPECT_FALSE(FindSpoolerPrinter("Office", &entry, &driver)) << snapshot;
        EXPECT_EQ(CupsQueueResolution("Office"), 0);
    }
    RemoveSystemPrinters();
}

TEST(PrinterListWatch, AnnouncesChangesOfTheListOrTheDefaultOnly)
{
    std::vector<std::string> names{"Laser", "Inkjet"};
    std::string def = "Laser";
    int notices = 0;
    SetPrinterChangeHandler([&] { ++notices; });
    TPrinterListWatch watch([&] { return std::make_pair(names, def); });
    EXPECT_FALSE(watch.Check());   // the first check takes the state
    names = {"Inkjet", "Laser"};   // another order is no change
    EXPECT_FALSE(watch.Check());
    names.push_back("Plotter");
    EXPECT_TRUE(watch.Check());
    def = "Plotter";
    EXPECT_TRUE(watch.Check());
    EXPECT_FALSE(watch.Check());
    EXPECT_EQ(notices, 2);
    SetPrinterChangeHandler(nullptr);
}

ssize_t AppendBytes(void* context, ipp_uchar_t* buffer, size_t bytes)
{
    static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(buffer), bytes);
    return ssize_t(bytes);
}

// A scheduler's answer to Get-Printer-Attributes with these resolutions
// (supported, and the default when it is not negative).
std::string ResolutionAnswer(std::vector<int> supported, int defaultDpi, ipp_res_t units = IPP_RES_PER_INCH)
{
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ipp_t* answer = ippNewResponse(request);
    ippDelete(request);
    ippAddString(answer, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr, "queue");
    if (!supported.empty())
        ippAddResolutions(answer, IPP_TAG_PRINTER, "printer-resolution-supported", int(supported.size()), units,
                          supported.data(), supported.data());
    if (defaultDpi >= 0)
        ippAddResolution(answer, IPP_TAG_PRINTER, "printer-resolution-default", units, defaultDpi, defaultDpi);
    std::string bytes;
    ippSetState(answer, IPP_STATE_IDLE);
    ippWriteIO(&bytes, AppendBytes, 1, nullptr, answer);
    ippDelete(answer);
    return bytes;
}

int ResolutionOf(const std::string& message)
{
    return CupsResolutionOfMessage(reinterpret_cast<const uint8_t*>(message.data()), message.size());
}

// The resolution is the default, else the finest supported up to 1200 dpi;
// dots per centimetre count as dots per inch; what is no resolution of a
// printer (too fine, in units that are neither, overflowing as dots per
// inch) is none, and bytes that are no message are told apart.
TEST(CupsQueueFacts, TheResolutionFromTheSchedulersAnswer)
{
    EXPECT_EQ(ResolutionOf(ResolutionAnswer({300, 600}, 600)), 600);
    EXPECT_EQ(ResolutionOf(ResolutionAnswer({300, 600, 2400}, -1)), 600);
    EXPECT_EQ(ResolutionOf(ResolutionAnswer({}, -1)), 0);                 // a queue without a driver
    EXPECT_EQ(ResolutionOf(ResolutionAnswer({203}, 2400)), 0);            // a default beyond 1200
    EXPECT_EQ(ResolutionOf(ResolutionAnswer({80, 118}, -1, IPP_RES_PER_CM)), 300);
    EXPECT_EQ(ResolutionOf(ResolutionAnswer({2147483647}, 2147483647, IPP_RES_PER_CM)), 0);
    EXPECT_EQ(ResolutionOf(ResolutionAnswer({-5}, -1)), 0);
    std::string message = ResolutionAnswer({600}, -1);
    EXPECT_EQ(ResolutionOf(message.substr(0, message.size() - 1)), -1);   // cut short
    EXPECT_EQ(ResolutionOf(""), -1);
    // Found by the fuzzer (mode byte first): a default in units of byte
    // 0x32 is passed over; the 300 dpi supported stands.
    const std::string units =
        testsupport::ReadFile(std::string(KAVEX_TEST_DATA) + "/fuzz-regressions/cups-resolution-units.bin");
    ASSERT_GT(units.size(), 1u);
    EXPECT_EQ(ResolutionOf(units.substr(1)), 300);
    // The same answer with its units byte made 0x32 in the supported list
    // too: no resolution at all.
    std::string odd = ResolutionAnswer({300}, 600);
    for (size_t at = 0; (at = odd.find(std::string("\x01\x2c\x00\x00\x01\x2c\x03", 7), at)) != std::string::npos;)
        odd[at + 6] = 0x32;
    for (size_t at = 0; (at = odd.find(std::string("\x02\x58\x00\x00\x02\x58\x03", 7), at)) != std::string::npos;)
        odd[at + 6] = 0x32;
    EXPECT_EQ(ResolutionOf(odd), 0);
}

// A queue's description as the printing support tells it becomes sizes a
// device mode holds, whatever the sizes: not numbers, negative, or beyond
// any paper; a default paper without a size is A4.
TEST(CupsQueueFacts, PaperSizesBeyondAnyDeviceModeAreKeptWithinIt)
{
    const double nan = std::nan(""), huge = 1e300, inf = HUGE_VAL;
    TQueueDescription queue;
    queue.Papers = {{"A4", 210, 297}, {"roll", 70, 40}, {"nan", nan, nan}, {"huge", huge, -huge}, {"inf", inf, -1}};
    queue.Smallest = {"", nan, -3};
    queue.Largest = {"", huge, inf};
    queue.Dpi = 600;
    queue.CustomSizes = true;
    TDevModeBuffer fresh = QueueDevMode("queue", queue);
    EXPECT_EQ(fresh.Get()->dmPaperSize, DMPAPER_A4);
    EXPECT_EQ(fresh.Get()->dmPaperWidth, 2100);
    EXPECT_EQ(fresh.Get()->dmPaperLength, 2970);
    EXPECT_EQ(fresh.Get()->dmPrintQuality, 600);
    const struct {
        TQueuePaper paper;
        short id, width, length;
    } defaults[] = {{{"huge", huge, inf}, DMPAPER_USER, 32767, 32767},
                    {{"tiny", 1e-9, 50}, DMPAPER_USER, 1, 500},
                    {{"nan", nan, 50}, DMPAPER_A4, 2100, 2970}};
    for (const auto& d : defaults) {
        queue.DefaultPaper = d.paper;
        const TDevModeBuffer dm = QueueDevMode("queue", queue);
        EXPECT_EQ(dm.Get()->dmPaperSize, d.id) << d.paper.Name;
        EXPECT_EQ(dm.Get()->dmPaperWidth, d.width) << d.paper.Name;
        EXPECT_EQ(dm.Get()->dmPaperLength, d.length) << d.paper.Name;
    }
    // The queue's papers, then "label size" of the device mode's size.
    TDevModeBuffer roll = QueueDevMode("queue", queue);
    roll.Get()->dmPaperSize = DMPAPER_USER;
    roll.Get()->dmPaperWidth = 700;
    roll.Get()->dmPaperLength = 400;
    char ids[2 * 6] = {}, names[64 * 6] = {}, sizes[8 * 6] = {};
    ASSERT_EQ(QueueDeviceCapability(queue, DC_PAPERS, ids, roll.Get()), 6);
    ASSERT_EQ(QueueDeviceCapability(queue, DC_PAPERNAMES, names, roll.Get()), 6);
    ASSERT_EQ(QueueDeviceCapability(queue, DC_PAPERSIZE, sizes, roll.Get()), 6);
    const std::vector<std::pair<uint32_t, uint32_t>> expected{{2100, 2970}, {700, 400},     {0, 0},
                                                              {32767, 0},   {32767, 0},     {700, 400}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(ReadLE16(ids + 2 * i), i == 0 ? DMPAPER_A4 : DMPAPER_USER) << i;
        EXPECT_EQ(ReadLE32(sizes + 8 * i), expected[i].first) << i;
        EXPECT_EQ(ReadLE32(sizes + 8 * i + 4), expected[i].second) << i;
    }
    EXPECT_STREQ(names + 64 * 5, "label size");
    // Without a device mode the label size starts from the default paper.
    ASSERT_EQ(QueueDeviceCapability(queue, DC_PAPERSIZE, sizes), 6);
    EXPECT_EQ(ReadLE32(sizes + 8 * 5), 2100u);
    // Extents: none told (a queue without a driver) are 10 mm to the most a
    // device mode holds.
    EXPECT_EQ(QueueDeviceCapability(queue, DC_MINEXTENT, nullptr), int(100u | (100u << 16)));
    EXPECT_EQ(QueueDeviceCapability(queue, DC_MAXEXTENT, nullptr), int(32767u | (32767u << 16)));
    queue.Smallest = {"", 9.99, 9.9};
    queue.Largest = {"", 304.5, 5080};
    EXPECT_EQ(QueueDeviceCapability(queue, DC_MINEXTENT, nullptr), int(99u | (99u << 16)));
    EXPECT_EQ(QueueDeviceCapability(queue, DC_MAXEXTENT, nullptr), int(3045u | (32767u << 16)));
}

// A thermal printer's queue of two fixed label sizes, as Qt's printing
// support describes it (it takes custom sizes or not).
TQueueDescription ThermalQueue(bool customSizes)
{
    TQueueDescription queue;
    queue.Papers = {{"Address", 28.575, 88.9}, {"2.25x4.00\"", 57.15, 101.6}};
    queue.DefaultPaper = queue.Papers[0];
    queue.Dpi = 300;
    queue.CustomSizes = customSizes;
    return queue;
}

// "label size" (a paper of any size) is offered only by a queue that
// prints any size; elsewhere a paper the queue does not print is not
// taken into its device mode (the queue would print the page on its default
// paper, scaled): the device mode keeps its paper.
TEST(CupsQueueFacts, OnlyAQueueThatTakesCustomSizesOffersTheLabelsSize)
{
    for (bool custom : {false, true}) {
        SCOPED_TRACE(custom ? "custom sizes" : "fixed sizes");
        const TQueueDescription queue = ThermalQueue(custom);
        char ids[2 * 3] = {}, names[64 * 3] = {};
        EXPECT_EQ(QueueDeviceCapability(queue, DC_PAPERS, ids), custom ? 3 : 2);
        EXPECT_EQ(QueueDeviceCapability(queue, DC_PAPERNAMES, names), custom ? 3 : 2);
        EXPECT_EQ(QueueDeviceCapability(queue, DC_PAPERSIZE, nullptr), custom ? 3 : 2);
        EXPECT_EQ(std::string(names + 64 * 2), custom ? "label size" : "");
    }
    const struct {
        bool custom;
        short id, width, length;       // asked for
        short takenWidth, takenLength; // in the queue's device mode
    } cases[] = {
        {false, DMPAPER_USER, 700, 400, 286, 889},     // a 70 x 40 mm label: the default paper stays
        {false, DMPAPER_USER, 1016, 508, 286, 889},    // 4 x 2 inches
        {false, DMPAPER_A4, 0, 0, 286, 889},           // a standard paper it does not list
        {false, DMPAPER_USER, 572, 1016, 572, 1016},   // one of its papers
        {false, DMPAPER_USER, 577, 1020, 577, 1020},   // within 1 mm of it
        {true, DMPAPER_USER, 700, 400, 700, 400},
        {true, DMPAPER_A4, 0, 0, 2100, 2970},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.length) + (c.custom ? " custom" : ""));
        const TQueueDescription queue = ThermalQueue(c.custom);
        TDevModeBuffer asked = QueueDevMode("thermal", queue);
        asked.Get()->dmPaperSize = c.id;
        asked.Get()->dmPaperWidth = c.width;
        asked.Get()->dmPaperLength = c.length;
        TDevModeBuffer merged = QueueDevMode("thermal", queue);
        MergeQueueDevMode(asked.Get(), merged, queue);
        EXPECT_EQ(merged.Get()->dmPaperWidth, c.takenWidth);
        EXPECT_EQ(merged.Get()->dmPaperLength, c.takenLength);
    }
}

std::string Fixture(const char* name)
{
    return std::string(KAVEX_TEST_DATA) + "/cups/" + name;
}

// The print darkness and speed are the options of the queue's driver that
// speak of them (Darkness, cupsDarkness; zePrintRate), set to the choice
// whose keyword or text the value is. The device mode keeps them, a merge
// carries them, and what the queue lacks or the choices it has are told.
TEST(CupsQueueFacts, TheDriversDarknessAndSpeedAreItsOwnOptions)
{
    std::vector<TQueueOption> zpl, thermal;
    ASSERT_TRUE(ReadPpdOptions(Fixture("zpl-custom.ppd"), zpl));
    ASSERT_TRUE(ReadPpdOptions(Fixture("thermal-roll.ppd"), thermal));
    std::vector<TQueueOption> none;
    EXPECT_FALSE(ReadPpdOptions(Fixture("no-such.ppd"), none));
    const struct {
        const std::vector<TQueueOption>* options;
        TPrintSetting setting;
        const char* value;
        int answer;
        const char* chosen;   // the job option, or a part of what is told
    } cases[] = {
        {&zpl, TPrintSetting::Darkness, "10", PRINTSETTING_SET, "Darkness=10"},
        {&zpl, TPrintSetting::Speed, " 4 ", PRINTSETTING_SET, "zePrintRate=4"},
        {&zpl, TPrintSetting::Speed, "6 INCHES/SEC.", PRINTSETTING_SET, "zePrintRate=6"},
        {&zpl, TPrintSetting::Darkness, "11", PRINTSETTING_NOT_A_CHOICE,
         "The print darkness of the print queue \"q\" (Darkness) is one of: -1, 1, 5, 10, 20, 30."},
        {&zpl, TPrintSetting::Darkness3, "10", PRINTSETTING_ABSENT,
         "The print queue \"q\" has no print darkness 3 setting."},
        {&thermal, TPrintSetting::Darkness, "dark", PRINTSETTING_SET, "cupsDarkness=Dark"},
        {&thermal, TPrintSetting::Darkness, "10", PRINTSETTING_NOT_A_CHOICE, "Light, Medium, Normal, Dark"},
        {&thermal, TPrintSetting::Speed, "3", PRINTSETTING_ABSENT, "The print queue \"q\" has no print speed setting."},
        {&none, TPrintSetting::Darkness, "1", PRINTSETTING_ABSENT, "has no print darkness setting"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        TDevModeBuffer dm = QueueDevMode("q", ThermalQueue(false));
        std::string about;
        EXPECT_EQ(SetQueuePrintSetting("q", *c.options, c.setting, c.value, dm, &about), c.answer);
        if (c.answer == PRINTSETTING_SET) {
            const TJobOptions options = QueueJobOptions(dm.Get());
            ASSERT_EQ(options.size(), 1u);
            EXPECT_EQ(options[0].first + "=" + options[0].second, c.chosen);
        } else {
            EXPECT_NE(about.find(c.chosen), std::string::npos) << about;
            EXPECT_TRUE(QueueJobOptions(dm.Get()).empty());
        }
    }
    // Both settings, the darkness chosen again: the later choice holds.
    const TQueueDescription queue = ThermalQueue(true);
    TDevModeBuffer dm = QueueDevMode("q", queue);
    for (const auto& [setting, value] : {std::pair{TPrintSetting::Darkness, "5"}, {TPrintSetting::Speed, "2"},
                                         {TPrintSetting::Darkness, "20"}})
        ASSERT_EQ(SetQueuePrintSetting("q", zpl, setting, value, dm, nullptr), PRINTSETTING_SET);
    const TJobOptions both{{"zePrintRate", "2"}, {"Darkness", "20"}};
    EXPECT_EQ(QueueJobOptions(dm.Get()), both);
    TDevModeBuffer merged = QueueDevMode("q", queue);
    MergeQueueDevMode(dm.Get(), merged, queue);
    EXPECT_EQ(QueueJobOptions(merged.Get()), both);
    // A private area of another driver, or one cut short, holds no options
    // beyond its whole pairs.
    TDevModeBuffer other("q", 20);
    std::memcpy(other.DriverExtra(), "XXXXDarkness\0" "10\0\0", 17);
    EXPECT_TRUE(QueueJobOptions(other.Get()).empty());
    TDevModeBuffer cut("q", 17);
    std::memcpy(cut.DriverExtra(), "KXQOzePrintRate\0" "4", 17);
    EXPECT_TRUE(QueueJobOptions(cut.Get()).empty());
    TDevModeBuffer whole("q", 18);
    std::memcpy(whole.DriverExtra(), "KXQOa\0" "1\0" "Darkness\0" "1", 18);
    EXPECT_EQ(QueueJobOptions(whole.Get()), (TJobOptions{{"a", "1"}}));
}

} // namespace

// ---------------------------------------------------------------- jobs on a CUPS queue

namespace {

using testsupport::PrivateCups;

// A private scheduler with the system's queues listed as printers.
class CupsQueueJobs : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!cups.Start())
            GTEST_SKIP() << cups.SkipReason();
        cupsSetServer(nullptr);   // this process asks the private scheduler from now on
        InstallSystemPrinters();
    }
    void TearDown() override
    {
        RemoveSystemPrinters();
        cupsSetServer(nullptr);
    }

    // A device for the queue on paper of width x length (0.1 mm).
    std::shared_ptr<TGdiPrinterDevice> Device(const std::string& queue, int width, int length)
    {
        TPrinterEntry entry;
        std::shared_ptr<TPrinterDriver> driver;
        if (!FindSpoolerPrinter(queue.c_str(), &entry, &driver) || !driver)
            return nullptr;
        TDevModeBuffer dm;
        if (!driver->GetDevMode(entry, dm))
            return nullptr;
        dm.Get()->dmFields |= DM_PAPERSIZE;
        dm.Get()->dmPaperSize = DMPAPER_USER;
        dm.Get()->dmPaperWidth = short(width);
        dm.Get()->dmPaperLength = short(length);
        return driver->CreateDevice(entry, "", dm.Get());
    }

    // A page of the device's raster: white, with 1-dot black and white
    // columns along its left edge and a black block on the right.
    static QImage Page(const TGdiDeviceInfo& info)
    {
        QImage page(info.PrintableWidth, info.PrintableHeight, QImage::Format_RGB32);
        page.fill(Qt::white);
        for (int x = 0; x < 40; x += 2)
            for (int y = 0; y < page.height() / 2; ++y)
                page.setPixel(x, y, qRgb(0, 0, 0));
        for (int y = 0; y < page.height() / 4; ++y)
            for (int x = page.width() - 20; x < page.width(); ++x)
                page.setPixel(x, y, qRgb(0, 0, 0));
        return page;
    }

    static std::vector<std::string> SpoolLeftovers()
    {
        std::vector<std::string> left;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(TempFolder(), ec))
            if (e.path().filename().string().rfind("queue-", 0) == 0)
                left.push_back(e.path().string());
        return left;
    }

    PrivateCups cups;
};

// While a snapshot lives the queues are asked for once (a queue added meanwhile
// is not seen, nor a new resolution); once it ends they are asked again.
TEST_F(CupsQueueJobs, ASnapshotKeepsTheQueuesUntilItEnds)
{
    ASSERT_TRUE(cups.AddLabelQueue("first", 300)) << cups.ErrorLog();
    const auto names = [] {
        std::vector<std::string> list;
        for (const TSpoolerPrinter& p : EnumPrinters())
            list.push_back(p.Name);
        return list;
    };
    const auto dpiOf = [](const char* queue) {
        TPrinterEntry entry;
        std::shared_ptr<TPrinterDriver> driver;
        TDevModeBuffer dm;
        if (!FindSpoolerPrinter(queue, &entry, &driver) || !driver || !driver->GetDevMode(entry, dm))
            return 0;
        return int(dm.Get()->dmPrintQuality);
    };
    {
        TSpoolerSnapshot snapshot;
        const std::vector<std::string> before = names();
        EXPECT_NE(std::find(before.begin(), before.end(), "first"), before.end());
        EXPECT_EQ(dpiOf("first"), 300);
        ASSERT_TRUE(cups.AddLabelQueue("second", 600)) << cups.ErrorLog();
        EXPECT_EQ(names(), before);
        EXPECT_EQ(dpiOf("second"), 0);
    }
    const std::vector<std::string> after = names();
    EXPECT_NE(std::find(after.begin(), after.end(), "second"), after.end());
    EXPECT_EQ(dpiOf("second"), 600);
}

// The job reaches the queue as pages of the paper, drawn at the resolution
// the queue reports (300 dots per inch where it reports none), every dot a
// whole dot: rendered at that resolution the 1-dot columns alternate
// exactly. The job asks for its paper as media.
TEST_F(CupsQueueJobs, PagesOfThePaperAtTheQueuesResolutionWithWholeDots)
{
    const struct {
        const char* queue;
        int dpi;          // the queue's resolution (0: raw queue)
        int expected;
    } cases[] = {{"label300", 300, 300}, {"label600", 600, 600}, {"raw", 0, 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.queue);
        ASSERT_TRUE(c.dpi ? cups.AddLabelQueue(c.queue, c.dpi) : cups.AddQueue(c.queue));
        auto device = Device(c.queue, 700, 400);
        ASSERT_TRUE(device);
        const TGdiDeviceInfo info = device->GetDeviceInfo();
        EXPECT_EQ(info.DpiX, c.expected);
        EXPECT_EQ(info.PrintableWidth, 700 * c.expected / 254);
        ASSERT_GT(device->StartDoc("Roll", ""), 0) << device->FailureReason();
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(device->StartPage());
            ASSERT_TRUE(device->EndPage(Page(info)));
        }
        ASSERT_TRUE(device->EndDoc()) << device->FailureReason();
        const auto jobs = cups.JobFiles(c.queue);
        ASSERT_EQ(jobs.size(), 1u) << cups.ErrorLog();
        testsupport::PdfFacts facts;
        ASSERT_TRUE(testsupport::ReadPdfFacts(jobs[0], facts));
        EXPECT_EQ(facts.Pages, 2);
        EXPECT_EQ(facts.WidthPt, 198);   // 70 x 40 mm
        EXPECT_EQ(facts.HeightPt, 113);
        EXPECT_NE(cups.JobOptions(jobs[0]).find("media=custom_70x40mm"), std::string::npos)
            << cups.JobOptions(jobs[0]);
        std::string out;
        ASSERT_EQ(testsupport::Run("pdftoppm -r " + std::to_string(c.expected) + " -gray -f 1 -l 1 -singlefile '" +
                                       jobs[0] + "' '" + jobs[0] + "-page'",
                                   &out),
                  0)
            << out;
        const QImage seen(QString::fromStdString(jobs[0] + "-page.pgm"));
        ASSERT_FALSE(seen.isNull());
        for (int x = 0; x < 40; ++x)
            EXPECT_EQ(qGray(seen.pixel(x, 10)) < 128, x % 2 == 0) << "dot " << x;
    }
    EXPECT_TRUE(SpoolLeftovers().empty());
}

// A queue without the paper asked for and without custom sizes prints its
// own paper, and asks for it; the settings of its driver chosen in the
// device mode go with the job as its options.
TEST_F(CupsQueueJobs, AQueueWithoutTheSizeGetsItsOwnPaperAndTheChosenSettings)
{
    ASSERT_TRUE(cups.AddQueue("thermal", Fixture("thermal-roll.ppd")));
    TPrinterEntry entry;
    std::shared_ptr<TPrinterDriver> driver;
    ASSERT_TRUE(FindSpoolerPrinter("thermal", &entry, &driver));
    TDevModeBuffer dm;
    ASSERT_TRUE(driver->GetDevMode(entry, dm));
    char names[64 * 4] = {};
    ASSERT_EQ(DeviceCapabilities("thermal", "CUPS:", DC_PAPERNAMES, names, dm.Get()), 2);
    EXPECT_STREQ(names, "Address");
    std::string about;
    ASSERT_EQ(SetPrintSetting("thermal", TPrintSetting::Darkness, "Dark", dm, &about), PRINTSETTING_SET) << about;
    EXPECT_EQ(SetPrintSetting("thermal", TPrintSetting::Speed, "4", dm, &about), PRINTSETTING_ABSENT);
    dm.Get()->dmFields |= DM_PAPERSIZE;
    dm.Get()->dmPaperSize = DMPAPER_USER;
    dm.Get()->dmPaperWidth = 1016;
    dm.Get()->dmPaperLength = 508;
    auto device = driver->CreateDevice(entry, "", dm.Get());
    ASSERT_TRUE(device);
    const TGdiDeviceInfo info = device->GetDeviceInfo();
    EXPECT_EQ(info.PhysicalWidth, 286 * 300 / 254);   // 1.125 x 3.5 inches at 300 dpi
    EXPECT_EQ(info.PhysicalHeight, 889 * 300 / 254);
    ASSERT_GT(device->StartDoc("Label", ""), 0) << device->FailureReason();
    ASSERT_TRUE(device->StartPage());
    ASSERT_TRUE(device->EndPage(Page(info)));
    ASSERT_TRUE(device->EndDoc()) << device->FailureReason();
    const auto jobs = cups.JobFiles("thermal");
    ASSERT_EQ(jobs.size(), 1u) << cups.ErrorLog();
    testsupport::PdfFacts facts;
    ASSERT_TRUE(testsupport::ReadPdfFacts(jobs[0], facts));
    EXPECT_EQ(facts.WidthPt, 81);
    EXPECT_EQ(facts.HeightPt, 252);
    const std::string options = cups.JobOptions(jobs[0]);
    EXPECT_NE(options.find("cupsDarkness=Dark"), std::string::npos) << options;
    EXPECT_EQ(options.find("custom_101.6x50.8mm"), std::string::npos) << options;
}

// A queue that refuses jobs, or is gone when the job is handed over, fails
// the job with the queue's name and reason; nothing is left in the spool.
TEST_F(CupsQueueJobs, RefusedOrVanishedQueuesFailTheJobWithTheirReason)
{
    ASSERT_TRUE(cups.AddQueue("rejecting"));
    ASSERT_TRUE(cups.RejectJobs("rejecting"));
    auto refused = Device("rejecting", 700, 400);
    ASSERT_TRUE(refused);
    EXPECT_LE(refused->StartDoc("Roll", ""), 0);
    EXPECT_NE(refused->FailureReason().find("\"rejecting\" is not accepting jobs"), std::string::npos)
        << refused->FailureReason();

    // Deleted after its pages were drawn, before the hand-off.
    ASSERT_TRUE(cups.AddQueue("vanishing"));
    auto vanishing = Device("vanishing", 700, 400);
    ASSERT_TRUE(vanishing);
    ASSERT_GT(vanishing->StartDoc("Roll", ""), 0);
    const TGdiDeviceInfo info = vanishing->GetDeviceInfo();
    for (int i = 0; i < 400; ++i) {
        ASSERT_TRUE(vanishing->StartPage());
        ASSERT_TRUE(vanishing->EndPage(Page(info)));
    }
    ASSERT_TRUE(cups.DeleteQueue("vanishing"));
    EXPECT_FALSE(vanishing->EndDoc());
    EXPECT_NE(vanishing->FailureReason().find("The print queue \"vanishing\""), std::string::npos)
        << vanishing->FailureReason();
    EXPECT_TRUE(cups.JobFiles("vanishing", 1, 500).empty());
    EXPECT_TRUE(SpoolLeftovers().empty());
}

// A job whose output names a file goes into that PDF file; a file that
// cannot be written fails the job with its name, and leaves nothing.
TEST_F(CupsQueueJobs, AJobIntoAFileWritesItWholeOrNotAtAll)
{
    ASSERT_TRUE(cups.AddQueue("raw"));
    auto device = Device("raw", 1016, 508);
    ASSERT_TRUE(device);
    const std::string good = testsupport::HomePath("out/job.pdf");
    ASSERT_GT(device->StartDoc("Roll", good), 0);
    ASSERT_TRUE(device->StartPage());
    ASSERT_TRUE(device->EndPage(Page(device->GetDeviceInfo())));
    ASSERT_TRUE(device->EndDoc());
    testsupport::PdfFacts facts;
    ASSERT_TRUE(testsupport::ReadPdfFacts(good, facts));
    EXPECT_EQ(facts.WidthPt, 288);
    EXPECT_EQ(facts.HeightPt, 144);
    EXPECT_TRUE(cups.JobFiles("raw", 1, 300).empty());

    testsupport::WriteFile(testsupport::HomePath("out/plain"), "a file, not a folder");
    const std::string bad = testsupport::Home() + "/out/plain/job.pdf";
    EXPECT_LE(device->StartDoc("Roll", bad), 0);
    EXPECT_NE(device->FailureReason().find(bad), std::string::npos) << device->FailureReason();
}

} // namespace

}  // namespace system_printers_test
