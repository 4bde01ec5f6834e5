// What a print request brings with it: the output target (where the
// printer's data go, and whether they are appended to a file), the request
// keys, the requested quantity times the copies, and the step that appends
// a job's print file to its target.
#pragma once

#include <cstdint>
#include <string>

// Message: the output target cannot be used (parameter: the reason).
constexpr int MessageOutputRefused = 32730;
// Message: the quantity times the copies is more labels than one job holds.
constexpr int MessageQuantityTooLarge = 32731;

struct TOutputSpec {
    // The output name (a port or a file); empty: the printer's own output.
    std::string Target;
    // The job's data are appended to Target.
    bool Append = false;
};

// Reads an output target: comma-separated fields, the double
// quotation mark quoting a field; field 1 is the target, a later field
// "APPEND" (any letter case) asks for appending; the fields are read up to
// the first empty one. False, with the reason in *error, for a
// target that cannot be used: an unbalanced quotation mark, or
// "APPEND" without a target. Null or empty: the printer's own output.
bool ReadOutputSpec(const char* spec, TOutputSpec& out, std::string* error = nullptr);

// The target of an append job can be written: it exists as a regular file
// that can be opened for appending, or can be created in its folder.
bool CanAppendTo(const std::string& target, std::string* error = nullptr);

// Appends the file from to the file target: the result is written beside
// the target and renamed over it, so that the target is either untouched or
// holds both. False with a reason when it cannot be done.
bool AppendPrintFile(const std::string& from, const std::string& target, std::string* error = nullptr);

// A new empty temporary file (prefix "prn") in the system's temporary
// folder; empty when none can be made.
std::string MakePrintTempFile();

// The keys of a request text ("RecallPrinting", "StoreLocation",
// "NormalPrinting", "WriteRFID", "PurePrint"); values compare without regard
// to letter case.
struct TPrintRequestKeys {
    bool RecallPrinting = false;
    std::string StoreLocation;
    bool NormalPrinting = false;
    bool WriteRFID = true;
    bool PurePrint = false;
};
TPrintRequestKeys ReadPrintRequestKeys(const std::string& text);

// Quantity times copies (copies below 2 leave the quantity): false when the
// product does not fit a signed 32-bit count.
bool MultiplyQuantity(int32_t quantity, int32_t copies, int32_t& result);
