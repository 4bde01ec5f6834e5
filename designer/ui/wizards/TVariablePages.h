// The variable pages of the object wizards: the choice of the variable kind
// (prompted, counter, date, time), the prompted variable, the counter and
// its advanced settings, the date or time, and the further settings
// (prefix, suffix). The text wizard shows them after its general page; the
// barcode wizard takes the same pages.
//
// The logic works on TVariablePagesRecord and the label, so it runs without
// windows; TVariablePages makes the controls on the pages of a wizard and
// moves the record into them and back.
#pragma once

#include "components/lgood/TLumoContents.h"

#include <cstdint>
#include <string>
#include <vector>

class TLabelContext;
class TPagedDialog;
class TWindow;
class TCheckBox;
class TRadioButton;
class TEdit;
class TExNumEdit;
class TComboBox;
class TStatic;

// A list of date or time pictures with the entry chosen (or typed).
struct TPictureChoice {
    std::vector<std::string> Items;
    int Selected = -1;
    std::string Text;
    // The selection's text, else the typed one.
    std::string Current() const;
    void Fill(const std::vector<std::string>& items, int select);
};

// The driver's counter record as far as the wizards read it.
struct TCounterLimits {
    int Support = 0;    // 0: the printer keeps no counter
    int MaxLength = 0;  // longest counter
    int MaxStep = 0;    // largest step
    int Counters = 0;   // counters the printer keeps at a time
};

struct TVariablePagesRecord {
    enum Kind { None, Prompted, Counter, Date, Time };
    enum DataFormat { AnyCharacter, Numeric, ThirdFormat, CurrencyConversion };

    bool PrinterElement = false;
    TPictureChoice PrinterPictures; // the printer's clock pictures
    TPictureChoice ProgramPictures; // the program's pictures
    Kind VarKind = None;
    // The kind whose pictures the lists hold (None for none yet).
    Kind ListKind = None;
    std::u16string PromptText; // in any script
    int PromptLength = 10;
    bool ValueRequired = true;
    DataFormat Format = AnyCharacter;
    bool FormatChosen = false; // one of the data-format radios is on
    int CounterLength = 8;
    std::string StartValue = "1";
    bool CounterPrompt = false;
    std::u16string CounterPromptText; // in any script
    bool CountDown = false;
    bool DirectionChosen = false;
    int Step = 1;
    int LabelsPerValue = 1;
    bool RollOver = false;
    std::string RollOverLimit;
    int Days = 0, Months = 0, Years = 0;
    int Seconds = 0, Minutes = 0, Hours = 0;
    // Hidden currency conversion kept from before: indices into the
    // program's currency table and the rounding steps.
    int CurrencyFrom = 0, CurrencyTo = 0, Rounding = 0;
    TLumoContents Prefix, Suffix;
    // Prefix and suffix are cut to this many characters (0: no limit).
    int AffixLimit = 0;

    bool IsClock() const { return VarKind == Date || VarKind == Time; }
    TPictureChoice& ActiveList() { return PrinterElement ? PrinterPictures : ProgramPictures; }
    const TPictureChoice& ActiveList() const { return PrinterElement ? PrinterPictures : ProgramPictures; }
};

// The rounding steps of a currency conversion (item data 0 to 7).
extern const char* const CurrencyRoundings[8];

// The counter record of the label's printer.
TCounterLimits ReadCounterLimits(const TLabelContext& label);
// The clock word of the label's printer (bit 1, 2: the printer keeps a date
// or time; 2: with offsets; 4: with prefix and suffix).
int ReadClockWord(const TLabelContext& label);

