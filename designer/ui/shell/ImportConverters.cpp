// The import command (CM_IMPORT) and its converter modules.
#include "designer/ui/shell/ImportConverters.h"

#include "designer/model/document/TLabel.h"
#include "designer/ui/document/lumoDocManager.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/ui/shell/lumoApp.h"
#include "platform/framework/TDocTemplate.h"
#include "platform/framework/TFrameWindow.h"
#include "platform/framework/TOpenSaveDialog.h"
#include "platform/framework/TXOwl.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/folders/Folders.h"
#include "platform/win/shell/MessageBox.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Flags of the import dialog: the file and its folder must exist, no
// read-only box.
constexpr DWORD ImportDialogFlags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;

// The modules of the import list in force: the preferences' list, no longer
// than its count says.
std::vector<std::string> ImportModuleList()
{
    // Works on a copy, so cutting it leaves the preferences as they were. A negative count is
    // taken as 0 and gives an empty list; with three modules and a count of 2 the first two stay,
    // in their places. Both CmImport and RunImportConverter take the list from here, so a
    // converter number means the same module in both.
    std::vector<std::string> list = DeskTop.ImportFilters;
    const size_t count = size_t(std::max<int32_t>(DeskTop.ImportFilterCount, 0));
    if (list.size() > count)
        list.resize(count);
    return list;
}

// A text fit for the dialog's filter: "|" separates its parts.
std::string FilterPart(const char* text, char replacement)
{
    // A null text becomes an empty part. A "|" left inside a name or mask would split it in two
    // and shift every name and mask after it.
    std::string part = text ? text : "";
    std::replace(part.begin(), part.end(), '|', replacement);
    return part;
}

void RemoveFile(const std::string& path)
{
    // An empty path means that no temporary file was made. The result of the removal is ignored,
    // so a file that stays behind does not stop the import.
    if (!path.empty())
        std::remove(ToNativePath(path).c_str());
}

} // namespace

// ---------------------------------------------------------------- TImporter
TImporter::~TImporter()
{
    // ReadFormats unloads on each of its own returns; this covers an exception, such as a failed
    // allocation, while the module is still loaded.
    Unload();
}

void TImporter::Unload()
{
    // Clearing the handle makes a second call harmless, so the destructor can call this after
    // ReadFormats has done so.
    if (Module) {
        FreeLibrary(Module);
        Module = nullptr;
    }
}

void TImporter::ReadFormats(const char* moduleFileName, int& runningTotal)
{
    // Valid turns true only after the last step. Every early return thus leaves the importer
    // invalid, with FirstIndex still -1 and runningTotal unchanged.
    Valid = false;
    Module = LoadLibrary(moduleFileName);
    if (!Module) {
        RunLog("....Import converter %s not loaded: %s\r\n", moduleFileName ? moduleFileName : "",
               ModuleErrorText().c_str());
        return;
    }
    auto getNames = ProcAs<TGetFormatNamesProc>(::GetProcAddress(Module, "GetFormatNames"));
    auto getMasks = ProcAs<TGetFileMasksProc>(::GetProcAddress(Module, "GetFileMasks"));
    if (!getNames || !getMasks) {
        RunLog("....Import converter %s lacks GetFormatNames or GetFileMasks\r\n", moduleFileName);
        Unload();
        return;
    }
    // With a null buffer the module only answers its number of formats; the second call below
    // fills the slots.
    const int count = getNames(nullptr);
    // The limit also bounds the arrays: 1024 formats take 32768 bytes of names and 10240 bytes of
    // masks.
    if (count < 1 || count > MaxImportFormatsPerModule) {
        RunLog("....Import converter %s reports %d formats\r\n", moduleFileName, count);
        Unload();
        return;
    }
    FormatCount = count;
    // make_unique clears the array, so a slot the module leaves untouched reads as an empty text.
    FormatNames = std::make_unique<char[]>(size_t(count) * ImportFormatNameSize);
    FileMasks = std::make_unique<char[]>(size_t(count) * ImportFileMaskSize);
    getNames(FormatNames.get());
    getMasks(FileMasks.get());
    // Every slot ends within itself, whatever the module wrote into it.
    for (int i = 0; i < count; ++i) {
        // For i = 1 the last byte of the name slot is 1 * 32 + 31 = 63, that of the mask slot 1 *
        // 10 + 9 = 19.
        FormatNames[size_t(i) * ImportFormatNameSize + ImportFormatNameSize - 1] = '\0';
        FileMasks[size_t(i) * ImportFileMaskSize + ImportFileMaskSize - 1] = '\0';
    }
    // FirstIndex is the number of formats before this module: modules with 3 and 2 formats get 0
    // and 3, and the total becomes 5.
    FirstIndex = runningTotal;
    runningTotal += count;
    Valid = true;
    // Names and masks are copies by now, so the module need not stay loaded; RunImportConverter
    // loads it again for the conversion.
    Unload();
}

