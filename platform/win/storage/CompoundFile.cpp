// Compound files over libgsf: the whole tree is read into memory with the
// MS-OLE reader and written back whole with the MS-OLE writer.
//
// libgsf's headers pull in GLib, whose identifiers clash with Qt's keywords,
// so they are included here only, never in a header.
#include "platform/win/storage/CompoundFile.h"
#include "platform/util/ByteStreamBuf.h"
#include "platform/util/SystemLibrary.h"
#include "platform/util/TextUtil.h"
#include "platform/win/files/AtomicFile.h"
#include "platform/win/files/TemporaryFiles.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <streambuf>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kMaxNameUnits = 31;          // UTF-16 characters of an element name
constexpr uint64_t kMaxFileSize = 1ull << 30; // label files are far smaller
constexpr uint64_t kMaxStreamSize = 0x7FFFFFFFull;
constexpr int kMaxDepth = 64;                 // nesting of storages read from a file

// libgsf is opened when the first compound file is read or written, not
// when the program starts: with GIO, libxml2 and the libraries they bring it
// was a sixth of the libraries a start loaded, and a run that opens no label
// file never needs it. Each function is the one its header declares, found
// by name in libgsf or the GObject library it brings.
#define KAVEX_GSF_FUNCTIONS(X)                                                                                         \
    X(gsf_init) X(gsf_input_size) X(gsf_input_read) X(gsf_input_memory_new) X(gsf_infile_get_type)                    \
    X(gsf_infile_num_children) X(gsf_infile_name_by_index) X(gsf_infile_child_by_index) X(gsf_infile_msole_get_type)  \
    X(gsf_infile_msole_new) X(gsf_infile_msole_get_class_id) X(gsf_outfile_get_type) X(gsf_outfile_new_child)         \
    X(gsf_outfile_msole_get_type) X(gsf_outfile_msole_new) X(gsf_outfile_msole_set_class_id) X(gsf_output_write)      \
    X(gsf_output_close) X(gsf_output_is_closed) X(gsf_output_size) X(gsf_output_memory_get_type)                      \
    X(gsf_output_memory_new) X(gsf_output_memory_get_bytes) X(g_object_unref) X(g_type_check_instance_is_a)

struct TGsfLibrary {
#define KAVEX_GSF_MEMBER(name) decltype(&::name) name = nullptr;
    KAVEX_GSF_FUNCTIONS(KAVEX_GSF_MEMBER)
#undef KAVEX_GSF_MEMBER
    bool loaded = false;
    std::string error;   // why it could not be opened
};

constexpr const char* kGsfLibraryName = KAVEX_GSF_SONAME;   // as the build found it

