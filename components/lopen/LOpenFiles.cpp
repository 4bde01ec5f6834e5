// Opening, saving, closing and checking label files, local ones and those of
// the label store (the store's layout is described in LOpen.h).
#include "components/lopen/LOpen.h"
#include "components/lopen/LOpenInternal.h"

#include "platform/win/folders/Folders.h"
#include "platform/win/registry/Registry.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace lopen {

namespace {

// Files opened (path as passed, without a query) and their local copies.
std::map<std::u16string, std::u16string>& HeldFiles()
{
    // Keys are compared unit by unit, so two spellings of one file are two entries. Opening the
    // same path again replaces its entry rather than counting, and one close then lets go of it.
    static std::map<std::u16string, std::u16string> held;
    return held;
}

// At most this many entries of a store file's folder are looked at.
constexpr int MaxVersionEntries = 100000;

std::u16string WithoutQuery(const std::u16string& path)
{
    const size_t q = path.find(u'?');
    return q == std::u16string::npos ? path : path.substr(0, q);
}

bool IsFolder(const fs::path& p)
{
    // The error_code form keeps the check from throwing; a path that cannot be examined counts as
    // no folder.
    std::error_code ec;
    return fs::is_directory(p, ec);
}

bool IsFile(const fs::path& p)
{
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// Asks the system about this process's rights without opening the file; a path that does not exist
// is not writable either.
bool Writable(const fs::path& p) { return ::access(p.c_str(), W_OK) == 0; }

// A store file: the folder of its versions and the path of its local copy.
struct StoreFile {
    fs::path versions;
    fs::path store;
    std::u16string local;
};

// Maps a store path onto the store folder. With needStore the store folder
// must exist. Answers 0 or the error code (text set).
int ResolveStore(const std::u16string& path, bool needStore, StoreFile& out)
{
    std::string storeFolder;
    std::string localFolder;
    {
        TRegistryKey key(HKEY_CURRENT_USER, StoreKey);
        // A key that does not open leaves both texts empty, which ends in the same ErrorNoStore as
        // an unset store folder.
        if (key.IsOpen()) {
            key.GetString(StoreFolderValue, storeFolder);
            key.GetString(LocalFolderValue, localFolder);
        }
    }
    if (storeFolder.empty())
        return Fail(ErrorNoStore, "No label store folder is set (value " + std::string(StoreFolderValue) +
                                      " of HKEY_CURRENT_USER\\" + StoreKey + "), so the store path " +
                                      Quoted(path) + " cannot be served.");
    const fs::path store = ToNativePath(storeFolder);
    // Only naming a local copy goes without this check; reading or writing versions needs the
    // folder itself.
    if (needStore && !IsFolder(store))
        return Fail(ErrorStoreMissing,
                    "The label store folder \"" + storeFolder + "\" does not exist (for " + Quoted(path) + ").");

    // The parts after the scheme: a host and at least one name, none of them
    // empty, "." or "..", so that every store file stays inside the store.
    const std::u16string cut = WithoutQuery(path);
    const size_t scheme = WideToLower(cut).find(u"http://");
    std::vector<std::string> parts;
    std::u16string part;
    for (char16_t c : cut.substr(scheme + 7) + u"/") {
        if (c == u'/' || c == u'\\') {
            parts.push_back(WideToUtf8(part));
            part.clear();
        } else {
            part += c;
        }
    }
    const bool badPart = std::any_of(parts.begin(), parts.end(),
                                     [](const std::string& p) { return p.empty() || p == "." || p == ".."; });
    if (parts.size() < 2 || badPart)
        return Fail(ErrorBadStorePath, "The store path " + Quoted(path) +
                                           " does not name a host and a file (empty, \".\" or \"..\" parts).");

    fs::path local = localFolder.empty() ? fs::path(KavexHome()) / "lopen" / "local" : fs::path(ToNativePath(localFolder));
    fs::path versions = store;
    // The same parts go below both roots, so the local copy mirrors the store's folders and labels
    // of the same name from different hosts or folders do not collide.
    for (const std::string& p : parts) {
        versions /= p;
        local /= p;
    }
    out.store = store;
    out.versions = versions;
    out.local = Utf8ToWide(local.string());
    // The path passed in may fit while the local one does not, because the local root can be
    // longer than the scheme it replaces. Refusing it here guarantees that the name plus its NUL
    // fits a buffer of LocalNameSize.
    if (out.local.size() > size_t(MaxName))
        return Fail(ErrorNameTooLong, "The local copy of " + Quoted(path) + " would have a path longer than " +
                                          std::to_string(MaxName) + " characters.");
    return 0;
}

// The versions held in a store file's folder, in rising order: files named
// by a decimal number of 1 to 9 digits without a leading zero.
std::vector<int> ListVersions(const fs::path& folder)
{
    std::vector<int> found;
    std::error_code ec;
    // A folder that is missing or cannot be read sets ec, which ends the loop at once and gives an
    // empty list; callers take that as a label without versions.
    fs::directory_iterator it(folder, ec);
    int seen = 0;
    for (; !ec && it != fs::directory_iterator() && seen < MaxVersionEntries; it.increment(ec), ++seen) {
        const std::string name = it->path().filename().string();
        // At most nine digits keep std::stoi inside the range of int. Refusing a leading zero
        // gives each number one spelling, so a found 7 is always the file "7" and never "007", and
        // std::to_string leads back to the same file.
        if (name.empty() || name.size() > 9 || name[0] == '0' ||
            !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        if (IsFile(it->path()))
            found.push_back(std::stoi(name));
    }
    // Folder entries come in no set order; callers take back() as the current version and use
    // binary_search, and both need the list sorted.
    std::sort(found.begin(), found.end());
    return found;
}

// Copies a file through a temporary name beside the target, so that the
// target is either the whole copy or as it was.
bool CopyWhole(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    // A failure here is not tested by itself, since the copy into the missing folder then fails
    // and reports it.
    fs::create_directories(to.parent_path(), ec);
    // For the version "3" the temporary name is ".3.part". It is not all digits, so ListVersions
    // passes over a copy still being written or left behind.
    std::string partName = to.filename().string();
    partName.insert(partName.begin(), '.');
    partName.append(".part");
    const fs::path part = to.parent_path() / partName;
    if (!fs::copy_file(from, part, fs::copy_options::overwrite_existing, ec)) {
        fs::remove(part, ec);
        return false;
    }
    // The temporary file lies in the target's own folder, so the rename stays on one file system
    // and replaces an existing target in one step.
    fs::rename(part, to, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(part, ignored);
        return false;
    }
    return true;
}

bool StoreLocalName(const std::u16string& name, char16_t* localName)
{
    if (!localName || name.size() >= size_t(LocalNameSize))
        return false;
    std::copy(name.begin(), name.end(), localName);
    localName[name.size()] = u'\0';
    return true;
}

// Finds the version asked for, copies it to the local copy and only then changes the caller's
// mode, version and buffer, so a failed fetch leaves mode and version as they were. The path
// arrives without its query, and that form is the key under which the file is held.
int OpenStoreFile(const std::u16string& path, char16_t* localName, int* mode, int* version)
{
    StoreFile file;
    if (const int rc = ResolveStore(path, *mode != ModeLocalName, file))
        return rc;
    // Naming alone ends before the versions are listed: nothing is copied, and the file is not
    // entered as held.
    if (*mode == ModeLocalName) {
        if (version)
            *version = NoVersion;
        StoreLocalName(file.local, localName);
        return 0;
    }
    const std::vector<int> versions = ListVersions(file.versions);
    if (versions.empty())
        return Fail(ErrorNotFound, "The label " + Quoted(path) + " is not in the store.");
    const int wanted = version ? *version : CurrentVersion;
    // Gaps are possible: with files 1, 2 and 5, asking for 3 fails, while CurrentVersion picks 5.
    if (wanted != CurrentVersion && !std::binary_search(versions.begin(), versions.end(), wanted))
        return Fail(ErrorNoVersion, "Version " + std::to_string(wanted) + " of the label " + Quoted(path) +
                                        " is not in the store (versions 1 to " + std::to_string(versions.back()) +
                                        " may be kept).");
    const int chosen = wanted == CurrentVersion ? versions.back() : wanted;
    const fs::path source = file.versions / std::to_string(chosen);
    std::error_code ec;
    // The size is read before the copy, so an oversized version leaves an existing local copy
    // untouched.
    const std::uintmax_t size = fs::file_size(source, ec);
    if (ec || size > MaxVersionFileSize)
        return Fail(ErrorWrite, "Version " + std::to_string(chosen) + " of the label " + Quoted(path) +
                                    " cannot be fetched (unreadable or larger than " +
                                    std::to_string(MaxVersionFileSize) + " bytes).");
    if (!CopyWhole(source, fs::path(WideToUtf8(file.local))))
        return Fail(ErrorWrite, "The label " + Quoted(path) + " could not be copied to \"" +
                                    WideToUtf8(file.local) + "\".");
    // Saving adds a new file to the versions folder, so the folder's rights matter here and not
    // those of the version fetched.
    if (*mode == ModeEdit && !Writable(file.versions))
        *mode = ModeReadOnly;
    if (version)
        *version = chosen;
    StoreLocalName(file.local, localName);
    HeldFiles()[path] = file.local;
    return 0;
}

int OpenLocalFile(const std::u16string& path, char16_t* localName, int* mode, int* version)
{
    if (*mode == ModeLocalName) {
        if (version)
            *version = NoVersion;
        StoreLocalName(path, localName);
        return 0;
    }
    const fs::path native = ToNativePath(WideToUtf8(path));
    // A name the system refuses (a name over 255 bytes, a folder that
    // cannot be searched) gets the system's reason, not "does not exist".
    struct stat st {};
    // A missing file goes on to the checks below, which tell a missing folder from a missing file.
    // errno is copied first because later calls may change it.
    if (::stat(native.c_str(), &st) != 0 && errno != ENOENT) {
        const int why = errno;
        return Fail(ErrorNotFound, "The label file " + Quoted(path) + " cannot be opened: " + std::strerror(why) + ".");
    }
    if (!native.parent_path().empty() && !IsFolder(native.parent_path()))
        return Fail(ErrorNotFound, "The folder of the label file " + Quoted(path) + " does not exist.");
    // A folder or device of that name exists but is no regular file, so it is refused here too.
    if (!IsFile(native))
        return Fail(ErrorNotFound, "The label file " + Quoted(path) + " does not exist.");
    if (!Writable(native))
        *mode = ModeReadOnly;
    if (version)
        *version = CurrentVersion;
    // A local file is used in place: the local name is the path itself and nothing is copied.
    StoreLocalName(path, localName);
    HeldFiles()[path] = path;
    return 0;
}

// Common front of both open entries: it checks the arguments, then chooses store or file system by
// the form of the path. A null version means the caller wants the current one and no answer about
// it.
int OpenAny(const char16_t* pathText, char16_t* localName, int* mode, int* version)
{
    ClearError();
    // Emptied before the first check, so that even a refused name leaves no old text in the
    // caller's buffer.
    if (localName)
        localName[0] = u'\0';
    std::u16string path;
    if (!ReadName(pathText, path))
        return Fail(ErrorNameTooLong, "The label file's name is longer than " + std::to_string(MaxName) +
                                          " characters: " + Quoted(std::u16string(pathText, 64)) + "...");
    if (path.empty())
        return Fail(ErrorEmptyName, "No label file was named.");
    if (!localName || !mode)
        return Fail(ErrorEmptyName, "No buffer for the local name of " + Quoted(path) + " was given.");
    // An unknown mode is treated as editing, and the caller's variable is changed accordingly.
    if (*mode < ModeEdit || *mode > ModeLocalName)
        *mode = ModeEdit;
    if (version && *version < CurrentVersion)
        return Fail(ErrorBadVersion, "The version " + std::to_string(*version) + " of " + Quoted(path) +
                                         " is not a version number.");
    const int rc = IsStorePath(path) ? OpenStoreFile(WithoutQuery(path), localName, mode, version)
                                     : OpenLocalFile(path, localName, mode, version);
    if (rc != 0)
        localName[0] = u'\0';
    return rc;
}

} // namespace

void ForgetHeldFiles() { HeldFiles().clear(); }

int LumoFileOpen(const char16_t* path, char16_t* localName, int* mode)
{
    return OpenAny(path, localName, mode, nullptr);
}

int LumoFileOpenEx(const char16_t* path, char16_t* localName, int* mode, int* version)
{
    return OpenAny(path, localName, mode, version);
}

// Checks both names and the local copy before touching the target. A local target is replaced; a
// store target gets a new version file, and the versions already there are not rewritten.
int LumoFileSave(const char16_t* pathText, const char16_t* localText)
{
    ClearError();
    std::u16string path;
    std::u16string local;
    if (!ReadName(pathText, path) || !ReadName(localText, local))
        return Fail(ErrorNameTooLong, "A name given for saving is longer than " + std::to_string(MaxName) +
                                          " characters.");
    if (path.empty() || local.empty())
        return Fail(ErrorEmptyName, "Saving needs the label's path and its local copy.");
    const fs::path from = ToNativePath(WideToUtf8(local));
    if (!IsFile(from))
        return Fail(ErrorNotFound, "The local copy " + Quoted(local) + " of " + Quoted(path) + " does not exist.");

    if (!IsStorePath(path)) {
        const fs::path to = ToNativePath(WideToUtf8(path));
        std::error_code ec;
        // Compares the files themselves, so two spellings or a link to one file count as the same.
        // A target that does not exist yet answers false and is created by the copy below.
        if (fs::equivalent(from, to, ec))
            return 0;
        if (!to.parent_path().empty() && !IsFolder(to.parent_path()))
            return Fail(ErrorNotFound, "The folder of " + Quoted(path) + " does not exist.");
        if (!CopyWhole(from, to))
            return Fail(ErrorWrite, "The label " + Quoted(path) + " could not be written.");
        return 0;
    }

    StoreFile file;
    if (const int rc = ResolveStore(WithoutQuery(path), true, file))
        return rc;
    // LumoGetAccess has already recorded the text of the refusal, so only the code is returned
    // here.
    if (LumoGetAccess(path.c_str(), 1) != 0)
        return ErrorAccess;
    const std::vector<int> versions = ListVersions(file.versions);
    // Counts on from the highest number and fills no gaps: versions 1, 2 and 5 are followed by 6.
    const int next = versions.empty() ? 1 : versions.back() + 1;
    // A tenth digit would make a file name that ListVersions skips, so the new version could never
    // be found again.
    if (next > 999999999)
        return Fail(ErrorWrite, "The label " + Quoted(path) + " holds the most versions the store keeps.");
    if (!CopyWhole(from, file.versions / std::to_string(next)))
        return Fail(ErrorWrite, "Version " + std::to_string(next) + " of the label " + Quoted(path) +
                                    " could not be written to the store.");
    return 0;
}

int LumoFileClose(const char16_t* pathText, const char16_t*)
{
    std::u16string path;
    if (!ReadName(pathText, path))
        return ErrorNotOpen;
    // Cuts the query just as opening did, since the key was stored without it. Only the entry
    // goes; the local copy stays on disk, and no error text is recorded.
    return HeldFiles().erase(IsStorePath(path) ? WithoutQuery(path) : path) ? 0 : ErrorNotOpen;
}

int LumoFileExists(const char16_t* pathText)
{
    std::u16string path;
    if (!ReadName(pathText, path) || path.empty())
        return 0;
    if (!IsStorePath(path))
        return IsFile(ToNativePath(WideToUtf8(path))) ? 1 : 0;
    StoreFile file;
    const int rc = ResolveStore(WithoutQuery(path), true, file);
    // ResolveStore may have recorded an error, but for this question a failure simply means no, so
    // it is cleared.
    ClearError();
    return rc == 0 && !ListVersions(file.versions).empty() ? 1 : 0;
}

int LumoGetAccess(const char16_t* pathText, int kind)
{
    ClearError();
    std::u16string path;
    if (!ReadName(pathText, path))
        return Fail(ErrorNameTooLong, "The name is longer than " + std::to_string(MaxName) + " characters.");
    if (path.empty())
        return Fail(ErrorEmptyName, "No label file was named.");
    fs::path target;
    fs::path stop;
    if (IsStorePath(path)) {
        StoreFile file;
        if (const int rc = ResolveStore(WithoutQuery(path), true, file))
            return rc;
        target = file.versions;
        // Marks the store folder as the highest place the search below may climb to, so that
        // rights of folders above the store are not consulted.
        stop = file.store;
    } else {
        target = ToNativePath(WideToUtf8(path));
        if (!target.parent_path().empty() && !IsFolder(target.parent_path()))
            return Fail(ErrorNotFound, "The folder of " + Quoted(path) + " does not exist.");
    }
    if (kind != 1)
        return ::access(target.c_str(), R_OK) == 0 || IsFolder(target) ? 0
                   : Fail(ErrorNotFound, "The label " + Quoted(path) + " cannot be read.");
    // The nearest folder or file that exists decides: new store files are
    // made below it.
    fs::path probe = target;
    std::error_code ec;
    // With the store at /s and only /s/host present, a check of /s/host/a/b.lbl climbs to /s/host
    // and tests that. For a local path stop is empty, and the climb ends at the latest at the
    // root, which is its own parent.
    while (!fs::exists(probe, ec) && probe.has_parent_path() && probe != stop && probe != probe.parent_path())
        probe = probe.parent_path();
    if (!Writable(probe))
        return Fail(ErrorAccess, "Writing the label " + Quoted(path) + " is refused.");
    return 0;
}

} // namespace lopen
