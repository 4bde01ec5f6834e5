/*
 * Shows the properties of a label on several pages and writes edited summary texts back to it. The
 * constructor makes the controls under their page windows; once the windows exist, SetupWindow
 * fills them from the label's settings, its file on disk and its revision history. The file data
 * is read again at each accepted page change, while the summary texts are loaded once and kept in
 * Shown. CanClose compares the controls with Shown to find what the user edited, so both must use
 * the same order of texts. The static text functions at the top take no dialog state.
 */
#include "designer/ui/view/PropertiesDialog.h"

#include "components/lgood/FileSpec.h"
#include "components/lgood/TGoodControls.h"
#include "designer/model/document/TLabel.h"
#include "designer/ui/frame/PreviewControls.h"
#include "designer/ui/frame/DialogTexts.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/variables/DelimitedField.h"
#include "platform/framework/TControl.h"
#include "platform/framework/TDocument.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/framework/TEdit.h"
#include "platform/framework/TListBox.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/locale/Locale.h"
#include "platform/win/shell/FileSecurity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

// The section names are also the keys by which the constructor looks up page windows with
// GetParent, so a name changed here has to change there too.
const tagCATEGORYDEF PropertiesDialog::Categories[PageCount] = {
    {0, "IDSEC_PROPERTIES_GENERAL", StringGeneralPage, {0, 0, 0, 0}, 0},
    {1, "IDSEC_PROPERTIES_SUMMARY", StringSummaryPage, {0, 0, 0, 0}, 0},
    {2, "IDSEC_PROPERTIES_PREVIEW", StringPreviewPage, {0, 0, 0, 0}, 0},
    {3, "IDSEC_PROPERTIES_FILEINFO", StringFileInfoPage, {0, 0, 0, 0}, 1},
};

DEFINE_RESPONSE_TABLE1(PropertiesDialog, TMultiPage)
    EV_CHILD_NOTIFY(PropertiesDialog::IdRevisions, LBN_SELCHANGE, EvRevisionSelChange),
END_RESPONSE_TABLE;

namespace {

// Runs parallel to General and to the texts in FillGeneralPage: name, type, folder, size, created,
// modified, accessed. Reordering one of the three puts values in the wrong fields.
constexpr int GeneralIds[7] = {936, 937, 938, 939, 940, 941, 942};
// Same order as Attributes, the captions in the constructor and the states in FillGeneralPage:
// read-only, hidden, archive, system.
constexpr int AttributeIds[4] = {943, 944, 945, 946};
// Entry i is the identifier under which GetInfoEdit finds Info[i].
constexpr int InfoIds[3] = {969, 970, 971};

std::string IntlText(const char* key, const char* fallback)
{
    char buffer[16] = {};
    GetIntlProfileString(key, fallback, buffer, sizeof buffer);
    return buffer;
}

// A text of the language module; empty when the module lacks it.
std::string LanguageString(UINT id)
{
    std::string text;
    // A result of zero or less counts as a missing text, which callers see as an empty string.
    return LoadStringById(nullptr, id, text) > 0 ? text : std::string();
}

SYSTEMTIME LocalSystemTime(std::time_t utc)
{
    std::tm local{};
    localtime_r(&utc, &local);
    SYSTEMTIME st;
    // SYSTEMTIME covers the years 1601 to 30827. The clamp comes before the narrowing to WORD, so
    // an extreme file time cannot wrap round to another year.
    st.wYear = WORD(std::clamp(local.tm_year + 1900, 1601, 30827));
    // tm_mon counts from 0, wMonth from 1.
    st.wMonth = WORD(local.tm_mon + 1);
    st.wDayOfWeek = WORD(local.tm_wday);
    st.wDay = WORD(local.tm_mday);
    st.wHour = WORD(local.tm_hour);
    st.wMinute = WORD(local.tm_min);
    // tm_sec may be 60 in a leap second, which SYSTEMTIME does not allow.
    st.wSecond = WORD(std::min(local.tm_sec, 59));
    return st;
}

} // namespace

// ================================================================ texts

