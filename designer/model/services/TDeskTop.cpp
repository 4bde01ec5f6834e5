/*
 * Fills the DeskTop object with the designer's preferences from the registry and writes them back,
 * both driven by one table that ties a section and key to a member, a default, a start-up step and
 * a read and write form. ReadPreferences first settles the shared folder, because the event
 * configuration and the definition files are looked up there, and then runs the other steps in
 * order; the unit has to be known before the grid is read. A member's type picks the conversion,
 * and TSections opens a registry section on first use within a pass. Storing does nothing until
 * Loaded is set near the end of the reading.
 */
#include "designer/model/services/TDeskTop.h"
#include "platform/util/TextUtil.h"

#include "designer/model/services/StartupGlobals.h"

#include "designer/model/services/DocumentFolders.h"
#include "designer/model/services/ProgramFlags.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/services/TLumoProfile.h"
#include "designer/model/services/TRegProfile.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/folders/Folders.h"
#include "platform/win/registry/Registry.h"
#include "platform/win/shell/MessageBox.h"

#include <QGuiApplication>

#include <charconv>
#include <cmath>
#include <climits>
#include <cstdio>
#include <variant>
#include <utility>
#include <type_traits>
#include <memory>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

// Process-wide object. The SharedFilePath overload without a folder argument uses its
// SystemDirectory, so that overload is useful only after the Shared step has run.
TDeskTop DeskTop;

namespace {

// Longest text of most values (255 characters), and of the paths marked so.
constexpr int kTextSize = 256;
// Applies to rows with the Path form and to the two log locations read in LoadPreferences. The
// folder rows use the Text form and so keep the shorter limit of kTextSize.
constexpr int kPathSize = 260;

// Shown by LoadPreferences when the check of the labels folder throws, just before the exception
// goes on to the caller.
const char* const kLabelsFolderError =
    "Required system component is not accessible. Check the permissions for \"Ostrel Shared\" folder with "
    "shared components or reinstall the application.";

// Accepts "TRUE" in any mix of letter case and nothing else: "1", "yes" or " TRUE" with a blank
// all count as false.
bool IsTrueText(const std::string& text)
{
    // The length test comes first, so the loop below can index both texts up to 3 without a bounds
    // check.
    if (text.size() != 4)
        return false;
    const char* t = "TRUE";
    for (size_t i = 0; i < 4; ++i) {
        char c = text[i];
        // Only a to z are folded by hand, which keeps the result independent of the process's
        // locale.
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        if (c != t[i])
            return false;
    }
    return true;
}

// These words have to stay the ones IsTrueText recognises, as rows with the TrueFalse form are
// read back through it.
const char* TrueFalseText(bool on)
{
    return on ? "TRUE" : "FALSE";
}

// Flag rows written in this form are read back with GetInt, so the number stored as text must stay
// readable as an integer.
const char* OneZeroText(bool on)
{
    return on ? "1" : "0";
}

// Shared by both number readers, so they skip the same leading white space.
bool IsSpace(char c)
{
    return textutil::IsCSpace(c);
}

// Decimal text to a number as the C library's atol reads it (white space,
// a sign, digits up to the first other character; 0 for no digits), held to
// 32 bits.
long long TextToLong(const std::string& text)
{
    size_t p = 0;
    while (p < text.size() && IsSpace(text[p]))
        ++p;
    bool negative = false;
    // At most one sign is consumed. A second one is no digit and ends the number at once, so "--5"
    // gives 0.
    if (p < text.size() && (text[p] == '-' || text[p] == '+'))
        negative = text[p++] == '-';
    long long value = 0;
    for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p) {
        // The value is held at 4294967295 after each digit, so the next multiplication by ten
        // cannot overflow 64 bits however long the text is. "99999999999" gives 4294967295, and
        // with a minus sign -4294967295.
        value = value * 10 + (text[p] - '0');
        if (value > 0xFFFFFFFFLL)
            value = 0xFFFFFFFFLL;
    }
    return negative ? -value : value;
}

// Colours are stored as one decimal number: "12632256" is 0xC0C0C0, a grey with 192 in each
// channel. The step through uint32_t keeps the full unsigned range, and "-1" wraps to 0xFFFFFFFF.
COLORREF TextToColor(const std::string& text)
{
    return COLORREF(uint32_t(TextToLong(text)));
}

// Decimal real as atof reads it, always with "." as the decimal point
// whatever the process's locale says; 0 when the text holds no number.
double TextToDouble(const std::string& text)
{
    size_t p = 0;
    while (p < text.size() && IsSpace(text[p]))
        ++p;
    bool negative = false;
    // The sign is taken off by hand because from_chars accepts a leading minus but no plus.
    if (p < text.size() && (text[p] == '-' || text[p] == '+'))
        negative = text[p++] == '-';
    // Without this test from_chars would read the second minus itself, and "--5" would come out as
    // -5 negated, that is 5.
    if (p < text.size() && text[p] == '-') // no second sign
        return 0.0;
    double value = 0.0;
    // from_chars ignores the locale and stops at the first character that does not fit, so "0,5"
    // is read as 0 and "0.5 cm" as 0.5.
    auto r = std::from_chars(text.data() + p, text.data() + text.size(), value, std::chars_format::general);
    // A number too large for a double, such as "1e999", is reported as an error, but "inf" and
    // "nan" parse successfully; the second test turns those into 0 as well.
    if (r.ec != std::errc() || !std::isfinite(value))
        return 0.0;
    return negative ? -value : value;
}

