// The driver supervisor of a label: what it learnt from the label printer's
// driver when it bound the label to the printer.
#pragma once

#include "components/lgood/TDeviceScale.h"
#include "drivers/RfidRecords.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/types/WinTypes.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#pragma pack(push, 1)
// One date or time picture the printer's clock can fill in by itself: a
// picture text of at most 15 characters, zero-terminated.
struct TPrinterPicture {
    char Text[16];
};
#pragma pack(pop)
static_assert(sizeof(TPrinterPicture) == 16);

// The clock capabilities of the label's printer. The counts are those the
// driver reported; the lists stay valid while the supervisor keeps them
// (until it is bound again or destroyed).
struct TClockCaps {
    // Size of the driver's record (16 bytes).
    WORD Size = 0;
    // 1, 2, 8, 0x10: clock kinds the printer keeps; 4 and 0x20: printer
    // clock values of function outputs, with prefix and suffix.
    WORD Flags = 0;
    SHORT TimePictureCount = 0;
    SHORT DatePictureCount = 0;
    const TPrinterPicture* TimePictures = nullptr;
    const TPrinterPicture* DatePictures = nullptr;
};

// The driver's limits record (command 6117, 74 bytes), as the supervisor
// keeps it: little-endian words at fixed offsets.
struct TLimitsRecord {
    static constexpr size_t Size = 74;
    static constexpr size_t CapabilitiesOffset = 8;
    // Non-zero: the printer can keep variables itself.
    static constexpr size_t KeepsVariablesOffset = 16;
    // Bits of the capability word.
    static constexpr WORD ReportsFunctionCaps = 0x10; // the function record is filled
    static constexpr WORD PrinterPrefixSuffix = 0x20; // the printer adds prefix and suffix to its variables
    static constexpr WORD PrinterMultiLine = 0x80;    // the printer keeps multi-line variables
    static constexpr WORD PrinterClockExport = 0x100; // printer clock and variable export

    BYTE Bytes[Size] = {};

    WORD GetCapabilities() const { return ReadLE16(Bytes + CapabilitiesOffset); }
    bool HasCapability(WORD bit) const { return (GetCapabilities() & bit) != 0; }
    WORD GetKeepsVariables() const { return ReadLE16(Bytes + KeepsVariablesOffset); }
};

// The driver's function and export-target record (command 6134, 644 bytes).
struct TFunctionCapsRecord {
    static constexpr size_t Size = 644;
    static constexpr size_t TargetFlagsOffset = 582;    // one byte per target
    static constexpr BYTE TargetUsable = 0x01;
    static constexpr BYTE TargetExportsFunctions = 0x02; // variable export with several functions
    static constexpr size_t CapabilityFlagsOffset = 2;  // 15 words, capabilities 1..15, 0 = supported
    static constexpr int CapabilityCount = 15;
    static constexpr size_t TargetCountOffset = 66;     // signed word
    static constexpr size_t TargetNamesOffset = 68;     // 64 bytes per name
    static constexpr size_t TargetNameSize = 64;
    static constexpr int MaxTargets = 8;

    BYTE Bytes[Size] = {};

    // The flag of capability 1..15 (0 = supported); 1 outside that range.
    WORD GetCapabilityFlag(int capability) const
    {
        if (capability < 1 || capability > CapabilityCount)
            return 1;
        return ReadLE16(Bytes + CapabilityFlagsOffset + 2 * size_t(capability - 1));
    }
    // The number of export targets as the driver gave it (may be out of range).
    SHORT GetTargetCount() const { return SHORT(ReadLE16(Bytes + TargetCountOffset)); }
    // The 64 bytes of the name of target 0..7 (not necessarily terminated).
    const BYTE* GetTargetName(int index) const { return Bytes + TargetNamesOffset + TargetNameSize * size_t(index); }
    // The flag byte of target 0..7; 0 outside that range.
    BYTE GetTargetFlags(int index) const
    {
        return index < 0 || index >= MaxTargets ? 0 : Bytes[TargetFlagsOffset + size_t(index)];
    }
};
static_assert(TFunctionCapsRecord::TargetNamesOffset + TFunctionCapsRecord::TargetNameSize * 8 <= 644);


