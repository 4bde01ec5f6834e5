#include "designer/model/document/DocTemplates.h"

#include "designer/model/document/TLabelHooks.h"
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

// The templates are made by the program's windows (they bind the views) the
// first time one is asked for.
TTemplates& Made()
{
    TTemplates& t = Templates();
    if (!t.Label) {
        if (TLabelHooks::MakeDocTemplates)
            TLabelHooks::MakeDocTemplates();
        else
            RunLog("....Label hook MakeDocTemplates not set\r\n");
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
    TTemplates& t = Made();
    for (TDocTemplate* tpl : {t.Label, t.Stock, t.TextLabel})
        if (tpl)
            manager.AttachTemplate(*tpl);
}

TDocTemplate* LabelTemplate()
{
    return Made().Label;
}

TDocTemplate* TextLabelTemplate()
{
    return Made().TextLabel;
}

TDocTemplate* StockTemplate()
{
    return Made().Stock;
}