// "%.3f" with "." as the decimal point.
std::string FormatFixed3(double value)
{
    // Fixed notation writes out every integer digit, so a huge value such as 1e80 does not fit the
    // buffer; to_chars then reports an error and the text becomes "0.000". An ordinary 0.1 gives
    // "0.100".
    char buffer[64];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
    if (r.ec != std::errc())
        return "0.000";
    return std::string(buffer, r.ptr);
}

// The process's current folder, empty when it is not known.
std::string CurrentFolder()
{
    // The error-code form is used so that a current folder that was removed gives an empty text
    // instead of an exception.
    std::error_code ec;
    std::filesystem::path p = std::filesystem::current_path(ec);
    return ec ? std::string() : p.string();
}

// Joins a Windows-style folder and a name with one backslash.
std::string JoinPath(const std::string& folder, const char* name)
{
    // An empty folder yields the bare name, which is then a path relative to the current folder.
    // Either kind of slash at the end counts as the separator, so none is doubled.
    if (folder.empty() || folder.back() == '\\' || folder.back() == '/')
        return folder + name;
    return folder + "\\" + name;
}

// The number is taken as already measured in unitType; nothing is converted here.
void SetGridUnit(TUnit& unit, int32_t unitType, double value)
{
    unit.UnitType = unitType;
    unit.Value = value;
    unit.Resolution = TDeskTop::GridResolution;
}

// Without an application object, or with one that has no GUI, the cast gives null and the key
// counts as not pressed.
bool AltKeyDown()
{
    // Only a GUI application knows the keyboard.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    // Asks for the keys held down at this moment, not for the state at the last event Qt
    // delivered.
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
}

// Tests by opening the file, so a file that exists but may not be read counts as absent too.
bool FileReadable(const std::string& path)
{
    std::ifstream in(ToNativePath(path), std::ios::binary);
    return bool(in);
}

// ---------------------------------------------------------------- the table of preferences
using D = TDeskTop;
using enum TPrefForm;

