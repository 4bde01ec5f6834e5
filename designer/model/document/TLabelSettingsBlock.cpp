// The settings block of the label stream: TLabelSettings::Write and
// TLabelSettings::Read. A main part gated by the stream version, then
// numbered sub-streams; each sub-stream group is read under its own guard,
// so a file that lacks a group (an older one) or holds a short one reads
// with that group's defaults.
#include "designer/model/document/TLabelSettingsBlock.h"

#include "designer/model/label/TLabelSettings.h"

#include "components/lgood/TIO.h"
#include "components/lgood/TProfileIO.h"
#include "components/lgood/TXmlIO.h"
#include "designer/model/document/SummaryProperties.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelFile.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/services/LabelTexts.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/Utilities.h"

#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>
#include <tuple>

namespace {

// WriteLabelStreams scrambles the password with this key and ReadOptionStreams unscrambles it with
// the same one, so a changed key would no longer match the passwords in labels already saved.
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
// The count goes into sub-stream 17 ahead of the notes. The reader loops by the count found in the
// file, not by this constant, so the table can grow without making older files unreadable; the
// assertion below has to be raised with it.
constexpr int ChangeNoteCount = int(sizeof ChangeNoteTable / sizeof ChangeNoteTable[0]);
static_assert(ChangeNoteCount == 36);

// The version the notes of a read label are compared with.
constexpr const char* ChangeNoteBase = "2.5.0.9348";

// Sub-streams whose presence tells the version of a label saved before
// the version text was kept, first match wins.
constexpr struct {
    // The order of the entries carries the meaning: they run from the highest sub-stream number
    // down, and the first one present decides. A label holding 1, 2 and 7 but none of 16, 13, 11,
    // 10 or 9 gives 2.1.6; in rising order the search would stop at 1 and give 2.0.
    int stream;
    const char* version;
} VersionBySubStream[] = {{16, "3.2.2"}, {13, "3.2"}, {11, "3.1"}, {10, "3.0"}, {9, "2.6"}, {7, "2.1.6"},
                          {6, "2.1.2"},  {5, "2.0.5"}, {4, "2.0.4"}, {2, "2.0.3"}, {1, "2.0"}};

// The buffer has one byte more than the limit, for the terminator. The result is built from a
// terminated text, so it ends at the first zero character.
std::string ReadText(TIO& io)
{
    char buffer[TextLimit + 1];
    io.ReadCString(buffer, sizeof buffer);
    return buffer;
}

// Texts written as terminated texts hold at most 255 characters.
void WriteText(TIO& io, const std::string& text)
{
    // The cut keeps a written text within what the buffer of ReadText can hold: of 300 characters
    // the first 255 are stored. An empty text passes through substr unchanged and is written as an
    // empty terminated text.
    io.WriteCString(nullptr, text.substr(0, TextLimit).c_str(), true);
}

// A unit value read from the block: the label's unit type; for offsets a
// negative value or one that is not a number reads as 0.
void ReadUnitValue(TIO& io, TUnit& unit, int unitType, bool offset)
{
    // The number is taken from the stream before it is judged, so a rejected value still moves the
    // reading position and the values behind it stay in step.
    double value = io.ReadDouble();
    if (offset && (std::isnan(value) || value < 0))
        value = 0;
    // This test holds for offsets and sizes alike, so neither an infinity nor a NaN reaches the
    // settings. A finite negative value is dropped only for offsets: -3.5 becomes 0 as a label
    // offset but stays -3.5 as a gap.
    if (!std::isfinite(value))
        value = 0;
    unit.UnitType = unitType;
    unit.Value = value;
}

// The text form keeps the settings in a section of their own.
std::unique_ptr<TProfileIO> SettingsSection(TIO& stream)
{
    // A null result is also the callers' test for the form: they take a missing section to mean
    // that the stream is not the text form.
    auto* profile = dynamic_cast<TProfileIO*>(&stream);
    if (!profile)
        return nullptr;
    // The section is chosen on a copy and not on the object handed in. The caller owns the copy
    // and must keep it as long as it uses the reference it takes to it.
    auto section = std::make_unique<TProfileIO>(*profile);
    section->SetSection("SETTINGS", "labelset");
    return section;
}

// The last byte stays zero whatever the length of the text, so a field of 8 bytes takes at most 7
// characters. The size must be at least 1, because size - 1 is unsigned and would wrap at 0.
void CopyField(char* field, size_t size, const char* text)
{
    std::memset(field, 0, size);
    std::strncpy(field, text, size - 1);
}

// The main part of the block: texts, sizes, offsets and counts, then what
// the stream version adds.
void WriteMainPart(TIO& io, TLabelSettings& s, TLabel& label, int32_t version)
{
    // The values are written without names, so ReadMainPart finds them by order and width alone. A
    // value added here needs a test of the stream version, with the same threshold on both sides,
    // or older files would be read out of step.
    io.WriteLong(nullptr, s.PaperSize2.X);
    io.WriteLong(nullptr, s.PaperSize2.Y);
    io.WriteLong(nullptr, s.LabelSize.X);
    io.WriteLong(nullptr, s.LabelSize.Y);
    // The offsets of the first side are written, not the mirrored ones of
    // the second side being shown.
    const bool reversed = s.IsColumnOrderReversed();
    if (reversed)
        s.RestoreOffsets();
    io.WriteLong(nullptr, s.LabelOffset.X);
    io.WriteLong(nullptr, s.LabelOffset.Y);
    // The settings return to the second side that is being shown. The offsets are saved before
    // they are mirrored, so that the saved pair is the one of the first side and a later save can
    // restore it again.
    if (reversed) {
        s.SaveOffsets();
        s.MirrorHorizontalOffset();
    }
    io.WriteInt(nullptr, s.LabelCount.X);
    io.WriteInt(nullptr, s.LabelCount.Y);
    io.WriteLong(nullptr, s.Gap.X);
    io.WriteLong(nullptr, s.Gap.Y);
    io.WriteLong(nullptr, s.Corner.X);
    io.WriteLong(nullptr, s.Corner.Y);
    io.WriteInt(nullptr, s.PrintQuality);
    io.WriteInt(nullptr, s.PaperId);
    io.WriteLong(nullptr, s.PaperSize.X);
    io.WriteLong(nullptr, s.PaperSize.Y);

    // The test for 20 sits inside the one for 8: version 12 gets the unit type and the ten unit
    // values but neither the quantity nor the page flag. The unit type goes first and only once,
    // since the reader gives it to each of the ten values.
    if (version >= 8) {
        io.WriteInt(nullptr, label.GetUnitType());
        for (const TUnit* unit : {&s.LabelSizeUnits.X, &s.LabelSizeUnits.Y, &s.LabelOffsetUnits.X,
                                  &s.LabelOffsetUnits.Y, &s.GapUnits.X, &s.GapUnits.Y, &s.PaperSizeUnits.X,
                                  &s.PaperSizeUnits.Y, &s.RadiusUnits.X, &s.RadiusUnits.Y})
            io.WriteDouble(nullptr, unit->Value);
        if (version >= 20) {
            io.WriteInt(nullptr, s.DefaultQuantity);
            io.WriteBool(nullptr, s.PrintPages != 0);
        }
    }
    // An active SVisor makes the stored flag true even when the setting itself is 0; the setting
    // is not changed by this.
    if (version >= 23)
        io.WriteBool(nullptr, label.GetSVisor().IsActive() || s.EnableCopies != 0);
    if (version >= 29) {
        io.WriteBool(nullptr, s.UseDefaultPrinter != 0);
        io.WriteBool(nullptr, s.Sheets != 0);
    }
}

// Sub-stream 17: the production settings, the sides and bands, the saved
// version and the change notes.
void WriteProductionStream(TIO& io, TProfileIO* section, const TLabelSettings& s)
{
    // ReadProductionStream repeats this sequence value by value, so a change of order or type has
    // to be made in both functions.
    WriteInStream(io, 17, [&] {
        io.WriteInt(nullptr, s.ProductionMode);
        io.WriteInt(nullptr, s.ProductionCount);
        WriteText(io, s.Aux17Text);
        io.WriteBool(nullptr, s.ProductionVarOn != 0);
        WriteText(io, s.Aux17Contents.narrow());
        WriteText(io, s.ProductionVarName);
        io.WriteShort(nullptr, s.MainSideItem);
        io.WriteBool(nullptr, s.Aux17Flag2 != 0);
        io.WriteBool(nullptr, s.Aux17Flag3 != 0);
        io.WriteBool(nullptr, s.Aux17Flag4 != 0);
        io.WriteBool(nullptr, s.LeadingSide);
        io.WriteShort(nullptr, s.LeadingSideItem);
        io.WriteBool(nullptr, s.TrailingSide);
        io.WriteShort(nullptr, s.TrailingSideItem);
        io.WriteBool(nullptr, s.MultibandPrinting);
        io.WriteInt(nullptr, s.BandCount);
        io.WriteLong(nullptr, s.BandOverlap);
        // Only the bare numbers of the three units are stored. Their unit type is that of the
        // label, which the reader already knows from the main part.
        io.WriteDouble(nullptr, s.UPageOverlap.Value);
        io.WriteDouble(nullptr, s.ULabelOffsetR.Value);
        io.WriteDouble(nullptr, s.ULabelOffsetB.Value);
        io.WriteBool(nullptr, s.Aux17Flag5 != 0);
        io.WriteString(nullptr, s.SavedVersion);
        io.WriteInt(nullptr, ChangeNoteCount);
        // The counter of the text form starts behind the count and encloses just the repeated
        // values. Its argument matches the values per entry: 2 here for version and note, 3 in
        // WriteGuideLines. The reader has to start and stop it at the same places.
        if (section)
            section->StartCounter(2);
        for (const auto& note : ChangeNoteTable) {
            io.WriteString(nullptr, note[0]);
            io.WriteString(nullptr, note[1]);
        }
        if (section)
            section->StopCounter();
    });
}

// The sub-streams of a label (not of a form or a stock).
void WriteLabelStreams(TIO& io, TProfileIO* section, const TLabelSettings& s)
{
    WriteInStream(io, 1, [&] {
        io.WriteBool(nullptr, s.UseForm != 0);
        WriteText(io, s.FormName);
    });
    WriteInStream(io, 2, [&] { io.WriteInt(nullptr, s.SideCount); });
    WriteInStream(io, 7, [&] { io.WriteBool(nullptr, s.Locked != 0); });
    WriteInStream(io, 9, [&] { io.WriteInt(nullptr, s.LabelProcessingOrder); });
    // The contents are fixed fillers that ReadOptionStreams reads and throws away. The sub-stream
    // still counts by its presence, as it is one of those from which the version of a label can be
    // told.
    WriteInStream(io, 13, [&] {
        io.WriteBool(nullptr, false);
        io.WriteCString(nullptr, "obsolete");
        io.WriteBool(nullptr, false);
        io.WriteCString(nullptr, "obsolete");
    });
    WriteInStream(io, 16, [&] {
        // Both buffers start zeroed and at most 255 characters are copied, so the last byte
        // remains the terminator even for a longer password, which is cut.
        char plain[TextLimit + 1] = {};
        std::strncpy(plain, s.Password.c_str(), TextLimit);
        char scrambled[TextLimit + 1] = {};
        ScrambleText(PasswordKey, plain, scrambled);
        io.WriteBool(nullptr, s.PasswordSet != 0);
        io.WriteCString(nullptr, scrambled);
    });
    WriteProductionStream(io, section, s);
    const bool textForm = section != nullptr;
    // The text form has no revision list, and ReadJobStreams leaves this sub-stream out under the
    // same condition.
    if (!textForm)
        WriteInStream(io, 18, [&] {
            io.WriteInt(nullptr, int32_t(s.RevisionList.size()));
            for (const std::string& entry : s.RevisionList) {
                // The length includes the terminator: the entry "abc" is stored as 4 followed by
                // four bytes, and an empty entry as 1 followed by a single zero. The reader
                // therefore takes a length below 1 as damage.
                io.WriteInt(nullptr, int32_t(entry.size() + 1));
                io.WriteBlock(nullptr, entry.c_str(), entry.size() + 1);
            }
        });
    WriteInStream(io, 19, [&] {
        io.WriteString(nullptr, s.StockLocation);
        io.WriteString(nullptr, s.StockName);
        io.WriteBool(nullptr, s.UsesStock != 0);
        io.WriteBool(nullptr, s.KeepPrinterSettings != 0);
    });
    WriteInStream(io, 20, [&] {
        io.WriteBool(nullptr, s.TwoFaceMode);
        io.WriteInt(nullptr, s.CurrentFace);
    });
    WriteInStream(io, 24, [&] {
        io.WriteBool(nullptr, s.OpaqueOutput != 0);
        io.WriteBool(nullptr, s.BarcodePrinting);
        io.WriteBool(nullptr, s.CutterOn != 0);
        io.WriteInt(nullptr, s.CutMode);
        io.WriteInt(nullptr, s.CutInterval);
        WriteText(io, s.Aux24Text);
        io.WriteBool(nullptr, s.Aux24Flag != 0);
        WriteText(io, s.Aux24Contents.narrow());
        WriteText(io, s.Aux24Text2);
        io.WriteBool(nullptr, s.CutterMultiLabel != 0);
    });
    WriteInStream(io, 34, [&] {
        io.WriteBool(nullptr, s.VariableLength);
        io.WriteDouble(nullptr, s.ULabelEndSpace.Value);
        io.WriteLong(nullptr, s.LabelEndSpace);
    });
}

// Sub-stream 26: the programs that saved the label. This program's entry
// ends the history; saving again keeps the time of an unchanged last entry.
void WriteSaveHistory(TIO& io, TLabelSettings& s)
{
    // The pointer refers into the vector and may dangle once an entry is added, so it is used for
    // the comparison only.
    const TSaveHistoryEntry* last = s.SaveHistory.empty() ? nullptr : &s.SaveHistory.back();
    // Product code, name and version must all match the last entry for the history to stay as it
    // is. Only the last entry counts: if another program has saved the label in between, this
    // program is added again and so appears twice.
    if (!last || last->ProductCode != SaveHistoryProductCode ||
        std::strncmp(last->ProductName, SaveHistoryProductName, sizeof last->ProductName) != 0 ||
        std::strncmp(last->Version, LabelSavedVersion, sizeof last->Version) != 0) {
        TSaveHistoryEntry entry;
        entry.ProductCode = SaveHistoryProductCode;
        CopyField(entry.ProductName, sizeof entry.ProductName, SaveHistoryProductName);
        CopyField(entry.Version, sizeof entry.Version, LabelSavedVersion);
        entry.Time = uint32_t(std::time(nullptr));
        s.SaveHistory.push_back(entry);
    }
    WriteInStream(io, 26, [&] {
        io.WriteInt(nullptr, int32_t(s.SaveHistory.size()));
        for (const TSaveHistoryEntry& entry : s.SaveHistory) {
            io.WriteInt(nullptr, entry.ProductCode);
            // The whole field is copied into a zeroed buffer one byte larger, so the text ends
            // properly even if the field is filled to its last byte.
            char name[sizeof entry.ProductName + 1] = {};
            std::memcpy(name, entry.ProductName, sizeof entry.ProductName);
            char text[sizeof entry.Version + 1] = {};
            std::memcpy(text, entry.Version, sizeof entry.Version);
            io.WriteCString(nullptr, name);
            io.WriteCString(nullptr, text);
            // The unsigned time passes through a signed 32-bit value and is cast back in
            // ReadSaveHistory. Times from 2147483648 seconds on, in the year 2038, are stored as
            // negative numbers and still come back as they were.
            io.WriteLong(nullptr, int32_t(entry.Time));
        }
    });
}

// Sub-stream 43: the guide lines.
void WriteGuideLines(TIO& io, TProfileIO* section, TXmlIO* xml, const TLabelSettings& s)
{
    WriteInStream(io, 43, [&] {
        // The count stands outside both the counter and the tag, because the reader needs it
        // before it can start on the lines.
        io.WriteUInt("nGuideLines", uint32_t(s.GuideLines.size()));
        if (section)
            section->StartCounter(3);
        if (xml)
            xml->Createtag("GuideLines");
        for (const TGuideLine& line : s.GuideLines) {
            io.WriteBool("GuideLineHor", line.Horizontal != 0);
            io.WriteLong("GuideLinePos", line.GetPosition());
            io.WriteDouble("UGuideLinePos", line.Unit.Value);
        }
        if (xml)
            xml->CloseCurrentTag();
        if (section)
            section->StopCounter();
    });
}

// The main part of the block: sizes, offsets and counts, then what the
// stream version adds (older files take their defaults).
void ReadMainPart(TIO& io, TLabelSettings& s, TLabel& label, int32_t version)
{
    s.PaperSize2.X = io.ReadLong();
    s.PaperSize2.Y = io.ReadLong();
    s.LabelSize.X = io.ReadLong();
    s.LabelSize.Y = io.ReadLong();
    // A negative offset in the file becomes 0, the same rule that ReadUnitValue applies to the
    // unit values of the offsets, so the two forms of an offset agree in this respect.
    s.LabelOffset.X = std::max(0, io.ReadLong());
    s.LabelOffset.Y = std::max(0, io.ReadLong());
    s.LabelCount.X = io.ReadInt();
    s.LabelCount.Y = io.ReadInt();
    s.Gap.X = io.ReadLong();
    s.Gap.Y = io.ReadLong();
    s.Corner.X = io.ReadLong();
    s.Corner.Y = io.ReadLong();
    s.PrintQuality = io.ReadInt();
    s.PaperId = io.ReadInt();
    s.PaperSize.X = io.ReadLong();
    s.PaperSize.Y = io.ReadLong();

    if (version >= 8) {
        // The unit type has to be set before the ten values are read. It is then asked back from
        // the label, so the values are marked with the type the label holds and not with the raw
        // number from the file.
        label.SetUnitType(io.ReadInt());
        const int unit = label.GetUnitType();
        ReadUnitValue(io, s.LabelSizeUnits.X, unit, false);
        ReadUnitValue(io, s.LabelSizeUnits.Y, unit, false);
        ReadUnitValue(io, s.LabelOffsetUnits.X, unit, true);
        ReadUnitValue(io, s.LabelOffsetUnits.Y, unit, true);
        ReadUnitValue(io, s.GapUnits.X, unit, false);
        ReadUnitValue(io, s.GapUnits.Y, unit, false);
        ReadUnitValue(io, s.PaperSizeUnits.X, unit, false);
        ReadUnitValue(io, s.PaperSizeUnits.Y, unit, false);
        ReadUnitValue(io, s.RadiusUnits.X, unit, false);
        ReadUnitValue(io, s.RadiusUnits.Y, unit, false);
        if (version >= 20) {
            s.DefaultQuantity = io.ReadInt();
            s.PrintPages = io.ReadBool() ? 1 : 0;
        } else {
            s.DefaultQuantity = 1;
            s.PrintPages = 0;
        }
    } else {
        // Files below version 8 hold no unit values. SetupUnits is called only now, when the
        // whole-number sizes, offsets and gaps above have already been read into the settings.
        s.SetupUnits(label);
        s.DefaultQuantity = 1;
        s.PrintPages = 0;
    }
    if (version >= 23) {
        // The flag is read even when an active SVisor overrides it on the next line; leaving out
        // the read would shift everything behind it.
        s.EnableCopies = io.ReadBool() ? 1 : 0;
        if (label.GetSVisor().IsActive())
            s.EnableCopies = 1;
    } else {
        // For older files the value comes from the program's own setting and not from a fixed
        // default, so the same file can read differently on two installations.
        s.EnableCopies = DeskTop.EnableCopies ? 1 : 0;
    }
    if (version >= 29) {
        s.UseDefaultPrinter = io.ReadBool() ? 1 : 0;
        s.Sheets = io.ReadBool() ? 1 : 0;
    } else {
        s.UseDefaultPrinter = 0;
        s.Sheets = 0;
    }
}

// Sub-streams 1 to 16: the form, the sides, the lock, the processing order
// and the password.
void ReadOptionStreams(TIO& io, TLabelSettings& s)
{
    // ReadInStream reports whether the group was read, and the defaults follow a false result.
    // They are set afterwards and not beforehand, so they also replace values that a group cut
    // short had already stored.
    if (!ReadInStream(io, 1, [&] {
            s.UseForm = io.ReadBool() ? 1 : 0;
            const std::string form = ReadText(io);
            // A form configured in the program replaces the name found in the file. Whether a form
            // is used still depends on the file: the test below looks at the name that was read,
            // so a label saved without a form name gets UseForm 0 even though FormName now holds
            // the configured one.
            if (!DeskTop.UseFormOnLabelCreate.empty())
                s.FormName = DeskTop.UseFormOnLabelCreate;
            else
                s.FormName = form;
            if (form.empty())
                s.UseForm = 0;
        }))
        s.UseForm = 0;
    // A label has at least one side, so a stored 0 or a negative count reads as 1, the same as a
    // missing sub-stream.
    if (!ReadInStream(io, 2, [&] { s.SideCount = std::max(1, io.ReadInt()); }))
        s.SideCount = 1;
    if (!ReadInStream(io, 7, [&] { s.Locked = io.ReadBool() ? 1 : 0; }))
        s.Locked = 0;
    if (!ReadInStream(io, 9, [&] {
            // Valid orders are 0 to 7; a value outside, such as -1 or 8, falls back to 0 instead
            // of failing the group.
            const int32_t order = io.ReadInt();
            s.LabelProcessingOrder = order < 0 || order > 7 ? 0 : order;
        }))
        s.LabelProcessingOrder = 0;
    // The result is ignored because nothing is kept from this sub-stream and so there is no
    // default to set.
    ReadInStream(io, 13, [&] {
        io.ReadBool();
        ReadText(io);
        io.ReadBool();
        ReadText(io);
    });
    if (!ReadInStream(io, 16, [&] {
            s.PasswordSet = io.ReadBool() ? 1 : 0;
            char scrambled[TextLimit + 1] = {};
            io.ReadCString(scrambled, sizeof scrambled);
            char plain[TextLimit + 1] = {};
            UnscrambleText(PasswordKey, scrambled, plain);
            s.Password = plain;
        }))
        s.PasswordSet = 0;
}

// Sub-stream 17 as ReadInStream reads it: the production settings, the
// sides and bands, the saved version and the change notes newer than the
// base version.
bool ReadProductionStream(TIO& io, TProfileIO* section, TLabelSettings& s, TLabel& label)
{
    // The result goes to ReadLabelStreams, which calls DefaultProductionStream when it is false.
    return ReadInStream(io, 17, [&] {
        s.ProductionMode = io.ReadInt();
        s.ProductionCount = io.ReadInt();
        s.Aux17Text = ReadText(io);
        s.ProductionVarOn = io.ReadBool() ? 1 : 0;
        s.Aux17Contents = TLumoContents(ReadText(io));
        s.ProductionVarName = ReadText(io);
        s.MainSideItem = io.ReadShort();
        s.Aux17Flag2 = io.ReadBool() ? 1 : 0;
        s.Aux17Flag3 = io.ReadBool() ? 1 : 0;
        s.Aux17Flag4 = io.ReadBool() ? 1 : 0;
        s.LeadingSide = io.ReadBool();
        s.LeadingSideItem = io.ReadShort();
        s.TrailingSide = io.ReadBool();
        s.TrailingSideItem = io.ReadShort();
        s.MultibandPrinting = io.ReadBool();
        s.BandCount = io.ReadInt();
        s.BandOverlap = io.ReadLong();
        ReadUnitValue(io, s.UPageOverlap, label.GetUnitType(), false);
        ReadUnitValue(io, s.ULabelOffsetR, label.GetUnitType(), true);
        ReadUnitValue(io, s.ULabelOffsetB, label.GetUnitType(), true);
        s.Aux17Flag5 = io.ReadBool() ? 1 : 0;
        s.SavedVersion = io.ReadString();
        const int32_t count = io.ReadInt();
        if (section)
            section->StartCounter(2);
        s.ChangeNotes.clear();
        // The count comes from the file; zero or a negative number skips the loop and leaves the
        // notes empty.
        for (int32_t i = 0; i < count; ++i) {
            const std::string noteVersion = io.ReadString();
            const std::string note = io.ReadString();
            // The versions are compared as texts, character by character: "3.6.0" passes against
            // "2.5.0.9348" on its first character. Both strings of a note are read before the
            // test, so a skipped note does not disturb the next one. The line break is put before
            // each note but the first, so none trails at the end.
            if (noteVersion > ChangeNoteBase) {
                if (!s.ChangeNotes.empty())
                    s.ChangeNotes += "\r\n";
                s.ChangeNotes += note;
            }
        }
        if (section)
            section->StopCounter();
    });
}

// Without sub-stream 17: its defaults, and the saved version told by the
// sub-streams the file holds.
void DefaultProductionStream(TIO& io, TProfileIO* section, TLabelSettings& s)
{
    // A read that breaks off among the change notes does not reach its own StopCounter, and a
    // counter left running would affect the reads that follow.
    if (section)
        section->StopCounter();
    s.ProductionMode = 0;
    s.ProductionCount = 1;
    s.Aux17Text.clear();
    s.ProductionVarOn = 0;
    s.Aux17Contents = TLumoContents();
    s.ProductionVarName.clear();
    s.MainSideItem = 0;
    s.Aux17Flag2 = s.Aux17Flag3 = s.Aux17Flag4 = 0;
    s.LeadingSide = false;
    s.LeadingSideItem = 0;
    s.TrailingSide = false;
    s.TrailingSideItem = 0;
    s.MultibandPrinting = false;
    s.BandCount = 1;
    s.BandOverlap = 0;
    s.UPageOverlap.Value = 0;
    s.ULabelOffsetR.Value = 0;
    s.ULabelOffsetB.Value = 0;
    s.Aux17Flag5 = 0;
    s.ChangeNotes.clear();
    // This text remains when none of the listed sub-streams is present.
    s.SavedVersion = "< 2.0";
    for (const auto& probe : VersionBySubStream)
        if (io.HasInStream(probe.stream)) {
            s.SavedVersion = probe.version;
            break;
        }
}

// Sub-streams 18 to 34: the revision list, the stock, the faces, the
// output and cutter settings, the variable label length.
void ReadJobStreams(TIO& io, bool textForm, TLabelSettings& s, TLabel& label)
{
    // In the text form the condition ends at its first part: the sub-stream is not looked for, and
    // the revision list keeps what it held instead of being cleared.
    if (!textForm && !ReadInStream(io, 18, [&] {
            s.RevisionList.clear();
            const int32_t count = io.ReadInt();
            for (int32_t i = 0; i < count; ++i) {
                const int32_t length = io.ReadInt();
                // The length is checked before it sizes the buffer, so a damaged number cannot
                // cause a huge allocation. The limit includes the terminator, which leaves 65535
                // characters for the longest entry.
                if (length < 1 || length > MaxRevisionEntry)
                    throw TXIO("damaged revision entry");
                // One zero byte more than the stored length ends the text even if the block itself
                // has no terminator. For "abc", stored with length 4, the buffer has 5 bytes and
                // the entry becomes "abc" again.
                std::vector<char> bytes(size_t(length) + 1, '\0');
                io.ReadBlock(bytes.data(), size_t(length));
                s.RevisionList.emplace_back(bytes.data());
            }
        }))
        s.RevisionList.clear();
    if (!ReadInStream(io, 19, [&] {
            s.StockLocation = io.ReadString();
            s.StockName = io.ReadString();
            s.UsesStock = io.ReadBool() ? 1 : 0;
            s.KeepPrinterSettings = io.ReadBool() ? 1 : 0;
        })) {
        s.StockLocation.clear();
        s.StockName.clear();
        s.UsesStock = 0;
        // This default depends on UseDefaultPrinter, so the main part must have been read before.
        // For a file below version 29 that flag is 0, and a missing sub-stream 19 therefore gives
        // KeepPrinterSettings 1.
        s.KeepPrinterSettings = s.UseDefaultPrinter ? 0 : 1;
    }
    if (!ReadInStream(io, 20, [&] {
            s.TwoFaceMode = io.ReadBool();
            s.CurrentFace = io.ReadInt();
        })) {
        s.TwoFaceMode = false;
        s.CurrentFace = 0;
    }
    if (!ReadInStream(io, 24, [&] {
            s.OpaqueOutput = io.ReadBool() ? 1 : 0;
            s.BarcodePrinting = io.ReadBool();
            s.CutterOn = io.ReadBool() ? 1 : 0;
            s.CutMode = io.ReadInt();
            s.CutInterval = io.ReadInt();
            s.Aux24Text = ReadText(io);
            s.Aux24Flag = io.ReadBool() ? 1 : 0;
            s.Aux24Contents = TLumoContents(ReadText(io));
            s.Aux24Text2 = ReadText(io);
            s.CutterMultiLabel = io.ReadBool() ? 1 : 0;
        })) {
        // Not all of these defaults are zero: without the sub-stream barcode printing is on and
        // the cut interval is 1.
        s.OpaqueOutput = 0;
        s.BarcodePrinting = true;
        s.CutterOn = 0;
        s.CutMode = 0;
        s.CutInterval = 1;
        s.Aux24Text.clear();
        s.Aux24Flag = 0;
        s.Aux24Contents = TLumoContents();
        s.Aux24Text2.clear();
        s.CutterMultiLabel = 0;
    }
    if (!ReadInStream(io, 34, [&] {
            s.VariableLength = io.ReadBool();
            ReadUnitValue(io, s.ULabelEndSpace, label.GetUnitType(), false);
            s.LabelEndSpace = io.ReadLong();
        })) {
        s.VariableLength = false;
        s.ULabelEndSpace.Value = 0;
        s.LabelEndSpace = 0;
    }
    // The unit type is set on both paths, because the defaults above reset only the value and
    // would leave the old type in place.
    s.ULabelEndSpace.UnitType = label.GetUnitType();
}

// The sub-streams of a label (not of a form or a stock).
void ReadLabelStreams(TIO& io, TProfileIO* section, TLabelSettings& s, TLabel& label)
{
    ReadOptionStreams(io, s);
    // A successful read also clears DriverCutterDefaults; without the sub-stream that flag keeps
    // its value. Either way the saved version and the two side flags are settled here, which the
    // lines below rely on.
    if (ReadProductionStream(io, section, s, label))
        s.DriverCutterDefaults = 0;
    else
        DefaultProductionStream(io, section, s);
    // The version comes from the file or, without sub-stream 17, from the probe of the other
    // sub-streams, so the label is told it only after both cases have been dealt with.
    label.SetSavedProgramVersion(s.SavedVersion);
    // The side the view opens on.
    if (DeskTop.LabelViewMode == 1 && s.LeadingSide)
        s.CurrentSide = 2;
    else if (DeskTop.LabelViewMode == 2 && s.TrailingSide)
        s.CurrentSide = 3;
    ReadJobStreams(io, section != nullptr, s, label);
}

// Sub-stream 26: the programs that saved the label.
void ReadSaveHistory(TIO& io, TLabelSettings& s)
{
    // The entries keep the order of the file, oldest first, since WriteSaveHistory compares this
    // program with the last one. If the read fails, the entries taken so far are dropped as well.
    if (!ReadInStream(io, 26, [&] {
            s.SaveHistory.clear();
            const int32_t count = io.ReadInt();
            for (int32_t i = 0; i < count; ++i) {
                TSaveHistoryEntry entry;
                entry.ProductCode = io.ReadInt();
                io.ReadCString(entry.ProductName, sizeof entry.ProductName);
                io.ReadCString(entry.Version, sizeof entry.Version);
                entry.Time = uint32_t(io.ReadLong());
                s.SaveHistory.push_back(entry);
            }
        }))
        s.SaveHistory.clear();
}

// Sub-stream 43: the guide lines. A label read again (reverted) gets the
// file's lines, not them twice.
void ReadGuideLines(TIO& io, TProfileIO* section, TLabelSettings& s, TLabel& label)
{
    s.GuideLines.clear();
    if (!ReadInStream(io, 43, [&] {
            const uint32_t count = io.ReadUInt();
            if (section)
                section->StartCounter(3);
            for (uint32_t i = 0; i < count; ++i) {
                TGuideLine line;
                line.Horizontal = io.ReadBool() ? 1 : 0;
                // The file holds one position for each line: for a horizontal line it is the Y
                // coordinate, for the others X. The direction must therefore be read first.
                const int32_t position = io.ReadLong();
                (line.Horizontal ? line.Y : line.X) = position;
                line.Unit.Value = io.ReadDouble();
                line.Unit.UnitType = label.GetUnitType();
                s.GuideLines.push_back(line);
            }
            if (section)
                section->StopCounter();
        })) {
        // As with the change notes, a read that broke off may have left the counter running. The
        // lines read up to then are removed below, so the label gets either all its guide lines or
        // none.
        if (section)
            section->StopCounter();
        s.GuideLines.clear();
    }
}

} // namespace

