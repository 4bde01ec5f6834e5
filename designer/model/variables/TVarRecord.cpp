// The variable record: the named values a variable writes into the label
// stream and reads back, with the numbered sub-streams that hold later
// additions, the label file versions that gate items and the defaults of
// items that older files lack.
#include "designer/model/variables/TVar.h"

#include "components/lgood/TIO.h"
#include "components/lgood/TProfileIO.h"
#include "components/lgood/TXmlIO.h"
#include "designer/model/label/TLabelContext.h"
#include "designer/model/services/LabelTexts.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/Utilities.h"
#include "designer/model/variables/PictureFactory.h"
#include "designer/model/variables/TFormat.h"
#include "designer/model/variables/TPicture.h"
#include "designer/model/variables/TPromptVar.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Sub-streams of the record's later additions.
constexpr int BreakLinesStream = 1;
constexpr int RollOverStream = 5;
constexpr int NamesStream = 17;
constexpr int WideTextStream = 19;
constexpr int DateRolloverStream = 24;
constexpr int ScriptStream = 29;
constexpr int WeekRolloverStream = 41;

// Label string of the name of custom formats.
constexpr unsigned CustomFormatNameString = 9061;
// Longest text read for the names and sequences of sub-stream 17.
constexpr int LongTextLimit = 1024;

// A length of the record that no writer of it makes: the record is damaged.
int32_t CheckedLength(int32_t value, const char* key)
{
    if (value < 0 || value > MaxVarLength)
        throw TXIO(std::string("damaged variable record: \"") + key + "\" is " + std::to_string(value) +
                   ", outside 0.." + std::to_string(MaxVarLength));
    return value;
}

std::string ReadLimited(TIO& io, int limit)
{
    std::vector<char> buffer(size_t(limit) + 1, 0);
    int n = io.ReadCString(buffer.data(), limit + 1);
    return std::string(buffer.data(), size_t(n < 0 ? 0 : n));
}

// A list picture of an older program: items separated by "," without
// quotes. Each item is quoted as the current list syntax needs.
void ConvertOldList(std::string& text)
{
    std::vector<std::string> items;
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos)
            comma = text.size();
        std::string item = text.substr(start, comma - start);
        if (!item.empty())
            items.push_back(item);
        start = comma + 1;
    }
    if (items.empty())
        return;
    std::string joined;
    for (size_t i = 0; i < items.size(); ++i) {
        QuoteValue(items[i]);
        if (i > 0)
            joined += ",";
        joined += items[i];
    }
    text = joined;
}

// The step record (see the writer): a date step of a later program keeps
// days and months in two bytes each, marked by 255 in the last byte.
// Records before version 16 take the step kind from the format.
void ReadStepRecord(TIO& io, TVar& v, int32_t version)
{
    TStepInfo& step = v.StepInfo;
    step.StepKind = io.ReadInt();
    step.StepInt = io.ReadInt();
    const uint8_t b3 = io.ReadByte();
    const uint8_t b4 = io.ReadByte();
    step.StepYear = io.ReadInt();
    const uint8_t b6 = io.ReadByte();
    const uint8_t b7 = io.ReadByte();
    const uint8_t b8 = io.ReadByte();
    if (step.StepKind == TStepInfo::DateStep && b8 == 255) {
        step.StepDay = b6 * 256 + b3;
        step.StepMon = b7 * 256 + b4;
        step.StepHour = 1;
        step.StepMin = 0;
        step.StepSec = 0;
    } else {
        step.StepDay = b3;
        step.StepMon = b4;
        step.StepHour = b6;
        step.StepMin = b7;
        step.StepSec = b8;
    }
    if (version <= 15)
        step.StepKind = v.FormatID == 7 ? TStepInfo::TimeStep
                                        : (v.FormatID == 6 ? TStepInfo::DateStep : TStepInfo::TextStep);
}

