#include "designer/model/variables/TEan128Operator.h"

#include "components/lgood/TIO.h"
#include "components/lgood/TProfileIO.h"
#include "components/lgood/TXmlIO.h"
#include "designer/model/label/TLabelContext.h"
#include "designer/model/label/TProductionState.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TExtLumoError.h"
#include "designer/model/variables/PictureFactory.h"
#include "designer/model/variables/TAppID.h"
#include "designer/model/variables/TFormat.h"
#include "designer/model/variables/TPicture.h"
#include "designer/model/variables/TextHelpers.h"
#include "platform/framework/TXOwl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Keys per element in the numbered keys of the text form.
constexpr int ElementKeysPerItem = 3;
// Sub-streams of the element items added by later file versions.
constexpr int MultiplierStream = 10;
constexpr int AutoCalcsStream = 46;
// Character-set format of the EAN output.
constexpr int32_t EanFormatId = 2006;
// Formats the values are checked against: any character, digits.
constexpr int32_t AnyCharacterFormat = 0;
constexpr int32_t DigitsFormat = 1;
// Production modes in which a printer clock gives its own value.
constexpr int32_t ProductionModeSample = 2;
constexpr int32_t ProductionModeExport = 7;
constexpr char Escape = '\x1B';

// The value (0 to 9) of the digit at pos, or -1 when there is no digit
// there. A digit of narrow text is one byte in every ANSI code page, and no
// other byte stands for a digit, so the bytes are looked at directly: values
// are checked for every printed label.
int DigitAt(const TLumoContents& text, int pos)
{
    if (pos < 0 || pos >= text.length())
        return -1;
    const char16_t c = text.is_wide() ? text.wstr()[size_t(pos)] : char16_t(uint8_t(text.str()[size_t(pos)]));
    return c >= u'0' && c <= u'9' ? int(c - u'0') : -1;
}

bool AllDigits(const TLumoContents& text, int count)
{
    for (int i = 0; i < count; ++i)
        if (DigitAt(text, i) < 0)
            return false;
    return true;
}

// The GS1 check digit (0 to 9) of the first count digits: weighted from the
// right 3, 1, 3, 1 ... (the rightmost weighted 3).
int Gs1CheckDigit(const TLumoContents& text, int count)
{
    int sum = 0;
    for (int i = count - 1, weight = 3; i >= 0; --i, weight = 4 - weight)
        sum += DigitAt(text, i) * weight;
    return (10 - sum % 10) % 10;
}

// Adds a variable's description to the error details (1095).
void AddDescription(TVar* v)
{
    if (v)
        v->AddDescriptionDetail();
}

void AddIdentifierDetail(const TAppID& entry)
{
    ExtLumoError().AddCode(Gs1DetailIdentifier, TLumoContents("AppDesc=" + entry.Description));
}

// Identifiers whose value is a date YYMMDD (a day of 00 stands for the
// whole month).
bool IsDateIdentifier(const char* text)
{
    static const char* const dates[] = {"11", "12", "13", "15", "16", "17"};
    for (const char* d : dates)
        if (std::strcmp(text, d) == 0)
            return true;
    return false;
}

bool IsValidDate(const TLumoContents& value)
{
    if (value.length() != 6 || !AllDigits(value, 6))
        return false;
    auto two = [&](int i) { return DigitAt(value, i) * 10 + DigitAt(value, i + 1); };
    const int year = two(0), month = two(2), day = two(4);
    if (month < 1 || month > 12)
        return false;
    static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int last = days[month - 1];
    if (month == 2 && year % 4 != 0)
        last = 28;
    return day <= last;
}

// The value of an element's variable as Compute uses it: a printer clock
// stands for a reference that the printer fills in while a production other
// than a sample or an export runs; otherwise the print value.
TLumoContents ElementValue(TLabelContext* label, TVar* v)
{
    TLumoContents value;
    TProductionState* production = label ? label->GetProduction() : nullptr;
    if (v->InputType == VarPrinterClock && production && production->GetMode() != ProductionModeSample &&
        production->GetMode() != ProductionModeExport) {
        char reference[8];
        std::snprintf(reference, sizeof(reference), "%c##%03d", Escape, int(v->ID % 1000));
        value = v->Prefix + TLumoContents(reference) + v->Suffix;
        return value;
    }
    v->GetPrintValue(value, nullptr);
    return value;
}

