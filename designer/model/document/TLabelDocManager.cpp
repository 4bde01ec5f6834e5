/*
 * Matches document templates to file names, and turns document errors into messages, stored errors
 * or values for the file service. Matching runs from MatchTemplate through MatchFilterPattern to
 * WildcardMatch. Errors enter at PostDocError, which fills OpenNotice with a cannot-open failure
 * when that pointer is set, and otherwise goes on to a question or a notice. A failure kept as a
 * value can be shown later through ShowFileError, which joins the same notice route.
 * SuppressNextCannotOpen and OpenErrorReported are one-shot flags on that route, cleared where
 * they take effect.
 */
#include "designer/model/document/TLabelDocManager.h"

#include "designer/model/document/DocTemplates.h"
#include "designer/model/document/LabelFileLibrary.h"
#include "designer/model/document/LabelStream.h"
#include "designer/model/document/TStockDocument.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/ProgramFlags.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/services/TDeskTop.h"
#include "platform/framework/TXOwl.h"
#include "platform/util/TextUtil.h"
#include "platform/win/automation/Automation.h"
#include "platform/win/codepage/CodePage.h"

#include <cctype>

// Static, so one pending skip is shared by all managers; the next cannot-open notice to reach
// PostDocError uses it up.
bool TLabelDocManager::SuppressNextCannotOpen = false;

// A null path becomes "", because building a std::string from a null pointer is undefined; callers
// can simply test empty().
std::string DocPathOf(TDocument& doc)
{
    return doc.GetDocPath() ? doc.GetDocPath() : "";
}

namespace {

// The file name with its extension (a store path cut at its query).
std::string FileNameOf(const std::string& path)
{
    // The query is cut before the search, so a slash or dot inside it is not taken for part of the
    // file name.
    const std::string plain = WithoutStoreQuery(path);
    size_t pos = plain.find_last_of("/\\");
    return pos == std::string::npos ? plain : plain.substr(pos + 1);
}

std::string FolderOf(const std::string& path)
{
    const std::string plain = WithoutStoreQuery(path);
    size_t pos = plain.find_last_of("/\\");
    // The separator stays on the folder, so folder and name can be joined directly; a bare name
    // gives "".
    return pos == std::string::npos ? std::string() : plain.substr(0, pos + 1);
}

} // namespace

TLabelDocManager::TLabelDocManager(int mode, TApplication* app, TLabelWindows* windows)
    : TDocManager(mode, app), WindowCalls(windows)
{
}

TLabelDocManager::~TLabelDocManager() = default;

void TLabelDocManager::HideTextLabelTemplate()
{
    if (TDocTemplate* tpl = TextLabelTemplate()) {
        // The flag alone makes MatchTemplate skip the template; ShowTextLabelTemplate has to undo
        // both the flag and the filter.
        tpl->SetFlag(dtHidden);
        tpl->SetFileFilter("*.999");
    }
}

void TLabelDocManager::ShowTextLabelTemplate()
{
    if (TDocTemplate* tpl = TextLabelTemplate()) {
        tpl->ClearFlag(dtHidden);
        tpl->SetFileFilter("*.lbt");
    }
}

// ---------------------------------------------------------------- templates by name

bool TLabelDocManager::WildcardMatch(const char* text, const char* pattern)
{
    if (!text || !pattern)
        return false;
    for (;; ++text, ++pattern) {
        // Whatever follows '*' in the pattern is not looked at: "ab*z" matches "abc".
        if (*pattern == '*')
            return true;
        if (*pattern == '\0')
            return *text == '\0' || *text == '"';
        if (*text == '\0')
            return false;
        // The casts matter: toupper is undefined for negative values, which a plain char above 127
        // can give.
        if (*pattern != '?' && std::toupper(static_cast<unsigned char>(*text)) !=
                                   std::toupper(static_cast<unsigned char>(*pattern)))
            return false;
    }
}

