// OLE structured storage: compound files (the CFB container) with named
// streams and storages, held wholly in memory while open.
//
// A compound file is read completely when it is opened. Changes go to the
// tree in memory only; Commit writes the whole tree into a new file beside
// the target and renames it over the old one, so the old file is either kept
// untouched or replaced by a complete new one. Streams and storages that were
// not touched keep their bytes and class ids. Revert drops every change by
// reading the file again.
//
// Element names compare without regard to letter case, as OLE compares them,
// and keep the case they were given. Names are UTF-8 here (UTF-16 in the
// file), 1 to 31 UTF-16 characters long, and may start with a control
// character ("\005SummaryInformation"); '/', '\\', ':' and '!' are refused.
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// Structured-storage open modes.
constexpr uint32_t STGM_READ = 0x00000000;
constexpr uint32_t STGM_WRITE = 0x00000001;
constexpr uint32_t STGM_READWRITE = 0x00000002;
constexpr uint32_t STGM_SHARE_DENY_NONE = 0x00000040;
constexpr uint32_t STGM_SHARE_DENY_READ = 0x00000030;
constexpr uint32_t STGM_SHARE_DENY_WRITE = 0x00000020;
constexpr uint32_t STGM_SHARE_EXCLUSIVE = 0x00000010;
constexpr uint32_t STGM_PRIORITY = 0x00040000;
constexpr uint32_t STGM_CREATE = 0x00001000;
constexpr uint32_t STGM_CONVERT = 0x00020000;
constexpr uint32_t STGM_TRANSACTED = 0x00010000;
constexpr uint32_t STGM_DELETEONRELEASE = 0x04000000;

// A GUID as its 16 bytes appear in files: Data1, Data2 and Data3 little-endian,
// then the eight bytes of Data4.
struct TGuid {
    std::array<uint8_t, 16> bytes{};

    bool IsNull() const;
    // Registry form, "{F29F85E0-4FF9-1068-AB91-08002B27B3D9}".
    std::string ToString() const;
    // Parses the registry form (braces optional); empty on malformed text.
    static std::optional<TGuid> FromString(const std::string& text);

    bool operator==(const TGuid&) const = default;
};

// One entry of a storage as Elements lists it.
struct TStorageElement {
    std::string name;
    bool isStorage = false;
    uint64_t size = 0;  // stream length in bytes; 0 for storages
};

class TCompoundFile;

// Opens the library compound files are read and written with, if that was
// not done yet (the first compound file opened or written does it anyway);
// false when it cannot be opened. Safe on any thread: a run about to read
// label files calls it in the background while it starts.
bool OpenCompoundFileLibrary();

// A storage inside a compound file, the root storage included. Pointers to
// nested storages stay valid until that storage is destroyed or replaced, or
// the file is reverted or closed. Streams opened as iostreams share their
// bytes with the tree and never dangle.
class TStorage {
public:
    TStorage(const TStorage&) = delete;
    TStorage& operator=(const TStorage&) = delete;
    ~TStorage();

    const std::string& Name() const { return name_; }

    bool HasStream(const std::string& name) const;
    bool HasStorage(const std::string& name) const;
    // Streams and storages in the order they were read or created.
    std::vector<TStorageElement> Elements() const;

    // The nested storage of that name, or null.
    TStorage* OpenStorage(const std::string& name);
    // A new empty storage; an element of that name is replaced. Null when
    // the file is read-only or the name is not allowed.
    TStorage* CreateStorage(const std::string& name);
    bool DestroyElement(const std::string& name);
    // False when old is absent, new is not allowed or names another element.
    bool RenameElement(const std::string& oldName, const std::string& newName);

    TGuid ClassId() const { return classId_; }
    bool SetClassId(const TGuid& id);

    // The whole stream, or nothing when there is no stream of that name.
    std::optional<std::vector<uint8_t>> ReadStream(const std::string& name) const;
    // Creates or replaces the stream (an element of that name is replaced).
    bool WriteStream(const std::string& name, const std::vector<uint8_t>& bytes);
    bool WriteStream(const std::string& name, const void* bytes, size_t size);

    // A seekable reader over the stream's bytes as they are now, or null when
    // the stream is absent.
    std::unique_ptr<std::istream> OpenStreamForRead(const std::string& name) const;
    // Creates the stream, or empties an existing one, and returns a seekable
    // writer. Bytes land in the tree as they are written. Null when the file
    // is read-only or the name is not allowed.
    std::unique_ptr<std::ostream> CreateStream(const std::string& name);

    // The text of the last failure of this storage's file.
    const std::string& LastError() const;

private:
    friend class TCompoundFile;
    friend struct TStorageAccess;
    struct Element;

    TStorage(TCompoundFile* file, std::string name);
    Element* Find(const std::string& name);
    const Element* Find(const std::string& name) const;
    bool CheckWritable(const std::string& what);
    bool CheckName(const std::string& name);
    // Makes an empty stream element of that name, replacing any element of
    // the name; returns its byte holder.
    std::shared_ptr<std::vector<uint8_t>> NewStream(const std::string& name);

    TCompoundFile* file_;
    std::string name_;
    TGuid classId_;
    std::vector<std::unique_ptr<Element>> elements_;
};

class TCompoundFile {
public:
    ~TCompoundFile();
    TCompoundFile(const TCompoundFile&) = delete;
    TCompoundFile& operator=(const TCompoundFile&) = delete;

    // Reads an existing compound file. Null with *error set when the file is
    // missing, unreadable, not a compound file or damaged; the file on disk
    // is never changed. A writable open also fails on a file without write
    // permission.
    static std::unique_ptr<TCompoundFile> Open(const std::string& path, bool writable, std::string* error);
    // A new empty, writable file; nothing reaches the disk before Commit.
    // Null when the folder of the path does not exist.
    static std::unique_ptr<TCompoundFile> Create(const std::string& path, std::string* error);

    TStorage& Root() { return *root_; }
    const std::string& Path() const { return path_; }
    bool IsWritable() const { return writable_; }

    // Writes the whole tree over the file at Path(): a new file is written
    // beside it and renamed over it. On failure the old file stays as it
    // was and no temporary file is left.
    bool Commit(std::string* error);
    // Drops every change: reads the file last read or committed again (a
    // file that never reached the disk becomes empty). Root() stays the same
    // object; pointers to nested storages are no longer valid. On failure
    // the tree stays as it was.
    bool Revert(std::string* error);

    // Later commits go to path; the file becomes writable (a file opened
    // read-only may be saved under another name).
    bool SetPath(const std::string& path, std::string* error);
    // Commits under path and keeps that path; on failure path and
    // writability stay as they were.
    bool CommitAs(const std::string& path, std::string* error);

    const std::string& LastError() const { return lastError_; }

private:
    friend class TStorage;
    TCompoundFile(std::string path, bool writable);
    bool SetError(const std::string& text);

    std::string path_;
    std::string diskPath_;  // the file the tree was last read from or committed to
    bool writable_ = false;
    std::unique_ptr<TStorage> root_;
    std::string lastError_;
};
