// Seeds of the label clipboard harness: objects with a variable and a
// function copied by the label's own copy.
#include "tests/fuzz/FuzzSeeds.h"
#include "tests/fuzz/FuzzVarSupport.h"

#include "designer/model/document/TLabel.h"
#include "designer/model/objects/TRectangle.h"
#include "designer/model/objects/TText.h"
#include "designer/model/variables/TConcOperator.h"
#include "designer/model/variables/TPromptVar.h"
#include "platform/win/shell/Clipboard.h"
#include "platform/win/shell/ClipboardFormats.h"

KAVEX_FUZZ_SEEDS(label_clipboard)
{
    auto label = fuzz::MakeLabel();
    auto* var = new TPromptVar(label.get(), 10001);
    var->InputType = VarPrompted;
    label->GetVariables().Add(var);
    auto* conc = new TConcOperator(*label, 1, label->GetVariables(), true);
    conc->InVars.Add(var);
    var->GetConsumers().push_back(conc);
    // Texts in scripts the code page lacks: their whole texts follow the
    // objects.
    fuzz::GiveWholeTexts(*var, conc);
    OperatorListAdd(label->GetOperators(), conc);
    auto* box = new TRectangle(label.get(), label->NextObjectId());
    box->Name = "Box";
    label->AddObject(box, false);
    auto* text = new TText(label.get(), label->NextObjectId(), 100, 100);
    text->Name = "Caption";
    if (!conc->OutVars.empty())
        text->Var = conc->OutVars[0];
    label->AddObject(text, false);
    label->SelectAllOfType(300);
    if (!label->CopyToClipboard())
        return;
    const std::vector<uint8_t> bytes = TClipboard().GetData(RegisterClipboardFormat("KavexDesigner6"));
    fuzz::WriteSeed(folder, "objects", std::string(bytes.begin(), bytes.end()));
#ifdef KAVEX_SOURCE_DIR
    // A block written with the records' whole texts in place.
    fuzz::WriteSeed(folder, "texts-in-place",
                    fuzz::ReadWholeFile(std::string(KAVEX_SOURCE_DIR) + "/tests/data/labels/texts-in-place.clipboard"));
#endif
}
