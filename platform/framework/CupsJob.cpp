#include "platform/framework/CupsJob.h"

#include "platform/util/SystemLibrary.h"
#include "platform/win/printing/PdfCrossReference.h"

#include <QFile>
#include <QIODevice>

#include <cups/cups.h>
#include <cups/ppd.h>
#include <cups/pwg.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// libcups is opened when a question to the print server or a job first needs
// it, not when the program starts: with the TLS, Kerberos and DNS-SD
// libraries it brings, it was a third of the libraries a start loaded, and a
// machine without a print server never needs it. Each function is the one
// its header declares, found by name.
#define KAVEX_CUPS_FUNCTIONS(X)                                                                                        \
    X(cupsGetNamedDest) X(cupsFreeDests) X(cupsLastErrorString) X(cupsCopyDestInfo) X(cupsFindDestDefault)           \
    X(cupsFindDestSupported) X(cupsFreeDestInfo) X(cupsGetOption) X(cupsAddOption) X(cupsFreeOptions)                \
    X(cupsCreateJob) X(cupsStartDocument) X(cupsWriteRequestData) X(cupsFinishDocument) X(cupsCancelJob2)             \
    X(cupsGetPPD2) X(ppdOpenFile) X(ppdClose) X(pwgMediaForSize) X(ippNew) X(ippDelete) X(ippReadIO)                 \
    X(ippFindAttribute) X(ippGetValueTag) X(ippGetCount) X(ippGetResolution) X(ippCopyAttribute)

// The PPD functions are marked deprecated (see CupsQueueOptions).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
struct TCupsLibrary {
#define KAVEX_CUPS_MEMBER(name) decltype(&::name) name = nullptr;
    KAVEX_CUPS_FUNCTIONS(KAVEX_CUPS_MEMBER)
#undef KAVEX_CUPS_MEMBER
};
#pragma GCC diagnostic pop

constexpr const char* kCupsLibraryName = KAVEX_CUPS_SONAME;   // as the build found it

struct TLoadedCups {
    TCupsLibrary functions;
    bool loaded = false;
    std::string error;   // why it could not be opened
};

const TLoadedCups& LoadedCups()
{
    static const TLoadedCups cups = [] {
        TLoadedCups c;
        // Qt's printing support opens the same library for its own questions.
        TSystemLibrary library(kCupsLibraryName);
#define KAVEX_CUPS_FIND(name) library.Find(c.functions.name, #name);
        KAVEX_CUPS_FUNCTIONS(KAVEX_CUPS_FIND)
#undef KAVEX_CUPS_FIND
        c.loaded = library.Ok();
        c.error = library.Error();
        return c;
    }();
    return cups;
}

// The library's functions; only called after CupsAvailable() said yes.
const TCupsLibrary& Cups()
{
    return LoadedCups().functions;
}

// Whether the library could be opened; if not, why (naming the queue).
bool CupsAvailable(const std::string& queue, std::string* why)
{
    const TLoadedCups& cups = LoadedCups();
    if (!cups.loaded && why)
        *why = "The print queue \"" + queue + "\" cannot be reached: the print server's library cannot be opened (" +
               cups.error + ").";
    return cups.loaded;
}

bool CupsAvailable()
{
    return LoadedCups().loaded;
}

// A named queue of the server (null when it has none of that name).
struct TDest {
    explicit TDest(const std::string& queue) : dest(Cups().cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(), nullptr)) {}
    ~TDest()
    {
        if (dest)
            Cups().cupsFreeDests(1, dest);
    }
    TDest(const TDest&) = delete;
    TDest& operator=(const TDest&) = delete;
    cups_dest_t* dest;
};

// The resolution's dots per inch across (a resolution beyond any device's
// is kept within +-100,000: dots per centimetre as many as an int holds would
// overflow as dots per inch); 0 for units that are neither inches nor
// centimetres.
int DotsPerInch(ipp_attribute_t* attribute, int index)
{
    ipp_res_t units = IPP_RES_PER_INCH;
    int y = 0;
    const int x = Cups().ippGetResolution(attribute, index, &y, &units);
    // The units are the byte the message carried: read as a number, since
    // any other value than the two units is no value of the enumeration.
    int unitsValue = 0;
    static_assert(sizeof unitsValue == sizeof units);
    std::memcpy(&unitsValue, &units, sizeof unitsValue);
    if (unitsValue != IPP_RES_PER_INCH && unitsValue != IPP_RES_PER_CM)
        return 0;
    const double dpi = unitsValue == IPP_RES_PER_CM ? x * 2.54 + 0.5 : double(x);
    return int(std::clamp(dpi, -100000.0, 100000.0));
}