// ---------------------------------------------------------------- picture memory
#pragma pack(push, 1)
// One picture stored in the printer's memory as the driver lists it (query
// 6113): 264 bytes, little-endian words.
struct TStoredPictureEntry {
    WORD Size = 0;        // bytes of the entry
    WORD Number = 0;      // the printer's picture number
    char Name[256] = {};  // zero-terminated
    WORD Width = 0;       // printer dots
    WORD Height = 0;      // printer dots
};
#pragma pack(pop)
static_assert(sizeof(TStoredPictureEntry) == 264);

// A stored picture with the further word the driver keeps with its entry.
struct TStoredPicture {
    TStoredPictureEntry Entry;
    WORD Extra = 0;
};

// The driver's picture-memory record (query 6112) as the supervisor keeps it.
struct TPictureMemoryRecord {
    WORD Supported = 0;     // word 1: non-zero when the printer has picture memory
    WORD RotationMask = 0;  // word 28: bit n allows quarter-turn code n; 0x10 marks a mask setting 291 remaps
    std::vector<WORD> XSteps; // magnification steps across
    std::vector<WORD> YSteps; // magnification steps down
    WORD Mirror1 = 0;       // first mirror capability
    WORD Mirror2 = 0;       // second mirror capability
};

class TLabelContext;
class TLumoPrinter;
class TWindow;

// The driver's reply to its text output query (query 4).
struct TTextOutputModes {
    WORD Size = 6;
    // 1 inverse text is drawn by exclusive-or, 2 by copying, 3 the
    // printer-ready picture is drawn.
    WORD Mode = 0;
    // Non-zero: an empty text still counts as one element.
    WORD EmptyCounts = 0;
};

// The driver's object feature record.
struct TObjectFeatures {
    // 0x40: the printer keeps variables.
    WORD Flags = 0;
    // Non-zero: inverse texts print in the object's colour.
    BYTE InverseInObjectColor = 0;
};

// What a font resolution hands back besides the LOGFONT: the font kind, the
// printer font and its abilities.
struct TResolvedFont {
    uint8_t KeepAspect = 0;       // a list font's width follows its height
    bool PrinterFont = false;     // the font is resident in the printer
    int32_t FontKind = 3;         // 1 list, 2 scalable, 3 TrueType
    int32_t FormatId = 0;         // the character set format the font takes
    int32_t MinCharSpacing = 0;   // range of the character spacing, printer dots
    int32_t MaxCharSpacing = 0;
    bool ScaleSpacing = false;    // spacing multiplies with the magnification
    char ScreenFace[32] = {};     // face that shows the printer font on screen
    int32_t HeightCorrection = 0; // dots per magnification step
    uint16_t PrinterCaps = 0;     // 0x1: the printer prints the text as an element
    uint16_t FontFlags = 0;       // 0x1000: the font takes Unicode text
    uint16_t FontFlags2 = 0;
    uint8_t Scalable = 0;         // the printer scales the font freely
    int32_t PrinterFontId = 0;    // the driver's number of the font (0 none)
    int32_t InternalLeading = 0;  // dots of the cell above the characters
    int16_t Further[2] = {};      // the driver's two further values
};

// Printer font data word: the font takes Unicode text.
constexpr uint16_t PrinterFontUnicode = 0x1000;

// Text features of the driver (GetTextFeatures).
constexpr uint16_t TextFeatureBold = 0x2;
constexpr uint16_t TextFeatureItalic = 0x4;
constexpr uint16_t TextFeatureInverse = 0x8;
constexpr uint16_t TextFeatureUnderline = 0x40;
constexpr uint16_t TextFeatureMirror = 0x100;
constexpr uint16_t TextFeatureLeftToRight = 0x400;
constexpr uint16_t TextFeatureRightToLeft = 0x800;
constexpr uint16_t TextFeatureAlignCentre = 0x4000;
constexpr uint16_t TextFeatureAlignRight = 0x8000;

// The magnification steps a printer list font offers in each direction.
constexpr int PrinterFontMagnifications = 8;

// The charset of the current keyboard layout's locale (from its font
// signature's code-page bits): 1 -> 0, 2 -> 238, 4 -> 204, 8 -> 161,
// 16 -> 162, 32 -> 177, 64 -> 178, 128 -> 186, anything else -> 1.
int CharsetFromCodePageBits(DWORD bits);
int KeyboardLayoutCharset();
// The face of a new text object: the resident font of the language of the
// label's printer (203 "Kavex 4", 231 "Kavex Hlv (4-0)"), else "KAVEX 0".
std::string GetDefaultTextFontName(const TLabelContext* label);

