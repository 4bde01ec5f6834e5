// The open wizard shown when the designer starts without a label: a new
// label, a label through the open dialog, or one of the recently used
// labels (registry section "MRU") or of the sample labels that come with
// the program. Only label files are listed, the files a choice opens.
#pragma once

#include "components/lgood/TWizzard.h"
#include "components/lbars/CommandIds.h"

#include <string>
#include <vector>

class TLanguageModule;
class TListBox;
class TRadioButton;

// The longest path the list shows in full.
constexpr size_t OpenWizardPathLimit = 40;
// A path as the list shows it: in full up to 40 characters, else its drive,
// "\...", its last folder and its file name ("C:\...\labels\a.lbl"; a native
// path keeps its own separator: "/.../labels/a.lbl").
std::string ShortenLabelPath(const std::string& path);
// The sample labels' folder of a program at programPath: the folder above
// the program's, then "Samples/labels".
std::string SampleLabelsFolder(const std::string& programPath);
// The recently used labels of registry section "MRU": "Count" (default 4)
// values "MRU0" ... of at most 260 characters, the empty ones left out.
std::vector<std::string> ReadRecentLabels();
// Whether the wizard opens path when it is chosen: a label file, its name
// holding ".lbl" in any letter case. The list offers only such paths: a
// stock or a text label among the recent files is not listed.
bool OpenWizardOpens(const std::string& path);
// Appends the "*.lbl" files of folder (by name) that list does not hold yet.
void AddSampleLabels(const std::string& folder, std::vector<std::string>& list);

class TOpenWizard : public TWizzard {
public:
    static constexpr UINT ChoiceNewLabel = CM_FILENEW;
    static constexpr UINT ChoiceOpenLabel = CM_FILEOPEN;
    static constexpr UINT ChoiceRecentFile = CM_OPENCHOSENFILE;
    static constexpr int IdNewLabel = 201;
    static constexpr int IdFromList = 202;
    static constexpr int IdRecentList = 203;
    static constexpr int IdOpenLabel = 204;
    static constexpr int ResourceId = 44;
    // The category's title string, the two section strings and the picture.
    static constexpr int CategoryTitleString = 7521;
    static constexpr int FirstSectionString = 1470;
    static constexpr int SecondSectionString = 1471;
    static constexpr int PictureNumber = 1536;

    // owner, category ("IDSEC_OPENGENERAL") with its title string, the
    // section strings, page count, picture number, the resource and the
    // language module. extra are further labels the caller offers after
    // those of the "MRU" section (repeats left out).
    TOpenWizard(TWindow* owner, const char* category = "IDSEC_OPENGENERAL", int categoryText = CategoryTitleString,
                int firstSection = FirstSectionString, int secondSection = SecondSectionString, int pageCount = 1,
                int picture = PictureNumber,
                int resId = ResourceId, TLanguageModule* module = nullptr,
                std::vector<std::string> extra = std::vector<std::string>());
    ~TOpenWizard() override;

    // 1 (IDOK) when finished, else 2 (IDCANCEL).
    int Execute() override;
    // The chosen command (0 when none): CM_FILENEW, CM_FILEOPEN or
    // CM_OPENCHOSENFILE; for the last the chosen path.
    UINT GetChosenCommand() const { return ChosenCommand; }
    std::string GetChosenFile() const { return ChosenFile; }

    // Set the radios and the list as a user would.
    void ChooseNewLabel();
    void ChooseOpenLabel();
    // Selects entry index of the list (false for an index outside it).
    bool ChooseRecentFile(int index);
    // The full paths of the list, in list order.
    const std::vector<std::string>& GetRecentFiles() const { return Paths; }
    const std::string& GetCategory() const { return Category; }

    bool CanClose() override;
    void SaveUsage() override;
    bool CanGoNext() override { return false; }
    bool CanGoBack() override { return CurrentPage != 0; }
    void ListSelected();
    void ListDoubleClicked();

protected:
    void SetupWindow() override;

private:
    std::string Category;
    std::vector<tagCATEGORYDEF> PageDef;
    std::vector<tagV3WIZSECTION> SectionDef;
    std::vector<std::string> Extra;
    std::vector<std::string> Paths;
    UINT ChosenCommand = 0;
    std::string ChosenFile;
    TRadioButton* NewLabel;
    TRadioButton* FromList;
    TRadioButton* OpenLabel;
    TListBox* List;

    DECLARE_RESPONSE_TABLE(TOpenWizard);
};