// Columns: section, key, member, default, step, read form, write form and, where given, whether
// the row also applies in automation mode. None as read form means the row is only written, None
// as write form that it is only read. A null default stands for the unit of the user's locale.
// Defaults are text even for numbers and colours, and rows of one step are read in table order. A
// row whose reading depends on another member must come in a later step or further down.
constexpr TPreference kPreferences[] = {
    // The shared folder and the templates, before the rest.
    {SectionDesktop, "System directory", &D::SystemDirectory, "", TPrefStep::Shared, Text, None},
    {SectionDesktop, "TemplatesDirectory", &D::TemplatesDirectory, "", TPrefStep::Shared, Text, None},
    {SectionDesktop, "AlignDirection", &D::AlignDirection, "0", TPrefStep::Align, Int, Int},
    {SectionDesktop, "Additional Text delimiters", &D::AdditionalTextDelimiters, "", TPrefStep::Align, Text, None},
    // Special: the machine's switches, read only.
    {SectionSpecial, "CheckPrinterForms", &D::CheckPrinterForms, "0", TPrefStep::Special, Flag, None},
    {SectionSpecial, "SplitJob", &D::SplitJob, "0", TPrefStep::Special, Flag, None},
    {SectionSpecial, "SplitCount", &D::SplitCount, "1", TPrefStep::Special, Int, None},
    {SectionSpecial, "MergeDevMode", &D::MergeDevMode, "1", TPrefStep::Special, Flag, None},
    {SectionSpecial, "EnableCopies", &D::EnableCopies, "0", TPrefStep::Special, Flag, None},
    {SectionSpecial, "NoDDEWarning", &D::NoDDEWarning, "0", TPrefStep::Special, Flag, None},
    {SectionSpecial, "RTFBackgroundNotTransparent", &D::RTFBackgroundNotTransparent, "0", TPrefStep::Special, Flag, None},
    {SectionSpecial, "PrinterSecurityCheckDisabled", &D::PrinterSecurityCheckDisabled, "0", TPrefStep::Special, Flag, None},
    {SectionSpecial, "EnableLBTFiles", &D::EnableLBTFiles, "0", TPrefStep::Special, Flag, None},
    {SectionSpecial, "DisablePrinterDevModeCheck", &D::DisablePrinterDevModeCheck, "0", TPrefStep::Special, Flag, None},
    {SectionSpecial, "IndianArabicDigits", &D::IndianArabicDigits, "0", TPrefStep::Special, Flag, None},
    {SectionSpecial, "DoNotUpdateConcatenateVariableLength", &D::DoNotUpdateConcatenateVariableLength, "0", TPrefStep::Special, Flag, None},
    {SectionSpecial, "CreateLineMarker", &D::CreateLineMarker, "0", TPrefStep::Special, Flag, None},
    {SectionSpecial, "LineThickness", &D::LineThickness, "300", TPrefStep::Special, Int, None},
    {SectionSpecial, "LineXOffset", &D::LineXOffset, "1200", TPrefStep::Special, Int, None},
    {SectionSpecial, "ReloadPrintInvalidElementsOption", &D::ReloadPrintInvalidElementsOption, "0", TPrefStep::Special, Flag, None},
    {SectionSpecial, "EnableQuietZonesByDefault", &D::EnableQuietZonesByDefault, "1", TPrefStep::Special, Flag, None},
    {SectionSpecial, "VariableLabelSizingEnabled", &D::VariableLabelSizingEnabled, "0", TPrefStep::Special, Flag, None},
    {SectionSpecial, "PrintTimesFileLog", &D::PrintTimesFileLog, "", TPrefStep::Special, Path, None},
    {SectionSpecial, "UseFormOnLabelCreate", &D::UseFormOnLabelCreate, "", TPrefStep::Special, Path, None},
    {SectionSpecial, "GraphicsCutFolder", &D::GraphicsCutFolder, "", TPrefStep::Special, Path, None},
    {SectionSpecial, "DisableHandlingOfRotated", &D::DisableHandlingOfRotated, "0", TPrefStep::Special, Flag, None},
    {SectionSpecial, "DevModeDriverVersionCompatibiltyMerge", &D::DevModeDriverVersionCompatibiltyMerge, "0", TPrefStep::Special, Flag, None},
    {SectionSpecial, "135Version", &D::Version135, "0", TPrefStep::Special, Flag, None},
    // View switches: the name and lock views always start off.
    {SectionProduction, "View Paragraphs", &D::ViewParagraphs, "0", TPrefStep::Views, StartsOff, OneZero},
    {SectionProduction, "View Locked", &D::ViewLocked, "0", TPrefStep::Views, StartsOff, OneZero},
    {SectionProduction, "View Variable Names", &D::ViewVariableNames, "0", TPrefStep::Views, StartsOff, OneZero},
    {SectionProduction, "View Object Names", &D::ViewObjectNames, "0", TPrefStep::Views, StartsOff, OneZero},
    {SectionProduction, "View Printer Elements", &D::ViewPrinterElements, "1", TPrefStep::Views, Flag, OneZero},
    {SectionProduction, "View Printer Counters", &D::ViewPrinterCounters, "1", TPrefStep::Views, Flag, OneZero},
    {SectionProduction, "Variable View Mode", &D::VariableViewMode, "0", TPrefStep::Views, Int, Int, false},
    {SectionProduction, "Label View Mode", &D::LabelViewMode, "0", TPrefStep::Views, Int, Int, false},
    {SectionProduction, "Expanded Progress", &D::ExpandedProgress, "0", TPrefStep::Views, Flag, OneZero},
    {SectionProduction, "Advanced Production Dialog", &D::AdvancedProductionDialog, "0", TPrefStep::Views, Flag, OneZero},
    // The desktop's look.
    {SectionDesktop, "Default Zoom", &D::DefaultZoom, "1", TPrefStep::Desktop, Int, None},
    {SectionDesktop, "Background", &D::BackgroundColor, "12632256", TPrefStep::Desktop, Color, None},
    {SectionDesktop, "Media", &D::MediaColor, "8454143", TPrefStep::Desktop, Color, None},
    {SectionDesktop, "Label", &D::LabelColor, "16777215", TPrefStep::Desktop, Color, None},
    {SectionDesktop, "Inactive", &D::InactiveColor, "12632256", TPrefStep::Desktop, Color, None},
    // Folders (checked after reading; see LoadPreferences).
    {SectionDesktop, "Labels directory", &D::LabelsDirectory, "", TPrefStep::Folders, Text, Text},
    {SectionDesktop, "Forms directory", &D::FormsDirectory, "", TPrefStep::Folders, Text, None},
    {SectionDesktop, "Graphics directory", &D::GraphicsDirectory, "", TPrefStep::Folders, Text, Text},
    {SectionDesktop, "Globals directory", &D::GlobalsDirectory, "", TPrefStep::Folders, Text, Text},
    {SectionDesktop, "Database directory", &D::DatabaseDirectory, "", TPrefStep::Folders, Text, Text},
    {SectionDesktop, "Import directory", &D::ImportDirectory, "", TPrefStep::Folders, Text, Text},
    {SectionDesktop, "Export directory", &D::ExportDirectory, "", TPrefStep::Folders, Text, Text},
    // Interface values and logging.
    {SectionDesktop, "Current unit", &D::CurrentUnit, nullptr, TPrefStep::Interface, Int, Int},
    {SectionDesktop, "Save preview", &D::SavePreview, "TRUE", TPrefStep::Interface, TrueFalse, TrueFalse},
    {SectionDesktop, "Preview barcode", &D::PreviewBarcode, "TRUE", TPrefStep::Interface, TrueFalse, TrueFalse},
    {SectionDesktop, "Preview load", &D::PreviewLoad, "TRUE", TPrefStep::Interface, TrueFalse, TrueFalse},
    {SectionDesktop, "Preview load graphics", &D::PreviewLoadGraphics, "TRUE", TPrefStep::Interface, TrueFalse, TrueFalse},
    {SectionDesktop, "Show phantom elements", &D::ShowPhantomElements, "0", TPrefStep::Interface, Flag, Flag},
    {SectionDesktop, "ShowTTFonts", &D::ShowTTFonts, "1", TPrefStep::Interface, Flag, Flag},
    {SectionDesktop, "ShowPrinterFonts", &D::ShowPrinterFonts, "1", TPrefStep::Interface, Flag, Flag},
    {SectionDesktop, "Express Print Settings", &D::ExpressPrintSettings, "2", TPrefStep::Interface, Int, Int},
    {SectionDesktop, "FontConversion", &D::FontConversion, "0", TPrefStep::Interface, Flag, Flag},
    {SectionDesktop, "RunLoggingEnabled", &D::RunLoggingEnabled, "0", TPrefStep::Interface, Flag, None},
    {SectionDesktop, "DriverCommunicationLogging", &D::DriverCommunicationLogging, "0", TPrefStep::Interface, Flag, None},
    // Grid: hidden at every start.
    {SectionGrid, "Visible", &D::GridVisible, "FALSE", TPrefStep::Grid, StartsOff, TrueFalse},
    {SectionGrid, "Snap to grid", &D::SnapToGrid, "FALSE", TPrefStep::Grid, TrueFalse, TrueFalse},
    {SectionGrid, "X offset", &D::GridXOffset, "0", TPrefStep::Grid, GridOffset, GridOffset},
    {SectionGrid, "Y offset", &D::GridYOffset, "0", TPrefStep::Grid, GridOffset, GridOffset},
    {SectionGrid, "X size", &D::GridXSize, "0.1", TPrefStep::Grid, GridSpacing, GridSpacing},
    {SectionGrid, "Y size", &D::GridYSize, "0.1", TPrefStep::Grid, GridSpacing, GridSpacing},
    // Production choices.
    {SectionProduction, "LabelSetupWizard", &D::NewLabelWizardSwitch, "1", TPrefStep::Production, Flag, OneZero},
    {SectionProduction, "Default OSE", &D::DefaultOSE, "1", TPrefStep::Production, Flag, OneZero},
    {SectionProduction, "Print invalid elements", &D::PrintInvalidElements, "1", TPrefStep::Production, Flag, OneZero},
    {SectionProduction, "Standard Checking", &D::StandardChecking, "0", TPrefStep::Production, Flag, OneZero},
    {SectionProduction, "Show Codepages", &D::ShowCodepages, "0", TPrefStep::Production, Flag, OneZero},
    {SectionProduction, "Revision History", &D::RevisionHistory, "0", TPrefStep::Production, Flag, OneZero},
    {SectionProduction, "Revision History Comments", &D::RevisionHistoryComments, "0", TPrefStep::Production, Flag, OneZero},
    {SectionDesktop, "Embed Graphics", &D::EmbedGraphics, "0", TPrefStep::Production, Flag, OneZero},
    {SectionDesktop, "Compress Graphics", &D::CompressGraphics, "0", TPrefStep::Production, StartsOff, Flag},
    {SectionProduction, "PrinterCheckEnabled", &D::PrinterCheckEnabled, "0", TPrefStep::Production, Flag, OneZero},
    // The wizards offered and the dialogs' modes.
    {SectionGuiProfile, "WizardUsage", &D::WizardUsageFlags, "935", TPrefStep::Gui, Int, Int},
    {SectionGuiProfile, "DialogModes", &D::DialogModes, "0", TPrefStep::Gui, Int, Int},
    // Read from the shared folder's event configuration, kept here too.
    {SectionDesktop, "DetailedPrintingControl", &D::DetailedPrintingControl, "0", TPrefStep::WriteOnly, None, Flag},
};