// Removes an FNC1 marker that ends the data (but not the leading one).
void RemoveTrailingMarker(TLumoContents& data)
{
    const int n = data.length();
    if (n < 2)
        return;
    const bool marker = data.is_wide() ? data.wstr().back() == TLumoContents(Gs1Fnc1Marker).wide()[0]
                                       : data.str().back() == Gs1Fnc1Marker;
    if (marker)
        data.remove(n - 1, 1);
}

// A group of parts being joined: the value so far and the main entry.
struct TOpenGroup {
    bool open = false;
    TLumoContents value;
    const TAppID* main = nullptr;
    std::string text;
};

bool EndsGroup(const TOpenGroup& group, const TAppID& e)
{
    return group.open && (!e.SubEntry || group.text != e.AppID);
}

// Adds texts to the end of a text as += would, one after the other. While
// the text is narrow, narrow pieces are gathered and added as one (GS1 texts
// are built for every printed label), which gives the same bytes. A wide
// piece, and every piece once the text is wide, is added by itself, so that
// each piece converts into wide text as it would alone. Flush adds what was
// gathered.
class TPieces {
public:
    explicit TPieces(TLumoContents& out) : out_(out) {}
    void Add(std::string_view text)
    {
        if (out_.is_wide())
            out_ += TLumoContents(std::string(text));
        else
            pending_ += text;
    }
    void Add(char c) { Add(std::string_view(&c, 1)); }
    void Add(const TLumoContents& text)
    {
        Flush();
        out_ += text;
    }
    void Flush()
    {
        if (!pending_.empty()) {
            out_ += TLumoContents(pending_);
            pending_.clear();
        }
    }

private:
    TLumoContents& out_;
    std::string pending_;
};

TOperator* MakeEan128Operator(TOperator& bare)
{
    return new TEan128Operator(bare);
}

// Registers the class with the function list reader when the program starts.
[[maybe_unused]] const bool Registered = (RegisterEan128Operator(), true);

} // namespace

TEan128Operator::TEan128Operator(TLabelContext& label, int32_t id, TVars& list, bool createOutputs)
    : TOperator(label, id)
{
    OperatorKind = OperatorGs1128;
    if (!createOutputs)
        return;
    EAN = CreateOutput(list, "EAN");
    if (!EAN)
        throw TXOwl(UINT(OperatorOutOfMemory));
    EAN->FormatID = EanFormatId;
    EAN->UpdateFormat();
    TextEAN = CreateOutput(list, "TextEAN");
    if (!TextEAN)
        throw TXOwl(UINT(OperatorOutOfMemory));
}

TEan128Operator::TEan128Operator(const TOperator& bare) : TOperator(bare)
{
    // A record of the variant code keeps it.
    if (OperatorKind != OperatorGs1128Variant)
        OperatorKind = OperatorGs1128;
}

void RegisterEan128Operator()
{
    RegisterOperatorFactory(OperatorGs1128, MakeEan128Operator);
    RegisterOperatorFactory(OperatorGs1128Variant, MakeEan128Operator);
}

bool TEan128Operator::Load(TIO& io, TVars& list)
{
    if (!TOperator::Load(io, list))
        return false;
    LoadElementData(io);
    return true;
}

bool TEan128Operator::Save(TIO& io)
{
    if (!TOperator::Save(io))
        return false;
    SaveElementData(io);
    return true;
}

TOperator* TEan128Operator::Clone(TVars& list)
{
    std::unique_ptr<TOperator> base(TOperator::Clone(list));
    auto copy = std::make_unique<TEan128Operator>(*base);
    CloneElementDataInto(*copy, list);
    return copy.release();
}

void TEan128Operator::CopyFrom(const TOperator& other)
{
    TOperator::CopyFrom(other);
    if (auto* gs1 = dynamic_cast<const TEan128Operator*>(&other))
        CopyElementDataFrom(*gs1);
}

