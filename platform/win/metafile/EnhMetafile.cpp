// Enhanced metafiles: loading, header, the player that maps the picture's
// frame onto a rectangle of a device context, and recording through picture
// contexts.
#include "platform/win/metafile/Metafile.h"

#include "platform/win/files/AtomicFile.h"
#include "platform/win/files/TemporaryFiles.h"
#include "platform/win/gdi/Dib.h"
#include "platform/win/gdi/GdiQt.h"
#include "platform/win/gdi/PrinterPage.h"
#include "platform/win/metafile/MetafilePrivate.h"

#include <uemf.h>

#include <QPicture>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <set>

// Keeps enhanced metafiles as byte vectors behind handles, plays them onto a device context, and
// builds new ones from picture contexts and Windows metafiles. Bytes from outside pass CheckEmf
// before Register makes a handle of them; the public calls then find that handle through Live or
// the set of handles. PlayEnhMetaFile looks for a private comment after the header and plays its
// payload; without one, EmfPlayer walks the records and turns them into drawing calls. A recording
// starts with CreateEnhMetaFileA, which notes its frame and device under the new context, and
// CloseEnhMetaFile must get that same context to build the metafile.
struct HENHMETAFILE__ {
    std::vector<uint8_t> bits;
};

namespace {

// Guards the set below, not the bytes behind a handle. A pointer that Live answered is used after
// the lock is released, so a handle must not be deleted while another thread still works with it.
std::mutex handlesLock;
std::set<HENHMETAFILE__*> handles;

// Looks the pointer up by value and does not read through it, so a null, foreign or already
// deleted handle gives null here instead of a read of freed memory.
HENHMETAFILE__* Live(HENHMETAFILE h)
{
    std::lock_guard<std::mutex> lock(handlesLock);
    return h && handles.count(h) ? h : nullptr;
}

// Takes over the bytes and makes the new object known to Live. It does not check them: callers
// pass bytes that went through CheckEmf, that BuildCommentEmf made, or that another handle already
// holds. The error text is emptied, so a message from an earlier failure does not outlive a
// success.
HENHMETAFILE Register(std::vector<uint8_t> bits)
{
    auto* h = new HENHMETAFILE__{std::move(bits)};
    std::lock_guard<std::mutex> lock(handlesLock);
    handles.insert(h);
    metafile::SetError("");
    return h;
}

constexpr size_t kMinHeader = 88;  // the header record without its later extensions

// Private comments of our own making: a recording of a picture context
// (with the texts drawn on it, when there were any), and a Windows metafile
// converted with SetWinMetaFileBits. Each starts with an eight-byte tag.
constexpr char kPictureTag[8] = {'K', 'V', 'X', 'Q', 'P', 'I', 'C', 0};
constexpr char kPictureTextTag[8] = {'K', 'V', 'X', 'Q', 'P', 'T', 'X', 0};
constexpr char kWmfTag[8] = {'K', 'V', 'X', 'W', 'M', 'F', 0, 0};

// Checks the header and that every record lies inside the metafile, up to
// the end record.
bool CheckEmf(metafile::Bytes b)
{
    // Has to come before the reads below, which take fields at fixed offsets up to byte 51 of the
    // header.
    if (b.size < kMinHeader) {
        metafile::SetError("truncated enhanced metafile header: " + std::to_string(b.size) + " bytes");
        return false;
    }
    if (b.U32(0) != U_EMR_HEADER || b.U32(40) != ENHMETA_SIGNATURE) {
        metafile::SetError("not an enhanced metafile");
        return false;
    }
    // The size the metafile states for itself, at offset 48, bounds the walk below, not the size
    // of the buffer. A buffer may be longer than that; SetEnhMetaFileBits drops the rest.
    uint32_t headerSize = b.U32(4), bytes = b.U32(48);
    if (headerSize < kMinHeader || headerSize % 4 || headerSize > bytes) {
        metafile::SetError("bad header record size " + std::to_string(headerSize));
        return false;
    }
    if (bytes > b.size) {
        metafile::SetError("enhanced metafile size " + std::to_string(bytes) + " bytes does not fit the " +
                           std::to_string(b.size) + " bytes there");
        return false;
    }
    size_t offset = 0;
    while (offset < bytes) {
        // A record needs eight bytes for its type and its size. The subtraction cannot wrap,
        // because the loop runs only while offset is below bytes.
        if (bytes - offset < 8) {
            metafile::SetError("truncated record at offset " + std::to_string(offset));
            return false;
        }
        uint32_t type = b.U32(offset), size = b.U32(offset + 4);
        // A size of 0 would keep the loop at the same offset forever, and one below 8 would not
        // even cover the two fields just read. Multiples of four keep the next record aligned.
        if (size < 8 || size % 4) {
            metafile::SetError("record of size " + std::to_string(size) + " at offset " + std::to_string(offset));
            return false;
        }
        // Compared with what is left instead of adding size to offset, so a huge size cannot
        // overflow the sum and slip through.
        if (size > bytes - offset) {
            metafile::SetError("record at offset " + std::to_string(offset) + " runs beyond the end");
            return false;
        }
        offset += size;
        // Success needs an end record; what follows it inside the stated size is not looked at,
        // and Play stops at the same record.
        if (type == U_EMR_EOF)
            return true;
    }
    metafile::SetError("enhanced metafile without an end record");
    return false;
}

// Writes the bytes to a temporary name beside the target and renames it over the target, so a
// reader of that name finds the old file or the new one, not a half-written mixture. When a step
// fails the temporary is removed and false comes back.
bool WriteFileAtomically(const char* named, const std::vector<uint8_t>& bits)
{
    // Through a symbolic link its target is replaced and the link stays.
    const std::string target = WriteTargetOf(named);
    if (target.empty())
        return false;
    const char* file = target.c_str();
    const std::string temp = TemporaryNameBeside(target);
    KeepTemporary(temp);
    bool ok = false;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bits.data()), std::streamsize(bits.size()));
        ok = bool(out);
    }
    // A rename replaces the target in one step only within one file system, which is why the
    // temporary lies beside the target and not in a common temporary directory.
    ok = ok && std::rename(temp.c_str(), file) == 0;
    if (!ok)
        std::remove(temp.c_str());
    ForgetTemporary(temp);
    return ok;
}

// Stores x low byte first over four bytes that must already exist; the vector does not grow here.
// 0x10000 is stored as 00 00 01 00.
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v[at + i] = uint8_t(x >> (8 * i));
}