// An IPP message read from memory.
struct TMemoryReader {
    const uint8_t* data;
    size_t left;
};

ssize_t ReadMemory(void* context, ipp_uchar_t* buffer, size_t bytes)
{
    auto* in = static_cast<TMemoryReader*>(context);
    const size_t n = std::min(bytes, in->left);
    std::memcpy(buffer, in->data, n);
    in->data += n;
    in->left -= n;
    return ssize_t(n);
}

std::string QueueError(const std::string& queue, const char* what)
{
    std::string text = "The print queue \"" + queue + "\" " + what;
    const char* server = Cups().cupsLastErrorString();
    if (server && *server)
        text += std::string(": ") + server;
    return text + ".";
}

std::string Number(double value)
{
    return QByteArray::number(value, 'f', 3).toStdString();
}

} // namespace

namespace {

// Whether a client.conf names a server ("ServerName host[:port]" or a
// socket), as libcups reads the file: a directive is the first word of a
// line, in any case.
bool NamesAServer(const std::string& clientConf)
{
    std::FILE* file = std::fopen(clientConf.c_str(), "r");
    if (!file)
        return false;
    bool names = false;
    char line[1024];
    while (!names && std::fgets(line, sizeof line, file)) {
        const char* word = line;
        while (*word == ' ' || *word == '\t')
            ++word;
        names = strncasecmp(word, "ServerName", 10) == 0 && (word[10] == ' ' || word[10] == '\t');
    }
    std::fclose(file);
    return names;
}

// Whether something takes connections at an address of this machine: a
// refusal comes at once; an answer that takes longer than a quarter of a
// second counts as taken, as a busy server's would.
bool TakesConnections(const sockaddr* address, socklen_t length)
{
    const int s = socket(address->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0)
        return false;
    bool taken = connect(s, address, length) == 0;
    if (!taken && errno == EINPROGRESS) {
        pollfd wait{s, POLLOUT, 0};
        const int ready = poll(&wait, 1, 250);
        int error = 0;
        socklen_t size = sizeof error;
        taken = ready == 0 || (ready > 0 && getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0);
    }
    close(s);
    return taken;
}

} // namespace

bool CupsSchedulerReachable()
{
    // Where libcups finds its server, in its order: the environment, the
    // user's and the system's client.conf, the scheduler's socket, then
    // "localhost" on the IPP port.
    if (const char* server = std::getenv("CUPS_SERVER"); server && *server)
        return true;
    if (const char* home = std::getenv("HOME"); home && *home && NamesAServer(std::string(home) + "/.cups/client.conf"))
        return true;
    const char* root = std::getenv("CUPS_SERVERROOT");
    if (NamesAServer(std::string(root && *root ? root : "/etc/cups") + "/client.conf"))
        return true;
    for (const char* socket : {"/run/cups/cups.sock", "/var/run/cups/cups.sock"})
        if (access(socket, F_OK) == 0)
            return true;
    int port = 631;
    if (const char* p = std::getenv("IPP_PORT"); p && *p) {
        char* end = nullptr;
        const long value = std::strtol(p, &end, 10);
        if (*end == '\0' && value > 0 && value < 65536)
            port = int(value);
    }
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    v4.sin_port = htons(uint16_t(port));
    v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(uint16_t(port));
    v6.sin6_addr = in6addr_loopback;
    return TakesConnections(reinterpret_cast<const sockaddr*>(&v4), sizeof v4) ||
           TakesConnections(reinterpret_cast<const sockaddr*>(&v6), sizeof v6);
}

