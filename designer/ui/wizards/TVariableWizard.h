// The base of the text and barcode wizards: an object wizard whose general
// page chooses between fixed contents and a variable, followed by the
// variable pages (kind, prompted, counter, advanced counter, date or time,
// further settings). It keeps the pages' record and controls, walks the
// pages by the chosen kind, answers the controls the pages share and makes
// the prompted, counter or clock variable the record describes.
//
// The logic works on the record and the label, so it runs without windows.
#pragma once

#include "designer/ui/wizards/TObjectWizard.h"
#include "designer/ui/wizards/TVariablePages.h"

#include <memory>
#include <vector>

class TClockVar;
class TPromptVar;
class TRadioButton;
class TVar;

class TVariableWizard : public TObjectWizard {
public:
    enum Page { PageGeneral, PageKind, PagePrompt, PageCounter, PageCounterAdvanced, PageClock, PageAdvanced };
    // The general page's choice between fixed contents and a variable, and
    // the button of the special-character menu of its contents edit.
    static constexpr int IdFixed = 325, IdVariable = 317, IdSpecialCharacters = 28115;

    TVariablePagesRecord Var;

    int GetNextPage(int page) override;
    // The page the wizard opens on, chosen from the object's variable.
    int GetStartPage() const { return StartPage; }

    // The handlers (the controls are read first and shown again after).
    virtual void KindChanged() = 0;
    virtual void SourceChanged() = 0;
    virtual void PrinterElementChanged() = 0;
    void CounterLengthChanged();
    void RollOverChanged();
    void UpdateCounterSample();
    void UpdateClockSample();

    // The first missing entry: message number and control, 0 when none.
    virtual int FindMissingEntry(int& control) const = 0;
    // The codes of what keeps the printer from keeping the counter or the
    // clock (empty: it can).
    virtual std::vector<int> PrinterCounterProblems() = 0;
    virtual std::vector<int> PrinterClockProblems() = 0;

protected:
    // pages, sections and pictures: the wizard's seven pages.
    TVariableWizard(TWindow* parent, const tagCATEGORYDEF* pages, const tagV3WIZSECTION* sections,
                    const int* pictures, TObject* object, bool notNew);
    ~TVariableWizard() override;

    // The controls into the records (nothing while the window does not exist).
    virtual void ReadControls() = 0;
    // The general page has the variable chosen, as the record holds it.
    virtual bool IsVariableChosen() const = 0;
    // The special-character menu of the general page's contents edit.
    virtual void ShowSpecialCharacters() = 0;

    // Makes the controls of the variable pages; the general page's come first.
    void MakeVariablePages();

    int StartPage = PageGeneral;
    // Back walks home from the start page through the pages a user would
    // have passed: the general page, and the kind page as well when
    // throughKind.
    void StartHistory(bool throughKind);

    // The general page's choice between fixed contents and a variable; the
    // wizard makes the buttons with its own captions.
    TRadioButton* FixedRadio = nullptr;
    TRadioButton* VariableRadio = nullptr;
    // Shows the choice; the buttons can be used while enabled, and fixed
    // contents count as chosen only then.
    void WriteSourceChoice(bool variable, bool enabled);
    // Whether the variable is chosen: as the buttons show it, or as the
    // record holds it while the window does not exist.
    bool VariableChoiceShown() const;

    // The page the wizard opens on for a variable tool's sub-command (1
    // prompted, 2 counter, 3 date, 4 time, else the kind page), and the kind
    // the sub-command preselects (otherwise for anything else).
    static int StartPageForTool(int toolKind);
    static TVariablePagesRecord::Kind KindForTool(int toolKind, TVariablePagesRecord::Kind otherwise);
    // Prefix and suffix of the variable the object had (kept when empty).
    void ReadAffixes(const TVar* var);
    // The offsets of a date or time variable, as the record's kind names them.
    void ReadClockOffsets(const TVar& var);
    // The help topic of the date or time page and of the further settings,
    // from the topic of the page.
    int VariableHelpTopic(int topic) const;

    // The first missing entry of the prompted and counter pages: message
    // number and control, 0 when none.
    int FindMissingVariableEntry(int& control) const;
    // The codes of what keeps the label's printer from keeping the counter.
    // fontFlags: bit 1 the printer can keep it, 2 with prefix and suffix, 4
    // not counting down; elements: the counters the printer would keep on
    // one label; supportAsked: a printer without counters counts against.
    std::vector<int> CounterLimitProblems(int fontFlags, int elements, bool supportAsked) const;

    // A new prompted variable or counter, or a new date or time variable
    // (offsets: they count), of the record's settings. It has the label's
    // first free number and is not in the label's list yet.
    TPromptVar* MakePromptVariable() const;
    TClockVar* MakeClockVariable(bool offsets) const;
    // The value of var goes into the other objects of the label that show it.
    void ShowValueInOtherObjects(const TVar& var, const TLumoContents& value) const;
    // Binds var to object (one use more).
    static void Bind(TObject& object, TVar* var);
    // The counter's start value is a number of the label's digits format.
    bool StartValueIsNumeric() const;
    // The counter entries of the record from a prompted variable (prompted:
    // the same variable as a prompted one, or null): its start value,
    // prompt, direction, step, labels per value and roll-over when it counts
    // (counter); else a counter that prompts with the variable's prompt
    // text. The roll-over limit is the wizard's to take.
    void ReadCounterEntries(const TVar& var, const TPromptVar* prompted, bool counter);

    std::unique_ptr<TVariablePages> Pages;

    void CmKind() { KindChanged(); }
    void CmSource() { SourceChanged(); }
    void CmCounterLength() { CounterLengthChanged(); }
    void CmRollOver() { RollOverChanged(); }
    void CmPrinterElement() { PrinterElementChanged(); }
    void CmCounterSample() { UpdateCounterSample(); }
    void CmClockSample() { UpdateClockSample(); }
    void CmSpecialCharacters() { ShowSpecialCharacters(); }

    DECLARE_RESPONSE_TABLE(TVariableWizard);
};
