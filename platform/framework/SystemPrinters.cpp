#include "platform/framework/SystemPrinters.h"

#include "platform/framework/CupsJob.h"
#include "platform/win/files/TemporaryFiles.h"
#include "platform/win/files/SavedFile.h"
#include "platform/win/folders/Folders.h"
#include "platform/win/printing/PrintedFile.h"
#include "platform/win/printing/Spooler.h"

#include <QCoreApplication>
#include <QPageSize>
#include <QPrinterInfo>
#include <QTemporaryFile>
#include <QTimer>

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kSourceKey = "system";

// What the scheduler answered while a spooler snapshot lives
// (TSpoolerSnapshot), under its number.
struct QueueSnapshot {
    std::mutex lock;
    uint64_t number = 0;
    std::optional<QList<QPrinterInfo>> available;
    std::optional<QString> defaultName;
    std::map<std::string, QPrinterInfo> infos;
    std::map<std::string, TQueueDescription> described;
    std::optional<bool> reachable;
};

QueueSnapshot& Snapshot()
{
    static QueueSnapshot snapshot;
    return snapshot;
}

// Whether answers may be kept now (a snapshot lives); what was kept under
// another snapshot is dropped. Called with the lock held.
bool Keeping(QueueSnapshot& k)
{
    const uint64_t number = SpoolerSnapshotNumber();
    if (number != k.number) {
        k.available.reset();
        k.defaultName.reset();
        k.infos.clear();
        k.described.clear();
        k.reachable.reset();
        k.number = number;
    }
    return number != 0;
}

// Whether the print server may answer (CupsSchedulerReachable); without one
// there are no queues, and Qt's printing support, which would open the print
// server's library to learn so, is not asked. Called with the lock held.
bool Reachable(QueueSnapshot& k, bool keeping)
{
    return KeptOrMade(k.reachable, keeping, [] { return CupsSchedulerReachable(); });
}

QList<QPrinterInfo> AvailableQueues()
{
    QueueSnapshot& k = Snapshot();
    std::lock_guard guard(k.lock);
    const bool keeping = Keeping(k);
    return KeptOrMade(k.available, keeping, [&] {
        return Reachable(k, keeping) ? QPrinterInfo::availablePrinters() : QList<QPrinterInfo>();
    });
}

// The queues' names: outside a snapshot without a description of each
// (the watch of the list asks every few seconds).
QStringList AvailableQueueNames()
{
    {
        QueueSnapshot& k = Snapshot();
        std::lock_guard guard(k.lock);
        if (!Keeping(k))
            return Reachable(k, false) ? QPrinterInfo::availablePrinterNames() : QStringList();
    }
    QStringList names;
    for (const QPrinterInfo& info : AvailableQueues())
        names.push_back(info.printerName());
    return names;
}

QString DefaultQueueName()
{
    QueueSnapshot& k = Snapshot();
    std::lock_guard guard(k.lock);
    const bool keeping = Keeping(k);
    return KeptOrMade(k.defaultName, keeping,
                      [&] { return Reachable(k, keeping) ? QPrinterInfo::defaultPrinterName() : QString(); });
}

QPrinterInfo InfoOf(const std::string& name)
{
    QueueSnapshot& k = Snapshot();
    std::lock_guard guard(k.lock);
    const QString wanted = QString::fromStdString(name);
    const bool keeping = Keeping(k);
    if (keeping) {
        if (auto it = k.infos.find(name); it != k.infos.end())
            return it->second;
        if (k.available)
            for (const QPrinterInfo& info : *k.available)
                if (info.printerName() == wanted)
                    return k.infos[name] = info;
    }
    QPrinterInfo info = Reachable(k, keeping) ? QPrinterInfo::printerInfo(wanted) : QPrinterInfo();
    if (keeping)
        k.infos[name] = info;
    return info;
}

// The largest length a device mode holds, in tenths of a millimetre.
constexpr int kMaxTenthMm = 32767;

// The paper of the label's own size that every queue offers after its own:
// a job asks the queue for its paper by its size, whatever size it is.
constexpr const char* kLabelSizePaper = "label size";

// A length in millimetres as tenths of a millimetre (rounded, or cut) within
// lo..hi; a length that is no number counts as lo.
int TenthMm(double mm, int lo, int hi, bool round = true)
{
    const double tenths = mm * 10 + (round ? 0.5 : 0.0);
    if (!(tenths >= lo))
        return lo;
    if (tenths >= hi)
        return hi;
    return int(tenths);
}