// Set while a label's objects are drawn into the picture that goes to the
// driver; objects then draw for the printer and leave out their marks.
extern bool DriverPictureRendering;

// Cutting printers: the printers whose objects are drawn as cut outlines.
// A printer is recognised by its device mode when the printer list is made;
// until then the list of names is kept here.
bool IsMaxCm200Printer(const std::string& deviceName);
void SetMaxCm200Printer(const std::string& deviceName, bool cutting);

// The driver's capability blocks for the shapes, copied when the printer is
// bound: little-endian words; the word at byte 2 is the support level, 0 =
// not supported.
constexpr size_t RectangleCapsSize = 32; // command 10
constexpr size_t LineCapsSize = 20;      // command 11
constexpr size_t InverseCapsSize = 12;   // command 12
constexpr size_t EllipseCapsSize = 24;   // command 17
using TRectangleCaps = std::array<BYTE, RectangleCapsSize>;
using TLineCaps = std::array<BYTE, LineCapsSize>;
using TInverseCaps = std::array<BYTE, InverseCapsSize>;
using TEllipseCaps = std::array<BYTE, EllipseCapsSize>;

// The three feature words of the label's printer data.
struct TPrinterFeatureFlags {
    WORD PrintMode = 0;        // 3: pictures and OLE objects stay out of driver passes
    WORD CompressedBits = 0;   // 2: compressed bitmap bits are allowed
    WORD EmptyObjects = 0;     // non-zero: objects with an empty frame go to the driver
};

// The state of one printer-font enumeration (EnumAllFonts), passed as the
// callback's parameter. (The text bar's font list has an enumeration state
// of its own, TFontEnumer.)
struct TDriverFontEnumer {
    void* DialogData = nullptr;
    TAxisData* WidthAxis = nullptr;   // receive the allowed sizes
    TAxisData* HeightAxis = nullptr;
    int32_t InternalLeading = 0;
    uint8_t Scalable = 0;
    uint8_t DriverAttached = 0;
    uint8_t PrinterFont = 0;          // the driver answered for the face
    int16_t FontFlags = 0;            // from the font query
    uint8_t Interface3 = 0;           // the answer came in the interface-3 or later form
    int32_t ResultKind = 0;           // 1 list of sizes, 2 device font without a list, 3 TrueType
    int32_t PrinterFontId = 0;
    char PrinterFontName[32] = {};
    int16_t Further[2] = {};          // two further values of the answer
    HDC Dc = nullptr;
    LOGFONT* Request = nullptr;       // the font being matched
    int32_t Enumerated = 0;
    int32_t Matched = 0;
    int32_t FirstWeight = 0;
    uint8_t FirstItalic = 0;
    int32_t Values[2] = {};           // the answer's two further values and its flag
    uint8_t Flag = 0;
    class TSVisor* Visor = nullptr;
};
// The font-enumeration callback of the printer-font match: 1 continue,
// 0 stop.
int EnumAllFonts(const LOGFONT* font, const TEXTMETRIC* metric, DWORD type, LPARAM data);

// Flags of the clock record.
constexpr WORD ClockKeepsKindMask = 0x1 | 0x2 | 0x8 | 0x10; // clock kinds the printer keeps
constexpr WORD ClockFunctionOutputMask = 0x4 | 0x20;        // function outputs, with prefix and suffix

class TSVisor {
public:
    static constexpr WORD ClockCapsRecordSize = 16;

    TSVisor() = default;
    explicit TSVisor(TLabelContext* label) : Label(label) {}

    // The label whose printer the supervisor serves (may be null), read
    // through its context: the supervisor walks none of its objects or
    // variables (the label's printer checks do, PrinterElementChecks.h).
    TLabelContext* GetLabel() const { return Label; }
    void SetLabel(TLabelContext* label) { Label = label; }

    // A copy of the clock record; without a printer clock both counts are 0
    // and both lists none.
    void GetClockCaps(TClockCaps& caps) const;

    // Keeps the clock record that the driver reported: its flag word and its
    // time and date pictures in the driver's order (each text cut to 15
    // characters; at most 32767 of each).
    void SetClockCaps(WORD flags, const std::vector<std::string>& timePictures,
                      const std::vector<std::string>& datePictures);

    // Copies of the limits record and of the function record (all zero
    // until the driver answered).
    TLimitsRecord GetLimits() const { return limits_; }
    TFunctionCapsRecord GetFunctionCaps() const { return functionCaps_; }
    // Keep the records as the driver answered them.
    void SetLimits(const TLimitsRecord& record) { limits_ = record; }
    void SetFunctionCaps(const TFunctionCapsRecord& record) { functionCaps_ = record; }