// An enhanced metafile of a header (frame in 0.01 mm, reference device,
// description in UTF-16), one comment record holding tag and payload, and
// the end record.
std::vector<uint8_t> BuildCommentEmf(const RECT& frame, SIZE devicePixels, SIZE deviceMm,
                                     const std::u16string& description, const char (&tag)[8],
                                     const std::vector<uint8_t>& payload)
{
    // Rounded up to a multiple of four, because the description is part of the header record and
    // CheckEmf refuses a header size that is not one. Five characters take 10 bytes and are given
    // 12, so the header becomes 120 bytes.
    size_t descBytes = (description.size() * 2 + 3) & ~size_t(3);
    std::vector<uint8_t> v(108 + descBytes, 0);
    for (size_t i = 0; i < description.size(); ++i) {
        v[108 + 2 * i] = uint8_t(description[i]);
        v[109 + 2 * i] = uint8_t(description[i] >> 8);
    }
    Put32(v, 0, U_EMR_HEADER);
    Put32(v, 4, uint32_t(v.size()));
    // Pixels per 0.01 mm, with 96 dots per inch when the device has no size in millimetres. 1920
    // pixels over 508 mm give 1920 / 50800, so a frame edge at 10000 (100 mm) lies at pixel 378.
    double pxX = deviceMm.cx > 0 ? double(devicePixels.cx) / (deviceMm.cx * 100.0) : 96 / 2540.0;
    double pxY = deviceMm.cy > 0 ? double(devicePixels.cy) / (deviceMm.cy * 100.0) : 96 / 2540.0;
    // The bounds in device pixels, derived from the frame; the frame itself follows at offset 24
    // in 0.01 mm. Going through LONG first keeps a negative edge as two's complement.
    Put32(v, 8, uint32_t(LONG(std::lround(frame.left * pxX))));
    Put32(v, 12, uint32_t(LONG(std::lround(frame.top * pxY))));
    Put32(v, 16, uint32_t(LONG(std::lround(frame.right * pxX))));
    Put32(v, 20, uint32_t(LONG(std::lround(frame.bottom * pxY))));
    Put32(v, 24, uint32_t(frame.left));
    Put32(v, 28, uint32_t(frame.top));
    Put32(v, 32, uint32_t(frame.right));
    Put32(v, 36, uint32_t(frame.bottom));
    Put32(v, 40, ENHMETA_SIGNATURE);
    Put32(v, 44, 0x10000);
    Put32(v, 56, 1);  // handles: entry 0 only
    Put32(v, 60, uint32_t(description.size()));
    // The text begins right behind the 108 fixed bytes. Without a description both its length and
    // its offset are 0.
    Put32(v, 64, description.empty() ? 0 : 108);
    Put32(v, 72, uint32_t(devicePixels.cx));
    Put32(v, 76, uint32_t(devicePixels.cy));
    Put32(v, 80, uint32_t(deviceMm.cx));
    Put32(v, 84, uint32_t(deviceMm.cy));
    // The device size once more in micrometres, a thousand to the millimetre.
    Put32(v, 100, uint32_t(deviceMm.cx * 1000));
    Put32(v, 104, uint32_t(deviceMm.cy * 1000));

    // The data size counts the tag and the payload without padding, while the record size includes
    // the padding and the 12 bytes of type, size and data size. A payload of 13 bytes gives data
    // 21 and a record of 12 + 24 = 36. PrivateComment needs the unpadded number to get back
    // exactly 13 bytes.
    size_t data = 8 + payload.size();
    size_t record = 12 + ((data + 3) & ~size_t(3));
    size_t at = v.size();
    v.resize(at + record, 0);
    Put32(v, at, U_EMR_COMMENT);
    Put32(v, at + 4, uint32_t(record));
    Put32(v, at + 8, uint32_t(data));
    std::memcpy(v.data() + at + 12, tag, 8);
    if (!payload.empty())
        std::memcpy(v.data() + at + 20, payload.data(), payload.size());

    at = v.size();
    // The end record has no palette, so its two palette fields stay zero, and its last field
    // repeats the record's own size of 20.
    v.resize(at + 20, 0);
    Put32(v, at, U_EMR_EOF);
    Put32(v, at + 4, 20);
    Put32(v, at + 16, 20);  // nSizeLast

    // Filled in last, since the total size is known only once the end record has been added. The
    // three records are the header, the comment and the end record.
    Put32(v, 48, uint32_t(v.size()));
    Put32(v, 52, 3);  // records
    return v;
}

// Appends the bit pattern of d low byte first, whatever the byte order of the machine, so that
// GetDouble can put it together from two 32-bit halves.
void PutDouble(std::vector<uint8_t>& v, double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    for (int i = 0; i < 8; ++i)
        v.push_back(uint8_t(bits >> (8 * i)));
}

// Reads what PutDouble wrote. An infinity or a NaN in the data becomes 0, so it cannot spread into
// the cells and directions of the texts.
double GetDouble(metafile::Bytes b, size_t at)
{
    const uint64_t bits = uint64_t(b.U32(at)) | (uint64_t(b.U32(at + 4)) << 32);
    double d;
    std::memcpy(&d, &bits, 8);
    return std::isfinite(d) ? d : 0.0;
}

// The texts of a recording after its picture: a count, then for each its
// characters (a count and UTF-32 code points), its cell (left, top, width,
// height in the picture's pixels) and its direction (two doubles).
void PutTexts(std::vector<uint8_t>& v, const std::vector<TPageTextRun>& texts)
{
    // The position is taken before the vector grows, because the texts are appended to a payload
    // that already holds the picture.
    const size_t at = v.size();
    v.resize(at + 4);
    Put32(v, at, uint32_t(texts.size()));
    for (const TPageTextRun& run : texts) {
        const size_t n = v.size();
        // Room for the length and the code points only; the six doubles are appended afterwards. A
        // text of two characters takes 4 + 8 + 48 = 60 bytes in all.
        v.resize(n + 4 + 4 * run.Text.size());
        Put32(v, n, uint32_t(run.Text.size()));
        for (size_t i = 0; i < run.Text.size(); ++i)
            Put32(v, n + 4 + 4 * i, uint32_t(run.Text[i]));
        // This order is the stored format: GetTexts reads the same six values at offsets 0, 8, 16,
        // 24, 32 and 40, so the two must change together.
        for (double d : {run.Cell.left(), run.Cell.top(), run.Cell.width(), run.Cell.height(), run.Dx, run.Dy})
            PutDouble(v, d);
    }
}

// The texts as PutTexts wrote them; what does not fit the data ends them.
std::vector<TPageTextRun> GetTexts(metafile::Bytes b)
{
    std::vector<TPageTextRun> texts;
    const uint32_t count = b.U32(0);
    size_t at = 4;
    // The count comes from the data and is not used to reserve memory; the loop also ends as soon
    // as no length field fits any more.
    for (uint32_t k = 0; k < count && b.Has(at, 4); ++k) {
        const uint32_t length = b.U32(at);
        // The length is compared by division, so multiplying it by four cannot overflow, and the
        // subtraction cannot wrap because the loop condition found four bytes at this offset. The
        // 48 bytes are the six doubles. A text that does not fit ends the list, and those before
        // it are kept.
        if (length > (b.size - at - 4) / 4 || !b.Has(at + 4 + size_t(length) * 4, 48))
            break;
        TPageTextRun run;
        for (uint32_t i = 0; i < length; ++i) {
            const uint32_t c = b.U32(at + 4 + 4 * size_t(i));
            // A value above the last Unicode code point is replaced by the replacement character,
            // so the text keeps its length.
            run.Text.push_back(c <= 0x10FFFF ? char32_t(c) : U'\uFFFD');
        }
        at += 4 + size_t(length) * 4;
        run.Cell = QRectF(GetDouble(b, at), GetDouble(b, at + 8), GetDouble(b, at + 16), GetDouble(b, at + 24));
        run.Dx = GetDouble(b, at + 32);
        run.Dy = GetDouble(b, at + 40);
        at += 48;
        texts.push_back(std::move(run));
    }
    return texts;
}

// The payload of our private comment when the metafile is header, that
// comment and the end record; otherwise an empty span.
metafile::Bytes PrivateComment(metafile::Bytes b, const char (&tag)[8])
{
    // The header's size is the offset of the second record, and that is the one record looked at.
    // A tagged comment further on is not found.
    size_t offset = b.U32(4);
    if (!b.Has(offset, 20) || b.U32(offset) != U_EMR_COMMENT)
        return {};
    // The least size of 20 is 12 bytes of record fields and 8 of tag, and it also keeps size - 12
    // from wrapping. A data size of 21 in a record of 36 bytes passes and gives a payload of 13.
    uint32_t size = b.U32(offset + 4), data = b.U32(offset + 8);
    if (size < 20 || !b.Has(offset, size) || data < 8 || data > size - 12)
        return {};
    if (std::memcmp(b.data + offset + 12, tag, 8) != 0)
        return {};
    return b.Sub(offset + 20, data - 8);
}