int PaperIdOf(const TQueuePaper& paper)
{
    return StandardPaperId(TenthMm(paper.WidthMm, 0, kMaxTenthMm), TenthMm(paper.LengthMm, 0, kMaxTenthMm));
}

TQueuePaper PaperOf(const QPageSize& size)
{
    const QSizeF mm = size.size(QPageSize::Millimeter);
    return TQueuePaper{size.name().toStdString(), mm.width(), mm.height()};
}

// What Qt's printing support tells of the queue (without its resolution,
// which takes a question to the scheduler of its own).
TQueueDescription DescribeQueue(const QPrinterInfo& info)
{
    TQueueDescription queue;
    for (const QPageSize& size : info.supportedPageSizes())
        queue.Papers.push_back(PaperOf(size));
    if (info.defaultPageSize().isValid())
        queue.DefaultPaper = PaperOf(info.defaultPageSize());
    queue.Smallest = PaperOf(info.minimumPhysicalPageSize());
    queue.Largest = PaperOf(info.maximumPhysicalPageSize());
    queue.CustomSizes = info.supportsCustomPageSizes() || queue.Papers.empty();
    return queue;
}

// The queue's description with its resolution (CupsQueueResolution), kept
// while a snapshot lives.
TQueueDescription DescribeQueueWithResolution(const std::string& name, const QPrinterInfo& info)
{
    QueueSnapshot& k = Snapshot();
    {
        std::lock_guard guard(k.lock);
        if (Keeping(k))
            if (auto it = k.described.find(name); it != k.described.end())
                return it->second;
    }
    TQueueDescription queue = DescribeQueue(info);
    queue.Dpi = CupsQueueResolution(name);
    std::lock_guard guard(k.lock);
    if (Keeping(k))
        k.described[name] = queue;
    return queue;
}

// The queue's resolution: the one it reports, else 300 dots per inch (a
// queue without a driver tells none; what Qt guesses for it, 72, would
// print bars and small text too coarse).
constexpr int kUntoldResolution = 300;

int ResolutionOf(int told)
{
    return told > 0 ? told : kUntoldResolution;
}

std::vector<int> Resolutions(const std::string& queue)
{
    return {ResolutionOf(CupsQueueResolution(queue))};
}

// A job on a queue: its pages become a PDF document (CupsJob.h) in a
// temporary file, handed to the queue when the job ends; or the document
// goes into a file when the job's output names one.
class TQueueDevice : public TGdiPrinterDevice {
public:
    TQueueDevice(std::string queue, const DEVMODE& dm, int dpi, std::string output)
        : queue_(std::move(queue)), dpi_(dpi), output_(std::move(output))
    {
        int w = 2100, l = 2970;
        if (!StandardPaperSize(dm.dmPaperSize, w, l) && dm.dmPaperWidth > 0 && dm.dmPaperLength > 0) {
            w = dm.dmPaperWidth;
            l = dm.dmPaperLength;
        }
        width_ = w;
        length_ = l;
        landscape_ = dm.dmOrientation == DMORIENT_LANDSCAPE;
        copies_ = std::max<int>(1, dm.dmCopies);
        options_ = QueueJobOptions(&dm);
    }

    ~TQueueDevice() { DropSpool(); }

    TGdiDeviceInfo GetDeviceInfo() const override
    {
        TGdiDeviceInfo info;
        info.DpiX = info.DpiY = dpi_;
        const auto [w, l] = PageTenthMm();
        info.PhysicalWidth = info.PrintableWidth = std::max(1, int(int64_t(w) * dpi_ / 254));
        info.PhysicalHeight = info.PrintableHeight = std::max(1, int(int64_t(l) * dpi_ / 254));
        info.BitsPixel = 24;
        return info;
    }

