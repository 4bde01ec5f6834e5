/*
 * Puts a card file at its target, by a direct copy or else by a helper process. InstallCardFile
 * checks the paths, tries CopyFileReplacing, and runs the helper only after that has failed,
 * waiting for its exit.
 */
#include "downloader/CardInstaller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

bool CopyFileReplacing(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(target);
    // The target's folder may not allow a file beside it: then no copy.
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    char buffer[65536];
    // Zero bytes mean the end of the file, a negative count a read error. Errors cancel the write,
    // so the target keeps its old content.
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0) {
            out.cancelWriting();
            return false;
        }
        if (n == 0)
            break;
        if (out.write(buffer, n) != n) {
            out.cancelWriting();
            return false;
        }
    }
    return out.commit();
}

bool InstallCardFile(const QString& source, const QString& target, const QString& programFolder)
{
    if (source.isEmpty() || target.isEmpty() || source.size() > MaxInstallerPathLength ||
        target.size() > MaxInstallerPathLength)
        return false;
    // A file is not copied onto itself; it only has to exist.
    if (QFileInfo(source).absoluteFilePath() == QFileInfo(target).absoluteFilePath())
        return QFileInfo::exists(source);
    if (CopyFileReplacing(source, target))
        return true;
    if (programFolder.isEmpty())
        return false;
    const QString helper = QDir(programFolder).absoluteFilePath(QString::fromLatin1(CardInstallerHelperName));
    const QFileInfo info(helper);
    if (!info.isFile() || !info.isExecutable())
        return false;
    QProcess process;
    process.setProgram(helper);
    process.setArguments({source, target});
    // With null devices the helper cannot wait for input or block on output nobody reads.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(InstallerHelperTimeoutMs))
        return false;
    if (!process.waitForFinished(InstallerHelperTimeoutMs)) {
        // No answer in time: the helper we started is ended, not left behind.
        process.kill();
        // Lets the killed process end before the QProcess is destroyed.
        process.waitForFinished(1000);
        return false;
    }
    // The exit code means something only after a normal exit, not after a crash.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