    // True when the printer keeps variables now: while variables are
    // exported (ExportingToPrinter) when they can be exported; otherwise
    // when the driver supports printer-kept variables and no print mode
    // blocks them.
    bool PrinterKeepsVariables() const;
    // True when the driver offers variable export (capability 0x100) and,
    // with several export targets, the chosen target allows several
    // functions.
    bool CanExportVariables() const;

    // A print mode that keeps the printer from keeping variables is on.
    void SetBlockingPrintMode(bool on) { blockingPrintMode_ = on; }
    bool IsBlockingPrintMode() const { return blockingPrintMode_; }
    // The export target chosen for a variable export (0..7).
    void SetExportTarget(int target) { exportTarget_ = target; }
    int GetExportTarget() const { return exportTarget_; }

    // ---- words of the driver that the bars and the child frame read ----
    // The flags word (bits 4 and 8 are compared by the orientation turn).
    uint16_t GetFlagsWord() const { return flagsWord_; }
    void SetFlagsWord(uint16_t flags) { flagsWord_ = flags; }
    // The object-mode word (0 when there is no driver).
    uint16_t GetObjectModeWord() const { return objectModeWord_; }
    void SetObjectModeWord(uint16_t word) { objectModeWord_ = word; }
    // The printer-font style word (bit value 2 is read by the text bar).
    uint16_t GetPrinterFontStyleWord() const { return fontStyleWord_; }
    void SetPrinterFontStyleWord(uint16_t word) { fontStyleWord_ = word; }
    // The driver's colour list (empty without a driver).
    const std::vector<COLORREF>& GetColorList() const { return colorList_; }
    void SetColorList(std::vector<COLORREF> colors) { colorList_ = std::move(colors); }
    // The driver's two colour tables (table 0 is the list above) and their
    // number of entries; table 1 is empty unless the driver gave one.
    const std::vector<COLORREF>& GetColorList(int table) const { return table == 1 ? colorList2_ : colorList_; }
    int GetColorCount(int table) const { return int(GetColorList(table).size()); }
    void SetColorList(int table, std::vector<COLORREF> colors)
    {
        (table == 1 ? colorList2_ : colorList_) = std::move(colors);
    }

    // ---- the driver link ----------------------------------------------------
    // True while the label's printer runs one of the maker's label-printer
    // drivers with driver support on.
    bool IsActive() const { return attached_; }
    // The driver's interface value as its device-mode trailer gives it; a
    // value makes the supervisor attached, 0 detaches it (AttachPrinter sets
    // both from the printer's device mode).
    void SetDriverValue(int32_t value)
    {
        driverValue_ = value;
        attached_ = value != 0;
    }
    int32_t GetDriverValue() const { return driverValue_; }
    // The interface level: values above 500 less 500 (those drivers take
    // the extended escape path).
    int GetDriverLevel() const { return driverValue_ > 500 ? driverValue_ - 500 : driverValue_; }
    bool UsesExtendedEscape() const { return driverValue_ > 500; }
    // Sends one driver command through the pass-through escape of the
    // printer context: a packet of the size word (payload + 4), the
    // command word, the result word and the payload. On success (a code of
    // 0 or more) the payload comes back into record and the result word
    // into *result. Answers the escape's code, negative on failure (the
    // record is then left alone); -1 without a context or with a negative
    // length.
    int SendCommand(HDC dc, int command, int length, void* record, int* result = nullptr, bool retry = false);
    // The driver takes objects as separate elements (it answered 3 to the
    // object-mode query); with the flag, bit 0 of its capability word also
    // says that it accepts raw bitmap bits.
    bool IsDriverObjectMode() const { return attached_ && objectModeWord_ == 3; }
    bool IsDriverObjectModeWithFlag() const { return IsDriverObjectMode() && (capabilityWord_ & 1) != 0; }
    void SetCapabilityWord(uint16_t word) { capabilityWord_ = word; }
    uint16_t GetCapabilityWord() const { return capabilityWord_; }
    // The shape capability blocks (all zero: not supported).
    TRectangleCaps PrinterRectangleCaps{};
    TLineCaps PrinterLineCaps{};
    TEllipseCaps PrinterEllipseCaps{};
    TInverseCaps PrinterInverseCaps{};
    const TLineCaps& GetLineCaps() const { return PrinterLineCaps; }
    // Noted while a pass of objects is sent: the pass table holds an entry
    // of type 314 or 315, so lines and inverse boxes go to those entries.
    void NoteShapePassEntries(bool on) { shapePassEntries_ = on; }
    bool HasShapePassEntries() const { return shapePassEntries_; }
    // The printer's feature words.
    TPrinterFeatureFlags FeatureFlags;
    void CopyPrinterFeatureFlags(TPrinterFeatureFlags& record) const { record = FeatureFlags; }
    // The driver's barcode capability words (command 8); bit 0 of the
    // second: the driver answers per barcode whether it draws it itself.
    DWORD BarcodeCaps[2] = {};
    void GetBarcodeCaps(DWORD& first, DWORD& second) const
    {
        first = BarcodeCaps[0];
        second = BarcodeCaps[1];
    }
    // The driver's default line widths for new shapes, in printer dots.
    int DefaultBorderWidthH = 0;
    int DefaultBorderWidthV = 0;
    int DefaultCornerWidth = 0;
    int DefaultLineWidth = 0;
    int DefaultEllipseWidth = 0;
    // True when the label printer's driver reports its setting 291.
    bool HasSetting291() const { return hasSetting291_; }
    void SetHasSetting291(bool has) { hasSetting291_ = has; }
    // The driver's 180-degree rotation setting (parameter 304): 0 or 1; -1
    // when the driver does not support it.
    int GetRotate180() const { return rotate180_; }
    // Sets the rotation setting (any non-zero value counts as 1) and
    // remembers it.
    void SetParameter304(int value) { rotate180_ = value ? 1 : 0; }
    // The printer-language code of the printer identification record (for
    // example 201, 203, 231); 0 without a driver.
    uint16_t GetPrinterLanguageId() const { return printerLanguageId_; }
    void SetPrinterLanguageId(uint16_t id) { printerLanguageId_ = id; }

