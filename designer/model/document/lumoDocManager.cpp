/*
 * Runs the document commands of a label designer: choosing, opening, creating and saving files,
 * and settling unsaved changes on close. An open goes from CreateAnyDoc through SelectDocPaths,
 * which returns parallel lists of local and source paths, to CreateDoc for the chosen files. A
 * save under another name goes through SelectAnySave, which puts the new path on the document
 * before anything is written, so its callers keep the old path and restore it when they give up.
 * When another document object must take over, the label itself is handed across through
 * PendingLabel or PendingStock. ReadOnlyOpen and SelectedFileCount carry state between the steps
 * of one open.
 */
#include "designer/model/document/lumoDocManager.h"

#include "designer/model/document/LabelFileLibrary.h"
#include "designer/model/document/LabelStream.h"

#include "designer/model/document/DocTemplates.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TOnScreenEditLink.h"
#include "designer/model/document/TStockDocument.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/objects/TGraphics.h"
#include "designer/model/objects/TObject.h"
#include "designer/model/services/ApplicationState.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/ProgramFlags.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TNTSecurity.h"
#include "platform/framework/FileStamps.h"
#include "platform/framework/TCommandEnabler.h"
#include "platform/framework/TView.h"
#include "platform/framework/TWindow.h"
#include "platform/framework/TXOwl.h"
#include "platform/util/TextUtil.h"
#include "platform/win/automation/Automation.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/files/AtomicFile.h"
#include "platform/win/folders/Folders.h"
#include "platform/win/shell/MessageBox.h"

#include <QString>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <memory>

// A one-shot switch: the next IDS_UNABLEOPEN reaching PostDocError is swallowed without a message
// and clears it. Other messages pass through and leave it set.
bool lumoDocManager::SuppressNextCannotOpen = false;

namespace {

// Joined to the button choice of the question box in PostDocError. It lies above the low four
// bits, which hold the button set, so it does not change which buttons appear.
constexpr UINT MsgQuestionIcon = 0x20;

// The static inside the function is built at its first use, so a dialog can be installed from
// another file's start-up code whatever the order of initialisation. While it is empty,
// SelectDocPaths shows the standard label dialogs.
lumoDocManager::TLabelDialog& LabelDialog()
{
    static lumoDocManager::TLabelDialog dialog;
    return dialog;
}

// Held like the dialog above. While it is empty, ReadOnlyByRights asks TNTSecurity instead.
lumoDocManager::TRightsCheck& RightsCheck()
{
    static lumoDocManager::TRightsCheck check;
    return check;
}

// Paths are kept as UTF-8 here and turned into UTF-16 for the dialogs and the label library. Bytes
// that are not valid UTF-8 become replacement characters, so such a name does not survive the way
// there and back.
std::u16string Wide(const std::string& s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size())).toStdU16String();
}

std::string Narrow(const std::u16string& s)
{
    return QString::fromStdU16String(s).toStdString();
}

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// The folder of a path with its closing separator ("" when none); a store
// path is cut at its query first (a local name keeps its "?").
std::string FolderOf(const std::string& path)
{
    const std::string plain = WithoutStoreQuery(path);
    size_t pos = plain.find_last_of("/\\");
    // The closing separator is kept so that folder and name can simply be joined again:
    // "/labels/box.lbl" gives "/labels/" here and "box.lbl" from FileNameOf.
    return pos == std::string::npos ? std::string() : plain.substr(0, pos + 1);
}

// The file name with its extension.
std::string FileNameOf(const std::string& path)
{
    const std::string plain = WithoutStoreQuery(path);
    size_t pos = plain.find_last_of("/\\");
    return pos == std::string::npos ? plain : plain.substr(pos + 1);
}

// folder + separator + name; the separator is '/' (the local separator of
// this system, and the one of store paths) unless the folder ends with one.
std::string JoinPath(const std::string& folder, const std::string& name)
{
    // Without this an empty folder would give "/name", which points to the root instead of a
    // relative name.
    if (folder.empty())
        return name;
    return IsSeparator(folder.back()) ? folder + name : folder + "/" + name;
}

// The NUL-ended strings of a list, up to the first empty one.
std::vector<std::u16string> SplitList(const char16_t* list, size_t size)
{
    // A list holding "/labels", "a.lbl", "b.lbl" and an empty string gives three entries. A list
    // that starts with NUL gives none, which SelectDocPaths takes as nothing chosen. The size also
    // bounds the scan, so a list without its closing NUL ends with the buffer.
    std::vector<std::u16string> strings;
    size_t pos = 0;
    while (pos < size && list[pos] != 0) {
        size_t end = pos;
        while (end < size && list[end] != 0)
            ++end;
        strings.emplace_back(list + pos, end - pos);
        pos = end + 1;
    }
    return strings;
}


// Text that does not fit is cut and still ended: a capacity of 4 turns "label" into "lab" and the
// NUL. The capacity must be at least 1, because subtracting from 0 would wrap to a huge count; the
// callers pass the size of a fixed array.
void CopyText(char16_t* out, size_t capacity, const std::u16string& text)
{
    const size_t n = std::min(text.size(), capacity - 1);
    std::copy(text.begin(), text.begin() + std::ptrdiff_t(n), out);
    out[n] = 0;
}

std::string LoadText(UINT id)
{
    std::string text;
    LoadStringById(CurrentLanguageModule, id, text);
    return text;
}

// Shows a message with a parameter (UTF-8: it names files as typed); a
// message server that cannot be reached falls back to a plain box so that
// the user still learns of it.
int ShowMessage(int number, const std::string& parameter)
{
    int32_t answer = MSG_ANSWER_NONE;
    try {
        ShowMessageById(nullptr, number, &answer, TLumoContents(Utf8ToWide(parameter)));
    } catch (const TXAuto&) {
        // The details gathered for this message are dropped, because the plain box does not show
        // them and they would still be held when the next message comes.
        ExtLumoError().Clear();
        std::u16string text;
        LoadStringById(CurrentLanguageModule, UINT(number), text);
        text += u"\n" + Utf8ToWide(parameter);
        // Just the two answers the callers tell apart are kept. Save goes on to save under another
        // name on MSG_ANSWER_OK, so a box that was closed otherwise must not count as OK.
        answer = MessageBoxW(nullptr, text.c_str(), u"KavexDesigner", MB_OK) == IDOK ? MSG_ANSWER_OK : MSG_ANSWER_NONE;
    }
    return answer;
}

// Moves the label library's last error into the message details. It has to run before ShowMessage,
// which is what puts the details in front of the user; a library without an error adds nothing.
void AddLibraryError()
{
    TLumoContents text;
    if (GetLabelFileLibraryError(text) != 0)
        ExtLumoError().AddMessage(TLumoContents(""), text);
}

// A document without a path gives "". Code that later puts the path back must turn "" into null
// again, or an untitled document would end up with an empty name.
std::string DocPathOf(TDocument& doc)
{
    return doc.GetDocPath() ? doc.GetDocPath() : "";
}

// Gives the part of a document that owns its TLabel, for either of the two document kinds that
// have one. Any other kind gives null, which ReplaceDocument treats as an error.
TCommonDocData* DataOf(TDocument& doc)
{
    if (auto* label = dynamic_cast<lumoDocument*>(&doc))
        return &label->GetData();
    if (auto* stock = dynamic_cast<TStockDocument*>(&doc))
        return &stock->GetData();
    return nullptr;
}


