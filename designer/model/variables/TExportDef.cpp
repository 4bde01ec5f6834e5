/*
 * Answers which label capabilities an export target supports, from a definition file or from what
 * the printer driver reports. Load turns the file's limitation word into a target with one flag
 * per capability, where 0 means supported and 1 means not, and puts it at the head of the list.
 * IsSupported then searches that list by target number. The printer queries ask the supervisor
 * again at each call, but only when a target limited by the printer is in the list.
 */
#include "designer/model/variables/TExportDef.h"

#include "designer/model/devices/TSVisor.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TLumoProfile.h"
#include "platform/win/folders/Folders.h"
#include "platform/win/shell/MessageBox.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The position in this table is the capability number less one, and the same index is used for
// Flags, so the order must match the numbering.
const char* const kCapabilityCodes[ExportCapabilityCount] = {"CON", "LFN", "EA8", "NSB", "UCD", "DAD", "CUR", "SSC",
                                                             "VBS", "FCT", "ADC", "HBC", "LTB", "DAT", "CNT"};

// A regular file that this user may read.
bool FileReadable(const std::string& path)
{
    // Paths arrive with backslashes, as Load builds them, while stat and access need the native
    // form.
    std::string native = ToNativePath(path);
    struct stat st;
    return stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(native.c_str(), R_OK) == 0;
}

// Target names are copied slot by slot with this size, so both sides must agree on it; a mismatch
// stops the build instead of overrunning a slot.
static_assert(ExportTargetNameSize == TFunctionCapsRecord::TargetNameSize);
static_assert(MaxPrinterExportTargets == TFunctionCapsRecord::MaxTargets);
static_assert(ExportCapabilityCount == TFunctionCapsRecord::CapabilityCount);

} // namespace

const char* ExportCapabilityCode(int32_t capability)
{
    // Capabilities count from 1, so 0 is as invalid as a number past the end.
    if (capability < 1 || capability > ExportCapabilityCount)
        return nullptr;
    return kCapabilityCodes[capability - 1];
}

TExportDef::TExportDef(const TSVisor* supervisor) : Supervisor(supervisor) {}

// Next is moved out of the head node before that node is deleted, so each node goes without a
// successor.
TExportDef::~TExportDef()
{
    // Unlinked one by one, so that a long list does not free recursively.
    while (Targets)
        Targets = std::move(Targets->Next);
}

// The target must not be null. It becomes the head, so with two targets of one number the one
// added last is found first.
void TExportDef::AddTarget(std::unique_ptr<TExportTarget> target)
{
    target->Next = std::move(Targets);
    Targets = std::move(target);
}

bool TExportDef::Load()
{
    return Load((DeskTop.SystemDirectory + "\\" + "export.def").c_str());
}

bool TExportDef::Load(const char* file)
{
    if (!file || !FileReadable(file))
        return false;

    // Only target 0 is read.
    const int32_t number = 0;
    char section[32];
    // Gives "Export0", the section that holds the Limitation key.
    std::snprintf(section, sizeof section, "Export%d", int(number));
    TLumoProfile profile(section, file);
    std::string limitation = profile.GetStringValue("Limitation", "");
    int32_t kind = ParseLimitation(limitation.c_str());

    auto target = std::make_unique<TExportTarget>();
    target->Number = number;
    target->Limitation = kind;
    switch (kind) {
    case ExportLimitationNone:
        for (int32_t& flag : target->Flags)
            flag = 0;
        break;
    case ExportLimitationPrinter: {
        // What the label's printer driver reports; nothing when it reports
        // no function capabilities.
        bool reported = false;
        // Filled only when the driver reports function capabilities; otherwise it is not
        // consulted.
        TFunctionCapsRecord caps;
        if (Supervisor) {
            TLimitsRecord limits = Supervisor->GetLimits();
            reported = (limits.GetCapabilities() & TLimitsRecord::ReportsFunctionCaps) != 0;
            if (reported)
                caps = Supervisor->GetFunctionCaps();
        }
        // Without a supervisor or a report from it each flag becomes 1, so the target supports
        // nothing.
        for (int n = 1; n <= ExportCapabilityCount; ++n)
            target->Flags[n - 1] = reported ? int32_t(caps.GetCapabilityFlag(n)) : 1;
        break;
    }
    case ExportLimitationFile: {
        // Every capability whose code occurs in the list is not supported.
        std::string unsupportedSection = std::string(section) + ".Unsupported";
        // The list sits in a section of its own, "Export0.Unsupported", under the key Items.
        TLumoProfile unsupported(unsupportedSection.c_str(), file);
        std::string items = unsupported.GetStringValue("Items", "");
        // A plain, case-sensitive text search, so separators do not matter. With "DAD,CUR" the
        // sixth and seventh codes match, Flags[5] and Flags[6] become 1, and IsSupported(6) and
        // IsSupported(7) are false.
        for (int n = 1; n <= ExportCapabilityCount; ++n)
            target->Flags[n - 1] = items.find(kCapabilityCodes[n - 1]) != std::string::npos ? 1 : 0;
        break;
    }
    default: {
        std::string text = "Section: " + std::string(section) + "\r\nLimitation: " + limitation + "\r\n";
        MessageBox(MainWindowHandle(), text.c_str(), "Unknown Limitation", MB_OK);
        return true;
    }
    }
    AddTarget(std::move(target));
    return true;
}

