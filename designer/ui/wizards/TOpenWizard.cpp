/*
 * Lets the user start a new label, take one from a list or open another. SetupWindow builds the
 * list from the recent labels, the caller's extra paths and the sample labels, and keeps the full
 * paths in Paths in the same order as the shortened ones on screen. CanClose turns the checked
 * radio button into ChosenCommand and, for a list entry, uses its index in Paths to set
 * ChosenFile. Execute resets both before each run.
 */
#include "designer/ui/wizards/TOpenWizard.h"

#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TRegProfile.h"
#include "platform/framework/TControl.h"
#include "platform/framework/TListBox.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/folders/Folders.h"
#include "platform/util/TextUtil.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace {


// The comparison is exact, so two spellings of one path that differ in case count as two entries.
bool IsListed(const std::vector<std::string>& list, const std::string& path)
{
    return std::find(list.begin(), list.end(), path) != list.end();
}

} // namespace

// Gives a text for display only. A path over the limit keeps its drive, last folder and file name:
// C:\Work\Jobs\Tags\box.lbl becomes C:\...\Tags\box.lbl. The result can still exceed the limit
// when the folder or the name is long.
std::string ShortenLabelPath(const std::string& path)
{
    // The path is UTF-8: its length is counted in characters as shown.
    size_t characters = 0;
    // UTF-8 continuation bytes have the top bits 10 and are not counted, so a two-byte letter such
    // as C3 A9 counts as one character.
    for (unsigned char c : path)
        characters += (c & 0xC0) != 0x80 ? 1 : 0;
    if (characters <= OpenWizardPathLimit)
        return path;
    // One backslash anywhere makes it the separator for the whole path; otherwise the slash is
    // used.
    const char sep = path.find('\\') != std::string::npos ? '\\' : '/';
    const std::string drive = path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : std::string();
    const size_t nameStart = path.find_last_of(sep);
    if (nameStart == std::string::npos)
        return path;
    const std::string name = path.substr(nameStart + 1);
    const std::string folder = path.substr(0, nameStart);
    const size_t folderStart = folder.find_last_of(sep);
    const std::string last = folderStart == std::string::npos ? folder : folder.substr(folderStart + 1);
    return drive + sep + "..." + sep + last + sep + name;
}

// The samples lie beside the program's folder, not in it: /opt/app/bin/prog gives
// /opt/app/Samples/labels.
std::string SampleLabelsFolder(const std::string& programPath)
{
    std::filesystem::path folder = std::filesystem::path(programPath).parent_path();
    if (folder.has_filename() == false)
        folder = folder.parent_path();
    return (folder.parent_path() / "Samples" / "labels").string();
}

std::vector<std::string> ReadRecentLabels()
{
    std::vector<std::string> list;
    TRegProfile profile("MRU", true, false);
    // The entries are named MRU0, MRU1 and so on. Empty ones are skipped, so the list can be
    // shorter than the count, and a negative count reads none.
    const int count = profile.GetInt("Count", 4);
    // A damaged count reads no further than the list's most entries.
    for (int i = 0; i < std::clamp(count, 0, 64); ++i) {
        const std::string name = "MRU" + std::to_string(i);
        // Room for the longest path the file system takes (PATH_MAX).
        const std::string path = profile.GetStringValue(name.c_str(), "", 4096 + 1);
        if (!path.empty())
            list.push_back(path);
    }
    return list;
}

bool OpenWizardOpens(const std::string& path)
{
    return textutil::ContainsNoCase(path, ".lbl");
}

void AddSampleLabels(const std::string& folder, std::vector<std::string>& list)
{
    std::error_code error;
    std::vector<std::string> found;
    // With the error code, a folder that is missing or cannot be opened gives an empty loop
    // instead of an exception, and the list stays as it was.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::string ext = entry.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (ext == ".lbl" && entry.is_regular_file(error))
            found.push_back(entry.path().string());
    }
    // A directory is read in no fixed order, so the samples are sorted among themselves. They are
    // then appended, which leaves the entries already in the list in front and in their order.
    std::sort(found.begin(), found.end());
    for (const std::string& path : found)
        if (!IsListed(list, path))
            list.push_back(path);
}

DEFINE_RESPONSE_TABLE1(TOpenWizard, TWizzard)
    EV_CHILD_NOTIFY(TOpenWizard::IdRecentList, LBN_SELCHANGE, ListSelected),
    EV_CHILD_NOTIFY(TOpenWizard::IdRecentList, LBN_DBLCLK, ListDoubleClicked),
END_RESPONSE_TABLE;

namespace {

std::vector<tagCATEGORYDEF> OnePage(const char* category, int title)
{
    return {tagCATEGORYDEF{0, category, title, {}, 0}};
}

} // namespace