// The parts follow in the order in which ReadLabelSettings takes them. Values go through io, which
// is the section copy in the text form, while the XML cast and the comparison with the label's
// file need the original stream. The settings are not constant here: the offsets are swapped for a
// moment and the save history may gain an entry.
void WriteLabelSettings(TIO& stream, TLabelSettings& s, TLabel& label)
{
    std::unique_ptr<TProfileIO> section = SettingsSection(stream);
    TIO& io = section ? *section : stream;
    const bool textForm = section != nullptr;
    const int32_t version = label.GetFileVersion();
    auto* xml = dynamic_cast<TXmlIO*>(&stream);

    // The binary form holds the three texts narrow (the summary properties
    // keep them whole); the text and XML forms hold them whole.
    if (!IsBinaryForm(io)) {
        for (const auto& [legacy, whole] : {std::pair{&s.LegacyTitle, &s.Title}, std::pair{&s.LegacyComments, &s.Comments},
                                            std::pair{&s.LegacyAuthor, &s.Author}})
            WriteLabelText(io, nullptr, CutText(WholeText(*legacy, *whole), TextLimit));
    } else {
        WriteText(io, s.LegacyTitle);
        WriteText(io, s.LegacyComments);
        WriteText(io, s.LegacyAuthor);
    }
    // The summary texts go into the property sets of the label's compound
    // file; a failure there does not keep the label from being saved.
    if (!textForm && !xml && &stream == &label.File().GetIO())
        TransferSummaryProperties(dynamic_cast<lumoDocument*>(label.Document), true);
    WriteMainPart(io, s, label, version);

    if (label.GetKind() == LabelKindLabel)
        WriteLabelStreams(io, section.get(), s);
    // The text form carries no save history, so writing one neither stores an entry nor adds this
    // program to the list in memory.
    if (!textForm)
        WriteSaveHistory(io, s);
    WriteGuideLines(io, section.get(), xml, s);
    WriteInStream(io, 54, [&] {
        io.WriteInt(nullptr, s.Stream54Count);
        io.WriteBool(nullptr, s.Stream54Flag != 0);
    });
}