bool TEan128Operator::AppendElement(TLumoContents& out, const TAppID& entry, const TLumoContents& value,
                                    int32_t multiplier, bool human) const
{
    TPieces pieces(out);
    if (human && LeftSeparator)
        pieces.Add(LeftSeparator);
    pieces.Add(std::string_view(entry.AppID));
    if (entry.UseMultiplier)
        pieces.Add(std::string_view(std::to_string(multiplier)));

    // The check digit of a fixed-length value: added when the value is one
    // short, checked when it is complete.
    const TLumoContents* v = &value;
    TLumoContents completed;
    if (entry.CheckDigit && entry.IsFixedLength() && entry.MaxLen > 0) {
        const int length = value.length();
        if (length == entry.MaxLen - 1) {
            completed = value;
            if (AllDigits(value, length))
                completed += TLumoContents(char16_t(u'0' + Gs1CheckDigit(value, length)));
            else
                completed += TLumoContents('*');
            v = &completed;
        } else if (length == entry.MaxLen) {
            if (AllDigits(value, length - 1) && Gs1CheckDigit(value, length - 1) != DigitAt(value, length - 1)) {
                pieces.Flush();
                return false;
            }
        }
    }

    if (human && RightSeparator)
        pieces.Add(RightSeparator);
    const int valueLength = entry.MaxLen > 0 ? entry.MaxLen : 0;
    if (v->is_wide())
        pieces.Add(v->substr(0, valueLength));
    else
        pieces.Add(std::string_view(v->str()).substr(0, size_t(valueLength)));
    // A value of variable length ends with FNC1 so that the reader knows
    // where the next identifier starts.
    if (!human && (!entry.IsFixedLength() || (entry.Attributes & AppIDSeparatorAfter)))
        pieces.Add(Gs1Fnc1Marker);
    pieces.Flush();
    return true;
}

int TEan128Operator::ValidateElement(TLabelContext* label, const TAppID& entry, const TLumoContents& value,
                                     TVar* variable, int32_t multiplier) const
{
    if (DeskTop.ExportingToPrinter)
        return 0;

    // The value against the formats of the label: digits only (a printer
    // clock is filled in by the printer and passes), and any character.
    const TFormatList& formats = label ? label->GetFormats() : GlobalFormats;
    std::unique_ptr<TPicture> plain = MakePicture(PictureText);
    const TFormat* digits = FindFormatById(formats, DigitsFormat);
    const TFormat* any = FindFormatById(formats, AnyCharacterFormat);
    bool numericOk = true;
    if (!(variable && variable->InputType == VarPrinterClock))
        numericOk = digits ? digits->IsValidText(value, *plain) : AllDigits(value, value.length());
    const bool allOk = any ? any->IsValidText(value, *plain) : true;
    const bool fixed = entry.IsFixedLength() || entry.UseLength;

    auto formatDetail = [&] {
        const TLumoContents text = TLumoContents("AIDValue=") + QuoteWithApostrophes(value) +
                                   TLumoContents("\r\nFormatName=") +
                                   QuoteWithApostrophes(any ? any->Name : TLumoContents()) +
                                   TLumoContents("\r\nVarName=") +
                                   QuoteWithApostrophes(variable ? variable->WholeShortName() : TLumoContents());
        ExtLumoError().AddCode(VarDetailFormat, text);
        AddDescription(variable);
    };
    auto lengthError = [&] {
        AddIdentifierDetail(entry);
        ExtLumoError().AddCode(Gs1DetailWrongLength, TLumoContents());
        return Gs1BadValue;
    };

    if (!fixed && !allOk) {
        formatDetail();
        return Gs1BadValue;
    }
    if (entry.IsNumeric() && !numericOk) {
        formatDetail();
        AddIdentifierDetail(entry);
        ExtLumoError().AddCode(Gs1DetailDigitsOnly, TLumoContents());
        return Gs1BadValue;
    }
    const int length = value.length();
    if (fixed) {
        const int need = entry.UseLength ? multiplier * 2 + 1 : entry.MaxLen;
        if (length != need && !(entry.CheckDigit && length == need - 1))
            return lengthError();
    } else if (entry.Attributes & AppIDVariableLength) {
        const int fewest = entry.CheckDigit ? entry.MinLen - 1 : entry.MinLen;
        if (length < fewest || length > entry.MaxLen)
            return lengthError();
    } else if (length > entry.MaxLen) {
        return lengthError();
    }
    // A date must name a real month and day, or the barcode would carry a
    // date that no reader accepts.
    if (IsDateIdentifier(entry.AppID) && numericOk && !(variable && variable->InputType == VarPrinterClock) &&
        !IsValidDate(value)) {
        ExtLumoError().AddCode(VarDetailFormat, TLumoContents("AIDValue=" + QuoteWithApostrophes(value).narrow()));
        AddIdentifierDetail(entry);
        return Gs1BadValue;
    }
    return 0;
}

