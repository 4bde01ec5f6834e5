// The settings block of the label stream: TLabelSettings::Write and
// TLabelSettings::Read. A main part gated by the stream version, then
// numbered sub-streams; each sub-stream group is read under its own guard,
// so a file that lacks a group (an older one) or holds a short one reads
// with that group's defaults.
#include "designer/document/TLabelSettings.h"

#include "components/lgood/TIO.h"
#include "components/lgood/TProfileIO.h"
#include "components/lgood/TXmlIO.h"
#include "designer/document/SummaryProperties.h"
#include "designer/document/TLabel.h"
#include "designer/document/lumoDocument.h"
#include "designer/shell/services/TDeskTop.h"
#include "designer/shell/services/Utilities.h"

#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>

namespace {

// Write scrambles with this key and Read unscrambles with it, so changing it would make passwords
// in existing label files read back wrong.
constexpr const char* PasswordKey = "vorn";
// Terminated texts are read back with at most this many characters.
constexpr int TextLimit = 255;
// A revision entry longer than this is damaged.
constexpr int32_t MaxRevisionEntry = 64 * 1024;

// The change notes written after the saved version, newest last.
constexpr const char* ChangeNoteTable[][2] = {
    {"3.6.0", "Support for Unicode Contents implemented"},
    {"3.6.0", "New stock functionality implemented"},
    {"3.6.4", "Infoglyph barcode implemented"},
    {"3.6.4", "Multicolor and double side printing implemented"},
    {"3.6.4", "New RFID functionality implemented"},
    {"3.6.5", "Updated RFID EPC functionality"},
    {"4.0", "Major version update"},
    {"4.0", "Merge graphics objects option in label setup"},
    {"4.0", "Royal mail barcode implemented"},
    {"4.0", "Improved ActiveX interface"},
    {"4.0", "Updated Cutter support"},
    {"4.0", "Date roll-over variable type implemented"},
    {"4.0", "Code 128 manual encoding support"},
    {"4.0.1", "Updated RFID unique tag functionality"},
    {"4.0.3", "Grouping functionality implemented"},
    {"4.0.3", "Updated RFID functionality - detailed data read from the RFID tag"},
    {"4.1", "Updated RFID functionality - GEN 2 support"},
    {"4.1", "Barcode Functionality Update - Internal Barcode interpretation printed as Internal Texts"},
    {"4.1", "Pick List variable data entry changed, comma separated values format is now supported"},
    {"5.0.1", "Variable label size supported"},
    {"5.0.1", "Variable size text box supported"},
    {"5.0.3", "New ratios for barcodes supported"},
    {"5.0.3", "Saving of compressed embedded graphics supported (optional, enabled in program settings)"},
    {"5.0.3", "Date and time rollover options ware enhanced)"},
    {"5.1", "Maxi code functionality was updated."},
    {"5.1", "RFID read and store functionality was added."},
    {"5.1", "Store/recall printing was added."},
    {"5.2", "GuideLine support was implemented."},
    {"5.2", "Curved text was implemented."},
    {"5.2", "Diagonal line was implemented."},
    {"5.2", "Electronic Product Supervision Code support was implemented."},
    {"5.2.2", "USPS Intelligent mail barcode was implemented."},
    {"5.2.2", "Australian post 4-state barcode was implemented."},
    {"5.2.2", "GS1 Databar expanded stacked barcode was implemented."},
    {"5.2.2", "Variable height support for Rich Text Element was implemented."},
    {"5.4", "Epson support implemented."},
};
// Written ahead of the notes in sub-stream 17, where Read uses it as the number of pairs to take.
constexpr int ChangeNoteCount = int(sizeof ChangeNoteTable / sizeof ChangeNoteTable[0]);
// Stops the build when a note is added or removed without adjusting the number here.
static_assert(ChangeNoteCount == 36);

// The version the notes of a read label are compared with.
constexpr const char* ChangeNoteBase = "2.5.0.9348";

// Sub-streams whose presence tells the version of a label saved before
// the version text was kept, first match wins.
constexpr struct {
    // Sorted from the highest sub-stream number down, because the search stops at the first one
    // present. A label holding 9 and 7 gives "2.6"; with 7 tested first it would give "2.1.6".
    int stream;
    const char* version;
} VersionBySubStream[] = {{16, "3.2.2"}, {13, "3.2"}, {11, "3.1"}, {10, "3.0"}, {9, "2.6"}, {7, "2.1.6"},
                          {6, "2.1.2"},  {5, "2.0.5"}, {4, "2.0.4"}, {2, "2.0.3"}, {1, "2.0"}};

std::string ReadText(TIO& io)
{
    // One byte more than the limit, for the terminating zero.
    char buffer[TextLimit + 1];
    io.ReadCString(buffer, sizeof buffer);
    return buffer;
}

// Texts written as terminated texts hold at most 255 characters.
void WriteText(TIO& io, const std::string& text)
{
    // A longer text loses its tail: of 300 characters 255 are stored, which is what the buffer in
    // ReadText can take back.
    io.WriteCString(nullptr, text.substr(0, TextLimit).c_str(), true);
}

// A unit value read from the block: the label's unit type; for offsets a
// negative value or one that is not a number reads as 0.
void ReadUnitValue(TIO& io, TUnit& unit, int unitType, bool offset)
{
    // The number is taken from the stream before it is judged, so a rejected value does not shift
    // the items after it. An offset of -2.5 becomes 0, while the same value in a size or gap is
    // kept; infinity becomes 0 for both.
    double value = io.ReadDouble();
    if (offset && (std::isnan(value) || value < 0))
        value = 0;
    if (!std::isfinite(value))
        value = 0;
    unit.UnitType = unitType;
    unit.Value = value;
}

// The text form keeps the settings in a section of their own.
std::unique_ptr<TProfileIO> SettingsSection(TIO& stream)
{
    // Null for the binary and XML forms; the callers then go on with the stream they were given.
    auto* profile = dynamic_cast<TProfileIO*>(&stream);
    if (!profile)
        return nullptr;
    // The section is set on a copy of the profile, not on the object the caller passed in.
    auto section = std::make_unique<TProfileIO>(*profile);
    section->SetSection("SETTINGS", "labelset");
    return section;
}

void CopyField(char* field, size_t size, const char* text)
{
    // Clears the whole field first and copies at most size - 1 characters, so the last byte stays
    // zero and no stale bytes remain behind a short text. The size must be at least 1.
    std::memset(field, 0, size);
    std::strncpy(field, text, size - 1);
}

} // namespace

