// The editor of the check-digit algorithms: the list of all algorithms (the
// built-in ones marked and read-only), the definition form of the chosen
// one, and a test field that shows the check characters of a number by the
// definition in the form.
//
// Add stores the form as a new algorithm, Change replaces the chosen user
// algorithm by the form, Delete removes it after asking. Each change is
// stored at once in the algorithm file (TAlgo); the dialog's one button
// closes it. A built-in algorithm shows its equivalent definition where
// there is one, so that a variant of it can be added under another name.
#pragma once

#include "components/digalgo/TAlgoDefinition.h"
#include "platform/framework/TDialog.h"

#include <string>

class TAlgo;
class TListBox;
class TComboBox;
class TEdit;
class TStatic;
class TButton;

// Controls of the editor.
constexpr int IdAlgoList = 101;
constexpr int IdAlgoName = 102;
constexpr int IdAlgoModulus = 103;
constexpr int IdAlgoWeights = 104;
constexpr int IdAlgoDirection = 105;   // 0: from the right, 1: from the left
constexpr int IdAlgoSum = 106;         // 0: products, 1: digit sums of the products
constexpr int IdAlgoResult = 107;      // 0: complement, 1: remainder
constexpr int IdAlgoCheckLength = 108; // 0: one character, 1: two digits
constexpr int IdAlgoCharacters = 109;  // 0: digits, 1: value table
constexpr int IdAlgoTable = 110;
constexpr int IdAlgoTen = 111;
constexpr int IdAlgoLength = 112;
constexpr int IdAlgoNote = 113;
constexpr int IdAlgoTestData = 114;
constexpr int IdAlgoTestResult = 115;
constexpr int IdAlgoAdd = 120;
constexpr int IdAlgoChange = 121;
constexpr int IdAlgoDelete = 122;

class TAlgoDialog : public TDialog {
public:
    // Edits the algorithms of algo, starting on algorithm id (-1: none).
    TAlgoDialog(TWindow* parent, TAlgo& algo, int id = -1);

    // True once an algorithm was added, changed or deleted.
    bool HasChanged() const { return Changed; }
    // The number of the algorithm chosen in the list, or -1.
    int GetSelectedId() const;
    // Reads the form; false with the reason when a field is not valid.
    bool ReadForm(TAlgoDefinition& definition, std::string& why) const;

protected:
    void SetupWindow() override;

private:
    void FillList(int selectId);
    void ShowAlgorithm(int id);
    void ShowDefinition(const TAlgoDefinition& definition);
    void UpdateButtons();
    void UpdateTest();
    void ShowError(const std::string& text);

    void EvListSelChange();
    void EvFormChange();
    void EvTestChange();
    void CmAdd();
    void CmChange();
    void CmDelete();

    TAlgo& Algo;
    int StartId;
    bool Changed = false;
    // While the form is filled by the dialog itself its changes are not
    // the user's.
    bool Filling = false;
    // The user edited the form since an algorithm was shown.
    bool FormEdited = false;

    TListBox* List;
    TEdit* Name;
    TEdit* Modulus;
    TEdit* Weights;
    TComboBox* Direction;
    TComboBox* Sum;
    TComboBox* Result;
    TComboBox* CheckLength;
    TComboBox* Characters;
    TEdit* Table;
    TEdit* Ten;
    TEdit* Length;
    TStatic* Note;
    TEdit* TestData;
    TStatic* TestResult;
    TButton* ChangeButton;
    TButton* DeleteButton;

    DECLARE_RESPONSE_TABLE(TAlgoDialog);
};
