// Opening dropped and listed files.
#include "designer/ui/shell/TFileDrop.h"

#include "designer/model/services/Messages.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TExtLumoError.h"
#include "platform/framework/DropFiles.h"
#include "platform/framework/TApplication.h"
#include "platform/framework/TDocManager.h"
#include "platform/framework/TDocTemplate.h"
#include "platform/framework/TDocument.h"
#include "platform/framework/TFrameWindow.h"
#include "platform/framework/TMDIClient.h"
#include "platform/framework/TWindowView.h"
#include "platform/win/codepage/CodePage.h"

#include <vector>

namespace {

// The frame window in which one of doc's views is shown, or null.
TWindow* FrameOfDocument(TDocument& doc)
{
    // A document can have several views; the first whose window has a parent decides.
    for (TView* view = doc.GetViewList(); view; view = doc.NextView(view)) {
        if (TWindow* window = view->GetWindow())
            if (TWindow* parent = window->GetParent())
                return parent;
    }
    return nullptr;
}

} // namespace

// A null name is stored as an empty one, so Name() never answers null and OpenDroppedFiles may
// read its first character.
TFileDrop::TFileDrop(const char* name, const POINT& point, bool inClient)
    : name_(name ? name : "")
    , point_(point)
    , inClient_(inClient ? 1 : 0)
{
}

TDroppedFileServices& DroppedFileServices()
{
    // Made on the first call and shared from then on, so services set through the reference are
    // seen by each later run.
    static TDroppedFileServices services;
    return services;
}

void OpenDroppedFiles(TApplication& app, const TFileDropList& list)
{
    TDocManager* manager = TDocManager::ForApplication(&app);
    if (!manager)
        return;
    TDroppedFileServices& services = DroppedFileServices();

    for (const auto& entry : list) {
        const char* name = entry->Name();

        // Already open: bring its child frame to the front.
        if (TDocument* open = manager->FindDocument(name)) {
            TWindow* child = FrameOfDocument(*open);
            TFrameWindow* main = app.GetMainWindow();
            auto* client = main ? dynamic_cast<TMDIClient*>(main->GetClientWindow()) : nullptr;
            // Posted, so the loop goes on and the child comes forward once messages are handled
            // again. A file already open is not opened a second time, even when there is no frame
            // to activate.
            if (child && client)
                client->PostMessage(WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child->GetHandle()), 0);
            continue;
        }

        // Files of no known kind are left alone.
        TDocTemplate* tpl = manager->MatchTemplate(name);
        if (!tpl)
            continue;

        // Open through the label-file library, which may answer with a local copy.
        std::string local;
        int openMode = 0;
        int version = -1;
        int result = 0;
        // Without the service the file is read where it lies, and result and openMode keep their
        // 0.
        if (services.OpenLabelFile)
            result = services.OpenLabelFile(name, local, openMode, version);
        else
            local = name;
        // Files opened before the failing one stay open; those after it in the list are not tried.
        if (result != 0) {
            std::string error = services.LastErrorText ? services.LastErrorText() : std::string();
            ExtLumoError().AddMessage(TLumoContents(""), TLumoContents(Utf8ToWide(error)));
            std::string parameter = std::string("LabelName=") + name;
            if (services.ShowMessage)
                services.ShowMessage(MessageCannotOpenDroppedFile, parameter.c_str());
            else
                ShowMessageById(nullptr, MessageCannotOpenDroppedFile, nullptr, TLumoContents(Utf8ToWide(parameter)));
            return;
        }

        // A file the library hands out read-only opens read-only.
        bool switchedReadOnly = false;
        bool oldReadOnly = false;
        // The setting outlives this file, so it is switched only when the old value can also be
        // read and put back.
        if (openMode == 1 && services.GetReadOnlyOpen && services.SetReadOnlyOpen) {
            oldReadOnly = services.GetReadOnlyOpen();
            services.SetReadOnlyOpen(true);
            switchedReadOnly = true;
        }

        // The label reads the local copy knowing the name it was given by.
        TDocument* doc = nullptr;
        // An exception must not leave the setting at read-only for later files: it is restored
        // first and the exception then passed on.
        try {
            doc = tpl->CreateDoc(local.c_str(), 0, name);
        } catch (...) {
            if (switchedReadOnly)
                services.SetReadOnlyOpen(oldReadOnly);
            throw;
        }

        // Without a document nothing enters the recent-file list, and the run goes on with the
        // next file. The document's own path is preferred to the dropped name, which serves when
        // it has none.
        if (doc) {
            if (name[0] != '\0' && services.AddRecentFile) {
                const char* path = doc->GetDocPath();
                services.AddRecentFile(path ? path : name);
            }
        }
        if (switchedReadOnly)
            services.SetReadOnlyOpen(oldReadOnly);
    }
}

void EvDropFiles(TApplication& app, TDropInfo drop)
{
    UINT count = drop.DragQueryFileCount();
    TFileDropList list;
    for (UINT i = 0; i < count; ++i) {
        UINT length = drop.DragQueryFileNameLen(i);
        // One byte more than the length, for the ending zero: a name of 12 bytes takes 13.
        std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
        drop.DragQueryFile(i, buffer.data(), length + 1);
        POINT point{0, 0};
        // The point belongs to the drop as a whole, so the files of one drop share it.
        bool inClient = drop.DragQueryPoint(point);
        list.Add(buffer.data(), point, inClient);
    }
    OpenDroppedFiles(app, list);
    // Comes after the last query, because it frees the memory the drop's names are read from.
    drop.DragFinish();
}