    int StartDoc(const std::string& docName, const std::string& jobOutput) override
    {
        if (writer_)
            return 0;
        failure_.clear();
        const std::string& output = jobOutput.empty() ? output_ : jobOutput;
        QIODevice* device = nullptr;
        if (!output.empty() && output.back() != ':') {
            file_ = output;
            RemoveLeftTemporariesBeside(file_);
            saved_ = std::make_unique<TSavedFile>(file_);
            if (!saved_->open(QIODevice::WriteOnly)) {
                failure_ = OutputFileFailure(file_, *saved_);
                saved_.reset();
                return 0;
            }
            device = saved_.get();
        } else {
            // A queue that is gone or refuses jobs fails the job before
            // its pages are drawn.
            file_.clear();
            if (!CupsQueueReady(queue_, &failure_))
                return 0;
            spool_ = std::make_unique<QTemporaryFile>(QString::fromStdString(TempFolder()) + "/queue-XXXXXX.pdf");
            if (!spool_->open()) {
                failure_ = "The job for the print queue \"" + queue_ + "\" cannot be spooled in " + TempFolder() +
                           ": " + spool_->errorString().toStdString() + ".";
                spool_.reset();
                return 0;
            }
            // Removed with the job, or on SIGTERM and SIGINT.
            spoolName_ = spool_->fileName().toStdString();
            KeepTemporary(spoolName_);
            device = spool_.get();
        }
        title_ = docName;
        const auto [w, l] = PageTenthMm();
        writer_ = std::make_unique<TRasterPdfWriter>(device, w / 10.0, l / 10.0, dpi_);
        return 1;
    }

    bool StartPage() override { return writer_ != nullptr; }

    bool EndPage(const QImage& page) override
    {
        if (!writer_)
            return false;
        if (writer_->AddPage(page))
            return true;
        WriteFailed();
        return false;
    }

    bool EndDoc() override
    {
        if (!writer_)
            return false;
        bool ok = writer_->Finish();
        writer_.reset();
        if (!ok)
            WriteFailed();
        if (saved_) {
            if (ok && !saved_->commit()) {
                WriteFailed();
                ok = false;
            }
            if (!ok)
                saved_->cancelWriting();
            saved_.reset();
            // A job printed into a file says where it went.
            if (ok)
                NotePrintedFile(file_);
            return ok;
        }
        if (ok && !spool_->flush()) {
            WriteFailed();
            ok = false;
        }
        if (ok) {
            const auto [w, l] = PageTenthMm();
            ok = SubmitCupsPdfJob(queue_, title_, spool_->fileName().toStdString(), CupsMediaName(w, l), copies_,
                                  &failure_, options_);
        }
        DropSpool();
        return ok;
    }

    bool AbortDoc() override
    {
        if (!writer_)
            return false;
        writer_.reset();
        if (saved_)
            saved_->cancelWriting();
        saved_.reset();
        DropSpool();
        return true;
    }

    std::string FailureReason() const override { return failure_; }

    int Escape(int escape, int inSize, const char* in, int, char*) override
    {
        if (escape == QUERYESCSUPPORT)
            return inSize >= 4 && in && int(ReadLE32(in)) == SETCOPYCOUNT ? 1 : 0;
        if (escape == SETCOPYCOUNT && inSize >= 4 && in) {
            copies_ = std::clamp(int(ReadLE32(in)), 1, 999);
            return 1;
        }
        return 0;
    }

private:
    void DropSpool()
    {
        spool_.reset();
        if (!spoolName_.empty())
            ForgetTemporary(spoolName_);
        spoolName_.clear();
    }

    // The page as printed (0.1 mm): the paper, turned for landscape.
    std::pair<int, int> PageTenthMm() const
    {
        return landscape_ ? std::make_pair(length_, width_) : std::make_pair(width_, length_);
    }

    void WriteFailed()
    {
        if (!failure_.empty())
            return;
        if (saved_)
            failure_ = OutputFileFailure(file_, *saved_);
        else if (spool_)
            failure_ = "The job for the print queue \"" + queue_ + "\" cannot be spooled in " + TempFolder() + ": " +
                       spool_->errorString().toStdString() + ".";
    }

    std::string queue_;
    int dpi_;
    std::string output_;
    int width_ = 2100, length_ = 2970;
    bool landscape_ = false;
    int copies_ = 1;
    TJobOptions options_;   // the settings of the queue's driver chosen for the job
    std::string title_;
    std::string file_;
    std::unique_ptr<TSavedFile> saved_;        // the job's output file
    std::unique_ptr<QTemporaryFile> spool_;   // the document for the queue
    std::string spoolName_;                   // its name, among the temporaries
    std::unique_ptr<TRasterPdfWriter> writer_;
    std::string failure_;
};