bool TLabelDocManager::MatchFilterPattern(const std::string& path, const std::string& pattern)
{
    // Dots and blanks after the extension do not hide the kind: "a.lbt. "
    // is a text label (the file keeps its whole name).
    std::string name = FileNameOf(path);
    // For a name of dots and blanks alone, find_last_not_of gives npos; npos + 1 wraps to 0 and
    // the whole name is erased, so the dot test below rejects it.
    name.erase(name.find_last_not_of(". ") + 1);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size())
        return false;
    const std::string base = name.substr(0, dot);
    const std::string ext = name.substr(dot + 1);
    const size_t patternDot = pattern.rfind('.');
    const std::string patternBase = patternDot == std::string::npos ? pattern : pattern.substr(0, patternDot);
    const std::string patternExt = patternDot == std::string::npos ? std::string() : pattern.substr(patternDot + 1);
    // Base and extension are matched apart, since '*' would otherwise swallow the extension.
    // "Box.v2.LBT" against "*.lbt" compares "Box.v2" with "*" and "LBT" with "lbt", and matches.
    return WildcardMatch(base.c_str(), patternBase.c_str()) && WildcardMatch(ext.c_str(), patternExt.c_str());
}

TDocTemplate* TLabelDocManager::MatchTemplate(const char* path)
{
    if (!path)
        return nullptr;
    // Template order decides when several filters fit, as the first match is returned.
    for (TDocTemplate* tpl : GetTemplates()) {
        const std::string filter = tpl->GetFileFilter();
        if (filter.empty() || tpl->IsFlagSet(dtHidden))
            continue;
        size_t start = 0;
        // Walks the patterns between semicolons. With "*.lbl;*.lbt" the pieces start at 0 and 6;
        // the last one ends at 11, so start becomes 12 and the loop stops. Empty pieces are
        // skipped.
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

TDocTemplate* TLabelDocManager::TemplateOfTypedName(TDocTemplate* chosen, const std::string& path)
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
    const std::string ext = textutil::AsciiLower(name.substr(dot));
    // The template getter can return null, in which case the chosen type is kept.
    if (ext == ".lbt" && TextLabelTemplate())
        return TextLabelTemplate();
    if (ext == ".lbl" && LabelTemplate())
        return LabelTemplate();
    return chosen;
}

void TLabelDocManager::TakeFormOfTemplate(TDocument& doc, TDocTemplate* tpl)
{
    auto* label = dynamic_cast<lumoDocument*>(&doc);
    // tpl needs its own null test: a missing text label template is null too, and a null tpl would
    // compare equal to it.
    if (!label || !tpl || (tpl != LabelTemplate() && tpl != TextLabelTemplate()))
        return;
    label->SetTextForm(tpl == TextLabelTemplate());
}

void TLabelDocManager::ReplaceTextLabelExtension(TDocument& doc)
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
    // A search rather than a comparison, so an extension with something after ".lbt", such as a
    // trailing blank, is replaced as well.
    if (textutil::AsciiLower(name.substr(dot)).find(".lbt") == std::string::npos)
        return;
    // "C:\Jobs\Box.LBT" becomes "C:\Jobs\Box.lbl"; only the path held by the document changes
    // here, no file is renamed.
    path = FolderOf(path) + name.substr(0, dot) + ".lbl";
    doc.SetDocPath(path.c_str());
}

// ---------------------------------------------------------------- notices