// The library with its functions (loaded: whether it could be opened); its
// functions are only called after EnsureGsf() said yes.
const TGsfLibrary& Gsf()
{
    static const TGsfLibrary gsf = [] {
        TGsfLibrary g;
        TSystemLibrary library(kGsfLibraryName);
#define KAVEX_GSF_FIND(name) library.Find(g.name, #name);
        KAVEX_GSF_FUNCTIONS(KAVEX_GSF_FIND)
#undef KAVEX_GSF_FIND
        if (!library.Ok()) {
            g.error = library.Error();
            return g;
        }
        g.gsf_init();
        // The MS-OLE reader warns on stderr about every damaged file it meets
        // (and fails its own checks on some); the caller gets our own error
        // text instead.
        g_log_set_handler("libgsf:msole",
                          GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE),
                          [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
        g.loaded = true;
        return g;
    }();
    return gsf;
}


// Whether libgsf could be opened; if not, why in *error.
bool EnsureGsf(std::string* error)
{
    const TGsfLibrary& gsf = Gsf();
    if (!gsf.loaded)
        *error = "the compound file library cannot be opened (" + gsf.error + ")";
    return gsf.loaded;
}

// Whether a GObject is an instance of the type (the checks GSF_IS_INFILE and
// its neighbours make).
bool IsA(const void* object, GType (*type)())
{
    return object &&
           Gsf().g_type_check_instance_is_a(static_cast<GTypeInstance*>(const_cast<void*>(object)), type());
}

// A GObject as the type it was checked to be (IsA) or is made as.
template <typename To, typename From>
To* As(From* object)
{
    return reinterpret_cast<To*>(object);
}

std::string ErrnoText(int err)
{
    return std::strerror(err);
}

// The key under which OLE compares names: every character upper-cased on its own.
std::u32string NameKey(const std::string& name)
{
    std::u32string key;
    if (!g_utf8_validate(name.data(), gssize(name.size()), nullptr)) {
        // Not UTF-8: compare the bytes as they are.
        for (unsigned char c : name)
            key.push_back(c);
        return key;
    }
    for (const char* p = name.data(); p < name.data() + name.size(); p = g_utf8_next_char(p))
        key.push_back(char32_t(g_unichar_toupper(g_utf8_get_char(p))));
    return key;
}

bool SameName(const std::string& a, const std::string& b)
{
    if (a == b)
        return true;
    // Names of ASCII characters alone (nearly every name) compare without
    // building their keys: upper-casing keeps them ASCII and their length.
    if (textutil::IsAscii(a) && textutil::IsAscii(b))
        return textutil::AsciiIEquals(a, b);
    return NameKey(a) == NameKey(b);
}

// Length of a UTF-8 name in UTF-16 characters.
size_t NameUnits(const std::string& name)
{
    size_t units = 0;
    for (const char* p = name.data(); p < name.data() + name.size(); p = g_utf8_next_char(p))
        units += g_utf8_get_char(p) >= 0x10000 ? 2 : 1;
    return units;
}

// Why a name cannot be given to a new element; empty when it can.
std::string NameProblem(const std::string& name)
{
    if (name.empty())
        return "empty element name";
    if (name.find('\0') != std::string::npos || !g_utf8_validate(name.data(), gssize(name.size()), nullptr))
        return "element name \"" + name + "\" is not valid text";
    for (const char* p = name.data(); p < name.data() + name.size(); p = g_utf8_next_char(p)) {
        gunichar c = g_utf8_get_char(p);
        if (c == '/' || c == '\\' || c == ':' || c == '!')
            return "element name \"" + name + "\" holds a character that is not allowed";
    }
    if (NameUnits(name) > kMaxNameUnits)
        return "element name \"" + name + "\" is longer than 31 characters";
    return {};
}

// ------------------------------------------------------------------ streams

// A stream's bytes for the byte stream buffer: what is written is in the
// tree at once, and a reader always sees the bytes as they are.
struct TStreamBytes {
    std::shared_ptr<std::vector<uint8_t>> bytes;
    char* Data() { return reinterpret_cast<char*>(bytes->data()); }
    size_t Size() const { return bytes->size(); }
    bool Grow(size_t need)
    {
        bytes->resize(need); // a gap left by a seek past the end reads as zeros
        return true;
    }
};

class TStreamBuf : public TByteStreamBuf<TStreamBytes> {
public:
    TStreamBuf(std::shared_ptr<std::vector<uint8_t>> bytes, bool write)
        : TByteStreamBuf(TStreamBytes{std::move(bytes)}, write ? WriteOnly : ReadOnly, kMaxStreamSize)
    {
    }
};

class TStorageIStream : public std::istream {
public:
    explicit TStorageIStream(std::shared_ptr<std::vector<uint8_t>> bytes)
        : std::istream(nullptr), buf_(std::move(bytes), false)
    {
        rdbuf(&buf_);
    }

private:
    TStreamBuf buf_;
};

class TStorageOStream : public std::ostream {
public:
    explicit TStorageOStream(std::shared_ptr<std::vector<uint8_t>> bytes)
        : std::ostream(nullptr), buf_(std::move(bytes), true)
    {
        rdbuf(&buf_);
    }

private:
    TStreamBuf buf_;
};

// Owns one GObject reference.
template <typename T>
struct TGRef {
    T* p = nullptr;
    TGRef() = default;
    explicit TGRef(T* q) : p(q) {}
    ~TGRef()
    {
        if (p)
            Gsf().g_object_unref(p);
    }
    TGRef(const TGRef&) = delete;
    TGRef& operator=(const TGRef&) = delete;
};

} // namespace

