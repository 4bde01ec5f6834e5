// What the harnesses of variable and function records share: a label with
// the formats of FORMATS.DEF, and the uses of a variable that was read.
#pragma once

#include "designer/model/document/TLabel.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/variables/TFormat.h"
#include "designer/model/variables/TOperator.h"
#include "designer/model/variables/TPromptVar.h"
#include "designer/model/variables/TVar.h"

#include <memory>
#include <string>

namespace fuzz {

// The global formats, loaded once from the source tree's FORMATS.DEF.
inline void LoadGlobalFormats()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    GlobalFormats.clear();
    LoadFormatsDef((std::string(KAVEX_SOURCE_DIR) + "/resources/FORMATS.DEF").c_str(), GlobalFormats);
}

// A fresh label whose format list holds the global formats.
inline std::unique_ptr<TLabel> MakeLabel()
{
    LoadGlobalFormats();
    auto label = std::make_unique<TLabel>();
    for (const auto& f : GlobalFormats)
        label->GetFormats().push_back(std::make_unique<TFormat>(*f));
    return label;
}

// Shows, samples and prints a variable read from outside data, as the
// design view and the printout would.
inline void UseVariable(TVar& v, uint8_t mode)
{
    DeskTop.VariableViewMode = mode & 1;
    TLumoContents out;
    v.GetDisplayValue(out, (mode & 2) != 0, (mode & 4) != 0);
    v.GetSampleValue(out, (mode & 8) != 0);
    v.GetPrintValue(out, nullptr);
    v.GetMaxInputLength();
    v.WholeLongName();
    v.WholeDescription();
    TLumoContents typed("12");
    v.ValidateValue(typed);
    DeskTop.VariableViewMode = 0;
}

// A prompted variable's name, description, prompt and the name of the
// variable whose change rolls it over and, when given, a
// function's description in scripts the code page lacks: whole texts
// beside their narrow members, as a file in any script gives them.
inline void GiveWholeTexts(TPromptVar& var, TOperator* function = nullptr)
{
    var.KeptLongName = TLumoContents(u"Счётчик");
    var.LongName = var.KeptLongName.narrow();
    var.KeptDescription = TLumoContents(u"数量 📦");
    var.Description = var.KeptDescription.narrow();
    var.KeptPrompt = TLumoContents(u"Κωδικός?");
    var.Prompt = var.KeptPrompt.narrow();
    var.SelectedVarName = TLumoContents(u"Остаток");
    if (function) {
        function->KeptDescription = TLumoContents(u"合计 ✓");
        function->Description = function->KeptDescription.narrow();
    }
}

} // namespace fuzz
