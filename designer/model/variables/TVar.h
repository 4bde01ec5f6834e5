// Label variables: named, typed data fields of a label. Label objects take
// their contents from a variable, functions read variables as input and
// write them as output, and at every printed label a variable is prompted,
// stepped, computed, checked and formatted.
//
// TVar is the base (plain variables, function outputs, database variables,
// rich-text contents); TPromptVar (prompted variables) and TClockVar (date
// and time variables) derive from it. A label keeps its variables in a
// TVars list that owns them.
#pragma once

#include "components/lgood/TLumoContents.h"
#include "designer/model/variables/TDateTime.h"
#include "designer/model/variables/TStepInfo.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TDib;
class TFormat;
class TIO;
class TLabelContext;
class TObject;
class TOperator;
class TOperators;
class TPicture;
class TVar;
class TVarValue;

// Kinds of variable (InputType).
constexpr int32_t VarPlain = 0;          // no kind chosen
constexpr int32_t VarPrompted = 1;       // asked for at print time, or a default; a counter with an increment
constexpr int32_t VarClock = 2;          // date or time of the computer, taken when a job starts
constexpr int32_t VarPrinterClock = 3;   // date or time that the printer fills in
constexpr int32_t VarFixed = 4;          // kept as given, without picture conversion
constexpr int32_t VarFunctionOutput = 5; // written by a function
constexpr int32_t VarFromData = 6;       // value supplied from outside; keeps its previous kind and lifetime
constexpr int32_t VarDatabase = 7;       // named by DBFunctionName
constexpr int32_t VarRichText = 8;       // contents of a rich-text object
constexpr int32_t VarTemporary = 9;      // returns to its saved kind at the next reset or lifetime step
constexpr int32_t VarRestrictedReset = 10; // reset only in reset modes 1, 3 and 7

// Justification of printed values.
constexpr int32_t JustifyNone = 0;
constexpr int32_t JustifyLeft = 1;   // fill on the right
constexpr int32_t JustifyRight = 2;  // fill on the left
constexpr int32_t JustifyCentre = 3;

// Increment types.
constexpr int32_t IncrementNone = 0;
constexpr int32_t IncrementUp = 1;
constexpr int32_t IncrementDown = 2;
constexpr int32_t IncrementOffset = 3; // printed one step ahead, never stepped

// Result codes (message numbers of the language module).
constexpr int VarOutOfRange = 1021;         // value outside MinValue..MaxValue
constexpr int VarWrongLength = 1022;        // wrong length
constexpr int VarBadCharacters = 1023;      // characters the format does not allow
constexpr int VarOutsideLimits = 1024;      // typed value outside the limits
constexpr int VarValueMissing = 1025;       // a required value is empty; reset refused
constexpr int VarNoValueQueue = 1142;       // a value supplied from outside has no queue
constexpr int VarPrinterNoMultiLine = 1607; // the printer keeps the variable but prints no multi-line variables
constexpr int VarPrinterNoPrefix = 1608;    // the printer keeps the variable but adds no prefix and suffix
constexpr int VarPrinterLineBreakConcat = 1621; // the printer evaluates a concatenation with a line-break separator
// A value supplied while printing for a variable that nothing on the label
// uses: the value is not taken.
constexpr int VarValueNotUsed = 1144;
// A value supplied while printing when the variable's queue already holds
// as many values as a page takes: the value is not taken.
constexpr int VarValueQueueFull = 1145;

// The most characters a variable's value holds (the length of a prompted
// variable is set between 1 and this). A variable record whose "Length",
// "LineLength" or "nLines" lies outside 0 .. MaxVarLength is damaged and is
// refused: nothing is allocated for it.
constexpr int32_t MaxVarLength = 4096;
// The longest rich text, in characters of its RTF: the contents of a
// rich-text object and the value of its variable (input type 8). RTF is far
// longer than the text it shows (word processors write style sheets, list
// tables and pictures as hexadecimal), so its limit is not the variable's:
// it only bounds what a label holds in memory and in its files. Longer rich
// text is refused where it enters (the clipboard, a label file, a value set
// from outside, an edit) with the limit and its size; it is never cut, as a
// cut RTF text no longer closes its groups.
constexpr int32_t RichTextMaxLength = 4 * 1024 * 1024;