bool OpenCompoundFileLibrary()
{
    return Gsf().loaded;
}

// ------------------------------------------------------------------ TGuid

bool TGuid::IsNull() const
{
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

std::string TGuid::ToString() const
{
    const uint8_t* b = bytes.data();
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  unsigned(b[0] | (b[1] << 8) | (b[2] << 16) | (unsigned(b[3]) << 24)),
                  unsigned(b[4] | (b[5] << 8)), unsigned(b[6] | (b[7] << 8)), b[8], b[9], b[10], b[11], b[12],
                  b[13], b[14], b[15]);
    return text;
}

std::optional<TGuid> TGuid::FromString(const std::string& text)
{
    std::string s = text;
    if (s.size() == 38 && s.front() == '{' && s.back() == '}')
        s = s.substr(1, 36);
    if (s.size() != 36 || s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-')
        return std::nullopt;
    std::string hex;
    for (size_t i = 0; i < s.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23)
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(s[i])))
            return std::nullopt;
        hex.push_back(s[i]);
    }
    uint8_t v[16];
    for (int i = 0; i < 16; ++i)
        v[i] = uint8_t(std::stoul(hex.substr(size_t(i) * 2, 2), nullptr, 16));
    // The first three groups are numbers stored little-endian.
    TGuid g;
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    for (int i = 0; i < 16; ++i)
        g.bytes[size_t(i)] = v[order[i]];
    return g;
}

// ------------------------------------------------------------------ TStorage

struct TStorage::Element {
    std::string name;
    std::shared_ptr<std::vector<uint8_t>> bytes;  // a stream's bytes
    std::unique_ptr<TStorage> storage;            // or a nested storage
};

// Lets the reader and writer of the file reach a storage's elements.
struct TStorageAccess {
    static std::vector<std::unique_ptr<TStorage::Element>>& Elements(TStorage& s) { return s.elements_; }
    static TStorage* AddStorage(TStorage& s, const std::string& name)
    {
        auto e = std::make_unique<TStorage::Element>();
        e->name = name;
        e->storage.reset(new TStorage(s.file_, name));
        TStorage* result = e->storage.get();
        s.elements_.push_back(std::move(e));
        return result;
    }
    static void AddStream(TStorage& s, const std::string& name, std::vector<uint8_t> bytes)
    {
        auto e = std::make_unique<TStorage::Element>();
        e->name = name;
        e->bytes = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
        s.elements_.push_back(std::move(e));
    }
    static void SetClassId(TStorage& s, const TGuid& id) { s.classId_ = id; }
    // Moves src's elements and class id into dst, so that dst keeps its identity.
    static void TakeContents(TStorage& dst, TStorage& src)
    {
        dst.elements_ = std::move(src.elements_);
        dst.classId_ = src.classId_;
    }
    static std::unique_ptr<TStorage> NewRoot(TCompoundFile* file)
    {
        return std::unique_ptr<TStorage>(new TStorage(file, "Root Entry"));
    }
};

TStorage::TStorage(TCompoundFile* file, std::string name) : file_(file), name_(std::move(name)) {}

TStorage::~TStorage() = default;

TStorage::Element* TStorage::Find(const std::string& name)
{
    for (auto& e : elements_)
        if (SameName(e->name, name))
            return e.get();
    return nullptr;
}

const TStorage::Element* TStorage::Find(const std::string& name) const
{
    return const_cast<TStorage*>(this)->Find(name);
}

