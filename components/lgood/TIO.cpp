/*
 * Writes and reads typed values as tagged, little-endian binary items. A typed Write or Read call
 * goes through a virtual Put or Get primitive, which handles the tag first and then the payload
 * through PutRaw or GetRaw. Those two take their stream from OutStream or InStream, chosen by the
 * current slot and the single-stream flag. Items carry no names in this encoding, so reads must
 * follow the order of the writes. Failures surface as TXIO.
 */
#include "components/lgood/TIO.h"
#include "platform/util/ByteStreamBuf.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <ostream>
#include <streambuf>

const char* TIOKindName(TIOKind kind)
{
    switch (kind) {
    case TIOKind::End: return "end of data";
    case TIOKind::Int8: return "8-bit integer";
    case TIOKind::Int16: return "16-bit integer";
    case TIOKind::Int32: return "32-bit integer";
    case TIOKind::Int64: return "64-bit integer";
    case TIOKind::Double: return "double";
    case TIOKind::Bool: return "bool";
    case TIOKind::Char: return "char";
    case TIOKind::Text: return "text";
    case TIOKind::Contents: return "contents";
    case TIOKind::Color: return "colour";
    case TIOKind::Block: return "block";
    }
    return "unknown item";
}

namespace {

// Payload bytes after the tag for the fixed-width kinds. Text, contents and blocks give 0 because
// they carry their own length.
int KindWidth(TIOKind kind)
{
    switch (kind) {
    case TIOKind::Int8:
    case TIOKind::Char:
    case TIOKind::Bool: return 1;
    case TIOKind::Int16: return 2;
    case TIOKind::Int32:
    case TIOKind::Color: return 4;
    case TIOKind::Int64:
    case TIOKind::Double: return 8;
    default: return 0;
    }
}

// One byte integers and chars are the same item to a reader: both are a
// single byte of the record.
bool KindsMatch(TIOKind wanted, TIOKind found)
{
    if (wanted == found)
        return true;
    auto oneByte = [](TIOKind k) { return k == TIOKind::Int8 || k == TIOKind::Char; };
    return oneByte(wanted) && oneByte(found);
}

// Large lengths are read in pieces so that a damaged length cannot make us
// allocate more than the stream really holds.
constexpr size_t kChunk = 64 * 1024;

} // namespace

// The storage of a memory block for the byte stream buffer: readers stop at
// the block's size, writes grow the block (doubling, so that many small
// writes do not move it each time).
struct TIO::MemoryStorage {
    HGLOBAL block;
    char* Data()
    {
        char* p = static_cast<char*>(GlobalLock(block));
        GlobalUnlock(block);
        return p;
    }
    size_t Size() const { return GlobalSize(block); }
    // The added 256 lets an empty block grow: size 0 with a need of 10 asks for 256 bytes, and
    // size 1000 with a need of 1001 asks for 2256.
    bool Grow(size_t need) { return GlobalReAlloc(block, std::max(need, Size() * 2 + 256), GMEM_MOVEABLE) != nullptr; }
};

class TIO::MemoryBuf : public TByteStreamBuf<TIO::MemoryStorage> {
public:
    explicit MemoryBuf(HGLOBAL block) : TByteStreamBuf(MemoryStorage{block}, ReadWrite) {}
    HGLOBAL Block() { return GetStorage().block; }
};

// Constructor and destructor are defined here because the unique_ptr to MemoryBuf needs the
// complete class, which the header only declares.
TIO::TIO() = default;
TIO::~TIO() = default;

void TIO::AttachInStream(int n, std::istream* s)
{
    // A slot number out of range is ignored here, whereas SetCurrentStream throws for it.
    if (n < 0 || n >= MaxStreams)
        return;
    // One flag serves both directions, so attaching an input per slot also makes output look up
    // its stream per slot.
    single_ = false;
    in_[size_t(n)] = s;
}

void TIO::AttachOutStream(int n, std::ostream* s)
{
    if (n < 0 || n >= MaxStreams)
        return;
    single_ = false;
    out_[size_t(n)] = s;
}

void TIO::AttachSingleInStream(std::istream* s)
{
    // The other slots are emptied so that no stream from an earlier per-slot use stays behind.
    in_.fill(nullptr);
    in_[0] = s;
    single_ = true;
}

void TIO::AttachSingleOutStream(std::ostream* s)
{
    out_.fill(nullptr);
    out_[0] = s;
    single_ = true;
}

