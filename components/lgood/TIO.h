// The stream of label files, clipboard data, undo snapshots and object
// defaults. Values are written one at a time, each with a value name, and
// read back in the same order by their typed read operations.
//
// A TIO has 57 input and 57 output slots (0 to 56). Over a compound file
// every slot is its own stream: SetCurrentStream(n) switches to slot n and
// ResetCurrentStream back to slot 0; reading a slot that has no stream, or
// reading past its data, throws TXIO, which readers catch to keep their
// defaults. Over one plain stream or a memory block every slot reads and
// writes that one stream, in order.
//
// The byte encoding is described in docs/file-encoding.md: every item starts
// with a one-byte kind tag, so a reader out of step with its writer gets an
// error instead of garbage.
#pragma once

#include "components/lgood/TLumoContents.h"
#include "platform/win/types/GlobalMemory.h"
#include "platform/win/types/WinTypes.h"

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// A stream error: an absent slot, the end of a slot's data, an item of
// another kind than the one asked for, or damaged data.
class TXIO : public std::runtime_error {
public:
    explicit TXIO(const std::string& what) : std::runtime_error(what) {}
};

// Item kind tags of the binary encoding.
enum class TIOKind : uint8_t {
    End = 0,      // never written: zero bytes after the data of a memory block
    Int8 = 1,
    Int16 = 2,
    Int32 = 3,
    Int64 = 4,
    Double = 5,
    Bool = 6,
    Char = 7,
    Text = 8,     // narrow text (C strings and strings)
    Contents = 9, // TLumoContents, narrow or wide
    Color = 10,
    Block = 11,   // bytes
};

const char* TIOKindName(TIOKind kind);

// What rides with one pass over a stream for the records the pass reads or
// writes (the records' texts kept at a plain stream's end, see
// designer/model/services/LabelTexts.h); the stream only carries it.
class TIOCompanion {
public:
    virtual ~TIOCompanion() = default;
};

class TIO {
public:
    static constexpr int MaxStreams = 57;

    TIO();
    virtual ~TIO();
    TIO(const TIO&) = delete;
    TIO& operator=(const TIO&) = delete;

    // ---- attaching (the caller keeps ownership of the streams)
    // Puts a stream (or null) into slot n of the per-slot form.
    void AttachInStream(int n, std::istream* s);
    void AttachOutStream(int n, std::ostream* s);
    // One plain stream for every slot (stock files, object defaults).
    void AttachSingleInStream(std::istream* s);
    void AttachSingleOutStream(std::ostream* s);
    // A memory block for every slot, from position 0; written data grows the
    // block. The caller keeps ownership of the block.
    void AttachBuffer2(HGLOBAL block);
    void AttachBuffer(HGLOBAL block) { AttachBuffer2(block); }
    // The block after writing (it may have been reallocated while growing).
    HGLOBAL GetBuffer() const;
    // Empties every slot.
    void DetachAll();

    bool HasInStream(int n) const;
    bool HasOutStream(int n) const;
    bool IsSingleStream() const { return single_; }

    // ---- a pass
    virtual void Open();
    virtual void Close();
    // Cuts the memory block to the bytes written.
    void Strip();

    virtual void SetCurrentStream(int n);
    virtual void ResetCurrentStream();
    int GetCurrentStream() const { return current_; }

    // Position of the current input stream, and a jump back to a position
    // (for readers that try a header and start again).
    int64_t TellIn();
    void SeekIn(int64_t pos);
    void Rewind() { SeekIn(0); }
    // The size in bytes of the current input stream; the position stays.
    int64_t InSize();

    // The companion of the pass, or null; the caller keeps ownership.
    void SetCompanion(TIOCompanion* companion) { companion_ = companion; }
    TIOCompanion* GetCompanion() const { return companion_; }

    // ---- writing; name may be null (positional items)
    void WriteChar(const char* name, char v);
    void WriteSChar(const char* name, signed char v);
    void WriteByte(const char* name, uint8_t v);
    void WriteShort(const char* name, int16_t v);
    void WriteUShort(const char* name, uint16_t v);
    void WriteInt(const char* name, int32_t v);
    void WriteUInt(const char* name, uint32_t v);
    void WriteLong(const char* name, int32_t v);
    void WriteULong(const char* name, uint32_t v);
    void WriteInt64(const char* name, int64_t v);
    void WriteUInt64(const char* name, uint64_t v);
    void WriteDouble(const char* name, double v);
    void WriteBool(const char* name, bool v);
    // A zero-terminated narrow text; the flag is accepted for the callers'
    // sake and does not change the encoding. A null text is written empty.
    void WriteCString(const char* name, const char* text, bool flag = true);
    void WriteString(const char* name, const std::string& text, bool flag = true);
    void WriteContents(const char* name, const TLumoContents& text);
    void WriteColor(const char* name, TColor color);
    void WriteBlock(const char* name, const void* bytes, size_t size);
    // A memory block: its size and its bytes (a null block is empty).
    void WriteMemBlock(const char* name, HGLOBAL block);