// How each section is opened for reading: the user's or the machine's key,
// and whether the machine's key stands in for values the user's lacks.
// Writing always goes to the user's key.
struct TSectionScope {
    const char* section;
    bool userScope;
    // Off for the user's grid and custom colours, so a value missing there goes straight to its
    // default.
    bool machineFallback;
};
// The first row doubles as the answer for unlisted sections (see ScopeOf), so the desktop section
// has to stay first.
constexpr TSectionScope kSectionScopes[] = {
    {SectionDesktop, true, true},     {SectionGrid, true, false},       {SectionProduction, true, true},
    {SectionSpecial, false, false},   {SectionGuiProfile, true, true},  {SectionCustomColors, true, false},
    {SectionImport, false, true},     {SectionLanguage, true, true},
};

const TSectionScope& ScopeOf(const char* section)
{
    for (const TSectionScope& s : kSectionScopes)
        if (std::strcmp(s.section, section) == 0)
            return s;
    // A section without a row is treated like the desktop section: the user's key, with the
    // machine's key standing in.
    return kSectionScopes[0];
}

// The sections of one pass, opened once each.
class TSections {
public:
    // Opens nothing yet. With forWriting set, the scopes of the table are overridden and each
    // section is opened in the user's key without the fallback.
    explicit TSections(bool forWriting) : forWriting_(forWriting) {}
    TRegProfile& operator[](const char* section)
    {
        // Names are compared by content, not by pointer, so equal section names share one profile.
        for (auto& [name, profile] : open_)
            if (std::strcmp(name, section) == 0)
                return *profile;
        const TSectionScope& scope = ScopeOf(section);
        // For example, SectionSpecial is opened with (false, false) when reading, but any section
        // with (true, false) when writing.
        open_.emplace_back(section, std::make_unique<TRegProfile>(section, forWriting_ || scope.userScope,
                                                                   !forWriting_ && scope.machineFallback));
        // The reference stays valid when further sections are opened: growing the vector moves
        // only the owning pointers, not the profiles. Callers rely on this when they keep a
        // reference while other steps run.
        return *open_.back().second;
    }

private:
    bool forWriting_;
    // The name is kept as a pointer without a copy, so callers must pass texts that outlive this
    // object, as the section constants do. The profiles are released together with it.
    std::vector<std::pair<const char*, std::unique_ptr<TRegProfile>>> open_;
};