const char* TImporter::GetFormatName(int i) const
{
    // An importer that was refused has no array, so it answers an empty text here too.
    if (!FormatNames || i < 0 || i >= FormatCount)
        return "";
    return FormatNames.get() + size_t(i) * ImportFormatNameSize;
}

const char* TImporter::GetFileMask(int i) const
{
    if (!FileMasks || i < 0 || i >= FormatCount)
        return "";
    return FileMasks.get() + size_t(i) * ImportFileMaskSize;
}

// ---------------------------------------------------------------- helpers
std::vector<std::unique_ptr<TImporter>> ReadImporters(const std::vector<std::string>& moduleFileNames,
                                                      int& totalFormats)
{
    totalFormats = 0;
    std::vector<std::unique_ptr<TImporter>> importers;
    importers.reserve(moduleFileNames.size());
    for (const std::string& name : moduleFileNames) {
        auto importer = std::make_unique<TImporter>();
        importer->ReadFormats(name.c_str(), totalFormats);
        // An invalid importer is kept as well: its place in the vector must remain the module's
        // place in the list, which RunImportConverter uses to find the name.
        importers.push_back(std::move(importer));
    }
    return importers;
}

std::string BuildImportFilter(const std::vector<std::unique_ptr<TImporter>>& importers, int& listed)
{
    std::string filter;
    listed = 0;
    for (const auto& importer : importers) {
        if (!importer->Valid)
            continue;
        for (int i = 0; i < importer->FormatCount; ++i) {
            // In a mask ";" separates patterns, so a "|" there turns into a further pattern
            // instead of a new filter part.
            const std::string entry = FilterPart(importer->GetFormatName(i), ' ') + "|" +
                                      FilterPart(importer->GetFileMask(i), ';') + "|";
            // The 1 is for the terminating zero. An entry "Text|*.txt|" has 11 bytes: it still
            // fits behind 1012 bytes (1024 in all), but not behind 1013.
            if (filter.size() + entry.size() + 1 > size_t(ImportFilterSize)) {
                RunLog("....Import filter full: %d formats offered, the others left out\r\n", listed);
                return filter;
            }
            filter += entry;
            ++listed;
        }
    }
    return filter;
}

int FindImportConverter(const std::vector<std::unique_ptr<TImporter>>& importers, int filterIndex,
                        int& formatInModule)
{
    formatInModule = 0;
    for (size_t n = 0; n < importers.size(); ++n) {
        const TImporter& importer = *importers[n];
        if (!importer.Valid)
            continue;
        // The index counts from 1 and FirstIndex from 0, hence the open lower bound. With
        // FirstIndex 3 and 2 formats, indexes 4 and 5 match, and 5 gives format 2. An index of 0
        // matches no module.
        if (importer.FirstIndex < filterIndex && filterIndex <= importer.FirstIndex + importer.FormatCount) {
            formatInModule = filterIndex - importer.FirstIndex;
            return int(n);
        }
    }
    return -1;
}

