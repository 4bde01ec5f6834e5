// The designer's document manager: the framework's manager in MDI mode
// over the designer's templates (see DocTemplates.h). What the File
// commands do is here; their menu handlers and enablers are the windows'
// (lumoDocCommands in designer/ui/document).
//
// File names on every road are UTF-8 strings, as the file system takes
// them: from the dialogs and the command line to the document's path and
// source path; the label-file library's wide names are converted at its
// calls only.
//
// Opening (CreateAnyDoc): files are chosen in the label-file library's open
// dialog (one or many), fetched through the library, and a file that is
// already open is only reported. A document opens read-only when the user
// asks for it in the dialog, when the library answers read-only, when the
// file carries no write permission, or when the current user may not write
// it. A file goes to the recent-file list only when its document opened.
//
// Saving (Save, SaveAsStock, FlushDoc): the target is chosen in the
// library's save dialog; a document may change its kind (label, text label,
// stock) while keeping its label object; every write is the document's
// Commit, which writes a temporary file renamed over the target, so a
// failed save leaves the previous file as it was. A failed save shows
// message 6532, leaves the document modified and adds nothing to the
// recent-file list.
#pragma once

#include "designer/model/document/LabelFileLibrary.h"
#include "platform/framework/TDocManager.h"

#include <functional>
#include <string>
#include <vector>

// The message of a label that cannot be opened.
constexpr int MessageCannotOpenLabel = 180123;

// Messages of the save roads.
constexpr int MessageSaveFailed = 6532;           // answer 1: save under another name
constexpr int MessageReadOnlyText1 = 6520;        // the document is read-only ...
constexpr int MessageReadOnlyText2 = 6521;        // ... save it under another name?
constexpr int MessageReadOnlyCaption = 7557;
constexpr int MessageReadOnlySameName = 1263;     // a read-only document under its own name
constexpr int MessageModifiedToStock = 1162;      // a modified label cannot become a stock
constexpr int MessageNoTextForm = 1168;           // the label cannot be written as text
constexpr int MessageTargetNotWritable = 1281;    // the chosen target cannot be written
constexpr int MessageCopyPrefix = 9108;           // "Copy of" before a proposed name


// Template flags read by the manager beyond the framework's.
constexpr DWORD NewTemporaryDoc = 0xA0000000;  // new document, no view

// Whether a user holding these rights on a file may change it (a right to
// write or append its data, generic write or all rights); notes in the run
// log which right does.
bool WritableByRights(DWORD rights);

class lumoDocManager : public TDocManager {
public:
    explicit lumoDocManager(int mode = dmMDI | dmMenu, TApplication* app = nullptr);
    ~lumoDocManager() override;

    // While set, documents created open read-only and never ask to save.
    void SetReadOnlyOpen(bool readOnly) { ReadOnlyOpen = readOnly; }
    bool IsReadOnlyMode() const { return ReadOnlyOpen; }
    int GetSelectedFileCount() const { return SelectedFileCount; }

    // Hide the text label template from the dialogs, and show it again.
    void HideTextLabelTemplate();
    void ShowTextLabelTemplate();

    // ---- templates by name -------------------------------------------------
    // The first visible template with a filter pattern matching path.
    TDocTemplate* MatchTemplate(const char* path) override;
    // path (a store path cut at its query) has a file name and an extension matching
    // the pattern's parts before and after its last '.' (dots and blanks at
    // the end of the name aside).
    static bool MatchFilterPattern(const std::string& path, const std::string& pattern);
    // '*' ends the match successfully, '?' takes one character, letters
    // compare without case; the text may end at a '"'.
    static bool WildcardMatch(const char* text, const char* pattern);

