// The designer's document manager as the user meets it: the File commands'
// operations with their dialogs, questions and messages over the label
// model's document manager (TLabelDocManager). Opening and saving go to the
// model's file service (LabelFiles) by request; what it reports is shown
// here. The menu handlers and enablers are lumoDocCommands.
//
// File names on every road are UTF-8 strings, as the file system takes
// them: from the dialogs (LabelFileDialogs) and the command line to the
// document's path and source path.
//
// Opening (CreateAnyDoc): files are chosen in the label-file library's open
// dialog (one or many), and a file that is already open is only reported.
// A document opens read-only when the user asks for it in the dialog, when
// the library answers read-only, when the file carries no write permission,
// or when the current user may not write it. A file goes to the recent-file
// list only when its document opened.
//
// Saving (Save, SaveAsStock, FlushDoc): the target is chosen in the
// library's save dialog; a document may change its kind (label, text label,
// stock) while keeping its label object; every write is the document's
// Commit, which writes a temporary file renamed over the target, so a
// failed save leaves the previous file as it was. A failed save shows
// message 6532, leaves the document modified and adds nothing to the
// recent-file list.
#pragma once

#include "designer/model/document/TLabelDocManager.h"
#include "designer/ui/document/LabelFileDialogs.h"

#include <functional>
#include <string>
#include <vector>

class lumoDocManager : public TLabelDocManager {
public:
    explicit lumoDocManager(int mode = dmMDI | dmMenu, TApplication* app = nullptr);
    ~lumoDocManager() override;

    int GetSelectedFileCount() const { return SelectedFileCount; }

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
    // What the dialog shows for these templates, the one proposed first,
    // the folder it starts in and the name proposed.
    TLabelDialogRequest DialogRequest(TDocTemplate** tplList, int tplCount, int proposed,
                                      const std::string& initialFolder, DWORD flags,
                                      const std::string& fileName) const;

    // ---- saving and closing ------------------------------------------------
    // The save dialog; answers the template of the form to write (the
    // label's form follows the extension typed, see TemplateOfTypedName).
    TDocTemplate* SelectAnySave(TDocument& doc, bool sameDocType = true) override;
    bool FlushDoc(TDocument& doc) override;
    // File Save of the current document (Save As when it has no path, a
    // question first when it is read-only).
    void Save();
    // File Save As of the current document, also into another kind.
    void SaveAsStock();

    // ---- what the File commands do (their menu handlers are lumoDocCommands)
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

    // ---- hooks of the application ------------------------------------------
    // The library's dialogs (replaced in tests): answers 0 when chosen.
    using TLabelDialog = ::TLabelDialog;
    static void SetLabelDialog(TLabelDialog dialog) { ::SetLabelDialog(std::move(dialog)); }
    // Where opened and saved files go (the application's recent-file list).
    std::function<void(const char* path)> AddRecentFile;
    // The MDI client cascades its children before each file of a selection.
    std::function<void()> CascadeChildren;

protected:
    // Questions about a document: a box captioned "KavexDesigner - title";
    // in silent mode the first is kept as the last error.
    UINT AskDocQuestion(TDocument& doc, UINT sid, UINT choice) override;
    // Messages through the message route; a message server that cannot be
    // reached falls back to a plain box so that the user still learns of it.
    int ShowFileMessage(int number, const std::string& parameter) override;

private:
    // The save dialog proposing the name given; the document takes the
    // chosen path (SelectAnySave proposes the document's own).
    TDocTemplate* SelectSaveTarget(TDocument& doc, bool sameDocType, const std::string& proposed);
    // The name a save of the document proposes: its own, a text label's
    // with the label file's extension while text labels may not be
    // written, and for a read-only document a copy's name.
    std::string ProposedSaveName(const TDocument& doc, const char* copySeparator) const;
    // Save As with the name the dialog proposes (empty: ProposedSaveName).
    void SaveAsProposing(std::string proposal);
    void RememberRecent(TDocument& doc);
    // Shows a failure of the file service and says whether there was one.
    bool Failed(const TLabelFileError& error);

    int SelectedFileCount = 0;
};