// Ten values of the counter from its start value, joined by ", "; empty for
// a fixed text, another kind, an empty start value, or roll-over without a
// limit.
std::string MakeCounterSample(TLabelContext* label, const TVariablePagesRecord& r, bool fixedText);
// The date or time the settings print now; empty for another kind.
std::string MakeClockSample(TLabelContext* label, const TVariablePagesRecord& r, bool fixedText);
// The offsets count when one is at least 1 and the printer element, when
// on, takes offsets.
bool UsesClockOffsets(const TVariablePagesRecord& r, int clockWord);
// The number picture of a currency conversion for length positions:
// decimal, "99", then groups of three '9' from right to left, separated by
// thousands when a group is already there and at least two positions are
// left.
std::string CurrencyNumberPicture(int length, char decimal, char thousands);
// Fills the active list with the pictures of the kind (printer pictures
// with the printer element on).
void FillPictureList(TLabelContext* label, TVariablePagesRecord& r);
// Prefix and suffix longer than 32 characters are emptied and the limit set
// to 31 when a printer clock with prefix and suffix is used; else no limit.
void ApplyPrinterClockAffixLimit(TVariablePagesRecord& r, int clockWord);

// Cuts the start value and the roll-over limit to the counter length.
void CutCounterTexts(TVariablePagesRecord& r);

// The controls of the variable pages on the pages of a wizard.
class TVariablePages {
public:
    // The ids of the controls on the pages (those of the dialog resource).
    static constexpr int IdPrinterElement = 1590, IdPrinterList = 1485, IdCounterRadio = 313, IdPromptedRadio = 311,
                         IdDateRadio = 305, IdTimeRadio = 301, IdPromptText = 315, IdPromptLength = 321,
                         IdValueRequired = 175, IdAnyRadio = 310, IdNumericRadio = 312, IdThirdRadio = 330,
                         IdCurrencyRadio = 337, IdCounterLength = 320, IdStartValue = 314, IdCounterPrompt = 302,
                         IdCounterPromptText = 303, IdUpRadio = 306, IdDownRadio = 307, IdStep = 308,
                         IdLabelsPerValue = 309, IdRollOver = 335, IdRollOverLimit = 336, IdProgramList = 316,
                         IdDays = 322, IdMonths = 331, IdYears = 332, IdCounterSample = 326, IdCounterSample2 = 1476,
                         IdClockSample = 327, IdCurrencyFrom = 338, IdCurrencyTo = 339, IdRounding = 340,
                         IdPrefix = 354, IdSuffix = 355, IdSeconds = 1600, IdMinutes = 1601, IdHours = 1602;

    // The section names of the kind page, prompted page, counter page,
    // advanced counter page, date/time page and further settings page.
    TVariablePages(TPagedDialog& wizard, const char* const sections[6]);

    // The record into the controls and back.
    void Write(const TVariablePagesRecord& r);
    void Read(TVariablePagesRecord& r) const;

    TCheckBox* PrinterElement;
    TComboBox* PrinterList;
    TRadioButton *CounterRadio, *PromptedRadio, *DateRadio, *TimeRadio;
    TEdit* PromptText;
    TExNumEdit* PromptLength;
    TCheckBox* ValueRequired;
    TRadioButton *AnyRadio, *NumericRadio, *ThirdRadio, *CurrencyRadio;
    TExNumEdit* CounterLength;
    TEdit* StartValue;
    TCheckBox* CounterPrompt;
    TEdit* CounterPromptText;
    TRadioButton *UpRadio, *DownRadio;
    TExNumEdit *Step, *LabelsPerValue;
    TCheckBox* RollOver;
    TEdit* RollOverLimit;
    TComboBox* ProgramList;
    TExNumEdit *Days, *Months, *Years;
    TEdit *CounterSample, *CounterSample2, *ClockSample;
    TComboBox *CurrencyFrom, *CurrencyTo, *Rounding;
    TEdit *Prefix, *Suffix;
    TExNumEdit *Seconds, *Minutes, *Hours;
};

// Shows the start value and the limit with their length limits, the counter
// prompt usable by its check box.
void ShowCounterTexts(TVariablePages& pages, const TVariablePagesRecord& r);
// Shows the roll-over limit, usable only with roll-over.
void ShowRollOver(TVariablePages& pages, const TVariablePagesRecord& r);
