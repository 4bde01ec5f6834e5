// The application's own commands: the last stop of the command routing.
#include "designer/ui/shell/lumoAppCommands.h"
#include "platform/util/TextUtil.h"

#include "components/digalgo/TAlgo.h"
#include "designer/model/services/TIStockManagerProxy.h"
#include "designer/model/document/DocTemplates.h"
#include "designer/model/document/LabelFileLibrary.h"
#include "designer/model/document/TLabel.h"
#include "designer/ui/document/lumoDocManager.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/objects/TFontCache.h"
#include "designer/model/devices/TLumoPrinter.h"
#include "designer/ui/printing/lumoClient.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/ProgramFlags.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/services/StartupGlobals.h"
#include "designer/ui/frame/TBarsLibrary.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TExtLumoError.h"
#include "designer/ui/shell/TFileDrop.h"
#include "designer/model/services/TMailer.h"
#include "designer/model/services/TNTSecurity.h"
#include "designer/model/services/Utilities.h"
#include "designer/ui/shell/lumoApp.h"
#include "platform/framework/DropFiles.h"
#include "platform/framework/TDocManager.h"
#include "platform/framework/TDocTemplate.h"
#include "platform/framework/TDocument.h"
#include "platform/framework/TFrameWindow.h"
#include "platform/framework/TMDIChild.h"
#include "platform/framework/TMDIClient.h"
#include "platform/framework/TMenu.h"
#include "platform/framework/TOpenSaveDialog.h"
#include "platform/framework/TWindowView.h"
#include "platform/framework/TXOwl.h"
#include "platform/win/automation/Automation.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/folders/Folders.h"
#include "platform/win/printing/Printers.h"
#include "platform/win/registry/Registry.h"
#include "platform/win/shell/FileSecurity.h"
#include "platform/win/shell/Mail.h"
#include "platform/win/shell/Process.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// The product name that item CM_ABOUTITEM of the last menu carries in front.
constexpr const char* ProductName = "KavexDesigner";
constexpr UINT MenuItemAbout = CM_ABOUTITEM;
// The File menu items of the outside form converter, and the count above
// which the File menu still holds them.
constexpr int FormConverterItemFirst = 7;
constexpr int FormConverterItemSecond = 8;
constexpr int FileMenuItemsWithConverter = 16;
// Room of texts read from the menu.
constexpr int MenuTextSize = 64;

HWND HandleOf(TWindow* window)
{
    return window ? window->GetHandle() : nullptr;
}

bool FileExists(const std::string& name)
{
    std::error_code error;
    return !name.empty() && std::filesystem::exists(ToNativePath(name), error);
}

void DeleteFileQuietly(const std::string& name)
{
    std::error_code error;
    if (!name.empty())
        std::filesystem::remove(ToNativePath(name), error);
}

// The MDI child frame that shows a document, or null.
TWindow* ChildFrameOf(TDocument& doc)
{
    for (TView* view = doc.GetViewList(); view; view = doc.NextView(view))
        if (TWindow* window = view->GetWindow())
            if (TWindow* parent = window->GetParent())
                return parent;
    return nullptr;
}

// Starts a program found by its Windows name, shown normally; no shell.
bool StartProgramNamed(const std::string& name)
{
    const std::string program = FindProgram(name);
    if (program.empty())
        return false;
    PROCESS_INFORMATION info;
    if (!StartProgram(program, {program}, std::string(), &info))
        return false;
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return true;
}

} // namespace

// ---------------------------------------------------------------- helpers
std::string MailAttachmentName(const char* title)
{
    std::string name = title && *title ? title : "Document";
    if (!textutil::ContainsNoCase(name, ".lbl"))
        name += ".lbl";
    return name;
}