int CupsResolutionOf(ipp_t* attributes)
{
    if (!attributes || !CupsAvailable())
        return 0;
    int dpi = 0;
    ipp_attribute_t* def = Cups().ippFindAttribute(attributes, "printer-resolution-default", IPP_TAG_ZERO);
    if (def && Cups().ippGetValueTag(def) == IPP_TAG_RESOLUTION && Cups().ippGetCount(def) > 0)
        dpi = DotsPerInch(def, 0);
    if (dpi <= 0) {
        ipp_attribute_t* all = Cups().ippFindAttribute(attributes, "printer-resolution-supported", IPP_TAG_ZERO);
        for (int i = 0; all && Cups().ippGetValueTag(all) == IPP_TAG_RESOLUTION && i < Cups().ippGetCount(all); ++i) {
            const int r = DotsPerInch(all, i);
            if (r <= 1200)
                dpi = std::max(dpi, r);
        }
    }
    return dpi > 0 && dpi <= 1200 ? dpi : 0;
}

int CupsResolutionOfMessage(const uint8_t* data, size_t size)
{
    if (!CupsAvailable())
        return -1;
    TMemoryReader in{data, size};
    ipp_t* message = Cups().ippNew();
    // Read blocking, the message comes whole or not at all.
    const ipp_state_t state = Cups().ippReadIO(&in, ReadMemory, 1, nullptr, message);
    const int dpi = state == IPP_STATE_DATA ? CupsResolutionOf(message) : -1;
    Cups().ippDelete(message);
    return dpi;
}

int CupsQueueResolution(const std::string& queue)
{
    if (!CupsAvailable())
        return 0;
    TDest d(queue);
    if (!d.dest)
        return 0;
    cups_dinfo_t* info = Cups().cupsCopyDestInfo(CUPS_HTTP_DEFAULT, d.dest);
    if (!info)
        return 0;
    // The two attributes the resolution is read from, as the scheduler
    // answered them.
    ipp_t* attributes = Cups().ippNew();
    if (ipp_attribute_t* def = Cups().cupsFindDestDefault(CUPS_HTTP_DEFAULT, d.dest, info, "printer-resolution"))
        Cups().ippCopyAttribute(attributes, def, 0);
    if (ipp_attribute_t* all = Cups().cupsFindDestSupported(CUPS_HTTP_DEFAULT, d.dest, info, "printer-resolution"))
        Cups().ippCopyAttribute(attributes, all, 0);
    const int dpi = CupsResolutionOf(attributes);
    Cups().ippDelete(attributes);
    Cups().cupsFreeDestInfo(info);
    return dpi;
}

bool CupsQueueReady(const std::string& queue, std::string* why)
{
    if (!CupsAvailable(queue, why))
        return false;
    TDest d(queue);
    if (!d.dest) {
        if (why)
            *why = QueueError(queue, "does not exist");
        return false;
    }
    const char* accepting = Cups().cupsGetOption("printer-is-accepting-jobs", d.dest->num_options, d.dest->options);
    if (accepting && std::string(accepting) == "false") {
        if (why)
            *why = "The print queue \"" + queue + "\" is not accepting jobs.";
        return false;
    }
    return true;
}

std::string CupsMediaName(int widthTenthMm, int lengthTenthMm)
{
    // PWG sizes are hundredths of a millimetre; a size that is no standard
    // paper gets a custom name of its own.
    pwg_media_t* media = CupsAvailable() ? Cups().pwgMediaForSize(widthTenthMm * 10, lengthTenthMm * 10) : nullptr;
    if (media && media->pwg)
        return media->pwg;
    return "Custom." + Number(widthTenthMm / 10.0) + "x" + Number(lengthTenthMm / 10.0) + "mm";
}

// The PPD interface is the one libcups keeps for drivers' descriptions; it
// is marked deprecated, but a queue's driver settings are told nowhere else.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

void AddPpdOptions(ppd_option_t* option, int count, std::vector<TQueueOption>& options)
{
    for (int i = 0; option && i < count; ++i, ++option) {
        if (option->ui != PPD_UI_PICKONE)
            continue;
        TQueueOption o{option->keyword, option->text, {}};
        for (int c = 0; option->choices && c < option->num_choices; ++c)
            o.Choices.push_back(TQueueChoice{option->choices[c].choice, option->choices[c].text});
        options.push_back(std::move(o));
    }
}

void AddPpdGroups(ppd_group_t* group, int count, std::vector<TQueueOption>& options)
{
    for (int i = 0; group && i < count; ++i, ++group) {
        AddPpdOptions(group->options, group->num_options, options);
        AddPpdGroups(group->subgroups, group->num_subgroups, options);
    }
}

} // namespace

