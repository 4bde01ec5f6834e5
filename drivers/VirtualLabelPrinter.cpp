#include "drivers/VirtualLabelPrinter.h"

#include "drivers/DriverInterface.h"
#include "drivers/MonoPng.h"
#include "drivers/PackedRaster.h"
#include "drivers/VirtualDriverRender.h"
#include "platform/win/files/AtomicFile.h"
#include "platform/win/files/TemporaryFiles.h"
#include "platform/win/files/SavedFile.h"
#include "platform/win/folders/Folders.h"
#include "platform/win/gdi/PrintAbort.h"
#include "platform/win/gdi/PrinterPage.h"
#include "platform/win/printing/PrintedFile.h"
#include "platform/win/registry/Registry.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

bool ParseNumber(const std::string& text, int lo, int hi, int& value)
{
    if (text.empty() || text.size() > 9)
        return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    if (v < lo || v > hi)
        return false;
    value = v;
    return true;
}

std::string PrinterKey(const std::string& name)
{
    return std::string(PrintersKeyPath) + "\\" + name;
}

int16_t Clamp16(int v, int lo, int hi)
{
    return int16_t(std::clamp(v, lo, hi));
}

// The private area of a device mode of this driver, or null.
// (The wider layout starts with the same fields.)
const TVirtualDevModePrivate* PrivateOf(const TDevModeBuffer& dm)
{
    const DEVMODE* d = dm.Get();
    if (!d || size_t(d->dmSize) + d->dmDriverExtra > dm.Size() || !IsLumoDriverDevMode(d, dm.Size()))
        return nullptr;
    const auto* p = reinterpret_cast<const TVirtualDevModePrivate*>(dm.Bytes() + d->dmSize);
    if (d->dmDriverExtra == sizeof(TVirtualDevModePrivate))
        return ReadLE16(p->Version) == VirtualPrivateVersion ? p : nullptr;
    if (d->dmDriverExtra == sizeof(TVirtualDevModePrivateWide))
        return ReadLE16(p->Version) == VirtualPrivateVersionWide ? p : nullptr;
    if (d->dmDriverExtra == sizeof(TVirtualDevModePrivateCard))
        return ReadLE16(p->Version) == VirtualPrivateVersionCard ? p : nullptr;
    return nullptr;
}

bool IsWide(const TVirtualPrinterProfile& profile)
{
    return profile.Driver.InterfaceVersion() >= 7;
}

// A printer with memory-card slots keeps the slot table in its private area.
bool HasCards(const TVirtualPrinterProfile& profile)
{
    return profile.Driver.SlotCount > 0;
}

WORD PrivateSize(const TVirtualPrinterProfile& profile)
{
    return WORD(HasCards(profile) ? sizeof(TVirtualDevModePrivateCard)
                : IsWide(profile) ? sizeof(TVirtualDevModePrivateWide)
                                  : sizeof(TVirtualDevModePrivate));
}

std::string QuotedText(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (static_cast<unsigned char>(c) < 0x20)
            out += ' ';
        else
            out += c;
    }
    return out + "\"";
}

std::atomic<int> NextJob{1};
// Numbers the page pictures' temporaries of this process: a long picture
// name is shortened in front of its temporary's ending, so the ending alone
// must tell two pictures apart.
std::atomic<unsigned long> NextPicture{1};

// A device context's device: the print file's lines and the page pictures
// are written as the job goes, under temporary names; only a finished job
// gives them their own names.
class TVirtualLabelDevice : public TGdiPrinterDevice, public TDrawnPageDevice {
public:
    TVirtualLabelDevice(std::string printer, TVirtualPrinterProfile profile, TDevModeBuffer devMode,
                        std::string output)
        : printer_(std::move(printer)), profile_(std::move(profile)), devMode_(std::move(devMode)),
          output_(std::move(output)), protocol_(profile_.Driver, devMode_), renderer_(profile_.Driver.Fonts)
    {
        protocol_.SetRenderer(&renderer_);
        copies_ = std::max<int>(1, devMode_.Get()->dmCopies);
        Describe();
    }
    // A job that never ended leaves no pictures behind.
    ~TVirtualLabelDevice() override { DropPictures(); }

    TGdiDeviceInfo GetDeviceInfo() const override { return info_; }