// The frame of the header in the reference device's pixels.
QRectF FramePixels(metafile::Bytes b, double* pxPerMmX, double* pxPerMmY)
{
    // Pixels per millimetre of the reference device, each axis on its own, or 96 dots per inch
    // (about 3.78) when a size is zero or negative. The caller gets both factors as well, since
    // EmfPlayer's mapping needs them.
    double dx = b.S32(72), dy = b.S32(76), mx = b.S32(80), my = b.S32(84);
    *pxPerMmX = (dx > 0 && mx > 0) ? dx / mx : 96 / 25.4;
    *pxPerMmY = (dy > 0 && my > 0) ? dy / my : 96 / 25.4;
    // The frame is stored in 0.01 mm, hence the division by 100. With 1920 pixels over 508 mm, an
    // edge at 10000 lies at 377.95 pixels; the fraction is kept, so scaling does not start from a
    // rounded frame.
    double l = b.S32(24), t = b.S32(28), r = b.S32(32), bt = b.S32(36);
    return QRectF(QPointF(l * *pxPerMmX / 100, t * *pxPerMmY / 100), QPointF(r * *pxPerMmX / 100, bt * *pxPerMmY / 100));
}

// A pattern brush of a monochrome bitmap made from a DIB of one bit per
// pixel (header and colours, and its bits apart): each pixel is light (1)
// or dark (0) by the colour its index names in the colour table, or by the
// index itself without one (withColours false). Null for another DIB.
HBRUSH MonoPatternBrush(metafile::Bytes info, metafile::Bytes bits, bool withColours)
{
    uint32_t headerSize = info.U32(0);
    int32_t width = info.S32(4), height = info.S32(8);
    // Only an uncompressed bitmap of one bit per pixel passes. The limit of 4096 each way keeps
    // the sizes worked out below small, at most 512 bytes times 4096 rows, and rules out overflow.
    if (headerSize < 40 || !info.Has(0, 40) || info.U16(14) != 1 || info.U32(16) != 0 || width <= 0 ||
        width > 4096 || height == 0 || height < -4096 || height > 4096)
        return nullptr;
    size_t rows = size_t(height < 0 ? -int64_t(height) : height);
    // DIB rows are padded to 32 bits, while the bitmap made below wants rows padded to 16. A width
    // of 33 pixels reads rows of 8 bytes and writes rows of 6, so the bits cannot be copied as one
    // block.
    size_t stride = (size_t(width) + 31) / 32 * 4;
    if (!bits.Has(0, stride * rows))
        return nullptr;
    // A colour is light when its three channels add up to at least 384, half of the full range.
    // Yellow (255 + 255 + 0 = 510) is light, pure red (255) is dark. An entry that lies outside
    // the header data falls back to the index.
    auto light = [&](int index) {
        size_t at = headerSize + 4 * size_t(index);  // blue, green, red, reserved
        if (!withColours || !info.Has(at, 4))
            return index == 1;
        return int(info.U8(at)) + info.U8(at + 1) + info.U8(at + 2) >= 384;
    };
    bool lightOf[2] = {light(0), light(1)};
    // Rows of 2-byte-aligned width, top first, bit 1 light.
    size_t out = (size_t(width) + 15) / 16 * 2;
    std::vector<uint8_t> mono(out * rows, 0);
    for (size_t y = 0; y < rows; ++y) {
        // A positive height means the bottom row is stored first. With 8 rows, the top row (y = 0)
        // is then read from stored row 7; with a negative height it is row 0.
        size_t from = (height > 0 ? rows - 1 - y : y) * stride;
        for (size_t x = 0; x < size_t(width); ++x) {
            // The leftmost pixel is the highest bit of its byte. Pixel 10 is in byte 1, shifted
            // right by 5.
            int index = (bits.U8(from + x / 8) >> (7 - x % 8)) & 1;
            if (lightOf[index])
                mono[y * out + x / 8] |= uint8_t(0x80 >> (x % 8));
        }
    }
    HBITMAP bitmap = CreateBitmap(width, int(rows), 1, 1, mono.data());
    if (!bitmap)
        return nullptr;
    HBRUSH brush = CreatePatternBrush(bitmap);
    // The bitmap goes whether or not a brush came of it, so the brush is the only object the
    // caller has to delete.
    DeleteObject(bitmap);
    return brush;
}

// ---------------------------------------------------------------- the player
class EmfPlayer {
public:
    // The table gets at least one entry, because entry 0 is reserved for the metafile itself and
    // Put refuses it. The mapping is applied at once, so records that come before any mapping
    // record are already drawn through the frame's transform.
    EmfPlayer(HDC dc, const QTransform& base, double pxPerMmX, double pxPerMmY, size_t handles)
        : dc_(dc), base_(base), objects_(std::max<size_t>(handles, 1), nullptr)
    {
        map_.pxPerMmX = pxPerMmX;
        map_.pxPerMmY = pxPerMmY;
        map_.Apply(dc_, base_);
    }
    // The table owns its objects, and a metafile need not delete what it made. Stock objects do
    // not end up here, since Object hands them out without storing them.
    ~EmfPlayer()
    {
        for (HGDIOBJ o : objects_)
            if (o)
                DeleteObject(o);
    }

    // Hands each record on as a span that starts at its type field, so the offsets in the handlers
    // count from the start of the record. An end record, or a size that does not fit, stops
    // playback without an error.
    void Play(metafile::Bytes b)
    {
        size_t offset = 0, bytes = b.U32(48);
        while (offset < bytes && b.Has(offset, 8)) {
            uint32_t type = b.U32(offset), size = b.U32(offset + 4);
            if (size < 8 || !b.Has(offset, size) || type == U_EMR_EOF)
                break;
            Record(type, b.Sub(offset, size));
            offset += size;
        }
    }

private:
    void Record(uint32_t type, metafile::Bytes r);
    bool PlayState(uint32_t type, metafile::Bytes r);
    bool PlayMapping(uint32_t type, metafile::Bytes r);
    bool PlayShape(uint32_t type, metafile::Bytes r);
    bool PlayPath(uint32_t type, metafile::Bytes r);
    bool PlayText(uint32_t type, metafile::Bytes r);
    bool PlayBitmap(uint32_t type, metafile::Bytes r);
    bool PlayObjectTable(uint32_t type, metafile::Bytes r);
    // The rectangle of four 32-bit values at offset at.
    static RECT RectAt(metafile::Bytes r, size_t at)
    {
        return RECT{r.S32(at), r.S32(at + 4), r.S32(at + 8), r.S32(at + 12)};
    }
    // The highest bit marks a stock object and the remaining bits are its number: 0x80000000 is
    // stock object 0, the white brush. Numbers past the last stock object and entries outside the
    // table give null.
    HGDIOBJ Object(uint32_t index)
    {
        if (index & 0x80000000u) {
            uint32_t stock = index & 0x7FFFFFFFu;
            return stock <= uint32_t(DC_PEN) ? GetStockObject(int(stock)) : nullptr;
        }
        return index < objects_.size() ? objects_[index] : nullptr;
    }
    // Takes ownership of object in every case. With index 0 or one beyond the table it is deleted
    // at once, so callers need not check the index, and an earlier object in the entry is deleted
    // before it is replaced. A null object empties the entry.
    void Put(uint32_t index, HGDIOBJ object)
    {
        if (index == 0 || index >= objects_.size()) {
            if (object)
                DeleteObject(object);
            return;
        }
        if (objects_[index])
            DeleteObject(objects_[index]);
        objects_[index] = object;
    }
    // count points of pointSize bytes (8: 32-bit, 4: 16-bit) at offset.
    std::vector<POINT> Points(metafile::Bytes r, size_t offset, uint64_t count, size_t pointSize)
    {
        std::vector<POINT> pts;
        // Dividing first keeps the multiplication after it from overflowing. For 16-bit points
        // from offset 28 of a 48-byte record, a count above 12 fails the first test and one above
        // 5 fails the second. Failure gives an empty vector, on which the callers draw nothing.
        if (count == 0 || count > r.size / pointSize || !r.Has(offset, size_t(count) * pointSize))
            return pts;
        pts.resize(size_t(count));
        for (size_t i = 0; i < pts.size(); ++i) {
            size_t at = offset + i * pointSize;
            pts[i] = pointSize == 8 ? POINT{r.S32(at), r.S32(at + 4)} : POINT{r.S16(at), r.S16(at + 2)};
        }
        return pts;
    }
    // Works the context's transform out anew from the complete mapping. It has to follow each
    // change of map_, as drawing calls see the context's transform and not map_.
    void Remap() { map_.Apply(dc_, base_); }
    void Text(metafile::Bytes r, bool wide);