class TQueueDriver : public TPrinterDriver {
public:
    bool GetDevMode(const TPrinterEntry& printer, TDevModeBuffer& devMode) override
    {
        const QPrinterInfo info = InfoOf(printer.Name);
        if (info.isNull())
            return false;
        devMode = QueueDevMode(printer.Name, DescribeQueueWithResolution(printer.Name, info));
        return true;
    }

    bool MergeDevMode(const TPrinterEntry& printer, const TDevModeBuffer& in, TDevModeBuffer& out) override
    {
        const QPrinterInfo info = InfoOf(printer.Name);
        if (info.isNull())
            return false;
        const TQueueDescription queue = DescribeQueueWithResolution(printer.Name, info);
        TDevModeBuffer merged = QueueDevMode(printer.Name, queue);
        MergeQueueDevMode(in.Get(), merged, queue);
        out = std::move(merged);
        return true;
    }

    int SetPrintSetting(const TPrinterEntry& printer, TPrintSetting setting, const std::string& value,
                        TDevModeBuffer& devMode, std::string* about) override
    {
        // A queue without a description (no driver) has no settings.
        std::vector<TQueueOption> options;
        CupsQueueOptions(printer.Name, options);
        return SetQueuePrintSetting(printer.Name, options, setting, value, devMode, about);
    }

    int DeviceCapabilities(const TPrinterEntry& printer, WORD capability, char* output,
                           const DEVMODE* devMode) override
    {
        const QPrinterInfo info = InfoOf(printer.Name);
        if (info.isNull())
            return -1;
        TQueueDescription queue = DescribeQueue(info);
        if (capability == DC_ENUMRESOLUTIONS)
            queue.Dpi = CupsQueueResolution(printer.Name);
        return QueueDeviceCapability(queue, capability, output, devMode);
    }

    std::shared_ptr<TGdiPrinterDevice> CreateDevice(const TPrinterEntry& printer, const std::string& output,
                                                    const DEVMODE* devMode) override
    {
        TDevModeBuffer dm;
        if (!GetDevMode(printer, dm))
            return nullptr;
        if (devMode) {
            TDevModeBuffer given;
            if (given.Assign(devMode, DevModeTotalSize(devMode)))
                MergeDevMode(printer, given, dm);
        }
        return MakeQueueDevice(printer.Name, *dm.Get(), Resolutions(printer.Name).front(), output);
    }
};

} // namespace

TDevModeBuffer QueueDevMode(const std::string& queue, const TQueueDescription& queueInfo)
{
    TDevModeBuffer devMode(queue.c_str());
    DEVMODE* dm = devMode.Get();
    dm->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES;
    dm->dmOrientation = DMORIENT_PORTRAIT;
    TQueuePaper paper = queueInfo.DefaultPaper;
    if (!(paper.WidthMm > 0 && paper.LengthMm > 0))
        paper = TQueuePaper{"A4", 210, 297};
    dm->dmPaperSize = short(PaperIdOf(paper));
    dm->dmPaperWidth = short(TenthMm(paper.WidthMm, 1, kMaxTenthMm));
    dm->dmPaperLength = short(TenthMm(paper.LengthMm, 1, kMaxTenthMm));
    dm->dmScale = 100;
    dm->dmCopies = 1;
    dm->dmPrintQuality = short(ResolutionOf(queueInfo.Dpi));
    return devMode;
}

bool QueueTakesPaper(const TQueueDescription& queue, int width, int length)
{
    if (queue.CustomSizes)
        return true;
    return std::any_of(queue.Papers.begin(), queue.Papers.end(), [&](const TQueuePaper& paper) {
        return std::abs(TenthMm(paper.WidthMm, 0, kMaxTenthMm) - width) <= 10 &&
               std::abs(TenthMm(paper.LengthMm, 0, kMaxTenthMm) - length) <= 10;
    });
}