    // The printer's resident fonts, as its profile lists them.
    std::vector<TGdiDeviceFont> GetDeviceFonts() const override
    {
        std::vector<TGdiDeviceFont> fonts;
        for (const TVirtualFont& f : profile_.Driver.Fonts)
            fonts.push_back(DeviceFontOf(f));
        return fonts;
    }

    int StartDoc(const std::string& docName, const std::string& output) override
    {
        if (inDoc_)
            return 0;
        file_ = VirtualPrintFile(printer_, profile_, output_, output);
        if (profile_.PagePictures) {
            // The page pictures are named after the print file
            // ("<name>-1.png"): a print file whose pictures' names the file
            // system cannot take is refused before anything is written.
            const std::string first = VirtualPagePicture(file_, 1);
            const size_t slash = first.rfind('/');
            if (first.size() - (slash == std::string::npos ? 0 : slash + 1) > FileNameLimit) {
                failure_ = "The page pictures of the print file " + file_ + " would have names longer than " +
                           std::to_string(FileNameLimit) + " bytes, the most a file name holds.";
                return 0;
            }
        }
        job_ = NextJob++;
        inDoc_ = true;
        DropPictures();
        // What a job of a process that no longer runs left beside its
        // print file goes first.
        RemoveLeftTemporariesBeside(file_);
        packed_.Reset();
        printed_ = 0;
        pageNumber_ = 0;
        renderer_.BeginJob();
        text_ = "; Kavex virtual label printer print file\n";
        text_ += "JOB " + std::to_string(job_) + " " + QuotedText(docName) + "\n";
        text_ += "PRINTER " + QuotedText(printer_) + " MODEL " + QuotedText(profile_.Model) + "\n";
        AddDeviceLine();
        // The lines go to a temporary file beside the print file as the
        // job goes on, so that a long job does not hold them all; it
        // replaces the print file only when the job ends well. Where no
        // temporary file can be made the lines wait in memory and the end
        // of the job reports the failure.
        failure_.clear();
        spool_ = std::make_unique<TSavedFile>(file_);
        if (!spool_->open(QIODevice::WriteOnly))
            spool_.reset();
        spoolFailed_ = false;
        return job_;
    }

    // Hands the lines gathered so far to the temporary file.
    void Spill()
    {
        if (!spool_ || text_.empty())
            return;
        if (!spoolFailed_ && spool_->write(text_.data(), qint64(text_.size())) != qint64(text_.size())) {
            spoolFailed_ = true;
            if (failure_.empty())
                failure_ = OutputFileFailure(file_, *spool_);
        }
        text_.clear();
    }

    bool StartPage() override
    {
        if (!inDoc_ || inPage_)
            return false;
        inPage_ = true;
        renderer_.BeginPage();
        text_ += "PAGE " + std::to_string(++pageNumber_) + "\n";
        return true;
    }

    void PageText(const std::u32string& text, const QRectF& cell, double, double) override
    {
        if (!inDoc_ || !inPage_)
            return;
        const QRect box = cell.toAlignedRect();
        char line[96];
        std::snprintf(line, sizeof line, "TEXT %d %d %d %d ", box.left(), box.top(), box.right() + 1,
                      box.bottom() + 1);
        text_ += line + QuotedText(QString::fromUcs4(text.data(), qsizetype(text.size())).toStdString()) + "\n";
    }

    bool EndPage(const QImage& page) override { return EndDrawnPage(page, TPageDrawing::Whole(page.rect())); }

    bool EndDrawnPage(const QImage& page, const TPageDrawing& drawing) override
    {
        if (!inDoc_ || !inPage_)
            return false;
        inPage_ = false;
        // Every copy is a printed label of its own: the elements the printer
        // draws are drawn for it, with the variables it keeps at their
        // values for that label.
        const int copies = renderer_.Copies(copies_);
        for (int copy = 1; copy <= copies; ++copy) {
            // The program's windows stay live while the copies are made,
            // and a Cancel stops the job before the next one.
            if (copy > 1 && EngCheckAbort(this))
                return false;
            const QImage image = renderer_.RenderNext(page);
            if (image.isNull())
                return false;
            if (copies > 1)
                text_ += "COPY " + std::to_string(copy) + "\n";
            // The packed rows of the last page serve again outside what
            // changed, while they are those of the page as drawn (no element
            // drawn over it by the printer).
            const bool asDrawn = image.constBits() == page.constBits();
            packed_.Update(image, drawing.Changed, asDrawn && packedAsDrawn_);
            packedAsDrawn_ = asDrawn;
            AddRaster();
            ++printed_;
        }
        text_ += "ENDPAGE " + std::to_string(pageNumber_) + "\n";
        if (text_.size() >= 64 * 1024)
            Spill();
        // A job whose files cannot be written (a full disk) stops at the
        // page where that shows.
        if (spoolFailed_)
            return false;
        std::string why;
        if (png_.Failed(&why)) {
            if (failure_.empty())
                failure_ = "The page pictures of the print file " + file_ + " cannot be written: " + why + ".";
            return false;
        }
        return true;
    }