bool ReadPpdOptions(const std::string& ppdFile, std::vector<TQueueOption>& options)
{
    options.clear();
    if (!CupsAvailable())
        return false;
    ppd_file_t* ppd = Cups().ppdOpenFile(ppdFile.c_str());
    if (!ppd)
        return false;
    AddPpdGroups(ppd->groups, ppd->num_groups, options);
    Cups().ppdClose(ppd);
    return true;
}

bool CupsQueueOptions(const std::string& queue, std::vector<TQueueOption>& options)
{
    options.clear();
    if (!CupsAvailable())
        return false;
    // A copy of the queue's description in a temporary file of its own.
    const char* copy = Cups().cupsGetPPD2(CUPS_HTTP_DEFAULT, queue.c_str());
    if (!copy)
        return false;
    const std::string file = copy;
    const bool read = ReadPpdOptions(file, options);
    unlink(file.c_str());
    return read;
}

#pragma GCC diagnostic pop

bool SubmitCupsPdfJob(const std::string& queue, const std::string& title, const std::string& pdfFile,
                      const std::string& media, int copies, std::string* why, const TJobOptions& jobOptions)
{
    if (!CupsAvailable(queue, why))
        return false;
    auto fail = [&](const char* what) {
        if (why)
            *why = QueueError(queue, what);
        return false;
    };
    QFile file(QString::fromStdString(pdfFile));
    if (!file.open(QIODevice::ReadOnly)) {
        if (why)
            *why = "The document of the job for the print queue \"" + queue + "\" cannot be read: " +
                   file.errorString().toStdString() + ".";
        return false;
    }
    cups_option_t* options = nullptr;
    int count = 0;
    if (!media.empty())
        count = Cups().cupsAddOption("media", media.c_str(), count, &options);
    if (copies > 1)
        count = Cups().cupsAddOption("copies", std::to_string(copies).c_str(), count, &options);
    for (const auto& [name, value] : jobOptions)
        count = Cups().cupsAddOption(name.c_str(), value.c_str(), count, &options);
    const int job = Cups().cupsCreateJob(CUPS_HTTP_DEFAULT, queue.c_str(), title.c_str(), count, options);
    Cups().cupsFreeOptions(count, options);
    if (job <= 0)
        return fail("refused the job");
    bool sent = Cups().cupsStartDocument(CUPS_HTTP_DEFAULT, queue.c_str(), job, title.c_str(), CUPS_FORMAT_PDF, 1) ==
                HTTP_STATUS_CONTINUE;
    std::vector<char> buffer(64 * 1024);
    while (sent) {
        const qint64 n = file.read(buffer.data(), qint64(buffer.size()));
        if (n < 0) {
            sent = false;
            break;
        }
        if (n == 0)
            break;
        sent = Cups().cupsWriteRequestData(CUPS_HTTP_DEFAULT, buffer.data(), size_t(n)) == HTTP_STATUS_CONTINUE;
    }
    // The document is finished in every case: the connection is free again
    // for the cancel below.
    const ipp_status_t status = Cups().cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.c_str());
    if (sent && status <= IPP_STATUS_OK_EVENTS_COMPLETE)
        return true;
    const std::string reason = QueueError(queue, "did not take the whole job");
    Cups().cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.c_str(), job, 0);
    if (why)
        *why = reason;
    return false;
}

// ---------------------------------------------------------------- the document

TRasterPdfWriter::TRasterPdfWriter(QIODevice* out, double widthMm, double lengthMm, int dpi)
    : out_(out), widthPt_(widthMm * 72 / 25.4), heightPt_(lengthMm * 72 / 25.4), dpi_(std::max(1, dpi))
{
    Write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    NewObject();   // 1: the catalog
    NewObject();   // 2: the page tree
}

int TRasterPdfWriter::NewObject()
{
    offsets_.push_back(-1);
    return int(offsets_.size());
}

