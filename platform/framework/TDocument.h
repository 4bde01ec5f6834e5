// Documents of the framework's document/view model.
//
// A document holds the data of one file (or of nothing yet, for a new
// document), its path and title, the mode it was opened with, a modified
// flag and the list of views that show it. The document manager creates it
// through a document template: constructor, SetDocPath, InitDoc, then Open
// for an existing file, then the views. Commit writes it, Revert drops the
// changes, Close ends its use of the file.
//
// Content goes through streams: InStream and OutStream hand out
// std::istream / std::ostream objects (TInStream, TOutStream) over the
// document's file or, for storage documents, over named streams. The base
// document's streams are plain files: an output stream writes a temporary
// file beside its target and renames it over the target when the stream is
// closed in a good state, so a failed write never replaces a good file.
//
// Views hear of the document through notifications (the vn codes below),
// handled in their response tables (see TView.h).
#pragma once

#include "platform/win/types/WinMessages.h"
#include "platform/win/types/WinTypes.h"

#include <fstream>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

class TDocManager;
class TDocTemplate;
class TView;
class TDocument;

// Open modes of documents and their streams. The low byte is the stream's
// access; the share bits, transacted, preserve, priority and temporary are
// the storage modes of compound files.
enum TDocOpenMode : int {
    ofParent = 0x0000,      // take the document's (or the parent's) mode
    ofRead = 0x0001,
    ofWrite = 0x0002,
    ofReadWrite = 0x0003,
    ofAtEnd = 0x0004,       // start at the end of an output stream
    ofAppend = 0x0008,      // append to an existing file
    ofNoCreate = 0x0010,    // fail when the file does not exist
    ofNoReplace = 0x0020,   // fail when the file exists
    ofBinary = 0x0080,
    ofIosMask = 0x00FF,
    shCompat = 0x0600,      // sharing as older programs did
    shNone = 0x0800,        // exclusive
    shRead = 0x0A00,        // others may read (deny write)
    shWrite = 0x0C00,       // others may write (deny read)
    shReadWrite = 0x0E00,   // others may read and write (deny none)
    shMask = 0x0E00,
    ofTransacted = 0x1000,  // changes reach the file only on commit
    ofPreserve = 0x2000,
    ofPriority = 0x4000,
    ofTemporary = 0x8000,   // the file is deleted when released
};

// Notifications that a document sends to its views (WM_OWLVIEW with the
// code as its identifier, see TView.h).
enum TViewNotify : UINT {
    vnViewOpened = 1,  // item: the view that was added
    vnViewClosed = 2,  // item: the view that is going
    vnDocOpened = 3,   // item: the open mode
    vnDocClosed = 4,   // item: the open mode
    vnCommit = 5,      // item: the force flag
    vnRevert = 6,      // item: the clear flag
    vnIsDirty = 7,     // answer true when the view holds unsaved changes
    vnIsWindow = 8,    // item: a window handle; answer true when it is the view's
};

// Text identifiers of the framework's document messages.
constexpr UINT IDS_UNTITLED = 32503;      // title of a document without a path
constexpr UINT IDS_UNABLEOPEN = 32504;    // the document could not be opened
constexpr UINT IDS_UNABLECLOSE = 32505;   // the document could not be closed
constexpr UINT IDS_UNABLESAVE = 32506;    // the document could not be written
constexpr UINT IDS_DOCCHANGED = 32508;    // save the changes?
constexpr UINT IDS_DUPLICATEDOC = 32512;  // the file is already open

// The text of a framework document message: the installed string loader's
// text, else a plain English one.
std::string LoadDocString(UINT id);

// Input stream of a document. Subclasses give it their stream buffer.
class TInStream : public std::istream {
public:
    TInStream(TDocument& doc, const char* name, int mode, std::streambuf* buffer = nullptr);
    ~TInStream() override;
    TDocument& GetDocument() const { return Doc; }
    const std::string& GetStreamName() const { return Name; }
    int GetOpenMode() const { return Mode; }

private:
    TDocument& Doc;
    std::string Name;
    int Mode;
};

// Output stream of a document. Subclasses give it their stream buffer.
class TOutStream : public std::ostream {
public:
    TOutStream(TDocument& doc, const char* name, int mode, std::streambuf* buffer = nullptr);
    ~TOutStream() override;
    TDocument& GetDocument() const { return Doc; }
    const std::string& GetStreamName() const { return Name; }
    int GetOpenMode() const { return Mode; }
    // Drops what was written when the stream can (a file stream leaves its
    // target as it was); a writer that failed calls it before deleting
    // the stream.
    virtual void Discard() {}

private:
    TDocument& Doc;
    std::string Name;
    int Mode;
};

// A document's input stream over a file.
class TFileInStream : public TInStream {
public:
    TFileInStream(TDocument& doc, const std::string& fileName, int mode);
    ~TFileInStream() override;

private:
    std::filebuf Buffer;
};

// A document's output stream over a file: bytes go to a temporary file in
// the same folder, which replaces the target when the stream is closed or
// deleted in a good state (unless discarded). With ofAppend or ofAtEnd the
// temporary file starts as a copy of the target.
class TFileOutStream : public TOutStream {
public:
    TFileOutStream(TDocument& doc, const std::string& fileName, int mode);
    ~TFileOutStream() override;
    // Puts the written file in place; false when writing or renaming failed
    // (the target is then left as it was). Closing twice does nothing more.
    bool Close();
    void Discard() override;

private:
    std::filebuf Buffer;
    std::string Target;
    std::string TempPath;
    bool Finished = false;
};