    // The printed raster of a page (packed_): a dot is black where the
    // page's grey (qGray) is below 128. Adds the RASTER line (size, black
    // dots, FNV-1a of the rows packed most significant bit first, black = 1)
    // and, with pictures on, keeps the raster as a 1-bit picture (white,
    // black).
    void AddRaster()
    {
        const int width = packed_.Width(), height = packed_.Height();
        char line[200];
        std::snprintf(line, sizeof line, "RASTER %d %d BLACK %lld HASH %08x\n", width, height,
                      (long long)packed_.Black(), packed_.Hash());
        text_ += line;
        if (profile_.PagePictures) {
            text_ += "PICTURE " + QuotedText(VirtualPagePicture(file_, printed_ + 1)) + "\n";
            // The picture is written as its page ends (while the next page
            // is drawn), under a temporary name beside its own, so memory
            // does not grow with the job; it is not flushed to disk page by
            // page.
            const std::string name = VirtualPagePicture(file_, printed_ + 1);
            const std::string temporary =
                TemporaryNameBeside(name, ".part-" + std::to_string(getpid()) + "-" + std::to_string(NextPicture++));
            KeepTemporary(temporary);
            pictures_.push_back(temporary);
            png_.Add(packed_, temporary);
        }
    }

    bool EndDoc() override
    {
        if (!inDoc_)
            return false;
        inDoc_ = false;
        inPage_ = false;
        text_ += "ENDJOB " + std::to_string(job_) + " PAGES " + std::to_string(printed_) + "\n";
        // The pictures take their names (picture n of the job is the n-th
        // written), then the print file: a job whose pictures could not all
        // be written fails and leaves none of them.
        std::string why;
        bool ok = png_.Finish(&why);
        if (!ok && failure_.empty())
            failure_ = "The page pictures of the print file " + file_ + " cannot be written: " + why + ".";
        for (size_t i = 0; ok && i < pictures_.size(); ++i) {
            // A print file whose path is near the limit has pictures whose
            // paths pass it: they are reached through their folder.
            const std::string name = VirtualPagePicture(file_, int(i) + 1);
            if (std::rename(pictures_[i].c_str(), ReachablePath(name).c_str()) != 0) {
                if (failure_.empty())
                    failure_ = "The file " + name + " cannot be written: " + std::strerror(errno) + ".";
                ok = false;
            } else {
                ForgetTemporary(pictures_[i]);
                pictures_[i].clear();
            }
        }
        DropPictures();
        if (spool_) {
            Spill();
            // A failed job leaves no print file either.
            if (!ok)
                spool_->cancelWriting();
            else if (!spoolFailed_ && !spool_->commit()) {
                spoolFailed_ = true;
                if (failure_.empty())
                    failure_ = OutputFileFailure(file_, *spool_);
            }
            ok = !spoolFailed_ && ok;
            spool_.reset();
        } else if (ok) {
            std::string error;
            if (!AtomicWriteFile(file_, text_, &error)) {
                if (failure_.empty())
                    failure_ = "The print file cannot be written: " + error + ".";
                ok = false;
            }
        }
        if (ok)
            NotePrintedFile(file_);
        text_.clear();
        return ok;
    }

    bool AbortDoc() override
    {
        if (!inDoc_)
            return false;
        // An aborted job leaves nothing behind, as the spooler deletes it.
        inDoc_ = false;
        inPage_ = false;
        DropPictures();
        text_.clear();
        if (spool_)
            spool_->cancelWriting();
        spool_.reset();
        return true;
    }

    std::string FailureReason() const override { return failure_; }

