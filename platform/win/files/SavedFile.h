// A file written beside its target and renamed over it when whole.
#pragma once

#include "platform/win/files/AtomicFile.h"

#include <QFile>

#include <string>

// A file written under a temporary name beside its target
// ("<name>.tmp<process>-<n>", TemporaryNameBeside, kept in the list of
// temporaries that SIGTERM and SIGINT remove) and renamed over the target by
// commit(), so that the target is always the old file or the whole new one. A
// link as target is followed: the file it names is replaced. Used
// as QSaveFile is (open, write, commit or cancelWriting); an uncommitted
// temporary is removed when the object goes.
class TSavedFile : public QFile {
public:
    explicit TSavedFile(const std::string& target);
    ~TSavedFile() override;
    TSavedFile(const TSavedFile&) = delete;
    TSavedFile& operator=(const TSavedFile&) = delete;

    // Creates the temporary file (write modes only); false with the
    // system's reason in errorString().
    bool open(OpenMode mode) override;
    // Flushes the temporary to disk and renames it over the target; false
    // (the target as it was, the temporary removed) when that fails or
    // writing failed before.
    bool commit();
    // Drops what was written: the temporary is removed.
    void cancelWriting();

protected:
    // Writes as QFile does; each further megabyte that has reached the file
    // is flushed to disk while the rest is written.
    qint64 writeData(const char* data, qint64 len) override;

private:
    std::string Target;
    std::string Temporary;
    bool Cancelled = false;
    qint64 Unflushed = 0;  // bytes written since the file was last flushed to disk
    int FlushError = 0;    // errno of a flush that failed while writing
};