    // ---- picture memory, setting 291 and output modes ----------------------
    // A copy of the picture-memory record (all zero without picture memory).
    TPictureMemoryRecord GetPictureMemoryRecord() const { return pictureMemory_; }
    void SetPictureMemoryRecord(const TPictureMemoryRecord& record) { pictureMemory_ = record; }
    // Fills the two axes with the magnification steps, sets the rotation
    // mode to 7 (quarter turns) and the mirror flags from the record; does
    // nothing when the printer has no picture memory.
    void GetPictureMemoryCaps(TAxisData& x, TAxisData& y, uint8_t& rotationMode, uint8_t& mirror1,
                              uint8_t& mirror2) const;
    // Looks the name up, letter case ignored, among the stored pictures and
    // copies its entry and further word; false when not found or without
    // picture memory.
    bool FindStoredPicture(const std::string& name, TStoredPictureEntry& entry, WORD* extra = nullptr) const;
    int GetStoredPictureCount() const { return pictureMemory_.Supported ? int(storedPictures_.size()) : 0; }
    // A copy of stored picture n (an empty entry outside the list).
    TStoredPicture GetStoredPictureEntry(int n) const;
    void SetStoredPictures(std::vector<TStoredPicture> pictures) { storedPictures_ = std::move(pictures); }
    // The value of the driver's setting 291 (meaningful when HasSetting291).
    int GetSetting291() const { return setting291_; }
    void SetSetting291(int value)
    {
        setting291_ = value;
        hasSetting291_ = true;
    }
    // ---- text, object and variable features of the driver (all 0 until
    // the driver answered)
    uint16_t GetTextFeatures() const { return textFeatures_; }
    void SetTextFeatures(uint16_t features) { textFeatures_ = features; }
    TTextOutputModes GetTextOutputModes() const { return textOutputModes_; }
    void SetTextOutputModes(const TTextOutputModes& modes) { textOutputModes_ = modes; }
    TObjectFeatures GetObjectFeatures() const { return objectFeatures_; }
    void SetObjectFeatures(const TObjectFeatures& features) { objectFeatures_ = features; }
    uint16_t GetVariableFeatures() const { return variableFeatures_; }
    void SetVariableFeatures(uint16_t features) { variableFeatures_ = features; }
    // The font-attribute flags (command 6): 0x02 a printer font may take
    // another weight, 0x04 italic, 0x40 underline.
    uint16_t GetFontAttributeFlags() const { return fontAttributeFlags_; }
    void SetFontAttributeFlags(uint16_t flags) { fontAttributeFlags_ = flags; }

