#include "platform/win/shell/Clipboard.h"

#include "platform/win/gdi/Dib.h"
#include "platform/win/shell/ClipboardFormats.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <cstring>

namespace {

const char* const MimeDib = "application/x-kavex-cf-dib";
const char* const MimeMetaFilePict = "application/x-kavex-cf-metafilepict";
const char* const MimeEnhMetaFile = "application/x-kavex-cf-enhmetafile";
const char* const MimePalette = "application/x-kavex-cf-palette";

// Images other programs offer in their file form (a browser, an image
// editor, a screenshot tool), read as a bitmap.
const char* const ImageFileTypes[] = {"image/png", "image/bmp", "image/x-bmp", "image/jpeg"};

QClipboard* Board()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return nullptr;
    return QGuiApplication::clipboard();
}

const QMimeData* Data()
{
    QClipboard* board = Board();
    return board ? board->mimeData() : nullptr;
}

QByteArray Bytes(const char* mime)
{
    const QMimeData* data = Data();
    return data && data->hasFormat(mime) ? data->data(mime) : QByteArray();
}

bool HasImageFile(const QMimeData& data)
{
    for (const char* type : ImageFileTypes)
        if (data.hasFormat(type))
            return true;
    return false;
}

// The first image file on the clipboard that decodes; a null image when
// none does (damaged data, or larger than the image reader allows).
QImage DecodedImageFile()
{
    for (const char* type : ImageFileTypes) {
        const QByteArray bytes = Bytes(type);
        if (bytes.isEmpty())
            continue;
        QImage image = QImage::fromData(bytes);
        if (!image.isNull())
            return image;
    }
    return QImage();
}

// Adds one format to a copy of what the clipboard holds and puts it back.
void Put(const char* mime, const QByteArray& bytes, const QImage* image = nullptr)
{
    QClipboard* board = Board();
    if (!board)
        return;
    auto* data = new QMimeData;
    if (const QMimeData* old = board->mimeData())
        for (const QString& format : old->formats())
            data->setData(format, old->data(format));
    data->setData(mime, bytes);
    if (image && !image->isNull())
        data->setImageData(*image);
    board->setMimeData(data);
}

void PutLong(QByteArray& bytes, LONG value)
{
    const uint32_t v = uint32_t(value);
    for (int i = 0; i < 4; ++i)
        bytes.append(char((v >> (8 * i)) & 0xFF));
}

LONG GetLong(const QByteArray& bytes, int at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(uint8_t(bytes[at + i])) << (8 * i);
    return LONG(v);
}

} // namespace

bool TClipboard::IsOpen() const
{
    return Board() != nullptr;
}

bool TClipboard::IsClipboardFormatAvailable(UINT format) const
{
    const QMimeData* data = Data();
    if (!data)
        return false;
    switch (format) {
    case CF_DIB: return data->hasFormat(MimeDib);
    case CF_BITMAP: return data->hasImage() || data->hasFormat(MimeDib) || HasImageFile(*data);
    case CF_METAFILEPICT: return data->hasFormat(MimeMetaFilePict);
    case CF_ENHMETAFILE: return data->hasFormat(MimeEnhMetaFile);
    case CF_PALETTE: return data->hasFormat(MimePalette);
    case CF_TEXT:
    case CF_UNICODETEXT: return data->hasText();
    default: break;
    }
    char name[256] = {};
    return GetClipboardFormatName(format, name, sizeof name) > 0 && data->hasFormat(QString::fromUtf8(name));
}

