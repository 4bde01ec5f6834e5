/*
 * Shows a start dialog and records which of three choices ended it. The command handlers record a
 * choice through the Choose methods and then call CmOk, so Execute finds ChosenCommand and
 * ChosenFile filled in when the dialog returns. The list box shows RecentFiles in the same order,
 * which lets a selection index serve directly as an index into that vector.
 */
#include "designer/wizards/TOpenWizard.h"

#include "designer/shell/services/TBarsLibrary.h"
#include "platform/framework/TControl.h"
#include "platform/framework/TListBox.h"

#include <algorithm>

namespace {

// The recent-file list of the tool-bar library, newest first (at most 9
// entries, empty texts and repeats left out).
std::vector<std::string> RecentLabelFiles()
{
    // Ten slots are asked for nine places, so one empty or repeated slot still leaves room for a
    // full list. The first occurrence of a name wins, which keeps the order of the library.
    std::vector<std::string> files;
    for (int item = 0; item < 10 && files.size() < 9; ++item) {
        char buffer[300] = {};
        if (BarsLibrary.GetMRUText(item, buffer, int(sizeof buffer)) <= 0)
            continue;
        buffer[sizeof buffer - 1] = '\0';
        std::string name(buffer);
        if (!name.empty() && std::find(files.begin(), files.end(), name) == files.end())
            files.push_back(std::move(name));
    }
    return files;
}

} // namespace

DEFINE_RESPONSE_TABLE1(TOpenWizard, TDialog)
    EV_COMMAND(TOpenWizard::IdNewLabel, CmNewLabel),
    EV_COMMAND(TOpenWizard::IdOpenLabel, CmOpenLabel),
    EV_COMMAND(TOpenWizard::IdRecentFile, CmRecentChosen),
    EV_CHILD_NOTIFY(TOpenWizard::IdRecentList, LBN_DBLCLK, CmRecentChosen),
END_RESPONSE_TABLE;

TOpenWizard::TOpenWizard(TWindow* owner, const char* category, int, int, int, int, int, int resId,
                         TLanguageModule*, std::vector<std::string> recent)
    : TDialog(owner, resId, nullptr), Category(category ? category : ""), RecentFiles(std::move(recent))
{
    // An empty list from the caller counts as none given and is replaced by the library's list.
    if (RecentFiles.empty())
        RecentFiles = RecentLabelFiles();
    new TButton(this, IdNewLabel, "New label", 0, 0, 0, 0, true);
    new TButton(this, IdOpenLabel, "Open label...");
    RecentList = new TListBox(this, IdRecentList);
    new TButton(this, IdRecentFile, "Open the chosen file");
    new TButton(this, IDCANCEL, "Cancel");
}

TOpenWizard::~TOpenWizard() = default;

void TOpenWizard::SetupWindow()
{
    TDialog::SetupWindow();
    RecentList->ClearList();
    for (const std::string& file : RecentFiles)
        RecentList->AddString(file.c_str());
    // Preselecting the first file lets a plain OK open it.
    if (!RecentFiles.empty())
        RecentList->SetSelIndex(0);
}

int TOpenWizard::Execute()
{
    // The choice is cleared first so that a second run cannot report the result of the one before.
    ChosenCommand = 0;
    ChosenFile.clear();
    const int result = TDialog::Execute();
    if (result != IDOK)
        return IDCANCEL;
    // OK without a button of its own takes the file chosen in the list.
    if (ChosenCommand == 0) {
        // With nothing selected the index is -1, ChooseRecentFile refuses it, and the OK turns
        // into a cancel.
        const int index = RecentList ? RecentList->GetSelIndex() : -1;
        if (!ChooseRecentFile(index))
            return IDCANCEL;
    }
    return IDOK;
}

void TOpenWizard::ChooseNewLabel()
{
    ChosenCommand = ChoiceNewLabel;
    ChosenFile.clear();
}

void TOpenWizard::ChooseOpenLabel()
{
    ChosenCommand = ChoiceOpenLabel;
    ChosenFile.clear();
}

bool TOpenWizard::ChooseRecentFile(int index)
{
    if (index < 0 || index >= int(RecentFiles.size()))
        return false;
    ChosenCommand = ChoiceRecentFile;
    ChosenFile = RecentFiles[size_t(index)];
    return true;
}

void TOpenWizard::CmNewLabel()
{
    ChooseNewLabel();
    CmOk();
}

void TOpenWizard::CmOpenLabel()
{
    ChooseOpenLabel();
    CmOk();
}

void TOpenWizard::CmRecentChosen()
{
    // Without a valid selection nothing is recorded and the dialog stays open.
    if (ChooseRecentFile(RecentList ? RecentList->GetSelIndex() : -1))
        CmOk();
}