    HDC dc_;
    QTransform base_;
    // The metafile's own view of map mode, window, viewport and world transform. base_ stays fixed
    // during playback and carries the result onto the target rectangle.
    metafile::Mapping map_;
    // One mapping for each save made by the metafile, kept at the same depth as the context's
    // saves so that a restore can take both back together.
    std::vector<metafile::Mapping> saved_;
    std::vector<HGDIOBJ> objects_;
};

// Draws the text of a wide or a single-byte record; both have the same fields and differ in the
// size of a character. Offsets to the string and to the spacing count from the start of the
// record.
void EmfPlayer::Text(metafile::Bytes r, bool wide)
{
    int x = r.S32(36), y = r.S32(40);
    uint32_t count = r.U32(44), offString = r.U32(48), options = r.U32(52);
    RECT rect{r.S32(56), r.S32(60), r.S32(64), r.S32(68)};
    uint32_t offDx = r.U32(72);
    size_t unit = wide ? 2 : 1;
    // The count is held against the record size before it is used in a product or an allocation.
    // Text that does not lie inside the record is not drawn.
    if (count > r.size || !r.Has(offString, size_t(count) * unit))
        return;
    std::vector<INT> dx;
    // The spacing is optional: when it is absent or does not fit the record, the text is still
    // drawn, with the advances of the font.
    if (offDx && r.Has(offDx, size_t(count) * 4)) {
        dx.resize(count);
        for (uint32_t i = 0; i < count; ++i)
            dx[i] = r.S32(offDx + 4 * i);
    }
    // The rectangle counts only for opaque or clipped text. This is decided before the next line
    // drops the option bits that are not passed on.
    const RECT* rp = (options & (ETO_OPAQUE | ETO_CLIPPED)) ? &rect : nullptr;
    options &= ETO_OPAQUE | ETO_CLIPPED | ETO_RTLREADING;
    if (wide) {
        // The characters are copied because the string in the record need not end with a zero; the
        // single-byte branch does so for the same reason.
        std::u16string text(count, u'\0');
        for (uint32_t i = 0; i < count; ++i)
            text[i] = char16_t(r.U16(offString + 2 * i));
        ExtTextOutW(dc_, x, y, options, rp, text.c_str(), count, dx.empty() ? nullptr : dx.data());
    } else {
        std::string text(reinterpret_cast<const char*>(r.data + offString), count);
        ExtTextOutA(dc_, x, y, options, rp, text.c_str(), count, dx.empty() ? nullptr : dx.data());
    }
}

// One record: each family of records has its player; palettes, regions,
// colour management, OpenGL and the rest draw nothing here.
void EmfPlayer::Record(uint32_t type, metafile::Bytes r)
{
    // A player answers true when the type is one of its own, even if the record was malformed and
    // drew nothing, and that ends the search. The object table comes last and its answer is not
    // used, so a record of an unknown type is skipped.
    if (!PlayState(type, r) && !PlayMapping(type, r) && !PlayShape(type, r) && !PlayPath(type, r) &&
        !PlayText(type, r) && !PlayBitmap(type, r))
        PlayObjectTable(type, r);
}

// Device state: modes, colours, text alignment, clipping, saving and restoring, the miter limit.
bool EmfPlayer::PlayState(uint32_t type, metafile::Bytes r)
{
    switch (type) {
    case U_EMR_SETBKMODE: SetBkMode(dc_, r.S32(8)); break;
    case U_EMR_SETPOLYFILLMODE: SetPolyFillMode(dc_, r.S32(8)); break;
    case U_EMR_SETROP2: SetROP2(dc_, r.S32(8)); break;
    case U_EMR_SETSTRETCHBLTMODE: SetStretchBltMode(dc_, r.S32(8)); break;
    case U_EMR_SETTEXTALIGN: SetTextAlign(dc_, r.U32(8)); break;
    // Only the blue, green and red bytes are kept. In a Windows colour value the high byte can ask
    // for a palette entry, and palette records are not played.
    case U_EMR_SETTEXTCOLOR: SetTextColor(dc_, r.U32(8) & 0x00FFFFFF); break;
    case U_EMR_SETBKCOLOR: SetBkColor(dc_, r.U32(8) & 0x00FFFFFF); break;
    case U_EMR_SETARCDIRECTION: SetArcDirection(dc_, r.S32(8)); break;
    case U_EMR_EXCLUDECLIPRECT: {
        RECT c = RectAt(r, 8);
        ExcludeClipRect(dc_, c.left, c.top, c.right, c.bottom);
        break;
    }
    case U_EMR_INTERSECTCLIPRECT: {
        RECT c = RectAt(r, 8);
        IntersectClipRect(dc_, c.left, c.top, c.right, c.bottom);
        break;
    }
    case U_EMR_SAVEDC:
        // The mapping is pushed only when the context was really saved; otherwise the two stacks
        // would differ in depth and a later restore would bring back the wrong mapping.
        if (SaveDC(dc_))
            saved_.push_back(map_);
        break;
    case U_EMR_RESTOREDC: {
        // A relative restore is negative: -1 is the latest save. Zero and positive numbers are
        // ignored, as is a restore with nothing saved.
        int n = r.S32(8);
        if (n >= 0 || saved_.empty())
            break;
        // Limited to the saves the metafile itself made, so it cannot undo the one PlayEnhMetaFile
        // made around playback. With three saves and -2, back is 2, the mapping comes from entry 1
        // and one save remains. Negating in 64 bits keeps the smallest integer from overflowing.
        size_t back = std::min<size_t>(size_t(-int64_t(n)), saved_.size());
        RestoreDC(dc_, -int(back));
        map_ = saved_[saved_.size() - back];
        saved_.resize(saved_.size() - back);
        Remap();
        break;
    }
    case U_EMR_SETMITERLIMIT: {
        // The limit is documented as an integer; some writers store a
        // 32-bit float (10.0 reads as 0x41200000 then). An integer that
        // large is no sensible limit, so it is read as the float.
        uint32_t raw = r.U32(8);
        float limit = float(raw);
        // 0x3F800000 is the bit pattern of 1.0 as a float. A raw value of 10 stays below it and is
        // used as the integer 10.
        if (raw >= 0x3F800000u && std::isfinite(r.F32(8)))  // 1.0f and above
            limit = r.F32(8);
        if (limit >= 1 && limit <= 1e6f)
            SetMiterLimit(dc_, limit, nullptr);
        break;
    }
    default:
        return false;
    }
    return true;
}

