// Export definitions: the export targets of a label, each with the kinds of
// functions it can compute itself when the label's variables are exported.
//
// The targets come from "export.def" in the shared folder ("System
// directory"), read with the program's own INI reader. Only target 0 is
// read, from section "Export0":
//   Limitation   "None"    every capability supported
//                "Printer" the capabilities the label's printer driver
//                          reports in its function record (none when the
//                          driver reports no function capabilities)
//                "File"    every capability except those whose code occurs
//                          (case-sensitive, anywhere) in the "Items" value of
//                          section "Export0.Unsupported", such as "CUR,DAD"
//   The limitation is compared without regard to case; any other value is
//   reported in a message box and gives no target.
#pragma once

#include <cstdint>
#include <memory>

class TSVisor;

// The function capabilities, numbered as the kinds of functions ask for
// them; each has a three-letter code in "export.def".
constexpr int32_t ExportCapabilityNone = 0;            // the base kind: never supported
constexpr int32_t ExportCapabilityConcatenation = 1;   // "CON"
constexpr int32_t ExportCapabilityLinear = 2;          // "LFN"
constexpr int32_t ExportCapabilityGs1128 = 3;          // "EA8"
constexpr int32_t ExportCapabilitySubstring = 4;       // "NSB"
constexpr int32_t ExportCapabilityCheckDigit = 5;      // "UCD"
constexpr int32_t ExportCapabilityDateAddition = 6;    // "DAD"
constexpr int32_t ExportCapabilityCurrency = 7;        // "CUR"
// 8 to 15: "SSC", "VBS", "FCT", "ADC", "HBC", "LTB", "DAT", "CNT" (no kind
// of this program asks for them).
constexpr int32_t ExportCapabilityCount = 15;

// The three-letter code of a capability 1..15, or null.
const char* ExportCapabilityCode(int32_t capability);

// Limitation kinds of an export target.
constexpr int32_t ExportLimitationUnknown = 0;
constexpr int32_t ExportLimitationNone = 1;
constexpr int32_t ExportLimitationPrinter = 2;
constexpr int32_t ExportLimitationFile = 3;

// Room for the names of the printer's export targets.
constexpr int32_t ExportTargetNameSize = 64;
constexpr int32_t MaxPrinterExportTargets = 8;

// One export target.
struct TExportTarget {
    int32_t Number = 0;
    int32_t Limitation = ExportLimitationUnknown;
    // Per capability 1..15 (index capability - 1): 0 supported, any other
    // value not supported.
    int32_t Flags[ExportCapabilityCount] = {};
    std::unique_ptr<TExportTarget> Next;
};

class TExportDef {
public:
    // Starts without targets. supervisor: the label's driver supervisor,
    // whose records a Printer target reads (null: no printer driver).
    explicit TExportDef(const TSVisor* supervisor);
    ~TExportDef();
    TExportDef(const TExportDef&) = delete;
    TExportDef& operator=(const TExportDef&) = delete;

    // Reads "export.def" of the shared folder. False when the file cannot be
    // read (nothing added); true otherwise, also when its limitation was
    // unknown and no target was made.
    bool Load();
    // The same from a given file.
    bool Load(const char* file);
    // Adds target 0 of kind None with every capability unsupported: what a
    // label uses when "export.def" cannot be read.
    void SetDefaults();

    // True when the first target of that number supports the capability;
    // false when there is no such target or the capability is not 1..15.
    bool IsSupported(int32_t capability, int32_t target) const;

    // For kind 2 (Printer): the number of export targets the printer driver
    // reports for the first Printer target, or 1 when that number is 0 or
    // less or there is no Printer target. 1 for every other kind.
    int32_t GetPrinterTargetCount(int32_t kind) const;
    // For kind 2 and a Printer target whose driver reports 1 to 8 targets:
    // copies their names into consecutive 64-byte slots of names (room for
    // 8 slots), each slot zero-terminated, and answers true. False otherwise,
    // names untouched.
    bool GetPrinterTargetNames(int32_t kind, char* names) const;

    // "None" 1, "Printer" 2, "File" 3 without regard to case; anything else
    // (null included) 0.
    static int32_t ParseLimitation(const char* text);

    // The first target (the last one added), or null.
    const TExportTarget* GetFirstTarget() const { return Targets.get(); }

private:
    // Puts a target in front of the list.
    void AddTarget(std::unique_ptr<TExportTarget> target);
    const TExportTarget* FindPrinterTarget() const;

    const TSVisor* Supervisor;
    std::unique_ptr<TExportTarget> Targets;
};