// Adds a target 0 with nothing supported, although its limitation is None; a None read by Load
// sets the flags to 0 instead.
void TExportDef::SetDefaults()
{
    auto target = std::make_unique<TExportTarget>();
    target->Number = 0;
    target->Limitation = ExportLimitationNone;
    for (int32_t& flag : target->Flags)
        flag = 1;
    AddTarget(std::move(target));
}

bool TExportDef::IsSupported(int32_t capability, int32_t target) const
{
    for (const TExportTarget* t = Targets.get(); t; t = t->Next.get()) {
        if (t->Number != target)
            continue;
        if (capability < 1 || capability > ExportCapabilityCount)
            return false;
        return t->Flags[capability - 1] == 0;
    }
    // An unknown target number counts as supporting nothing, which is also the answer while the
    // list is empty.
    return false;
}

const TExportTarget* TExportDef::FindPrinterTarget() const
{
    for (const TExportTarget* t = Targets.get(); t; t = t->Next.get())
        if (t->Limitation == ExportLimitationPrinter)
            return t;
    return nullptr;
}

// Falls back to 1 whenever the driver cannot be asked or names no targets, so a caller can count
// on at least one.
int32_t TExportDef::GetPrinterTargetCount(int32_t kind) const
{
    if (kind != ExportLimitationPrinter || !Supervisor || !FindPrinterTarget())
        return 1;
    int32_t count = Supervisor->GetFunctionCaps().GetTargetCount();
    return count > 0 ? count : 1;
}

// The caller's buffer needs ExportTargetNameSize bytes for each target, up to
// MaxPrinterExportTargets of them. On false it has not been written to.
bool TExportDef::GetPrinterTargetNames(int32_t kind, char* names) const
{
    if (kind != ExportLimitationPrinter || !names || !Supervisor || !FindPrinterTarget())
        return false;
    TFunctionCapsRecord caps = Supervisor->GetFunctionCaps();
    int32_t count = caps.GetTargetCount();
    if (count < 1 || count > MaxPrinterExportTargets)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        char* slot = names + size_t(i) * ExportTargetNameSize;
        // Copies the whole slot whatever the length of the text, so name i starts at i ×
        // ExportTargetNameSize.
        std::memcpy(slot, caps.GetTargetName(i), ExportTargetNameSize);
        // The driver's text may fill its slot: keep it a terminated text.
        slot[ExportTargetNameSize - 1] = '\0';
    }
    return true;
}

// The whole word has to match, but case does not matter: "printer" is accepted, "Printers" is not.
int32_t TExportDef::ParseLimitation(const char* text)
{
    if (!text)
        return ExportLimitationUnknown;
    if (strcasecmp(text, "None") == 0)
        return ExportLimitationNone;
    if (strcasecmp(text, "Printer") == 0)
        return ExportLimitationPrinter;
    if (strcasecmp(text, "File") == 0)
        return ExportLimitationFile;
    return ExportLimitationUnknown;
}