bool SendDocumentByMail(TMailer& mailer, TDocument& doc, HWND owner)
{
    // The document's state, given back after the copy is written.
    const std::string keptPath = doc.GetDocPath() ? doc.GetDocPath() : "";
    const std::string keptTitle = doc.GetTitle() ? doc.GetTitle() : "";
    const bool keptDirty = doc.IsDirty();

    // A copy of the label under a temporary name with the label extension.
    const std::string reserved = CreateTempFileIn(TempFolder(), "lml");
    if (reserved.empty()) {
        RunLog("....No temporary file for the mail copy\r\n");
        return false;
    }
    std::string copy = reserved;
    const size_t dot = copy.rfind('.');
    const size_t slash = copy.find_last_of("\\/");
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        copy.resize(dot);
    copy += ".lbl";

    bool written = false;
    try {
        doc.SetDocPath(copy.c_str());
        written = doc.Commit(true);
    } catch (const std::exception& error) {
        RunLog("....Mail copy not written: %s\r\n", error.what());
    }
    doc.SetDocPath(keptPath.empty() ? nullptr : keptPath.c_str());
    doc.SetTitle(keptTitle.c_str());
    doc.SetDirty(keptDirty);

    ULONG result = MAPI_E_FAILURE;
    if (written) {
        const std::string attachment = MailAttachmentName(keptTitle.c_str());
        result = mailer.SendFiles(owner, copy.c_str(), attachment.c_str(), 0);
    }
    // A copy no mail program took is of no further use; one handed over
    // stays for the mail program to read.
    if (result != SUCCESS_SUCCESS)
        DeleteFileQuietly(copy);
    DeleteFileQuietly(reserved);
    return result == SUCCESS_SUCCESS;
}

std::string PrintersInUse(TDocManager& manager)
{
    std::string text;
    for (TDocument* doc = manager.GetDocList().Next(nullptr); doc; doc = manager.GetDocList().Next(doc)) {
        auto* labelDoc = dynamic_cast<lumoDocument*>(doc);
        TLabel* label = labelDoc ? labelDoc->GetLabel() : nullptr;
        if (!label)
            continue;
        if (!text.empty())
            text += ",";
        text += "\"" + label->GetPrinter().DeviceName + "\"";
    }
    return text;
}

std::string LabelConverterPath()
{
    const std::string program = ToNativePath(ProgramPath);
    const size_t slash = program.rfind('/');
    const std::string folder = slash == std::string::npos ? ProgramFolder() : program.substr(0, slash);
    return folder + "/" + LabelConverterProgramName;
}

std::string DownloaderProgramPath()
{
    TRegistryKey key(HKEY_LOCAL_MACHINE, DownloaderFoldersKey, KEY_READ);
    if (!key.IsOpen())
        return std::string();
    char folder[MAX_PATH] = {};
    DWORD size = sizeof folder;
    DWORD type = 0;
    if (RegQueryValueEx(key.GetHandle(), DownloaderAppDirValue, nullptr, &type, reinterpret_cast<BYTE*>(folder),
                        &size) != ERROR_SUCCESS)
        return std::string();
    folder[MAX_PATH - 1] = '\0';
    std::string path = folder;
    if (path.empty() || (path.back() != '\\' && path.back() != '/'))
        path += "\\";
    return path + DownloaderProgramName;
}