// The roll-over flag and the names of a label's variable: the limits,
// change flags, the selected variable, the custom sequence, the long name
// and the script function; without them the defaults and the short name.
void ReadNamesStream(TIO& io, TVar& v)
{
    if (!ReadInStream(io, RollOverStream, [&] { v.RollOver = io.ReadBool(); }))
        v.RollOver = false;
    bool names = ReadInStream(io, NamesStream, [&] {
        v.MinMax = io.ReadBool();
        v.DataChange = io.ReadBool();
        v.VariableChange = io.ReadBool();
        v.SelectedVarName = ReadLabelText(io, LongTextLimit);
        v.OldSelectedVarName = TLumoContents(ReadLimited(io, LongTextLimit));
        v.sCustomSequence = ReadLimited(io, LongTextLimit);
        v.KeptLongName = ReadLabelText(io, LongTextLimit);
        v.LongName = v.KeptLongName.narrow();
        v.DBFunctionName = ReadLimited(io, LongTextLimit);
        v.bDisabled = io.ReadBool();
    });
    if (!names) {
        v.MinMax = true;
        v.DataChange = false;
        v.VariableChange = false;
        v.SelectedVarName = TLumoContents();
        v.OldSelectedVarName = TLumoContents();
        v.sCustomSequence.clear();
        v.DBFunctionName.clear();
        v.bDisabled = false;
        v.LongName = std::string(v.Name, strnlen(v.Name, sizeof(v.Name)));
        v.KeptLongName = TLumoContents();
    }
}

// The date roll-over kind, the script and the week roll-over.
void ReadRolloverStreams(TIO& io, TVar& v)
{
    if (!ReadInStream(io, DateRolloverStream, [&] { v.DateRolloverType = io.ReadInt(); }))
        v.DateRolloverType = 1;

    v.SpecialVar = 0;
    v.VarScript = TLumoContents();
    v.ZeroFill = false;
    ReadInStream(io, ScriptStream, [&] {
        v.SpecialVar = io.ReadUInt();
        v.VarScript = TLumoContents(ReadLimited(io, LongTextLimit));
        v.ZeroFill = io.ReadBool();
    });

    int32_t week = 0, hour = 0, minute = 0, second = 0;
    bool rollover = ReadInStream(io, WeekRolloverStream, [&] {
        week = io.ReadInt();
        hour = io.ReadInt();
        minute = io.ReadInt();
        second = io.ReadInt();
    });
    if (rollover) {
        v.WeekRoloverType = week;
        v.RolloverTime = TTime(TDate::Today(), hour, minute, second);
    } else {
        v.WeekRoloverType = 0;
        v.RolloverTime = TTime::Now();
    }
}

// A custom format that the label does not know yet is made from the
// variable's sequence. The label's list holds the formats of the global
// list: the new format goes into both.
void AddCustomFormat(TVar& v, TLabelContext& label)
{
    std::string name;
    LoadStringById(nullptr, CustomFormatNameString, name);
    auto custom = std::make_unique<TFormat>(v.FormatID, TLumoContents(name));
    custom->CanIncrement = true;
    custom->CustomSequence = v.sCustomSequence;
    label.GetFormats().push_back(std::make_unique<TFormat>(*custom));
    GlobalFormats.push_back(std::move(custom));
    v.UpdateFormat();
}

} // namespace

// ---------------------------------------------------------------- writing

bool TVar::Save(TIO& io)
{
    WriteRecord(io);
    return true;
}

bool TVar::SaveTagged(TIO& io)
{
    auto* xml = dynamic_cast<TXmlIO*>(&io);
    if (xml) {
        xml->Createtag("Variable");
        bool result = Save(io);
        xml->CloseCurrentTag();
        return result;
    }
    return Save(io);
}