const std::string& TStorage::LastError() const
{
    return file_->LastError();
}

bool TStorage::CheckWritable(const std::string& what)
{
    if (file_->IsWritable())
        return true;
    return file_->SetError(file_->Path() + ": opened read-only, cannot " + what);
}

bool TStorage::CheckName(const std::string& name)
{
    std::string problem = NameProblem(name);
    if (problem.empty())
        return true;
    return file_->SetError(problem);
}

bool TStorage::HasStream(const std::string& name) const
{
    const Element* e = Find(name);
    return e && !e->storage;
}

bool TStorage::HasStorage(const std::string& name) const
{
    const Element* e = Find(name);
    return e && e->storage;
}

std::vector<TStorageElement> TStorage::Elements() const
{
    std::vector<TStorageElement> list;
    list.reserve(elements_.size());
    for (const auto& e : elements_)
        list.push_back({e->name, bool(e->storage), e->storage ? 0 : uint64_t(e->bytes->size())});
    return list;
}

TStorage* TStorage::OpenStorage(const std::string& name)
{
    Element* e = Find(name);
    if (!e || !e->storage) {
        file_->SetError("no storage \"" + name + "\" in \"" + name_ + "\"");
        return nullptr;
    }
    return e->storage.get();
}

TStorage* TStorage::CreateStorage(const std::string& name)
{
    if (!CheckWritable("create storage \"" + name + "\"") || !CheckName(name))
        return nullptr;
    auto storage = std::unique_ptr<TStorage>(new TStorage(file_, name));
    TStorage* result = storage.get();
    if (Element* e = Find(name)) {
        e->name = name;
        e->bytes.reset();
        e->storage = std::move(storage);
    } else {
        auto fresh = std::make_unique<Element>();
        fresh->name = name;
        fresh->storage = std::move(storage);
        elements_.push_back(std::move(fresh));
    }
    return result;
}

bool TStorage::DestroyElement(const std::string& name)
{
    if (!CheckWritable("destroy \"" + name + "\""))
        return false;
    for (auto it = elements_.begin(); it != elements_.end(); ++it) {
        if (SameName((*it)->name, name)) {
            elements_.erase(it);
            return true;
        }
    }
    return file_->SetError("no element \"" + name + "\" in \"" + name_ + "\"");
}

bool TStorage::RenameElement(const std::string& oldName, const std::string& newName)
{
    if (!CheckWritable("rename \"" + oldName + "\"") || !CheckName(newName))
        return false;
    Element* e = Find(oldName);
    if (!e)
        return file_->SetError("no element \"" + oldName + "\" in \"" + name_ + "\"");
    Element* other = Find(newName);
    if (other && other != e)
        return file_->SetError("an element \"" + newName + "\" already exists in \"" + name_ + "\"");
    e->name = newName;
    if (e->storage)
        e->storage->name_ = newName;
    return true;
}

bool TStorage::SetClassId(const TGuid& id)
{
    if (!CheckWritable("set a class id"))
        return false;
    classId_ = id;
    return true;
}

std::optional<std::vector<uint8_t>> TStorage::ReadStream(const std::string& name) const
{
    const Element* e = Find(name);
    if (!e || e->storage)
        return std::nullopt;
    return *e->bytes;
}

std::shared_ptr<std::vector<uint8_t>> TStorage::NewStream(const std::string& name)
{
    auto bytes = std::make_shared<std::vector<uint8_t>>();
    if (Element* e = Find(name)) {
        // A fresh byte holder: readers and writers of the old stream keep theirs.
        e->name = name;
        e->storage.reset();
        e->bytes = bytes;
    } else {
        auto fresh = std::make_unique<Element>();
        fresh->name = name;
        fresh->bytes = bytes;
        elements_.push_back(std::move(fresh));
    }
    return bytes;
}

bool TStorage::WriteStream(const std::string& name, const std::vector<uint8_t>& bytes)
{
    return WriteStream(name, bytes.data(), bytes.size());
}