void TIO::AttachBuffer2(HGLOBAL block)
{
    DetachAll();
    if (!block)
        return;
    // The stream works on the buffer, so the buffer is made first. Both directions then share this
    // one stream.
    memBuf_ = std::make_unique<MemoryBuf>(block);
    memStream_ = std::make_unique<std::iostream>(memBuf_.get());
    in_[0] = memStream_.get();
    out_[0] = memStream_.get();
    single_ = true;
}

HGLOBAL TIO::GetBuffer() const
{
    return memBuf_ ? memBuf_->Block() : nullptr;
}

void TIO::DetachAll()
{
    in_.fill(nullptr);
    out_.fill(nullptr);
    // The stream goes before the buffer it points to; the slots were emptied above so that none
    // refers to it.
    memStream_.reset();
    memBuf_.reset();
    single_ = false;
    current_ = 0;
}

bool TIO::HasInStream(int n) const
{
    if (n < 0 || n >= MaxStreams)
        return false;
    // In the single form each valid slot number gets the answer of slot 0.
    return single_ ? in_[0] != nullptr : in_[size_t(n)] != nullptr;
}

bool TIO::HasOutStream(int n) const
{
    if (n < 0 || n >= MaxStreams)
        return false;
    return single_ ? out_[0] != nullptr : out_[size_t(n)] != nullptr;
}

void TIO::Open()
{
    current_ = 0;
    if (memBuf_) {
        memBuf_->Rewind();
        // Clears the end or error state an earlier pass left behind; otherwise the next read would
        // fail at once.
        memStream_->clear();
    }
}

void TIO::Close()
{
    for (std::ostream* o : out_)
        if (o)
            o->flush();
    current_ = 0;
}

void TIO::Strip()
{
    // Growing by doubling leaves unused space behind the data, which this cuts off.
    if (memBuf_)
        GlobalReAlloc(memBuf_->Block(), memBuf_->Written(), GMEM_MOVEABLE);
}

void TIO::SetCurrentStream(int n)
{
    // Only the number is checked, before current_ changes, so a failed switch keeps the former
    // slot. A valid slot without a stream is noticed at its first read or write, which is where
    // ReadInStream gets its exception from.
    if (n < 0 || n >= MaxStreams)
        throw TXIO("sub-stream " + std::to_string(n) + " does not exist");
    current_ = n;
}

void TIO::ResetCurrentStream()
{
    current_ = 0;
}

std::istream* TIO::InStream()
{
    // In the single form current_ does not choose the stream; it only appears in the error text.
    std::istream* s = single_ ? in_[0] : in_[size_t(current_)];
    if (!s)
        Fail("no data for sub-stream " + std::to_string(current_));
    return s;
}

std::ostream* TIO::OutStream()
{
    std::ostream* s = single_ ? out_[0] : out_[size_t(current_)];
    if (!s)
        Fail("no output stream for sub-stream " + std::to_string(current_));
    return s;
}

int64_t TIO::TellIn()
{
    std::istream* s = InStream();
    // tellg answers -1 on a stream in a failed state, so an earlier failed read must not linger.
    s->clear();
    return int64_t(s->tellg());
}

void TIO::SeekIn(int64_t pos)
{
    std::istream* s = InStream();
    s->clear();
    s->seekg(std::streamoff(pos));
    if (!*s)
        Fail("cannot position the stream");
}

int64_t TIO::InSize()
{
    std::istream* s = InStream();
    s->clear();
    const std::streampos pos = s->tellg();
    s->seekg(0, std::ios_base::end);
    const std::streampos end = s->tellg();
    // A failed seek to the end would block the way back, so the state is cleared again before
    // returning to pos. The checks come last, after the position has been restored.
    s->clear();
    s->seekg(pos);
    if (pos == std::streampos(-1) || end == std::streampos(-1) || !*s)
        Fail("cannot position the stream");
    return int64_t(end);
}

void TIO::Fail(const std::string& what)
{
    throw TXIO(what);
}

void TIO::PutRaw(const void* bytes, size_t size)
{
    std::ostream* s = OutStream();
    s->write(static_cast<const char*>(bytes), std::streamsize(size));
    if (!*s)
        Fail("cannot write sub-stream " + std::to_string(current_));
}