// Error detail codes.
constexpr int32_t VarDetailDescription = 1095;
constexpr int32_t VarDetailMinValue = 1130;
constexpr int32_t VarDetailMaxValue = 1131;
constexpr int32_t VarDetailBelowMinimum = 15001;
constexpr int32_t VarDetailAboveMaximum = 15002;
constexpr int32_t VarDetailFormat = 15003;
constexpr int32_t VarDetailFixedLength = 15004;
constexpr int32_t VarDetailTooLong = 15005;
// A value set from outside is longer than the variable takes.
constexpr int32_t VarDetailValueTooLong = 15055;
constexpr int32_t VarDetailCannotAsk = 15006;

// Size of the buffer into which error descriptions are made.
constexpr unsigned VarDescriptionSize = 10240;
// File version of labels written now; variables without a label use it.
constexpr int32_t CurrentLabelFileVersion = 29;

// A list of variables. The label's list owns its variables; the lists of
// functions and of temporary holders do not.
class TVars {
public:
    explicit TVars(TLabelContext* owner = nullptr, bool ownsItems = true);
    ~TVars();
    TVars(const TVars&) = delete;
    TVars& operator=(const TVars&) = delete;

    using iterator = std::vector<TVar*>::const_iterator;
    iterator begin() const { return items_.begin(); }
    iterator end() const { return items_.end(); }
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    TVar* operator[](size_t i) const { return items_[i]; }

    void Add(TVar* var);
    bool Contains(const TVar* var) const;
    // Takes var out of the list without deleting it.
    void Detach(const TVar* var);
    // Empties the list, deleting the variables when the list owns them.
    void Clear();

    bool OwnsItems() const { return owns_; }
    TLabelContext* Owner;

private:
    std::vector<TVar*> items_;
    bool owns_;
};

class TVar {
public:
    // A variable of the label (may be null), ID -1.
    explicit TVar(TLabelContext* label);
    TVar(TLabelContext* label, int32_t id);
    TVar(const TVar& other);
    TVar& operator=(const TVar&) = delete;
    virtual ~TVar();