void TVar::WriteRecord(TIO& io)
{
    const int32_t version = GetFileVersion();

    io.WriteInt("ID", ID);
    io.WriteInt("PromptOrder", PromptOrder);
    io.WriteCString("Name", Name, true);
    WriteLabelText(io, "Description", WholeDescription());
    io.WriteString("Prefix", Prefix.narrow(), false);
    WriteInStream(io, WideTextStream, [&] { io.WriteContents("Prefix", Prefix); });
    io.WriteString("Suffix", Suffix.narrow(), false);
    WriteInStream(io, WideTextStream, [&] { io.WriteContents("Suffix", Suffix); });

    // A value supplied from outside is not stored: the variable goes back
    // to its own kind and lifetime, and stays so.
    if (InputType == VarFromData) {
        InputType = SavedInputType;
        Lifetime = SavedLifetime;
    }

    io.WriteInt("InputType", InputType);
    // The format's own id; an id that no format of the list has is written
    // as 0. A variable of a label that has no format list yet (not bound to
    // its printer) keeps its id: there is nothing to find it in.
    if (Format)
        FormatID = Format->ID;
    else if (!Label || !Label->GetFormats().empty())
        FormatID = 0;
    io.WriteInt("FormatID", FormatID);
    io.WriteInt("Justification", Justification);
    io.WriteBool("FixedLength", FixedLength);
    io.WriteInt("Length", Length);
    io.WriteBool("VarQuantity", VarQuantity);
    io.WriteBool("StrictChecking", StrictChecking);
    io.WriteBool("MultiLine", MultiLine);
    io.WriteBool("WordWrap", WordWrap);
    if (InputType != VarFixed)
        WriteInStream(io, BreakLinesStream, [&] { io.WriteBool("BreakLines", BreakLines); });
    io.WriteInt("LineLength", LineLength);
    if (version >= 11)
        io.WriteInt("nLines", nLines);
    io.WriteBool("HasMinValue", HasMinValue);
    io.WriteString("MinValue", MinValue.narrow(), false);
    WriteInStream(io, WideTextStream, [&] { io.WriteContents("MinValue", MinValue); });
    io.WriteBool("HasMaxValue", HasMaxValue);
    io.WriteString("MaxValue", MaxValue.narrow(), false);
    WriteInStream(io, WideTextStream, [&] { io.WriteContents("MaxValue", MaxValue); });
    io.WriteChar("PadCharacter", char(PadCharacter));
    io.WriteInt("Lifetime", LifetimeOnce ? -10 : Lifetime);
    io.WriteInt("IncrementType", IncrementType);

    // The step record. Date steps keep 16 bits of days and months: the high
    // bytes go where the time steps are, marked by 255 in the last byte.
    io.WriteInt("StepKind", StepInfo.StepKind);
    io.WriteInt("StepInt", StepInfo.StepInt);
    io.WriteByte("StepDay", uint8_t(StepInfo.StepDay & 0xFF));
    io.WriteByte("StepMon", uint8_t(StepInfo.StepMon & 0xFF));
    io.WriteInt("StepYear", StepInfo.StepYear);
    if (StepInfo.StepKind == TStepInfo::DateStep) {
        io.WriteByte("StepDay", uint8_t((StepInfo.StepDay / 256) & 0xFF));
        io.WriteByte("StepMin", uint8_t((StepInfo.StepMon / 256) & 0xFF));
        io.WriteByte("StepSec", 255);
    } else {
        io.WriteByte("StepHour", StepInfo.StepHour);
        io.WriteByte("StepMin", StepInfo.StepMin);
        io.WriteByte("StepSec", StepInfo.StepSec);
    }

    io.WriteInt("Count", Count);
    io.WriteBool("TraceOn", TraceOn);
    // Readers take the flag from version 15 on; older layouts lack it.
    if (version >= 15)
        io.WriteBool("Used", IsUsed(false));
    SavePictureItems(io, *InputPicture, true);
    SavePictureItems(io, *OutputPicture, false);

    if (Label) {
        WriteInStream(io, RollOverStream, [&] { io.WriteBool("RollOver", RollOver); });
        WriteInStream(io, NamesStream, [&] {
            io.WriteBool("MinMax", MinMax);
            io.WriteBool("DataChange", DataChange);
            io.WriteBool("VariableChange", VariableChange);
            WriteLabelText(io, "SelectedVarName", SelectedVarName);
            io.WriteCString("OldSelectedVarName", OldSelectedVarName.narrow().c_str(), true);
            io.WriteCString("sCustomSequence", sCustomSequence.c_str(), true);
            WriteLabelText(io, "LongName", WholeLongName());
            io.WriteCString("DBFunctionName", DBFunctionName.c_str(), true);
            io.WriteBool("bDisabled", bDisabled);
        });
        WriteInStream(io, DateRolloverStream, [&] { io.WriteInt("DateRolloverType", DateRolloverType); });
    }
    WriteInStream(io, ScriptStream, [&] {
        io.WriteUInt("SpecialVar", SpecialVar);
        io.WriteCString("VarScript", VarScript.narrow().c_str(), true);
        io.WriteBool("ZeroFill", ZeroFill);
    });
    WriteInStream(io, WeekRolloverStream, [&] {
        io.WriteInt("WeekRoloverType", WeekRoloverType);
        io.WriteInt("Hour", RolloverTime.Hour());
        io.WriteInt("Min", RolloverTime.Minute());
        io.WriteInt("Second", RolloverTime.Second());
    });
    const TLumoContents longName = WholeLongName();
    const TLumoContents description = WholeDescription();
    WriteWholeTexts(io, {&longName, &description}, {&SelectedVarName});
}