void TIO::GetRaw(void* bytes, size_t size)
{
    std::istream* s = InStream();
    s->read(static_cast<char*>(bytes), std::streamsize(size));
    if (size_t(s->gcount()) != size) {
        // Clearing the state lets a caller that catches the exception go on using the stream, for
        // example to seek back. The bytes read before the shortage stay consumed.
        s->clear();
        Fail("end of the data of sub-stream " + std::to_string(current_));
    }
}

void TIO::PutTag(TIOKind kind)
{
    uint8_t b = uint8_t(kind);
    PutRaw(&b, 1);
}

// Reads the tag and checks it against the wanted kind. Asking for Int32 where the byte is 2 fails
// with "expected 32-bit integer but found 16-bit integer", and the position returns to the tag, so
// ReadShort can still take the item.
TIOKind TIO::GetTag(TIOKind wanted)
{
    std::istream* s = InStream();
    std::streampos start = s->tellg();
    uint8_t b = 0;
    GetRaw(&b, 1);
    TIOKind found = TIOKind(b);
    // A zero tag counts as running out of data; unlike a mismatch, it does not move the position
    // back.
    if (found == TIOKind::End)
        Fail("end of the data of sub-stream " + std::to_string(current_));
    if (!KindsMatch(wanted, found)) {
        // Leave the stream where the item starts, so the caller may retry.
        s->clear();
        if (start != std::streampos(-1))
            s->seekg(start);
        // A byte beyond the known kinds is reported by number, such as "unknown kind 37".
        std::string foundName = b <= uint8_t(TIOKind::Block) ? TIOKindName(found) : "unknown kind " + std::to_string(b);
        Fail(std::string("expected ") + TIOKindName(wanted) + " but found " + foundName + " in sub-stream " +
             std::to_string(current_));
    }
    return found;
}

uint32_t TIO::GetLength(const char*)
{
    uint8_t b[4];
    GetRaw(b, 4);
    return ReadLE32(b);
}

std::string TIO::GetBytes(size_t size)
{
    std::string out;
    // Grows by at most 64 KB ahead of the data: 150000 bytes come as 65536, 65536 and 18928. A
    // damaged length of 0xFFFFFFFF over a short stream therefore throws in an early piece instead
    // of reserving 4 GB.
    while (out.size() < size) {
        size_t part = std::min(kChunk, size - out.size());
        size_t at = out.size();
        out.resize(at + part);
        GetRaw(&out[at], part);
    }
    return out;
}

// ---------------------------------------------------------------- binary primitives

void TIO::PutInt(const char*, TIOKind kind, int64_t v)
{
    PutTag(kind);
    uint8_t b[8];
    // Spreads the value low byte first, then writes only as many bytes as the kind is wide. Int16
    // 300 becomes 02 2C 01 with its tag, and -2 becomes 02 FE FF.
    for (int i = 0; i < 8; ++i)
        b[i] = uint8_t(uint64_t(v) >> (8 * i));
    PutRaw(b, size_t(KindWidth(kind)));
}

int64_t TIO::GetInt(TIOKind kind)
{
    TIOKind found = GetTag(kind);
    int width = KindWidth(found);
    uint8_t b[8] = {};
    GetRaw(b, size_t(width));
    // The value is not sign-extended: Int16 -2 comes back as 65534. The typed readers restore the
    // sign by casting to their own width, so a new caller must narrow the result too.
    uint64_t v = 0;
    for (int i = 0; i < width; ++i)
        v |= uint64_t(b[i]) << (8 * i);
    return int64_t(v);
}

void TIO::PutDouble(const char*, double v)
{
    PutTag(TIOKind::Double);
    uint64_t bits;
    // Copying the bit pattern keeps the exact value and avoids reading a double through a pointer
    // of another type.
    std::memcpy(&bits, &v, 8);
    uint8_t b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = uint8_t(bits >> (8 * i));
    PutRaw(b, 8);
}