// Sets one member from the registry, or from the row's default when the value is missing. The type
// of the member chooses the conversion, and the read form refines it.
void ReadPreference(TDeskTop& d, const TPreference& p, TRegProfile& section)
{
    // In automation mode such a row is passed over here and in WritePreference, so the member
    // keeps the value it has and the user's stored choice is not overwritten.
    if (!p.keptInAutomation && AutomationMode)
        return;
    const char* def = p.defaultValue ? p.defaultValue : "";
    // Only the row for the current unit has no default text; there the locale decides between
    // inches and centimetres.
    const int defInt = p.defaultValue ? int(TextToLong(def)) : LocaleDefaultUnit();
    std::visit(
        [&](auto member) {
            using T = std::remove_cvref_t<decltype(d.*member)>;
            // A reference to the member itself, so the assignments below change the desktop object
            // directly.
            auto& value = d.*member;
            if constexpr (std::is_same_v<T, bool>) {
                // StartsOff ignores what is stored, even though the row's write form still saves
                // the current state.
                if (p.readForm == StartsOff)
                    value = false;
                else if (p.readForm == TrueFalse)
                    value = IsTrueText(section.GetStringValue(p.key, def, kTextSize));
                else
                    value = section.GetInt(p.key, defInt) != 0;
            } else if constexpr (std::is_same_v<T, int32_t>) {
                value = section.GetInt(p.key, defInt);
            } else if constexpr (std::is_same_v<T, std::string>) {
                // The size limits how much text is accepted; rows with the Path form get a little
                // more than the others.
                value = section.GetStringValue(p.key, def, p.readForm == Path ? kPathSize : kTextSize);
            } else if constexpr (std::is_same_v<T, TColor>) {
                value = TColor(TextToColor(section.GetStringValue(p.key, def, kTextSize)));
            } else {
                // The remaining type is the grid's TUnit. A new member type in the table needs a
                // branch of its own before this one.
                double length = TextToDouble(section.GetStringValue(p.key, def, kTextSize));
                // A spacing must be positive, so 0, a negative number or text without a number
                // becomes 0.1. Offsets skip this and may be 0 or negative.
                if (p.readForm == GridSpacing) {
                    length = float(length);
                    if (length < 0.00001)
                        length = float(0.1);
                }
                // Only the number is stored, so it gets the unit chosen now. CurrentUnit must
                // therefore have been read already, which is why the Interface step runs before
                // the Grid step.
                SetGridUnit(value, d.CurrentUnit, length);
            }
        },
        p.member);
}

// The counterpart of ReadPreference: each form written here must be one that the row's read form
// understands.
void WritePreference(const TDeskTop& d, const TPreference& p, TRegProfile& section)
{
    if (!p.keptInAutomation && AutomationMode)
        return;
    std::visit(
        [&](auto member) {
            using T = std::remove_cvref_t<decltype(d.*member)>;
            const auto& value = d.*member;
            if constexpr (std::is_same_v<T, bool>) {
                // The same bool can be stored as "TRUE"/"FALSE", as the text "1"/"0" or as an
                // integer, depending on the row's write form.
                if (p.writeForm == TrueFalse)
                    section.WriteString(p.key, TrueFalseText(value));
                else if (p.writeForm == OneZero)
                    section.WriteString(p.key, OneZeroText(value));
                else
                    section.WriteInt(p.key, value);
            } else if constexpr (std::is_same_v<T, int32_t>) {
                section.WriteInt(p.key, value);
            } else if constexpr (std::is_same_v<T, std::string>) {
                section.WriteString(p.key, value.c_str());
            } else if constexpr (std::is_same_v<T, TColor>) {
                // Written as the unsigned decimal number that TextToColor takes apart again.
                section.WriteString(p.key, std::to_string(COLORREF(value)).c_str());
            } else {
                // Stores the number with three decimals and without its unit, for example "0.100";
                // the unit has its own row.
                section.WriteString(p.key, FormatFixed3(value.Value).c_str());
            }
        },
        p.member);
}

// Reads the preferences of one step of the start-up.
void ReadStep(TDeskTop& d, TPrefStep step, TSections& sections)
{
    // Goes through the whole table each time, so the rows of one step need not stand together, and
    // their order in the table is the order of reading.
    for (const TPreference& p : kPreferences)
        if (p.step == step && p.readForm != None)
            ReadPreference(d, p, sections[p.section]);
}


} // namespace

// ---------------------------------------------------------------- object
TDeskTop::TDeskTop()
{
    for (int i = 0; i < MaxLanguages; ++i)
        LanguageIds[i] = 0;
    // The same values as the table's defaults, so the grid is usable before any preference has
    // been read. CurrentUnit already holds its initial value here because members are initialised
    // before the constructor's body.
    SetGridUnit(GridXOffset, CurrentUnit, 0.0);
    SetGridUnit(GridYOffset, CurrentUnit, 0.0);
    SetGridUnit(GridXSize, CurrentUnit, 0.1);
    SetGridUnit(GridYSize, CurrentUnit, 0.1);
}