// ---------------------------------------------------------------- reading

bool TVar::Load(TIO& io)
{
    ReadRecord(io);
    return true;
}

void TVar::ReadRecord(TIO& io)
{
    const int32_t version = GetFileVersion();

    ID = io.ReadInt();
    PromptOrder = io.ReadInt();
    std::memset(Name, 0, sizeof(Name));
    io.ReadCString(Name, int(sizeof(Name)));
    KeptDescription = ReadLabelText(io, -1);
    Description = KeptDescription.narrow();
    std::string narrow = io.ReadString();
    if (!ReadInStream(io, WideTextStream, [&] { Prefix = io.ReadContents(); }))
        Prefix = TLumoContents(narrow);
    narrow = io.ReadString();
    if (!ReadInStream(io, WideTextStream, [&] { Suffix = io.ReadContents(); }))
        Suffix = TLumoContents(narrow);

    InputType = io.ReadInt();
    FormatID = io.ReadInt();
    UpdateFormat();
    Justification = io.ReadInt();
    FixedLength = io.ReadBool();
    Length = CheckedLength(io.ReadInt(), "Length");
    VarQuantity = io.ReadBool();
    StrictChecking = io.ReadBool();
    MultiLine = io.ReadBool();
    if (MultiLine)
        FixedLength = false;
    WordWrap = io.ReadBool();
    // The writer leaves the item out for fixed values; so does the reader.
    if (InputType == VarFixed || !ReadInStream(io, BreakLinesStream, [&] { BreakLines = io.ReadBool(); }))
        BreakLines = !WordWrap;
    LineLength = CheckedLength(io.ReadInt(), "LineLength");
    if (version >= 11)
        nLines = CheckedLength(io.ReadInt(), "nLines");
    else
        nLines = LineLength != 0 ? (Length - 1) / LineLength + 1 : 1;
    HasMinValue = io.ReadBool();
    narrow = io.ReadString();
    if (!ReadInStream(io, WideTextStream, [&] { MinValue = io.ReadContents(); }))
        MinValue = TLumoContents(narrow);
    HasMaxValue = io.ReadBool();
    narrow = io.ReadString();
    if (!ReadInStream(io, WideTextStream, [&] { MaxValue = io.ReadContents(); }))
        MaxValue = TLumoContents(narrow);
    PadCharacter = static_cast<unsigned char>(io.ReadChar());

    const int32_t lifetime = io.ReadInt();
    if (lifetime == -10) {
        LifetimeOnce = true;
        Lifetime = -10;
    } else {
        LifetimeOnce = false;
        Lifetime = (lifetime == 0 || lifetime < -1) ? -1 : lifetime;
    }
    IncrementType = io.ReadInt();

    ReadStepRecord(io, *this, version);

    Count = io.ReadInt();
    if (Count < 1)
        Count = 1;
    TraceOn = io.ReadBool();
    if (version >= 15)
        io.ReadBool(); // "Used": recomputed whenever it is needed

    LoadPictureItems(io, InputPicture);
    // Lists of programs before version 10 had no quoting. A label whose
    // saving program is not known is taken as a current one.
    const int32_t major = Label ? Label->GetSavedProgramMajorVersion() : -1;
    if (InputPicture->Type == PictureList && major >= 0 && major < 10 && !InputPicture->Text.empty())
        ConvertOldList(InputPicture->Text);
    LoadPictureItems(io, OutputPicture);

    if (Label)
        ReadNamesStream(io, *this);
    ReadRolloverStreams(io, *this);
    // The binary form's whole texts of the names it holds narrow.
    TLumoContents longName, description, selected;
    if (ReadWholeTexts(io, {&longName, &description}, {&selected})) {
        KeptLongName = longName;
        KeptDescription = description;
        // The whole name only while the 8-bit item is its 8-bit form.
        if (!selected.empty() && selected.narrow() == SelectedVarName.narrow())
            SelectedVarName = selected;
    }

    if (!Label)
        return;

    // Roll-over at limits needs both limits.
    if (RollOver && MinMax && (MinValue.empty() || MaxValue.empty()))
        MinMax = false;
    // Older files only have the short name.
    if (LongName.empty() && Name[0] != 0)
        LongName = std::string(Name, strnlen(Name, sizeof(Name)));
    // A custom format that the label does not know yet is made from the
    // variable's sequence.
    if (FormatID >= 500 && FormatID <= 999 && !FindFormatById(Label->GetFormats(), FormatID))
        AddCustomFormat(*this, *Label);
}