int TEan128Operator::Compute()
{
    UpdateOutputs();
    if (!EAN || !TextEAN)
        return Gs1MissingEntry;

    TLumoContents data(Gs1Fnc1Marker);
    TLumoContents human;
    TOpenGroup group;
    TVar* lastVariable = nullptr;

    // Validates the open group's value and appends it to both texts.
    auto closeGroup = [&](TVar* v, int32_t multiplier) -> int {
        if (!group.main) {
            ExtLumoError().AddCode(Gs1DetailNoEntry, TLumoContents());
            ExtLumoError().AddCode(Gs1DetailCheckTable, TLumoContents());
            return Gs1MissingEntry;
        }
        if (int r = ValidateElement(Label, *group.main, group.value, v, multiplier))
            return r;
        if (!AppendElement(data, *group.main, group.value, multiplier, false)) {
            AddDescription(EAN);
            return Gs1BadCheckDigit;
        }
        if (!AppendElement(human, *group.main, group.value, multiplier, true)) {
            AddDescription(TextEAN);
            return Gs1BadCheckDigit;
        }
        group = TOpenGroup();
        return 0;
    };

    const int count = std::min<int>(nVariables < 0 ? 0 : nVariables, MaxVariables);
    for (int i = 0; i < count; ++i) {
        TVar* v = FindVarById(InVars, VariableID[i]);
        const TAppID* e = FindAppID(AppID[i]);
        if (!e) {
            ExtLumoError().AddCode(Gs1DetailNoEntry, TLumoContents());
            ExtLumoError().AddCode(Gs1DetailCheckTable, TLumoContents());
            return Gs1MissingEntry;
        }
        if (!v)
            return Gs1MissingEntry;
        lastVariable = v;
        if (v->InputType == VarPrinterClock) {
            EAN->Gs1Output = true;
            TextEAN->Gs1Output = true;
        }
        const TLumoContents value = ElementValue(Label, v);

        if (EndsGroup(group, *e))
            if (int r = closeGroup(v, Multiplier[i]))
                return r;

        if (e->SubEntry) {
            if (!group.open) {
                group.open = true;
                group.text = e->AppID;
                group.main = FindAppIDByText(e->AppID);
            }
            if (int r = ValidateElement(Label, *e, value, v, Multiplier[i]))
                return r;
            group.value += value;
        } else {
            if (int r = ValidateElement(Label, *e, value, v, Multiplier[i]))
                return r;
            if (!AppendElement(data, *e, value, Multiplier[i], false))
                AddDescription(EAN);
            if (!AppendElement(human, *e, value, Multiplier[i], true)) {
                AddDescription(TextEAN);
                return Gs1BadCheckDigit;
            }
        }
    }
    if (group.open)
        if (int r = closeGroup(lastVariable, 0))
            return r;

    // No FNC1 after the last element.
    RemoveTrailingMarker(data);

    EAN->Length = data.length();
    if (int code = EAN->SetValue(data)) {
        AddDescription(EAN);
        return code;
    }
    TextEAN->Length = human.length();
    if (int code = TextEAN->SetValue(human)) {
        AddDescription(TextEAN);
        return code;
    }
    EAN->Changed = true;
    TextEAN->Changed = true;
    return 0;
}