// Brings the document's window to the front. Null, a document that is no lumoDocument, and a label
// without views are ignored, so callers can pass the result of a creation unchecked. The window
// activated is the parent of the view, since that is the MDI child.
void ActivateViewOf(TDocument* doc)
{
    auto* label = doc ? dynamic_cast<lumoDocument*>(doc) : nullptr;
    // The label's view is the view registered with it last.
    const TLabel* shown = label ? label->GetLabel() : nullptr;
    TWindow* view = shown && !shown->Views.Empty() ? dynamic_cast<TWindow*>(shown->Views.List().back()) : nullptr;
    if (!view)
        return;
    if (TWindow* child = view->GetParentO())
        ActivateMdiChild(child->GetHandle());
}

// Shows the text label template for the length of a save, hidden when text
// labels may not be written; shown again on every way out.
class TTextTemplateWhileSaving {
public:
    explicit TTextTemplateWhileSaving(lumoDocManager& manager) : Manager(manager)
    {
        if (DeskTop.EnableLBTFiles)
            Manager.ShowTextLabelTemplate();
        else
            Manager.HideTextLabelTemplate();
    }
    // The template is shown again whatever EnableLBTFiles says. MatchTemplate skips hidden
    // templates, so one left hidden after a save would keep text labels from being matched to
    // their type.
    ~TTextTemplateWhileSaving() { Manager.ShowTextLabelTemplate(); }
    // A copy would show the template from its own destructor while the save is still running, so
    // copying is ruled out.
    TTextTemplateWhileSaving(const TTextTemplateWhileSaving&) = delete;
    TTextTemplateWhileSaving& operator=(const TTextTemplateWhileSaving&) = delete;

private:
    lumoDocManager& Manager;
};

} // namespace

lumoDocManager::lumoDocManager(int mode, TApplication* app) : TDocManager(mode, app) {}

lumoDocManager::~lumoDocManager() = default;

// Replaces the dialog for every manager in the process, for both opening and saving. An empty
// function brings the standard dialogs back.
void lumoDocManager::SetLabelDialog(TLabelDialog dialog)
{
    LabelDialog() = std::move(dialog);
}

void lumoDocManager::SetRightsCheck(TRightsCheck check)
{
    RightsCheck() = std::move(check);
}

const lumoDocManager::TRightsCheck& lumoDocManager::GetRightsCheck()
{
    return RightsCheck();
}

// The filter is changed together with the flag, so code that looks at the filter alone does not
// match ".lbt" names either. ShowTextLabelTemplate undoes both. Without a text label template
// neither method does anything.
void lumoDocManager::HideTextLabelTemplate()
{
    if (TDocTemplate* tpl = TextLabelTemplate()) {
        tpl->SetFlag(dtHidden);
        tpl->SetFileFilter("*.999");
    }
}

void lumoDocManager::ShowTextLabelTemplate()
{
    if (TDocTemplate* tpl = TextLabelTemplate()) {
        tpl->ClearFlag(dtHidden);
        tpl->SetFileFilter("*.lbt");
    }
}


// ---------------------------------------------------------------- templates by name

bool lumoDocManager::WildcardMatch(const char* text, const char* pattern)
{
    if (!text || !pattern)
        return false;
    for (;; ++text, ++pattern) {
        // A star accepts the rest of the text and ends the comparison, so the pattern is not read
        // past it. Filters such as "*.lbl" still check the extension, because MatchFilterPattern
        // compares base and extension in two separate calls. Testing the star before the end of
        // the text lets "*" match an empty rest.
        if (*pattern == '*')
            return true;
        // A closing quote counts as the end of the text, so a quoted name still matches by its
        // extension.
        if (*pattern == '\0')
            return *text == '\0' || *text == '"';
        // The text ran out first: "lb?" does not match "lb", because a question mark needs a
        // character to stand for.
        if (*text == '\0')
            return false;
        // The casts are needed because toupper is undefined for negative values, which the bytes
        // of a UTF-8 name can have as plain char. The comparison goes byte by byte, so a question
        // mark stands for one byte, not for one accented letter.
        if (*pattern != '?' && std::toupper(static_cast<unsigned char>(*text)) !=
                                   std::toupper(static_cast<unsigned char>(*pattern)))
            return false;
    }
}

bool lumoDocManager::MatchFilterPattern(const std::string& path, const std::string& pattern)
{
    // Dots and blanks after the extension do not hide the kind: "a.lbt. "
    // is a text label (the file keeps its whole name).
    std::string name = FileNameOf(path);
    // For a name made of dots and blanks alone the search finds nothing, and npos + 1 wraps to 0,
    // so the whole name is erased and the test below refuses it.
    name.erase(name.find_last_not_of(". ") + 1);
    const size_t dot = name.rfind('.');
    // A name without an extension matches no pattern, and neither does ".lbt" alone, where the dot
    // opens the name instead of ending its base.
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size())
        return false;
    const std::string base = name.substr(0, dot);
    const std::string ext = name.substr(dot + 1);
    // Name and pattern are both cut at their last dot, so "box.v2.lbl" against "*.lbl" compares
    // "box.v2" with "*" and "lbl" with "lbl".
    const size_t patternDot = pattern.rfind('.');
    const std::string patternBase = patternDot == std::string::npos ? pattern : pattern.substr(0, patternDot);
    const std::string patternExt = patternDot == std::string::npos ? std::string() : pattern.substr(patternDot + 1);
    return WildcardMatch(base.c_str(), patternBase.c_str()) && WildcardMatch(ext.c_str(), patternExt.c_str());
}

