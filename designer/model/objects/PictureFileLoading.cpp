// Finding and reading the file a picture object names: the loader each
// extension goes to, the search for a file that is not where its name
// says, the placeholder pictures of missing files, the picture-load
// exception and the placeable-metafile reader.
#include "designer/model/objects/TGraphics.h"

#include "designer/model/label/TLabelContext.h"
#include "designer/model/devices/PrintJobFlags.h"
#include "designer/model/label/TProductionState.h"
#include "designer/model/services/DocumentFolders.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TExtLumoError.h"
#include "platform/win/folders/Folders.h"
#include "platform/win/gdi/Dib.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

// ---------------------------------------------------------------- TXGraphLoad

TXGraphLoad::TXGraphLoad(UINT number, const std::string& text) : TXOwl(text, number), Text(text)
{
}

TXGraphLoad* TXGraphLoad::Clone() const
{
    return new TXGraphLoad(*this);
}

void TXGraphLoad::Throw()
{
    throw *this;
}

// ---------------------------------------------------------------- TPlaceableWMF

TPlaceableWMF::TPlaceableWMF(const char* fileName)
{
    if (!fileName)
        return;
    std::ifstream file(ToNativePath(fileName), std::ios::binary);
    if (!file)
        return;
    PLACEABLEMETAHEADER placeable{};
    if (!file.read(reinterpret_cast<char*>(&placeable), sizeof placeable) ||
        placeable.Key != PLACEABLE_METAFILE_KEY)
        return;
    METAHEADER header{};
    if (!file.read(reinterpret_cast<char*>(&header), sizeof header))
        return;
    // The metafile's size in words is checked against the bytes the file
    // holds after the placeable header before anything is allocated.
    file.seekg(0, std::ios::end);
    const std::streamoff fileSize = file.tellg();
    const uint64_t bytes = uint64_t(header.mtSize) * 2;
    if (fileSize < std::streamoff(sizeof placeable) || bytes < sizeof header ||
        bytes > uint64_t(fileSize) - sizeof placeable)
        return;
    std::vector<BYTE> bits(size_t(bytes), 0);
    file.seekg(std::streamoff(sizeof placeable));
    if (!file.read(reinterpret_cast<char*>(bits.data()), std::streamsize(bits.size())))
        return;
    Handle = SetMetaFileBitsEx(UINT(bits.size()), bits.data());
    Width = int32_t(placeable.Right) - placeable.Left;
    Height = int32_t(placeable.Bottom) - placeable.Top;
}

TPlaceableWMF::~TPlaceableWMF()
{
    if (Handle)
        DeleteMetaFile(Handle);
}

HMETAFILE TPlaceableWMF::TakeHandle()
{
    HMETAFILE handle = Handle;
    Handle = nullptr;
    return handle;
}

// ---------------------------------------------------------------- kinds and paths

int32_t PictureKindFromName(const std::string& fileName)
{
    std::string name = fileName;
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    const auto has = [&name](const char* extension) { return name.find(extension) != std::string::npos; };
    if (has(".BMP") || fileName.find('?') != std::string::npos)
        return PictureDib;
    for (const char* e : {".PCX", ".PUT", ".GIF", ".JPG", ".JPEG"})
        if (has(e))
            return PictureDib;
    if (has(".WMF"))
        return PictureMetafile;
    if (has(".EMF"))
        return PictureEnhMetafile;
    for (const char* e : {".TIFF", ".TIF",  ".FAX", ".G3N", ".G3F", ".JPE", ".DIB", ".RLE", ".ICO",
                          ".CUR",  ".PNG",  ".TGA", ".TARGA", ".VDA", ".ICB", ".VST", ".PIX", ".PXM",
                          ".PPM",  ".PGM",  ".PBM", ".JP2", ".J2K", ".JPC", ".PSD"})
        if (has(e))
            return PictureDib;
    return PictureNone;
}

std::string ResolveGraphicsFilePath(const std::string& name, const std::string& labelFolderPath,
                                    const std::string& subfolder, const std::string& pictureFolder,
                                    const std::string& sourcePath, bool& urlName, bool)
{
    urlName = IsUrlPathString(name.c_str());
    // Web-store paths: the label-file library serves local files only, so
    // a store name is tried as it is given (and is missing when it is not
    // a local file).
    if (urlName || (!PathExists(name) && IsUrlPathString(sourcePath.c_str())))
        return urlName ? name : sourcePath;
    std::string folder = pictureFolder;
    return ResolveLabelFilePath(name, labelFolderPath, subfolder, folder);
}

std::string UnknownPicturePath()
{
    return DeskTop.SystemDirectory + "\\unknown.bmp";
}

std::string DownloadPicturePath()
{
    return DeskTop.SystemDirectory + "\\download.bmp";
}

void ReportMissingPlaceholder(const std::string& path)
{
    ExtLumoError().AddCode(15030, TLumoContents("FileName=" + path));
    try {
        ShowMessageById(nullptr, int32_t(GraphLoadNotFound));
    } catch (const std::exception&) {
        // No message server: the picture stays empty all the same.
    }
}