// The mapping: map mode, window and viewport origins and extents, the world transform.
bool EmfPlayer::PlayMapping(uint32_t type, metafile::Bytes r)
{
    switch (type) {
    case U_EMR_SETWINDOWEXTEX:
    case U_EMR_SETVIEWPORTEXTEX: {
        double x = r.S32(8), y = r.S32(12);
        // Extents count only in the two modes with free scaling, as the other map modes have a
        // fixed scale. A zero extent is ignored, because the scale is a quotient of extents.
        if (x == 0 || y == 0 || (map_.mode != MM_ISOTROPIC && map_.mode != MM_ANISOTROPIC))
            break;
        if (type == U_EMR_SETWINDOWEXTEX) {
            map_.wExtX = x;
            map_.wExtY = y;
        } else {
            map_.vExtX = x;
            map_.vExtY = y;
        }
        Remap();
        break;
    }
    case U_EMR_SETWINDOWORGEX:
        map_.wOrgX = r.S32(8);
        map_.wOrgY = r.S32(12);
        Remap();
        break;
    case U_EMR_SETVIEWPORTORGEX:
        map_.vOrgX = r.S32(8);
        map_.vOrgY = r.S32(12);
        Remap();
        break;
    case U_EMR_SETMAPMODE: {
        int mode = r.S32(8);
        // A mode outside the known range leaves the present one in force.
        if (mode >= MM_TEXT && mode <= MM_ANISOTROPIC) {
            map_.mode = mode;
            Remap();
        }
        break;
    }
    case U_EMR_SETWORLDTRANSFORM:
    case U_EMR_MODIFYWORLDTRANSFORM: {
        // The six floats are in the order QTransform takes them: the 2 by 2 part by rows, then the
        // shift.
        QTransform x(r.F32(8), r.F32(12), r.F32(16), r.F32(20), r.F32(24), r.F32(28));
        // One infinite or NaN value would spoil the mapping for all records after this one, so
        // such a transform is ignored as a whole.
        if (!std::isfinite(x.m11()) || !std::isfinite(x.m12()) || !std::isfinite(x.m21()) ||
            !std::isfinite(x.m22()) || !std::isfinite(x.dx()) || !std::isfinite(x.dy()))
            break;
        // The order of the factors matters, since QTransform applies the left one first. With a
        // world that scales by 2, a shift by 10 multiplied from the left moves the origin to 20,
        // and from the right to 10.
        uint32_t mode = type == U_EMR_SETWORLDTRANSFORM ? 0 : r.U32(32);
        if (type == U_EMR_SETWORLDTRANSFORM)
            map_.world = x;
        else if (mode == MWT_IDENTITY)
            map_.world = QTransform();
        else if (mode == MWT_LEFTMULTIPLY)
            map_.world = x * map_.world;
        else if (mode == MWT_RIGHTMULTIPLY)
            map_.world = map_.world * x;
        else if (mode == 4)  // set
            map_.world = x;
        Remap();
        break;
    }
    default:
        return false;
    }
    return true;
}

// Shapes: polygons, lines, pixels, rectangles, ellipses and arcs.
bool EmfPlayer::PlayShape(uint32_t type, metafile::Bytes r)
{
    switch (type) {
    case U_EMR_POLYBEZIER:
    case U_EMR_POLYGON:
    case U_EMR_POLYLINE:
    case U_EMR_POLYBEZIERTO:
    case U_EMR_POLYLINETO:
    case U_EMR_POLYBEZIER16:
    case U_EMR_POLYGON16:
    case U_EMR_POLYLINE16:
    case U_EMR_POLYBEZIERTO16:
    case U_EMR_POLYLINETO16: {
        // The record types with 16-bit points have the higher numbers, so one comparison tells the
        // size of a point.
        size_t pointSize = type >= U_EMR_POLYBEZIER16 ? 4 : 8;
        std::vector<POINT> pts = Points(r, 28, r.U32(24), pointSize);
        if (pts.empty())
            break;
        // Both families list their shapes in the same order, so a shift turns a 16-bit type into
        // its 32-bit counterpart and one switch serves both. The 16-bit polygon, one after the
        // 16-bit Bezier, becomes one after the 32-bit Bezier.
        uint32_t kind = pointSize == 4 ? type - U_EMR_POLYBEZIER16 + U_EMR_POLYBEZIER : type;
        DWORD n = DWORD(pts.size());
        switch (kind) {
        case U_EMR_POLYBEZIER: PolyBezier(dc_, pts.data(), n); break;
        case U_EMR_POLYGON: Polygon(dc_, pts.data(), int(n)); break;
        case U_EMR_POLYLINE: Polyline(dc_, pts.data(), int(n)); break;
        case U_EMR_POLYBEZIERTO: PolyBezierTo(dc_, pts.data(), n); break;
        default: PolylineTo(dc_, pts.data(), n); break;
        }
        break;
    }
    case U_EMR_POLYPOLYLINE:
    case U_EMR_POLYPOLYGON:
    case U_EMR_POLYPOLYLINE16:
    case U_EMR_POLYPOLYGON16: {
        size_t pointSize = type >= U_EMR_POLYPOLYLINE16 ? 4 : 8;
        uint32_t polys = r.U32(24), total = r.U32(28);
        // Each polygon needs a four-byte count from offset 32, so a number of polygons above a
        // quarter of the record size is impossible and is refused before the vector is allocated.
        if (polys == 0 || polys > r.size / 4 || !r.Has(32, size_t(polys) * 4))
            break;
        std::vector<DWORD> counts(polys);
        uint64_t sum = 0;
        // Added up in 64 bits, so counts that would wrap around in 32 bits cannot appear to match
        // the total.
        for (uint32_t i = 0; i < polys; ++i)
            sum += counts[i] = r.U32(32 + 4 * i);
        // The drawing call relies on the counts alone to know how many points to read. Counts of 3
        // and 4 need a total of 7; with any other total it could read past the points.
        if (sum != total)
            break;
        std::vector<POINT> pts = Points(r, 32 + size_t(polys) * 4, total, pointSize);
        if (pts.empty())
            break;
        if (type == U_EMR_POLYPOLYGON || type == U_EMR_POLYPOLYGON16) {
            std::vector<INT> ic(counts.begin(), counts.end());
            PolyPolygon(dc_, pts.data(), ic.data(), int(polys));
        } else {
            PolyPolyline(dc_, pts.data(), counts.data(), polys);
        }
        break;
    }
    case U_EMR_SETPIXELV: SetPixelV(dc_, r.S32(8), r.S32(12), r.U32(16) & 0x00FFFFFF); break;
    case U_EMR_MOVETOEX: MoveToEx(dc_, r.S32(8), r.S32(12), nullptr); break;
    case U_EMR_LINETO: LineTo(dc_, r.S32(8), r.S32(12)); break;
    case U_EMR_ELLIPSE: {
        RECT c = RectAt(r, 8);
        Ellipse(dc_, c.left, c.top, c.right, c.bottom);
        break;
    }
    case U_EMR_RECTANGLE: {
        RECT c = RectAt(r, 8);
        Rectangle(dc_, c.left, c.top, c.right, c.bottom);
        break;
    }
    case U_EMR_ROUNDRECT: {
        RECT c = RectAt(r, 8);
        RoundRect(dc_, c.left, c.top, c.right, c.bottom, r.S32(24), r.S32(28));
        break;
    }
    case U_EMR_ARC:
    case U_EMR_CHORD:
    case U_EMR_PIE:
    case U_EMR_ARCTO: {
        RECT c = RectAt(r, 8);
        // The start and end of the arc are given by points: the arc runs between the lines from
        // the centre of the box through them, so they need not lie on the ellipse.
        int xs = r.S32(24), ys = r.S32(28), xe = r.S32(32), ye = r.S32(36);
        if (type == U_EMR_ARC)
            Arc(dc_, c.left, c.top, c.right, c.bottom, xs, ys, xe, ye);
        else if (type == U_EMR_CHORD)
            Chord(dc_, c.left, c.top, c.right, c.bottom, xs, ys, xe, ye);
        else if (type == U_EMR_PIE)
            Pie(dc_, c.left, c.top, c.right, c.bottom, xs, ys, xe, ye);
        else
            ArcTo(dc_, c.left, c.top, c.right, c.bottom, xs, ys, xe, ye);
        break;
    }
    default:
        return false;
    }
    return true;
}

// Paths: building one, and filling, stroking or clipping by it.
bool EmfPlayer::PlayPath(uint32_t type, metafile::Bytes r)
{
    // The player keeps nothing about paths. The context holds the open path, and the shape records
    // between its begin and its end reach it through the same calls as otherwise.
    switch (type) {
    case U_EMR_BEGINPATH: BeginPath(dc_); break;
    case U_EMR_ENDPATH: EndPath(dc_); break;
    case U_EMR_CLOSEFIGURE: CloseFigure(dc_); break;
    case U_EMR_FILLPATH: FillPath(dc_); break;
    case U_EMR_STROKEANDFILLPATH: StrokeAndFillPath(dc_); break;
    case U_EMR_STROKEPATH: StrokePath(dc_); break;
    case U_EMR_FLATTENPATH: FlattenPath(dc_); break;
    case U_EMR_WIDENPATH: WidenPath(dc_); break;
    case U_EMR_ABORTPATH: AbortPath(dc_); break;
    case U_EMR_SELECTCLIPPATH: SelectClipPath(dc_, r.S32(8)); break;
    default:
        return false;
    }
    return true;
}