// The page and section tables hold one entry each and live only until the base constructor
// returns; pageCount is cut to 1 to match them. The unnamed parameters are not used.
TOpenWizard::TOpenWizard(TWindow* owner, const char* category, int categoryText, int firstSection, int secondSection,
                         int pageCount, int, int, TLanguageModule*, std::vector<std::string> extra)
    : TWizzard(owner, OnePage(category ? category : "IDSEC_OPENGENERAL", categoryText).data(),
               std::vector<tagV3WIZSECTION>{{firstSection, secondSection, 0}}.data(), std::min(pageCount, 1),
               nullptr, nullptr, ResourceId, nullptr),
      Category(category ? category : ""), Extra(std::move(extra))
{
    SetHelpTopic(62);
    TWindow* page = GetParent(Category.c_str());
    NewLabel = new TRadioButton(page, IdNewLabel, "New label");
    FromList = new TRadioButton(page, IdFromList, "A label from the list");
    OpenLabel = new TRadioButton(page, IdOpenLabel, "Another label...");
    List = new TListBox(page, IdRecentList);
    // These controls have no transfer record: SetupWindow sets them and CanClose reads them
    // directly.
    for (TControl* c : std::initializer_list<TControl*>{NewLabel, FromList, OpenLabel, List})
        c->DisableTransfer();
}

TOpenWizard::~TOpenWizard() = default;

void TOpenWizard::SetupWindow()
{
    TWizzard::SetupWindow();
    DisableCheckBoxes(true, true);
    std::string caption;
    LoadStringById(nullptr, 1213, caption);
    SetCaption(caption.c_str());
    // List and Paths are emptied and filled together, because a list index is used directly as an
    // index into Paths.
    List->ClearList();
    Paths.clear();
    std::vector<std::string> recent = ReadRecentLabels();
    // The order decides which duplicate stays: a recent label comes before the same path in Extra,
    // and both come before the samples.
    recent.insert(recent.end(), Extra.begin(), Extra.end());
    for (const std::string& path : recent)
        if (OpenWizardOpens(path) && !IsListed(Paths, path))
            Paths.push_back(path);
    AddSampleLabels(SampleLabelsFolder(ProgramFilePath()), Paths);
    for (const std::string& path : Paths)
        List->AddStringW(Utf8ToWide(ShortenLabelPath(path)));
    // With an empty list the list choice is disabled and a new label is preselected. Otherwise the
    // first entry is, so OK can be pressed at once.
    const bool any = !Paths.empty();
    List->EnableWindow(any);
    FromList->EnableWindow(any);
    NewLabel->SetCheck(any ? BF_UNCHECKED : BF_CHECKED);
    FromList->SetCheck(any ? BF_CHECKED : BF_UNCHECKED);
    OpenLabel->SetCheck(BF_UNCHECKED);
    if (any) {
        List->SetSelIndex(0);
        FromList->SetFocus();
    }
    ChangeProperty();
    // Repeated so that the boxes end up disabled whatever ChangeProperty did to them.
    DisableCheckBoxes(true, true);
}

int TOpenWizard::Execute()
{
    // Cleared so that a second run does not start with the choice of the one before.
    ChosenCommand = 0;
    ChosenFile.clear();
    return TWizzard::Execute() == IDOK ? IDOK : IDCANCEL;
}

void TOpenWizard::ChooseNewLabel()
{
    NewLabel->SetCheck(BF_CHECKED);
}

void TOpenWizard::ChooseOpenLabel()
{
    OpenLabel->SetCheck(BF_CHECKED);
}

bool TOpenWizard::ChooseRecentFile(int index)
{
    if (index < 0 || index >= int(Paths.size()))
        return false;
    List->SetSelIndex(index);
    // Called directly because a Windows list box sends no LBN_SELCHANGE when the selection is set
    // from code.
    ListSelected();
    return true;
}

// Picking an entry also picks the list choice. The other two buttons are cleared by hand because
// CanClose tests them first and would otherwise ignore the entry.
void TOpenWizard::ListSelected()
{
    FromList->SetCheck(BF_CHECKED);
    NewLabel->SetCheck(BF_UNCHECKED);
    OpenLabel->SetCheck(BF_UNCHECKED);
}

void TOpenWizard::ListDoubleClicked()
{
    CmOk();
}

// The base is asked first, but its answer is returned only after the choice has been stored. With
// the list chosen and no entry selected (index -1) the wizard stays open. ChosenFile gets the full
// path, not the shortened text shown in the list.
bool TOpenWizard::CanClose()
{
    const bool result = TWizzard::CanClose();
    if (NewLabel->IsChecked()) {
        ChosenCommand = ChoiceNewLabel;
    } else if (OpenLabel->IsChecked()) {
        ChosenCommand = ChoiceOpenLabel;
    } else {
        const int selected = List->GetSelIndex();
        if (selected < 0 || selected >= int(Paths.size()))
            return false;
        ChosenFile = Paths[size_t(selected)];
        ChosenCommand = ChoiceRecentFile;
    }
    return result;
}

// A checked box clears the WizardOpen bit and an unchecked one sets it; the other wizards' bits
// stay.
void TOpenWizard::SaveUsage()
{
    if (UsageCheckBox->IsChecked())
        DeskTop.WizardUsageFlags &= ~WizardOpen;
    else
        DeskTop.WizardUsageFlags |= WizardOpen;
    DeskTop.SavePreferences(false);
}
