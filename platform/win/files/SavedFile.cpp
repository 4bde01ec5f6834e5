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

bool TSavedFile::commit()
{
    if (Temporary.empty() || !isOpen())
        return false;
    // The first failure's words are kept: closing forgets them.
    bool ok = !Cancelled && error() == NoError;
    QString why = ok ? QString() : errorString();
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
