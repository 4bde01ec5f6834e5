/*
 * Converts pictures between files, packed BMP images, packed DIBs, PNG and PCX in global memory
 * blocks. The entries taking a bitmap first turn the caller's block into a SourceBitmap, which
 * holds the DIB bytes beside a QImage: the image feeds the operations and encoders, the bytes
 * supply the header fields. Results are built as byte vectors and copied to a new block or file
 * only once complete. Each entry ends in Finish, which keeps the thread's error text in step with
 * the code returned.
 */
#include "components/ldibl/LDibl.h"

#include "components/ldibl/Pcx.h"
#include "components/ldibl/PictureOps.h"
#include "platform/util/ThreadText.h"
#include "platform/win/files/AtomicFile.h"
#include "platform/win/gdi/Dib.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QStringList>

#include <cmath>
#include <cstring>
#include <filesystem>

namespace {

// This thread's text of the last error.
constinit TThreadText g_lastError;

// Success clears the text, so a reason left by an earlier failure cannot be taken for one of this
// call.
int Finish(int code, const std::string& reason = {})
{
    g_lastError.Get() = code == LDIBL_OK ? std::string() : reason;
    return code;
}

// A caller's packed BMP file image, as a packed DIB and as a picture.
struct SourceBitmap {
    std::vector<uint8_t> packed;
    QImage image;
    // Taken from the DIB header and kept apart from the image's own depth, since the encoders need
    // the bit count of the source.
    int bitCount = 0;
};

// Fills source in two steps, file image to packed DIB and packed DIB to picture. On failure error
// holds the reason and source may be partly filled, so callers use it only after LDIBL_OK.
int ReadBitmapImage(HGLOBAL bmp, SourceBitmap* source, std::string* error)
{
    if (!bmp) {
        *error = "no bitmap image";
        return LDIBL_ERR_ARGUMENT;
    }
    const void* bytes = GlobalLock(bmp);
    const bool ok = BmpFileToPackedDib(bytes, GlobalSize(bmp), &source->packed, error);
    // Unlocked before the result is tested, so the failing path releases the lock too; from here
    // on only the copy in packed is used.
    GlobalUnlock(bmp);
    if (!ok)
        return LDIBL_ERR_FORMAT;
    source->image = PackedDibToQImage(source->packed.data(), source->packed.size(), error);
    if (source->image.isNull())
        return LDIBL_ERR_FORMAT;
    // Offset 14 is biBitCount in a BITMAPINFOHEADER.
    source->bitCount = ReadLE16(source->packed.data() + 14);
    return LDIBL_OK;
}

HGLOBAL NewBlock(const std::vector<uint8_t>& bytes)
{
    HGLOBAL block = GlobalAlloc(GHND, bytes.size());
    if (!block)
        return nullptr;
    // An empty vector may have a null data pointer, which memcpy must not be given.
    if (!bytes.empty())
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

// Hands bytes to the caller in a new block.
int GiveBlock(const std::vector<uint8_t>& bytes, HGLOBAL* out, const char* whatFailed)
{
    // The makers of the bytes report failure by an empty vector, which becomes an error here
    // instead of an empty block. The out handle is written only on success and otherwise keeps the
    // null its caller has set.
    if (bytes.empty())
        return Finish(LDIBL_ERR_MEMORY, whatFailed);
    HGLOBAL block = NewBlock(bytes);
    if (!block)
        return Finish(LDIBL_ERR_MEMORY, "a memory block cannot be allocated");
    *out = block;
    return Finish(LDIBL_OK);
}

// An inch is 0.0254 metres: 11811 dots per metre give 299.9994, rounded to 300 dpi. Zero or a
// negative value means no resolution and gives 0.
int DpiOfDotsPerMeter(int dpm)
{
    return dpm > 0 ? int(std::lround(dpm * 0.0254)) : 0;
}

// Text key under which a PNG made from a DIB keeps the DIB's resolution
// fields, so that a DIB without a resolution comes back without one.
const char* const kResolutionKey = "DibPelsPerMeter";

// The resolution fields of a packed DIB into a DIB made from it.
void CopyResolution(const std::vector<uint8_t>& from, std::vector<uint8_t>* to, bool swap)
{
    // The resolution fields lie within the first 40 bytes, the size of a BITMAPINFOHEADER;
    // anything shorter is left untouched.
    if (from.size() < 40 || to->size() < 40)
        return;
    // Offsets 24 and 28 are biXPelsPerMeter and biYPelsPerMeter. With swap, a source of 2835 by
    // 5670 gives a result of 5670 by 2835.
    const uint32_t x = ReadLE32(from.data() + 24), y = ReadLE32(from.data() + 28);
    WriteLE32(to->data() + 24, swap ? y : x);
    WriteLE32(to->data() + 28, swap ? x : y);
}

bool IsPng(const void* data, size_t size)
{
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // The size is tested before the compare, so short data are never read past their end.
    return data && size >= 8 && std::memcmp(data, signature, 8) == 0;
}

// A new picture made by an operation on the caller's bitmap image. The
// resolution fields of the result are the source's (exchanged when the
// operation turns the picture by a quarter), so that a DIB without a
// resolution stays without one.
template <typename Operation>
int TransformBitmap(HGLOBAL bmp, HGLOBAL* dib, bool swapResolution, Operation operation)
{
    if (!dib)
        return Finish(LDIBL_ERR_ARGUMENT, "no place for the result");
    *dib = nullptr;
    SourceBitmap source;
    std::string error;
    int code = ReadBitmapImage(bmp, &source, &error);
    if (code != LDIBL_OK)
        return Finish(code, error);
    // The operation reports failure by a null image, which is answered as a picture too large.
    QImage result = operation(source.image);
    if (result.isNull())
        return Finish(LDIBL_ERR_MEMORY, "the picture is too large");
    std::vector<uint8_t> out = ldibl::ImageToDib(result, source.bitCount);
    // Done after ImageToDib, so the source's exact header values replace whatever the conversion
    // wrote there.
    CopyResolution(source.packed, &out, swapResolution);
    return GiveBlock(out, dib, "the picture cannot be made a DIB");
}

} // namespace

int ldibl4Read(const char* path, HGLOBAL* dib)
{
    if (!dib)
        return Finish(LDIBL_ERR_ARGUMENT, "no place for the picture");
    *dib = nullptr;
    if (!path || !*path)
        return Finish(LDIBL_ERR_ARGUMENT, "no file name");
    const std::string native = ldibl::NativePicturePath(path);

    // The overloads taking an error_code report trouble through it rather than by throwing, so a
    // failing file system call ends in an error code for the caller.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(native, ec))
        return Finish(LDIBL_ERR_FILE, "no picture file \"" + native + "\"");
    const auto length = std::filesystem::file_size(native, ec);
    if (ec)
        return Finish(LDIBL_ERR_FILE, "the picture file \"" + native + "\" cannot be read");
    if (length == 0)
        return Finish(LDIBL_ERR_FILE, "the picture file \"" + native + "\" is empty");
    // The size is tested before anything is loaded; the same limit goes to the read, as the file
    // may have changed in between.
    if (length > ldibl::kMaxPictureFileSize)
        return Finish(LDIBL_ERR_MEMORY, "the picture file \"" + native + "\" is too large");
    std::string read;
    if (!ReadWholeFile(native, &read, nullptr, ldibl::kMaxPictureFileSize))
        return Finish(LDIBL_ERR_FILE, "the picture file \"" + native + "\" cannot be read");
    const std::vector<uint8_t> bytes(read.begin(), read.end());

    QImage image;
    int bitCount = 0;
    std::vector<uint8_t> plain;
    std::string error;
    if (!ldibl::DecodePicture(bytes.data(), bytes.size(), &image, &bitCount, &plain, &error))
        return Finish(LDIBL_ERR_FORMAT, native + ": " + error);
    // A non-empty plain holds a DIB that can be handed out as it is, without a trip through
    // QImage; otherwise the DIB is built from image.
    if (!plain.empty())
        return GiveBlock(plain, dib, "the picture cannot be made a DIB");
    return GiveBlock(ldibl::ImageToDib(image, bitCount), dib, "the picture cannot be made a DIB");
}

int ldibl4PNG2Dib(HGLOBAL png, HGLOBAL* dib)
{
    if (!dib)
        return Finish(LDIBL_ERR_ARGUMENT, "no place for the picture");
    *dib = nullptr;
    if (!png)
        return Finish(LDIBL_ERR_ARGUMENT, "no PNG data");
    const void* data = GlobalLock(png);
    const size_t size = GlobalSize(png);
    const bool isPng = IsPng(data, size);
    QImage image;
    // This reason stands when the chunk check fails and the decoder is not run; a failed decode
    // replaces it with the reader's own text.
    QString reason = QStringLiteral("a chunk runs past the data");
    if (isPng && ldibl::PngChunksFit(data, size)) {
        // fromRawData does not copy, so the block must stay locked until the reader has finished;
        // the unlock therefore follows this scope.
        QByteArray bytes = QByteArray::fromRawData(static_cast<const char*>(data), qsizetype(size));
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "png");
        if (!reader.read(&image))
            reason = reader.errorString();
    }
    GlobalUnlock(png);
    // Data without the signature are reported apart from a PNG that has it but cannot be decoded.
    if (!isPng)
        return Finish(LDIBL_ERR_FORMAT, "the data are not a PNG image");
    if (image.isNull())
        return Finish(LDIBL_ERR_FORMAT, "damaged PNG image (" + reason.toStdString() + ")");
    std::vector<uint8_t> out = ldibl::ImageToDib(image, ldibl::BitCountOfPng(image));
    // The text holds both values, such as "2835 2835". A PNG without the key gives an empty text,
    // which splits into one part, and the DIB keeps the fields ImageToDib wrote.
    const QStringList resolution = image.text(kResolutionKey).split(QLatin1Char(' '));
    bool xOk = false, yOk = false;
    const uint32_t x = resolution.size() == 2 ? resolution[0].toUInt(&xOk) : 0;
    const uint32_t y = resolution.size() == 2 ? resolution[1].toUInt(&yOk) : 0;
    // Both numbers must parse before either is written. The text "0 0" passes and puts zeros back,
    // which is how a DIB without a resolution returns unchanged.
    if (xOk && yOk && out.size() >= 40) {
        WriteLE32(out.data() + 24, x);
        WriteLE32(out.data() + 28, y);
    }
    return GiveBlock(out, dib, "the picture cannot be made a DIB");
}