// ---------------------------------------------------------------- prompted variables

bool TPromptVar::Save(TIO& io)
{
    if (!TVar::Save(io))
        return false;
    WriteLabelText(io, "Prompt", WholePrompt());
    io.WriteInt("PromptType", PromptType);
    io.WriteString("DefaultValue", DefaultValue.narrow(), false);
    WriteInStream(io, WideTextStream, [&] { io.WriteContents("DefaultValue", DefaultValue); });
    io.WriteInt("DefaultType", DefaultType);
    io.WriteBool("DynamicValue", DynamicValue);
    if (GetFileVersion() >= 17)
        io.WriteBool("ValueRequired", ValueRequired);
    const TLumoContents prompt = WholePrompt();
    WriteWholeTexts(io, {&prompt});
    return true;
}

bool TPromptVar::Load(TIO& io)
{
    if (!TVar::Load(io))
        return false;
    KeptPrompt = ReadLabelText(io, -1);
    Prompt = KeptPrompt.narrow();
    PromptType = io.ReadInt();
    // Labels of program version 7 counted the prompting modes from 1.
    if (Label && Label->GetSavedProgramMajorVersion() == 7) {
        PromptType -= 1;
        if (PromptType == -1)
            PromptType = 3;
    }
    std::string narrow = io.ReadString();
    if (!ReadInStream(io, WideTextStream, [&] { DefaultValue = io.ReadContents(); }))
        DefaultValue = TLumoContents(narrow);
    DefaultType = io.ReadInt();
    DynamicValue = io.ReadBool();
    if (GetFileVersion() >= 17)
        ValueRequired = io.ReadBool();
    ReadWholeTexts(io, {&KeptPrompt});
    if (Lifetime > 0)
        Lifetime = -1;
    return true;
}