std::vector<uint8_t> TClipboard::GetData(UINT format) const
{
    char name[256] = {};
    if (GetClipboardFormatName(format, name, sizeof name) <= 0)
        return {};
    const QByteArray bytes = Bytes(name);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void TClipboard::SetData(UINT format, const std::vector<uint8_t>& bytes)
{
    char name[256] = {};
    if (GetClipboardFormatName(format, name, sizeof name) <= 0)
        return;
    Put(name, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
}

void TClipboard::EmptyClipboard()
{
    if (QClipboard* board = Board())
        board->clear();
}

std::vector<uint8_t> TClipboard::GetDib() const
{
    const QByteArray bytes = Bytes(MimeDib);
    if (bytes.isEmpty() || !ValidatePackedDib(bytes.constData(), size_t(bytes.size()), nullptr))
        return {};
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

QImage TClipboard::GetBitmap() const
{
    const QMimeData* data = Data();
    if (!data)
        return QImage();
    if (data->hasImage()) {
        QImage image = qvariant_cast<QImage>(data->imageData());
        if (!image.isNull())
            return image;
    }
    const std::vector<uint8_t> dib = GetDib();
    if (!dib.empty())
        return PackedDibToQImage(dib.data(), dib.size(), nullptr);
    return DecodedImageFile();
}

HMETAFILE TClipboard::GetMetaFilePict(LONG* mm, LONG* xExt, LONG* yExt) const
{
    const QByteArray bytes = Bytes(MimeMetaFilePict);
    if (bytes.size() <= 12)
        return nullptr;
    const auto* bits = reinterpret_cast<const BYTE*>(bytes.constData()) + 12;
    HMETAFILE metafile = SetMetaFileBitsEx(UINT(bytes.size() - 12), bits);
    if (metafile) {
        if (mm)
            *mm = GetLong(bytes, 0);
        if (xExt)
            *xExt = GetLong(bytes, 4);
        if (yExt)
            *yExt = GetLong(bytes, 8);
    }
    return metafile;
}

HENHMETAFILE TClipboard::GetEnhMetaFile() const
{
    const QByteArray bytes = Bytes(MimeEnhMetaFile);
    if (bytes.isEmpty())
        return nullptr;
    return SetEnhMetaFileBits(UINT(bytes.size()), reinterpret_cast<const BYTE*>(bytes.constData()));
}

std::vector<PALETTEENTRY> TClipboard::GetPalette() const
{
    const QByteArray bytes = Bytes(MimePalette);
    std::vector<PALETTEENTRY> entries;
    // At most 256 entries of 4 bytes: anything else is not a palette.
    if (bytes.isEmpty() || bytes.size() % 4 != 0 || bytes.size() > 4 * 256)
        return entries;
    entries.resize(size_t(bytes.size()) / 4);
    std::memcpy(entries.data(), bytes.constData(), size_t(bytes.size()));
    return entries;
}

void TClipboard::SetDib(const std::vector<uint8_t>& packedDib)
{
    if (packedDib.empty())
        return;
    const QImage image = PackedDibToQImage(packedDib.data(), packedDib.size(), nullptr);
    Put(MimeDib, QByteArray(reinterpret_cast<const char*>(packedDib.data()), qsizetype(packedDib.size())), &image);
}

void TClipboard::SetMetaFilePict(LONG mm, LONG xExt, LONG yExt, HMETAFILE metafile)
{
    const UINT size = GetMetaFileBitsEx(metafile, 0, nullptr);
    if (size == 0)
        return;
    QByteArray bytes;
    PutLong(bytes, mm);
    PutLong(bytes, xExt);
    PutLong(bytes, yExt);
    const qsizetype at = bytes.size();
    bytes.resize(at + qsizetype(size));
    if (GetMetaFileBitsEx(metafile, size, bytes.data() + at) != size)
        return;
    Put(MimeMetaFilePict, bytes);
}

void TClipboard::SetEnhMetaFile(HENHMETAFILE metafile)
{
    const UINT size = GetEnhMetaFileBits(metafile, 0, nullptr);
    if (size == 0)
        return;
    QByteArray bytes(qsizetype(size), '\0');
    if (GetEnhMetaFileBits(metafile, size, reinterpret_cast<BYTE*>(bytes.data())) != size)
        return;
    Put(MimeEnhMetaFile, bytes);
}

void TClipboard::SetPalette(const std::vector<PALETTEENTRY>& entries)
{
    if (entries.empty() || entries.size() > 256)
        return;
    Put(MimePalette, QByteArray(reinterpret_cast<const char*>(entries.data()), qsizetype(4 * entries.size())));
}