// Writes the main part as a plain run of items and the rest as numbered sub-streams. Items in the
// main part have no guard of their own, so their order, types and version gates must match Read
// exactly; one item too many shifts all that follow. Writing also changes the settings: the save
// history can gain an entry, and mirrored offsets are swapped out and back.
void TLabelSettings::Write(TIO& stream, TLabel& label)
{
    std::unique_ptr<TProfileIO> section = SettingsSection(stream);
    // From here on both forms use the same calls; only the counters, the summary texts, the
    // revision list and the save history depend on the form.
    TIO& io = section ? *section : stream;
    const bool textForm = section != nullptr;
    const int32_t version = label.GetFileVersion();
    // Tested on the stream passed in; it is used to skip the summary transfer and to put a tag
    // around the guide lines.
    auto* xml = dynamic_cast<TXmlIO*>(&stream);

    WriteText(io, LegacyTitle);
    WriteText(io, LegacyComments);
    WriteText(io, LegacyAuthor);
    // The summary texts go into the property sets of the label's compound
    // file; a failure there does not keep the label from being saved.
    if (!textForm && !xml && &stream == &label.GetIO())
        TransferSummaryProperties(dynamic_cast<lumoDocument*>(label.Document), true);

    io.WriteLong(nullptr, PaperSize2.X);
    io.WriteLong(nullptr, PaperSize2.Y);
    io.WriteLong(nullptr, LabelSize.X);
    io.WriteLong(nullptr, LabelSize.Y);
    // The offsets of the first side are written, not the mirrored ones of
    // the second side being shown.
    const bool reversed = IsColumnOrderReversed();
    if (reversed)
        RestoreOffsets();
    io.WriteLong(nullptr, LabelOffset.X);
    io.WriteLong(nullptr, LabelOffset.Y);
    // Puts the shown side's offset back. SaveOffsets has to come first, or the mirrored value
    // would be remembered as the original. With paper width 21000, two labels of 10000, a gap of
    // 200 and a first-side offset of 300, the file gets 300 and the label returns to 21000 - 20000
    // - 200 - 300 = 500.
    if (reversed) {
        SaveOffsets();
        MirrorHorizontalOffset();
    }
    io.WriteInt(nullptr, LabelCount.X);
    io.WriteInt(nullptr, LabelCount.Y);
    io.WriteLong(nullptr, Gap.X);
    io.WriteLong(nullptr, Gap.Y);
    io.WriteLong(nullptr, Corner.X);
    io.WriteLong(nullptr, Corner.Y);
    io.WriteInt(nullptr, PrintQuality);
    io.WriteInt(nullptr, PaperId);
    io.WriteLong(nullptr, PaperSize.X);
    io.WriteLong(nullptr, PaperSize.Y);

    // The gates nest: version 8 adds the unit type and ten unit values, version 20 the quantity
    // and page flag behind them. Read takes the ten values in this same order. PaperSize2Units and
    // LastSizeUnits are not among them.
    if (version >= 8) {
        io.WriteInt(nullptr, label.GetUnitType());
        for (const TUnit* unit : {&LabelSizeUnits.X, &LabelSizeUnits.Y, &LabelOffsetUnits.X, &LabelOffsetUnits.Y,
                                  &GapUnits.X, &GapUnits.Y, &PaperSizeUnits.X, &PaperSizeUnits.Y, &RadiusUnits.X,
                                  &RadiusUnits.Y})
            io.WriteDouble(nullptr, unit->Value);
        if (version >= 20) {
            io.WriteInt(nullptr, DefaultQuantity);
            io.WriteBool(nullptr, PrintPages != 0);
        }
    }
    // An active driver supervisor forces the flag on, whatever EnableCopies holds; Read applies
    // the same rule.
    if (version >= 23)
        io.WriteBool(nullptr, label.GetSVisor().IsActive() || EnableCopies != 0);
    if (version >= 29) {
        io.WriteBool(nullptr, UseDefaultPrinter != 0);
        io.WriteBool(nullptr, Sheets != 0);
    }

    // Labels of another kind skip the groups from 1 to 34 below and continue with the history,
    // guide lines and sub-stream 54.
    if (label.GetKind() == LabelKindLabel) {
        WriteInStream(io, 1, [&] {
            io.WriteBool(nullptr, UseForm != 0);
            WriteText(io, FormName);
        });
        WriteInStream(io, 2, [&] { io.WriteInt(nullptr, SideCount); });
        WriteInStream(io, 7, [&] { io.WriteBool(nullptr, Locked != 0); });
        WriteInStream(io, 9, [&] { io.WriteInt(nullptr, LabelProcessingOrder); });
        // Filler that keeps the sub-stream present. Read takes the same four items and drops them.
        WriteInStream(io, 13, [&] {
            io.WriteBool(nullptr, false);
            io.WriteCString(nullptr, "obsolete");
            io.WriteBool(nullptr, false);
            io.WriteCString(nullptr, "obsolete");
        });
        WriteInStream(io, 16, [&] {
            // Both buffers start zeroed and have one byte beyond the limit, so a password of 255
            // or more characters still ends in a zero after the copy.
            char plain[TextLimit + 1] = {};
            std::strncpy(plain, Password.c_str(), TextLimit);
            char scrambled[TextLimit + 1] = {};
            ScrambleText(PasswordKey, plain, scrambled);
            io.WriteBool(nullptr, PasswordSet != 0);
            io.WriteCString(nullptr, scrambled);
        });
        // Read treats this group as a unit: if it cannot be read to its end, every field in it
        // falls back to a default. The order here must therefore stay in step with Read down to
        // the last note.
        WriteInStream(io, 17, [&] {
            io.WriteInt(nullptr, ProductionMode);
            io.WriteInt(nullptr, ProductionCount);
            WriteText(io, Aux17Text);
            io.WriteBool(nullptr, ProductionVarOn != 0);
            WriteText(io, Aux17Contents.narrow());
            WriteText(io, ProductionVarName);
            io.WriteShort(nullptr, MainSideItem);
            io.WriteBool(nullptr, Aux17Flag2 != 0);
            io.WriteBool(nullptr, Aux17Flag3 != 0);
            io.WriteBool(nullptr, Aux17Flag4 != 0);
            io.WriteBool(nullptr, LeadingSide);
            io.WriteShort(nullptr, LeadingSideItem);
            io.WriteBool(nullptr, TrailingSide);
            io.WriteShort(nullptr, TrailingSideItem);
            io.WriteBool(nullptr, MultibandPrinting);
            io.WriteInt(nullptr, BandCount);
            io.WriteLong(nullptr, BandOverlap);
            io.WriteDouble(nullptr, UPageOverlap.Value);
            io.WriteDouble(nullptr, ULabelOffsetR.Value);
            io.WriteDouble(nullptr, ULabelOffsetB.Value);
            io.WriteBool(nullptr, Aux17Flag5 != 0);
            io.WriteString(nullptr, SavedVersion);
            io.WriteInt(nullptr, ChangeNoteCount);
            // The argument matches the two texts written for each note, as 3 matches the three
            // items of a guide line. It starts after the count, which is not part of the repeated
            // items.
            if (section)
                section->StartCounter(2);
            for (const auto& note : ChangeNoteTable) {
                io.WriteString(nullptr, note[0]);
                io.WriteString(nullptr, note[1]);
            }
            if (section)
                section->StopCounter();
        });
        // Each entry goes out with its length, counting the terminating zero: "abc" is written as
        // 4 followed by four bytes. The text form carries no revision list, and Read skips it
        // there as well.
        if (!textForm)
            WriteInStream(io, 18, [&] {
                io.WriteInt(nullptr, int32_t(RevisionList.size()));
                for (const std::string& entry : RevisionList) {
                    io.WriteInt(nullptr, int32_t(entry.size() + 1));
                    io.WriteBlock(nullptr, entry.c_str(), entry.size() + 1);
                }
            });
        WriteInStream(io, 19, [&] {
            io.WriteString(nullptr, StockLocation);
            io.WriteString(nullptr, StockName);
            io.WriteBool(nullptr, UsesStock != 0);
            io.WriteBool(nullptr, KeepPrinterSettings != 0);
        });
        WriteInStream(io, 20, [&] {
            io.WriteBool(nullptr, TwoFaceMode);
            io.WriteInt(nullptr, CurrentFace);
        });
        WriteInStream(io, 24, [&] {
            io.WriteBool(nullptr, OpaqueOutput != 0);
            io.WriteBool(nullptr, BarcodePrinting);
            io.WriteBool(nullptr, CutterOn != 0);
            io.WriteInt(nullptr, CutMode);
            io.WriteInt(nullptr, CutInterval);
            WriteText(io, Aux24Text);
            io.WriteBool(nullptr, Aux24Flag != 0);
            WriteText(io, Aux24Contents.narrow());
            WriteText(io, Aux24Text2);
            io.WriteBool(nullptr, CutterMultiLabel != 0);
        });
        WriteInStream(io, 34, [&] {
            io.WriteBool(nullptr, VariableLength);
            io.WriteDouble(nullptr, ULabelEndSpace.Value);
            io.WriteLong(nullptr, LabelEndSpace);
        });
    }

    if (!textForm) {
        // This program's entry ends the history; saving again keeps the
        // time of an unchanged last entry.
        const TSaveHistoryEntry* last = SaveHistory.empty() ? nullptr : &SaveHistory.back();
        // All three fields must match for the last entry to stand; an empty history counts as
        // different and gets its first entry. The comparisons are bounded by the field sizes, so
        // they stay inside a field that has no terminating zero.
        if (!last || last->ProductCode != SaveHistoryProductCode ||
            std::strncmp(last->ProductName, SaveHistoryProductName, sizeof last->ProductName) != 0 ||
            std::strncmp(last->Version, LabelSavedVersion, sizeof last->Version) != 0) {
            TSaveHistoryEntry entry;
            entry.ProductCode = SaveHistoryProductCode;
            CopyField(entry.ProductName, sizeof entry.ProductName, SaveHistoryProductName);
            CopyField(entry.Version, sizeof entry.Version, LabelSavedVersion);
            entry.Time = uint32_t(std::time(nullptr));
            SaveHistory.push_back(entry);
        }
        // Written for every kind of label, outside the block above, but not in the text form.
        WriteInStream(io, 26, [&] {
            io.WriteInt(nullptr, int32_t(SaveHistory.size()));
            for (const TSaveHistoryEntry& entry : SaveHistory) {
                io.WriteInt(nullptr, entry.ProductCode);
                // One byte longer than the field and zeroed, so a name that fills its field
                // completely is still terminated when written.
                char name[sizeof entry.ProductName + 1] = {};
                std::memcpy(name, entry.ProductName, sizeof entry.ProductName);
                char text[sizeof entry.Version + 1] = {};
                std::memcpy(text, entry.Version, sizeof entry.Version);
                io.WriteCString(nullptr, name);
                io.WriteCString(nullptr, text);
                // The unsigned time travels as a signed 32-bit number and Read casts it back, so
                // times above 2147483647 survive the round trip.
                io.WriteLong(nullptr, int32_t(entry.Time));
            }
        });
    }

    // Written in every form and for every kind of label; without guide lines it holds a count of
    // 0. The count comes before the counter and the XML tag, so it lies outside the repeated
    // items.
    WriteInStream(io, 43, [&] {
        io.WriteUInt("nGuideLines", uint32_t(GuideLines.size()));
        if (section)
            section->StartCounter(3);
        if (xml)
            xml->Createtag("GuideLines");
        for (const TGuideLine& line : GuideLines) {
            io.WriteBool("GuideLineHor", line.Horizontal != 0);
            // One number is stored per line; on reading, the flag before it decides whether it
            // becomes the Y or the X of the line.
            io.WriteLong("GuideLinePos", line.GetPosition());
            io.WriteDouble("UGuideLinePos", line.Unit.Value);
        }
        if (xml)
            xml->CloseCurrentTag();
        if (section)
            section->StopCounter();
    });
    WriteInStream(io, 54, [&] {
        io.WriteInt(nullptr, Stream54Count);
        io.WriteBool(nullptr, Stream54Flag != 0);
    });
}