// Text output.
bool EmfPlayer::PlayText(uint32_t type, metafile::Bytes r)
{
    switch (type) {
    case U_EMR_EXTTEXTOUTW: Text(r, true); break;
    case U_EMR_EXTTEXTOUTA: Text(r, false); break;
    default:
        return false;
    }
    return true;
}

// Bitmaps: device-independent bits stretched onto the context.
bool EmfPlayer::PlayBitmap(uint32_t type, metafile::Bytes r)
{
    switch (type) {
    case U_EMR_STRETCHDIBITS: {
        // The target's position comes first in the record, but its width and height (w, h) are the
        // last fields, behind the source rectangle and the raster operation.
        int x = r.S32(24), y = r.S32(28), xs = r.S32(32), ys = r.S32(36), ws = r.S32(40), hs = r.S32(44);
        uint32_t offBmi = r.U32(48), cbBmi = r.U32(52), offBits = r.U32(56), cbBits = r.U32(60);
        UINT usage = r.U32(64);
        DWORD rop = r.U32(68);
        int w = r.S32(72), h = r.S32(76);
        // An empty header is refused, while empty bits are let through to StretchPackedDib, which
        // gets the packed size along with the data.
        if (!cbBmi || !r.Has(offBmi, cbBmi) || !r.Has(offBits, cbBits))
            break;
        // Header and colour table, then the bits, as one packed DIB.
        std::vector<uint8_t> packed(r.data + offBmi, r.data + offBmi + cbBmi);
        packed.insert(packed.end(), r.data + offBits, r.data + offBits + cbBits);
        metafile::StretchPackedDib(dc_, x, y, w, h, xs, ys, ws, hs, packed.data(), packed.size(), usage, rop);
        break;
    }
    default:
        return false;
    }
    return true;
}

// The object table: pens, brushes and fonts made, selected and deleted.
bool EmfPlayer::PlayObjectTable(uint32_t type, metafile::Bytes r)
{
    switch (type) {
    case U_EMR_SELECTOBJECT:
        // An entry that is empty or out of range leaves the object selected before in place, so
        // drawing goes on with that one.
        if (HGDIOBJ o = Object(r.U32(8)))
            SelectObject(dc_, o);
        break;
    case U_EMR_DELETEOBJECT: {
        uint32_t i = r.U32(8);
        // Stock numbers have the highest bit set and so lie beyond the table; only objects made by
        // this metafile are deleted. The entry is emptied so that the destructor does not delete
        // the object again.
        if (i > 0 && i < objects_.size() && objects_[i]) {
            DeleteObject(objects_[i]);
            objects_[i] = nullptr;
        }
        break;
    }
    case U_EMR_CREATEPEN: {
        LOGPEN pen{r.U32(12), POINT{r.S32(16), r.S32(20)}, r.U32(24) & 0x00FFFFFF};
        Put(r.U32(8), CreatePenIndirect(&pen));
        break;
    }
    case U_EMR_EXTCREATEPEN: {
        DWORD style = r.U32(28), width = r.U32(32);
        LOGBRUSH brush{r.U32(36), r.U32(40) & 0x00FFFFFF, r.U32(44)};
        // Pattern styles would need a bitmap that is not read here, so they are drawn solid in the
        // brush's colour.
        if (brush.lbStyle != BS_SOLID && brush.lbStyle != BS_NULL && brush.lbStyle != BS_HATCHED)
            brush.lbStyle = BS_SOLID;
        uint32_t entries = r.U32(48);
        std::vector<DWORD> styles;
        // Custom dashes are taken only when there are at most 16, the number Windows allows, and
        // they fit the record. Otherwise the style bits are changed to solid, because a custom
        // style without its dashes is not valid.
        if ((style & PS_STYLE_MASK) == PS_USERSTYLE && entries <= 16 && r.Has(52, size_t(entries) * 4))
            for (uint32_t i = 0; i < entries; ++i)
                styles.push_back(r.U32(52 + 4 * i));
        else if ((style & PS_STYLE_MASK) == PS_USERSTYLE)
            style = (style & ~DWORD(PS_STYLE_MASK)) | PS_SOLID;
        HPEN pen = ExtCreatePen(style, width, &brush, DWORD(styles.size()), styles.empty() ? nullptr : styles.data());
        if (!pen) {
            // What the device interface refuses (a cosmetic pen of another
            // width, a geometric alternate style) draws as a plain pen that
            // keeps its width, end caps and joins.
            LOGPEN plain{style & (PS_STYLE_MASK | PS_ENDCAP_MASK | PS_JOIN_MASK),
                         POINT{LONG(std::min<DWORD>(width, 0x7FFFFFF)), 0}, brush.lbColor};
            pen = CreatePenIndirect(&plain);
        }
        // If both attempts gave no pen, this empties the entry, and selecting it later changes
        // nothing.
        Put(r.U32(8), pen);
        break;
    }
    case U_EMR_CREATEDIBPATTERNBRUSHPT: {
        // ihBrush, usage, offBmi, cbBmi, offBits, cbBits: the pattern's
        // header and colours, then its bits, as one packed DIB.
        uint32_t offBmi = r.U32(16), cbBmi = r.U32(20), offBits = r.U32(24), cbBits = r.U32(28);
        HBRUSH brush = nullptr;
        if (r.U32(12) == DIB_RGB_COLORS && cbBmi && r.Has(offBmi, cbBmi) && r.Has(offBits, cbBits)) {
            std::vector<uint8_t> packed(r.data + offBmi, r.data + offBmi + cbBmi);
            packed.insert(packed.end(), r.data + offBits, r.data + offBits + cbBits);
            // CreateDIBPatternBrushPt gets a pointer without a size, so the packed bitmap has to
            // be checked against its real length first.
            if (ValidatePackedDib(packed.data(), packed.size(), nullptr)) {
                // A vector of 32-bit words gives the bitmap header an aligned start. 13 bytes take
                // four words, with the last three bytes zero.
                std::vector<uint32_t> aligned((packed.size() + 3) / 4);
                std::memcpy(aligned.data(), packed.data(), packed.size());
                brush = CreateDIBPatternBrushPt(aligned.data(), DIB_RGB_COLORS);
            }
        }
        // A pattern that cannot be read still takes its table entry.
        Put(r.U32(8), brush ? brush : CreateSolidBrush(0));
        break;
    }
    case U_EMR_CREATEMONOBRUSH: {
        // The same fields as a pattern brush, its DIB of one bit per pixel:
        // the pattern paints in the text colour where the DIB is dark and in
        // the background colour where it is light, as a monochrome bitmap's
        // pattern does.
        uint32_t offBmi = r.U32(16), cbBmi = r.U32(20), offBits = r.U32(24), cbBits = r.U32(28);
        HBRUSH brush = nullptr;
        // The usage field tells whether the table behind the header holds colours; if not, the
        // pixel index alone decides between light and dark.
        if (cbBmi && r.Has(offBmi, cbBmi) && r.Has(offBits, cbBits))
            brush = MonoPatternBrush(r.Sub(offBmi, cbBmi), r.Sub(offBits, cbBits), r.U32(12) == DIB_RGB_COLORS);
        // A brush that cannot be made is replaced by a black one, so later records that select
        // this entry still find a brush.
        Put(r.U32(8), brush ? brush : CreateSolidBrush(0));
        break;
    }
    case U_EMR_CREATEBRUSHINDIRECT: {
        LOGBRUSH brush{r.U32(12), r.U32(16) & 0x00FFFFFF, r.U32(20)};
        if (brush.lbStyle != BS_SOLID && brush.lbStyle != BS_NULL && brush.lbStyle != BS_HATCHED)
            brush.lbStyle = BS_SOLID;
        Put(r.U32(8), CreateBrushIndirect(&brush));
        break;
    }
    case U_EMR_EXTCREATEFONTINDIRECTW: {
        // Only the LOGFONTW part is read, and the record may carry more behind it. A shorter
        // record creates nothing and leaves the table entry as it was.
        if (!r.Has(12, sizeof(LOGFONTW)))
            break;
        LOGFONTW font{};
        std::memcpy(&font, r.data + 12, sizeof(LOGFONTW));
        // The face name in the record may fill its array completely, so the last character is made
        // the terminating zero.
        font.lfFaceName[LF_FACESIZE - 1] = 0;
        Put(r.U32(8), CreateFontIndirectW(&font));
        break;
    }
    default:
        return false;
    }
    return true;
}

