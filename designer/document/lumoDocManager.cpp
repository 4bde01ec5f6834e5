#include "designer/document/lumoDocManager.h"

#include "designer/document/DocTemplates.h"
#include "designer/document/TStockDocument.h"
#include "designer/document/lumoDocument.h"
#include "designer/shell/services/Messages.h"
#include "designer/shell/services/RunLog.h"
#include "platform/win/automation/Automation.h"

lumoDocManager::lumoDocManager(int mode, TApplication* app) : TDocManager(mode, app) {}

lumoDocManager::~lumoDocManager() = default;

void lumoDocManager::HideTextLabelTemplate()
{
    if (TDocTemplate* tpl = TextLabelTemplate())
        tpl->SetFlag(dtHidden);
}

void lumoDocManager::ShowTextLabelTemplate()
{
    if (TDocTemplate* tpl = TextLabelTemplate())
        tpl->ClearFlag(dtHidden);
}

UINT lumoDocManager::PostDocError(TDocument& doc, UINT sid, UINT choice)
{
    // Questions keep the framework's buttons; error notices take the
    // designer's message route with the reason in the details.
    if (choice != 0 && choice != MB_OK)
        return TDocManager::PostDocError(doc, sid, choice);
    std::string reason;
    if (auto* label = dynamic_cast<lumoDocument*>(&doc))
        reason = label->GetLastError();
    else if (auto* stock = dynamic_cast<TStockDocument*>(&doc))
        reason = stock->GetLastError();
    const std::string name = doc.GetDocPath() ? doc.GetDocPath() : doc.GetTitle();
    RunLog("....Document message %u for \"%s\": %s\r\n", sid, name.c_str(), reason.c_str());
    try {
        if (!reason.empty())
            ExtLumoError().AddMessage(TLumoContents(reason), TLumoContents(name));
        // A document that cannot be opened is reported as a label that
        // cannot be opened, with its name.
        if (sid == IDS_UNABLEOPEN)
            ShowMessageById(nullptr, MessageCannotOpenLabel, nullptr, ("LabelName=" + name).c_str());
        else
            ShowMessageById(nullptr, int32_t(sid), nullptr, name.c_str());
        return IDOK;
    } catch (const TXAuto&) {
        ExtLumoError().Clear();
        return TDocManager::PostDocError(doc, sid, choice);
    }
}