// The texts are built and cut as locals and passed by address, so they must live until the call
// returns. Their order, title, comments, author, is the one ReadStockTexts expects.
void WriteStockTexts(TIO& io, const TLabelSettings& s)
{
    const TLumoContents title = CutText(WholeText(s.LegacyTitle, s.Title), TextLimit);
    const TLumoContents comments = CutText(WholeText(s.LegacyComments, s.Comments), TextLimit);
    const TLumoContents author = CutText(WholeText(s.LegacyAuthor, s.Author), TextLimit);
    WriteTrailingTexts(io, {&title, &comments, &author});
}

// The narrow items must already be filled when this is called, since each whole text is checked
// against its own. Reading goes into locals first, so the settings stay untouched when there are
// no trailing texts.
void ReadStockTexts(TIO& io, TLabelSettings& s)
{
    TLumoContents title, comments, author;
    if (!ReadTrailingTexts(io, {&title, &comments, &author}))
        return;
    // Each whole text stands for its narrow item only while that is its
    // narrow form (a program that knows no more may have changed the item).
    for (auto [legacy, whole, read] : {std::tuple{&s.LegacyTitle, &s.Title, &title},
                                       std::tuple{&s.LegacyComments, &s.Comments, &comments},
                                       std::tuple{&s.LegacyAuthor, &s.Author, &author}})
        if (read->is_wide() && read->narrow() == *legacy)
            *whole = *read;
}