void OpenRecentFileEntry(lumoApp& app, const char* entryText)
{
    const std::string entry = entryText ? entryText : "";
    lumoDocManager* manager = app.GetDocManager();
    if (!manager)
        return;

    // The local name of the entry, as the label-file library keeps it.
    const std::string searchName = LabelFiles::Fetch(entry, true).LocalPath;

    // Open already: its window comes to the front.
    if (TDocument* open = searchName.empty() ? nullptr : manager->FindDocument(searchName.c_str())) {
        if (TWindow* child = ChildFrameOf(*open)) {
            RunLog("....Document already opened, activating view.\r\n");
            if (TMDIClient* client = app.GetMainWindowClient())
                client->SendMessage(WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child->GetHandle()), 0);
        }
        if (auto* labelDoc = dynamic_cast<lumoDocument*>(open))
            labelDoc->SetSourcePath(entry.c_str());
        RunLog("...CmRecentFile END\r\n");
        return;
    }

    // The file service fetches the entry through the library (its latest
    // version) and opens it.
    const TLabelFetch fetch = LabelFiles::Fetch(entry);
    // A file that is gone leaves the list (the library reports a missing
    // local file as not found).
    if (fetch.Library == LabelFileErrorNotFound || (!fetch.Error && !FileExists(fetch.LocalPath))) {
        RunLog("....Function >> access(\"%s\",0) << failed to find specified file.\r\n", entry.c_str());
        ShowMessageById(app.GetMainWindowHandle(), MessageRecentFileMissing);
        BarsLibrary.RemoveMRUItem(entry.c_str());
        RunLog("...CmRecentFile END\r\n");
        return;
    }
    if (fetch.Error) {
        ExtLumoError().AddMessage(TLumoContents(Utf8ToWide(fetch.Error.Reason)), TLumoContents(""));
        ShowMessageById(app.GetMainWindowHandle(), MessageRecentFileNotOpened, nullptr,
                        TLumoContents(Utf8ToWide("LabelName=" + entry)));
        return;
    }

    TLabelOpenRequest request;
    request.Path = fetch.LocalPath;
    request.Source = entry;
    request.ReadOnly = fetch.ReadOnly;
    request.Fetched = true;
    try {
        const TLabelOpened opened = manager->Files().Open(request);
        if (opened.Error && !opened.Error.Reported)
            manager->ShowFileError(opened.Error);
    } catch (const TXOwl& error) {
        RunLog("....EXCEPTION - ResId = %d\r\n", int(error.GetErrorCode()));
        ShowMessageById(app.GetMainWindowHandle(), int(error.GetErrorCode()));
        BarsLibrary.RemoveMRUItem(entry.c_str());
    }
    RunLog("...CmRecentFile END\r\n");
}

void InstallDroppedFileServices()
{
    TDroppedFileServices& services = DroppedFileServices();
    services.OpenLabelFile = [](const std::string& name, std::string& localName, int& openMode, int& version) {
        return OpenLabelFile(name, localName, openMode, &version);
    };
    services.LastErrorText = [] {
        std::string text;
        GetLabelFileLibraryError(text);
        return text;
    };
    services.GetReadOnlyOpen = [] {
        lumoApp* app = GetLumoApp();
        return app && app->GetDocManager() && app->GetDocManager()->IsReadOnlyMode();
    };
    services.SetReadOnlyOpen = [](bool readOnly) {
        if (lumoApp* app = GetLumoApp())
            if (lumoDocManager* manager = app->GetDocManager())
                manager->SetReadOnlyOpen(readOnly);
    };
    services.AddRecentFile = [](const char* path) {
        if (lumoApp* app = GetLumoApp())
            app->AddRecentFile(path);
    };
    services.ShowMessage = nullptr;
}

// ---------------------------------------------------------------- template accessors
TDocTemplate* GetLabelTemplate()
{
    return LabelTemplate();
}

TDocTemplate* GetLabelTextTemplate()
{
    return TextLabelTemplate();
}

TDocTemplate* GetStockTemplate()
{
    return StockTemplate();
}

void SetLabelTemplateDirectory(const char* directory)
{
    if (TDocTemplate* tpl = LabelTemplate())
        tpl->SetDirectory(directory);
}

// ---------------------------------------------------------------- lumoApp
void lumoApp::AddRecentFile(const char* path)
{
    if (DeskTop.Silent || DeskTop.WasRestartManagerClosed || !path)
        return;
    BarsLibrary.RemoveMRUItem(path);
    BarsLibrary.AddMRUItem(path);
}

void lumoApp::EvDropFiles(TDropInfo drop)
{
    ::EvDropFiles(*this, drop);
}