TDocTemplate* lumoDocManager::MatchTemplate(const char* path)
{
    if (!path)
        return nullptr;
    // The first template in list order with a fitting pattern wins, so the order of the templates
    // decides when two filters overlap.
    for (TDocTemplate* tpl : GetTemplates()) {
        const std::string filter = tpl->GetFileFilter();
        if (filter.empty() || tpl->IsFlagSet(dtHidden))
            continue;
        size_t start = 0;
        // Walks the patterns between semicolons. For "*.lbl;*.lbt", 11 characters long, the first
        // piece ends at 5 and the second runs from 6 to 11; start then becomes 12 and the loop
        // ends. Empty pieces, as in ";;", are skipped by the end > start test.
        while (start <= filter.size()) {
            size_t end = filter.find(';', start);
            if (end == std::string::npos)
                end = filter.size();
            if (end > start && MatchFilterPattern(path, filter.substr(start, end - start)))
                return tpl;
            start = end + 1;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------- choosing files

int lumoDocManager::GetInitialTemplateIndex(TDocTemplate** tplList, int tplCount, bool save, TDocument* doc) const
{
    // A save proposes the document's own template, an open the one SelectDocPaths marked with
    // dtSelected last time. If none fits the answer is 0, a valid index just when the list has an
    // entry, so callers check the count first.
    for (int i = 0; i < tplCount; ++i) {
        if (save ? (doc && tplList[i] == doc->GetTemplate()) : tplList[i]->IsFlagSet(dtSelected))
            return i;
    }
    return 0;
}

void lumoDocManager::FillFileDialogBlock(FileDialogBlock& block, TDocTemplate** tplList, int tplCount, int proposed,
                                         const std::string& initialFolder, DWORD flags,
                                         const std::string& fileName) const
{
    // Everything not filled in below must read as empty or zero, above all Result: SelectDocPaths
    // scans it after the dialog and would take leftover characters for chosen files.
    std::memset(&block, 0, sizeof block);
    block.Size = lopen::kFileDialogBlockSize;
    block.Owner = HandleToLong(MainWindowHandle());
    const std::vector<TDocTemplate*> list(tplList, tplList + tplCount);
    CopyText(block.Filter, std::size(block.Filter), Wide(GetTemplateDescription(list)));
    CopyText(block.InitialFolder, std::size(block.InitialFolder), Wide(initialFolder));
    if (tplCount > 0)
        CopyText(block.DefaultExtension, std::size(block.DefaultExtension), Wide(tplList[proposed]->GetDefaultExt()));
    CopyText(block.FileName, std::size(block.FileName), Wide(fileName));
    // The top byte of the flags is not passed on, which also keeps the value positive in the
    // signed field.
    block.Flags = int32_t(flags & 0x00FFFFFF);
    // The dialog counts filters from 1. The first template is passed as 0, the third (index 2) as
    // 3. A 0 that comes back unchanged is out of range in SelectDocPaths and is read there as the
    // proposed template again.
    block.FilterIndex = proposed == 0 ? 0 : proposed + 1;
}

// Shows the dialog and returns the number of the chosen template counted from 1, or 0 when nothing
// was chosen or a save target was refused. The lists run in parallel: the local name and the name
// as chosen. When several files are opened, entry 0 is their folder and the others are bare names.
// A cancelled dialog leaves both lists as they came; a refused target leaves them empty.
int lumoDocManager::SelectDocPaths(TDocTemplate** tplList, int tplCount, std::vector<std::string>& localPaths,
                                   std::vector<std::string>& sourcePaths, DWORD flags, bool save, TDocument* doc)
{
    if (tplCount <= 0)
        return 0;
    if (save && !doc)
        doc = GetCurrentDoc();
    const int proposed = GetInitialTemplateIndex(tplList, tplCount, save, doc);
    TDocTemplate* proposedTpl = tplList[proposed];

    std::string reference;
    if (save && doc) {
        auto* label = dynamic_cast<lumoDocument*>(doc);
        // The place a label came from is preferred over its local file, so the dialog starts in
        // the folder the user knows it by.
        reference = label && !label->GetSourcePath().empty() ? label->GetSourcePath() : DocPathOf(*doc);
        const std::string folder = FolderOf(reference);
        if (!folder.empty() && proposedTpl->IsFlagSet(dtUpdateDir) && folder != proposedTpl->GetDirectory())
            proposedTpl->SetDirectory(folder.c_str());
        flags |= dtHideReadOnly;
    }
    std::string initialFolder = FolderOf(reference);
    if (initialFolder.empty())
        initialFolder = proposedTpl->GetDirectory();
    // A label never saved, while no labels folder is set, is saved into the
    // documents folder: a save dialog without a folder would start wherever
    // a file dialog was last (the folder of the last picture chosen).
    if (initialFolder.empty() && save)
        initialFolder = DocumentsFolder();

    // The block holds its text buffers inside itself, so it is put on the heap and not on the
    // stack.
    auto block = std::make_unique<FileDialogBlock>();
    FillFileDialogBlock(*block, tplList, tplCount, proposed, initialFolder, flags,
                        save && doc ? DocPathOf(*doc) : std::string());
    if (!save && !localPaths.empty() && !localPaths[0].empty())
        CopyText(block->Result, std::size(block->Result), Wide(localPaths[0]));
    // An installed dialog replaces both standard ones and learns from its second argument which is
    // wanted. Anything but 0 counts as cancelled, even if Result holds a name.
    const int rc = LabelDialog() ? LabelDialog()(*block, save)
                                 : (save ? ShowLabelSaveDialog(*block) : ShowLabelOpenDialog(*block));
    const std::vector<std::u16string> chosen = SplitList(block->Result, std::size(block->Result));
    if (rc != 0 || chosen.empty())
        return 0;

    localPaths.clear();
    sourcePaths.clear();
    int lastMode = LabelFileLocalNameOnly;
    if (!save) {
        // One path, or a folder followed by the names chosen in it.
        SelectedFileCount = 1;
        std::u16string local;
        // The mode goes in as a request and comes back as an answer, so it is set afresh before
        // each call. With LabelFileLocalNameOnly the call serves to find the local name;
        // CreateAnyDoc and SelectDocPath make the real open later.
        int mode = LabelFileLocalNameOnly;
        OpenLabelFile(chosen[0], local, mode, nullptr);
        lastMode = mode;
        localPaths.push_back(Narrow(local));
        sourcePaths.push_back(Narrow(chosen[0]));
        const std::string folder = Narrow(chosen[0]);
        for (size_t i = 1; i < chosen.size(); ++i) {
            // A single path keeps the count at 1. With a folder and three names the first name
            // resets it to 0, and the increments below bring it to 3, so the folder is not
            // counted. CreateAnyDoc uses this count for its loop.
            if (i == 1)
                SelectedFileCount = 0;
            std::u16string ignored;
            mode = LabelFileLocalNameOnly;
            OpenLabelFile(Wide(JoinPath(folder, Narrow(chosen[i]))), ignored, mode, nullptr);
            lastMode = mode;
            localPaths.push_back(Narrow(chosen[i]));
            sourcePaths.push_back(Narrow(chosen[i]));
            ++SelectedFileCount;
        }
    } else {
        std::u16string localTarget;
        std::u16string localReference;
        int mode = LabelFileLocalNameOnly;
        const int rcTarget = OpenLabelFile(chosen[0], localTarget, mode, nullptr);
        mode = LabelFileLocalNameOnly;
        if (!reference.empty())
            OpenLabelFile(Wide(reference), localReference, mode, nullptr);
        const std::string target = Narrow(localTarget);
        const bool writing = doc && (doc->GetOpenMode() & ofWrite) != 0;
        // A document already open for writing that is saved to its own file needs no probe. Both
        // names come from OpenLabelFile, so they are compared in the same form.
        if (!(writing && localTarget == localReference)) {
            // The target must be creatable or writable; a probe file is
            // removed again and an existing file is only opened. Under a
            // symbolic link the file it leads to is probed (and the link
            // stays).
            const std::string probed = target.empty() ? target : WriteTargetOf(target);
            bool ok = rcTarget == 0 && !probed.empty();
            if (ok) {
                std::error_code ec;
                if (!std::filesystem::exists(probed, ec)) {
                    // "w+" creates the file, or empties one that is there, so it is used just for
                    // a name that does not exist yet, and the empty file is removed again.
                    FILE* probe = std::fopen(probed.c_str(), "w+");
                    ok = probe != nullptr;
                    if (probe) {
                        std::fclose(probe);
                        std::remove(probed.c_str());
                    }
                } else {
                    // "r+" fails if the file may not be written and leaves its contents alone,
                    // which "w+" would not.
                    FILE* probe = std::fopen(probed.c_str(), "r+");
                    ok = probe != nullptr;
                    if (probe)
                        std::fclose(probe);
                }
            }
            if (!ok) {
                AddLibraryError();
                ShowMessage(MessageTargetNotWritable, Narrow(chosen[0]));
                return 0;
            }
        }
        // For an address the local probe says nothing about the store itself, so the library is
        // asked for access too. Local targets skip this through the first half of the test.
        if (IsUrlPath(TLumoContents(chosen[0])) && GetLabelFileAccess(1, TLumoContents(chosen[0])) != 0) {
            AddLibraryError();
            ShowMessage(MessageTargetNotWritable, Narrow(chosen[0]));
            return 0;
        }
        localPaths.push_back(Narrow(localTarget));
        sourcePaths.push_back(Narrow(chosen[0]));
    }

    // The filter number from the dialog is used when it lies between 1 and tplCount; any other
    // value falls back to the proposed template, so the index taken from it below stays inside the
    // list.
    int index = block->FilterIndex;
    if (index < 1 || index > tplCount)
        index = proposed + 1;
    // The chosen template is proposed first next time.
    if (!save)
        for (int i = 0; i < tplCount; ++i) {
            if (i + 1 == index)
                tplList[i]->SetFlag(dtSelected);
            else
                tplList[i]->ClearFlag(dtSelected);
        }
    const std::string chosenFolder = FolderOf(Narrow(chosen[0]));
    TDocTemplate* chosenTpl = tplList[index - 1];
    if (!chosenFolder.empty() && chosenTpl->IsFlagSet(dtUpdateDir) && chosenFolder != chosenTpl->GetDirectory())
        chosenTpl->SetDirectory(chosenFolder.c_str());
    if (!chosenFolder.empty()) {
        DeskTop.LabelsDirectory = chosenFolder;
        DeskTop.SavePreferences(false);
    }
    // Read-only travels in the high byte beside the template number: template 2 becomes 0xFF02.
    // Callers test it with 0xFF00 and get the number back with 0xFF.
    if (!save && ((block->Flags & lopen::DialogReadOnlyTicked) != 0 || lastMode == LabelFileReadOnly))
        index += 0xFF00;
    return index;
}

// The form of SelectDocPaths for one file and a fixed buffer. The path goes in as the proposal and
// comes out as the choice; a result that does not fit returns 0 and leaves the buffer as it was.
// The read-only mark is stripped from the returned number.
int lumoDocManager::SelectDocPath(TDocTemplate** tplList, int tplCount, char* path, int bufLen, DWORD flags,
                                  bool save, TDocument* doc)
{
    if (!path || bufLen <= 0 || tplCount <= 0)
        return 0;
    const int proposed = GetInitialTemplateIndex(tplList, tplCount, save, doc);
    // The mask is applied after the template's flags are added, so its bits are gone whether the
    // caller or the template set them.
    flags = (flags | tplList[proposed]->GetFlags()) & ~DWORD(0x2E4);
    std::vector<std::string> local{path};
    std::vector<std::string> source;
    const int result = SelectDocPaths(tplList, tplCount, local, source, flags, save, doc);
    if (result == 0)
        return 0;
    // A save needs the local name it will write to. An open needs the name as chosen, because
    // OpenLabelFile below works out the local file from it.
    const std::vector<std::string>& chosen = save ? local : source;
    const std::string chosenPath = chosen.empty() ? std::string() : chosen[0];
    if (!save) {
        std::u16string localName;
        int mode = (result & 0xFF00) ? LabelFileReadOnly : LabelFileOpen;
        int version = lopen::CurrentVersion;
        if (OpenLabelFile(Wide(chosenPath), localName, mode, &version) != 0) {
            AddLibraryError();
            ShowMessage(LabelFileOpenFailedMessage, "LabelName=" + chosenPath);
            return 0;
        }
        const std::string localPath = Narrow(localName);
        // The extra byte is for the NUL: a path of 259 bytes needs a buffer of 260.
        if (localPath.size() + 1 > size_t(bufLen))
            return 0;
        std::memcpy(path, localPath.c_str(), localPath.size() + 1);
        return result & 0xFF;
    }
    if (chosenPath.size() + 1 > size_t(bufLen))
        return 0;
    std::memcpy(path, chosenPath.c_str(), chosenPath.size() + 1);
    return result & 0xFF;
}

// ---------------------------------------------------------------- opening

bool WritableByRights(DWORD rights)
{
    // Only a right that lets the user change the file's contents makes it
    // writable; reading, ownership and the standard rights every reader
    // holds do not.
    bool writable = false;
    const std::pair<ACCESS_MASK, const char*> grants[] = {
        {FILE_WRITE_DATA, "FILE_WRITE_DATA"},
        {FILE_APPEND_DATA, "FILE_APPEND_DATA"},
        {GENERIC_WRITE, "GENERIC_WRITE"},
        {GENERIC_ALL, "GENERIC_ALL"},
    };
    // The loop does not stop at the first hit, so the run log names each right that made the file
    // writable.
    for (const auto& [right, name] : grants)
        if (rights & right) {
            writable = true;
            RunLog("....bReadOnly set to false, %s == true\r\n", name);
        }
    return writable;
}

bool lumoDocManager::ReadOnlyByRights(const std::string& path)
{
    RunLog("....Checking file security information...\r\n");
    // Starts from what the open has decided so far. When the rights cannot be read, or the query
    // throws, this value is the answer; they decide the matter just when the query succeeds.
    bool readOnly = ReadOnlyOpen;
    try {
        ACCESS_MASK rights = 0;
        DWORD status = DWORD(ERROR_SUCCESS);
        if (RightsCheck()) {
            DWORD mask = 0;
            // An installed check that returns false is treated like a failed query: its mask is
            // ignored and the starting value stands.
            status = RightsCheck()(path, mask) ? DWORD(ERROR_SUCCESS) : DWORD(ERROR_ACCESS_DENIED);
            rights = ACCESS_MASK(mask);
        } else {
            TNTSecurity security;
            status = security.GetCurrentUserFileRights(path.c_str(), rights);
        }
        if (status == DWORD(ERROR_SUCCESS)) {
            RunLog("....Security info retrieved, bReadOnly set to true, checking for rights...\r\n");
            readOnly = !WritableByRights(rights);
        }
    } catch (...) {
        RunLog("....EXCEPTION - while checking file security information\r\n");
        RunLog(readOnly ? "....bReadOnly = true\r\n" : "....bReadOnly = false\r\n");
    }
    return readOnly;
}

// Opens the files the user picks and returns the last document made, or null. A request for a new
// document goes straight to the base class. A file that is already open is reported and skipped,
// while one the library cannot deliver ends the run with null, though documents opened before it
// stay open.
TDocument* lumoDocManager::CreateAnyDoc(const char* path, DWORD flags)
{
    RunLog("...CreateAnyDoc BEGIN\r\n");
    ReadOnlyOpen = false;
    const bool newDoc = (flags & dtNewDoc) != 0;
    RunLog("....newDoc = %d\r\n", newDoc ? 1 : 0);
    if (newDoc) {
        RunLog("...CreateAnyDoc END\r\n");
        return TDocManager::CreateAnyDoc(path, flags);
    }
    std::vector<TDocTemplate*> templates;
    if (GetNewTemplates(templates, false) == 0 || templates.empty()) {
        RunLog("....No usable templates found in CreateAnyDoc()\r\n");
        RunLog("...CreateAnyDoc END\r\n");
        return nullptr;
    }
    std::vector<std::string> locals;
    std::vector<std::string> sources;
    if (path)
        locals.emplace_back(path);
    const int result = SelectDocPaths(templates.data(), int(templates.size()), locals, sources,
                                      (flags & 0x00FFFFFF) | dtAllowMultiSelect, false, nullptr);
    const int tplNumber = result & 0xFF;
    if (result & 0xFF00) {
        // CreateAnyDoc sets this before CreateDoc runs, since the document is created while the
        // flag tells how the file may be used. The resets on the ways out keep it from reaching a
        // later command.
        ReadOnlyOpen = true;
        RunLog("....bReadOnlyOpen = true, index = %d\r\n", tplNumber);
    }
    if (tplNumber == 0 || tplNumber > int(templates.size())) {
        SelectedFileCount = 0;
        ReadOnlyOpen = false;
        return nullptr;
    }
    TDocTemplate* tpl = templates[size_t(tplNumber - 1)];
    const bool several = sources.size() > 1;
    TDocument* last = nullptr;

    for (int i = 0; i < SelectedFileCount; ++i) {
        std::string localPath = locals.empty() ? std::string() : locals[0];
        std::string sourcePath = sources.empty() ? std::string() : sources[0];
        if (several) {
            if (CascadeChildren)
                CascadeChildren();
            // Entry 0 is the folder, so file i stands at i + 1: with "/labels" and "a.lbl", i = 0
            // gives "/labels/a.lbl". The loop ends early if a list is shorter than the count.
            if (size_t(i) + 1 >= locals.size() || size_t(i) + 1 >= sources.size())
                break;
            localPath = JoinPath(localPath, locals[size_t(i) + 1]);
            sourcePath = JoinPath(sourcePath, sources[size_t(i) + 1]);
        }

        // This check comes before OpenLabelFile, so a skipped file leaves nothing open in the
        // library that would have to be closed again.
        if (TDocument* open = FindDocument(localPath.c_str())) {
            RunLog("....Document already opened\r\n");
            PostDocError(*open, IDS_DUPLICATEDOC, 0);
            RunLog("...CreateAnyDoc END\r\n");
            continue;
        }

        std::u16string fetched;
        int mode = LabelFileOpen;
        int version = lopen::CurrentVersion;
        if (OpenLabelFile(Wide(sourcePath), fetched, mode, &version) != 0) {
            AddLibraryError();
            ShowMessage(LabelFileOpenFailedMessage, "LabelName=" + sourcePath);
            SelectedFileCount = 0;
            ReadOnlyOpen = false;
            RunLog("...CreateAnyDoc END\r\n");
            return nullptr;
        }
        // The library can answer a normal request with read-only, for which the mode is read back
        // after the call.
        if (mode == LabelFileReadOnly)
            ReadOnlyOpen = true;
        struct stat info {};
        // Read-only means that no write bit is set for owner, group or others: mode 0444 leaves 0,
        // while 0644 leaves 0200 and goes on to the rights check. If stat fails the flag is not
        // touched.
        if (::stat(localPath.c_str(), &info) == 0 && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
            ReadOnlyOpen = true;
            RunLog("....The file \"%s\" has FILE_ATTRIBUTE_READONLY enabled.\r\n", localPath.c_str());
        }
        if (!ReadOnlyOpen)
            ReadOnlyOpen = ReadOnlyByRights(localPath);

        RunLog("....Trying >> CreateDoc() <<\r\n");
        // The document reads its file knowing where it came from.
        TDocument* doc = CreateDoc(tpl, localPath.c_str(), nullptr, flags & ~DWORD(dtNewDoc),
                                   sources.empty() ? nullptr : sourcePath.c_str());
        if (doc) {
            // Only a file that opened goes to the recent-file list.
            if (AddRecentFile)
                AddRecentFile(sources.empty() ? localPath.c_str() : sourcePath.c_str());
            last = doc;
            RunLog("....CreateDoc() OK\r\n");
        } else {
            // No document was made that could close the file later, so the open made above is
            // undone here.
            CloseLabelFile(Wide(sourcePath));
            RunLog("....CreateDoc() failed\r\n");
        }
        ReadOnlyOpen = false;
        RunLog("...CreateAnyDoc END\r\n");
    }
    SelectedFileCount = 0;
    ReadOnlyOpen = false;
    return last;
}

// ---------------------------------------------------------------- new documents and commands

TDocument* lumoDocManager::NewLabel()
{
    ReadOnlyOpen = false;
    // No new document is begun while print jobs are running; CanMakeNew applies the same test to
    // the command.
    if (RunningPrintJobs() != 0)
        return nullptr;
    TDocument* doc = nullptr;
    try {
        doc = CreateDoc(LabelTemplate(), nullptr, nullptr, dtNewDoc);
    } catch (const TXOwl& error) {
        CloseCurrent();
        // An exception without a code is shown under SilentMessageBoxNumber. Its text is in the
        // ANSI code page and is converted, because ShowMessage takes UTF-8.
        ShowMessage(int(error.GetErrorCode() ? error.GetErrorCode() : SilentMessageBoxNumber), AnsiToUtf8(error.what()));
        return nullptr;
    }
    ActivateViewOf(doc);
    return doc;
}

TDocument* lumoDocManager::NewStock()
{
    if (RunningPrintJobs() != 0)
        return nullptr;
    try {
        return CreateDoc(StockTemplate(), nullptr, nullptr, dtNewDoc);
    } catch (const TXOwl& error) {
        CloseCurrent();
        ShowMessage(int(error.GetErrorCode() ? error.GetErrorCode() : SilentMessageBoxNumber), AnsiToUtf8(error.what()));
    }
    return nullptr;
}

void lumoDocManager::CloseCurrent()
{
    // The label's window view is asked first (it refuses while a label
    // setup runs); its refusal ends the command.
    if (auto* label = dynamic_cast<lumoDocument*>(GetCurrentDoc()))
        if (TView* view = label->GetViewList())
            if (TWindow* window = view->GetWindow(); window && !window->CanClose())
                return;
    TDocManager::CmFileClose();
}

bool lumoDocManager::CanMakeNew()
{
    return RunningPrintJobs() == 0 && !GetTemplates().empty();
}

bool lumoDocManager::CanSaveAs()
{
    return RunningPrintJobs() == 0 && GetCurrentDoc() != nullptr;
}

bool lumoDocManager::CanSave()
{
    TDocument* doc = GetCurrentDoc();
    if (RunningPrintJobs() != 0 || !doc)
        return false;
    // A text label cannot be saved in its own form while that form is switched off. CanSaveAs has
    // no such test, so it can still be saved as another type.
    if (doc->GetTemplate() == TextLabelTemplate() && !DeskTop.EnableLBTFiles)
        return false;
    // With dmSaveEnable an unchanged document may be saved as well. Save repeats this condition,
    // so the two must be changed together.
    return doc->IsDirty() || IsFlagSet(dmSaveEnable);
}

// ---------------------------------------------------------------- messages

UINT lumoDocManager::PostDocError(TDocument& doc, UINT sid, UINT choice)
{
    if (sid == IDS_UNABLEOPEN && SuppressNextCannotOpen) {
        SuppressNextCannotOpen = false;
        return 0;
    }
    const std::string name = DocPathOf(doc).empty() ? std::string(doc.GetTitle() ? doc.GetTitle() : "") : DocPathOf(doc);
    // Anything beyond a plain OK is a question and returns the button pressed. Notices go on below
    // and return IDOK, except for those dropped in a silent run, which return 0.
    if (choice != 0 && choice != MB_OK) {
        // A question: a box captioned with the program and the document.
        std::string text;
        if (LoadStringById(CurrentLanguageModule, sid, text) == 0 || text.empty())
            text = "Error: Message not found";
        text = text.substr(0, 256);
        if (SilentMode) {
            // A silent run keeps its first error, since later ones often just follow from it. The
            // 0 returned is no button, and FlushDoc treats it like Cancel.
            if (LastErrorNumber == 0) {
                LastErrorNumber = int32_t(sid);
                LastErrorText = AnsiToUtf8(text);
                LastErrorDetail = DocPathOf(doc);
            }
            return 0;
        }
        const std::u16string caption = u"KavexDesigner - " + Utf8ToWide(doc.GetTitle() ? doc.GetTitle() : "");
        return UINT(MessageBoxW(nullptr, AnsiToWide(text).c_str(), caption.c_str(), choice | MsgQuestionIcon));
    }
    // Notices take the message route with the reason in the details.
    std::string reason;
    if (auto* label = dynamic_cast<lumoDocument*>(&doc))
        reason = label->GetLastError();
    else if (auto* stock = dynamic_cast<TStockDocument*>(&doc))
        reason = stock->GetLastError();
    RunLog("....Document message %u for \"%s\": %s\r\n", sid, name.c_str(), reason.c_str());
    if (SilentMode && LastErrorNumber != 0)
        return 0;
    if (!reason.empty())
        ExtLumoError().AddMessage(TLumoContents(Utf8ToWide(reason)), TLumoContents(Utf8ToWide(name)));
    // A document that cannot be opened is reported as a label that cannot
    // be opened, with its name, unless the label reader has reported why
    // already (once).
    if (sid == IDS_UNABLEOPEN && OpenErrorReported) {
        OpenErrorReported = false;
        // This also drops the reason added a few lines above, because no message follows here that
        // would carry it.
        ExtLumoError().Clear();
        return IDOK;
    }
    if (sid == IDS_UNABLEOPEN)
        ShowMessage(MessageCannotOpenLabel, "LabelName=" + name);
    else
        ShowMessage(int(sid), name);
    return IDOK;
}

// ---------------------------------------------------------------- saving

namespace {

// The file was changed by another program: overwrite it, save under another
// name, or cancel (the text, then the captions of its three buttons).
constexpr int MessageChangedOnDisk = 1284;
constexpr int MessageChangedOverwrite = 1285;
constexpr int MessageChangedSaveAs = 1286;
constexpr int MessageChangedCancel = 1287;

// Before a save writes over the document's own file: a file that another
// program changed since the document read or last wrote it (its
// modification time or size differ) is not overwritten unasked. Message 1284
// offers Overwrite, Save As and Cancel; answers IDYES to write (also for a
// file as the document left it, or one that is gone), IDNO to save under
// another name, IDCANCEL to leave file and label as they are. Silent and
// automated runs have nobody to ask: they write, as they were told to, and
// say so in the run log.
int AskOverwriteChanged(TDocument& doc)
{
    if (!FileChangedOnDisk(doc))
        return IDYES;
    const std::string path = DocPathOf(doc);
    if (SilentMode || AutomationMode) {
        RunLog("....\"%s\" was changed by another program since it was read; overwritten (no question in this "
               "run)\r\n",
               path.c_str());
        return IDYES;
    }
    RunLog("....\"%s\" was changed by another program since it was read; asking\r\n", path.c_str());
    std::u16string text = AnsiToWide(LoadText(MessageChangedOnDisk));
    if (text.empty())
        text = u"%s was changed by another program.";
    const size_t place = text.find(u"%s");
    // The path takes the place of the first "%s". A translated text without one still names the
    // file, because the path is then added on a line of its own.
    if (place != std::u16string::npos)
        text.replace(place, 2, Utf8ToWide(path));
    else
        text += u"\n" + Utf8ToWide(path);
    const std::u16string caption = u"KavexDesigner - " + Utf8ToWide(doc.GetTitle() ? doc.GetTitle() : "");
    const std::vector<std::u16string> captions{AnsiToWide(LoadText(MessageChangedOverwrite)),
                                               AnsiToWide(LoadText(MessageChangedSaveAs)),
                                               AnsiToWide(LoadText(MessageChangedCancel))};
    // The captions follow the button order Yes, No, Cancel, so IDYES is Overwrite and IDNO is Save
    // As. The third button is the default, so pressing Enter does not overwrite the other
    // program's changes.
    const int answer = MessageBoxCaptioned(nullptr, text.c_str(), caption.c_str(),
                                           MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON3, captions);
    RunLog("....Answer: %s\r\n", answer == IDYES ? "overwrite" : answer == IDNO ? "save as" : "cancel");
    // Any other answer, such as 0 from a box that could not be shown, counts as Cancel, so nothing
    // is written without a clear choice.
    return answer == IDYES || answer == IDNO ? answer : IDCANCEL;
}

} // namespace

// While text labels may not be written, the name proposed for a save is moved to the label type:
// "/labels/box.lbt" becomes "/labels/box.lbl". Only the document's path changes, not a file on
// disk, so callers must have kept the old path for a cancelled save.
void lumoDocManager::ReplaceTextLabelExtension(TDocument& doc)
{
    if (DeskTop.EnableLBTFiles)
        return;
    auto* label = dynamic_cast<lumoDocument*>(&doc);
    if (!label || !doc.GetDocPath())
        return;
    std::string path = doc.GetDocPath();
    const std::string name = FileNameOf(path);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return;
    std::string ext = name.substr(dot);
    std::string lower = QString::fromStdString(ext).toLower().toStdString();
    // The extension is searched and not compared, so a trailing blank, as in ".lbt ", is still
    // recognised.
    if (lower.find(".lbt") == std::string::npos)
        return;
    path = FolderOf(path) + name.substr(0, dot) + ".lbl";
    doc.SetDocPath(path.c_str());
}

// Lets the user choose a target and puts it on the document: after a non-null result it already
// carries the new local and source paths, though nothing is written yet. The caller must have
// saved the old ones and put them back if it stops later.
TDocTemplate* lumoDocManager::SelectAnySave(TDocument& doc, bool sameDocType)
{
    std::vector<TDocTemplate*> templates;
    if (GetSaveTemplates(templates, doc, sameDocType) == 0 || templates.empty())
        return nullptr;
    auto* label = dynamic_cast<lumoDocument*>(&doc);
    std::vector<std::string> local{DocPathOf(doc)};
    std::vector<std::string> source{label ? label->GetSourcePath() : std::string()};
    const int n = SelectDocPaths(templates.data(), int(templates.size()), local, source, 0, true, &doc) & 0xFF;
    if (n == 0 || n > int(templates.size()) || local.empty() || local[0].empty())
        return nullptr;
    if (!doc.SetDocPath(local[0].c_str()))
        return nullptr;
    if (label)
        label->SetSourcePath(source.empty() ? "" : source[0].c_str());
    return TemplateOfTypedName(templates[size_t(n - 1)], local[0]);
}

TDocTemplate* lumoDocManager::TemplateOfTypedName(TDocTemplate* chosen, const std::string& path)
{
    // The label's two file forms go by the extension typed, whichever of
    // them the dialog's type list showed: ".lbt" the text form, ".lbl" the
    // label file. Other names (a stock's) keep the type chosen.
    if (chosen != LabelTemplate() && chosen != TextLabelTemplate())
        return chosen;
    const std::string name = FileNameOf(path);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return chosen;
    // Case does not matter: "box.LBT" gives the text template even when the dialog showed the
    // label type. Otherwise the extension must be exact, so ".lbtx" keeps the type chosen.
    const std::string ext = textutil::AsciiLower(name.substr(dot));
    if (ext == ".lbt" && TextLabelTemplate())
        return TextLabelTemplate();
    if (ext == ".lbl" && LabelTemplate())
        return LabelTemplate();
    return chosen;
}

// Moves the label of one document into a new one of the given template, closes the old document
// and returns the new one, which the caller must use from then on. On failure it throws TXOwl.
// Once the creation step is reached, a failure leaves the old document open with its label back in
// place.
TDocument* lumoDocManager::ReplaceDocument(TDocument& doc, TDocTemplate& tpl, bool forStock,
                                           const std::string& newPath, const std::string& sourcePath)
{
    TCommonDocData* data = DataOf(doc);
    if (!data)
        throw TXOwl("Can not downcast lumoDoc");
    TLabel* label = data->ReleaseLabel();
    if (!label)
        throw TXOwl("Can not SaveAsStock");
    // A reference to the member itself, so the steps below fill and clear the right hand-over slot
    // for both kinds. The new document is expected to take the label out of it while it is being
    // created.
    TLabel*& slot = forStock ? PendingStock : PendingLabel;
    if (forStock) {
        label->ClearForStock();
    } else {
        label->SetProfileForm(false);
        label->DeselectAll();
    }
    label->SetInitialZoomDone(false);
    // The new document is made before the old one goes, so that a failed
    // creation gives the label back to the document it came from. Its window
    // opens once it has its name: a window opened on an untitled label
    // offers the label setup, as for a new label.
    slot = label;
    TDocument* replacement = nullptr;
    try {
        replacement = CreateDoc(&tpl, nullptr, nullptr, dtNewDoc | dtNoAutoView);
    } catch (...) {
        replacement = nullptr;
    }
    // If the new document did not take the label, the slot is emptied, or the next document
    // created would pick up a label that belongs to this one.
    if (slot == label)
        slot = nullptr;
    if (!replacement || DataOf(*replacement) == nullptr || DataOf(*replacement)->GetLabel() != label) {
        if (replacement) {
            if (TCommonDocData* taken = DataOf(*replacement); taken && taken->GetLabel() == label)
                taken->ReleaseLabel();
            CloseDoc(*replacement);
        }
        data->SetLabel(std::unique_ptr<TLabel>(label));
        throw TXOwl("Can not SaveAsStock");
    }
    // The changes live on in the label that moved, so the old document is marked unchanged;
    // otherwise closing it would ask about saving them.
    doc.SetDirty(false);
    CloseDoc(doc);
    replacement->SetDocPath(newPath.c_str());
    if (auto* replacementLabel = dynamic_cast<lumoDocument*>(replacement); replacementLabel && !sourcePath.empty())
        replacementLabel->SetSourcePath(sourcePath.c_str());
    CreateView(*replacement);
    return replacement;
}

// Records the place the label came from if there is one, else the local path, as CreateAnyDoc does
// after an open.
void lumoDocManager::RememberRecent(TDocument& doc)
{
    if (!AddRecentFile)
        return;
    auto* label = dynamic_cast<lumoDocument*>(&doc);
    const std::string path = label && !label->GetSourcePath().empty() ? label->GetSourcePath() : DocPathOf(doc);
    if (!path.empty())
        AddRecentFile(path.c_str());
}

void lumoDocManager::SaveAsStock()
{
    ReadOnlyOpen = false;
    TDocument* doc = GetCurrentDoc();
    if (!doc) {
        ShowTextLabelTemplate();
        return;
    }
    TTextTemplateWhileSaving textTemplate(*this);
    const std::string oldPath = DocPathOf(*doc);
    auto* label = dynamic_cast<lumoDocument*>(doc);
    const std::string oldSource = label ? label->GetSourcePath() : std::string();
    // A stock is offered just its own type; a label can also change its type here.
    const bool ownKindOnly = doc->GetTemplate() == StockTemplate();
    auto restore = [&] {
        // An empty old path is put back as null, so a document that was untitled is untitled again
        // and Save still asks for a name.
        doc->SetDocPath(oldPath.empty() ? nullptr : oldPath.c_str());
        if (label)
            label->SetSourcePath(oldSource.c_str());
    };

    ReplaceTextLabelExtension(*doc);
    if (doc->GetDocPath() && !(doc->GetOpenMode() & ofWrite)) {
        const std::string path = DocPathOf(*doc);
        // A read-only document cannot be written to its own name, so a new one is proposed in the
        // same folder: if the prefix text were "Copy", "/labels/box.lbl" would become
        // "/labels/Copy box.lbl".
        const std::string proposal = FolderOf(path) + LoadText(MessageCopyPrefix) + " " + FileNameOf(path);
        doc->SetDocPath(proposal.c_str());
    }
    TDocTemplate* tpl = SelectAnySave(*doc, ownKindOnly);
    if (!tpl) {
        restore();
        return;
    }
    const std::string newPath = DocPathOf(*doc);
    // Writing to a file that another open document holds would change it underneath that document.
    // The paths are compared as plain text, and this document gets its old name back before the
    // message about the other one appears.
    for (TDocument* other = GetDocList().Next(nullptr); other; other = GetDocList().Next(other)) {
        if (other != doc && other->GetDocPath() && newPath == other->GetDocPath()) {
            restore();
            PostDocError(*other, IDS_DUPLICATEDOC, 0);
            return;
        }
    }
    const std::string newSource = label ? label->GetSourcePath() : std::string();
    TDocument* target = doc;
    // With the type unchanged, a writable or untitled document is simply committed under its new
    // name. One opened read-only is replaced by a new document made from its label, and its own
    // name is refused as a target.
    if (tpl == doc->GetTemplate()) {
        if (!(doc->GetOpenMode() & ofWrite) && doc->GetDocPath() && !oldPath.empty()) {
            if (newPath == oldPath) {
                restore();
                ShowMessage(MessageReadOnlySameName, newPath);
                return;
            }
            target = ReplaceDocument(*doc, *tpl, tpl == StockTemplate(), newPath, newSource);
        }
    } else if (tpl == StockTemplate()) {
        if (!label)
            throw TXOwl("Can not downcast lumoDoc");
        // Turning a label into a stock clears parts of it and closes the label document, so
        // unsaved changes would be lost with it; the user is told to deal with them first.
        if (doc->IsDirty()) {
            restore();
            ShowMessage(MessageModifiedToStock, oldPath);
            return;
        }
        target = ReplaceDocument(*doc, *tpl, true, newPath, std::string());
    } else if (tpl == TextLabelTemplate()) {
        if (!label)
            throw TXOwl("Can not downcast lumoDoc");
        if (!label->GetLabel() || !lumoDocument::CanWriteAsText(*label->GetLabel())) {
            restore();
            ShowMessage(MessageNoTextForm, newPath);
            return;
        }
        // Here the document stays the same object and just changes form and template. The check
        // above comes first, so a label that cannot be written as text is left untouched.
        label->SetTextForm(true);
        doc->SetTemplate(tpl);
    } else {
        if (!label)
            throw TXOwl("Can not downcast lumoDoc");
        target = ReplaceDocument(*doc, *tpl, false, newPath, newSource);
    }
    doc = nullptr;  // may be gone

    // The file at the target is never deleted first: the commit writes a
    // temporary file and renames it over the target, so a failed save
    // leaves the previous file as it was.
    auto* targetLabel = dynamic_cast<lumoDocument*>(target);
    const std::string targetSource = targetLabel ? targetLabel->GetSourcePath() : std::string();
    // The old source is released just when the document has moved to another one; if it is still
    // the same source, the document goes on using it.
    if (!oldSource.empty() && oldSource != targetSource)
        CloseLabelFile(Wide(oldSource));
    // Marked as changed so that a label without edits is also written under its new name. It is
    // marked again after a failure, so that closing the document still asks about it.
    target->SetDirty(true);
    if (!target->Commit(true)) {
        target->SetDirty(true);
        ShowMessage(MessageSaveFailed, newPath);
        ActivateViewOf(target);
        return;
    }
    RememberRecent(*target);
    ActivateViewOf(target);
}

// Writes the current document to its own file. An untitled one goes to SaveAsStock, and so does
// one changed by another program if the user picks Save As. For a document opened read-only the
// user is asked whether to save under another name.
void lumoDocManager::Save()
{
    TDocument* doc = GetCurrentDoc();
    if (!doc) {
        ShowTextLabelTemplate();
        return;
    }
    TTextTemplateWhileSaving textTemplate(*this);
    if ((doc->GetOpenMode() & ofWrite) || !doc->GetDocPath()) {
        if (!doc->GetDocPath()) {
            SaveAsStock();
            return;
        }
        if (!doc->IsDirty() && !IsFlagSet(dmSaveEnable))
            return;
        switch (AskOverwriteChanged(*doc)) {
        case IDCANCEL:
            return;
        case IDNO:
            SaveAsStock();
            return;
        default:
            break;
        }
        if (!doc->Commit(false)) {
            // A failed write leads to SaveAsStock if the user confirms the message, giving a
            // chance to pick a place that can be written.
            if (ShowMessage(MessageSaveFailed, DocPathOf(*doc)) == MSG_ANSWER_OK)
                SaveAsStock();
        }
        return;
    }
    const std::string text = LoadText(MessageReadOnlyText1) + LoadText(MessageReadOnlyText2);
    const std::string caption = LoadText(MessageReadOnlyCaption);
    if (MessageBox(nullptr, text.c_str(), caption.c_str(), MB_YESNO) == IDYES)
        SaveAsStock();
}

namespace {

// An in-place edit running on the document's label ends, its text taken as
// it stands, before the label is written.
void EndOnScreenEdit(TDocument& doc)
{
    auto* label = dynamic_cast<lumoDocument*>(&doc);
    TLabel* model = label ? label->GetLabel() : nullptr;
    if (model && model->OnScreenEdit) {
        TOnScreenEditLink* editor = model->OnScreenEdit;
        // Cleared before the edit is ended, so that whatever EndEdit sets off finds no edit
        // running on the label, and no pointer to a finished editor stays behind.
        model->OnScreenEdit = nullptr;
        editor->EndEdit(2);
    }
}

} // namespace

// Writes the label to a new path by lending it to a temporary document. The label itself is moved,
// not duplicated, so the original document has none until it is given back. Returns whether the
// write succeeded; throws TXOwl if the temporary document cannot take the label.
bool lumoDocManager::WriteCopy(TDocument& doc, TDocTemplate& tpl, const std::string& newPath)
{
    EndOnScreenEdit(doc);
    auto* label = dynamic_cast<lumoDocument*>(&doc);
    if (!label || !label->GetLabel())
        throw TXOwl("Can not downcast lumoDoc");
    TLabel* kept = label->GetData().ReleaseLabel();
    kept->SetProfileForm(false);
    kept->SetInitialZoomDone(false);
    PendingLabel = kept;
    TDocument* temporary = nullptr;
    try {
        temporary = CreateDoc(&tpl, nullptr, nullptr, NewTemporaryDoc);
    } catch (...) {
        temporary = nullptr;
    }
    // As in ReplaceDocument, a label nobody took must not wait in the slot for the next new
    // document.
    if (PendingLabel == kept)
        PendingLabel = nullptr;
    auto* copy = dynamic_cast<lumoDocument*>(temporary);
    if (!copy || copy->GetLabel() != kept) {
        if (copy && copy->GetLabel() == kept)
            copy->GetData().ReleaseLabel();
        if (temporary)
            CloseDoc(*temporary);
        // The label is returned before the throw, so that the caller's document is whole again
        // when the error arrives.
        label->GetData().SetLabel(std::unique_ptr<TLabel>(kept));
        throw TXOwl(temporary ? "Can not downcast lumoDoc" : "Can not create doc");
    }
    copy->SetDocPath(newPath.c_str());
    copy->SetDirty(true);
    // The write has to happen while the temporary document still holds the label. The result is
    // kept so that the label goes back in either case.
    const bool written = copy->Commit(true);
    // The label goes back to the document it belongs to.
    label->GetData().SetLabel(std::unique_ptr<TLabel>(copy->GetData().ReleaseLabel()));
    // Marked unchanged so that closing does not ask about it. The label must already have left by
    // now, because closing the document takes along whatever it still holds.
    copy->SetDirty(false);
    CloseDoc(*copy);
    if (written)
        doc.SetDirty(false);
    return written;
}

// Settles unsaved changes before a document goes away. True means it was unchanged, written or
// reverted; false means it must stay open. The loop returns to the question after a failed write,
// so the user can try again, discard or cancel.
bool lumoDocManager::FlushDoc(TDocument& doc)
{
    TTextTemplateWhileSaving textTemplate(*this);
    bool result = true;
    const bool hadPath = doc.GetDocPath() != nullptr;
    auto* label = dynamic_cast<lumoDocument*>(&doc);
    while (doc.IsDirty()) {
        UINT answer;
        // The order of these cases matters. Changes to a file being opened read-only are
        // discarded, an embedded document is saved without asking even in a silent run, and other
        // documents in silent or automated runs are reverted, since nobody can answer.
        if (ReadOnlyOpen)
            answer = IDNO;
        else if (doc.IsEmbedded())
            answer = IDYES;
        else if (SilentMode || AutomationMode)
            answer = IDNO;
        else
            answer = PostDocError(doc, IDS_DOCCHANGED, MB_YESNOCANCEL);
        // 0 means the question got no answer, for example because the box could not be shown. It
        // keeps the document open instead of discarding the changes.
        if (answer == UINT(IDCANCEL) || answer == 0) {
            result = false;
            break;
        }
        if (answer == UINT(IDNO)) {
            result = doc.Revert(true);
            break;
        }
        const bool textWithoutLbt = label && label->IsTextForm() && !DeskTop.EnableLBTFiles;
        // Writing over the document's own file that another program changed
        // meanwhile is asked first.
        bool anotherName = false;
        // The question is asked just where the document's own file would be overwritten. Embedded,
        // untitled and read-only documents do not write to it, and a text label that may not be
        // written as text goes to another name anyway.
        if (!doc.IsEmbedded() && doc.GetDocPath() && (doc.GetOpenMode() & ofWrite) && !textWithoutLbt) {
            const int choice = AskOverwriteChanged(doc);
            if (choice == IDCANCEL) {
                result = false;
                break;
            }
            anotherName = choice == IDNO;
        }
        // A new name is needed in four cases: the user asked for one, the document has none, it
        // was opened read-only, or its text form is switched off. Otherwise control goes straight
        // to the commit below.
        if (anotherName || (!doc.IsEmbedded() && !doc.GetDocPath()) || !(doc.GetOpenMode() & ofWrite) ||
            textWithoutLbt) {
            const std::string oldPath = DocPathOf(doc);
            const std::string oldSource = label ? label->GetSourcePath() : std::string();
            auto restore = [&] {
                doc.SetDocPath(oldPath.empty() ? nullptr : oldPath.c_str());
                if (label)
                    label->SetSourcePath(oldSource.c_str());
            };
            ReplaceTextLabelExtension(doc);
            const bool writing = (doc.GetOpenMode() & ofWrite) != 0;
            if (doc.GetDocPath() && !writing) {
                const std::string path = DocPathOf(doc);
                const std::string proposal = FolderOf(path) + LoadText(MessageCopyPrefix) + FileNameOf(path);
                doc.SetDocPath(proposal.c_str());
            }
            TDocTemplate* tpl = SelectAnySave(doc, true);
            if (!tpl) {
                restore();
                result = false;
                break;
            }
            const std::string newPath = DocPathOf(doc);
            // A writable document of the same type falls through to the commit with its new path.
            // A read-only one, and a text label whose form is switched off, are written through
            // WriteCopy. For another type, template and text form are changed first, and the
            // commit follows.
            if (tpl == doc.GetTemplate() && !textWithoutLbt) {
                if (!writing && !oldPath.empty()) {
                    if (newPath == oldPath) {
                        restore();
                        ShowMessage(MessageReadOnlySameName, newPath);
                        result = false;
                        break;
                    }
                    if (WriteCopy(doc, *tpl, newPath)) {
                        result = true;
                        break;
                    }
                    ShowMessage(MessageSaveFailed, newPath);
                    continue;
                }
            } else if (!textWithoutLbt) {
                doc.SetTemplate(tpl);
                if (label)
                    label->SetTextForm(tpl == TextLabelTemplate());
            } else {
                if (WriteCopy(doc, *tpl, newPath)) {
                    result = true;
                    break;
                }
                ShowMessage(MessageSaveFailed, newPath);
                continue;
            }
        }
        EndOnScreenEdit(doc);
        if (doc.Commit(false)) {
            result = true;
            break;
        }
        ShowMessage(MessageSaveFailed, DocPathOf(doc));
        // An embedded document is not asked, so asking again would repeat
        // the same failure: it stays open with its changes.
        if (doc.IsEmbedded()) {
            result = false;
            break;
        }
    }
    // A document is added to the recent files here if it got its first name during this call, for
    // which hadPath was noted before the loop.
    if (result && !hadPath && doc.GetDocPath())
        RememberRecent(doc);
    return result;
}