TDeskTop::~TDeskTop()
{
    // The object owns the default-settings blocks handed to SetDefaultsBlock as well as the
    // clipboard data, and frees whatever is left.
    for (HGLOBAL& block : DefaultsBlocks) {
        if (block)
            GlobalFree(block);
        block = nullptr;
    }
    if (InternalClipboardData)
        GlobalFree(InternalClipboardData);
    InternalClipboardData = nullptr;
}

// The block stays owned by this object: callers must not free it, and the handle becomes invalid
// when another block is set for the same kind. Null means an unknown kind or no block set.
HGLOBAL TDeskTop::GetDefaultsBlock(TDefaultsKind kind) const
{
    if (kind < 0 || kind >= DefaultsKindCount)
        return nullptr;
    return DefaultsBlocks[kind];
}

// Takes ownership of the block in every case, so a caller such as ReadDefaultSettingsFiles never
// frees it afterwards. A null block empties the slot.
void TDeskTop::SetDefaultsBlock(TDefaultsKind kind, HGLOBAL block)
{
    if (kind < 0 || kind >= DefaultsKindCount) {
        // An unknown kind has no slot to keep the block in, so it is freed here; otherwise it
        // would leak.
        if (block)
            GlobalFree(block);
        return;
    }
    // Setting the handle that is already in place must not free it, or the slot would hold a dead
    // handle.
    if (DefaultsBlocks[kind] && DefaultsBlocks[kind] != block)
        GlobalFree(DefaultsBlocks[kind]);
    DefaultsBlocks[kind] = block;
}

// Looks up the Alt key and leaves the decision to the overload that takes its state.
bool TDeskTop::IsSnapToGridActive() const
{
    return IsSnapToGridActive(AltKeyDown());
}

// The table is a constant with static lifetime, so the span may be kept for as long as the process
// runs.
std::span<const TPreference> PreferenceTable()
{
    return kPreferences;
}

// ---------------------------------------------------------------- reading
void TDeskTop::ReadPreferences(void (*formatsDefReader)(const std::string& sharedFolder, bool startedByOle))
{
    // One reading pass for the whole start-up. LoadPreferences and ReadGuiProfile open sections of
    // their own.
    TSections sections(false);

    // The shared folder: definition files, help, check digits, barcode engine.
    ReadStep(*this, TPrefStep::Shared, sections);
    // Without a configured shared folder, "system" below the current folder is used. It is settled
    // here because all that follows looks for its files there. When the current folder is unknown
    // too, the value stays empty.
    if (SystemDirectory.empty()) {
        std::string current = CurrentFolder();
        if (!current.empty())
            SystemDirectory = current + "\\system";
    }

    RunLog(".LoadPreferences\r\n");
    // Needs SystemDirectory for the event configuration. It throws when the labels folder fails
    // its check, and then nothing below runs.
    LoadPreferences();
    RunLog(".LoadPreferences OK\r\n");

    ReadStep(*this, TPrefStep::Align, sections);

    RunLog(".Pictures\r\n");
    ReadPicturesDef(SystemDirectory);
    TRegProfile& customColors = sections[SectionCustomColors];
    for (int i = 0; i < CustomColorCount; ++i) {
        // Key names count from 1, so slot 0 is "Color1".
        std::string name = "Color" + std::to_string(i + 1);
        std::string text = customColors.GetStringValue(name.c_str(), "xxxx", kTextSize);
        // "xxxx" is the default handed to the profile and marks a colour that was never stored;
        // such a slot becomes 0, which is black.
        CustomColors[i] = text == "xxxx" ? TColor(COLORREF(0)) : TColor(TextToColor(text));
    }
    RunLog(".Pictures OK\r\n");

    ReadStep(*this, TPrefStep::Special, sections);
    RunLog(".CP OK\r\n");

    ReadStep(*this, TPrefStep::Views, sections);

    RunLog(".Filters\r\n");
    TRegProfile& import = sections[SectionImport];
    int count = import.GetInt("nFilters", 0);
    // A stored count is held to the range 0 to MaxImportFilters, so a damaged number cannot make
    // the loop run away.
    if (count < 0)
        count = 0;
    if (count > MaxImportFilters)
        count = MaxImportFilters;
    // Cleared first, so a second reading does not append to the old list. A missing filter key
    // still adds an empty text, which keeps the list's length equal to ImportFilterCount.
    ImportFilters.clear();
    for (int i = 1; i <= count; ++i) {
        std::string name = "Filter" + std::to_string(i);
        ImportFilters.push_back(import.GetStringValue(name.c_str(), "", kTextSize));
    }
    ImportFilterCount = count;

    RunLog(".Formats.def\r\n");
    // The reader is passed in by the caller and may be null; the step is then left out.
    if (formatsDefReader)
        formatsDefReader(SystemDirectory, StartedByOle);
    RunLog(".Formats.def OK\r\n");
    RunLog(".euro.def\r\n");
    ReadEuroDef(SystemDirectory);
    RunLog(".euro.def OK\r\n");
    // Puts the blocks it reads into this object through SetDefaultsBlock, which frees earlier
    // blocks of the same kind.
    ReadDefaultSettingsFiles(SystemDirectory, *this);

    // Has to be set before the store at the end, because StorePreferences returns at once while it
    // is false. That store also puts defaults of missing values into the user's key.
    Loaded = true;
    RunLog(".GUI\r\n");
    // Runs after the Production step on purpose: it replaces the wizard switch read there.
    ReadGuiProfile();

    // Saved with the rest of the start-up's registry changes: the hive file
    // is written when the start-up ends, or when these sections close.
    StorePreferences(false);
    RunLog(".Save OK\r\n");
}