namespace {

void MergeInto(const DEVMODE* src, TDevModeBuffer& devMode, const TQueueDescription* queue)
{
    DEVMODE* dm = devMode.Get();
    if (!src || !dm)
        return;
    if ((src->dmFields & DM_ORIENTATION) &&
        (src->dmOrientation == DMORIENT_PORTRAIT || src->dmOrientation == DMORIENT_LANDSCAPE))
        dm->dmOrientation = src->dmOrientation;
    int w = 0, l = 0;
    bool paper = false;
    if ((src->dmFields & DM_PAPERSIZE) && StandardPaperSize(src->dmPaperSize, w, l)) {
        paper = true;
    } else if ((src->dmFields & DM_PAPERSIZE) && src->dmPaperSize == DMPAPER_USER && src->dmPaperWidth > 0 &&
               src->dmPaperLength > 0) {
        paper = true;
        w = src->dmPaperWidth;
        l = src->dmPaperLength;
    }
    // A paper the queue does not print stays out: the queue would print
    // the page on its default paper, scaled.
    if (paper && (!queue || QueueTakesPaper(*queue, w, l))) {
        dm->dmPaperSize = StandardPaperSize(src->dmPaperSize, w, l) ? src->dmPaperSize : short(DMPAPER_USER);
        dm->dmPaperWidth = short(w);
        dm->dmPaperLength = short(l);
    }
    if ((src->dmFields & DM_COPIES) && src->dmCopies > 0)
        dm->dmCopies = short(std::min<int>(src->dmCopies, 999));
    const TJobOptions options = QueueJobOptions(src);
    if (!options.empty())
        SetQueueJobOptions(devMode, options);
}

} // namespace

void MergeQueueDevMode(const DEVMODE* src, TDevModeBuffer& devMode, const TQueueDescription& queue)
{
    MergeInto(src, devMode, &queue);
}

void MergeQueueDevMode(const DEVMODE* src, TDevModeBuffer& devMode)
{
    MergeInto(src, devMode, nullptr);
}

// ---------------------------------------------------------------- the driver's settings

namespace {

constexpr char kOptionsMark[] = "KXQO";
constexpr size_t kOptionsMarkSize = 4;

std::string Lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Trimmed(const std::string& text)
{
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos)
        return {};
    return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

bool Speaks(const TQueueOption& option, std::initializer_list<const char*> words)
{
    const std::string keyword = Lower(option.Keyword), text = Lower(option.Text);
    return std::any_of(words.begin(), words.end(), [&](const char* word) {
        return keyword.find(word) != std::string::npos || text.find(word) != std::string::npos;
    });
}

std::string SettingName(TPrintSetting setting)
{
    switch (setting) {
    case TPrintSetting::Darkness:
        return "print darkness";
    case TPrintSetting::Speed:
        return "print speed";
    default:
        return "print darkness " + std::to_string(int(setting) - int(TPrintSetting::Darkness1) + 1);
    }
}

} // namespace

TJobOptions QueueJobOptions(const DEVMODE* dm)
{
    TJobOptions options;
    if (!dm || dm->dmSize < sizeof(DEVMODE) || dm->dmDriverExtra < kOptionsMarkSize + 1)
        return options;
    const char* area = reinterpret_cast<const char*>(dm) + dm->dmSize;
    const size_t size = dm->dmDriverExtra;
    if (std::memcmp(area, kOptionsMark, kOptionsMarkSize) != 0)
        return options;
    // Pairs of terminated texts up to an empty keyword; a pair the area
    // does not hold whole ends the list.
    size_t at = kOptionsMarkSize;
    while (at < size && area[at]) {
        const char* keyword = area + at;
        const size_t keywordLength = strnlen(keyword, size - at);
        if (at + keywordLength + 1 >= size)
            break;
        const char* choice = keyword + keywordLength + 1;
        const size_t left = size - (at + keywordLength + 1);
        const size_t choiceLength = strnlen(choice, left);
        if (choiceLength == left)
            break;
        options.emplace_back(std::string(keyword, keywordLength), std::string(choice, choiceLength));
        at += keywordLength + 1 + choiceLength + 1;
    }
    return options;
}

