// Prompted variables (kind 1): the value is entered in the print dialog or
// comes from a default; with an increment the variable is a counter.
#pragma once

#include "designer/model/variables/TVar.h"

#include <string>

// Kinds of default (DefaultType).
constexpr int32_t DefaultNone = 0;    // no default
constexpr int32_t DefaultOffered = 1; // a default is offered
constexpr int32_t DefaultFixed = 2;   // DefaultValue is the value; not prompted

class TPromptVar : public TVar {
public:
    // A prompted variable of the label: kind 1, a value is required.
    explicit TPromptVar(TLabelContext* label);
    // A variable with the ID; kind 0 until the caller sets it, the prompt
    // fields all 0, false or empty.
    TPromptVar(TLabelContext* label, int32_t id);
    // The base copy, kind 1, the prompt fields and the default value; no last
    // value.
    TPromptVar(const TPromptVar& other);
    ~TPromptVar() override;

    TVar* Clone() const override;
    bool Load(TIO& io) override;
    bool Save(TIO& io) override;
    int Reset(int mode) override;
    void ForgetLastValue() override;
    int StepLifetime(int labels, int factor) override;
    void GetDisplayValue(TLumoContents& out, bool convertDefault, bool showSample) override;
    // The base description, then "VarPrompt=" and the prompt.
    TLumoContents ErrorDescription() const override;
    int DescribeForError(char* buffer, unsigned size, bool append) override;
    bool NeedsDesignerValue() override;

    // ------------------------------------------------------------ fields
    std::string Prompt;
    // The whole text of Prompt when a file gave it in characters that the
    // code page lacks (see LabelTexts.h).
    TLumoContents KeptPrompt;
    TLumoContents WholePrompt() const;
    // Prompting mode of the print dialog, 0..3.
    int32_t PromptType = 0;
    // The value entered for the previous job.
    TLumoContents LastValue;
    int32_t DefaultType = DefaultNone;
    bool DynamicValue = false;
    bool ValueRequired = false;
    // Taken over into LabelsSinceStep for dynamic defaults.
    int32_t SavedLabelsSinceStep = 0;

private:
    // Prefix + the output picture's form of text, justified, + Suffix, with
    // its lines broken.
    void ShowConverted(TLumoContents& out, const TLumoContents& text);
};