    // ---- the table of virtual operations, in order
    virtual TVar* Clone() const;
    virtual bool Load(TIO& io);
    virtual bool Save(TIO& io);
    virtual bool SaveTagged(TIO& io);
    virtual int SetValueFromData(const TLumoContents& value, TStepInfo& step, int32_t& count);
    virtual void GetDisplayValue(TLumoContents& out, bool convertDefault, bool showSample);
    virtual int Reset(int mode);
    virtual void ForgetLastValue();
    virtual int Step(int labels, int factor);
    virtual int StepLifetime(int labels, int factor);
    virtual int GetPrintValue(TLumoContents& out, TObject* object);
    virtual double GetNumericValue();
    virtual int SetValue(TLumoContents& value);
    virtual void SetPictureFile(const std::string& path);
    virtual int SetNumericValue(const TLumoContents& text);
    virtual int ValidateValue(TLumoContents& value);
    virtual bool IsPadded() const;
    virtual int GetMaxInputLength() const;
    virtual void WrapLines(TLumoContents& text);
    virtual int CheckPrinterSupport();
    virtual bool IsGs1Output();
    virtual int NotifyConsumerHook(TLabelContext* label, int32_t arg, int32_t& out1, int32_t& out2);
    // The description into a caller's buffer, in the code page: the lines
    // of the class's ErrorDescription, after the buffer's text when append
    // is set. When the text is longer than size nothing is copied and its
    // length is answered; else 0.
    virtual int DescribeForError(char* buffer, unsigned size, bool append);
    // The description for error details (detail 1095): lines "Key=value\r\n"
    // of the current and default values, ID, name, prefix, suffix, length,
    // limits and pictures, each text whole (any script).
    virtual TLumoContents ErrorDescription() const;
    // Adds the description to the error details (1095); empty when it is
    // longer than VarDescriptionSize characters.
    void AddDescriptionDetail() const;
    virtual bool NeedsDesignerValue();
    // The nine hooks a label object forwards for printer elements.
    virtual int PrinterElementHook1();
    virtual int PrinterElementHook2();
    virtual bool PrinterElementHook3();
    virtual int PrinterElementHook4(TLumoContents& text);
    virtual int PrinterElementHook5();
    virtual int PrinterElementHook6();
    virtual int PrinterElementHook7();
    virtual int PrinterElementHook8();
    virtual int PrinterElementHook9();
    virtual void GetSampleValue(TLumoContents& out, bool flag);
    virtual bool IsWeekRollover(const TDate& date, const TDate& lastDate);
    virtual bool IsTimeRollover(const TDate& lastDate, const TDate& today, const TTime& rolloverTime,
                                const TTime& now);
    virtual bool HasPlainBoundObject(TLabelContext* label);
    virtual bool IsPrintedByPrinter(TLabelContext* label);
    virtual bool FeedsPrinterConcat(TLabelContext* label);
    virtual bool FeedsFunction(TLabelContext* label, TOperator* function);
    virtual bool FeedsPrinterFunction(TLabelContext* label);
    virtual bool IsPrinterConcatOutput();
    virtual bool IsFixedDefaultPrompt();
    virtual int GetBoundAlignment();

    // ---- model
    // Length plus the lengths of prefix and suffix.
    int GetTotalLength() const;
    // Lifetime as given (the label writer puts supplied variables back).
    void SetLifetime(int32_t lifetime) { Lifetime = lifetime; }
    // The list of functions that take this variable as input.
    TOperators& GetConsumers() { return *Consumers; }
    const TOperators& GetConsumers() const { return *Consumers; }
    // The format list the variable's format is found in: the label's, or
    // the global one without a label.
    const std::vector<std::unique_ptr<TFormat>>& GetFormatList() const;
    // Looks Format up again by FormatID.
    void UpdateFormat();
    // The label's file version, or the version of new labels without one.
    int32_t GetFileVersion() const;

    // ---- relations and printer-side queries
    TOperator* GetSourceOperator() const;
    bool IsDownstreamOf(TOperator* function);
    bool IsUsed(bool anyConsumer);
    bool IsBoundToObject(TLabelContext* label) const;
    bool IsFixedForJob();
    bool IsExternallyStepped() const { return false; }
    int32_t GetCounterSourceId();
    bool IsPrinterBound(TLabelContext* label);
    bool AllBoundObjectsUsePrinterVar(TLabelContext* label) const;
    bool IsDriverSteppedOnly();
    bool IsDateInConcat() const;
    bool IsCounterInConcat() const;
    bool UsesPrinterClock() const;
    bool IsPrinterClockVar(TVar*& out);

    // ---- page cache, value queue, value list, value stack
    void AllocPageCache(int n);
    void StorePageValue(int i);
    void RestorePageValue(int i);
    void GetPageValue(int i, TLumoContents& out) const;
    int GetPagePrintValue(int i, TLumoContents& out);
    void AllocValueQueue(int n);
    void AddValueToList();
    void SelectListValue(int i);
    void ClearValueList();
    void PushValueState();
    void RestoreValueState(int i);
    void ClearValueStack();
    bool HasPageCache() const { return !PageValues.empty(); }
    bool HasValueQueue() const { return !QueueValues.empty(); }

