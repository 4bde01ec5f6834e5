#include "designer/document/DocTemplates.h"

#include "designer/document/TStockDocument.h"
#include "designer/document/lumoDocument.h"
#include "designer/view/TStockView.h"
#include "designer/view/lumoView.h"
#include "platform/framework/TDocManager.h"
#include "platform/framework/TDocTemplate.h"

namespace {

// Flags shared by the three templates (those of their registration tables):
// documents go with their last view, new documents are opened too, the
// folder follows the dialog, and saving asks before replacing a file.
constexpr DWORD CommonFlags = dtAutoDelete | dtAutoOpen | dtUpdateDir | dtOverwritePrompt;

using TLabelTemplate = TDocTemplateT<lumoDocument, lumoView>;
using TStockTemplate = TDocTemplateT<TStockDocument, TStockView>;

TLabelTemplate& LabelTpl()
{
    static TLabelTemplate* tpl = [] {
        auto* t = new TLabelTemplate("KavexDesigner Label", "*.lbl", nullptr, "lbl", CommonFlags | dtSelected);
        t->ViewName = "lumoView";
        return t;
    }();
    return *tpl;
}

TStockTemplate& StockTpl()
{
    static TStockTemplate* tpl = [] {
        auto* t = new TStockTemplate("KavexDesigner Stock", "*.stk", nullptr, "stk", CommonFlags);
        t->ViewName = "stockView";
        return t;
    }();
    return *tpl;
}

TLabelTemplate& TextLabelTpl()
{
    static TLabelTemplate* tpl = [] {
        auto* t = new TLabelTemplate("KavexDesigner Label (text)", "*.lbt", nullptr, "lbt", CommonFlags);
        t->ViewName = "lumoView";
        return t;
    }();
    return *tpl;
}

} // namespace

void RegisterDocTemplates(TDocManager& manager)
{
    manager.AttachTemplate(LabelTpl());
    manager.AttachTemplate(StockTpl());
    manager.AttachTemplate(TextLabelTpl());
}

TDocTemplate* LabelTemplate()
{
    return &LabelTpl();
}

TDocTemplate* TextLabelTemplate()
{
    return &TextLabelTpl();
}

TDocTemplate* StockTemplate()
{
    return &StockTpl();
}