void SetQueueJobOptions(TDevModeBuffer& devMode, const TJobOptions& options)
{
    const DEVMODE* old = devMode.Get();
    if (!old)
        return;
    std::string area;
    if (!options.empty()) {
        area.assign(kOptionsMark, kOptionsMarkSize);
        for (const auto& [keyword, choice] : options) {
            // Texts with a NUL cannot be kept; the area holds up to 64 KB.
            if (keyword.empty() || keyword.find('\0') != std::string::npos || choice.find('\0') != std::string::npos ||
                area.size() + keyword.size() + choice.size() + 3 > 0xFFFF)
                continue;
            area += keyword + '\0' + choice + '\0';
        }
        area += '\0';
    }
    TDevModeBuffer fresh(reinterpret_cast<const char*>(old->dmDeviceName), WORD(area.size()));
    std::memcpy(fresh.Bytes(), devMode.Bytes(), std::min<size_t>(old->dmSize, sizeof(DEVMODE)));
    fresh.Get()->dmSize = WORD(sizeof(DEVMODE));
    fresh.Get()->dmDriverExtra = WORD(area.size());
    if (!area.empty())
        std::memcpy(fresh.DriverExtra(), area.data(), area.size());
    devMode = std::move(fresh);
}

const TQueueOption* FindQueueSetting(const std::vector<TQueueOption>& options, TPrintSetting setting)
{
    // A queue's driver has one darkness for the whole print.
    if (setting != TPrintSetting::Darkness && setting != TPrintSetting::Speed)
        return nullptr;
    for (const TQueueOption& option : options) {
        const bool match = setting == TPrintSetting::Darkness ? Speaks(option, {"darkness", "density"})
                                                              : Speaks(option, {"speed", "printrate", "print rate"});
        if (match && !option.Choices.empty())
            return &option;
    }
    return nullptr;
}

const TQueueChoice* FindQueueChoice(const TQueueOption& option, const std::string& value)
{
    const std::string wanted = Lower(Trimmed(value));
    for (const TQueueChoice& choice : option.Choices)
        if (Lower(choice.Keyword) == wanted)
            return &choice;
    for (const TQueueChoice& choice : option.Choices)
        if (Lower(Trimmed(choice.Text)) == wanted)
            return &choice;
    return nullptr;
}

int SetQueuePrintSetting(const std::string& queue, const std::vector<TQueueOption>& options, TPrintSetting setting,
                         const std::string& value, TDevModeBuffer& devMode, std::string* about)
{
    const TQueueOption* option = FindQueueSetting(options, setting);
    if (!option) {
        if (about)
            *about = "The print queue \"" + queue + "\" has no " + SettingName(setting) + " setting.";
        return PRINTSETTING_ABSENT;
    }
    const TQueueChoice* choice = FindQueueChoice(*option, value);
    if (!choice) {
        if (about) {
            *about = "The " + SettingName(setting) + " of the print queue \"" + queue + "\" (" + option->Text +
                     ") is one of: ";
            for (size_t i = 0; i < option->Choices.size(); ++i)
                *about += (i ? ", " : "") + option->Choices[i].Keyword;
            *about += ".";
        }
        return PRINTSETTING_NOT_A_CHOICE;
    }
    TJobOptions chosen = QueueJobOptions(devMode.Get());
    chosen.erase(std::remove_if(chosen.begin(), chosen.end(),
                                [&](const auto& o) { return o.first == option->Keyword; }),
                 chosen.end());
    chosen.emplace_back(option->Keyword, choice->Keyword);
    SetQueueJobOptions(devMode, chosen);
    return PRINTSETTING_SET;
}

