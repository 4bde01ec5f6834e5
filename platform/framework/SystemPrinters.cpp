#include "platform/framework/SystemPrinters.h"

#include "platform/framework/CupsJob.h"
#include "platform/win/folders/Folders.h"
#include "platform/win/printing/PrintedFile.h"
#include "platform/win/printing/Spooler.h"

#include <QCoreApplication>
#include <QPageSize>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* kSourceKey = "system";

QPrinterInfo InfoOf(const std::string& name)
{
    return QPrinterInfo::printerInfo(QString::fromStdString(name));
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
    }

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
            saved_ = std::make_unique<QSaveFile>(QString::fromStdString(file_));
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
                                  &failure_);
        }
        spool_.reset();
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
        spool_.reset();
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
    std::string title_;
    std::string file_;
    std::unique_ptr<QSaveFile> saved_;        // the job's output file
    std::unique_ptr<QTemporaryFile> spool_;   // the document for the queue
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
        TQueueDescription queue = DescribeQueue(info);
        queue.Dpi = CupsQueueResolution(printer.Name);
        devMode = QueueDevMode(printer.Name, queue);
        return true;
    }

    bool MergeDevMode(const TPrinterEntry& printer, const TDevModeBuffer& in, TDevModeBuffer& out) override
    {
        TDevModeBuffer merged;
        if (!GetDevMode(printer, merged))
            return false;
        MergeQueueDevMode(in.Get(), merged);
        out = std::move(merged);
        return true;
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

void MergeQueueDevMode(const DEVMODE* src, TDevModeBuffer& devMode)
{
    DEVMODE* dm = devMode.Get();
    if (!src || !dm)
        return;
    if ((src->dmFields & DM_ORIENTATION) &&
        (src->dmOrientation == DMORIENT_PORTRAIT || src->dmOrientation == DMORIENT_LANDSCAPE))
        dm->dmOrientation = src->dmOrientation;
    int w = 0, l = 0;
    if ((src->dmFields & DM_PAPERSIZE) && StandardPaperSize(src->dmPaperSize, w, l)) {
        dm->dmPaperSize = src->dmPaperSize;
        dm->dmPaperWidth = short(w);
        dm->dmPaperLength = short(l);
    } else if ((src->dmFields & DM_PAPERSIZE) && src->dmPaperSize == DMPAPER_USER && src->dmPaperWidth > 0 &&
               src->dmPaperLength > 0) {
        dm->dmPaperSize = DMPAPER_USER;
        dm->dmPaperWidth = src->dmPaperWidth;
        dm->dmPaperLength = src->dmPaperLength;
    }
    if ((src->dmFields & DM_COPIES) && src->dmCopies > 0)
        dm->dmCopies = short(std::min<int>(src->dmCopies, 999));
}

int QueueDeviceCapability(const TQueueDescription& queue, WORD capability, char* output, const DEVMODE* devMode)
{
    // The queue's papers, then the paper of the label's size.
    const int listed = int(std::min<size_t>(queue.Papers.size(), 0x7FFE));
    const int count = listed + 1;
    switch (capability) {
    case DC_PAPERS:
        for (int i = 0; output && i < listed; ++i)
            WriteLE16(output + 2 * i, uint16_t(PaperIdOf(queue.Papers[size_t(i)])));
        if (output)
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
        if (output) {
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
    for (const QString& name : QPrinterInfo::availablePrinterNames())
        names.push_back(name.toStdString());
    return {names, QPrinterInfo::defaultPrinterName().toStdString()};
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
        for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
            const std::string name = info.printerName().toStdString();
            // Names that cannot be printer names of this system are left out.
            if (name.empty() || name.find_first_of(",\\") != std::string::npos)
                continue;
            std::string model = info.makeAndModel().toStdString();
            list.push_back(TPrinterEntry{name, model.empty() ? "CUPS" : model, "CUPS:"});
        }
        return list;
    };
    source.DefaultPrinter = [] { return QPrinterInfo::defaultPrinterName().toStdString(); };
    source.Driver = std::make_shared<TQueueDriver>();
    RegisterPrinterSource(kSourceKey, std::move(source));
}

void RemoveSystemPrinters()
{
    RegisterPrinterSource(kSourceKey, TPrinterSource{});
}
