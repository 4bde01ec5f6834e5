/*
 * Keeps the document templates in one shared static holder that is filled on demand. Registering
 * with a manager has that manager's windows make the templates if none are held yet; the windows
 * hand them over through SetDocTemplates, and registration then attaches them. Until that has
 * happened the getters answer null.
 */
#include "designer/model/document/DocTemplates.h"

#include "designer/model/document/TLabelDocManager.h"
#include "designer/model/label/TLabelWindows.h"
#include "designer/model/services/RunLog.h"
#include "platform/framework/TDocManager.h"
#include "platform/framework/TDocTemplate.h"

namespace {

struct TTemplates {
    TDocTemplate* Label = nullptr;
    TDocTemplate* TextLabel = nullptr;
    TDocTemplate* Stock = nullptr;
};

TTemplates& Templates()
{
    static TTemplates templates;
    return templates;
}

// The templates are made by the program's windows (they bind the views),
// those handed to the first label document manager that registers them.
TTemplates& Made(TDocManager& manager)
{
    // A reference, not a copy: what SetDocTemplates stores during MakeDocTemplates is visible in t
    // on return.
    TTemplates& t = Templates();
    // Label alone decides; while it is null, each registration tries again.
    if (!t.Label) {
        auto* labels = dynamic_cast<TLabelDocManager*>(&manager);
        if (TLabelWindows* windows = labels ? labels->Windows() : nullptr)
            windows->MakeDocTemplates();
        else
            RunLog("....Document manager without windows: no document templates\r\n");
    }
    return t;
}

} // namespace

void SetDocTemplates(TDocTemplate* label, TDocTemplate* textLabel, TDocTemplate* stock)
{
    Templates() = TTemplates{label, textLabel, stock};
}

void RegisterDocTemplates(TDocManager& manager)
{
    TTemplates& t = Made(manager);
    // A template that was not made is skipped.
    for (TDocTemplate* tpl : {t.Label, t.Stock, t.TextLabel})
        if (tpl)
            manager.AttachTemplate(*tpl);
}

TDocTemplate* LabelTemplate()
{
    return Templates().Label;
}

TDocTemplate* TextLabelTemplate()
{
    return Templates().TextLabel;
}

TDocTemplate* StockTemplate()
{
    return Templates().Stock;
}
