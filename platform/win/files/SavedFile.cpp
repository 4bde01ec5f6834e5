#include "platform/win/files/SavedFile.h"

#include "platform/win/files/TemporaryFiles.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TSavedFile::TSavedFile(const std::string& target) : Target(target)
{
    // Through a link the file it names is replaced, not the link (a link
    // to a file not made yet makes that file).
    const std::string end = WriteTargetOf(target);
    if (!end.empty())
        Target = end;
}

TSavedFile::~TSavedFile()
{
    if (!Temporary.empty())
        cancelWriting();
}

bool TSavedFile::open(OpenMode mode)
{
    if (isOpen() || !(mode & WriteOnly) || (mode & (Append | ReadOnly))) {
        setErrorString(QStringLiteral("The file can only be opened for writing anew."));
        return false;
    }
    Cancelled = false;
    Unflushed = 0;
    FlushError = 0;
    const int fd = CreateTemporaryBeside(Target, O_WRONLY | O_CLOEXEC, 0666, &Temporary);
    if (fd < 0) {
        setErrorString(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // The file replaced keeps its permissions.
    struct stat old {};
    if (::stat(Target.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd, old.st_mode & 07777);
    setFileName(QString::fromStdString(Temporary));
    if (!QFile::open(fd, mode, AutoCloseHandle)) {
        ::close(fd);
        ::unlink(Temporary.c_str());
        ForgetTemporary(Temporary);
        Temporary.clear();
        return false;
    }
    return true;
}

qint64 TSavedFile::writeData(const char* data, qint64 len)
{
    const qint64 written = QFile::writeData(data, len);
    if (written <= 0)
        return written;
    // A disk with a write cache of its own (a virtual machine's, most
    // disks') takes as long to flush as it was given data since its last
    // flush: the fsync in commit() waited 25 ms for a 13 MB job after its
    // last page. Flushed a megabyte at a time, the job's pages go to disk
    // while the next are drawn (the writer is a thread of its own), and
    // commit() waits for the last megabyte only. A failure is kept for
    // commit(): the kernel reports a lost write once, to the first flush.
    constexpr qint64 Step = qint64(1) << 20;
    Unflushed += written;
    if (Unflushed >= Step) {
        Unflushed = 0;
        if (FlushError == 0 && ::fdatasync(handle()) != 0)
            FlushError = errno;
    }
    return written;
}

bool TSavedFile::commit()
{
    if (Temporary.empty() || !isOpen())
        return false;
    // The first failure's words are kept: closing forgets them.
    bool ok = !Cancelled && error() == NoError;
    QString why = ok ? QString() : errorString();
    if (ok && FlushError != 0) {
        ok = false;
        why = QString::fromLocal8Bit(std::strerror(FlushError));
    }
    if (ok && !flush()) {
        ok = false;
        why = errorString();
    }
    if (ok && ::fsync(handle()) != 0) {
        ok = false;
        why = QString::fromLocal8Bit(std::strerror(errno));
    }
    close();
    if (ok && error() != NoError) {
        ok = false;
        why = errorString();
    }
    if (ok && ::rename(Temporary.c_str(), Target.c_str()) != 0) {
        ok = false;
        why = QString::fromLocal8Bit(std::strerror(errno));
    }
    if (!ok) {
        ::unlink(Temporary.c_str());
        setErrorString(why);
    }
    ForgetTemporary(Temporary);
    Temporary.clear();
    return ok;
}

void TSavedFile::cancelWriting()
{
    Cancelled = true;
    if (isOpen())
        close();
    if (!Temporary.empty()) {
        ::unlink(Temporary.c_str());
        ForgetTemporary(Temporary);
    }
    Temporary.clear();
}
