// The designer's three document templates as a program without windows
// makes them: label, text label and stock documents whose views are no
// windows. A test of the model alone hands them out through the stand-in of
// the program's windows (LabelWindowsDouble.h: DocTemplates).
#pragma once

#include "designer/model/document/DocTemplates.h"
#include "designer/model/document/TStockDocument.h"
#include "designer/model/document/lumoDocument.h"
#include "platform/framework/TDocTemplate.h"
#include "platform/framework/TView.h"

namespace modeltest {

// A view that is no window.
template <class D>
class TPlainView : public TView {
public:
    explicit TPlainView(D& doc) : TView(doc) {}
};

// Makes the templates once (they live as long as the program, as the
// windows' do) and hands them to SetDocTemplates.
inline void MakePlainDocTemplates()
{
    using TLabelTemplate = TDocTemplateT<lumoDocument, TPlainView<lumoDocument>>;
    using TStockTemplate = TDocTemplateT<TStockDocument, TPlainView<TStockDocument>>;
    constexpr DWORD flags = dtAutoDelete | dtAutoOpen | dtUpdateDir | dtOverwritePrompt;
    static TLabelTemplate label("KavexDesigner Label", "*.lbl", nullptr, "lbl", flags | dtSelected);
    static TStockTemplate stock("KavexDesigner Stock", "*.stk", nullptr, "stk", flags);
    static TLabelTemplate textLabel("KavexDesigner Label (text)", "*.lbt", nullptr, "lbt", flags);
    SetDocTemplates(&label, &textLabel, &stock);
}

} // namespace modeltest