    // ------------------------------------------------------------ fields
    TLumoContents Value;
    std::unique_ptr<TDib> PictureDib;
    TLumoContents DefaultValue;
    std::vector<TLumoContents> ValueList;
    TLumoContents DesignValue;
    std::vector<TLumoContents> PageValues;           // PageCount + 1 slots
    std::vector<std::unique_ptr<TDib>> PagePictures; // PageCount + 1 slots
    int32_t PageCount = 0;
    std::vector<std::unique_ptr<TVarValue>> ValueStack;
    std::vector<int32_t> PageStepCounts;             // PageCount + 1 slots
    std::vector<TLumoContents> QueueValues;
    std::vector<int32_t> QueueLifetimes;
    int32_t QueueCount = 0;
    TLabelContext* Label = nullptr;
    int32_t ID = -1;
    char Name[13] = {};
    std::string LongName;
    std::string DBFunctionName;
    std::string Description;
    // The whole texts of LongName and Description when a file gave them in
    // characters that the code page lacks (see LabelTexts.h); the label
    // files write them back.
    TLumoContents KeptLongName;
    TLumoContents KeptDescription;
    // The whole texts of LongName and Description, in any script.
    TLumoContents WholeLongName() const;
    TLumoContents WholeDescription() const;
    // The short name in the script it was typed in: saving makes it the
    // first characters of the long name, which then give it whole; a short
    // name of another origin as it is.
    TLumoContents WholeShortName() const;
    // Renames the variable: LongName the name's 8-bit form, its whole text
    // kept beside it.
    void SetWholeLongName(const TLumoContents& name);
    TLumoContents Prefix;
    TLumoContents Suffix;
    int32_t InputType = VarPlain;
    int32_t SavedInputType = VarPlain;
    // Nothing sets the kind a temporary variable (kind 9) returns to; it
    // becomes a plain variable.
    int32_t TempSavedInputType = VarPlain;
    int32_t ProductionMark = 0;
    int32_t Justification = JustifyNone;
    int32_t DateRolloverType = 1;
    int32_t WeekRoloverType = 0;
    unsigned char PadCharacter = ' ';
    bool FixedLength = false;
    int32_t Length = 10;
    bool MultiLine = false;
    bool WordWrap = false;
    bool BreakLines = true;
    int32_t LineLength = 30;
    int32_t nLines = 1;
    bool VarQuantity = false;
    bool StrictChecking = false;
    bool bDisabled = false;
    bool HasMinValue = false;
    bool HasMaxValue = false;
    TLumoContents MinValue;
    TLumoContents MaxValue;
    TFormat* Format = nullptr;
    int32_t FormatID = 0;
    int32_t UseCount = 0;
    int32_t SavedUseCount = 0;
    bool LifetimeOnce = false;
    bool ValueSettled = false;
    bool Changed = false;
    bool Gs1Output = false;
    int32_t Lifetime = -1;
    int32_t LabelsInLifetime = 0;
    int32_t SavedLifetime = -1;
    int32_t Count = 1;
    int32_t LabelsSinceStep = 0;
    bool PlaceholderQueued = false;
    uint32_t SpecialVar = 0;
    TStepInfo StepInfo{TStepInfo::TextStep};
    int32_t IncrementType = IncrementNone;
    bool RollOver = false;
    bool MinMax = true;
    bool DataChange = false;
    bool VariableChange = false;
    // The whole name (any script) of the variable whose change rolls this
    // one over.
    TLumoContents SelectedVarName;
    TLumoContents OldSelectedVarName;
    TDate LastRolloverDate;
    TTime LastRolloverTime;
    std::string sCustomSequence;
    TTime RolloverTime;
    TTime LastTimeRollover;
    int32_t EvaluationLevel = 0;
    std::unique_ptr<TOperators> Consumers;
    int32_t SavedLength = 0;
    bool TraceOn = true;
    TPicture* InputPicture = nullptr;  // owned, never null
    TPicture* OutputPicture = nullptr; // owned, never null
    int32_t PromptOrder = 1000;
    // Who steps the variable: 0 the program; 1 the printer keeps and steps
    // it; 3 another mode of the printer keeping it (set for a print run).
    int32_t PrinterCounterMode = 0;
    TLumoContents VarScript;
    bool ZeroFill = false;

protected:
    // p stripped of blanks and filled with PadCharacter to the width of the
    // justification.
    void Justify(TLumoContents& p) const;
    // The output picture's form of a value of the input picture's form.
    TLumoContents ConvertForOutput(const TLumoContents& value);
    // Whether the date or time change of DateRolloverType has happened since
    // the last roll-over, and noting that it has.
    bool IsDateRolloverDue(const TDate& today, const TTime& now);
    void NoteDateRollover(const TDate& today, const TTime& now);
    // The value a date or time roll-over gives: the limit of the direction,
    // else the format's start character, else empty.
    TLumoContents DateRolloverValue() const;
    // Takes the first value of the queue.
    int TakeQueuedValue();
    void ResetPictures();
    // Compares two values under the variable's format and input picture.
    int CompareValues(const TLumoContents& a, const TLumoContents& b) const;
    // Copies a description into the caller's buffer as DescribeForError
    // does.
    static int CopyDescription(const TLumoContents& description, char* buffer, unsigned size, bool append);

private:
    void InitPictures();
    void CopyPicturesFrom(const TVar& other);
    void StepText();
    void ApplyRollover();
    bool IsPrintedThrough(const TVar* bound, int depth) const;
    bool IsUsedAt(bool anyConsumer, int depth);
    // A used or unused function output that a printer-evaluated
    // concatenation writes while the printer keeps variables.
    bool IsPrinterEvaluatedConcatOutput();
    bool IsDownstreamOfAt(TOperator* function, int depth);
    bool FeedsFunctionAt(TLabelContext* label, TOperator* function, int depth);
    int32_t GetCounterSourceIdAt(int depth);
    void ReadRecord(TIO& io);
    void WriteRecord(TIO& io);
};