UINT TLabelDocManager::PostDocError(TDocument& doc, UINT sid, UINT choice)
{
    const std::string name =
        DocPathOf(doc).empty() ? std::string(doc.GetTitle() ? doc.GetTitle() : "") : DocPathOf(doc);
    // Must come before the plain suppress test below, or a suppressed failure would never reach
    // the file service as a value.
    if (sid == IDS_UNABLEOPEN && OpenNotice) {
        // The file service opens: the failure becomes its value.
        std::string reason;
        if (auto* label = dynamic_cast<lumoDocument*>(&doc))
            reason = label->GetLastError();
        else if (auto* stock = dynamic_cast<TStockDocument*>(&doc))
            reason = stock->GetLastError();
        *OpenNotice = TLabelFileError{MessageCannotOpenLabel, "LabelName=" + name, name, reason, sid, false};
        // A suppressed failure is still recorded, but marked Reported so that ShowFileError stays
        // quiet about it.
        if (SuppressNextCannotOpen) {
            SuppressNextCannotOpen = false;
            OpenNotice->Reported = true;
        }
        return IDOK;
    }
    if (sid == IDS_UNABLEOPEN && SuppressNextCannotOpen) {
        SuppressNextCannotOpen = false;
        return 0;
    }
    // Anything other than a plain OK box expects an answer and so counts as a question.
    if (choice != 0 && choice != MB_OK)
        return AskDocQuestion(doc, sid, choice);
    std::string reason;
    if (auto* label = dynamic_cast<lumoDocument*>(&doc))
        reason = label->GetLastError();
    else if (auto* stock = dynamic_cast<TStockDocument*>(&doc))
        reason = stock->GetLastError();
    return ReportDocNotice(sid, name, reason);
}

UINT TLabelDocManager::AskDocQuestion(TDocument& doc, UINT sid, UINT)
{
    // The first error of a silent run is kept; later questions do not overwrite it.
    if (SilentMode && LastErrorNumber == 0) {
        std::string text;
        if (LoadStringById(CurrentLanguageModule, sid, text) == 0 || text.empty())
            text = "Error: Message not found";
        LastErrorNumber = int32_t(sid);
        LastErrorText = AnsiToUtf8(text.substr(0, 256));
        LastErrorDetail = DocPathOf(doc);
    }
    RunLog("....Document question %u for \"%s\" not asked: no window\r\n", sid, DocPathOf(doc).c_str());
    return 0;
}

UINT TLabelDocManager::ReportDocNotice(UINT sid, const std::string& name, const std::string& reason)
{
    // Notices take the message route with the reason in the details.
    RunLog("....Document message %u for \"%s\": %s\r\n", sid, name.c_str(), reason.c_str());
    // Leaves before any detail is added, so an error already held in a silent run stays as it is.
    if (SilentMode && LastErrorNumber != 0)
        return 0;
    // The reason has to be added before the message is shown, as it supplies that message's
    // details.
    if (!reason.empty())
        ExtLumoError().AddMessage(TLumoContents(Utf8ToWide(reason)), TLumoContents(Utf8ToWide(name)));
    // A document that cannot be opened is reported as a label that cannot
    // be opened, with its name, unless the label reader has reported why
    // already (once).
    if (sid == IDS_UNABLEOPEN && OpenErrorReported) {
        OpenErrorReported = false;
        // Drops the detail added just above, which would otherwise be left without a message of
        // its own.
        ExtLumoError().Clear();
        return IDOK;
    }
    if (sid == IDS_UNABLEOPEN)
        ShowFileMessage(MessageCannotOpenLabel, "LabelName=" + name);
    else
        ShowFileMessage(int(sid), name);
    return IDOK;
}

int TLabelDocManager::ShowFileMessage(int number, const std::string& parameter)
{
    // This value is returned if the message server cannot be reached, so callers get "no answer"
    // instead of an exception.
    int32_t answer = MSG_ANSWER_NONE;
    try {
        ShowMessageById(nullptr, number, &answer, TLumoContents(Utf8ToWide(parameter)));
    } catch (const TXAuto&) {
        ExtLumoError().Clear();
        RunLog("....Message %d not shown: the message server cannot be reached\r\n", number);
    }
    return answer;
}

void TLabelDocManager::ShowFileError(const TLabelFileError& error)
{
    if (!error || error.Reported)
        return;
    // A failure that came from a document notice goes back through ReportDocNotice, so the
    // silent-run and OpenErrorReported rules apply to it too.
    if (error.Notice != 0) {
        ReportDocNotice(error.Notice, error.Name, error.Reason);
        return;
    }
    if (!error.Reason.empty())
        ExtLumoError().AddMessage(TLumoContents(""), TLumoContents(Utf8ToWide(error.Reason)));
    ShowFileMessage(error.Message, error.Text);
}