    // Matches font against the printer's fonts. A printer font of the face
    // (a device font enumerated on the printer context) becomes a list font
    // (kind 1) with magnified widths and heights in the axes when it has
    // fixed sizes, else a scalable printer font (kind 2); an installed
    // outline font becomes a TrueType font (kind 3). Without a match and
    // with the "FontConversion" preference, requested is tried; then the
    // charset is taken from the keyboard layout and the printer's default
    // face is tried; the last resort is "Arial" as TrueType. Uses the
    // label's printer context, else a temporary one.
    void ResolvePrinterFont(TWindow* window, LOGFONT& font, TAxisData& widths, TAxisData& heights,
                            TResolvedFont& out, const LOGFONT* requested, int32_t requestedKind,
                            int32_t requestedSize);
    // The printer context of the label's printer that measuring uses: the
    // label's open one, else a new context of the printer (CreateDC), else
    // a memory printer of the label's printer resolution. owned says
    // whether the caller deletes it.
    HDC GetMeasureDC(bool& owned) const;
    // The printer context the label keeps open (not owned), or none.
    void SetPrinterDC(HDC dc) { printerDC_ = dc; }
    HDC GetPrinterDC() const { return printerDC_; }

    // ---- binding the printer ------------------------------------------------
    // Binds the supervisor to the printer (may be null) and decides from the
    // trailer of its device mode whether it runs one of the maker's drivers:
    // writes the request word (0 when driver support is off) and, for
    // interface 7 and later, the user-interface language into the driver's
    // language block, all inside the private area of the printer's device
    // mode.
    void AttachPrinter(TLumoPrinter* printer);
    bool IsAttached() const { return attached_; }
    // The interface version (0 when unattached).
    int GetInterfaceVersion() const { return GetDriverLevel(); }
    int32_t GetSecondDriverValue() const { return secondDriverValue_; }
    // The label's driver-support flag (on unless the label switches it off);
    // the next AttachPrinter takes it.
    void SetDriverSupport(bool on) { driverSupport_ = on; }
    bool GetDriverSupport() const { return driverSupport_; }
    // The same as SendCommand for a printer whose supervisor may not be
    // attached yet: the escape path comes from the printer's device mode.
    int SendCommandForPrinter(HDC dc, const TLumoPrinter& printer, int command, int length, void* record,
                              int* result = nullptr, bool retry = false);
    // The value of a driver parameter (command 6127); -1 when unattached,
    // absent, or (for 304) not of kind 4.
    int QueryParameter(HDC dc, int id);
    // The same on any printer context of the printer, attached or not; no
    // logging and no retry.
    static int QueryParameterOnDC(HDC dc, const TLumoPrinter& printer, int id);
    // Re-reads every capability record from the driver, or stores the
    // defaults of a printer without it. dc may be null (a context of the
    // printer is made for the read). Unless keepLabel, the label's printer
    // formats are replaced by the driver's.
    void ReadPrinterInfo(TLumoPrinter* printer, HDC dc, bool keepLabel);
    // Writes a driver parameter (219, 304, 306, 307, 382) where the driver
    // keeps it in the printer's device mode; nothing for other ids, for a
    // parameter without a device-mode place, or for a place outside the
    // private area before the trailer.
    void SetDevModeParameter(TLumoPrinter& printer, int id, int value);
    // Sets the 180-degree rotation of the driver (0 or 1) in the printer's
    // device mode and remembers it; nothing without a valid trailer.
    void SetParameter304(TLumoPrinter& printer, int value);
    // The device-mode offset of a parameter as the driver gives it (0 when
    // it has none or does not answer).
    int GetParameterOffset(const TLumoPrinter& printer, int id);
    // The stored device-mode offset of parameter 306, 307, 219, 382 or 304
    // (-1 before a read, 0 when absent; 0 for other ids).
    int GetStoredParameterOffset(int id) const;