// The file version and the kind of the label must be known before the call, as they decide which
// values are expected. The main part comes before the sub-streams because it sets the unit type
// that their unit values are given.
void ReadLabelSettings(TIO& stream, TLabelSettings& s, TLabel& label)
{
    std::unique_ptr<TProfileIO> section = SettingsSection(stream);
    TIO& io = section ? *section : stream;
    const bool textForm = section != nullptr;
    const int32_t version = label.GetFileVersion();

    // The main part: a failure here goes to the label reader.
    // The text form gives the texts whole, in any script; the binary form
    // narrow, and its summary properties whole.
    TLumoContents legacyTitle, legacyComments, legacyAuthor;
    // The texts are read in full into locals, as the settings' narrow items would lose characters
    // that the whole titles below may still need.
    for (TLumoContents* text : {&legacyTitle, &legacyComments, &legacyAuthor})
        *text = textForm ? ReadLabelText(io, TextLimit) : TLumoContents(ReadText(io));
    s.LegacyTitle = legacyTitle.narrow();
    s.LegacyComments = legacyComments.narrow();
    s.LegacyAuthor = legacyAuthor.narrow();
    // Only the label's own file stream has summary properties to offer; a read from another stream
    // does without them. The transfer comes before the tests below, so a text from the properties
    // is kept and the one from the block fills in only where it is empty.
    if (!textForm && dynamic_cast<TXmlIO*>(&stream) == nullptr && &stream == &label.File().GetIO())
        TransferSummaryProperties(dynamic_cast<lumoDocument*>(label.Document), false);
    if (s.Title.empty())
        s.Title = legacyTitle;
    if (s.Author.empty())
        s.Author = legacyAuthor;
    if (s.Comments.empty())
        s.Comments = legacyComments;
    ReadMainPart(io, s, label, version);

    // For a form or a stock neither the sub-streams nor their defaults are applied, so the
    // settings they cover keep the values they had before the call.
    if (label.GetKind() == LabelKindLabel)
        ReadLabelStreams(io, section.get(), s, label);
    if (!textForm)
        ReadSaveHistory(io, s);
    ReadGuideLines(io, section.get(), s, label);

    // Each value of sub-stream 54 has its own default.
    bool haveCount = false;
    // The flag gets its default before the read and the count after it. A sub-stream that ends
    // behind the count thus keeps the count and leaves the flag at 0, which the single result of
    // ReadInStream could not tell apart from a missing one.
    s.Stream54Flag = 0;
    ReadInStream(io, 54, [&] {
        s.Stream54Count = io.ReadInt();
        haveCount = true;
        s.Stream54Flag = io.ReadBool() ? 1 : 0;
    });
    if (!haveCount)
        s.Stream54Count = 1;
    if (textForm && s.Stream54Count < 1)
        s.Stream54Count = 1;
}

