/*
 * Replaces a file by way of a temporary beside it, and reads a regular file whole. A write first
 * resolves the path to the file at the end of its links, since both the temporary's folder and the
 * rename depend on it. The bytes are then written, flushed and renamed into place, and the folder
 * is flushed last. Failures go through two small helpers that turn errno into the caller's
 * message.
 */
#include "platform/win/files/AtomicFile.h"
#include "platform/win/files/TemporaryFiles.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool SetError(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}

// Reads errno, so it must run before any cleanup call that could change it.
std::string Reason(const std::string& path, const char* action)
{
    return path + ": cannot " + action + " (" + std::strerror(errno) + ")";
}

} // namespace

std::string WriteTargetOf(const std::string& path, int* error)
{
    constexpr int MaxLinks = 40;
    std::string current = path;
    // Forty links can be followed: the last pass, with hops at 40, still accepts a current that is
    // no link.
    for (int hops = 0; hops <= MaxLinks; ++hops) {
        struct stat st {};
        if (current.empty() || ::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        // The extra byte shows truncation: a 3-byte target gets 4 bytes, so a result that fills
        // the buffer means the text may be cut and the buffer is doubled.
        std::string target(size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        ssize_t n = 0;
        while ((n = ::readlink(current.c_str(), target.data(), target.size())) >= ssize_t(target.size()))
            target.resize(target.size() * 2);
        if (n <= 0)
            return current;
        target.resize(size_t(n));
        // A link /a/b/l holding ../c becomes /a/b/../c.
        if (target[0] != '/') {
            const size_t slash = current.rfind('/');
            if (slash != std::string::npos)
                target = current.substr(0, slash + 1) + target;
        }
        current = target;
    }
    if (error)
        *error = ELOOP;
    return std::string();
}

bool AtomicWriteFile(const std::string& requested, std::string_view bytes, std::string* error)
{
    // Through a symbolic link the file it names is replaced, not the link.
    int linkError = 0;
    const std::string path = WriteTargetOf(requested, &linkError);
    if (path.empty()) {
        errno = linkError ? linkError : ENOENT;
        return SetError(error, Reason(requested, "be written"));
    }
    // What a process that no longer runs left here goes first.
    RemoveLeftTemporariesBeside(path);
    std::string tmpl;
    const int fd = CreateTemporaryBeside(path, O_RDWR | O_CLOEXEC, 0600, &tmpl);
    if (fd < 0)
        return SetError(error, Reason(path, "create a temporary file beside it"));
    // The temporary leaves the list once it has its name or is removed.
    struct TForget {
        // Refers to tmpl, which is declared earlier and so outlives it. The destructor runs on
        // every return below, after the unlink or rename.
        const std::string& path;
        ~TForget() { ForgetTemporary(path); }
    } forget{tmpl};
    // Keep the permissions of the file being replaced; new files get the
    // usual ones for the user's umask.
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        fchmod(fd, st.st_mode & 07777);
    } else {
        // The umask can only be read by setting it, so it is put back at once. With 022, a new
        // file gets 0644.
        mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            std::string why = Reason(path, "write");
            close(fd);
            unlink(tmpl.c_str());
            return SetError(error, why);
        }
        // A write may take fewer bytes than asked; the loop goes on from there.
        done += size_t(n);
    }
    if (fsync(fd) != 0 || close(fd) != 0) {
        std::string why = Reason(path, "flush");
        unlink(tmpl.c_str());
        return SetError(error, why);
    }
    if (rename(tmpl.c_str(), path.c_str()) != 0) {
        std::string why = Reason(path, "replace");
        unlink(tmpl.c_str());
        return SetError(error, why);
    }
    // Make the rename itself durable.
    size_t slash = path.rfind('/');
    // "a" gives ".", "/a" gives "/", and "/d/a" gives "/d".
    std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    // The target is already replaced here, so a failure does not change the result.
    if (int dfd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    return true;
}

bool ReadWholeFile(const std::string& path, std::string* bytes, std::string* error, size_t maxSize)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return SetError(error, Reason(path, "open"));
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return SetError(error, path + " is not a file");
    }
    std::string out;
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            std::string why = Reason(path, "read");
            close(fd);
            return SetError(error, why);
        }
        if (n == 0)
            break;
        // Checked before appending, so exactly maxSize bytes still pass.
        if (out.size() + size_t(n) > maxSize) {
            close(fd);
            return SetError(error, path + " is larger than " + std::to_string(maxSize) + " bytes");
        }
        out.append(buf, size_t(n));
    }
    close(fd);
    *bytes = std::move(out);
    return true;
}