void lumoApp::PreProcessMenu(HMENU menu)
{
    TApplication::PreProcessMenu(menu);
    if (!menu)
        return;

    // Without the outside form converter its two File menu items go.
    if (!FormConverterProxy) {
        HMENU fileMenu = GetSubMenu(menu, 0);
        if (fileMenu && GetMenuItemCount(fileMenu) > FileMenuItemsWithConverter) {
            DeleteMenu(fileMenu, FormConverterItemSecond, MF_BYPOSITION);
            DeleteMenu(fileMenu, FormConverterItemFirst, MF_BYPOSITION);
        }
    }

    // The product name in front of item CM_ABOUTITEM of the last menu, once.
    const int count = GetMenuItemCount(menu);
    HMENU lastMenu = count > 0 ? GetSubMenu(menu, count - 1) : nullptr;
    if (!lastMenu || GetMenuState(lastMenu, MenuItemAbout, MF_BYCOMMAND) == UINT(-1))
        return;
    char text[MenuTextSize + 1] = {};
    GetMenuString(lastMenu, MenuItemAbout, text, MenuTextSize + 1, MF_BYCOMMAND);
    if (std::strncmp(text, ProductName, std::strlen(ProductName)) != 0) {
        const std::string label = std::string(ProductName) + " " + text;
        ModifyMenu(lastMenu, MenuItemAbout, MF_BYCOMMAND | MF_STRING, MenuItemAbout, label.c_str());
    }
}

void lumoApp::CmToolEnable(TCommandEnabler& ce)
{
    TMDIClient* client = GetMainWindowClient();
    TMDIChild* child = client ? client->GetActiveMDIChild() : nullptr;
    TWindow* view = child ? child->GetClientWindow() : nullptr;
    if (!view) {
        ce.Enable(false);
        return;
    }
    view->EvCommandEnable(ce);
    // The view carries these commands out; an enabler it leaves alone
    // follows the framework's rule for a handled command.
    if (!ce.GetHandled())
        ce.Enable(true);
}

void lumoApp::CmOpenCommandFile()
{
    RunChosenCommandFile(1);
}

void lumoApp::CeOpenCommandFile(TCommandEnabler& ce)
{
    ce.Enable(RunningPrintJobs() == 0);
}

void lumoApp::CmRunCommandFile()
{
    RunChosenCommandFile(3);
}

void lumoApp::CmAlgorithms()
{
    if (Algo)
        Algo->Manipulate(GetMainWindowHandle(), -1);
}

void lumoApp::CeAlgorithms(TCommandEnabler& ce)
{
    ce.Enable(RunningPrintJobs() == 0);
}

void lumoApp::CeLabelConverter(TCommandEnabler& ce)
{
    ce.Enable(!FindProgram(LabelConverterPath()).empty());
}

void lumoApp::CmLabelConverter()
{
    StartProgramNamed(LabelConverterPath());
}

void lumoApp::CeSendMail(TCommandEnabler& ce)
{
    TDocument* current = DocManager ? DocManager->GetCurrentDoc() : nullptr;
    if (MailFirstUse)
        ce.Enable(current != nullptr);
    else
        ce.Enable(Mailer && current && Mailer->CanSendMail());
}

void lumoApp::CmSendMail()
{
    HWND owner = GetMainWindowHandle();
    if (MailFirstUse) {
        MailFirstUse = false;
        try {
            Mailer = std::make_unique<TMailer>();
        } catch (const std::exception& error) {
            RunLog("....Mailer not created: %s\r\n", error.what());
            Mailer.reset();
            ShowMessageById(owner, MessageMailUnavailable);
        }
    }
    if (!Mailer)
        return;
    if (!Mailer->CanSendMail()) {
        ShowMessageById(owner, MessageMailUnavailable);
        return;
    }
    TDocument* doc = DocManager ? DocManager->GetCurrentDoc() : nullptr;
    if (!doc)
        return;

    SendDocumentByMail(*Mailer, *doc, owner);
}