// ---------------------------------------------------------------- paper extents

TPaperExtentQuery PaperExtentQuery = QueryPrinterPaperExtent;

// Fills the smallest and largest paper size from two queries, turned for landscape, widened for
// several bands and scaled by 10 at the end. The settings need their band values and the label its
// printer mode beforehand.
void ReadPaperExtents(TLabelSettings& s, const TLabel& label)
{
    const auto extent = [&](bool maximum) {
        // A query that is not set counts as one without an answer. A negative result is replaced
        // by a fixed pair packed in the same way, X in the low 16 bits and Y in the high 16: the
        // minimum 100 by 100 is 6553700 and unpacks to 100 and 100, which ends as 1000 by 1000.
        long packed = PaperExtentQuery ? PaperExtentQuery(label, maximum) : -1;
        if (packed < 0)
            packed = maximum ? (14140L | (14140L << 16)) : (100L | (100L << 16));
        return TSizePair{int32_t(uint32_t(packed) & 0xFFFF), int32_t((uint32_t(packed) >> 16) & 0xFFFF)};
    };
    TSizePair low = extent(false);
    TSizePair high = extent(true);
    // The value 2 is the landscape orientation of the Windows DEVMODE structure. The swap comes
    // before the band calculation, so that the bands multiply the side that lies across after the
    // turn.
    const bool landscape = label.GetPrinter().GetDevMode().dmOrientation == 2;
    if (landscape) {
        low.Swap();
        high.Swap();
    }
    // A span of pages side by side: the across extent (after the turn)
    // grows by the pages, less the overlaps.
    if (s.MultibandPrinting) {
        // The minimum grows by the number of bands alone, without taking off the overlaps: 100
        // with 3 bands gives 300.
        low.X *= s.BandCount;
        // The overlap is kept in the tenfold scale of the settings, so it is divided by 10 to
        // match the queried extents, and n bands have n - 1 overlaps. With 2100, 3 bands and an
        // overlap of 50 this gives 6300 - 5 * 2 = 6290, stored as 62900. With one band nothing
        // changes.
        high.X = high.X * s.BandCount - (s.BandOverlap / 10) * (s.BandCount - 1);
    }
    s.MinPaperX = low.X * 10;
    s.MinPaperY = low.Y * 10;
    s.MaxPaperX = high.X * 10;
    s.MaxPaperY = high.Y * 10;
}