    // ---- opening -----------------------------------------------------------
    TDocument* CreateAnyDoc(const char* path, DWORD flags = 0) override;
    // The dialogs for one or many files. The lists hold UTF-8 paths, as the
    // file system takes them. In: for an open the proposed path first (may
    // be empty), for a save the document's path and its source. Out: open
    // gives the local list and the source list (one path, or a folder then
    // the names chosen in it); save the local target and the chosen path.
    // Answers the 1-based chosen template, 0 when cancelled, plus 0xFF00
    // for a read-only open.
    int SelectDocPaths(TDocTemplate** tplList, int tplCount, std::vector<std::string>& localPaths,
                       std::vector<std::string>& sourcePaths, DWORD flags, bool save, TDocument* doc);
    int SelectDocPath(TDocTemplate** tplList, int tplCount, char* path, int bufLen, DWORD flags,
                      bool save = false, TDocument* doc = nullptr) override;
    int GetInitialTemplateIndex(TDocTemplate** tplList, int tplCount, bool save, TDocument* doc) const;
    void FillFileDialogBlock(FileDialogBlock& block, TDocTemplate** tplList, int tplCount, int proposed,
                             const std::string& initialFolder, DWORD flags, const std::string& fileName) const;

    // ---- saving and closing ------------------------------------------------
    // The save dialog; answers the template of the form to write (the
    // label's form follows the extension typed, see TemplateOfTypedName).
    TDocTemplate* SelectAnySave(TDocument& doc, bool sameDocType = true) override;
    // The template a label is written with under path when the dialog's
    // type was chosen: a name ending in ".lbt" (any case) the text label's,
    // ".lbl" the label file's; any other name, and a stock, keep chosen.
    static TDocTemplate* TemplateOfTypedName(TDocTemplate* chosen, const std::string& path);
    bool FlushDoc(TDocument& doc) override;
    void ReplaceTextLabelExtension(TDocument& doc);
    // File Save of the current document (Save As when it has no path, a
    // question first when it is read-only).
    void Save();
    // File Save As of the current document, also into another kind.
    void SaveAsStock();

    // ---- what the File commands do (their menu handlers are the windows') --
    // A new label or stock (nothing while a print job runs); a refused
    // creation closes the current document and shows the message.
    TDocument* NewLabel();
    TDocument* NewStock();
    // Closes the current document; its label window may refuse.
    void CloseCurrent();
    // Whether New, Save and Save As may run now.
    bool CanMakeNew();
    bool CanSave();
    bool CanSaveAs();

    // Document notices: the cannot-open message (suppressed once when asked)
    // as message 180123 with the name; others through the message route;
    // questions through a message box captioned "KavexDesigner - title". In
    // silent mode the first message is kept as the last error.
    UINT PostDocError(TDocument& doc, UINT sid, UINT choice = 0) override;

    // ---- hooks of the application ------------------------------------------
    // The library's dialogs (replaced in tests): answers 0 when chosen.
    using TLabelDialog = std::function<int(FileDialogBlock& block, bool save)>;
    static void SetLabelDialog(TLabelDialog dialog);
    // Where opened and saved files go (the application's recent-file list).
    std::function<void(const char* path)> AddRecentFile;
    // The MDI client cascades its children before each file of a selection.
    std::function<void()> CascadeChildren;
    // The rights query (replaced in tests): true with the current user's
    // access mask on the file, false when the rights cannot be read.
    using TRightsCheck = std::function<bool(const std::string& path, DWORD& rights)>;
    static void SetRightsCheck(TRightsCheck check);
    // The rights query set with SetRightsCheck (empty when none is set).
    static const TRightsCheck& GetRightsCheck();

    // Set to skip the next cannot-open message.
    static bool SuppressNextCannotOpen;

private:
    void RememberRecent(TDocument& doc);
    // Replaces doc by a new document of tpl holding doc's label (kept); the
    // label goes through the hand-over slot of the template's kind.
    TDocument* ReplaceDocument(TDocument& doc, TDocTemplate& tpl, bool forStock, const std::string& newPath,
                               const std::string& sourcePath);
    bool WriteCopy(TDocument& doc, TDocTemplate& tpl, const std::string& oldPath);
    bool ReadOnlyByRights(const std::string& path);

    bool ReadOnlyOpen = false;
    int SelectedFileCount = 0;
};

