// The properties of the label in the active label window: the label file's
// general information (name, type, folder, size, times, attributes), the
// summary texts saved with the label, its revision history, the label
// format's version texts and a preview. Only the summary texts can be
// changed; OK writes them into the label (the caller marks the document
// modified so that they are saved).
#pragma once

#include "components/lgood/TMultiPage.h"

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

class TCheckBox;
class TEdit;
class TLabel;
class TListBox;
class TStatic;
class TWindow;

// The general page's texts of a label file.
struct TLabelFileInfo {
    std::string Name;    // name with extension
    std::string Type;    // "KavexDesigner Label" or "... (text)"
    std::string Folder;  // drive and folder without the trailing separator
    std::string Size;    // "1.50 KB (1,536 bytes)"; empty when unreadable
    std::string Created; // empty when the file system keeps no creation time
    std::string Modified;
    std::string Accessed;
    // Attributes, when they could be read: read-only, hidden, archive, system.
    bool HaveAttributes = false;
    bool ReadOnly = false, Hidden = false, Archive = false, System = false;
};

// One entry of the revision list as shown: its text (number, tab, third
// field, tab, fourth field) and its number.
struct TRevisionItem {
    std::string Text;
    int Number = 0;
};

class PropertiesDialog : public TMultiPage {
public:
    static constexpr int ResourceId = 97;
    static constexpr int PageCount = 4;
    // The preview button's width and height in pixels.
    static constexpr int PreviewSize = 160;
    // The four pages the dialog is made with.
    static const tagCATEGORYDEF Categories[PageCount];

    enum : int {
        IdIcon = 935, IdName = 936, IdType = 937, IdFolder = 938, IdSize = 939, IdCreated = 940,
        IdModified = 941, IdAccessed = 942, IdReadOnly = 943, IdHidden = 944, IdArchive = 945, IdSystem = 946,
        IdTitle = 947, IdSubject = 948, IdAuthor = 949, IdCategory = 950, IdKeywords = 951, IdComments = 952,
        IdRevisionNumber = 953, IdRevisions = 954, IdRevisionKind = 955, IdRevisionComment = 956,
        IdRevisionSeparator = 957, IdPreview = 958, IdFormatVersion = 969, IdDataVersion = 970, IdNotes = 971,
        // Controls of the file information page that have nothing to do
        // here (kept hidden) and its two separators.
        IdUnusedCheck1 = 239, IdUnusedCheck2 = 836, IdUnusedCheck3 = 1637, IdUnusedButton1 = 837,
        IdUnusedButton2 = 1638, IdInfoSeparator1 = 972, IdInfoSeparator2 = 983,
    };
    // The page titles (strings of the language module).
    static constexpr int StringGeneralPage = 9126;
    static constexpr int StringSummaryPage = 9127;
    static constexpr int StringPreviewPage = 9129;
    static constexpr int StringFileInfoPage = 9130;
    // The names of the revision kinds 1 to 3 are the strings
    // RevisionKindNameBase + kind.
    static constexpr UINT RevisionKindNameBase = 9078;

    PropertiesDialog(TWindow* parent, TLabel* label, const tagCATEGORYDEF* categories = Categories,
                     int categoryCount = PageCount, int secondInt = 1, int resId = ResourceId,
                     HINSTANCE module = nullptr);

    bool CanClose() override;

    TEdit* GetSummaryEdit(int index) const { return Summary[index]; }
    TStatic* GetGeneralStatic(int id) const;
    TCheckBox* GetAttributeBox(int id) const;
    TListBox* GetRevisionList() const { return Revisions; }
    TEdit* GetRevisionKind() const { return RevisionKind; }
    TEdit* GetRevisionComment() const { return RevisionComment; }
    TEdit* GetInfoEdit(int id) const;
    TWindow* GetPreview() const { return Preview; }
    TWindow* GetIcon() const { return Icon; }

    // ---- the texts on their own
    // The decimal digits of n with the locale's thousands separator after
    // every third digit from the right.
    static std::string GroupDigits(uint64_t n);
    // "500 bytes", "1.50 KB", "2 KB", "3.10 MB", "1 GB" in the locale's forms.
    static std::string ShortSizeText(uint64_t size);
    // The size static's text: "<short> (<grouped> bytes)".
    static std::string SizeText(uint64_t size);
    // The type text of a label file by its extension ("lbt": text label).
    static std::string TypeText(const std::string& extensionWithoutDot);
    // A time of the file (UTC seconds) in local time as the user locale's
    // long date, ", " and its time.
    static std::string TimeText(std::time_t utc);
    // The general page of a file path (empty texts without a path).
    static TLabelFileInfo ReadFileInfo(const std::string& path);
    // The revision list's entries, newest first.
    static std::vector<TRevisionItem> RevisionItems(const std::vector<std::string>& history);
    // The kind text and the comment of the history entry numbered n
    // (counted from 1): "???" and an empty comment for a number outside
    // the history.
    static std::pair<std::string, std::string> RevisionDetails(const std::vector<std::string>& history, int n);

protected:
    void SetupWindow() override;
    bool CategoryChanged(int newPage) override;

private:
    void FillGeneralPage();
    void FillRevisionList();
    void ShowRevisionDetails();
    void PageChanged();
    void EvRevisionSelChange();

    TLabel* Label;
    TWindow* Icon = nullptr;
    TStatic* General[7] = {};
    TCheckBox* Attributes[4] = {};
    TEdit* Summary[7] = {};
    // The summary texts as they were shown: an edit whose text is still the
    // same leaves the label's text as it was.
    std::u16string Shown[7];
    TListBox* Revisions = nullptr;
    TEdit* RevisionKind = nullptr;
    TEdit* RevisionComment = nullptr;
    TEdit* Info[3] = {};
    TCheckBox* Unused[3] = {};
    TWindow* UnusedButtons[2] = {};
    TWindow* InfoSeparators[2] = {};
    TWindow* Preview = nullptr;

    DECLARE_RESPONSE_TABLE(PropertiesDialog);
};
