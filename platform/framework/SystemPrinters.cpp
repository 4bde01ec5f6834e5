#include "platform/framework/SystemPrinters.h"

#include "platform/win/printing/PrintedFile.h"
#include "platform/win/printing/Spooler.h"

#include <QCoreApplication>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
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

std::vector<int> Resolutions(const QPrinterInfo& info)
{
    std::vector<int> dpi;
    QPrinter printer(info, QPrinter::HighResolution);
    for (int r : printer.supportedResolutions())
        if (r > 0)
            dpi.push_back(r);
    if (dpi.empty())
        dpi.push_back(300);
    return dpi;
}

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
        int w = width_, l = length_;
        if (landscape_)
            std::swap(w, l);
        info.PhysicalWidth = info.PrintableWidth = w * dpi_ / 254;
        info.PhysicalHeight = info.PrintableHeight = l * dpi_ / 254;
        info.BitsPixel = 24;
        return info;
    }

    int StartDoc(const std::string& docName, const std::string& jobOutput) override
    {
        if (printer_)
            return 0;
        const std::string& output = jobOutput.empty() ? output_ : jobOutput;
        printer_ = std::make_unique<QPrinter>(InfoOf(queue_), QPrinter::HighResolution);
        if (!output.empty() && output.back() != ':') {
            printer_->setOutputFormat(QPrinter::PdfFormat);
            printer_->setOutputFileName(QString::fromStdString(output));
        }
        printer_->setDocName(QString::fromStdString(docName));
        printer_->setResolution(dpi_);
        printer_->setFullPage(true);
        printer_->setCopyCount(copies_);
        printer_->setPageSize(QPageSize(QSizeF(width_ / 10.0, length_ / 10.0), QPageSize::Millimeter));
        printer_->setPageOrientation(landscape_ ? QPageLayout::Landscape : QPageLayout::Portrait);
        pages_ = 0;
        return 1;
    }

    bool StartPage() override { return printer_ != nullptr; }

    bool EndPage(const QImage& page) override
    {
        if (!printer_)
            return false;
        if (pages_ > 0 && !printer_->newPage())
            return false;
        if (!painter_) {
            painter_ = std::make_unique<QPainter>();
            if (!painter_->begin(printer_.get()))
                return false;
        }
        painter_->drawImage(QRect(0, 0, page.width(), page.height()), page);
        ++pages_;
        return true;
    }

    bool EndDoc() override
    {
        if (!printer_)
            return false;
        bool ok = true;
        if (painter_)
            ok = painter_->end();
        painter_.reset();
        // A job printed into a file says where it went.
        const std::string file = printer_->outputFileName().toStdString();
        printer_.reset();
        if (ok && !file.empty())
            NotePrintedFile(file);
        return ok;
    }

    bool AbortDoc() override
    {
        if (!printer_)
            return false;
        printer_->abort();
        if (painter_ && painter_->isActive())
            painter_->end();
        painter_.reset();
        printer_.reset();
        return true;
    }

    int Escape(int escape, int inSize, const char* in, int, char*) override
    {
        if (escape == QUERYESCSUPPORT)
            return inSize >= 4 && in && int(ReadLE32(in)) == SETCOPYCOUNT ? 1 : 0;
        if (escape == SETCOPYCOUNT && inSize >= 4 && in) {
            copies_ = std::clamp(int(ReadLE32(in)), 1, 999);
            if (printer_)
                printer_->setCopyCount(copies_);
            return 1;
        }
        return 0;
    }

private:
    std::string queue_;
    int dpi_;
    std::string output_;
    int width_ = 2100, length_ = 2970;
    bool landscape_ = false;
    int copies_ = 1;
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<QPainter> painter_;
    int pages_ = 0;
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
        dm->dmPrintQuality = short(Resolutions(info).front());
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
            const std::vector<int> dpi = Resolutions(info);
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
        const int dpi = std::clamp(Resolutions(InfoOf(printer.Name)).front(), 72, 600);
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