// ---------------------------------------------------------------- loading

namespace {

// A bitmap read as the framework reads the placeholder pictures: the file
// as it is, no search. A placeholder missing from the system folder is
// reported, and the object stays without a picture.
TDib* ReadPlaceholder(const std::string& path)
{
    TDib* dib = ReadPictureFile(path);
    if (!dib)
        ReportMissingPlaceholder(path);
    return dib;
}

bool Accessible(const std::string& path)
{
    return !path.empty() && PathExists(path);
}

} // namespace

std::string TGraphics::ResolvePath(const std::string& name)
{
    std::string labelPath;
    std::string sourcePath;
    if (Label) {
        labelPath = Label->GetDocumentPath();
        sourcePath = Label->GetDocumentSourcePath();
    }
    bool url = false;
    const std::string path =
        ResolveGraphicsFilePath(name, labelPath, "graphics", DeskTop.GraphicsDirectory, sourcePath, url, true);
    UrlName = url ? 1 : 0;
    return path;
}

void TGraphics::TakeBitmapSize()
{
    const std::vector<uint8_t> bytes = Dib ? Dib->Bytes() : std::vector<uint8_t>();
    int32_t w = 0, h = 0;
    if (bytes.size() >= sizeof(BITMAPINFOHEADER)) {
        BITMAPINFOHEADER header;
        std::memcpy(&header, bytes.data(), sizeof header);
        w = header.biWidth;
        h = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    }
    const bool questionName = FileName.utf8().find('?') != std::string::npos;
    if (StoredInPrinter && !questionName) {
        NaturalWidth = StoredEntry.Width;
        NaturalHeight = StoredEntry.Height;
    } else {
        NaturalWidth = w;
        NaturalHeight = h;
        if (!StoredInPrinter)
            RotationMode = RotationFree;
    }
    Palette.reset(Dib ? TPalette::FromDib(*Dib) : nullptr);
}

void TGraphics::LoadBitmap(bool fromRecord, const std::string& name, bool placeholderFlag)
{
    const bool ignored = State == PictureStatePlaceholder;
    const bool bound = Var != nullptr;
    const bool noProduction = !Label || !Label->GetProduction();
    if (FileName.utf8().find('?') != std::string::npos || placeholderFlag) {
        Dib.reset(ReadPlaceholder(UnknownPicturePath()));
        TakeBitmapSize();
        return;
    }
    try {
        bool downloadFallback = false;
        std::string path = ignored ? UnknownPicturePath() : ResolvePath(name);
        if (!Accessible(path)) {
            if (!StoredInPrinter)
                throw TXGraphLoad(GraphLoadNotFound, FileName.utf8());
            path = DownloadPicturePath();
            downloadFallback = true;
        }
        Dib.reset(ReadPictureFile(path));
        if (!Dib) {
            if (StoredInPrinter && !downloadFallback) {
                path = DownloadPicturePath();
                downloadFallback = true;
                Dib.reset(ReadPictureFile(path));
                if (!Dib)
                    throw TXGraphLoad(GraphLoadNotFound, FileName.utf8());
            } else {
                ErrorNumber = UnknownExtensionString;
                throw TXGraphLoad(GraphLoadNotFound, FileName.utf8());
            }
        }
        const std::vector<uint8_t> bytes = Dib->Bytes();
        BITMAPINFOHEADER header{};
        if (bytes.size() >= sizeof header)
            std::memcpy(&header, bytes.data(), sizeof header);
        if (header.biWidth < 1 || header.biHeight == 0) {
            Dib.reset();
            ErrorNumber = GraphLoadEmpty;
            throw TXGraphLoad(GraphLoadEmpty, FileName.utf8());
        }
        if (!ignored && !UrlName)
            FileName = TLumoContents::FromUtf8(path);
        if (!downloadFallback)
            FoundPath = FileName;
    } catch (const TXOwl& error) {
        if (fromRecord)
            throw TXGraphLoad(GraphLoadNotFound, FileName.utf8());
        if (bound && noProduction) {
            Dib.reset(ReadPlaceholder(UnknownPicturePath()));
        } else {
            if (const auto* load = dynamic_cast<const TXGraphLoad*>(&error))
                throw TXGraphLoad(*load);
            throw TXOwl(error.why(), error.GetErrorCode());
        }
    }
    TakeBitmapSize();
}