// Reads what Write stores, in the same order. The main part is unguarded, while a sub-stream that
// is missing or breaks off makes ReadInStream answer false and the code beside it sets defaults.
// Since a group can fail after some fields were already filled, those defaults must overwrite them
// too. Later groups rely on earlier results, such as the unit type and UseDefaultPrinter.
void TLabelSettings::Read(TIO& stream, TLabel& label)
{
    std::unique_ptr<TProfileIO> section = SettingsSection(stream);
    TIO& io = section ? *section : stream;
    const bool textForm = section != nullptr;
    const int32_t version = label.GetFileVersion();

    // The main part: a failure here goes to the label reader.
    LegacyTitle = ReadText(io);
    LegacyComments = ReadText(io);
    LegacyAuthor = ReadText(io);
    // Done before the three checks below, so the legacy texts from the stream only fill fields
    // that are still empty afterwards.
    if (!textForm && dynamic_cast<TXmlIO*>(&stream) == nullptr && &stream == &label.GetIO())
        TransferSummaryProperties(dynamic_cast<lumoDocument*>(label.Document), false);
    if (Title.empty())
        Title = LegacyTitle;
    if (Author.empty())
        Author = LegacyAuthor;
    if (Comments.empty())
        Comments = LegacyComments;

    PaperSize2.X = io.ReadLong();
    PaperSize2.Y = io.ReadLong();
    LabelSize.X = io.ReadLong();
    LabelSize.Y = io.ReadLong();
    // Offsets cannot be negative after reading: -50 becomes 0. ReadUnitValue treats the matching
    // unit values the same way.
    LabelOffset.X = std::max(0, io.ReadLong());
    LabelOffset.Y = std::max(0, io.ReadLong());
    LabelCount.X = io.ReadInt();
    LabelCount.Y = io.ReadInt();
    Gap.X = io.ReadLong();
    Gap.Y = io.ReadLong();
    Corner.X = io.ReadLong();
    Corner.Y = io.ReadLong();
    PrintQuality = io.ReadInt();
    PaperId = io.ReadInt();
    PaperSize.X = io.ReadLong();
    PaperSize.Y = io.ReadLong();

    if (version >= 8) {
        label.SetUnitType(io.ReadInt());
        // Asked back from the label instead of using the number read, because SetUnitType turns
        // anything outside 0 to 3 into 0. A stored 7 therefore gives unit type 0 to all ten
        // values.
        const int unit = label.GetUnitType();
        ReadUnitValue(io, LabelSizeUnits.X, unit, false);
        ReadUnitValue(io, LabelSizeUnits.Y, unit, false);
        ReadUnitValue(io, LabelOffsetUnits.X, unit, true);
        ReadUnitValue(io, LabelOffsetUnits.Y, unit, true);
        ReadUnitValue(io, GapUnits.X, unit, false);
        ReadUnitValue(io, GapUnits.Y, unit, false);
        ReadUnitValue(io, PaperSizeUnits.X, unit, false);
        ReadUnitValue(io, PaperSizeUnits.Y, unit, false);
        ReadUnitValue(io, RadiusUnits.X, unit, false);
        ReadUnitValue(io, RadiusUnits.Y, unit, false);
        if (version >= 20) {
            DefaultQuantity = io.ReadInt();
            PrintPages = io.ReadBool() ? 1 : 0;
        } else {
            DefaultQuantity = 1;
            PrintPages = 0;
        }
    } else {
        // Before version 8 the file holds no unit values, so they are computed from the lengths
        // read above, in the unit type the label already has.
        SetupUnits(label);
        DefaultQuantity = 1;
        PrintPages = 0;
    }
    if (version >= 23) {
        // The stored flag is read even when the supervisor overrides it, since the next item
        // follows directly behind it.
        EnableCopies = io.ReadBool() ? 1 : 0;
        if (label.GetSVisor().IsActive())
            EnableCopies = 1;
    } else {
        // Files below version 23 do not hold the flag, so the program's own setting decides.
        EnableCopies = DeskTop.EnableCopies ? 1 : 0;
    }
    if (version >= 29) {
        UseDefaultPrinter = io.ReadBool() ? 1 : 0;
        Sheets = io.ReadBool() ? 1 : 0;
    } else {
        UseDefaultPrinter = 0;
        Sheets = 0;
    }

    if (label.GetKind() == LabelKindLabel) {
        if (!ReadInStream(io, 1, [&] {
                UseForm = io.ReadBool() ? 1 : 0;
                const std::string form = ReadText(io);
                // The program's setting takes precedence over the form name in the file, but
                // UseForm is judged by the file alone. With an empty name in the file, FormName
                // can be filled from the setting while UseForm is still cleared.
                if (!DeskTop.UseFormOnLabelCreate.empty())
                    FormName = DeskTop.UseFormOnLabelCreate;
                else
                    FormName = form;
                if (form.empty())
                    UseForm = 0;
            }))
            UseForm = 0;
        // A label has at least one side: a stored 0 or negative count becomes 1, as does a missing
        // sub-stream.
        if (!ReadInStream(io, 2, [&] { SideCount = std::max(1, io.ReadInt()); }))
            SideCount = 1;
        if (!ReadInStream(io, 7, [&] { Locked = io.ReadBool() ? 1 : 0; }))
            Locked = 0;
        if (!ReadInStream(io, 9, [&] {
                const int32_t order = io.ReadInt();
                // Orders 0 to 7 are accepted; a stored 8 or -1 falls back to 0.
                LabelProcessingOrder = order < 0 || order > 7 ? 0 : order;
            }))
            LabelProcessingOrder = 0;
        ReadInStream(io, 13, [&] {
            // The values are read and dropped; nothing in the settings depends on them, so the
            // result of the group is not checked.
            io.ReadBool();
            ReadText(io);
            io.ReadBool();
            ReadText(io);
        });
        if (!ReadInStream(io, 16, [&] {
                PasswordSet = io.ReadBool() ? 1 : 0;
                char scrambled[TextLimit + 1] = {};
                io.ReadCString(scrambled, sizeof scrambled);
                char plain[TextLimit + 1] = {};
                UnscrambleText(PasswordKey, scrambled, plain);
                Password = plain;
            }))
            PasswordSet = 0;

        // The result is kept because success also has an effect of its own: it clears
        // DriverCutterDefaults, which the failure branch leaves alone.
        const bool have17 = ReadInStream(io, 17, [&] {
            ProductionMode = io.ReadInt();
            ProductionCount = io.ReadInt();
            Aux17Text = ReadText(io);
            ProductionVarOn = io.ReadBool() ? 1 : 0;
            Aux17Contents = TLumoContents(ReadText(io));
            ProductionVarName = ReadText(io);
            MainSideItem = io.ReadShort();
            Aux17Flag2 = io.ReadBool() ? 1 : 0;
            Aux17Flag3 = io.ReadBool() ? 1 : 0;
            Aux17Flag4 = io.ReadBool() ? 1 : 0;
            LeadingSide = io.ReadBool();
            LeadingSideItem = io.ReadShort();
            TrailingSide = io.ReadBool();
            TrailingSideItem = io.ReadShort();
            MultibandPrinting = io.ReadBool();
            BandCount = io.ReadInt();
            BandOverlap = io.ReadLong();
            // The page overlap may stay negative, whereas the two label offsets after it are
            // raised to 0.
            ReadUnitValue(io, UPageOverlap, label.GetUnitType(), false);
            ReadUnitValue(io, ULabelOffsetR, label.GetUnitType(), true);
            ReadUnitValue(io, ULabelOffsetB, label.GetUnitType(), true);
            Aux17Flag5 = io.ReadBool() ? 1 : 0;
            SavedVersion = io.ReadString();
            const int32_t count = io.ReadInt();
            if (section)
                section->StartCounter(2);
            ChangeNotes.clear();
            for (int32_t i = 0; i < count; ++i) {
                // Both texts are read before the version is tested, so a note that is left out
                // does not shift the next pair.
                const std::string noteVersion = io.ReadString();
                const std::string note = io.ReadString();
                // Compared as text, character by character: "3.6.0" passes because '3' sorts after
                // '2'.
                if (noteVersion > ChangeNoteBase) {
                    // The line break goes in front of each note but the first, so the text neither
                    // starts nor ends with an empty line.
                    if (!ChangeNotes.empty())
                        ChangeNotes += "\r\n";
                    ChangeNotes += note;
                }
            }
            if (section)
                section->StopCounter();
        });
        if (have17) {
            DriverCutterDefaults = 0;
        } else {
            // A failure among the notes leaves the reading code before its own StopCounter, so
            // counting is ended here before the next group is read.
            if (section)
                section->StopCounter();
            // Both counts fall back to 1 and the rest to zero, off or empty. A field added to
            // sub-stream 17 needs a line here as well, or it would keep a half-read or earlier
            // value.
            ProductionMode = 0;
            ProductionCount = 1;
            Aux17Text.clear();
            ProductionVarOn = 0;
            Aux17Contents = TLumoContents();
            ProductionVarName.clear();
            MainSideItem = 0;
            Aux17Flag2 = Aux17Flag3 = Aux17Flag4 = 0;
            LeadingSide = false;
            LeadingSideItem = 0;
            TrailingSide = false;
            TrailingSideItem = 0;
            MultibandPrinting = false;
            BandCount = 1;
            BandOverlap = 0;
            UPageOverlap.Value = 0;
            ULabelOffsetR.Value = 0;
            ULabelOffsetB.Value = 0;
            Aux17Flag5 = 0;
            ChangeNotes.clear();
            // Stays when none of the listed sub-streams exists. GetSavedProgramMajorVersion then
            // answers -1, because the text does not begin with a digit, while a probe result such
            // as "3.2.2" answers 3.
            SavedVersion = "< 2.0";
            for (const auto& probe : VersionBySubStream)
                if (io.HasInStream(probe.stream)) {
                    SavedVersion = probe.version;
                    break;
                }
        }
        // Placed after both branches so that the label gets the stored version as well as a
        // deduced one.
        label.SetSavedProgramVersion(SavedVersion);
        // The side the view opens on.
        if (DeskTop.LabelViewMode == 1 && LeadingSide)
            CurrentSide = 2;
        else if (DeskTop.LabelViewMode == 2 && TrailingSide)
            CurrentSide = 3;

        // In the text form the test ends at its first half, so neither the reading nor the
        // clearing happens and the list stays as it was.
        if (!textForm && !ReadInStream(io, 18, [&] {
                RevisionList.clear();
                const int32_t count = io.ReadInt();
                for (int32_t i = 0; i < count; ++i) {
                    const int32_t length = io.ReadInt();
                    // The length includes the terminating zero, so 1 is an empty entry and 0 is
                    // damaged. Checking it before the buffer is made keeps a bad number from
                    // asking for a huge allocation; the throw gives up the group and the list is
                    // emptied.
                    if (length < 1 || length > MaxRevisionEntry)
                        throw TXIO("damaged revision entry");
                    // The additional zero byte ends the text even when the stored bytes lack a
                    // terminator. An entry of length 4 gets a buffer of 5, and the string stops at
                    // the first zero.
                    std::vector<char> bytes(size_t(length) + 1, '\0');
                    io.ReadBlock(bytes.data(), size_t(length));
                    RevisionList.emplace_back(bytes.data());
                }
            }))
            RevisionList.clear();
        if (!ReadInStream(io, 19, [&] {
                StockLocation = io.ReadString();
                StockName = io.ReadString();
                UsesStock = io.ReadBool() ? 1 : 0;
                KeepPrinterSettings = io.ReadBool() ? 1 : 0;
            })) {
            StockLocation.clear();
            StockName.clear();
            UsesStock = 0;
            // Derived from the main part: a label that uses the default printer does not keep its
            // printer settings, any other label does.
            KeepPrinterSettings = UseDefaultPrinter ? 0 : 1;
        }
        if (!ReadInStream(io, 20, [&] {
                TwoFaceMode = io.ReadBool();
                CurrentFace = io.ReadInt();
            })) {
            TwoFaceMode = false;
            CurrentFace = 0;
        }
        if (!ReadInStream(io, 24, [&] {
                OpaqueOutput = io.ReadBool() ? 1 : 0;
                BarcodePrinting = io.ReadBool();
                CutterOn = io.ReadBool() ? 1 : 0;
                CutMode = io.ReadInt();
                CutInterval = io.ReadInt();
                Aux24Text = ReadText(io);
                Aux24Flag = io.ReadBool() ? 1 : 0;
                Aux24Contents = TLumoContents(ReadText(io));
                Aux24Text2 = ReadText(io);
                CutterMultiLabel = io.ReadBool() ? 1 : 0;
            })) {
            // Barcode printing stays on and the cut interval is 1 when the group is absent; the
            // other values are off, zero or empty.
            OpaqueOutput = 0;
            BarcodePrinting = true;
            CutterOn = 0;
            CutMode = 0;
            CutInterval = 1;
            Aux24Text.clear();
            Aux24Flag = 0;
            Aux24Contents = TLumoContents();
            Aux24Text2.clear();
            CutterMultiLabel = 0;
        }
        if (!ReadInStream(io, 34, [&] {
                VariableLength = io.ReadBool();
                ReadUnitValue(io, ULabelEndSpace, label.GetUnitType(), false);
                LabelEndSpace = io.ReadLong();
            })) {
            VariableLength = false;
            ULabelEndSpace.Value = 0;
            LabelEndSpace = 0;
        }
        // Set outside the group because the fallback resets only the value; this way the unit type
        // is right in both cases.
        ULabelEndSpace.UnitType = label.GetUnitType();
    }

    // Read for every kind of label. In the text form SaveHistory is neither read nor cleared.
    if (!textForm && !ReadInStream(io, 26, [&] {
            SaveHistory.clear();
            const int32_t count = io.ReadInt();
            for (int32_t i = 0; i < count; ++i) {
                TSaveHistoryEntry entry;
                entry.ProductCode = io.ReadInt();
                // The size of each field limits the read, so an overlong name cannot run into the
                // field behind it.
                io.ReadCString(entry.ProductName, sizeof entry.ProductName);
                io.ReadCString(entry.Version, sizeof entry.Version);
                entry.Time = uint32_t(io.ReadLong());
                SaveHistory.push_back(entry);
            }
        }))
        SaveHistory.clear();

    // A label read again (reverted) gets the file's lines, not them twice.
    GuideLines.clear();
    if (!ReadInStream(io, 43, [&] {
            const uint32_t count = io.ReadUInt();
            if (section)
                section->StartCounter(3);
            for (uint32_t i = 0; i < count; ++i) {
                TGuideLine line;
                // The direction has to be read before the position, since it selects the
                // coordinate: 2500 goes to Y for a horizontal line and to X for a vertical one,
                // and the other coordinate keeps its initial value.
                line.Horizontal = io.ReadBool() ? 1 : 0;
                const int32_t position = io.ReadLong();
                (line.Horizontal ? line.Y : line.X) = position;
                line.Unit.Value = io.ReadDouble();
                line.Unit.UnitType = label.GetUnitType();
                GuideLines.push_back(line);
            }
            if (section)
                section->StopCounter();
        })) {
        // As with the notes, a failure inside the loop skips the StopCounter there.
        if (section)
            section->StopCounter();
        // Lines read before the failure are dropped, so the label gets the complete set or none.
        GuideLines.clear();
    }

    // Each value of sub-stream 54 has its own default.
    bool haveCount = false;
    // Cleared before reading, so it is still 0 when the sub-stream is missing or ends after the
    // count.
    Stream54Flag = 0;
    ReadInStream(io, 54, [&] {
        Stream54Count = io.ReadInt();
        // Set between the two reads to tell a missing count from a missing flag: a sub-stream that
        // holds only the count 3 leaves 3 and a flag of 0.
        haveCount = true;
        Stream54Flag = io.ReadBool() ? 1 : 0;
    });
    if (!haveCount)
        Stream54Count = 1;
    // Only the text form raises a stored count below 1; in the other forms the number is kept as
    // read.
    if (textForm && Stream54Count < 1)
        Stream54Count = 1;
}