void TEan128Operator::BuildDisplayText(TLumoContents& out, bool human)
{
    out = human ? TLumoContents() : TLumoContents(Gs1Fnc1Marker);
    TOpenGroup group;
    const int count = std::min<int>(nVariables < 0 ? 0 : nVariables, MaxVariables);
    for (int i = 0; i < count; ++i) {
        TVar* v = FindVarById(InVars, VariableID[i]);
        const TAppID* e = FindAppID(AppID[i]);
        if (!v || !e)
            break;
        TLumoContents value;
        v->GetDisplayValue(value, true, false);
        if (EndsGroup(group, *e)) {
            if (group.main)
                AppendElement(out, *group.main, group.value, Multiplier[i], human);
            group = TOpenGroup();
        }
        if (e->SubEntry) {
            if (!group.open) {
                group.open = true;
                group.text = e->AppID;
                group.main = FindAppIDByText(e->AppID);
            }
            group.value += value;
        } else {
            AppendElement(out, *e, value, Multiplier[i], human);
        }
    }
    if (group.open && group.main)
        AppendElement(out, *group.main, group.value, 0, human);
    if (!human)
        RemoveTrailingMarker(out);
}

bool TEan128Operator::GetOutputValue(int32_t id, TLumoContents& out)
{
    if (!EAN || !TextEAN || (id != EAN->ID && id != TextEAN->ID) || building_)
        return true;
    building_ = true;
    try {
        BuildDisplayText(out, id == TextEAN->ID);
    } catch (...) {
        building_ = false;
        throw;
    }
    building_ = false;
    return true;
}

void TEan128Operator::UpdateOutputs()
{
    int dataLength = 0;
    int humanLength = 0;
    const int separators = (LeftSeparator ? 1 : 0) + (RightSeparator ? 1 : 0);
    auto count = [&](const TAppID& entry) {
        dataLength += entry.MaxLen;
        humanLength += entry.MaxLen + separators;
    };
    std::string groupText;
    bool inGroup = false;
    const int n = std::min<int>(nVariables < 0 ? 0 : nVariables, MaxVariables);
    for (int i = 0; i < n; ++i) {
        const TAppID* e = FindAppID(AppID[i]);
        if (!FindVarById(InVars, VariableID[i]) || !e)
            return;
        if (!e->SubEntry) {
            inGroup = false;
            count(*e);
            continue;
        }
        if (inGroup && groupText == e->AppID)
            continue;
        // The first part of a group counts its main entry once.
        const TAppID* main = FindAppIDByText(e->AppID);
        if (!main)
            return;
        inGroup = true;
        groupText = e->AppID;
        count(*main);
    }
    if (EAN) {
        EAN->Length = dataLength;
        UpdateObjects(EAN);
    }
    if (TextEAN) {
        TextEAN->Length = humanLength;
        UpdateObjects(TextEAN);
    }
}

void TEan128Operator::SaveReferences()
{
    const int n = std::min<int>(nVariables < 0 ? 0 : nVariables, MaxVariables);
    for (int i = 0; i < n; ++i) {
        Positions[i] = -1;
        for (size_t p = 0; p < InVars.size(); ++p)
            if (InVars[p]->ID == VariableID[i]) {
                Positions[i] = int32_t(p);
                break;
            }
    }
    SavedEANName = ReferenceName(EAN);
    SavedTextEANName = ReferenceName(TextEAN);
    ReferencesSaved = true;
}

void TEan128Operator::RestoreReferences()
{
    if (!ReferencesSaved)
        return;
    UnresolvedReferences = 0;
    const int n = std::min<int>(nVariables < 0 ? 0 : nVariables, MaxVariables);
    for (int i = 0; i < n; ++i) {
        const int32_t p = Positions[i];
        if (p >= 0 && size_t(p) < InVars.size()) {
            VariableID[i] = InVars[size_t(p)]->ID;
        } else {
            // No variable stands at the kept position any more: the element
            // is left without one rather than given some other variable.
            VariableID[i] = -1;
            ++UnresolvedReferences;
            ExtLumoError().AddCode(Gs1MissingEntry, TLumoContents("ElementIndex=" + std::to_string(i + 1)));
        }
    }
    EAN = FindReferencedVar(OutVars, SavedEANName);
    TextEAN = FindReferencedVar(OutVars, SavedTextEANName);
    ReferencesSaved = false;
}