    int Escape(int escape, int inSize, const char* in, int outSize, char* out) override
    {
        if (escape == QUERYESCSUPPORT) {
            if (inSize < 4 || !in)
                return 0;
            int asked = int(ReadLE32(in));
            return asked == QUERYESCSUPPORT || asked == SETCOPYCOUNT || asked == PASSTHROUGH ? 1 : 0;
        }
        if (escape == SETCOPYCOUNT) {
            if (inSize < 4 || !in)
                return 0;
            int copies = std::clamp(int(ReadLE32(in)), 1, 9999);
            copies_ = copies;
            if (inDoc_)
                text_ += "COPIES " + std::to_string(copies) + "\n";
            return 1;
        }
        if (escape == PASSTHROUGH) {
            // Records of the driver protocol are logged as they come, then
            // answered: in the packet itself on the plain path, in the
            // output buffer on the extended one.
            if (inSize < 0 || (inSize > 0 && !in))
                return -2;
            std::string lines = VirtualPacketLine("PASSTHROUGH", in, inSize);
            // The plain path hands the caller's own packet, which the
            // driver answers in place.
            char* answer = out && outSize > 0 ? out : const_cast<char*>(in);
            const int code = protocol_.Handle(in, inSize, answer, out && outSize > 0 ? outSize : inSize, lines);
            if (inDoc_)
                text_ += lines;
            // The driver log has every packet, in a job or not, with the
            // answer as the caller gets it.
            if (code >= 0 && answer && int16_t(ReadLE16(in + 2)) >= 0)
                lines += VirtualPacketLine("ANSWER", answer, inSize);
            AppendVirtualDriverLog(profile_.Driver, lines);
            return code;
        }
        return 0;
    }

    bool ResetDevMode(const DEVMODE* devMode) override
    {
        if (!devMode || inPage_)
            return false;
        TDevModeBuffer given;
        if (!given.Assign(devMode, DevModeTotalSize(devMode)))
            return false;
        MergeVirtualDevMode(profile_, given, devMode_);
        // The copies of the new device mode stand until the next count.
        copies_ = std::max<int>(1, devMode_.Get()->dmCopies);
        Describe();
        if (inDoc_)
            AddDeviceLine();
        return true;
    }

private:
    // Removes the temporary pictures that have not taken their names,
    // once the pictures on their way are written.
    void DropPictures()
    {
        png_.Finish();
        for (const std::string& temporary : pictures_)
            if (!temporary.empty()) {
                std::remove(temporary.c_str());
                ForgetTemporary(temporary);
            }
        pictures_.clear();
    }

    void Describe()
    {
        const DEVMODE& dm = *devMode_.Get();
        int width = 0, length = 0;
        VirtualPaperSize(profile_, dm, width, length);
        info_ = TGdiDeviceInfo{};
        info_.Technology = DT_RASPRINTER;
        info_.DpiX = info_.DpiY = profile_.Resolution;
        info_.PhysicalWidth = info_.PrintableWidth = std::max(1, int(int64_t(width) * profile_.Resolution / 254));
        info_.PhysicalHeight = info_.PrintableHeight = std::max(1, int(int64_t(length) * profile_.Resolution / 254));
        info_.BitsPixel = 1;
    }

    void AddDeviceLine()
    {
        const DEVMODE& dm = *devMode_.Get();
        char line[160];
        std::snprintf(line, sizeof line, "DEVICE %d %d %d %d ORIENTATION %d\n", info_.DpiX, info_.DpiY,
                      info_.PrintableWidth, info_.PrintableHeight, dm.dmOrientation);
        text_ += line;
    }

    std::string printer_;
    TVirtualPrinterProfile profile_;
    TDevModeBuffer devMode_;
    std::string output_;
    TVirtualDriverProtocol protocol_;
    TVirtualPageRenderer renderer_;
    int pageNumber_ = 0;
    int copies_ = 1;
    TGdiDeviceInfo info_;
    bool inDoc_ = false;
    bool inPage_ = false;
    int job_ = 0;
    std::string file_;
    std::string text_;
    std::unique_ptr<TSavedFile> spool_;
    bool spoolFailed_ = false;
    std::string failure_;   // why the job could not be written
    // The temporary files of the pictures written so far (emptied once
    // renamed), and their writer.
    std::vector<std::string> pictures_;
    TMonoPngFiles png_;
    TPackedRaster packed_;
    bool packedAsDrawn_ = false;
    // Printed labels of the job (every copy counts).
    int printed_ = 0;
};

} // namespace

