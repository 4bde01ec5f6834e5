// The document manager: the open documents (newest first), the document
// templates, and the File commands (New, Open, Save, Save As, Revert,
// Close, new view).
//
// Creating a document (CreateDoc): the template makes the document, which
// gets the manager, its template and its path (a new document gets no path
// and the next untitled number); the manager lists it, InitDoc prepares it,
// Open reads an existing file (a new document is opened only when its
// template says dtAutoOpen); the application hears of the document
// (WM_OWLDOCUMENT dnCreate) and, unless dtNoAutoView is asked for, of its
// new view (WM_OWLVIEW dnCreate), whose handler usually puts the view into
// an MDI child frame. A refused InitDoc or Open reports IDS_UNABLEOPEN and
// leaves nothing behind.
//
// Files are chosen in the common file dialog (TOpenSaveDialog), or in the
// function installed with SetFileDialog in its place.
//
// Commands reach the manager from the application: the application's table
// look-up asks FindForApplication after its own entries, which answers an
// entry that passes the command (or enabler) on to the manager of that
// application.
//
// The manager itself shows no window: what it asks of the windows (the
// application, its main window, the focused view, the file dialog) goes
// through TDocManagerWindows, which the platform's windows part puts in
// place when a program that has an application starts. A program without
// them keeps its documents all the same.
#pragma once

#include "platform/framework/ResponseTable.h"
#include "platform/framework/TDocTemplate.h"
#include "platform/framework/TDocument.h"

#include <functional>
#include <string>
#include <vector>

class TApplication;
class TView;

// The File commands the manager answers.
constexpr UINT CM_FILENEW = 24331;
constexpr UINT CM_FILEOPEN = 24332;
constexpr UINT CM_FILESAVE = 24333;
constexpr UINT CM_FILESAVEAS = 24334;
constexpr UINT CM_FILEREVERT = 24335;
constexpr UINT CM_FILECLOSE = 24339;
constexpr UINT CM_VIEWCREATE = 24341;

// Modes of the manager.
enum TDocManagerMode : int {
    dmSDI = 0x0001,         // single-document titles (no untitled number)
    dmMDI = 0x0002,         // several documents in MDI children
    dmMenu = 0x0004,        // the manager's commands are on the menu
    dmSaveEnable = 0x0010,  // Save stays enabled for documents without changes
    dmNoRevert = 0x0020,    // no Revert command
};

// What the file dialog is asked, and what it answers.
struct TDocFileDialogRequest {
    bool Save = false;
    HWND Owner = nullptr;
    // "description|patterns|" for each template offered.
    std::string Filter;
    int FilterIndex = 0;       // 1-based; in: proposed (0 none), out: chosen
    std::string InitialDir;
    std::string DefaultExt;    // without the dot
    DWORD Flags = 0;           // dialog flags of the templates (dtReadOnly ...)
    std::string Path;          // in: proposed file, out: chosen file
    bool ReadOnly = false;     // out: the read-only box was ticked
};
// Answers true when a file was chosen.
using TDocFileDialog = std::function<bool(TDocFileDialogRequest& request)>;

class TDocManager;

// What the document manager asks of the windows. Without an answer the
// manager works on its documents alone: no application hears of documents
// and views, no document is current, no file dialog is shown (documents are
// opened and saved by their paths), and its message boxes have no owner and
// only the document's title as caption.
struct TDocManagerWindows {
    // The application object (the manager's when none is given).
    std::function<TApplication*()> Application;
    // The application's name, for the captions of document messages.
    std::function<std::string(TApplication* app)> ApplicationName;
    // The handle of the window that owns the manager's dialogs and boxes.
    std::function<HWND(TApplication* app)> DialogOwner;
    // Hands msg (WM_OWLVIEW or WM_OWLDOCUMENT) with id and the view or
    // document to the application's table, else its main window's; answers
    // whether a handler took it.
    std::function<bool(TApplication* app, UINT msg, UINT id, LPARAM item)> PostEvent;
    // The document of the focused view, else of the view in the active MDI
    // child, else null.
    std::function<TDocument*(TDocManager& manager)> CurrentDoc;
    // The common file dialog, owned by the application's main window.
    std::function<bool(TDocFileDialogRequest& request, TApplication* app)> FileDialog;
};
void SetDocManagerWindows(TDocManagerWindows windows);
// Puts the windows part's answers in place (the applications of the
// platform's windows part call it when they are made). (The windows part.)
void InstallDocManagerWindows();

class TDocManager : public TEventHandler {
public:
    // mode: TDocManagerMode flags. app: the application whose commands and
    // notifications the manager takes (null: the application object).
    explicit TDocManager(int mode, TApplication* app = nullptr);
    // Deletes the documents that are still open (templates are not owned).
    ~TDocManager() override;
    TDocManager(const TDocManager&) = delete;
    TDocManager& operator=(const TDocManager&) = delete;

    int GetModeFlags() const { return Mode; }
    bool IsFlagSet(int flag) const { return (Mode & flag) != 0; }
    TApplication* GetApplication() const { return App; }