void TEan128Operator::SaveElementData(TIO& io) const
{
    io.WriteChar("LeftSeparator", LeftSeparator);
    io.WriteChar("RightSeparator", RightSeparator);
    const int n = std::min<int>(nVariables < 0 ? 0 : nVariables, MaxVariables);
    io.WriteInt("nVariables", n);
    auto* profile = dynamic_cast<TProfileIO*>(&io);
    auto* xml = dynamic_cast<TXmlIO*>(&io);
    if (profile)
        profile->StartCounter(ElementKeysPerItem);
    if (xml)
        xml->Createtag("VariableData");
    for (int i = 0; i < n; ++i) {
        io.WriteInt("VariableID", VariableID[i]);
        io.WriteInt("AppID", AppID[i]);
        WriteInStream(io, MultiplierStream, [&] { io.WriteInt("Multiplier", Multiplier[i]); });
        WriteInStream(io, AutoCalcsStream, [&] { io.WriteBool("AutoCalcs", AutoCalcs[i]); });
    }
    if (xml)
        xml->CloseCurrentTag();
    if (profile)
        profile->StopCounter();
    io.WriteInt("OutGenID", EAN ? EAN->ID : -1);
    io.WriteInt("OutHumanID", TextEAN ? TextEAN->ID : -1);
}

void TEan128Operator::LoadElementData(TIO& io)
{
    LeftSeparator = io.ReadChar();
    RightSeparator = io.ReadChar();
    const int32_t n = io.ReadInt();
    nVariables = 0;
    if (n < 0 || n > MaxVariables)
        throw TXIO("GS1-128 record: " + std::to_string(n) + " elements");
    auto* profile = dynamic_cast<TProfileIO*>(&io);
    if (profile)
        profile->StartCounter(ElementKeysPerItem);
    try {
        for (int i = 0; i < n; ++i) {
            VariableID[i] = io.ReadInt();
            AppID[i] = io.ReadInt();
            Multiplier[i] = 0;
            AutoCalcs[i] = false;
            ReadInStream(io, MultiplierStream, [&] { Multiplier[i] = io.ReadInt(); });
            ReadInStream(io, AutoCalcsStream, [&] { AutoCalcs[i] = io.ReadBool(); });
        }
    } catch (...) {
        if (profile)
            profile->StopCounter();
        throw;
    }
    if (profile)
        profile->StopCounter();
    nVariables = n;
    EAN = FindVarById(OutVars, io.ReadInt());
    TextEAN = FindVarById(OutVars, io.ReadInt());
}

void TEan128Operator::CloneElementDataInto(TEan128Operator& copy, TVars& list) const
{
    copy.nVariables = nVariables;
    copy.LeftSeparator = LeftSeparator;
    copy.RightSeparator = RightSeparator;
    copy.VariableID = VariableID;
    copy.AppID = AppID;
    copy.Multiplier = Multiplier;
    copy.AutoCalcs = AutoCalcs;
    copy.Positions = Positions;
    for (TVar* in : InVars) {
        TVar* v = in->Clone();
        copy.InVars.Add(v);
        list.Add(v);
    }
    copy.EAN = nullptr;
    copy.TextEAN = nullptr;
    for (TVar* out : OutVars) {
        TVar* v = out->Clone();
        copy.OutVars.Add(v);
        list.Add(v);
        if (out == EAN)
            copy.EAN = v;
        if (out == TextEAN)
            copy.TextEAN = v;
    }
}

void TEan128Operator::CopyElementDataFrom(const TEan128Operator& other)
{
    nVariables = other.nVariables;
    LeftSeparator = other.LeftSeparator;
    RightSeparator = other.RightSeparator;
    VariableID = other.VariableID;
    AppID = other.AppID;
    Multiplier = other.Multiplier;
    AutoCalcs = other.AutoCalcs;
}
