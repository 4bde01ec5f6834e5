/*
 * Reads the picture stored beside an embedded OLE object and draws it again through the GDI calls.
 * ReadParts walks the storages under a root, adds a part for those that look like objects, and has
 * the part parse its presentation streams until one yields a picture. Parse checks the counts and
 * sizes before copying the picture out, and Bytes writes the same layout back. Draw works from the
 * copy kept in the part, so the storage is not needed after reading.
 */
#include "platform/framework/TOcPart.h"

#include "platform/win/gdi/Dib.h"
#include "platform/win/metafile/Metafile.h"
#include "platform/win/storage/CompoundFile.h"

#include <algorithm>
#include <cstring>

namespace {

// The leading control character and the seven letters make the 8 characters that
// IsPresentationName compares.
constexpr const char* PresentationPrefix = "\002OlePres";
constexpr const char* OleStream = "\001Ole";
constexpr const char* CompObjStream = "\001CompObj";
// Markers of a standard clipboard format in a presentation stream.
constexpr uint32_t StandardFormatMarker = 0xFFFFFFFF;
// Parse accepts either marker; Bytes writes the first.
constexpr uint32_t StandardFormatMarker2 = 0xFFFFFFFE;
// The largest picture a part draws (a presentation is a picture, not the
// object's data).
constexpr uint32_t MaxPresentationBytes = 64u * 1024 * 1024;
// The largest size in hundredths of a millimetre (10 m).
constexpr uint32_t MaxExtent = 1000000;
// The most pixels a bitmap presentation may claim: a run-length bitmap of
// a few bytes can claim millions, and it is decoded whole to be drawn.
constexpr int64_t MaxPresentationPixels = 4 * 1024 * 1024;

// A little-endian cursor over bytes it does not own: the vector must outlive the reader. Pos never
// passes the end, so the size minus Pos cannot wrap below zero. A failed read leaves Pos where it
// was.
class TReader {
public:
    explicit TReader(const std::vector<uint8_t>& bytes) : Bytes(bytes) {}
    bool U32(uint32_t& value)
    {
        if (Bytes.size() - Pos < 4)
            return false;
        value = uint32_t(Bytes[Pos]) | uint32_t(Bytes[Pos + 1]) << 8 | uint32_t(Bytes[Pos + 2]) << 16 |
                uint32_t(Bytes[Pos + 3]) << 24;
        Pos += 4;
        return true;
    }
    bool Skip(uint32_t count)
    {
        // Compared with what is left, not as Pos + count, so a huge count cannot overflow the sum.
        if (Bytes.size() - Pos < count)
            return false;
        Pos += count;
        return true;
    }
    size_t Left() const { return Bytes.size() - Pos; }
    size_t Position() const { return Pos; }

private:
    const std::vector<uint8_t>& Bytes;
    size_t Pos = 0;
};

// Callers return it with a comma and std::nullopt: the reason is stored first, then the empty
// result is returned. A null error just drops the reason.
bool Fail(std::string* error, const char* why)
{
    if (error)
        *error = why;
    return false;
}

void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    // Low byte first, the order TReader::U32 reads: 0x01020304 goes out as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

bool IsPresentationName(const std::string& name)
{
    // Eight characters of prefix and exactly three digits make 11, so "\002OlePres000" passes and
    // "\002OlePres00" does not.
    return name.size() == 11 && name.compare(0, 8, PresentationPrefix) == 0 &&
           std::all_of(name.begin() + 8, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

// ---------------------------------------------------------------- presentation

std::optional<TOcPresentation> TOcPresentation::Parse(const std::vector<uint8_t>& stream, std::string* error)
{
    TReader in(stream);
    TOcPresentation p;
    // lindex, advise and reserved are read to step over them and are not kept.
    uint32_t marker = 0, deviceSize = 0, lindex = 0, advise = 0, reserved = 0, size = 0;
    if (!in.U32(marker))
        return Fail(error, "no clipboard format"), std::nullopt;
    if (marker != StandardFormatMarker && marker != StandardFormatMarker2)
        return Fail(error, marker == 0 ? "no picture" : "a picture of a registered format"), std::nullopt;
    if (!in.U32(p.Format))
        return Fail(error, "no clipboard format"), std::nullopt;
    if (p.Format != Metafile && p.Format != Dib && p.Format != EnhMetafile)
        return Fail(error, "a picture of another format"), std::nullopt;
    // The device size counts its own four bytes: 4 skips nothing, 20 skips 16. Below 4 the
    // subtraction would wrap to a huge count, so that is tested first.
    if (!in.U32(deviceSize) || deviceSize < 4 || !in.Skip(deviceSize - 4))
        return Fail(error, "a damaged target device"), std::nullopt;
    if (!in.U32(p.Aspect) || !in.U32(lindex) || !in.U32(advise) || !in.U32(reserved) || !in.U32(p.Width) ||
        !in.U32(p.Height) || !in.U32(size))
        return Fail(error, "a short presentation header"), std::nullopt;
    if (p.Width > MaxExtent || p.Height > MaxExtent)
        return Fail(error, "an impossible picture size"), std::nullopt;
    // Testing size against the bytes left keeps the copy below inside the stream. Bytes after the
    // picture are ignored.
    if (size == 0 || size > MaxPresentationBytes || size > in.Left())
        return Fail(error, "a picture count beyond the stream"), std::nullopt;
    const size_t start = in.Position();
    p.Data.assign(stream.begin() + std::ptrdiff_t(start), stream.begin() + std::ptrdiff_t(start + size));
    if (p.Format == Dib) {
        if (!ValidatePackedDib(p.Data.data(), p.Data.size(), error))
            return std::nullopt;
        BITMAPINFOHEADER header{};
        // The copy is cut to the data there, and the zeroed header covers the rest.
        std::memcpy(&header, p.Data.data(), std::min(sizeof header, p.Data.size()));
        // Height is negative for a bitmap stored top row first. It is widened before the sign
        // changes because the lowest 32-bit value has no positive counterpart.
        const int64_t height = header.biHeight < 0 ? -int64_t(header.biHeight) : int64_t(header.biHeight);
        // Width and height stand where this struct has them just when the header is at least this
        // long. 2048 by 2048 meets the limit exactly and passes; 2049 by 2048 is refused.
        if (header.biSize >= sizeof header && int64_t(header.biWidth) * height > MaxPresentationPixels)
            return Fail(error, "a bitmap of too many pixels"), std::nullopt;
    }
    return p;
}

// Ten 32-bit words come first, so the picture starts at byte 40. A target device, index or advise
// flags that Parse met are not reproduced; fixed values stand in their place.
std::vector<uint8_t> TOcPresentation::Bytes() const
{
    std::vector<uint8_t> out;
    PutU32(out, StandardFormatMarker);
    PutU32(out, Format);
    PutU32(out, 4);  // no target device
    PutU32(out, Aspect);
    PutU32(out, 0xFFFFFFFF);  // index: all
    PutU32(out, 0);           // advise flags
    PutU32(out, 0);           // reserved
    PutU32(out, Width);
    PutU32(out, Height);
    PutU32(out, uint32_t(Data.size()));
    out.insert(out.end(), Data.begin(), Data.end());
    return out;
}

// ---------------------------------------------------------------- part

void TOcPart::SetPresentation(TOcPresentation presentation)
{
    // Hundredths of a millimetre to the part's tenths.
    Size = SIZE{int32_t(presentation.Width / 10), int32_t(presentation.Height / 10)};
    // The division drops odd hundredths: a Width of 2545 gives 254 in Size, while the presentation
    // keeps 2545 for drawing. A size set earlier with SetSize is replaced.
    Presentation = std::move(presentation);
}

bool TOcPart::ReadPresentation(const TStorage& storage)
{
    // Cleared first, so a failed read does not leave the previous picture or size behind.
    Presentation.reset();
    Size = SIZE{0, 0};
    std::vector<std::string> names;
    for (const TStorageElement& e : storage.Elements())
        if (!e.isStorage && IsPresentationName(e.name))
            names.push_back(e.name);
    // The numbers have three digits, so text order is number order and the lowest numbered stream
    // is tried first.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const auto bytes = storage.ReadStream(name);
        // A stream that cannot be read or parsed is passed over and the next one is tried.
        if (!bytes)
            continue;
        if (auto presentation = TOcPresentation::Parse(*bytes, nullptr)) {
            SetPresentation(std::move(*presentation));
            return true;
        }
    }
    return false;
}

void TOcPart::Draw(HDC dc, const RECT& rect) const
{
    if (!dc || !Presentation || rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    const TOcPresentation& p = *Presentation;
    switch (p.Format) {
    case TOcPresentation::Dib: {
        BITMAPINFOHEADER header{};
        // Checked again because SetPresentation takes a presentation that need not have come from
        // Parse.
        if (!ValidatePackedDib(p.Data.data(), p.Data.size(), nullptr))
            return;
        std::memcpy(&header, p.Data.data(), sizeof header);
        const size_t bitsAt = DibHeaderSize(header);
        if (bitsAt > p.Data.size())
            return;
        const int height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
        // The pixels begin bitsAt bytes into the data, while the header pointer stays at its
        // start. The source height is passed as a positive number; the header itself keeps its
        // sign and so the row order.
        StretchDIBits(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, 0, 0, header.biWidth,
                      height, p.Data.data() + bitsAt, reinterpret_cast<const BITMAPINFO*>(p.Data.data()),
                      DIB_RGB_COLORS, SRCCOPY);
        break;
    }
    case TOcPresentation::Metafile: {
        // Windows metafile bits carry no physical size, so the stored one is given here in
        // hundredths of a millimetre. The handle is null because the bits are passed separately.
        const METAFILEPICT picture{MM_ANISOTROPIC, LONG(p.Width), LONG(p.Height), nullptr};
        // Converted to an enhanced metafile so that it can be played into a rectangle. The handle
        // is made for this one drawing and deleted after it.
        if (HENHMETAFILE emf = SetWinMetaFileBits(UINT(p.Data.size()), p.Data.data(), nullptr, &picture)) {
            PlayEnhMetaFile(dc, emf, &rect);
            DeleteEnhMetaFile(emf);
        }
        break;
    }
    case TOcPresentation::EnhMetafile:
        if (HENHMETAFILE emf = SetEnhMetaFileBits(UINT(p.Data.size()), p.Data.data())) {
            PlayEnhMetaFile(dc, emf, &rect);
            DeleteEnhMetaFile(emf);
        }
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- collection

TOcPart* TOcPartCollection::Add(std::string name)
{
    // Parts are allocated one by one, so the pointer returned stays valid when the vector grows.
    // Names are not checked for duplicates here; ReadParts does that with Find.
    parts_.push_back(std::make_unique<TOcPart>(std::move(name)));
    return parts_.back().get();
}

std::unique_ptr<TOcPart> TOcPartCollection::Detach(TOcPart* part)
{
    // Compares addresses without reading through part, so a null or foreign pointer simply gives
    // null.
    const auto it = std::find_if(parts_.begin(), parts_.end(), [&](const auto& p) { return p.get() == part; });
    if (it == parts_.end())
        return nullptr;
    // Ownership is moved out before the erase, which would otherwise destroy the part.
    std::unique_ptr<TOcPart> taken = std::move(*it);
    parts_.erase(it);
    return taken;
}

TOcPart* TOcPartCollection::Find(const std::string& name) const
{
    for (const auto& part : parts_)
        if (part->GetName() == name)
            return part.get();
    return nullptr;
}

bool TOcPartCollection::IsPartStorage(const TStorage& storage)
{
    // One matching stream is enough, so an object without a presentation still counts.
    for (const TStorageElement& e : storage.Elements())
        if (!e.isStorage && (e.name == OleStream || e.name == CompObjStream || IsPresentationName(e.name)))
            return true;
    return false;
}

int TOcPartCollection::ReadParts(TStorage& root)
{
    int added = 0;
    for (const TStorageElement& e : root.Elements()) {
        // Skipping names already held lets this be called again: existing parts keep their place
        // and selection, and just new storages are counted.
        if (!e.isStorage || Find(e.name))
            continue;
        const TStorage* storage = root.OpenStorage(e.name);
        if (!storage || !IsPartStorage(*storage))
            continue;
        // The result is not needed: a part without a drawable picture is still added and counted,
        // with size 0, and draws nothing.
        Add(e.name)->ReadPresentation(*storage);
        ++added;
    }
    return added;
}