int ldibl4Dib2PNG(HGLOBAL bmp, HGLOBAL* png)
{
    if (!png)
        return Finish(LDIBL_ERR_ARGUMENT, "no place for the PNG data");
    *png = nullptr;
    SourceBitmap source;
    std::string error;
    int code = ReadBitmapImage(bmp, &source, &error);
    if (code != LDIBL_OK)
        return Finish(code, error);
    // The header fields are stored as text beside the pixels, in the order x, y that ldibl4PNG2Dib
    // reads; key and form must change in both places together.
    source.image.setText(kResolutionKey, QString::number(ReadLE32(source.packed.data() + 24)) + QLatin1Char(' ') +
                                             QString::number(ReadLE32(source.packed.data() + 28)));
    std::vector<uint8_t> bytes;
    if (!ldibl::EncodePicture(source.image, source.bitCount, LDIBL_FORMAT_PNG, 0, &bytes, &error))
        return Finish(LDIBL_ERR_MEMORY, error);
    return GiveBlock(bytes, png, "the PNG data cannot be made");
}

int ldibl4Transform(HGLOBAL bmp, HGLOBAL* dib, int angle, int mirror1, int mirror2)
{
    // The remainder is brought into 0..179 because % keeps the sign in C++: -90 gives -90, then
    // 90; 270 gives 90; 180 gives 0. Only odd multiples of 90 exchange the resolution fields.
    const bool quarter = ((angle % 180) + 180) % 180 == 90;
    return TransformBitmap(bmp, dib, quarter, [&](const QImage& image) {
        return ldibl::TransformImage(image, angle, mirror1 != 0, mirror2 != 0);
    });
}