// Recording contexts and what their metafile will carry.
struct Recording {
    RECT frame{};
    SIZE devicePixels{};
    SIZE deviceMm{};
    std::u16string description;
    // Empty when the recording is to stay in memory only.
    std::string file;
};
std::mutex recordingsLock;
// The recordings still open, by context. CreateEnhMetaFileA adds an entry and CloseEnhMetaFile
// takes it out; recordingsLock guards both.
std::map<HDC, Recording> recordings;

// Measures the reference device in pixels and whole millimetres. Without a reference a display
// context is made for the purpose and deleted at the end; the caller's own context is left alone.
void ReferenceDevice(HDC reference, SIZE* pixels, SIZE* mm)
{
    HDC screen = reference ? nullptr : CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    HDC dc = reference ? reference : screen;
    *pixels = SIZE{GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)};
    int dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    // If either resolution is unusable both become 96, so the axes stay in proportion. At 96 the
    // A4 page below is 794 by 1123 pixels, which gives back 210 by 297 mm. The millimetres are at
    // least 1, so callers can divide by them.
    if (dpiX <= 0 || dpiY <= 0)
        dpiX = dpiY = 96;
    // A context smaller than an inch (a memory context with its first
    // bitmap) stands for an A4 page at its resolution.
    if (pixels->cx < dpiX || pixels->cy < dpiY)
        *pixels = SIZE{LONG(std::lround(210 * dpiX / 25.4)), LONG(std::lround(297 * dpiY / 25.4))};
    // Millimetres from the resolution, so that pixels per millimetre are
    // those of the device.
    *mm = SIZE{LONG(std::max<long>(1, std::lround(pixels->cx * 25.4 / dpiX))),
               LONG(std::max<long>(1, std::lround(pixels->cy * 25.4 / dpiY)))};
    if (screen)
        DeleteDC(screen);
}

}  // namespace

// ================================================================ loading
HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data)
{
    // Null data counts as zero bytes, which CheckEmf refuses as a truncated header.
    metafile::Bytes b{data, data ? size : 0};
    if (!CheckEmf(b))
        return nullptr;
    // Copies as many bytes as the header states, which CheckEmf found to be there. The caller
    // keeps its buffer.
    return Register(std::vector<uint8_t>(data, data + b.U32(48)));
}

UINT GetEnhMetaFileBits(HENHMETAFILE metafile, UINT size, BYTE* data)
{
    HENHMETAFILE__* m = Live(metafile);
    if (!m)
        return 0;
    // Null data asks for the size needed. A buffer that is too small gets nothing, not a part,
    // since a cut metafile would be of no use.
    if (!data)
        return UINT(m->bits.size());
    if (size < m->bits.size())
        return 0;
    std::memcpy(data, m->bits.data(), m->bits.size());
    return UINT(m->bits.size());
}

UINT GetEnhMetaFileHeader(HENHMETAFILE metafile, UINT size, ENHMETAHEADER* header)
{
    HENHMETAFILE__* m = Live(metafile);
    if (!m)
        return 0;
    metafile::Bytes b{m->bits.data(), m->bits.size()};
    // Headers come in several lengths, and a description may follow inside the same record. The
    // smaller of the record and the structure bounds the copy, so a header of 88 bytes answers 88
    // and no fields beyond it.
    UINT headerSize = std::min<UINT>(b.U32(4), sizeof(ENHMETAHEADER));
    if (!header)
        return headerSize;
    UINT n = std::min(size, headerSize);
    ENHMETAHEADER h{};
    std::memcpy(&h, m->bits.data(), headerSize);
    std::memcpy(header, &h, n);
    return n;
}

UINT GetEnhMetaFileDescriptionW(HENHMETAFILE metafile, UINT size, WCHAR* description)
{
    HENHMETAFILE__* m = Live(metafile);
    // A bad handle gives GDI_ERROR, which sets it apart from the 0 of a metafile without a
    // description.
    if (!m)
        return GDI_ERROR;
    metafile::Bytes b{m->bits.data(), m->bits.size()};
    uint32_t count = b.U32(60), offset = b.U32(64);
    if (count == 0 || !b.Has(offset, size_t(count) * 2))
        return 0;
    if (!description)
        return count;
    // A short buffer gets the first characters with no zero added; the zeros are part of the
    // stored description and of its count.
    UINT n = std::min<UINT>(size, count);
    for (UINT i = 0; i < n; ++i)
        description[i] = char16_t(b.U16(offset + 2 * i));
    return n;
}

HENHMETAFILE GetEnhMetaFileA(const char* path)
{
    std::vector<uint8_t> bytes;
    if (!metafile::ReadFileBytes(path, &bytes))
        return nullptr;
    // The size is held at the 32-bit limit, because a plain conversion would wrap for a larger
    // file and give a small, wrong size.
    return SetEnhMetaFileBits(UINT(std::min<size_t>(bytes.size(), UINT32_MAX)), bytes.data());
}

HENHMETAFILE CopyEnhMetaFileA(HENHMETAFILE metafile, const char* file)
{
    HENHMETAFILE__* m = Live(metafile);
    if (!m)
        return nullptr;
    // The file is written before the copy gets a handle, so after a failed write there is nothing
    // the caller has to delete.
    if (file && !WriteFileAtomically(file, m->bits)) {
        metafile::SetError(std::string("cannot write ") + file);
        return nullptr;
    }
    return Register(m->bits);
}

BOOL DeleteEnhMetaFile(HENHMETAFILE metafile)
{
    std::lock_guard<std::mutex> lock(handlesLock);
    // The handle leaves the set before it is freed, under the lock. Of two calls with the same
    // handle only one finds it; the other gets FALSE and frees nothing.
    if (!metafile || !handles.erase(metafile))
        return FALSE;
    delete metafile;
    return TRUE;
}