void TRasterPdfWriter::Write(const std::string& bytes)
{
    if (failed_)
        return;
    if (out_->write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
        failed_ = true;
    offset_ += int64_t(bytes.size());
}

void TRasterPdfWriter::WriteStream(int id, const std::string& dictionary, const QByteArray& data)
{
    offsets_[size_t(id - 1)] = offset_;
    Write(std::to_string(id) + " 0 obj\n<< " + dictionary + " /Length " + std::to_string(data.size()) +
          " >>\nstream\n");
    Write(std::string(data.constData(), size_t(data.size())));
    Write("\nendstream\nendobj\n");
}

bool TRasterPdfWriter::AddPage(const QImage& given)
{
    if (failed_)
        return false;
    const QImage page = given.format() == QImage::Format_RGB32 || given.format() == QImage::Format_ARGB32
                            ? given
                            : given.convertToFormat(QImage::Format_RGB32);
    const int w = page.width(), h = page.height();
    bool pure = true;
    for (int y = 0; pure && y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(page.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb c = row[x] & 0xFFFFFFu;
            if (c != 0 && c != 0xFFFFFFu) {
                pure = false;
                break;
            }
        }
    }
    // A black-and-white page is one bit a dot (1 white); any other page
    // RGB.
    QByteArray raw;
    if (pure) {
        const int stride = (w + 7) / 8;
        raw.resize(qsizetype(stride) * h, char(0));
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(page.constScanLine(y));
            auto* bits = reinterpret_cast<uint8_t*>(raw.data()) + qsizetype(stride) * y;
            for (int x = 0; x < w; ++x)
                if (row[x] & 0xFFFFFFu)
                    bits[x / 8] |= uint8_t(0x80 >> (x % 8));
        }
    } else {
        raw.resize(qsizetype(w) * h * 3);
        char* p = raw.data();
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(page.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                *p++ = char(qRed(row[x]));
                *p++ = char(qGreen(row[x]));
                *p++ = char(qBlue(row[x]));
            }
        }
    }
    // qCompress puts the length before the zlib stream that FlateDecode
    // reads.
    const QByteArray deflated = qCompress(raw, 6).mid(4);
    raw = QByteArray();
    const int image = NewObject();
    WriteStream(image,
                "/Type /XObject /Subtype /Image /Width " + std::to_string(w) + " /Height " + std::to_string(h) +
                    (pure ? " /ColorSpace /DeviceGray /BitsPerComponent 1" : " /ColorSpace /DeviceRGB /BitsPerComponent 8") +
                    " /Interpolate false /Filter /FlateDecode",
                deflated);
    // One dot of the raster is one dot at the resolution, from the page's
    // top left corner.
    const double iw = w * 72.0 / dpi_, ih = h * 72.0 / dpi_;
    const std::string content =
        "q " + Number(iw) + " 0 0 " + Number(ih) + " 0 " + Number(heightPt_ - ih) + " cm /P Do Q\n";
    const int contents = NewObject();
    WriteStream(contents, "", QByteArray(content.data(), qsizetype(content.size())));
    const int pageId = NewObject();
    offsets_[size_t(pageId - 1)] = offset_;
    Write(std::to_string(pageId) + " 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + Number(widthPt_) + " " +
          Number(heightPt_) + "] /Resources << /XObject << /P " + std::to_string(image) + " 0 R >> >> /Contents " +
          std::to_string(contents) + " 0 R >>\nendobj\n");
    pages_.push_back(pageId);
    return !failed_;
}

bool TRasterPdfWriter::Finish()
{
    if (pages_.empty() && !failed_) {
        const int contents = NewObject();
        WriteStream(contents, "", QByteArray());
        const int pageId = NewObject();
        offsets_[size_t(pageId - 1)] = offset_;
        Write(std::to_string(pageId) + " 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + Number(widthPt_) +
              " " + Number(heightPt_) + "] /Resources << >> /Contents " + std::to_string(contents) +
              " 0 R >>\nendobj\n");
        pages_.push_back(pageId);
    }
    offsets_[0] = offset_;
    Write("1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
    offsets_[1] = offset_;
    std::string kids;
    for (int id : pages_)
        kids += std::to_string(id) + " 0 R ";
    Write("2 0 obj\n<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages_.size()) +
          " >>\nendobj\n");
    const int64_t xref = offset_;
    Write(PdfCrossReference(offsets_));
    Write("trailer\n<< /Size " + std::to_string(offsets_.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
          std::to_string(xref) + "\n%%EOF\n");
    return !failed_;
}