int ldibl4AdjustBrightness(HGLOBAL bmp, HGLOBAL* dib, int level)
{
    return TransformBitmap(bmp, dib, false,
                           [&](const QImage& image) { return ldibl::AdjustBrightness(image, level); });
}

int ldibl4Save(HGLOBAL bmp, const char* path)
{
    return ldibl4SaveEx(bmp, LDIBL_FORMAT_BY_EXTENSION, path, 0);
}

// Format and path are settled before the bitmap is decoded, and the file is touched only after all
// bytes are ready, so a failure in decoding or encoding leaves an existing file alone.
int ldibl4SaveEx(HGLOBAL bmp, int format, const char* path, int option)
{
    if (!bmp)
        return Finish(LDIBL_ERR_ARGUMENT, "no bitmap image");
    if (!path || !*path)
        return Finish(LDIBL_ERR_ARGUMENT, "no file name");
    const std::string native = ldibl::NativePicturePath(path);
    if (format == LDIBL_FORMAT_BY_EXTENSION) {
        format = ldibl::FormatFromExtension(native);
        // The same value coming back means that the extension names no known format.
        if (format == LDIBL_FORMAT_BY_EXTENSION)
            return Finish(LDIBL_ERR_UNSUPPORTED, "no picture format is known for \"" + native + "\"");
    }
    if (!ldibl::CanWriteFormat(format))
        return Finish(LDIBL_ERR_UNSUPPORTED, "picture format " + std::to_string(format) + " cannot be written here");

    SourceBitmap source;
    std::string error;
    int code = ReadBitmapImage(bmp, &source, &error);
    if (code != LDIBL_OK)
        return Finish(code, error);
    std::vector<uint8_t> bytes;
    // BMP is written from the packed bytes rather than the picture, so header, colour table and
    // pixels do not pass through QImage.
    if (format == LDIBL_FORMAT_BMP)
        bytes = PackedDibToBmpFile(source.packed.data(), source.packed.size());
    else if (!ldibl::EncodePicture(source.image, source.bitCount, format, option, &bytes, &error))
        return Finish(LDIBL_ERR_MEMORY, error);
    // Catches the BMP path as well, where an empty result is the only sign of failure.
    if (bytes.empty())
        return Finish(LDIBL_ERR_MEMORY, "the picture cannot be encoded");
    if (!AtomicWriteFile(native, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                         &error))
        return Finish(LDIBL_ERR_WRITE, error);
    return Finish(LDIBL_OK);
}