bool ParseVirtualPrinterProfile(const std::map<std::string, std::string>& values, TVirtualPrinterProfile& profile,
                                std::string* error)
{
    TVirtualPrinterProfile p;
    struct Number {
        const char* name;
        int lo, hi;
        int* target;
    };
    int pictures = 1;
    const Number numbers[] = {
        {"Resolution", 100, 1200, &p.Resolution}, {"MinWidth", 10, 30000, &p.MinWidth},
        {"MinLength", 10, 30000, &p.MinLength},   {"MaxWidth", 10, 30000, &p.MaxWidth},
        {"MaxLength", 10, 30000, &p.MaxLength},   {"PaperWidth", 10, 30000, &p.PaperWidth},
        {"PaperLength", 10, 30000, &p.PaperLength}, {"PagePictures", 0, 1, &pictures},
    };
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    for (const Number& n : numbers) {
        auto it = values.find(n.name);
        if (it != values.end() && !ParseNumber(it->second, n.lo, n.hi, *n.target))
            return fail(std::string("\"") + n.name + "\" must be a number from " + std::to_string(n.lo) + " to " +
                        std::to_string(n.hi));
    }
    if (auto it = values.find("Model"); it != values.end()) {
        if (it->second.empty() || it->second.size() > 31 || it->second.find('\0') != std::string::npos)
            return fail("\"Model\" must be a name of 1 to 31 characters");
        p.Model = it->second;
    }
    if (auto it = values.find("PrintFile"); it != values.end()) {
        if (it->second.size() > 1024 || it->second.find('\0') != std::string::npos)
            return fail("\"PrintFile\" is not a file name");
        p.PrintFile = it->second;
    }
    p.PagePictures = pictures != 0;
    if (!ParseVirtualDriverProfile(values, p.Driver, error))
        return false;
    if (p.MinWidth > p.MaxWidth || p.MinLength > p.MaxLength)
        return fail("the smallest paper is larger than the largest");
    if (p.PaperWidth < p.MinWidth || p.PaperWidth > p.MaxWidth || p.PaperLength < p.MinLength ||
        p.PaperLength > p.MaxLength)
        return fail("the paper lies outside the printer's extents");
    // A page raster of at most 2^28 pixels (the device context's limit).
    if (int64_t(p.MaxWidth) * p.Resolution / 254 * (int64_t(p.MaxLength) * p.Resolution / 254) > (int64_t(1) << 28))
        return fail("the largest page is too large for the resolution");
    profile = std::move(p);
    return true;
}

bool ReadVirtualPrinterProfile(const std::string& printerName, TVirtualPrinterProfile& profile, std::string* error)
{
    TRegistryKey key;
    std::map<std::string, std::string> values;
    if (key.Open(HKEY_LOCAL_MACHINE, (PrinterKey(printerName) + "\\" + PrinterDriverDataKey).c_str(), KEY_READ) ==
        ERROR_SUCCESS) {
        for (const std::string& name : key.EnumValues()) {
            DWORD number = 0;
            std::string text;
            if (key.GetDword(name.c_str(), number))
                values[name] = std::to_string(number);
            else if (key.GetString(name.c_str(), text))
                values[name] = text;
            else
                values[name].assign(1, '?');   // a value of another type is broken
        }
    }
    return ParseVirtualPrinterProfile(values, profile, error);
}

bool SetVirtualPrinterProfileValue(const std::string& printerName, const std::string& name, const std::string& value)
{
    TPrinterEntry entry;
    if (!FindPrinterEntry(printerName.c_str(), &entry))
        return false;
    TRegistryKey key;
    if (key.Create(HKEY_LOCAL_MACHINE, (PrinterKey(entry.Name) + "\\" + PrinterDriverDataKey).c_str()) !=
        ERROR_SUCCESS)
        return false;
    const bool ok = key.SetString(name.c_str(), value) == ERROR_SUCCESS;
    key.Close();
    NotifyPrinterChange();
    return ok;
}