bool TStorage::WriteStream(const std::string& name, const void* bytes, size_t size)
{
    if (!CheckWritable("write stream \"" + name + "\"") || !CheckName(name))
        return false;
    if (size > kMaxStreamSize)
        return file_->SetError("stream \"" + name + "\" is too large");
    auto holder = NewStream(name);
    if (size)
        holder->assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
    return true;
}

std::unique_ptr<std::istream> TStorage::OpenStreamForRead(const std::string& name) const
{
    const Element* e = Find(name);
    if (!e || e->storage) {
        file_->SetError("no stream \"" + name + "\" in \"" + name_ + "\"");
        return nullptr;
    }
    return std::make_unique<TStorageIStream>(e->bytes);
}

std::unique_ptr<std::ostream> TStorage::CreateStream(const std::string& name)
{
    if (!CheckWritable("create stream \"" + name + "\"") || !CheckName(name))
        return nullptr;
    return std::make_unique<TStorageOStream>(NewStream(name));
}

// ------------------------------------------------------------------ reading

namespace {

enum class TLoadResult { Ok, NotCompound, Damaged };

uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Checks the header's counts and sector numbers against the file's size
// before the MS-OLE reader sees it, so that absurd values never reach it.
TLoadResult CheckHeader(const std::vector<uint8_t>& file)
{
    static const uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (file.size() < sizeof kSignature || std::memcmp(file.data(), kSignature, sizeof kSignature) != 0)
        return TLoadResult::NotCompound;
    if (file.size() < 512)
        return TLoadResult::Damaged;
    const uint8_t* h = file.data();
    uint16_t byteOrder = uint16_t(h[28] | (h[29] << 8));
    uint16_t sectorShift = uint16_t(h[30] | (h[31] << 8));
    uint16_t miniShift = uint16_t(h[32] | (h[33] << 8));
    if (byteOrder != 0xFFFE || (sectorShift != 9 && sectorShift != 12) || miniShift != 6)
        return TLoadResult::Damaged;
    uint64_t sectorSize = uint64_t(1) << sectorShift;
    uint64_t headerSize = std::max<uint64_t>(512, sectorSize);
    if (file.size() < headerSize + sectorSize)
        return TLoadResult::Damaged;
    uint64_t sectors = (file.size() - headerSize + sectorSize - 1) / sectorSize;
    uint32_t fatCount = Le32(h + 44);
    uint32_t firstDir = Le32(h + 48);
    uint32_t firstMiniFat = Le32(h + 60);
    uint32_t miniFatCount = Le32(h + 64);
    uint32_t firstDifat = Le32(h + 68);
    uint32_t difatCount = Le32(h + 72);
    uint64_t perDifat = sectorSize / 4 - 1;
    if (fatCount == 0 || fatCount > sectors || firstDir >= sectors || miniFatCount > sectors ||
        difatCount > sectors || fatCount > 109 + uint64_t(difatCount) * perDifat)
        return TLoadResult::Damaged;
    if (miniFatCount > 0 && firstMiniFat >= sectors)
        return TLoadResult::Damaged;
    if (difatCount > 0 && firstDifat >= sectors)
        return TLoadResult::Damaged;
    for (uint32_t i = 0; i < std::min<uint32_t>(fatCount, 109); ++i)
        if (Le32(h + 76 + 4 * i) >= sectors)
            return TLoadResult::Damaged;
    return TLoadResult::Ok;
}

bool ReadWhole(GsfInput* input, uint64_t limit, std::vector<uint8_t>* out)
{
    gsf_off_t size = Gsf().gsf_input_size(input);
    if (size < 0 || uint64_t(size) > limit || uint64_t(size) > kMaxStreamSize)
        return false;
    out->resize(size_t(size));
    size_t done = 0;
    while (done < out->size()) {
        size_t chunk = std::min<size_t>(out->size() - done, 1 << 16);
        if (!Gsf().gsf_input_read(input, chunk, out->data() + done))
            return false;
        done += chunk;
    }
    return true;
}

bool LoadStorage(GsfInfile* in, TStorage& storage, uint64_t fileSize, int depth)
{
    if (depth > kMaxDepth)
        return false;
    int count = Gsf().gsf_infile_num_children(in);
    for (int i = 0; i < count; ++i) {
        const char* name = Gsf().gsf_infile_name_by_index(in, i);
        TGRef<GsfInput> child(Gsf().gsf_infile_child_by_index(in, i));
        if (!name || !child.p)
            return false;
        bool isStorage = IsA(child.p, Gsf().gsf_infile_get_type) &&
                         Gsf().gsf_infile_num_children(As<GsfInfile>(child.p)) >= 0;
        if (isStorage) {
            TStorage* nested = TStorageAccess::AddStorage(storage, name);
            TGuid id;
            if (IsA(child.p, Gsf().gsf_infile_msole_get_type) &&
                Gsf().gsf_infile_msole_get_class_id(As<GsfInfileMSOle>(child.p), id.bytes.data()))
                TStorageAccess::SetClassId(*nested, id);
            if (!LoadStorage(As<GsfInfile>(child.p), *nested, fileSize, depth + 1))
                return false;
        } else {
            std::vector<uint8_t> bytes;
            if (!ReadWhole(child.p, fileSize, &bytes))
                return false;
            TStorageAccess::AddStream(storage, name, std::move(bytes));
        }
    }
    return true;
}

// Reads the file at path into a fresh root storage of file. On failure
// *error holds the reason and root is null.
std::unique_ptr<TStorage> LoadFile(const std::string& path, TCompoundFile* file, std::string* error)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = path + ": cannot be read (" + ErrnoText(errno) + ")";
        return nullptr;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *error = path + ": not a compound file (not a regular file)";
        return nullptr;
    }
    if (uint64_t(st.st_size) > kMaxFileSize) {
        ::close(fd);
        *error = path + ": too large for a compound file";
        return nullptr;
    }
    std::vector<uint8_t> bytes(size_t(st.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            int err = n < 0 ? errno : EIO;
            ::close(fd);
            *error = path + ": cannot be read (" + ErrnoText(err) + ")";
            return nullptr;
        }
        done += size_t(n);
    }
    ::close(fd);

    switch (CheckHeader(bytes)) {
    case TLoadResult::NotCompound:
        *error = path + ": not a compound file";
        return nullptr;
    case TLoadResult::Damaged:
        *error = path + ": damaged or truncated";
        return nullptr;
    case TLoadResult::Ok:
        break;
    }

    if (!EnsureGsf(error)) {
        *error = path + ": cannot be read: " + *error;
        return nullptr;
    }
    TGRef<GsfInput> input(Gsf().gsf_input_memory_new(bytes.data(), gsf_off_t(bytes.size()), FALSE));
    GError* gerr = nullptr;
    TGRef<GsfInfile> ole(input.p ? Gsf().gsf_infile_msole_new(input.p, &gerr) : nullptr);
    if (!ole.p) {
        if (gerr)
            g_error_free(gerr);
        *error = path + ": damaged or truncated";
        return nullptr;
    }
    std::unique_ptr<TStorage> root = TStorageAccess::NewRoot(file);
    TGuid id;
    if (Gsf().gsf_infile_msole_get_class_id(As<GsfInfileMSOle>(ole.p), id.bytes.data()))
        TStorageAccess::SetClassId(*root, id);
    if (!LoadStorage(ole.p, *root, bytes.size(), 0)) {
        *error = path + ": damaged or truncated";
        return nullptr;
    }
    return root;
}