LRESULT lumoApp::CmRecentFile(WPARAM item, LPARAM)
{
    RunLog("...CmRecentFile BEGIN\r\n");
    // The entry whole, however long (a name in any script takes several
    // bytes a character).
    std::vector<char> text(size_t(std::max(BarsLibrary.GetMRULength(int(item)), 0)) + 1, '\0');
    BarsLibrary.GetMRUText(int(item), text.data(), int(text.size()));
    OpenRecentFileEntry(*this, text.data());
    return 0;
}

void lumoApp::CmTools(UINT id)
{
    if (id != CM_TOOLS_FIRST)
        return;
    const std::string path = DownloaderProgramPath();
    if (path.empty())
        return;
    if (FindProgram(path).empty() || !StartProgramNamed(path)) {
        const std::string parameter = "Path=" + path;
        ShowMessageById(GetMainWindowHandle(), MessageDownloaderMissing, nullptr, parameter.c_str());
    }
}

void lumoApp::CmClearCaches()
{
    FontCache.Clear();
    EvWinIniChange("clear cache");
}

void lumoApp::CmStockManagement()
{
    // The labels re-read their stocks' flags whatever the manager answered.
    if (!RunStockManagement(HandleToLong(HandleOf(GetMdiClient()))))
        return;
    if (lumoClient* client = GetMdiClient())
        client->ReloadStockFlags();
}

LRESULT lumoApp::EvActivateChild(WPARAM child, LPARAM)
{
    if (lumoClient* client = GetMainWindowClient())
        client->SendMessage(WM_MDIACTIVATE, child, 0);
    return 0;
}

void lumoApp::CmInstallPrinter()
{
    int labels = 0;
    if (DocManager)
        for (TDocument* doc = DocManager->GetDocList().Next(nullptr); doc; doc = DocManager->GetDocList().Next(doc))
            if (dynamic_cast<lumoDocument*>(doc))
                ++labels;
    std::vector<std::string> before;
    for (const TPrinterEntry& p : EnumPrinterEntries())
        before.push_back(p.Name);
    if (!BarsLibrary.InstallPrinter(labels, GetMainWindowHandle()))
        return;
    // The user learns which printer is now there.
    for (const TPrinterEntry& p : EnumPrinterEntries())
        if (std::find(before.begin(), before.end(), p.Name) == before.end())
            ShowMessageById(GetMainWindowHandle(), MessagePrinterInstalled, nullptr, ("PrinterName=" + p.Name).c_str());
}

void lumoApp::CmUninstallPrinter()
{
    const std::string printers = DocManager ? PrintersInUse(*DocManager) : std::string();
    BarsLibrary.UninistalPrinter(printers.c_str(), GetMainWindowHandle());
}

void lumoApp::CmOpenTemplate()
{
    if (!DocManager)
        return;
    const int before = DocManager->GetDocList().Count();

    // Only label files are offered, and the chosen one opens read-only.
    DocManager->SetReadOnlyOpen(true);
    DocManager->HideTextLabelTemplate();
    const bool fromTemplates = !DeskTop.TemplatesDirectory.empty();
    if (fromTemplates)
        SetLabelTemplateDirectory(DeskTop.TemplatesDirectory.c_str());
    auto restore = [&] {
        if (fromTemplates)
            SetLabelTemplateDirectory(DeskTop.LabelsDirectory.c_str());
        DocManager->ShowTextLabelTemplate();
        DocManager->SetReadOnlyOpen(false);
    };
    try {
        DocManager->CmFileOpen();
    } catch (...) {
        restore();
        throw;
    }
    restore();

    // The new documents have no file: saving asks for a name, and the
    // template itself is never overwritten.
    const int added = DocManager->GetDocList().Count() - before;
    TDocument* doc = DocManager->GetDocList().Next(nullptr);
    for (int i = 0; i < added && doc; ++i, doc = DocManager->GetDocList().Next(doc)) {
        doc->SetDocPath(nullptr);
        doc->SetDirty(true);
    }
}
