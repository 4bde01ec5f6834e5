// The label clipboard block: data of the "KavexDesigner6" format pasted
// into a label (origin, variables, functions, objects, then the merge of
// the pasted variables and functions into the label's own).
#include "designer/model/document/TLabel.h"
#include "platform/win/shell/Clipboard.h"
#include "platform/win/shell/ClipboardFormats.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzVarSupport.h"
#include "designer/model/variables/TOperator.h"
#include "designer/model/variables/TVar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    static std::unique_ptr<TLabel> label = fuzz::MakeLabel();
    const UINT format = RegisterClipboardFormat("KavexDesigner6");
    TClipboard clipboard;
    clipboard.EmptyClipboard();
    clipboard.SetData(format, std::vector<uint8_t>(data, data + size));
    label->PasteFromClipboard(0, nullptr, (size & 1) != 0);
    // What was pasted is copied again and the label emptied for the next
    // input.
    label->CopyToClipboard();
    while (!label->GetObjects().empty())
        label->RemoveObject(label->GetObjects().front(), true);
    for (TOperator* function : label->GetOperators())
        delete function;
    label->GetOperators().clear();
    label->GetVariables().Clear();
    return 0;
}