// ------------------------------------------------------------------ writing

bool WriteStorage(GsfOutfile* out, TStorage& storage, std::string* error)
{
    for (auto& e : TStorageAccess::Elements(storage)) {
        // libgsf cuts names longer than 31 characters; such a name can only
        // come from a damaged tree, and is refused rather than changed.
        if (e->name.empty() || NameUnits(e->name) > kMaxNameUnits) {
            *error = "element name \"" + e->name + "\" cannot be written";
            return false;
        }
        TGRef<GsfOutput> child(Gsf().gsf_outfile_new_child(out, e->name.c_str(), e->storage ? TRUE : FALSE));
        if (!child.p) {
            *error = "cannot write element \"" + e->name + "\"";
            return false;
        }
        bool ok = true;
        if (e->storage) {
            const TGuid id = e->storage->ClassId();
            // A storage's element of the MS-OLE writer is one of its own
            // files; anything else is refused rather than cast.
            if (!IsA(child.p, Gsf().gsf_outfile_msole_get_type)) {
                *error = "cannot write element \"" + e->name + "\"";
                return false;
            }
            if (!id.IsNull())
                Gsf().gsf_outfile_msole_set_class_id(As<GsfOutfileMSOle>(child.p), id.bytes.data());
            ok = WriteStorage(As<GsfOutfile>(child.p), *e->storage, error);
        } else if (!e->bytes->empty()) {
            ok = Gsf().gsf_output_write(child.p, e->bytes->size(), e->bytes->data());
            if (!ok)
                *error = "cannot write stream \"" + e->name + "\"";
        }
        if (!Gsf().gsf_output_close(child.p) && ok) {
            *error = "cannot write element \"" + e->name + "\"";
            ok = false;
        }
        if (!ok)
            return false;
    }
    return true;
}

