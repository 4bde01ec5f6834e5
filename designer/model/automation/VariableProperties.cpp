/*
 * Answers a property name with the text of one field of a variable. Two tables pair each name with
 * a small reader function, one for fields of TVar and one for those only TPromptVar has.
 * GetVariablePropertyText searches the first table, then the second if the object is a TPromptVar,
 * and runs only the reader whose name matches. A new property therefore needs just a new row in
 * the right table.
 */
#include "designer/model/automation/VariableProperties.h"

#include "designer/model/services/LabelTexts.h"
#include "designer/model/variables/TPromptVar.h"
#include "designer/model/variables/TVar.h"

#include <cctype>
#include <functional>
#include <utility>
#include <vector>

namespace {

// Walks both strings in step; b must end in a zero byte, since its length is not passed.
bool SameName(const std::string& a, const char* b)
{
    size_t i = 0;
    // The casts keep bytes above 127 from reaching tolower as negative values, for which its
    // behaviour is undefined.
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i])))
            return false;
    // Both must end together, so a prefix is no match: "Step" against "StepInt" leaves the loop at
    // i = 4 with b[4] = 'I' and gives false.
    return i == a.size() && !b[i];
}

std::string Flag(bool on) { return on ? "1" : "0"; }

using TField = std::pair<const char*, std::function<std::string(const TVar&)>>;

const std::vector<TField>& VariableFields()
{
    // Built once, on the first call; the returned reference stays good for later calls.
    static const std::vector<TField> fields = {
        {"ID", [](const TVar& v) { return std::to_string(v.ID); }},
        {"LongName", [](const TVar& v) { return ByteForm(v.WholeLongName()); }},
        {"Prefix", [](const TVar& v) { return ByteForm(v.Prefix); }},
        {"Suffix", [](const TVar& v) { return ByteForm(v.Suffix); }},
        {"InputType", [](const TVar& v) { return std::to_string(v.InputType); }},
        {"FormatID", [](const TVar& v) { return std::to_string(v.FormatID); }},
        {"Length", [](const TVar& v) { return std::to_string(v.Length); }},
        {"FixedLength", [](const TVar& v) { return Flag(v.FixedLength); }},
        {"LineLength", [](const TVar& v) { return std::to_string(v.LineLength); }},
        {"nLines", [](const TVar& v) { return std::to_string(v.nLines); }},
        {"MultiLine", [](const TVar& v) { return Flag(v.MultiLine); }},
        {"DefaultValue", [](const TVar& v) { return ByteForm(v.DefaultValue); }},
        {"HasMinValue", [](const TVar& v) { return Flag(v.HasMinValue); }},
        {"MinValue", [](const TVar& v) { return ByteForm(v.MinValue); }},
        {"HasMaxValue", [](const TVar& v) { return Flag(v.HasMaxValue); }},
        {"MaxValue", [](const TVar& v) { return ByteForm(v.MaxValue); }},
        {"IncrementType", [](const TVar& v) { return std::to_string(v.IncrementType); }},
        {"StepKind", [](const TVar& v) { return std::to_string(v.StepInfo.StepKind); }},
        {"StepInt", [](const TVar& v) { return std::to_string(v.StepInfo.StepInt); }},
        {"StepDay", [](const TVar& v) { return std::to_string(v.StepInfo.StepDay); }},
        {"StepMon", [](const TVar& v) { return std::to_string(v.StepInfo.StepMon); }},
        {"StepYear", [](const TVar& v) { return std::to_string(v.StepInfo.StepYear); }},
        {"StepHour", [](const TVar& v) { return std::to_string(v.StepInfo.StepHour); }},
        {"StepMin", [](const TVar& v) { return std::to_string(v.StepInfo.StepMin); }},
        {"StepSec", [](const TVar& v) { return std::to_string(v.StepInfo.StepSec); }},
        {"Count", [](const TVar& v) { return std::to_string(v.Count); }},
        {"RollOver", [](const TVar& v) { return Flag(v.RollOver); }},
    };
    return fields;
}

using TPromptField = std::pair<const char*, std::function<std::string(const TPromptVar&)>>;

// These readers take a TPromptVar, so they can run only after the cast in GetVariablePropertyText
// has succeeded.
const std::vector<TPromptField>& PromptFields()
{
    static const std::vector<TPromptField> fields = {
        {"Prompt", [](const TPromptVar& v) { return ByteForm(v.WholePrompt()); }},
        {"PromptType", [](const TPromptVar& v) { return std::to_string(v.PromptType); }},
        {"DefaultType", [](const TPromptVar& v) { return std::to_string(v.DefaultType); }},
        {"DynamicValue", [](const TPromptVar& v) { return Flag(v.DynamicValue); }},
        {"ValueRequired", [](const TPromptVar& v) { return Flag(v.ValueRequired); }},
    };
    return fields;
}

} // namespace

bool GetVariablePropertyText(const TVar& var, const std::string& property, std::string& text)
{
    // Emptied first so that a failed lookup leaves no old text behind. property must therefore not
    // be the same string as text, or the name would be gone before the search.
    text.clear();
    for (const auto& [name, read] : VariableFields())
        if (SameName(property, name)) {
            text = read(var);
            return true;
        }
    // The pointer form of the cast gives null for another kind of variable, which skips the prompt
    // table and ends in false.
    if (const auto* prompt = dynamic_cast<const TPromptVar*>(&var))
        for (const auto& [name, read] : PromptFields())
            if (SameName(property, name)) {
                text = read(*prompt);
                return true;
            }
    return false;
}
