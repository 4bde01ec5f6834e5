// The label file road without windows: opening and saving label, text
// label and stock files by request. A request names the file (a UTF-8 path
// as the file system takes it, from the dialog, the command line or a
// command file alike), where it came from (a store path) and whether it is
// wanted read-only; the service fetches it through the label-file library,
// settles read-only by the library's answer, the file's mode and the user's
// rights, and makes the document in the document manager's list.
//
// The service shows nothing: no dialog, no message box. A failure comes back
// as a value, the message to show with its parameter and the reason the
// library or the reader gave, and the caller shows it (the windows' File
// commands in a box, a command file in its error output, the automation as
// its error).
#pragma once

#include "platform/win/types/WinTypes.h"

#include <functional>
#include <string>

class TDocTemplate;
class TDocument;
class TLabelDocManager;

// No document kind's file pattern matches the name given.
constexpr int MessageNoDocumentKind = 1617;

// A failure of the file road, as the caller shows it.
struct TLabelFileError {
    int Message = 0;       // the message number; 0 when nothing failed
    std::string Text;      // the message's parameter ("LabelName=..." or the path)
    std::string Name;      // the file concerned
    std::string Reason;    // what the library or the reader said (may be empty)
    UINT Notice = 0;       // the document's notice it came from (a document that did not open)
    bool Reported = false; // the document has told the user already: nothing more to show
    explicit operator bool() const { return Message != 0; }
};

// A label file fetched through the library: the local file to read.
struct TLabelFetch {
    std::string LocalPath;
    bool ReadOnly = false;   // the library hands it out read-only
    int Library = 0;         // the library's answer: 0, or its error code (LabelFileErrorNotFound ...)
    TLabelFileError Error;
};

// What to open.
struct TLabelOpenRequest {
    std::string Path;                  // the local file to read; empty: the one fetched for Source
    std::string Source;                // where it came from (a store path); empty: Path itself
    bool ReadOnly = false;             // opened read-only whatever the file allows
    bool Fetched = false;              // the caller has fetched it (Fetch): Path is the local file
    TDocTemplate* Template = nullptr;  // the kind; null: the one the name matches
    DWORD Flags = 0;                   // the document's creation flags (dtNoAutoView ...)
};

// What opening gave: the document, or the error (and, for a file that is
// open already, that document).
struct TLabelOpened {
    TDocument* Document = nullptr;
    TDocument* AlreadyOpen = nullptr;
    bool ReadOnly = false;
    TLabelFileError Error;
};

class LabelFiles {
public:
    explicit LabelFiles(TLabelDocManager& documents);

    // Fetches path through the library (localNameOnly: only its local name,
    // the file need not exist). version as OpenLabelFile's.
    static TLabelFetch Fetch(const std::string& path, bool localNameOnly = false, int* version = nullptr);

    // Opens the file of the request into a new document.
    TLabelOpened Open(const TLabelOpenRequest& request);

    // Whether a document of localPath opens read-only when asked is not set:
    // the file carries no write permission or the user's rights do not let
    // him change it.
    static bool ReadOnlyOnDisk(const std::string& localPath);

    // Whether chosen can be written as a save target (created or opened for
    // writing; a store path must grant writing). reference is the
    // document's own file: a document writing its own file is not probed.
    // The error is message 1281 with the chosen path.
    static TLabelFileError CheckSaveTarget(const std::string& chosen, const std::string& reference,
                                           bool writingOwnFile);

    // Writes the document (its Commit: a temporary file renamed over the
    // target, so that a failure leaves the previous file as it was). The
    // error is message 6532 with the path; the document stays modified.
    static TLabelFileError Save(TDocument& doc, bool force);
    // An in-place edit running on the document's label ends, its text taken
    // as it stands (before the label is written).
    static void EndOnScreenEdit(TDocument& doc);

    // A new document of tpl; an error of the creation comes back with its
    // message number (or the message of a refused creation) and text.
    TLabelOpened New(TDocTemplate* tpl, DWORD flags = 0);

    // Replaces doc by a new document of tpl holding doc's label; the label
    // goes through the hand-over slot of the template's kind. Throws TXOwl
    // (doc keeps its label) when the new document cannot be made.
    TDocument* ReplaceDocument(TDocument& doc, TDocTemplate& tpl, bool forStock, const std::string& newPath,
                               const std::string& sourcePath);
    // Writes doc's label under newPath in the form of tpl through a
    // temporary document, doc keeping its own path and form; true when
    // written (doc is then no longer modified).
    bool WriteCopy(TDocument& doc, TDocTemplate& tpl, const std::string& newPath);

    // The rights query (replaced in tests): true with the current user's
    // access mask on the file, false when the rights cannot be read.
    using TRightsCheck = std::function<bool(const std::string& path, DWORD& rights)>;
    static void SetRightsCheck(TRightsCheck check);
    static const TRightsCheck& GetRightsCheck();

private:
    TLabelDocManager& Documents;
};

// Whether a user holding these rights on a file may change it (a right to
// write or append its data, generic write or all rights); notes in the run
// log which right does.
bool WritableByRights(DWORD rights);