// The whole tree as the bytes of a compound file.
bool BuildFile(TStorage& root, std::vector<uint8_t>* bytes, std::string* error)
{
    if (!EnsureGsf(error))
        return false;
    TGRef<GsfOutput> sink(Gsf().gsf_output_memory_new());
    TGRef<GsfOutfile> ole(Gsf().gsf_outfile_msole_new(sink.p));
    if (!ole.p) {
        *error = "cannot start a compound file";
        return false;
    }
    if (!root.ClassId().IsNull())
        Gsf().gsf_outfile_msole_set_class_id(As<GsfOutfileMSOle>(ole.p), root.ClassId().bytes.data());
    bool ok = WriteStorage(ole.p, root, error);
    if (!Gsf().gsf_output_close(As<GsfOutput>(ole.p)) && ok) {
        *error = "cannot finish the compound file";
        ok = false;
    }
    if (!ok)
        return false;
    if (!Gsf().gsf_output_is_closed(sink.p))
        Gsf().gsf_output_close(sink.p);
    const guint8* data = Gsf().gsf_output_memory_get_bytes(As<GsfOutputMemory>(sink.p));
    gsf_off_t size = Gsf().gsf_output_size(sink.p);
    if (!data || size <= 0) {
        *error = "cannot finish the compound file";
        return false;
    }
    bytes->assign(data, data + size);
    return true;
}

// Writes bytes to a new file beside path and renames it over path. The old
// file keeps its bytes on any failure, and the new file is removed then.
// Through a symbolic link the file at the end of the link is replaced, and
// the link stays.
bool ReplaceFile(const std::string& named, const std::vector<uint8_t>& bytes, std::string* error)
{
    int linkError = 0;
    const std::string path = WriteTargetOf(named, &linkError);
    if (path.empty()) {
        *error = named + ": cannot write (" + ErrnoText(linkError) + ")";
        return false;
    }
    struct stat old {};
    bool hadOld = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    // What a save of a process that no longer runs left here goes first.
    RemoveLeftTemporariesBeside(path);

    std::string temp;
    const int fd = CreateTemporaryBeside(path, O_WRONLY | O_CLOEXEC, 0666, &temp);
    if (fd < 0) {
        *error = path + ": cannot write (" + ErrnoText(errno) + ")";
        return false;
    }
    int err = 0;
    size_t done = 0;
    while (done < bytes.size() && !err) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            err = n < 0 ? errno : EIO;
        else
            done += size_t(n);
    }
    if (!err && hadOld && ::fchmod(fd, old.st_mode & 07777) != 0)
        err = errno;
    if (!err && ::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && !err)
        err = errno;
    if (!err && ::rename(temp.c_str(), path.c_str()) != 0)
        err = errno;
    if (err)
        ::unlink(temp.c_str());
    ForgetTemporary(temp);
    if (err) {
        *error = path + ": cannot write (" + ErrnoText(err) + ")";
        return false;
    }
    // Make the rename itself durable; a failure here loses nothing.
    std::string folder = std::filesystem::path(path).parent_path().string();
    int dfd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

} // namespace