std::string PropertiesDialog::GroupDigits(uint64_t n)
{
    const std::string separator = IntlText("sThousand", ",");
    const std::string digits = std::to_string(n);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A separator goes in front of a digit when the digits still to come, this one included,
        // are a multiple of three. For 1234567 that happens at i = 1 (six left) and i = 4 (three
        // left), giving 1,234,567. The test i > 0 keeps 123456 from starting with a separator.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += separator;
        out += digits[i];
    }
    return out;
}

std::string PropertiesDialog::ShortSizeText(uint64_t size)
{
    if (size < 1024)
        return GroupDigits(size) + " bytes";
    // Gigabytes are the largest unit, so bigger files simply get a longer, grouped whole part.
    int shift = 30;
    const char* unit = " GB";
    if (size < (uint64_t(1) << 20)) {
        shift = 10;
        unit = " KB";
    } else if (size < (uint64_t(1) << 30)) {
        shift = 20;
        unit = " MB";
    }
    const std::string decimal = IntlText("sDecimal", ".");
    const uint64_t whole = size >> shift;
    // The hundredths of the remainder alone: no product overflows.
    const uint64_t rest = size & ((uint64_t(1) << shift) - 1);
    // The hundredths are cut off, not rounded: 1536 bytes leave a rest of 512, and 51200 >> 10 is
    // 50, so the text is 1.50 KB. One byte below a megabyte gives 1,023.99 KB and does not round
    // up to 1,024.
    const unsigned hundredths = unsigned(((rest * 100) >> shift) % 100);
    char two[8];
    std::snprintf(two, sizeof two, "%02u", hundredths);
    std::string text = GroupDigits(whole) + decimal + two;
    // The decimal sign is part of the compared ending, so 2.00 becomes 2 while 1.50 keeps its zero
    // and the zeros of a whole part such as 100 stay. This has to happen before the unit is
    // appended.
    const std::string zeros = decimal + "00";
    if (text.size() >= zeros.size() && text.compare(text.size() - zeros.size(), zeros.size(), zeros) == 0)
        text.erase(text.size() - zeros.size());
    return text + unit;
}

std::string PropertiesDialog::SizeText(uint64_t size)
{
    return ShortSizeText(size) + " (" + GroupDigits(size) + " bytes)";
}

std::string PropertiesDialog::TypeText(const std::string& extensionWithoutDot)
{
    // The match is exact and expects the extension without its dot; everything else, an empty
    // extension included, gets the general text.
    return extensionWithoutDot == "lbt" ? "KavexDesigner Label (text)" : "KavexDesigner Label";
}

std::string PropertiesDialog::TimeText(std::time_t utc)
{
    const SYSTEMTIME st = LocalSystemTime(utc);
    char date[128] = {}, time[64] = {};
    // If formatting fails, the buffer is emptied, so that part of the text is blank instead of
    // holding leftovers. The comma is written in either case.
    if (!GetDateFormat(LOCALE_USER_DEFAULT, DATE_LONGDATE, &st, nullptr, date, int(sizeof date)))
        date[0] = 0;
    if (!GetTimeFormat(LOCALE_USER_DEFAULT, 0, &st, nullptr, time, int(sizeof time)))
        time[0] = 0;
    return std::string(date) + ", " + time;
}