class TDocument {
public:
    // The document list of a document manager (and the child documents of a
    // document): newest first. Next(nullptr) answers the first document,
    // Next(doc) the one after doc, null at the end.
    class TList {
    public:
        TDocument* Next(const TDocument* doc) const;
        int Count() const { return int(Docs.size()); }
        bool Contains(const TDocument* doc) const;
        void Insert(TDocument* doc);  // at the front
        bool Remove(TDocument* doc);
        std::vector<TDocument*>::const_iterator begin() const { return Docs.begin(); }
        std::vector<TDocument*>::const_iterator end() const { return Docs.end(); }

    private:
        std::vector<TDocument*> Docs;
    };

    explicit TDocument(TDocument* parent = nullptr);
    // Deletes the views (their windows go with them) and child documents,
    // and leaves the document manager's list.
    virtual ~TDocument();
    TDocument(const TDocument&) = delete;
    TDocument& operator=(const TDocument&) = delete;

    // ------------------------------------------------------------ streams
    // mode ofParent takes the document's open mode; name null or empty
    // means the document's own file. Null when the mode lacks read (write)
    // access or the file cannot be opened. The caller owns the stream.
    virtual TInStream* InStream(int mode, const char* strmId = nullptr);
    virtual TOutStream* OutStream(int mode, const char* strmId = nullptr);

    // ------------------------------------------------------------ life
    // Prepares a document that was just made and given its path; false
    // refuses it.
    virtual bool InitDoc();
    // Opens the document's data (path, when given, becomes the document's
    // path first). The base notes the mode and tells the views.
    virtual bool Open(int mode, const char* path = nullptr);
    // Ends the use of the file: closes the child documents, tells the views.
    virtual bool Close();
    // Writes the document: the base commits the child documents, tells the
    // views and clears the modified flag.
    virtual bool Commit(bool force = false);
    // Drops unsaved changes: the base reverts the child documents, tells the
    // views and clears the modified flag.
    virtual bool Revert(bool clear = false);
    virtual bool IsOpen() const { return OpenFlag; }
    // Whether the document may close: its child documents agree and the
    // document manager's save prompt (FlushDoc) lets it go.
    virtual bool CanClose();

    // ------------------------------------------------------------ state
    // The document itself, a child document or a view holds unsaved changes.
    virtual bool IsDirty();
    virtual void SetDirty(bool dirty = true) { DirtyFlag = dirty; }
    int GetOpenMode() const { return OpenMode; }
    void SetOpenMode(int mode) { OpenMode = mode; }
    bool IsEmbedded() const { return Embedded; }
    void SetEmbedded(bool embedded) { Embedded = embedded; }
    // Number of the document's properties (the base has none of its own
    // to report).
    virtual int PropertyCount() { return 0; }

    // ------------------------------------------------------------ path and title
    // Null when the document has no path.
    const char* GetDocPath() const { return DocPath.empty() ? nullptr : DocPath.c_str(); }
    // Takes the path (null or empty: none) and names the document after it:
    // the file name, or the untitled text followed, in MDI mode, by the
    // manager's untitled counter.
    virtual bool SetDocPath(const char* path);
    // Where the file came from, when that is not its path (a local copy of
    // a file the user named otherwise): documents that read files beside
    // their source keep it. The document manager gives it before Open.
    virtual void SetSourcePath(const char*) {}
    // The title: a document's file name (UTF-8, as the file system has it).
    const char* GetTitle() const { return Title.c_str(); }
    // Sets the title and passes it to the views (SetDocTitle).
    virtual void SetTitle(const char* title);

    // ------------------------------------------------------------ family
    TDocument* GetParentDoc() const { return ParentDoc; }
    const TList& GetChildren() const { return ChildDocs; }
    TDocManager* GetDocManager() const { return DocManager; }
    void SetDocManager(TDocManager* manager) { DocManager = manager; }
    TDocTemplate* GetTemplate() const { return Template; }
    virtual bool SetTemplate(TDocTemplate* tpl);

    // ------------------------------------------------------------ views
    // The views in the order they were added; NextView(nullptr) is the first.
    TView* NextView(const TView* view) const;
    TView* GetViewList() const { return NextView(nullptr); }
    int GetViewCount() const { return int(Views.size()); }
    // Sends a notification to every view but exclude; false when a view's
    // handler answered false.
    bool NotifyViews(UINT event, LPARAM item = 0, TView* exclude = nullptr);
    // The first view (but exclude) whose handler answers the notification
    // with true, or null.
    TView* QueryViews(UINT event, LPARAM item = 0, TView* exclude = nullptr);

    // Shows a document message through the manager (PostDocError).
    UINT PostError(UINT sid, UINT choice = 0);

protected:
    // The path of a named stream of the base document: the document's path
    // for none, a name with a folder as it is, else the name beside the
    // document's file.
    std::string StreamPath(const char* strmId) const;

    bool DirtyFlag = false;
    bool OpenFlag = false;

private:
    friend class TView;
    friend class TDocManager;
    void AttachView(TView* view);
    void DetachView(TView* view);

    TDocument* ParentDoc = nullptr;
    TList ChildDocs;
    TDocManager* DocManager = nullptr;
    TDocTemplate* Template = nullptr;
    std::string DocPath;
    std::string Title;
    int OpenMode = 0;
    bool Embedded = false;
    bool Deleting = false;
    std::vector<TView*> Views;
};