void TGraphics::LoadEnhMetaFile(const std::string& name)
{
    try {
        const std::string path = ResolvePath(name);
        if (!Accessible(path))
            throw TXGraphLoad(GraphLoadNotFound, FileName.utf8());
        HENHMETAFILE handle = GetEnhMetaFileA(ToNativePath(path).c_str());
        if (!handle)
            throw TXOwl(UnknownExtensionString);
        EnhMetaFile = std::make_unique<TEnhMetaFilePict>(handle);
        const SIZE frame = EnhMetaFile->GetFrameSize();
        if (StoredInPrinter) {
            NaturalWidth = StoredEntry.Width;
            NaturalHeight = StoredEntry.Height;
        } else {
            // The frame's hundredths of a millimetre count as printer dots.
            NaturalWidth = frame.cx;
            NaturalHeight = frame.cy;
        }
        if (!UrlName)
            FileName = TLumoContents::FromUtf8(path);
        FoundPath = FileName;
    } catch (const TXGraphLoad&) {
        throw;
    } catch (const TXOwl& error) {
        if (!StoredInPrinter)
            throw TXOwl(error.why(), error.GetErrorCode());
        EnhMetaFile.reset();
        Kind = PictureDib;
        Dib.reset(ReadPictureFile(DownloadPicturePath()));
        if (!Dib)
            throw TXGraphLoad(GraphLoadNotFound, FileName.utf8());
        TakeBitmapSize();
    }
    if (!StoredInPrinter)
        RotationMode = RotationQuarterTurns;
}

void TGraphics::LoadMetaFile(const std::string& name)
{
    HDC recorder = CreateMetaFileA(nullptr);
    try {
        const std::string path = ResolvePath(name);
        if (!Accessible(path))
            throw TXGraphLoad(GraphLoadNotFound, FileName.utf8());
        const std::string native = ToNativePath(path);
        // A plain metafile carries no size of its own.
        std::unique_ptr<TMetaFilePict> read;
        if (HMETAFILE plain = GetMetaFileA(native.c_str()))
            read = std::make_unique<TMetaFilePict>(plain, MM_ANISOTROPIC, 500, 500);
        if (!read || !PlayMetaFile(recorder, read->GetHandle())) {
            read.reset();
            TPlaceableWMF placeable(native.c_str());
            HMETAFILE handle = placeable.TakeHandle();
            if (!handle)
                throw TXOwl(UnknownExtensionString);
            read = std::make_unique<TMetaFilePict>(handle, MM_ANISOTROPIC, placeable.Width, placeable.Height);
            if (!PlayMetaFile(recorder, read->GetHandle()))
                throw TXOwl(UnknownExtensionString);
        }
        HMETAFILE recorded = CloseMetaFile(recorder);
        recorder = nullptr;
        if (!recorded)
            throw TXOwl(UnknownExtensionString);
        SIZE size = read->Size;
        if (size.cx == 0 && size.cy == 0)
            size = SIZE{100, 100};
        MetaFile = std::make_unique<TMetaFilePict>(recorded, MM_ANISOTROPIC, size.cx, size.cy);
        if (StoredInPrinter) {
            NaturalWidth = StoredEntry.Width;
            NaturalHeight = StoredEntry.Height;
        } else if (Label) {
            const SIZE dots = LogicalToDeviceSize(Label->Output().PrinterScale, int32_t(size.cx * 2.54),
                                                  int32_t(size.cy * 2.54));
            NaturalWidth = dots.cx;
            NaturalHeight = dots.cy;
        } else {
            NaturalWidth = size.cx;
            NaturalHeight = size.cy;
        }
        if (!UrlName)
            FileName = TLumoContents::FromUtf8(path);
        FoundPath = FileName;
    } catch (const TXGraphLoad&) {
        if (recorder)
            DeleteMetaFile(CloseMetaFile(recorder));
        throw;
    } catch (const TXOwl& error) {
        if (recorder)
            DeleteMetaFile(CloseMetaFile(recorder));
        if (!StoredInPrinter)
            throw TXOwl(error.why(), error.GetErrorCode());
        MetaFile.reset();
        Kind = PictureDib;
        Dib.reset(ReadPictureFile(DownloadPicturePath()));
        if (!Dib)
            throw TXGraphLoad(GraphLoadNotFound, FileName.utf8());
        TakeBitmapSize();
    }
    if (!StoredInPrinter)
        RotationMode = RotationQuarterTurns;
}

void TGraphics::LoadPicture(bool fromRecord)
{
    // A missing file the user chose to ignore shows the placeholder; the
    // object keeps its own name.
    std::string name = FileName.utf8();
    if (State == PictureStatePlaceholder) {
        UnknownPicture = 1;
        name = UnknownPicturePath();
    }

    bool placeholderFlag = false;
    Kind = PictureKindFromName(State == PictureStatePlaceholder ? name : FileName.utf8());
    if (Kind == PictureNone) {
        if (Var && (!Label || !Label->GetProduction())) {
            Kind = PictureDib;
            placeholderFlag = true;
        } else {
            ClearPictures();
            throw TXOwl(UnknownExtensionString);
        }
    }

    ClearPictures();
    switch (Kind) {
    case PictureDib:
    case PictureDib3: LoadBitmap(fromRecord, name, placeholderFlag); break;
    case PictureEnhMetafile: LoadEnhMetaFile(name); break;
    case PictureMetafile: LoadMetaFile(name); break;
    default: break;
    }
    NeedsRecalc = 1;

    // A picture created from its file takes its natural size.
    if (!fromRecord && Label) {
        const SIZE size = DeviceToLogicalSize(Label->Output().PrinterScale, NaturalWidth, NaturalHeight);
        SetSizeAtRefPoint(size);
    }
}