// Gathers what it can and leaves the rest at its defaults. Name, folder and type come from the
// path alone, so they are filled even when the file cannot be opened; the attributes are asked for
// separately by path.
TLabelFileInfo PropertiesDialog::ReadFileInfo(const std::string& path)
{
    TLabelFileInfo info;
    if (path.empty())
        return info;
    FileSpec spec(path.c_str());
    info.Name = std::string(spec.Name) + spec.Ext;
    std::string folder = std::string(spec.Drive) + spec.Dir;
    // Drops the separator at the end, so /home/a/ becomes /home/a. The length test keeps the root
    // folder from becoming empty.
    if (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    info.Folder = folder;
    info.Type = TypeText(spec.Ext[0] == '.' ? std::string(spec.Ext + 1) : std::string(spec.Ext));

    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        struct stat st {};
        if (::fstat(fd, &st) == 0) {
            info.Size = SizeText(uint64_t(st.st_size));
            info.Modified = TimeText(st.st_mtime);
            info.Accessed = TimeText(st.st_atime);
#if defined(STATX_BTIME)
            struct statx sx {};
            // AT_EMPTY_PATH makes the call describe the open descriptor. Not every file system
            // records a creation time, so the returned mask is checked too; without the bit,
            // Created stays empty.
            if (::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
                info.Created = TimeText(std::time_t(sx.stx_btime.tv_sec));
#endif
        }
        ::close(fd);
    }
    const DWORD attributes = GetFileAttributes(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        // Tells attributes that are all off from attributes that could not be read.
        info.HaveAttributes = true;
        info.ReadOnly = attributes & FILE_ATTRIBUTE_READONLY;
        info.Hidden = attributes & FILE_ATTRIBUTE_HIDDEN;
        info.Archive = attributes & FILE_ATTRIBUTE_ARCHIVE;
        info.System = attributes & FILE_ATTRIBUTE_SYSTEM;
    }
    return info;
}

std::vector<TRevisionItem> PropertiesDialog::RevisionItems(const std::vector<std::string>& history)
{
    std::vector<TRevisionItem> items;
    // Walks the history backwards, so its last line becomes the first item of the list.
    for (auto line = history.rbegin(); line != history.rend(); ++line) {
        TRevisionItem item;
        const std::string number = GetDelimitedField(*line, 1, '"', ',');
        item.Text = number + "\t" + GetDelimitedField(*line, 3, '"', ',') + "\t" + GetDelimitedField(*line, 4, '"', ',');
        // This number is the item's key: RevisionDetails uses it as a position in the history
        // counted from 1, so line k must carry k in its first field. A field that is not a number
        // gives 0, which RevisionDetails answers with the question marks.
        item.Number = std::atoi(number.c_str());
        items.push_back(std::move(item));
    }
    return items;
}

std::pair<std::string, std::string> PropertiesDialog::RevisionDetails(const std::vector<std::string>& history, int n)
{
    if (n < 1 || size_t(n) > history.size())
        return {"???", std::string()};
    const std::string& line = history[size_t(n) - 1];
    const int kind = std::atoi(GetDelimitedField(line, 2, '"', ',').c_str());
    std::string text = "???";
    // Kinds 1 to 3 map to consecutive language strings after RevisionKindNameBase. Another kind,
    // or a string the language module lacks, shows as question marks; the comment is returned
    // regardless.
    if (kind >= 1 && kind <= 3) {
        text = LanguageString(RevisionKindNameBase + UINT(kind));
        if (text.empty())
            text = "???";
    }
    return {text, GetDelimitedField(line, 5, '"', ',')};
}

// ================================================================ the dialog

PropertiesDialog::PropertiesDialog(TWindow* parent, TLabel* label, const tagCATEGORYDEF* categories,
                                   int categoryCount, int secondInt, int resId, HINSTANCE module)
    : TMultiPage(parent, categories, categoryCount, secondInt, resId, module), Label(label)
{
    SetWindowText(DialogText(resId, "Title", "Properties").c_str());
    TWindow* summary = GetParent("IDSEC_PROPERTIES_SUMMARY");
    // The seven identifiers must be consecutive from IdTitle, in the order title, subject, author,
    // category, keywords, comments, revision number that SetupWindow and CanClose use.
    for (int i = 0; i < 7; ++i)
        Summary[i] = new TEdit(summary, IdTitle + i);
    TWindow* history = GetParent("IDSEC_PROPERTIES_REVHISTORY");
    Revisions = new TListBox(history, IdRevisions);
    RevisionKind = new TEdit(history, IdRevisionKind, 255);
    RevisionComment = new TEdit(history, IdRevisionComment, 1024);
    new TSeparator(history, IdRevisionSeparator);
    TWindow* fileInfo = GetParent("IDSEC_PROPERTIES_FILEINFO");
    Info[0] = new TEdit(fileInfo, IdFormatVersion, 32);
    Info[1] = new TEdit(fileInfo, IdDataVersion, 32);
    Info[2] = new TEdit(fileInfo, IdNotes, 2048);
    // Check boxes and buttons of the page that have nothing to do here:
    // kept hidden.
    const int unusedIds[3] = {IdUnusedCheck1, IdUnusedCheck2, IdUnusedCheck3};
    for (int i = 0; i < 3; ++i)
        Unused[i] = new TCheckBox(fileInfo, unusedIds[i], "");
    UnusedButtons[0] = new TButton(fileInfo, IdUnusedButton1, "");
    UnusedButtons[1] = new TButton(fileInfo, IdUnusedButton2, "");
    InfoSeparators[0] = new TSeparator(fileInfo, IdInfoSeparator1);
    InfoSeparators[1] = new TSeparator(fileInfo, IdInfoSeparator2);
    TWindow* general = GetParent("IDSEC_PROPERTIES_GENERAL");
    Icon = new TLabelIconButton(general, IdIcon);
    for (int i = 0; i < 7; ++i)
        General[i] = new TStatic(general, GeneralIds[i], "");
    const char* attributeTexts[4] = {"Read-only", "Hidden", "Archive", "System"};
    for (int i = 0; i < 4; ++i)
        Attributes[i] =
            new TCheckBox(general, AttributeIds[i], DialogText(resId, AttributeIds[i], attributeTexts[i]).c_str());
    auto* preview = new TLabelPreviewButton(GetParent("IDSEC_PROPERTIES_PREVIEW"), label, IdPreview);
    preview->Attr.W = preview->Attr.H = PreviewSize;
    Preview = preview;
}

// Finds the control by its place in the parallel identifier table; an unknown identifier gives
// null, so callers have to check.
TStatic* PropertiesDialog::GetGeneralStatic(int id) const
{
    for (int i = 0; i < 7; ++i)
        if (GeneralIds[i] == id)
            return General[i];
    return nullptr;
}

TCheckBox* PropertiesDialog::GetAttributeBox(int id) const
{
    for (int i = 0; i < 4; ++i)
        if (AttributeIds[i] == id)
            return Attributes[i];
    return nullptr;
}

TEdit* PropertiesDialog::GetInfoEdit(int id) const
{
    for (int i = 0; i < 3; ++i)
        if (InfoIds[i] == id)
            return Info[i];
    return nullptr;
}

void PropertiesDialog::SetupWindow()
{
    // The base class goes first, because the fills below need the page controls to exist.
    TMultiPage::SetupWindow();
    FillGeneralPage();
    if (Label) {
        // The summary texts are shown whole: nothing is cut on the way in,
        // and a text left alone goes back as it was.
        const TLumoContents* texts[7] = {&Label->Settings.Title,    &Label->Settings.Subject,
                                         &Label->Settings.Author,   &Label->Settings.Category,
                                         &Label->Settings.Keywords, &Label->Settings.Comments,
                                         &Label->Settings.RevisionNumber};
        for (int i = 0; i < 7; ++i) {
            // Remembers the text as loaded; CanClose treats a control that differs from it as
            // edited.
            Shown[i] = texts[i]->wide();
            Summary[i]->SetTextW(Shown[i]);
        }
        // The limits given to these controls in the constructor (32, 32 and 2048) count the
        // terminating zero, so the texts are cut to one character less.
        Info[0]->SetText(Label->Settings.SavedVersion.substr(0, 31));
        Info[1]->SetText(Label->Settings.FormatLevel.substr(0, 31));
        Info[2]->SetText(Label->Settings.ChangeNotes.substr(0, 2047));
    }
    FillRevisionList();
    ShowRevisionDetails();
    PageChanged();
}

bool PropertiesDialog::CategoryChanged(int newPage)
{
    // When the base class refuses the change, the current page stays as it is.
    if (!TMultiPage::CategoryChanged(newPage))
        return false;
    PageChanged();
    return true;
}

// Runs after the base class has switched pages, and at the end of SetupWindow. It hides the unused
// controls anew each time, so that a page switch does not leave them visible.
void PropertiesDialog::PageChanged()
{
    FillGeneralPage();
    for (TCheckBox* box : Unused)
        box->ShowWindow(SW_HIDE);
    for (TWindow* button : UnusedButtons)
        button->ShowWindow(SW_HIDE);
    InfoSeparators[1]->ShowWindow(SW_HIDE);
}

void PropertiesDialog::FillGeneralPage()
{
    // A label without a document, or a document without a path, ends up as an empty path.
    // ReadFileInfo then returns blank information, which clears the fields.
    const char* docPath = Label && Label->Document ? Label->Document->GetDocPath() : nullptr;
    const std::string path = docPath ? docPath : "";
    const TLabelFileInfo info = ReadFileInfo(path);
    const std::string* texts[7] = {&info.Name,    &info.Type,     &info.Folder,  &info.Size,
                                   &info.Created, &info.Modified, &info.Accessed};
    // Sets all seven texts as narrow strings; name and folder are then replaced by their wide
    // forms, so the loop has to come first.
    for (int i = 0; i < 7; ++i)
        General[i]->SetText(texts[i]->c_str());
    // The file's name and folder as the file system has them (UTF-8).
    General[0]->SetWindowTextW(Utf8ToWide(info.Name));
    General[2]->SetWindowTextW(Utf8ToWide(info.Folder));
    const bool states[4] = {info.ReadOnly, info.Hidden, info.Archive, info.System};
    for (int i = 0; i < 4; ++i)
        Attributes[i]->SetCheck(info.HaveAttributes && states[i] ? BF_CHECKED : BF_UNCHECKED);
}

void PropertiesDialog::FillRevisionList()
{
    Revisions->ClearList();
    if (!Label)
        return;
    for (const TRevisionItem& item : RevisionItems(Label->Settings.RevisionList)) {
        const int at = Revisions->AddString(item.Text.c_str());
        // The revision number travels with the item, so a selection is resolved without relying on
        // its row. The casts keep the sign, and ShowRevisionDetails undoes them in reverse.
        if (at >= 0)
            Revisions->SetItemData(at, uint64_t(int64_t(item.Number)));
    }
    // Selecting the first item gives ShowRevisionDetails something to show when the dialog opens.
    if (Revisions->GetCount() > 0)
        Revisions->SetSelIndex(0);
}

void PropertiesDialog::ShowRevisionDetails()
{
    const int selected = Revisions->GetSelIndex();
    // With nothing selected, as with an empty history, the detail fields are left untouched.
    if (selected < 0 || !Label)
        return;
    const int n = int(int64_t(Revisions->GetItemData(selected)));
    const auto [kind, comment] = RevisionDetails(Label->Settings.RevisionList, n);
    RevisionKind->SetText(kind);
    RevisionComment->SetText(comment);
}

void PropertiesDialog::EvRevisionSelChange()
{
    ShowRevisionDetails();
}

bool PropertiesDialog::CanClose()
{
    const bool result = TMultiPage::CanClose();
    if (!Label)
        return result;
    TLumoContents* texts[7] = {&Label->Settings.Title,    &Label->Settings.Subject,  &Label->Settings.Author,
                               &Label->Settings.Category, &Label->Settings.Keywords, &Label->Settings.Comments,
                               &Label->Settings.RevisionNumber};
    for (int i = 0; i < 7; ++i) {
        const std::u16string now = Summary[i]->GetTextW();
        // Only an edited text is replaced. An untouched one keeps its stored contents instead of
        // being rebuilt from the wide text of the control.
        if (now != Shown[i])
            *texts[i] = TLumoContents(now);
    }
    // The narrow copies of title, comments and author are taken after the loop, so they follow the
    // edits just stored.
    Label->Settings.LegacyTitle = Label->Settings.Title.narrow();
    Label->Settings.LegacyComments = Label->Settings.Comments.narrow();
    Label->Settings.LegacyAuthor = Label->Settings.Author.narrow();
    return result;
}