// ---------------------------------------------------------------- the command
void lumoApp::CmImport()
{
    HWND owner = GetMainWindowHandle();
    const std::vector<std::string> modules = ImportModuleList();
    if (modules.empty()) {
        ShowMessageById(owner, MessageNoImportFilter);
        return;
    }

    std::string tempFile;
    std::string chosen;
    {
        int total = 0;
        std::vector<std::unique_ptr<TImporter>> importers = ReadImporters(modules, total);
        // Modules are listed, but none gave a usable format, so the user gets the same message as
        // for an empty list.
        if (total == 0) {
            ShowMessageById(owner, MessageNoImportFilter);
            return;
        }
        int listed = 0;
        const std::string filter = BuildImportFilter(importers, listed);

        TOpenSaveDialog::TData data(ImportDialogFlags, filter.c_str(), nullptr, DeskTop.ImportDirectory.c_str(),
                                    nullptr, 0, 0);  // room for the longest path
        TFileOpenDialog dialog(GetMainWindow(), data);
        if (dialog.Execute() != IDOK)
            return;
        chosen = data.FileName ? data.FileName : "";

        int format = 0;
        const int converter = FindImportConverter(importers, data.FilterIndex, format);
        if (converter < 0 || chosen.empty())
            return;

        tempFile = CreateTempFileIn(DeskTop.ImportDirectory, "limp");
        if (tempFile.empty()) {
            RunLog("....No temporary file for the import in %s\r\n", DeskTop.ImportDirectory.c_str());
            return;
        }
        // On failure the temporary file goes at once, and the cleared name ends the command after
        // this block, when the importers are destroyed.
        if (!RunImportConverter(converter, format, chosen.c_str(), tempFile.c_str())) {
            RemoveFile(tempFile);
            tempFile.clear();
        }
    }
    if (tempFile.empty())
        return;

    // The converted file is read as a text label without a view; its label
    // then becomes a new, untitled label of its own window.
    TLabel* label = nullptr;
    try {
        TDocTemplate* textTemplate = GetLabelTextTemplate();
        TDocument* doc = (textTemplate && GetDocManager())
                             ? GetDocManager()->CreateDoc(textTemplate, tempFile.c_str(), nullptr, dtNoAutoView)
                             : nullptr;
        if (doc) {
            doc->SetDocPath(nullptr);
            // A document of another type leaves label null, and then no new window is opened.
            // After ReleaseLabel the label no longer belongs to doc and outlives its deletion.
            if (auto* labelDoc = dynamic_cast<lumoDocument*>(doc))
                label = labelDoc->GetData().ReleaseLabel();
            doc->SetDirty(false);
            doc->Close();
            delete doc;

            if (label) {
                // Set before CreateDoc, since the new document takes its label from here. If
                // PendingLabel still equals label afterwards, nobody took it.
                PendingLabel = label;
                label->SetProfileForm(false);
                GetDocManager()->CreateDoc(GetLabelTemplate(), nullptr, nullptr, dtNewDoc);
            }
        }
    } catch (const TXOwl& error) {
        RunLog("....Import: %s\r\n", error.what());
        // Showing the message may throw in its turn; caught here, it cannot skip the clean-up of
        // the label and the temporary file below.
        try {
            if (error.GetErrorCode())
                ShowMessageById(owner, int(error.GetErrorCode()));
        } catch (const std::exception& shown) {
            RunLog("....Import: message %u not shown: %s\r\n", error.GetErrorCode(), shown.what());
        }
    } catch (const std::exception& error) {
        RunLog("....Import: %s\r\n", error.what());
    }
    // A label no new document took is not left for the next one.
    if (label && PendingLabel == label) {
        // Cleared before the delete, so that PendingLabel never points to a destroyed label.
        PendingLabel = nullptr;
        delete label;
    }
    // Reached after a successful import and after the exceptions caught above alike.
    RemoveFile(tempFile);
}

bool lumoApp::RunImportConverter(int converter, int format, const char* source, const char* target)
{
    // The list is read anew, and converter is checked against it before it is used as an index.
    const std::vector<std::string> modules = ImportModuleList();
    if (converter < 0 || converter >= int(modules.size()))
        return false;
    const std::string& name = modules[size_t(converter)];
    HMODULE module = LoadLibrary(name.c_str());
    if (!module) {
        RunLog("....Import converter %s not loaded: %s\r\n", name.c_str(), ModuleErrorText().c_str());
        return false;
    }
    auto convert = ProcAs<TConvertFileProc>(::GetProcAddress(module, "ConvertFile"));
    auto showError = ProcAs<TShowErrorMsgProc>(::GetProcAddress(module, "ShowErrorMsg"));
    auto getError = ProcAs<TGetErrorMsgProc>(::GetProcAddress(module, "GetErrorMsg"));
    if (!convert) {
        RunLog("....Import converter %s lacks ConvertFile\r\n", name.c_str());
        FreeLibrary(module);
        return false;
    }

    // Only 0 counts as converted. A negative result has its text in the module, a positive one is
    // itself the number of a designer message.
    const int result = convert(source ? source : "", target ? target : "", format);
    if (result < 0) {
        std::string text;
        std::string caption;
        LoadStringById(nullptr, TextImportFailed, text);
        LoadStringById(nullptr, TextImportCaption, caption);
        HWND owner = GetMainWindowHandle();
        if (SilentMode) {
            // One byte more than the size told to the module, for the zero set after the call.
            // Without GetErrorMsg the buffer stays empty, and only the number tells of the
            // failure.
            char buffer[ImportErrorTextSize + 1] = {};
            if (getError) {
                getError(buffer, ImportErrorTextSize);
                buffer[ImportErrorTextSize] = '\0';
            }
            LastErrorNumber = result;
            // The module's text is in the ANSI code page, while LastErrorText holds UTF-8.
            LastErrorText = AnsiToUtf8(buffer);
        } else if (showError) {
            showError(owner, text.c_str(), caption.c_str());
        } else {
            // The module has no error display of its own.
            RunLog("....Import converter %s failed with %d\r\n", name.c_str(), result);
            ::MessageBox(owner, text.c_str(), caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
        }
    } else if (result > 0) {
        ShowMessageById(GetMainWindowHandle(), result);
    }
    // Freed only now, because showError and getError point into the module and it must stay loaded
    // while they are called.
    FreeLibrary(module);
    return result == 0;
}