    // ---- reading; each throws TXIO on an absent slot, the end of the data,
    // an item of another kind or damaged data
    char ReadChar();
    signed char ReadSChar();
    uint8_t ReadByte();
    int16_t ReadShort();
    uint16_t ReadUShort();
    int32_t ReadInt();
    uint32_t ReadUInt();
    int32_t ReadLong();
    uint32_t ReadULong();
    int64_t ReadInt64();
    uint64_t ReadUInt64();
    double ReadDouble();
    bool ReadBool();
    // Reads a narrow text into a buffer of size bytes: at most size-1
    // characters and a terminator; a longer text is cut (and consumed whole).
    // Answers the length copied.
    int ReadCString(char* buffer, int size);
    std::string ReadString();
    TLumoContents ReadContents();
    TColor ReadColor();
    // Reads a block that must hold exactly size bytes.
    void ReadBlock(void* bytes, size_t size);
    // Reads a block of any size.
    std::vector<uint8_t> ReadBlockBytes();
    // Reads a block into a new memory block that the caller frees.
    HGLOBAL ReadMemBlock();

    // ---- the same by overload, for generic callers
    void Write(const char* name, char v) { WriteChar(name, v); }
    void Write(const char* name, signed char v) { WriteSChar(name, v); }
    void Write(const char* name, unsigned char v) { WriteByte(name, v); }
    void Write(const char* name, short v) { WriteShort(name, v); }
    void Write(const char* name, unsigned short v) { WriteUShort(name, v); }
    void Write(const char* name, int v) { WriteInt(name, v); }
    void Write(const char* name, unsigned int v) { WriteUInt(name, v); }
    void Write(const char* name, long v) { WriteInt64(name, v); }
    void Write(const char* name, unsigned long v) { WriteUInt64(name, v); }
    void Write(const char* name, long long v) { WriteInt64(name, v); }
    void Write(const char* name, unsigned long long v) { WriteUInt64(name, v); }
    void Write(const char* name, double v) { WriteDouble(name, v); }
    void Write(const char* name, bool v) { WriteBool(name, v); }
    void Write(const char* name, const char* v, bool flag = true) { WriteCString(name, v, flag); }
    void Write(const char* name, const std::string& v, bool flag = true) { WriteString(name, v, flag); }
    void Write(const char* name, const TLumoContents& v) { WriteContents(name, v); }
    void Write(const char* name, TColor v) { WriteColor(name, v); }
    void Write(const char* name, const void* bytes, size_t size) { WriteBlock(name, bytes, size); }

    void Read(char& v) { v = ReadChar(); }
    void Read(signed char& v) { v = ReadSChar(); }
    void Read(unsigned char& v) { v = ReadByte(); }
    void Read(short& v) { v = ReadShort(); }
    void Read(unsigned short& v) { v = ReadUShort(); }
    void Read(int& v) { v = ReadInt(); }
    void Read(unsigned int& v) { v = ReadUInt(); }
    void Read(long& v) { v = long(ReadInt64()); }
    void Read(unsigned long& v) { v = (unsigned long)(ReadUInt64()); }
    void Read(long long& v) { v = ReadInt64(); }
    void Read(unsigned long long& v) { v = ReadUInt64(); }
    void Read(double& v) { v = ReadDouble(); }
    void Read(bool& v) { v = ReadBool(); }
    void Read(std::string& v) { v = ReadString(); }
    void Read(TLumoContents& v) { v = ReadContents(); }
    void Read(TColor& v) { v = ReadColor(); }
    void Read(char* buffer, int size) { ReadCString(buffer, size); }
    void Read(void* bytes, size_t size) { ReadBlock(bytes, size); }

protected:
    // The typed primitives that the text forms (TProfileIO, TXmlIO) replace.
    // Integers of every width pass as 64-bit values with their kind.
    virtual void PutInt(const char* name, TIOKind kind, int64_t v);
    virtual int64_t GetInt(TIOKind kind);
    virtual void PutDouble(const char* name, double v);
    virtual double GetDouble();
    virtual void PutBool(const char* name, bool v);
    virtual bool GetBool();
    virtual void PutText(const char* name, const std::string& text);
    virtual std::string GetText();
    virtual void PutContents(const char* name, const TLumoContents& text);
    virtual TLumoContents GetContents();
    virtual void PutColor(const char* name, TColor color);
    virtual TColor GetColor();
    virtual void PutBlock(const char* name, const void* bytes, size_t size);
    virtual std::vector<uint8_t> GetBlock();

    int current_ = 0;

private:
    struct MemoryStorage;
    class MemoryBuf;

    std::istream* InStream();
    std::ostream* OutStream();
    void PutRaw(const void* bytes, size_t size);
    void GetRaw(void* bytes, size_t size);
    void PutTag(TIOKind kind);
    TIOKind GetTag(TIOKind wanted);
    uint32_t GetLength(const char* what);
    std::string GetBytes(size_t size);
    [[noreturn]] void Fail(const std::string& what);

    std::array<std::istream*, MaxStreams> in_{};
    std::array<std::ostream*, MaxStreams> out_{};
    bool single_ = false;
    TIOCompanion* companion_ = nullptr;
    std::unique_ptr<MemoryBuf> memBuf_;
    std::unique_ptr<std::iostream> memStream_;
};

// Writes items into sub-stream n through write() and returns to the main
// stream, also when writing fails.
template <typename Write>
void WriteInStream(TIO& io, int n, Write write)
{
    io.SetCurrentStream(n);
    try {
        write();
    } catch (...) {
        io.ResetCurrentStream();
        throw;
    }
    io.ResetCurrentStream();
}

// Reads items from sub-stream n through read() and returns to the main
// stream; false when the stream is missing or does not hold the items (an
// older file), so the caller keeps its defaults.
template <typename Read>
bool ReadInStream(TIO& io, int n, Read read)
{
    try {
        io.SetCurrentStream(n);
        read();
    } catch (const TXIO&) {
        io.ResetCurrentStream();
        return false;
    }
    io.ResetCurrentStream();
    return true;
}