// ================================================================ playing
BOOL PlayEnhMetaFile(HDC dc, HENHMETAFILE metafile, const RECT* rect)
{
    HENHMETAFILE__* m = Live(metafile);
    if (!m || !rect)
        return FALSE;
    metafile::Bytes b{m->bits.data(), m->bits.size()};

    // A recording of our picture contexts plays as that picture.
    metafile::Bytes picture = PrivateComment(b, kPictureTag);
    // The payload starts with the picture's width and height, four bytes each, and the rest is the
    // QPicture stream. This branch returns before the context is saved below.
    if (picture.size >= 8) {
        QPicture pic;
        QByteArray data(reinterpret_cast<const char*>(picture.data + 8), qsizetype(picture.size - 8));
        pic.setData(data.constData(), uint(data.size()));
        if (pic.isNull())
            return FALSE;
        return PlayPicture(dc, pic, picture.S32(0), picture.S32(4), rect);
    }
    // One with texts: its picture, and its texts for a printer page.
    metafile::Bytes withTexts = PrivateComment(b, kPictureTextTag);
    // Here the length of the picture stands behind the width and height, because without it the
    // start of the texts could not be told.
    if (withTexts.size >= 12) {
        const uint32_t length = withTexts.U32(8);
        if (!withTexts.Has(12, length))
            return FALSE;
        QPicture pic;
        pic.setData(reinterpret_cast<const char*>(withTexts.data + 12), length);
        if (pic.isNull())
            return FALSE;
        // The subtraction cannot wrap, as the picture was found to fit. GetTexts keeps what is
        // readable, so damaged texts do not stop the picture.
        const std::vector<TPageTextRun> texts = GetTexts(withTexts.Sub(12 + length, withTexts.size - 12 - length));
        return PlayPictureWithTexts(dc, pic, withTexts.S32(0), withTexts.S32(4), rect, texts);
    }

    // Records may change clipping, colours, mapping and selected objects. The number of this save
    // is kept and restored at the end, which also undoes saves the metafile left open.
    int saved = SaveDC(dc);
    if (!saved)
        return FALSE;
    // The frame, in the reference device's pixels, goes onto rect in the
    // logical units of dc.
    double pxX, pxY;
    QRectF frame = FramePixels(b, &pxX, &pxY);
    // A frame without width or height counts as one pixel, which avoids a division by zero.
    double fw = frame.width() != 0 ? frame.width() : 1, fh = frame.height() != 0 ? frame.height() : 1;
    // For a frame 378 pixels wide from 10 and a rectangle 756 wide from 100, sx is 2 and the shift
    // 100 - 10 * 2 = 80, so the frame's left edge at 10 lands on 100.
    double sx = (rect->right - rect->left) / fw, sy = (rect->bottom - rect->top) / fh;
    QTransform fit(sx, 0, 0, sy, rect->left - frame.left() * sx, rect->top - frame.top() * sy);
    // The fit is applied first and the context's present transform after it. That transform is
    // read here, before the player replaces it with its own mapping.
    QTransform base = fit * metafile::DcTransform(dc);

    metafile::Bytes wmf = PrivateComment(b, kWmfTag);
    if (wmf.size >= 12) {
        // A converted Windows metafile: its window goes onto the frame.
        std::vector<uint8_t> bits(wmf.data + 12, wmf.data + wmf.size);
        int mode = wmf.S32(0);
        SIZE ext{LONG(std::lround(frame.width())), LONG(std::lround(frame.height()))};
        // The converted metafile draws from the origin of its window, so the origin is first moved
        // to the frame's corner.
        QTransform atFrame = QTransform::fromTranslate(frame.left(), frame.top()) * base;
        metafile::PlayWmfRecords(dc, bits, &atFrame, mode, ext);
    } else {
        EmfPlayer player(dc, base, pxX, pxY, b.U16(56));
        player.Play(b);
    }
    RestoreDC(dc, saved);
    return TRUE;
}

// ================================================================ conversion
HENHMETAFILE SetWinMetaFileBits(UINT size, const BYTE* data, HDC reference, const METAFILEPICT* picture)
{
    // Goes through a temporary handle so that the Windows metafile is checked and its bytes are
    // read back in the form the other calls accept. The handle is deleted as soon as they are
    // copied.
    HMETAFILE wmf = SetMetaFileBitsEx(size, data);
    if (!wmf)
        return nullptr;
    std::vector<uint8_t> bits(GetMetaFileBitsEx(wmf, 0, nullptr));
    GetMetaFileBitsEx(wmf, UINT(bits.size()), bits.data());
    DeleteMetaFile(wmf);

    SIZE pixels, mm;
    ReferenceDevice(reference, &pixels, &mm);
    int mode = picture ? picture->mm : MM_ANISOTROPIC;
    // Without usable extents the frame is the whole reference device, in 0.01 mm.
    RECT frame{0, 0, mm.cx * 100, mm.cy * 100};
    if (picture && (mode == MM_ANISOTROPIC || mode == MM_ISOTROPIC) && picture->xExt > 0 && picture->yExt > 0)
        frame = RECT{0, 0, picture->xExt, picture->yExt};
    if (mode != MM_ANISOTROPIC && mode != MM_ISOTROPIC)
        mode = MM_ANISOTROPIC;  // the window the metafile sets goes onto the frame

    // The 12 bytes before the metafile hold the map mode and eight zero bytes; PlayEnhMetaFile
    // skips the same 12.
    std::vector<uint8_t> payload(12, 0);
    Put32(payload, 0, uint32_t(mode));
    payload.insert(payload.end(), bits.begin(), bits.end());
    return Register(BuildCommentEmf(frame, pixels, mm, u"", kWmfTag, payload));
}

// ================================================================ recording
HDC CreateEnhMetaFileA(HDC reference, const char* file, const RECT* frame, const char* description)
{
    Recording rec;
    ReferenceDevice(reference, &rec.devicePixels, &rec.deviceMm);
    rec.frame = frame ? *frame : RECT{0, 0, rec.deviceMm.cx * 100, rec.deviceMm.cy * 100};
    // An inverted frame is refused before a context is made. An empty one is accepted and gets a
    // picture of at least one pixel each way.
    if (rec.frame.right < rec.frame.left || rec.frame.bottom < rec.frame.top)
        return nullptr;
    if (description) {
        // Two zero-ended strings; the stored description keeps both zeros
        // and the final one.
        const char* p = description;
        // Reads on past the first zero, so the caller has to pass two strings even if one is
        // empty. "App" and "Pic" are stored as 3 + 1 + 3 + 1 + 1 = 9 characters. Each byte becomes
        // one UTF-16 unit of the same value.
        for (int part = 0; part < 2; ++part) {
            for (; *p; ++p)
                rec.description.push_back(char16_t(uint8_t(*p)));
            rec.description.push_back(u'\0');
            ++p;
        }
        rec.description.push_back(u'\0');
    }
    if (file)
        rec.file = file;
    // ReferenceDevice gives at least one millimetre each way, so these divisions need no test.
    double pxX = double(rec.devicePixels.cx) / (rec.deviceMm.cx * 100.0);
    double pxY = double(rec.devicePixels.cy) / (rec.deviceMm.cy * 100.0);
    int w = int(std::lround((rec.frame.right - rec.frame.left) * pxX));
    int h = int(std::lround((rec.frame.bottom - rec.frame.top) * pxY));
    HDC dc = CreatePictureDC(reference, std::max(w, 1), std::max(h, 1));
    if (!dc)
        return nullptr;
    std::lock_guard<std::mutex> lock(recordingsLock);
    recordings[dc] = rec;
    return dc;
}

HENHMETAFILE CloseEnhMetaFile(HDC dc)
{
    // The entry is copied and taken out under the lock, and the slower work happens outside it. A
    // context without an entry, or one closed before, gives null.
    Recording rec;
    {
        std::lock_guard<std::mutex> lock(recordingsLock);
        auto it = recordings.find(dc);
        if (it == recordings.end())
            return nullptr;
        rec = it->second;
        recordings.erase(it);
    }
    // Has to come before ClosePictureDC, because the texts are looked up by the context and that
    // call ends it.
    const std::vector<TPageTextRun> texts = TakePictureTexts(dc);
    std::shared_ptr<QPicture> picture = ClosePictureDC(dc);
    if (!picture)
        return nullptr;
    QRect box = picture->boundingRect();
    // Eight bytes for the size of the picture, or twelve when texts follow and its length is
    // needed as well. The tag chosen below must match this layout, since PlayEnhMetaFile tells the
    // two apart by the tag.
    std::vector<uint8_t> payload(texts.empty() ? 8 : 12, 0);
    Put32(payload, 0, uint32_t(box.width()));
    Put32(payload, 4, uint32_t(box.height()));
    if (!texts.empty())
        Put32(payload, 8, uint32_t(picture->size()));
    const auto* data = reinterpret_cast<const uint8_t*>(picture->data());
    payload.insert(payload.end(), data, data + picture->size());
    if (!texts.empty())
        PutTexts(payload, texts);
    std::vector<uint8_t> bits = BuildCommentEmf(rec.frame, rec.devicePixels, rec.deviceMm, rec.description,
                                                texts.empty() ? kPictureTag : kPictureTextTag, payload);
    // If the file cannot be written the caller gets no handle, and the recording is gone, as its
    // context is already closed.
    if (!rec.file.empty() && !WriteFileAtomically(rec.file.c_str(), bits)) {
        metafile::SetError("cannot write " + rec.file);
        return nullptr;
    }
    return Register(std::move(bits));
}
