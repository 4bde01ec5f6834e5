// What a document's file was when the document last read or wrote it, so
// that a save can tell whether another program changed the file meanwhile.
//
// The stamp is the file's modification time, to the nanosecond, and its
// size, taken through symbolic links (the file a save writes), and kept per
// document and path: a document that writes a copy under another path (a
// kept copy for a restart, a mail attachment) keeps the stamp of its own
// file. The document framework notes the file when a document opens and
// forgets a document's stamps when it is deleted; documents note it again
// once they have written or read their file again.
#pragma once

class TDocument;

// Notes the file at the document's path as it is now (nothing is kept for a
// path without a file).
void NoteFileOnDisk(const TDocument& doc);
// Whether the file at the document's path is no longer the one noted for
// that path: another program changed or replaced it. False for a file that
// is gone and for a path never noted.
bool FileChangedOnDisk(const TDocument& doc);
// Drops what was noted for the document.
void ForgetFilesOnDisk(const TDocument& doc);