int QueueDeviceCapability(const TQueueDescription& queue, WORD capability, char* output, const DEVMODE* devMode)
{
    // The queue's papers, then the paper of the label's size where the queue
    // takes custom sizes.
    const int listed = int(std::min<size_t>(queue.Papers.size(), 0x7FFE));
    const bool labelSize = queue.CustomSizes;
    const int count = listed + (labelSize ? 1 : 0);
    switch (capability) {
    case DC_PAPERS:
        for (int i = 0; output && i < listed; ++i)
            WriteLE16(output + 2 * i, uint16_t(PaperIdOf(queue.Papers[size_t(i)])));
        if (output && labelSize)
            WriteLE16(output + 2 * listed, uint16_t(DMPAPER_USER));
        return count;
    case DC_PAPERNAMES:
        for (int i = 0; output && i < count; ++i) {
            std::memset(output + 64 * i, 0, 64);
            std::strncpy(output + 64 * i, i < listed ? queue.Papers[size_t(i)].Name.c_str() : kLabelSizePaper, 63);
        }
        return count;
    case DC_PAPERSIZE:
        for (int i = 0; output && i < listed; ++i) {
            const TQueuePaper& paper = queue.Papers[size_t(i)];
            WriteLE32(output + 8 * i, uint32_t(TenthMm(paper.WidthMm, 0, kMaxTenthMm)));
            WriteLE32(output + 8 * i + 4, uint32_t(TenthMm(paper.LengthMm, 0, kMaxTenthMm)));
        }
        if (output && labelSize) {
            // The label size is the one the device mode holds (the queue's
            // default paper to start from).
            const DEVMODE* fresh = nullptr;
            TDevModeBuffer own;
            if (!devMode || devMode->dmPaperWidth <= 0 || devMode->dmPaperLength <= 0) {
                own = QueueDevMode({}, queue);
                fresh = own.Get();
            }
            const DEVMODE& size = fresh ? *fresh : *devMode;
            WriteLE32(output + 8 * listed, uint32_t(size.dmPaperWidth));
            WriteLE32(output + 8 * listed + 4, uint32_t(size.dmPaperLength));
        }
        return count;
    case DC_MINEXTENT:
    case DC_MAXEXTENT: {
        // A queue that tells no extents (one without a driver) takes what a
        // device mode holds from 10 mm on, as the PDF printer does.
        const bool smallest = capability == DC_MINEXTENT;
        const TQueuePaper& paper = smallest ? queue.Smallest : queue.Largest;
        uint32_t w = uint32_t(TenthMm(paper.WidthMm, 0, kMaxTenthMm, false));
        uint32_t l = uint32_t(TenthMm(paper.LengthMm, 0, kMaxTenthMm, false));
        if (w == 0 || l == 0)
            w = l = smallest ? 100u : uint32_t(kMaxTenthMm);
        return int(w | (l << 16));
    }
    case DC_ENUMRESOLUTIONS: {
        const int dpi = ResolutionOf(queue.Dpi);
        if (output) {
            WriteLE32(output, uint32_t(dpi));
            WriteLE32(output + 4, uint32_t(dpi));
        }
        return 1;
    }
    default:
        return CommonDeviceCapability(capability);
    }
}

std::shared_ptr<TGdiPrinterDevice> MakeQueueDevice(const std::string& queue, const DEVMODE& devMode, int dpi,
                                                   const std::string& output)
{
    return std::make_shared<TQueueDevice>(queue, devMode, dpi, output);
}

bool TPrinterListWatch::Check()
{
    auto [names, def] = Lister();
    std::sort(names.begin(), names.end());
    const bool changed = Taken && (names != Names || def != Default);
    Taken = true;
    Names = std::move(names);
    Default = std::move(def);
    if (changed)
        NotifyPrinterChange();
    return changed;
}

namespace {

std::pair<std::vector<std::string>, std::string> SystemQueues()
{
    std::vector<std::string> names;
    for (const QString& name : AvailableQueueNames())
        names.push_back(name.toStdString());
    return {names, DefaultQueueName().toStdString()};
}

// The watch of the system's queues, polled while the event loop runs.
void StartQueueWatch()
{
    static QTimer* timer = nullptr;
    if (timer || !QCoreApplication::instance())
        return;
    timer = new QTimer(QCoreApplication::instance());
    auto watch = std::make_shared<TPrinterListWatch>(SystemQueues);
    watch->Check();
    QObject::connect(timer, &QTimer::timeout, timer, [watch] { watch->Check(); });
    timer->start(5000);
}

} // namespace

void InstallSystemPrinters()
{
    StartQueueWatch();
    TPrinterSource source;
    source.List = [] {
        std::vector<TPrinterEntry> list;
        for (const QPrinterInfo& info : AvailableQueues()) {
            const std::string name = info.printerName().toStdString();
            // Names that cannot be printer names of this system are left out.
            if (name.empty() || name.find_first_of(",\\") != std::string::npos)
                continue;
            std::string model = info.makeAndModel().toStdString();
            list.push_back(TPrinterEntry{name, model.empty() ? "CUPS" : model, "CUPS:"});
        }
        return list;
    };
    source.DefaultPrinter = [] { return DefaultQueueName().toStdString(); };
    source.Driver = std::make_shared<TQueueDriver>();
    RegisterPrinterSource(kSourceKey, std::move(source));
}

void RemoveSystemPrinters()
{
    RegisterPrinterSource(kSourceKey, TPrinterSource{});
}
