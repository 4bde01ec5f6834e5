// The open wizard shown when the designer starts without a label: it offers
// a new label, opening a label, or one of the recently used label files.
#pragma once

#include "components/lbars/CommandIds.h"
#include "platform/framework/TDialog.h"

#include <string>
#include <vector>

class TLanguageModule;

class TOpenWizard : public TDialog {
public:
    // The wizard's choices.
    static constexpr UINT ChoiceNewLabel = CM_FILENEW;
    static constexpr UINT ChoiceOpenLabel = CM_FILEOPEN;
    static constexpr UINT ChoiceRecentFile = CM_OPENCHOSENFILE;
    // Control ids: the three choice buttons and the recent-file list.
    static constexpr int IdNewLabel = 101;
    static constexpr int IdOpenLabel = 102;
    static constexpr int IdRecentFile = 103;
    static constexpr int IdRecentList = 104;
    static constexpr int ResourceId = 44;

    // owner, category ("IDSEC_OPENGENERAL") with its text id (7521), the page
    // ids (1470, 1471), page count, flags (1536), the resource (44) and the
    // language module; recent is the list of recent label files offered
    // (newest first).
    TOpenWizard(TWindow* owner, const char* category = "IDSEC_OPENGENERAL", int categoryText = 7521,
                int firstPage = 1470, int secondPage = 1471, int pageCount = 1, int flags = 1536,
                int resId = ResourceId, TLanguageModule* module = nullptr,
                std::vector<std::string> recent = std::vector<std::string>());
    ~TOpenWizard() override;

    // Runs the wizard modally: 1 (IDOK) when a choice was made, else 2
    // (IDCANCEL); OK without a recorded choice takes the file selected in
    // the recent list. Without a display the framework's execute hook
    // answers (cancel without one).
    int Execute() override;
    // The chosen command (0 when none): CM_FILENEW, CM_FILEOPEN or CM_OPENCHOSENFILE.
    UINT GetChosenCommand() const { return ChosenCommand; }
    // For CM_OPENCHOSENFILE, the chosen file.
    std::string GetChosenFile() const { return ChosenFile; }

    // Record a choice (the buttons and a double click on the list record
    // theirs and end the wizard with OK). A recent-file index outside the
    // list is ignored (false).
    void ChooseNewLabel();
    void ChooseOpenLabel();
    bool ChooseRecentFile(int index);
    const std::vector<std::string>& GetRecentFiles() const { return RecentFiles; }
    const std::string& GetCategory() const { return Category; }

protected:
    void SetupWindow() override;
    void CmNewLabel();
    void CmOpenLabel();
    void CmRecentChosen();

private:
    std::string Category;
    std::vector<std::string> RecentFiles;
    UINT ChosenCommand = 0;
    std::string ChosenFile;
    class TListBox* RecentList = nullptr;

    DECLARE_RESPONSE_TABLE(TOpenWizard);
};