    // ------------------------------------------------------------ templates
    // Templates are listed in the order attached; the caller keeps them.
    void AttachTemplate(TDocTemplate& tpl);
    void DetachTemplate(TDocTemplate& tpl);
    const std::vector<TDocTemplate*>& GetTemplates() const { return Templates; }
    // The template after tpl (the first for null), or null.
    TDocTemplate* GetNextTemplate(const TDocTemplate* tpl) const;
    // The templates offered for new or opened documents: the visible ones.
    int GetNewTemplates(std::vector<TDocTemplate*>& list, bool newDoc) const;
    // The visible templates doc may be saved as; with sameDocType only those
    // that make documents of doc's class.
    int GetSaveTemplates(std::vector<TDocTemplate*>& list, TDocument& doc, bool sameDocType) const;
    // The file dialog's filter text of templates: "description|filter|" each.
    static std::string GetTemplateDescription(const std::vector<TDocTemplate*>& list);
    // The first visible template whose filter matches the file name of path.
    virtual TDocTemplate* MatchTemplate(const char* path);

    // ------------------------------------------------------------ documents
    TDocument::TList& GetDocList() { return DocList; }
    // The document of the focused view, else of the view in the active MDI
    // child, else null.
    virtual TDocument* GetCurrentDoc();
    // The open document whose path equals path, or null.
    TDocument* FindDocument(const char* path);
    // The number of the last untitled document (0 before the first).
    int GetUntitledIndex() const { return UntitledIndex; }

    // A document from a template chosen by the user: with dtNewDoc from the
    // first visible template, else through the open dialog (path, when
    // given, is proposed). Null when cancelled or refused.
    virtual TDocument* CreateAnyDoc(const char* path, DWORD flags = 0);
    // A document of tpl (see the head of this file). path: the file to open
    // (ignored with dtNewDoc; without one the open dialog asks for it).
    // flags: 0 opens the file with a view; dtNoAutoView makes no view;
    // dtNewDoc makes a new, empty document. source (may be null): where the
    // file came from when that is not path itself (the name the user gave
    // for a local copy); the document has it before it reads the file.
    virtual TDocument* CreateDoc(TDocTemplate* tpl, const char* path, TDocument* parent = nullptr,
                                 DWORD flags = 0, const char* source = nullptr);
    // A further view of doc from tpl (null: the document's template); the
    // application hears of it.
    virtual TView* CreateView(TDocument& doc, TDocTemplate* tpl = nullptr);
    virtual TView* CreateAnyView(TDocument& doc, DWORD flags = 0);
    // Closes doc (Close), shuts the frames of its window views and deletes
    // it; false when Close refused. No question is asked.
    bool CloseDoc(TDocument& doc);

    // ------------------------------------------------------------ choosing files
    // Runs the file dialog over tplList; the chosen file goes to path
    // (bufLen bytes with the terminating zero). Answers the 1-based number
    // of the chosen template, 0 when cancelled. In save mode doc's path is
    // proposed.
    virtual int SelectDocPath(TDocTemplate** tplList, int tplCount, char* path, int bufLen, DWORD flags,
                              bool save = false, TDocument* doc = nullptr);
    // Save As: asks for a path among the save templates, gives it to doc
    // (SetDocPath) and answers the chosen template; null when cancelled, or
    // when another open document has that path (reported).
    virtual TDocTemplate* SelectAnySave(TDocument& doc, bool sameDocType = true);
    // The save prompt before doc closes: while it holds changes, asks
    // Yes (save; Save As when it has no path), No (revert) or Cancel.
    // Answers whether it may close.
    virtual bool FlushDoc(TDocument& doc);
    // Shows a document message: the text of sid, captioned with the
    // application's name and the document's title. Answers the button.
    virtual UINT PostDocError(TDocument& doc, UINT sid, UINT choice = 0);

    // Replaces the file dialog (null: the common file dialog again).
    static void SetFileDialog(TDocFileDialog dialog);

    // ------------------------------------------------------------ notifications
    // Tells the application (else its main window) of a view or document;
    // answers whether a handler took it.
    bool PostEvent(UINT id, TView& view);
    bool PostEvent(UINT id, TDocument& doc);

    // ------------------------------------------------------------ commands
    virtual void CmFileNew();
    virtual void CmFileOpen();
    virtual void CmFileSave();
    virtual void CmFileSaveAs();
    virtual void CmFileRevert();
    virtual void CmFileClose();
    virtual void CmViewCreate();
    virtual void CeFileNew(TCommandEnabler& ce);
    virtual void CeFileOpen(TCommandEnabler& ce);
    virtual void CeFileSave(TCommandEnabler& ce);
    virtual void CeFileSaveAs(TCommandEnabler& ce);
    virtual void CeFileRevert(TCommandEnabler& ce);
    virtual void CeFileClose(TCommandEnabler& ce);
    virtual void CeViewCreate(TCommandEnabler& ce);

    // The manager of an application (the first one made for it that still
    // exists), or null.
    static TDocManager* ForApplication(const TApplication* app);
    // For the application's table look-up: an entry that hands (msg, id) on
    // to the application's manager when the manager's table answers it.
    // (The windows part.)
    static const TResponseTableEntry* FindForApplication(const TApplication* app, UINT msg, UINT id,
                                                         UINT notifyCode = 0);

private:
    friend class TView;
    friend class TDocument;
    // A view left its document: the application hears of it, and a document
    // of a dtAutoDelete template without views is closed and deleted.
    void ViewGone(TView& view, TDocument& doc);
    void DocumentGone(TDocument& doc);
    HWND DialogOwner() const;

    int Mode;
    TApplication* App;
    std::vector<TDocTemplate*> Templates;
    TDocument::TList DocList;
    int UntitledIndex = 0;

    DECLARE_RESPONSE_TABLE(TDocManager);
};