// Unlike the other entries, a failure here does not return at once: code and error are carried to
// the end, where the caller still gets a block. Only a null pcx, which leaves nowhere to put one,
// returns early.
int ldibl4BmpTo24BitPCX(HGLOBAL bmp, HGLOBAL* pcx)
{
    if (!pcx)
        return Finish(LDIBL_ERR_ARGUMENT, "no place for the PCX data");
    *pcx = nullptr;
    SourceBitmap source;
    std::string error;
    int code = ReadBitmapImage(bmp, &source, &error);
    std::vector<uint8_t> bytes;
    if (code == LDIBL_OK) {
        bytes = ldibl::EncodePcx24(source.image, DpiOfDotsPerMeter(source.image.dotsPerMeterX()),
                                   DpiOfDotsPerMeter(source.image.dotsPerMeterY()));
        // The encoder gives no text of its own, so an empty result is given its reason here.
        if (bytes.empty()) {
            code = LDIBL_ERR_MEMORY;
            error = "the picture is too large for a PCX file";
        }
    }
    if (code == LDIBL_OK) {
        *pcx = NewBlock(bytes);
        if (*pcx)
            return Finish(LDIBL_OK);
        // A failed allocation joins the other failures, and the null handle is replaced by the
        // empty block below.
        code = LDIBL_ERR_MEMORY;
        error = "a memory block cannot be allocated";
    }
    // The callers copy GlobalSize bytes of the block without testing the
    // result: they get a valid empty block.
    *pcx = GlobalAlloc(GHND, 0);
    return Finish(code, error);
}

// Answers a copy, so a later call on this thread cannot change a text already fetched. It has to
// be asked on the thread that made the failing call.
std::string ldibl::LastErrorText()
{
    return g_lastError.Get();
}
