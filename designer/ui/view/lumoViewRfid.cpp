// The label view's RFID settings commands: the label's tag settings read
// from an RFID settings file (a copy of it is read, so a file that fails
// stays as the user had it) and written to one (a new file renamed over the
// old only when it is whole).
#include "designer/ui/view/lumoView.h"

#include "components/lbars/CommandIds.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/document/TRFIDTag.h"
#include "designer/model/printing/TRFIDTagManager.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/TDeskTop.h"
#include "platform/framework/TCommandEnabler.h"
#include "platform/framework/TOpenSaveDialog.h"

namespace {

const char RfidSettingsFilter[] = "RFID settings (*.ini)|*.ini|All files (*.*)|*.*|";
// "The RFID settings could not be written to the file."
constexpr int32_t RfidSettingsNotWritten = 32552;

// The file the user chooses; empty when the dialog was cancelled.
std::string ChooseRfidFile(TWindow* parent, bool save)
{
    const unsigned flags = save ? OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT
                                : OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    TOpenSaveDialog::TData data(flags, RfidSettingsFilter, nullptr, DeskTop.LabelsDirectory.c_str(), "ini",
                                0, 1);  // room for the longest path (4096 bytes)
    int answer = IDCANCEL;
    if (save) {
        TFileSaveDialog dialog(parent, data);
        answer = dialog.Execute();
    } else {
        TFileOpenDialog dialog(parent, data);
        answer = dialog.Execute();
    }
    if (answer != IDOK || !data.FileName || !data.FileName[0])
        return std::string();
    return data.FileName;
}

} // namespace

void lumoView::CmImportRfidSettings()
{
    TLabel* label = ViewData.GetLabel(false);
    if (!label || !label->GetRFIDTag())
        return;
    const std::string path = ChooseRfidFile(this, false);
    if (path.empty())
        return;
    // A file that cannot be read has been reported (32551) and changes nothing.
    if (!ImportRfidSettings(*label, path, GetHandle()))
        return;
    Doc.SetDirty(true);
    label->RefreshObjects();
    Invalidate();
}

void lumoView::CmExportRfidSettings()
{
    TLabel* label = ViewData.GetLabel(false);
    if (!label || !label->GetRFIDTag())
        return;
    const std::string path = ChooseRfidFile(this, true);
    if (path.empty())
        return;
    if (!ExportRfidSettings(*label, path, GetHandle())) {
        const std::string detail = "FileName=" + path;
        ShowMessageById(GetHandle(), RfidSettingsNotWritten, nullptr, detail.c_str());
    }
}

void lumoView::CeExportRfidSettings(TCommandEnabler& ce)
{
    const TLabel* label = ViewData.GetLabel(false);
    ce.Enable(label && label->GetRFIDTag() && label->GetRFIDTag()->GetTagId() != -1);
}