bool InstallVirtualLabelPrinter(const std::string& name, const TVirtualPrinterProfile& profile,
                                const std::string& port)
{
    if (!AddPrinterEntry(TPrinterEntry{name, VirtualDriverName, port}))
        return false;
    TPrinterEntry entry;
    if (!FindPrinterEntry(name.c_str(), &entry))
        return false;
    TRegistryKey key;
    if (key.Create(HKEY_LOCAL_MACHINE, (PrinterKey(entry.Name) + "\\" + PrinterDriverDataKey).c_str()) !=
        ERROR_SUCCESS)
        return false;
    bool ok = key.SetString("Model", profile.Model) == ERROR_SUCCESS &&
              key.SetDword("Resolution", DWORD(profile.Resolution)) == ERROR_SUCCESS &&
              key.SetDword("MinWidth", DWORD(profile.MinWidth)) == ERROR_SUCCESS &&
              key.SetDword("MinLength", DWORD(profile.MinLength)) == ERROR_SUCCESS &&
              key.SetDword("MaxWidth", DWORD(profile.MaxWidth)) == ERROR_SUCCESS &&
              key.SetDword("MaxLength", DWORD(profile.MaxLength)) == ERROR_SUCCESS &&
              key.SetDword("PaperWidth", DWORD(profile.PaperWidth)) == ERROR_SUCCESS &&
              key.SetDword("PaperLength", DWORD(profile.PaperLength)) == ERROR_SUCCESS &&
              key.SetDword("PagePictures", profile.PagePictures ? 1 : 0) == ERROR_SUCCESS;
    if (ok && !profile.PrintFile.empty())
        ok = key.SetString("PrintFile", profile.PrintFile) == ERROR_SUCCESS;
    key.Close();
    NotifyPrinterChange();
    return ok;
}

TDevModeBuffer MakeVirtualDevMode(const std::string& printerName, const TVirtualPrinterProfile& profile)
{
    const bool cards = HasCards(profile);
    const bool wide = IsWide(profile) && !cards;
    TDevModeBuffer buffer(printerName.c_str(), PrivateSize(profile));
    DEVMODE* dm = buffer.Get();
    dm->dmDriverVersion = 0x0100;
    dm->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES | DM_PRINTQUALITY |
                   DM_YRESOLUTION;
    dm->dmOrientation = DMORIENT_PORTRAIT;
    dm->dmPaperSize = DMPAPER_USER;
    dm->dmPaperWidth = short(profile.PaperWidth);
    dm->dmPaperLength = short(profile.PaperLength);
    dm->dmScale = 100;
    dm->dmCopies = 1;
    dm->dmPrintQuality = short(profile.Resolution);
    dm->dmYResolution = short(profile.Resolution);
    auto* p = reinterpret_cast<TVirtualDevModePrivate*>(buffer.DriverExtra());
    WriteLE16(p->Version, cards ? VirtualPrivateVersionCard : wide ? VirtualPrivateVersionWide : VirtualPrivateVersion);
    WriteLE16(p->DpiX, uint16_t(profile.Resolution));
    WriteLE16(p->DpiY, uint16_t(profile.Resolution));
    WriteLE16(p->Darkness, 15);
    WriteLE16(p->Speed, 100);
    WriteLE16(p->Rotate180, 0);
    std::strncpy(p->Model, profile.Model.c_str(), sizeof p->Model - 1);
    if (cards) {
        auto* c = reinterpret_cast<TVirtualDevModePrivateCard*>(buffer.DriverExtra());
        WriteLE16(c->BlockVersion, 4);
        WriteLE16(c->SizeE, profile.Driver.ShortPrivate ? 30 : VirtualCardValues);
        WriteLE16(c->SizeF, profile.Driver.ShortPrivate ? 2 : VirtualCardNames);
        WriteLE16(c->SizeG, VirtualCardNameWidth);
        WriteLE16(c->SizeH, 6);
        WriteLumoDriverTrailer(c->Trailer, 0, int16_t(profile.Driver.DriverValue), int16_t(profile.Driver.SecondValue));
        if (profile.Driver.NoTrailer)
            std::memset(c->Trailer.Signature, 0, sizeof c->Trailer.Signature);
    } else if (wide) {
        auto* w = reinterpret_cast<TVirtualDevModePrivateWide*>(buffer.DriverExtra());
        WriteLE16(w->BlockVersion, 4);
        WriteLE16(w->SizeE, 1);
        WriteLE16(w->SizeH, 5);
        WriteLumoDriverTrailer(w->Trailer, 0, int16_t(profile.Driver.DriverValue), int16_t(profile.Driver.SecondValue));
    } else {
        WriteLumoDriverTrailer(p->Trailer, 0, int16_t(profile.Driver.DriverValue), int16_t(profile.Driver.SecondValue));
    }
    if (profile.Driver.NoTrailer && !cards) {
        LumoDriverTrailer* t = GetLumoDriverTrailer(buffer.Get(), buffer.Size());
        if (t)
            std::memset(t->Signature, 0, sizeof t->Signature);
    }
    return buffer;
}

