// Values set from outside: a variable's value by its name, and the reset
// of the label's variables to their defaults.
#include "designer/document/TLabel.h"

#include "designer/shell/services/TExtLumoError.h"
#include "designer/variables/TStepInfo.h"
#include "designer/variables/TVar.h"
#include "platform/win/codepage/CodePage.h"

#include <vector>

namespace {

// Puts values into the label's variables, either one found by name or, on reset, the defaults.
// Both ways go through the variable's own SetValueFromData. Names are compared by their NameKey,
// so case and outer blanks do not count. When a named variable returns a code other than 0, its
// description joins the error details before the code goes back to the caller.
constexpr int UnknownVariableName = 1140;
constexpr int VariableDetail = 1095;
constexpr unsigned DescriptionSize = 10240;

// Upper case without blanks at either end.
std::string NameKey(const std::string& name)
{
    const size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    // Both ends are inclusive, hence the + 1: "  Lot no " has first 2 and last 7, so 6 characters
    // remain and give "LOT NO".
    const size_t last = name.find_last_not_of(' ');
    return AnsiToUpper(name.substr(first, last - first + 1));
}

void AddDescription(TVar& var)
{
    std::vector<char> buffer(DescriptionSize, '\0');
    var.DescribeForError(buffer.data(), DescriptionSize, false);
    // Ends the text even if the description filled all 10240 bytes.
    buffer.back() = '\0';
    ExtLumoError().AddCode(VariableDetail, TLumoContents(buffer.data()));
}

} // namespace

int TLabel::SetVariableValueByName(const char* name, const TLumoContents& value, int step, int count)
{
    const std::string wanted = NameKey(name ? name : "");
    TVar* target = nullptr;
    // The newest variable (added last) wins a clash of names.
    const TVars& vars = GetVariables();
    // The test comes before the decrement, so three variables are visited as 2, 1, 0 and an empty
    // list is skipped without the unsigned index wrapping.
    for (size_t i = vars.size(); i-- > 0;)
        if (NameKey(vars[i]->LongName) == wanted) {
            target = vars[i];
            break;
        }
    if (!target)
        return UnknownVariableName;
    TStepInfo stepInfo;
    stepInfo.StepInt = step;
    int32_t labels = count;
    const int code = target->SetValueFromData(value, stepInfo, labels);
    if (code != 0)
        AddDescription(*target);
    return code;
}

int TLabel::ResetVariableValues()
{
    for (TVar* var : GetVariables()) {
        switch (var->InputType) {
        case VarClock:
        case VarPrinterClock:
        case VarFunctionOutput:
        case VarDatabase:
        case VarRichText:
            // Continues the for loop, not the switch: these types keep their value and their
            // PlaceholderQueued flag.
            continue;
        default:
            break;
        }
        TStepInfo none;
        none.StepInt = 0;
        int32_t unchanged = -1;
        const TLumoContents value = var->DefaultValue;
        var->SetValueFromData(value, none, unchanged);
        var->PlaceholderQueued = true;
    }
    return 1;
}
