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

int PaperIdOf(const QPageSize& size)
{
    const QSizeF mm = size.size(QPageSize::Millimeter);
    return StandardPaperId(int(mm.width() * 10 + 0.5), int(mm.height() * 10 + 0.5));
}

// The queue's resolution: the one it reports, else 300 dots per inch (a
// queue without a driver tells none; what Qt guesses for it, 72, would
// print bars and small text too coarse).
constexpr int kUntoldResolution = 300;

std::vector<int> Resolutions(const std::string& queue)
{
    const int dpi = CupsQueueResolution(queue);
    return {dpi > 0 ? dpi : kUntoldResolution};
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
        devMode = TDevModeBuffer(printer.Name.c_str());
        DEVMODE* dm = devMode.Get();
        dm->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES;
        dm->dmOrientation = DMORIENT_PORTRAIT;
        const QPageSize page = info.defaultPageSize().isValid() ? info.defaultPageSize() : QPageSize(QPageSize::A4);
        const QSizeF mm = page.size(QPageSize::Millimeter);
        dm->dmPaperSize = short(PaperIdOf(page));
        dm->dmPaperWidth = short(std::clamp(int(mm.width() * 10 + 0.5), 1, 32767));
        dm->dmPaperLength = short(std::clamp(int(mm.height() * 10 + 0.5), 1, 32767));
        dm->dmScale = 100;
        dm->dmCopies = 1;
        dm->dmPrintQuality = short(Resolutions(printer.Name).front());
        return true;
    }

    bool MergeDevMode(const TPrinterEntry& printer, const TDevModeBuffer& in, TDevModeBuffer& out) override
    {
        TDevModeBuffer merged;
        if (!GetDevMode(printer, merged))
            return false;
        DEVMODE* dm = merged.Get();
        const DEVMODE* src = in.Get();
        if (src) {
            if ((src->dmFields & DM_ORIENTATION) &&
                (src->dmOrientation == DMORIENT_PORTRAIT || src->dmOrientation == DMORIENT_LANDSCAPE))
                dm->dmOrientation = src->dmOrientation;
            int w = 0, l = 0;
            if ((src->dmFields & DM_PAPERSIZE) && StandardPaperSize(src->dmPaperSize, w, l)) {
                dm->dmPaperSize = src->dmPaperSize;
                dm->dmPaperWidth = short(w);
                dm->dmPaperLength = short(l);
            } else if ((src->dmFields & DM_PAPERSIZE) && src->dmPaperSize == DMPAPER_USER &&
                       src->dmPaperWidth > 0 && src->dmPaperLength > 0) {
                dm->dmPaperSize = DMPAPER_USER;
                dm->dmPaperWidth = src->dmPaperWidth;
                dm->dmPaperLength = src->dmPaperLength;
            }
            if ((src->dmFields & DM_COPIES) && src->dmCopies > 0)
                dm->dmCopies = short(std::min<int>(src->dmCopies, 999));
        }
        out = std::move(merged);
        return true;
    }

    int DeviceCapabilities(const TPrinterEntry& printer, WORD capability, char* output, const DEVMODE*) override
    {
        const QPrinterInfo info = InfoOf(printer.Name);
        if (info.isNull())
            return -1;
        const QList<QPageSize> sizes = info.supportedPageSizes();
        const int count = int(sizes.size());
        switch (capability) {
        case DC_PAPERS:
            for (int i = 0; output && i < count; ++i)
                WriteLE16(output + 2 * i, uint16_t(PaperIdOf(sizes[i])));
            return count;
        case DC_PAPERNAMES:
            for (int i = 0; output && i < count; ++i) {
                std::memset(output + 64 * i, 0, 64);
                std::strncpy(output + 64 * i, sizes[i].name().toStdString().c_str(), 63);
            }
            return count;
        case DC_PAPERSIZE:
            for (int i = 0; output && i < count; ++i) {
                const QSizeF mm = sizes[i].size(QPageSize::Millimeter);
                WriteLE32(output + 8 * i, uint32_t(mm.width() * 10 + 0.5));
                WriteLE32(output + 8 * i + 4, uint32_t(mm.height() * 10 + 0.5));
            }
            return count;
        case DC_MINEXTENT:
        case DC_MAXEXTENT: {
            const QSizeF mm = (capability == DC_MINEXTENT ? info.minimumPhysicalPageSize()
                                                          : info.maximumPhysicalPageSize())
                                  .size(QPageSize::Millimeter);
            const uint32_t w = uint32_t(std::clamp(int(mm.width() * 10), 0, 32767));
            const uint32_t l = uint32_t(std::clamp(int(mm.height() * 10), 0, 32767));
            return int(w | (l << 16));
        }
        case DC_ENUMRESOLUTIONS: {
            const std::vector<int> dpi = Resolutions(printer.Name);
            for (size_t i = 0; output && i < dpi.size(); ++i) {
                WriteLE32(output + 8 * i, uint32_t(dpi[i]));
                WriteLE32(output + 8 * i + 4, uint32_t(dpi[i]));
            }
            return int(dpi.size());
        }
        default:
            return CommonDeviceCapability(capability);
        }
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
        const int dpi = Resolutions(printer.Name).front();
        return std::make_shared<TQueueDevice>(printer.Name, *dm.Get(), dpi, output);
    }
};

} // namespace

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