void MergeVirtualDevMode(const TVirtualPrinterProfile& profile, const TDevModeBuffer& in, TDevModeBuffer& devMode)
{
    const DEVMODE* src = in.Get();
    DEVMODE* dm = devMode.Get();
    if (!src || !dm)
        return;
    if ((src->dmFields & DM_ORIENTATION) &&
        (src->dmOrientation == DMORIENT_PORTRAIT || src->dmOrientation == DMORIENT_LANDSCAPE))
        dm->dmOrientation = src->dmOrientation;
    if (src->dmFields & DM_PAPERSIZE) {
        int w = 0, l = 0;
        if (src->dmPaperSize == DMPAPER_USER || (StandardPaperSize(src->dmPaperSize, w, l) &&
                                                 w >= profile.MinWidth && w <= profile.MaxWidth &&
                                                 l >= profile.MinLength && l <= profile.MaxLength))
            dm->dmPaperSize = src->dmPaperSize;
    }
    if ((src->dmFields & DM_PAPERWIDTH) && src->dmPaperWidth > 0)
        dm->dmPaperWidth = Clamp16(src->dmPaperWidth, profile.MinWidth, profile.MaxWidth);
    if ((src->dmFields & DM_PAPERLENGTH) && src->dmPaperLength > 0)
        dm->dmPaperLength = Clamp16(src->dmPaperLength, profile.MinLength, profile.MaxLength);
    if ((src->dmFields & DM_COPIES) && src->dmCopies > 0)
        dm->dmCopies = Clamp16(src->dmCopies, 1, 9999);
    const TVirtualDevModePrivate* from = PrivateOf(in);
    auto* to = reinterpret_cast<TVirtualDevModePrivate*>(devMode.DriverExtra());
    if (!from || !to || devMode.DriverExtraSize() != in.Get()->dmDriverExtra)
        return;
    if (devMode.DriverExtraSize() == sizeof(TVirtualDevModePrivateCard)) {
        // The parameter slots, the language word and the slot table the
        // downloader wrote (names and values, as the tables declare them).
        const auto* cf = reinterpret_cast<const TVirtualDevModePrivateCard*>(from);
        auto* ct = reinterpret_cast<TVirtualDevModePrivateCard*>(to);
        std::memcpy(ct->Cutter, cf->Cutter, 16);
        std::memcpy(ct->Language, cf->Language, 2);
        std::memcpy(ct->Names, cf->Names, sizeof ct->Names);
        std::memcpy(ct->Values, cf->Values, sizeof ct->Values);
    } else if (devMode.DriverExtraSize() == sizeof(TVirtualDevModePrivateWide)) {
        // The parameter slots and the language word the designer wrote.
        const auto* wf = reinterpret_cast<const TVirtualDevModePrivateWide*>(from);
        auto* wt = reinterpret_cast<TVirtualDevModePrivateWide*>(to);
        std::memcpy(wt->Cutter, wf->Cutter, 16);
        std::memcpy(wt->Language, wf->Language, 2);
    }
    WriteLE16(to->Darkness, uint16_t(Clamp16(int16_t(ReadLE16(from->Darkness)), 0, 30)));
    WriteLE16(to->Speed, uint16_t(Clamp16(int16_t(ReadLE16(from->Speed)), 25, 300)));
    WriteLE16(to->Rotate180, ReadLE16(from->Rotate180) ? 1 : 0);
    const LumoDriverTrailer* fromTrailer = GetLumoDriverTrailer(in.Get(), in.Size());
    LumoDriverTrailer* toTrailer = GetLumoDriverTrailer(devMode.Get(), devMode.Size());
    const int16_t request = fromTrailer ? TrailerRequestWord(*fromTrailer) : -1;
    if (toTrailer && (request == 0 || request == 1 || request == 3))
        SetTrailerRequestWord(*toTrailer, request);
}

void VirtualPaperSize(const TVirtualPrinterProfile& profile, const DEVMODE& dm, int& width, int& length)
{
    width = dm.dmPaperWidth > 0 ? dm.dmPaperWidth : profile.PaperWidth;
    length = dm.dmPaperLength > 0 ? dm.dmPaperLength : profile.PaperLength;
    int w = 0, l = 0;
    if (dm.dmPaperSize != DMPAPER_USER && StandardPaperSize(dm.dmPaperSize, w, l)) {
        width = w;
        length = l;
    }
    width = std::clamp(width, profile.MinWidth, profile.MaxWidth);
    length = std::clamp(length, profile.MinLength, profile.MaxLength);
    if (dm.dmOrientation == DMORIENT_LANDSCAPE)
        std::swap(width, length);
}

