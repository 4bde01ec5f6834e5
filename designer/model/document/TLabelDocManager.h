// The label model's document manager: the framework's manager over the
// designer's templates (see DocTemplates.h), the list every label, text
// label and stock document lives in, with the file service (LabelFiles)
// that opens and saves them by request. It shows no window: the File
// commands with their dialogs and message boxes are the windows' document
// manager (lumoDocManager in designer/ui/document), which calls the service;
// command files, the automation and the programs without windows use this
// one as it is. The windows it reaches (the wizards, dialogs and editors a
// label of its documents opens, the views of the document templates) are
// the ones handed to it when it is made; without them it shows nothing.
#pragma once

#include "designer/model/document/LabelFiles.h"
#include "platform/framework/TDocManager.h"

#include <string>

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

class TLabelWindows;

class TLabelDocManager : public TDocManager {
public:
    // windows: what the labels of its documents ask of the program's windows
    // (not owned; it outlives the manager), or null for a manager without
    // windows.
    explicit TLabelDocManager(int mode = dmMDI | dmMenu, TApplication* app = nullptr,
                              TLabelWindows* windows = nullptr);
    ~TLabelDocManager() override;

    // The file service over this manager's documents.
    LabelFiles& Files() { return FileService; }
    // The windows it was given (null: none).
    TLabelWindows* Windows() const { return WindowCalls; }

    // While set, documents created open read-only and never ask to save.
    void SetReadOnlyOpen(bool readOnly) { ReadOnlyOpen = readOnly; }
    bool IsReadOnlyMode() const { return ReadOnlyOpen; }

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
    // The template a label is written with under path when the dialog's
    // type was chosen: a name ending in ".lbt" (any case) the text label's,
    // ".lbl" the label file's; any other name, and a stock, keep chosen.
    static TDocTemplate* TemplateOfTypedName(TDocTemplate* chosen, const std::string& path);
    // A label document written with tpl, one of the label's two templates,
    // takes that template's form, whichever template it was opened with: a
    // text label that File > Open read through the label template is a
    // label file once saved under a ".lbl" name, and the reverse.
    static void TakeFormOfTemplate(TDocument& doc, TDocTemplate* tpl);
    // While text labels may not be written, a text label's path takes the
    // label file's extension.
    void ReplaceTextLabelExtension(TDocument& doc);

    // Document notices: the cannot-open notice of an open the file service
    // runs becomes its error value; others go to ReportDocNotice (a question
    // to AskDocQuestion).
    UINT PostDocError(TDocument& doc, UINT sid, UINT choice = 0) override;

    // The rights query of the file service (replaced in tests).
    using TRightsCheck = LabelFiles::TRightsCheck;
    static void SetRightsCheck(TRightsCheck check) { LabelFiles::SetRightsCheck(std::move(check)); }
    static const TRightsCheck& GetRightsCheck() { return LabelFiles::GetRightsCheck(); }

    // Set to skip the next cannot-open message.
    static bool SuppressNextCannotOpen;

    // Shows a failure of the file road as this manager shows notices: the
    // reason goes into the message's details, the message names the file.
    // The cannot-open message is skipped once when asked, and where the
    // label reader has said why already.
    void ShowFileError(const TLabelFileError& error);

protected:
    // A notice about a document (sid with the document's name and the
    // reason it gives): through the message route, kept as the last error
    // in a silent run.
    virtual UINT ReportDocNotice(UINT sid, const std::string& name, const std::string& reason);
    // A question about a document: without windows nobody is asked; a
    // silent run keeps it as the last error. Answers 0.
    virtual UINT AskDocQuestion(TDocument& doc, UINT sid, UINT choice);
    // Shows message number with its parameter through the message route.
    virtual int ShowFileMessage(int number, const std::string& parameter);

private:
    friend class LabelFiles;
    bool ReadOnlyOpen = false;
    TLabelWindows* WindowCalls = nullptr;
    // Set by the file service while it creates a document: the cannot-open
    // notice goes here instead of being shown.
    TLabelFileError* OpenNotice = nullptr;
    LabelFiles FileService{*this};
};

// The document's path ("" when it has none).
std::string DocPathOf(TDocument& doc);