// Lookups in a variable list; the first match from the head wins.
TVar* FindVarById(const TVars& list, int32_t id);
// Names compare without regard to case; a variable whose ID is skipId is
// passed over (-1 passes over none).
TVar* FindVarByName(const TVars& list, const std::string& name, int32_t skipId);
// How FindVarByWholeName compares names.
struct TVarNameLookup {
    // Letter case counts (by default it does not).
    bool exactCase = false;
    // Blanks at either end of the given name do not count.
    bool trimBlanks = false;
    // Of several variables with the name, the one added last wins (by
    // default the first from the head).
    bool newestWins = false;
    // A name in the code page that is no variable's whole name finds the
    // one variable alone whose 8-bit name (with '?' for each character the
    // code page lacks) it is: the form label files' 8-bit items, older
    // command files and callers give. Where several variables share that
    // form it names none of them. Off where two names are checked for a
    // clash: names alike in 8-bit form are two names.
    bool eightBitAlone = true;
};
// The variable whose whole name (in any script) the name is; a variable
// whose ID is skipId is passed over (-1 passes over none).
TVar* FindVarByWholeName(const TVars& list, const TLumoContents& name, int32_t skipId = -1,
                         const TVarNameLookup& how = {});
TVar* FindVarByShortName(const TVars& list, const std::string& name, int32_t skipId);
// A function's reference to a variable kept by name while its variables are
// copied (SaveReferences): the whole name, empty for none.
TLumoContents ReferenceName(const TVar* var);
// The variable of the list that such a name names again (none for an empty
// name): by the whole name, as names alike in 8-bit form are two names.
TVar* FindReferencedVar(const TVars& list, const TLumoContents& name);
// The smallest ID above start that no variable of the list(s) has.
int32_t FirstFreeVarId(const TVars& list, int32_t start);
int32_t FirstFreeVarIdInLists(const TVars& list1, const TVars& list2, int32_t start);
// base when no variable is called so (without regard to case), else base
// followed by 2, 3 ... , the first that is free.
std::string MakeUniqueVarName(const TVars& list, const std::string& base);