bool TVirtualLabelDriver::GetDevMode(const TPrinterEntry& printer, TDevModeBuffer& devMode)
{
    TVirtualPrinterProfile profile;
    if (!ReadVirtualPrinterProfile(printer.Name, profile))
        return false;
    devMode = MakeVirtualDevMode(printer.Name, profile);
    return true;
}

bool TVirtualLabelDriver::MergeDevMode(const TPrinterEntry& printer, const TDevModeBuffer& in, TDevModeBuffer& out)
{
    TVirtualPrinterProfile profile;
    if (!ReadVirtualPrinterProfile(printer.Name, profile))
        return false;
    TDevModeBuffer merged = MakeVirtualDevMode(printer.Name, profile);
    MergeVirtualDevMode(profile, in, merged);
    out = std::move(merged);
    return true;
}

int TVirtualLabelDriver::DeviceCapabilities(const TPrinterEntry& printer, WORD capability, char* output,
                                            const DEVMODE*)
{
    TVirtualPrinterProfile profile;
    if (!ReadVirtualPrinterProfile(printer.Name, profile))
        return -1;
    switch (capability) {
    case DC_FIELDS:
        return int(DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES | DM_PRINTQUALITY |
                   DM_YRESOLUTION);
    case DC_PAPERS:
        if (output)
            WriteLE16(output, uint16_t(DMPAPER_USER));
        return 1;
    case DC_PAPERNAMES:
        if (output) {
            std::memset(output, 0, 64);
            std::strcpy(output, "Label");
        }
        return 1;
    case DC_PAPERSIZE:
        if (output) {
            WriteLE32(output, uint32_t(profile.PaperWidth));
            WriteLE32(output + 4, uint32_t(profile.PaperLength));
        }
        return 1;
    case DC_MINEXTENT:
        return int(uint32_t(profile.MinWidth) | (uint32_t(profile.MinLength) << 16));
    case DC_MAXEXTENT:
        return int(uint32_t(profile.MaxWidth) | (uint32_t(profile.MaxLength) << 16));
    case DC_ENUMRESOLUTIONS:
        if (output) {
            WriteLE32(output, uint32_t(profile.Resolution));
            WriteLE32(output + 4, uint32_t(profile.Resolution));
        }
        return 1;
    case DC_ORIENTATION:
        return 90;
    case DC_COPIES:
        return 9999;
    case DC_SIZE:
        return int(sizeof(DEVMODE));
    case DC_EXTRA:
        return int(PrivateSize(profile));
    case DC_VERSION:
        return DM_SPECVERSION;
    case DC_DRIVER:
        return 0x0100;
    default:
        return -1;
    }
}

std::shared_ptr<TGdiPrinterDevice> TVirtualLabelDriver::CreateDevice(const TPrinterEntry& printer,
                                                                     const std::string& output, const DEVMODE* devMode)
{
    TVirtualPrinterProfile profile;
    if (!ReadVirtualPrinterProfile(printer.Name, profile))
        return nullptr;
    TDevModeBuffer dm = MakeVirtualDevMode(printer.Name, profile);
    if (devMode) {
        TDevModeBuffer given;
        if (given.Assign(devMode, DevModeTotalSize(devMode)))
            MergeVirtualDevMode(profile, given, dm);
    }
    const std::string target = output.empty() ? printer.Port : output;
    return std::make_shared<TVirtualLabelDevice>(printer.Name, std::move(profile), std::move(dm), target);
}

std::string VirtualPrintFile(const std::string& printerName, const TVirtualPrinterProfile& profile,
                             const std::string& printerOutput, const std::string& jobOutput)
{
    auto isPort = [](const std::string& s) { return s.empty() || s.back() == ':'; };
    if (!isPort(jobOutput))
        return jobOutput;
    if (!isPort(printerOutput))
        return printerOutput;
    if (!profile.PrintFile.empty())
        return profile.PrintFile;
    return DocumentsFolder() + "/" + printerName + ".prn";
}

std::string VirtualPagePicture(const std::string& printFile, int page)
{
    std::string base = printFile;
    const size_t slash = base.find_last_of('/');
    const size_t dot = base.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        base.erase(dot);
    return base + "-" + std::to_string(page) + ".png";
}