void TDeskTop::LoadPreferences()
{
    TSections sections(false);
    ReadStep(*this, TPrefStep::Desktop, sections);

    // Folders; a labels folder that cannot be checked ends the start-up.
    RunLog("LoadPreferences Begin...\r\n");
    ReadStep(*this, TPrefStep::Folders, sections);
    RunLog(".CheckFolder...\r\n");
    // The exception is passed on after the message, so a first start-up ends with Loaded still
    // false and later saves write nothing.
    try {
        CheckFolder(LabelsDirectory);
    } catch (...) {
        MessageBox(nullptr, kLabelsFolderError, "Error", MB_OK);
        throw;
    }
    RunLog(".DONE\r\n");
    // This check and the later ones stand outside the try block: an exception from them goes to
    // the caller without the message box.
    CheckFolder(FormsDirectory);
    // The working folders start out as copies of the labels folder, taken only once it has passed
    // its check.
    CommandLabelsDirectory = LabelsDirectory;
    PrintLabelsDirectory = LabelsDirectory;
    CheckFolder(GraphicsDirectory);
    CurrentGraphicsDirectory = GraphicsDirectory;
    RunLog(".Db\r\n");
    // The text paired with each folder names the stage that comes next, as it is logged after the
    // check: ".Import" follows the database folder.
    for (auto [folder, trace] : {std::pair{&TDeskTop::DatabaseDirectory, ".Import\r\n"},
                                 std::pair{&TDeskTop::ImportDirectory, ".Export\r\n"},
                                 std::pair{&TDeskTop::ExportDirectory, ".CheckFolders DONE\r\n"}}) {
        // These three default to the labels folder.
        if ((this->*folder).empty())
            this->*folder = LabelsDirectory;
        // An empty folder has been filled from LabelsDirectory by now, so this loop must stay
        // behind the labels check. The filled value is also stored, so it no longer follows a
        // later change of the labels folder.
        CheckFolder(this->*folder);
        RunLog(trace);
    }

    // Interface values and logging.
    ReadStep(*this, TPrefStep::Interface, sections);
    TRegProfile& desktop = sections[SectionDesktop];
    // A log file name set earlier wins; the configured folder is used only while there is none.
    if (RunLoggingEnabled && RunLogFileName.empty()) {
        std::string folder = desktop.GetStringValue("RunLoggingDirectory", "", kPathSize);
        RunLogFileName = folder + "\\" + RunLogDefaultName;
    }
    std::string driverLog = desktop.GetStringValue("DriverCommunicationLog", "", kPathSize);
    // The existing driver log name stays in place unless logging is on and a path is configured.
    if (DriverCommunicationLogging && !driverLog.empty())
        DriverLogFileName = driverLog;

    // Must follow the Interface step, which reads the unit that the grid's numbers are given.
    ReadStep(*this, TPrefStep::Grid, sections);

    ReadStep(*this, TPrefStep::Production, sections);
    // Done after the step because reading the row would otherwise switch the check on again.
    if (AutomationMode)
        PrinterCheckEnabled = false;

    // Event configuration of the shared folder.
    std::string config = JoinPath(SystemDirectory, EventConfigFileName);
    RunLog(".VRXConfig\r\n");
    // Without a readable configuration both switches are cleared, so values from an earlier
    // reading do not linger.
    if (!FileReadable(config)) {
        EventLogEnabled = false;
        DetailedPrintingControl = false;
    } else {
        TLumoProfile log("Log", config.c_str());
        TLumoProfile events("Other", config.c_str());
        int on = log.GetInt("MSAccessMode", 0);
        // Any one of three switches turns event logging on; the next is asked only while the ones
        // before are 0. With MSAccessMode 0, TextMode 0 and SendToServer 1 the log is enabled.
        if (on == 0)
            on = log.GetInt("TextMode", 0);
        if (on == 0)
            on = events.GetInt("SendToServer", 0);
        EventLogEnabled = on != 0;
        // Independent of the three logging switches. The preference table then only writes this
        // value and does not read it.
        DetailedPrintingControl = events.GetInt("DetailedPrintingControl", 0) != 0;
    }
    RunLog(".VRXConfig DONE\r\n");
}

void TDeskTop::ReadGuiProfile()
{
    TSections sections(false);
    ReadStep(*this, TPrefStep::Gui, sections);
    // The flag in WizardUsageFlags overrides the separate "LabelSetupWizard" value, so this must
    // run after LoadPreferences.
    NewLabelWizardSwitch = (WizardUsageFlags & WizardNewLabel) != 0;
}