// ------------------------------------------------------------------ TCompoundFile

TCompoundFile::TCompoundFile(std::string path, bool writable)
    : path_(std::move(path)), writable_(writable), root_(TStorageAccess::NewRoot(this))
{
}

TCompoundFile::~TCompoundFile() = default;

bool TCompoundFile::SetError(const std::string& text)
{
    lastError_ = text;
    return false;
}

static void Report(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

std::unique_ptr<TCompoundFile> TCompoundFile::Open(const std::string& path, bool writable, std::string* error)
{
    std::unique_ptr<TCompoundFile> file(new TCompoundFile(path, writable));
    std::string why;
    std::unique_ptr<TStorage> root = LoadFile(path, file.get(), &why);
    if (!root) {
        Report(error, why);
        return nullptr;
    }
    if (writable) {
        // A file without any write permission stands for a read-only file;
        // opening it for writing fails as it would on Windows.
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || (st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0) {
            Report(error, path + ": cannot be opened for writing (read-only)");
            return nullptr;
        }
    }
    file->root_ = std::move(root);
    file->diskPath_ = path;
    return file;
}

std::unique_ptr<TCompoundFile> TCompoundFile::Create(const std::string& path, std::string* error)
{
    if (path.empty()) {
        Report(error, "empty file name");
        return nullptr;
    }
    std::string folder = std::filesystem::path(path).parent_path().string();
    struct stat st {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        Report(error, path + ": the folder does not exist");
        return nullptr;
    }
    return std::unique_ptr<TCompoundFile>(new TCompoundFile(path, true));
}

bool TCompoundFile::Commit(std::string* error)
{
    std::string why;
    bool ok = false;
    if (!writable_) {
        why = path_ + ": opened read-only";
    } else {
        std::vector<uint8_t> bytes;
        if (!BuildFile(*root_, &bytes, &why))
            why = path_ + ": " + why;
        else
            ok = ReplaceFile(path_, bytes, &why);
    }
    if (!ok) {
        SetError(why);
        Report(error, why);
        return false;
    }
    diskPath_ = path_;
    return true;
}

bool TCompoundFile::Revert(std::string* error)
{
    if (diskPath_.empty()) {
        auto empty = TStorageAccess::NewRoot(this);
        TStorageAccess::TakeContents(*root_, *empty);
        return true;
    }
    std::string why;
    std::unique_ptr<TStorage> root = LoadFile(diskPath_, this, &why);
    if (!root) {
        SetError(why);
        Report(error, why);
        return false;
    }
    // The root object stays the same, so references to it stay valid.
    TStorageAccess::TakeContents(*root_, *root);
    return true;
}

bool TCompoundFile::SetPath(const std::string& path, std::string* error)
{
    if (path.empty()) {
        SetError("empty file name");
        Report(error, lastError_);
        return false;
    }
    path_ = path;
    writable_ = true;
    return true;
}

bool TCompoundFile::CommitAs(const std::string& path, std::string* error)
{
    std::string oldPath = path_;
    bool oldWritable = writable_;
    if (!SetPath(path, error))
        return false;
    if (Commit(error))
        return true;
    path_ = oldPath;
    writable_ = oldWritable;
    return false;
}