double TIO::GetDouble()
{
    GetTag(TIOKind::Double);
    uint8_t b[8];
    GetRaw(b, 8);
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= uint64_t(b[i]) << (8 * i);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

void TIO::PutBool(const char*, bool v)
{
    PutTag(TIOKind::Bool);
    uint8_t b = v ? 1 : 0;
    PutRaw(&b, 1);
}

bool TIO::GetBool()
{
    GetTag(TIOKind::Bool);
    uint8_t b;
    GetRaw(&b, 1);
    // Any nonzero byte reads as true, although the writer stores only 0 and 1.
    return b != 0;
}

void TIO::PutText(const char*, const std::string& text)
{
    PutTag(TIOKind::Text);
    uint8_t len[4];
    // The length goes in front and no terminator is stored, so zero characters inside the text
    // survive.
    WriteLE32(len, uint32_t(text.size()));
    PutRaw(len, 4);
    PutRaw(text.data(), text.size());
}

std::string TIO::GetText()
{
    GetTag(TIOKind::Text);
    return GetBytes(GetLength("text"));
}

void TIO::PutContents(const char*, const TLumoContents& text)
{
    PutTag(TIOKind::Contents);
    uint8_t head[5];
    // The head is the form byte, 1 for wide, followed by the length; narrow bytes or 16-bit units
    // follow it.
    head[0] = text.is_wide() ? 1 : 0;
    WriteLE32(head + 1, uint32_t(text.length()));
    PutRaw(head, 5);
    if (!text.is_wide()) {
        PutRaw(text.str().data(), text.str().size());
        return;
    }
    std::string bytes(text.wstr().size() * 2, '\0');
    for (size_t i = 0; i < text.wstr().size(); ++i)
        WriteLE16(&bytes[2 * i], text.wstr()[i]);
    PutRaw(bytes.data(), bytes.size());
}

TLumoContents TIO::GetContents()
{
    GetTag(TIOKind::Contents);
    uint8_t form;
    GetRaw(&form, 1);
    // An unknown form is refused before the length is read, since the form decides how many bytes
    // each character takes.
    if (form > 1)
        Fail("damaged text value in sub-stream " + std::to_string(current_));
    uint32_t count = GetLength("contents");
    if (form == 0)
        return TLumoContents(GetBytes(count));
    // The count is in characters, so a wide count of 3 reads 6 bytes. Reading them first means a
    // damaged count fails in GetBytes before the wide string is allocated.
    std::string bytes = GetBytes(size_t(count) * 2);
    std::u16string w(count, u'\0');
    for (size_t i = 0; i < count; ++i)
        w[i] = ReadLE16(&bytes[2 * i]);
    return TLumoContents(w);
}

void TIO::PutColor(const char*, TColor color)
{
    PutTag(TIOKind::Color);
    uint8_t b[4];
    WriteLE32(b, color.GetValue());
    PutRaw(b, 4);
}

TColor TIO::GetColor()
{
    GetTag(TIOKind::Color);
    uint8_t b[4];
    GetRaw(b, 4);
    return TColor(ReadLE32(b));
}

void TIO::PutBlock(const char*, const void* bytes, size_t size)
{
    // Checked before the tag is written, so a block whose size does not fit the 32-bit length
    // leaves no partial item behind.
    if (size > 0xFFFFFFFFu)
        Fail("block too large");
    PutTag(TIOKind::Block);
    uint8_t len[4];
    WriteLE32(len, uint32_t(size));
    PutRaw(len, 4);
    if (size)
        PutRaw(bytes, size);
}

std::vector<uint8_t> TIO::GetBlock()
{
    GetTag(TIOKind::Block);
    std::string bytes = GetBytes(GetLength("block"));
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// ---------------------------------------------------------------- typed operations

void TIO::WriteChar(const char* name, char v) { PutInt(name, TIOKind::Char, static_cast<unsigned char>(v)); }
void TIO::WriteSChar(const char* name, signed char v) { PutInt(name, TIOKind::Int8, v); }
void TIO::WriteByte(const char* name, uint8_t v) { PutInt(name, TIOKind::Int8, v); }
// Signed and unsigned forms share a tag, so the reader's type decides the meaning: 65535 written
// by WriteUShort reads as -1 through ReadShort.
void TIO::WriteShort(const char* name, int16_t v) { PutInt(name, TIOKind::Int16, v); }
void TIO::WriteUShort(const char* name, uint16_t v) { PutInt(name, TIOKind::Int16, v); }
void TIO::WriteInt(const char* name, int32_t v) { PutInt(name, TIOKind::Int32, v); }
void TIO::WriteUInt(const char* name, uint32_t v) { PutInt(name, TIOKind::Int32, v); }
// WriteLong stores 32 bits, whereas the Write overload for long stores 64. An item must be read
// back by the matching form, or the tag check throws.
void TIO::WriteLong(const char* name, int32_t v) { PutInt(name, TIOKind::Int32, v); }
void TIO::WriteULong(const char* name, uint32_t v) { PutInt(name, TIOKind::Int32, v); }
void TIO::WriteInt64(const char* name, int64_t v) { PutInt(name, TIOKind::Int64, v); }
void TIO::WriteUInt64(const char* name, uint64_t v) { PutInt(name, TIOKind::Int64, int64_t(v)); }
void TIO::WriteDouble(const char* name, double v) { PutDouble(name, v); }
void TIO::WriteBool(const char* name, bool v) { PutBool(name, v); }
void TIO::WriteCString(const char* name, const char* text, bool) { PutText(name, text ? std::string(text) : std::string()); }
void TIO::WriteString(const char* name, const std::string& text, bool) { PutText(name, text); }
void TIO::WriteContents(const char* name, const TLumoContents& text) { PutContents(name, text); }
void TIO::WriteColor(const char* name, TColor color) { PutColor(name, color); }
void TIO::WriteBlock(const char* name, const void* bytes, size_t size) { PutBlock(name, bytes, size); }

void TIO::WriteMemBlock(const char* name, HGLOBAL block)
{
    size_t size = GlobalSize(block);
    // A block of size 0 is not locked; p stays null and the item holds just its tag and a zero
    // length.
    const void* p = size ? GlobalLock(block) : nullptr;
    PutBlock(name, p, size);
    if (p)
        GlobalUnlock(block);
}

char TIO::ReadChar() { return char(GetInt(TIOKind::Char)); }
signed char TIO::ReadSChar() { return static_cast<signed char>(GetInt(TIOKind::Int8)); }
uint8_t TIO::ReadByte() { return uint8_t(GetInt(TIOKind::Int8)); }
int16_t TIO::ReadShort() { return int16_t(GetInt(TIOKind::Int16)); }
uint16_t TIO::ReadUShort() { return uint16_t(GetInt(TIOKind::Int16)); }
int32_t TIO::ReadInt() { return int32_t(GetInt(TIOKind::Int32)); }
uint32_t TIO::ReadUInt() { return uint32_t(GetInt(TIOKind::Int32)); }
int32_t TIO::ReadLong() { return int32_t(GetInt(TIOKind::Int32)); }
uint32_t TIO::ReadULong() { return uint32_t(GetInt(TIOKind::Int32)); }
int64_t TIO::ReadInt64() { return GetInt(TIOKind::Int64); }
uint64_t TIO::ReadUInt64() { return uint64_t(GetInt(TIOKind::Int64)); }
double TIO::ReadDouble() { return GetDouble(); }
bool TIO::ReadBool() { return GetBool(); }
std::string TIO::ReadString() { return GetText(); }
TLumoContents TIO::ReadContents() { return GetContents(); }
TColor TIO::ReadColor() { return GetColor(); }

int TIO::ReadCString(char* buffer, int size)
{
    // The item is read before the buffer is checked, so even a null buffer consumes it and the
    // next read stays in step.
    std::string text = GetText();
    if (!buffer || size <= 0)
        return 0;
    // Leaves room for the terminator: size 5 and "abcdefg" copy "abcd" and answer 4.
    size_t n = std::min(text.size(), size_t(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return int(n);
}

void TIO::ReadBlock(void* bytes, size_t size)
{
    std::vector<uint8_t> block = GetBlock();
    // The size is compared after the whole item has been read, so on a mismatch the item is
    // consumed and nothing is copied to the caller.
    if (block.size() != size)
        Fail("expected a block of " + std::to_string(size) + " bytes but found " + std::to_string(block.size()) +
             " in sub-stream " + std::to_string(current_));
    if (size)
        std::memcpy(bytes, block.data(), size);
}

std::vector<uint8_t> TIO::ReadBlockBytes()
{
    return GetBlock();
}

HGLOBAL TIO::ReadMemBlock()
{
    std::vector<uint8_t> block = GetBlock();
    HGLOBAL h = GlobalAlloc(GHND, block.size());
    if (!h)
        Fail("out of memory for a block of " + std::to_string(block.size()) + " bytes");
    // An empty item skips the lock and the copy, and the new handle is returned as allocated.
    if (!block.empty()) {
        std::memcpy(GlobalLock(h), block.data(), block.size());
        GlobalUnlock(h);
    }
    return h;
}