void TDeskTop::ReadLanguageTable()
{
    TRegProfile language(SectionLanguage, true, true);
    // With nothing stored the count is 1, and the defaults below make that single entry "ENGLISH"
    // with module "RESENG.DLL" and identifier 1.
    int count = language.GetInt("Number of languages", 1);
    if (count < 0)
        count = 0;
    if (count > MaxLanguages)
        count = MaxLanguages;
    LanguageCount = count;
    // Covers the whole arrays, not just the listed languages, so entries from an earlier and
    // longer list are emptied.
    for (int i = 0; i < MaxLanguages; ++i) {
        if (i < count) {
            std::string n = std::to_string(i + 1);
            LanguageNames[i] = language.GetStringValue(("Language" + n).c_str(), "ENGLISH", kTextSize);
            LanguageModules[i] = language.GetStringValue(("Module" + n).c_str(), "RESENG.DLL", kTextSize);
            LanguageIds[i] = language.GetInt(("ID" + n).c_str(), i + 1);
        } else {
            LanguageNames[i].clear();
            LanguageModules[i].clear();
            LanguageIds[i] = 0;
        }
    }
    CurrentModule = language.GetStringValue("Current Module", "RESENG.DLL", kTextSize);
    // Only a starting value; the entry that belongs to CurrentModule is looked up when
    // StorePreferences runs with the language.
    CurrentLanguage = 1;
}

// ---------------------------------------------------------------- writing
void TDeskTop::SavePreferences(bool withLanguage)
{
    // StorePreferences makes the same test; repeating it here avoids a needless flush as well.
    if (!Loaded)
        return;
    StorePreferences(withLanguage);
    // Forces the changes to disk now. ReadPreferences calls StorePreferences directly and so
    // leaves this out.
    RegFlushKey(HKEY_CURRENT_USER);
}

void TDeskTop::StorePreferences(bool withLanguage)
{
    // Before the first complete reading the members hold initial values, and writing them would
    // replace the user's stored preferences.
    if (!Loaded)
        return;
    TSections sections(true);
    for (const TPreference& p : kPreferences)
        if (p.writeForm != None)
            WritePreference(*this, p, sections[p.section]);

    if (withLanguage) {
        TRegProfile& language = sections[SectionLanguage];
        language.WriteString("Current Module", CurrentModule.c_str());
        // The current language is the first list entry of the current
        // module; the first language when the module is not listed.
        CurrentLanguage = 1;
        // The count is limited again because the member may have changed since it was read; the
        // loop must stay inside the arrays.
        int count = LanguageCount < 0 ? 0 : (LanguageCount > MaxLanguages ? MaxLanguages : LanguageCount);
        for (int i = 0; i < count; ++i) {
            // Module names are file names, so letter case is ignored. A match in the second entry
            // gives CurrentLanguage 2, as languages count from 1.
            if (CompareNoCase(LanguageModules[i], CurrentModule) == 0) {
                CurrentLanguage = i + 1;
                break;
            }
        }
        // CurrentLanguage is at least 1 here, so the index is valid even when the list is empty;
        // slot 0 then supplies the identifier.
        language.WriteString("Current ID", std::to_string(LanguageIds[CurrentLanguage - 1]).c_str());
    }

    TRegProfile& customColors = sections[SectionCustomColors];
    for (int i = 0; i < CustomColorCount; ++i) {
        // Must build the same names as the reading in ReadPreferences: slot 0 is "Color1".
        std::string name = "Color" + std::to_string(i + 1);
        customColors.WriteString(name.c_str(), std::to_string(COLORREF(CustomColors[i])).c_str());
    }
}

// ---------------------------------------------------------------- machine rights
bool HasMachineWriteAccess(const char* objectName)
{
    // The name is a root word, optionally followed by a backslash and a key path. Besides MACHINE
    // it may start with CURRENT_USER or CLASSES_ROOT, in any letter case; any other root gives
    // false.
    if (!objectName)
        return false;
    std::string name(objectName);
    size_t slash = name.find('\\');
    // "MACHINE\SOFTWARE" splits into "MACHINE" and "SOFTWARE". Without a backslash substr takes
    // the whole name as the root, and the rest stays empty.
    std::string root = name.substr(0, slash);
    std::string rest = slash == std::string::npos ? std::string() : name.substr(slash + 1);
    HKEY hive = nullptr;
    if (CompareNoCase(root, "MACHINE") == 0)
        hive = HKEY_LOCAL_MACHINE;
    else if (CompareNoCase(root, "CURRENT_USER") == 0)
        hive = HKEY_CURRENT_USER;
    else if (CompareNoCase(root, "CLASSES_ROOT") == 0)
        hive = HKEY_CLASSES_ROOT;
    else
        return false;
    HKEY key = nullptr;
    // The right is tested by opening the key for writing; nothing is created or changed. A key
    // that does not exist therefore also gives false, and an empty rest tests the root itself.
    if (RegOpenKeyEx(hive, rest.empty() ? nullptr : rest.c_str(), 0, KEY_WRITE, &key) != ERROR_SUCCESS)
        return false;
    // The key was opened only for the test, so it is closed before the answer is given.
    RegCloseKey(key);
    return true;
}

// Supplies the default of the "Current unit" preference. In the Windows regional settings iMeasure
// is 1 for the U.S. system and 0 for metric; anything but 1 gives centimetres.
int32_t LocaleDefaultUnit()
{
    TRegistryKey intl(HKEY_CURRENT_USER, "Control Panel\\International", KEY_READ);
    if (!intl.IsOpen())
        return TUnit::Centimetres;
    std::string text;
    // The value is normally text and is tried as such first; a numeric value is accepted as well.
    if (intl.GetString("iMeasure", text))
        return TextToLong(text) == 1 ? TUnit::Inches : TUnit::Centimetres;
    DWORD value = 0;
    if (intl.GetDword("iMeasure", value))
        return value == 1 ? TUnit::Inches : TUnit::Centimetres;
    return TUnit::Centimetres;
}