    // ---- the records read when the printer was bound --------------------------
    int16_t GetPrinterModelId() const { return printerModelId_; }
    // Counter record (command 2): kind, largest step, largest count,
    // counter slots, longest value.
    int GetCounterKind() const { return CounterWord(2); }
    int GetLargestStep() const { return CounterWord(4); }
    int GetLargestCount() const { return CounterWord(6); }
    int GetCounterSlots() const { return CounterWord(8); }
    int GetLongestValue() const { return CounterWord(10); }
    void SetCounterRecord(int kind, int step, int count, int slots, int longest);
    int GetOptionCount() const { return int(options_.size()); }
    // Copy of option record n (26 bytes; zero outside the list).
    std::array<BYTE, 26> GetOption(int n) const;
    std::array<BYTE, 8> GetOptionDefaults() const { return optionDefault_; }
    std::array<BYTE, 6> GetDrawingCaps() const { return drawing_; }
    std::array<BYTE, 6> GetFontCaps() const { return fontCaps_; }
    std::array<BYTE, 12> GetInverseCaps() const { return PrinterInverseCaps; }
    std::array<BYTE, 32> GetDriverRectangleCaps() const { return PrinterRectangleCaps; }
    std::array<BYTE, 28> GetStatusRecord() const { return status_; }
    bool SupportsReadStore() const { return int16_t(ReadLE16(status_.data() + 24)) > 0; }
    void SetStatusRecord(const std::array<BYTE, 28>& record) { status_ = record; }
    bool HasMemoryCard() const { return hasMemoryCard_; }
    // Name of memory-card slot 0..7 (empty when none).
    std::string GetCardSlotName(int slot) const;
    int GetParameter251() const { return parameter251_; }
    bool HasParameter497() const { return parameter497_; }
    int GetTagTypeCount() const { return int(tagTypes_.size()); }
    int GetDataFieldTypeCount() const { return int(dataFields_.size()); }
    const std::vector<std::array<BYTE, 166>>& GetTagTypes() const { return tagTypes_; }
    const std::vector<std::array<BYTE, 314>>& GetDataFieldTypes() const { return dataFields_; }
    // ---- RFID tag types and data-field types (TSVisorRfid.cpp) ----------------
    // The decoded tables, in the driver's order.
    std::vector<RFIDTagTypeRecord> GetTagTypeTable() const;
    std::vector<RFIDDataFieldTypeRecord> GetDataFieldTypeTable() const;
    // Replaces both tables (as a printer binding would fill them); the names
    // are terminated as after a driver answer.
    void SetRfidTables(const std::vector<RFIDTagTypeRecord>& tags,
                       const std::vector<RFIDDataFieldTypeRecord>& fields);
    // The first entry of the tag id / field type id; false when none.
    bool FindTagType(int tagId, RFIDTagTypeRecord& record) const;
    bool FindDataFieldType(uint32_t fieldTypeId, RFIDDataFieldTypeRecord& record) const;
    // The data-field types of the table that lie wholly inside mask, in
    // table order.
    std::vector<RFIDDataFieldTypeRecord> DataFieldTypesInMask(int32_t mask) const;
    // Data fields of the tag type: those of its mask, 1 without a mask, 0
    // for an unknown tag type.
    int CountTagDataFields(int tagId) const;
    // The access flags of the field for a tag type with data-field types (0
    // when the field is outside the tag's mask or not in the table).
    int GetDataFieldAccess(int tagId, uint32_t fieldTypeId) const;
    bool TagHasUid(int tagId) const;
    bool TagHasUserData(int tagId) const;
    bool TagCanBeRead(int tagId) const;
    // Bytes per block of the field (the tag's own without data-field types
    // or for field 0); 0 when the field is not supported.
    int GetBlockSize(int tagId, uint32_t fieldTypeId) const;
    // Bytes the field holds (blocks times bytes per block), chosen as by
    // GetBlockSize; 0 when the field is not supported.
    int GetDataCapacity(int tagId, uint32_t fieldTypeId) const;
    // The record version of the tag type; -1 for a tag type not in the table.
    int GetTagTypeVersion(int tagId) const;
    // The tag type can read data and store it: through a data-field type of
    // its mask with access flag 0x04, or, without data-field types, by its
    // own read-and-store flags.
    bool TagSupportsReadStore(int tagId) const;
    bool ReadsAndStores(const RFIDTagTypeRecord& tag) const;
    // The field of a tag type with data-field types carries field flag
    // 0x800 (resp. 0x2000); false outside the tag's mask or the table.
    bool IsFieldFlag800Set(int tagId, uint32_t fieldTypeId) const;
    bool IsFieldFlag2000Set(int tagId, uint32_t fieldTypeId) const;
    // Some tag type of the printer supports read-and-store.
    bool AnyTagReadStore() const;
    // The tables above were read from the printer (or set): only then can
    // a label's tag settings be matched against them.
    bool HasReadRfidTables() const { return rfidTablesRead_; }
    // Sends the encode settings (command 6136); the escape's code.
    int SendRfidEncodeSettings(HDC dc, const RFIDEncodeRecord& record, int* result = nullptr);
    // ---- printer fonts -----------------------------------------------------------
    // The driver's answer about one font (command 7), read in the form of
    // the interface version (26, 68 or 128 bytes).
    struct TPrinterFontAnswer {
        int FontId = -1;          // -1: not a printer font
        bool Scalable = true;
        uint16_t Flags = 0;       // the bits of the barcode flags
        bool OneSize = false;
        std::vector<int> WidthFactors, HeightFactors;   // at most 15 each
        int BaseWidth = 0, BaseHeight = 0, Leading = 0;
        std::string PrinterName;  // the printer's own name (interface 5 on)
        int Values[2] = {};       // placement of the characters (interface 3 on)
        int Flag = 0;
        int Further[2] = {};      // two further values (interface 5 on)
    };
    // Asks the driver about the face of font (sizes from its width and
    // height); false when the send fails.
    bool QueryPrinterFont(HDC dc, const LOGFONT& font, TPrinterFontAnswer& answer);
    // Looks among all fonts of the printer context for a stand-in of
    // substitute (its pitch and family and weight) in passes by kind (1 a
    // list font of the nearest size to points, 2 a scalable printer font, 3
    // any font); a chosen font leaves state as EnumAllFonts would have left
    // it for that font. False when no pass chose one.
    bool FindSubstituteFont(HDC dc, TDriverFontEnumer& state, const LOGFONT& substitute, int kind, int points);

    // The printer formats of the last read (the label gets its own copies).
    int GetPrinterFormatCount() const { return printerFormatCount_; }

private:
    int CounterWord(size_t at) const { return int16_t(ReadLE16(counter_.data() + at)); }
    void ResetRecords();
    void StoreDefaultsWithoutDriver(TLumoPrinter* printer);
    void ReadDriverRecords(HDC dc, bool keepLabel, std::vector<std::array<BYTE, 52>>& formats);

    TLabelContext* Label = nullptr;
    bool blockingPrintMode_ = false;
    int exportTarget_ = 0;
    TLimitsRecord limits_;
    TFunctionCapsRecord functionCaps_;
    WORD clockFlags_ = 0;
    std::vector<TPrinterPicture> timePictures_;
    std::vector<TPrinterPicture> datePictures_;
    uint16_t flagsWord_ = 0;
    uint16_t objectModeWord_ = 0;
    uint16_t fontStyleWord_ = 0;
    std::vector<COLORREF> colorList_;
    std::vector<COLORREF> colorList2_;
    bool attached_ = false;
    int32_t driverValue_ = 0;
    uint16_t capabilityWord_ = 0;
    bool hasSetting291_ = false;
    int rotate180_ = 0;
    uint16_t printerLanguageId_ = 0;
    bool shapePassEntries_ = false;
    // picture memory, setting 291 and output modes
    TPictureMemoryRecord pictureMemory_;
    std::vector<TStoredPicture> storedPictures_;
    int setting291_ = 0;
    uint16_t textFeatures_ = 0;
    TTextOutputModes textOutputModes_;
    TObjectFeatures objectFeatures_;
    uint16_t variableFeatures_ = 0;
    uint16_t fontAttributeFlags_ = 0;
    HDC printerDC_ = nullptr;
    // the binding
    TLumoPrinter* printer_ = nullptr;
    bool driverSupport_ = true;
    int32_t secondDriverValue_ = 0;
    int16_t printerModelId_ = 0;
    std::array<BYTE, 12> counter_{};
    std::vector<std::array<BYTE, 26>> options_;
    std::array<BYTE, 8> optionDefault_{};
    std::array<BYTE, 6> drawing_{};
    std::array<BYTE, 6> fontCaps_{};
    std::array<BYTE, 28> status_{};
    std::array<BYTE, 76> ident_{};
    bool hasMemoryCard_ = false;
    std::array<BYTE, 2322> memoryCard_{};
    int parameter251_ = 0;
    bool parameter497_ = false;
    int paramOffsets_[5] = {-1, -1, -1, -1, -1};
    std::vector<std::array<BYTE, 166>> tagTypes_;
    std::vector<std::array<BYTE, 314>> dataFields_;
    bool rfidTablesRead_ = false;
    int printerFormatCount_ = 0;
};
