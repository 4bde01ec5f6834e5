/*
 * Keeps the designer's preferences in the DeskTop object and moves them between it and the
 * registry's profile sections. ReadPreferences finds the shared folder first, has LoadPreferences
 * read folders, units, grid and production choices, then reads the special settings and the
 * definition files, sets Loaded and stores the result. SavePreferences and StorePreferences do
 * nothing until Loaded is set, so values that were not read yet cannot replace stored ones. Two
 * free functions at the end test write access to a registry key and find the default measuring
 * unit.
 */
#include "designer/shell/services/TDeskTop.h"

#include "designer/shell/services/StartupGlobals.h"

#include "designer/shell/services/DocumentFolders.h"
#include "designer/shell/services/ProgramFlags.h"
#include "designer/shell/services/RunLog.h"
#include "designer/shell/services/TLumoProfile.h"
#include "designer/shell/services/TRegProfile.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/folders/Folders.h"
#include "platform/win/registry/Registry.h"
#include "platform/win/shell/MessageBox.h"

#include <QGuiApplication>

#include <charconv>
#include <cmath>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

TDeskTop DeskTop;

namespace {

// Longest text of most values (255 characters), and of the paths marked so.
constexpr int kTextSize = 256;
constexpr int kPathSize = 260;

const char* const kLabelsFolderError =
    "Required system component is not accessible. Check the permissions for \"Ostrel Shared\" folder with "
    "shared components or reinstall the application.";

// Accepts exactly the four letters in either case, so "True" is on, while "1", "YES" and "TRUE "
// with a trailing space read as off.
bool IsTrueText(const std::string& text)
{
    if (text.size() != 4)
        return false;
    const char* t = "TRUE";
    for (size_t i = 0; i < 4; ++i) {
        char c = text[i];
        // Folded by hand for a to z, so the process's locale has no say in the comparison.
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        if (c != t[i])
            return false;
    }
    return true;
}

const char* TrueFalse(bool on)
{
    return on ? "TRUE" : "FALSE";
}

const char* OneZero(bool on)
{
    return on ? "1" : "0";
}

bool IsSpace(char c)
{
    // The range from tab to carriage return also takes in line feed, vertical tab and form feed,
    // the same set isspace accepts in the C locale.
    return c == ' ' || (c >= '\t' && c <= '\r');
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
    if (p < text.size() && (text[p] == '-' || text[p] == '+'))
        negative = text[p++] == '-';
    long long value = 0;
    for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p) {
        value = value * 10 + (text[p] - '0');
        // Held after each digit, so the next multiplication cannot overflow however long the text
        // is: "99999999999" stays at 4294967295, and with a minus sign it becomes -4294967295.
        if (value > 0xFFFFFFFFLL)
            value = 0xFFFFFFFFLL;
    }
    return negative ? -value : value;
}

COLORREF TextToColor(const std::string& text)
{
    // A negative number wraps into the unsigned range instead of being refused: "-1" becomes
    // 0xFFFFFFFF.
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
    // from_chars skips no white space and takes no plus sign, so both are consumed beforehand. It
    // does take a minus sign, and without the test that follows "--5" would read as 5.
    if (p < text.size() && (text[p] == '-' || text[p] == '+'))
        negative = text[p++] == '-';
    if (p < text.size() && text[p] == '-') // no second sign
        return 0.0;
    double value = 0.0;
    auto r = std::from_chars(text.data() + p, text.data() + text.size(), value, std::chars_format::general);
    // from_chars also reads "inf" and "nan", which the finite test turns into 0. Text after the
    // number is ignored: "0.5mm" gives 0.5, and "0,5" stops at the comma and gives 0.
    if (r.ec != std::errc() || !std::isfinite(value))
        return 0.0;
    return negative ? -value : value;
}

// "%.3f" with "." as the decimal point.
std::string FormatFixed3(double value)
{
    char buffer[64];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
    // A huge value such as 1e100 needs more digits in fixed form than the buffer holds; to_chars
    // then reports an error and the text falls back to zero.
    if (r.ec != std::errc())
        return "0.000";
    return std::string(buffer, r.ptr);
}

// The process's current folder, empty when it is not known.
std::string CurrentFolder()
{
    std::error_code ec;
    // The overload with an error code does not throw when the folder has been removed or cannot be
    // read, so the caller can simply test for an empty text.
    std::filesystem::path p = std::filesystem::current_path(ec);
    return ec ? std::string() : p.string();
}

// Joins a Windows-style folder and a name with one backslash.
std::string JoinPath(const std::string& folder, const char* name)
{
    // An empty folder gives the bare name, not a path starting at the root; a folder that already
    // ends in either kind of slash gets no second one.
    if (folder.empty() || folder.back() == '\\' || folder.back() == '/')
        return folder + name;
    return folder + "\\" + name;
}

// The value is taken as a number already in unitType; nothing is converted, so a caller that
// changes the unit must convert the value itself.
void SetGridUnit(TUnit& unit, int32_t unitType, double value)
{
    unit.UnitType = unitType;
    unit.Value = value;
    unit.Resolution = TDeskTop::GridResolution;
}

bool AltKeyDown()
{
    // Only a GUI application knows the keyboard.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
}

bool FileReadable(const std::string& path)
{
    // Opening the file tests more than its presence: a file that exists but may not be read counts
    // as unreadable. The stream closes itself on return.
    std::ifstream in(ToNativePath(path), std::ios::binary);
    return bool(in);
}

} // namespace

// ---------------------------------------------------------------- object
TDeskTop::TDeskTop()
{
    for (int i = 0; i < MaxLanguages; ++i)
        LanguageIds[i] = 0;
    // Gives the grid usable values before any preferences are read: no offset and a spacing of
    // 0.1, the same numbers LoadPreferences falls back to.
    SetGridUnit(GridXOffset, CurrentUnit, 0.0);
    SetGridUnit(GridYOffset, CurrentUnit, 0.0);
    SetGridUnit(GridXSize, CurrentUnit, 0.1);
    SetGridUnit(GridYSize, CurrentUnit, 0.1);
}

TDeskTop::~TDeskTop()
{
    // The object owns these blocks, including those handed in through SetDefaultsBlock, so nobody
    // else may free them.
    for (HGLOBAL& block : DefaultsBlocks) {
        if (block)
            GlobalFree(block);
        block = nullptr;
    }
    if (InternalClipboardData)
        GlobalFree(InternalClipboardData);
    InternalClipboardData = nullptr;
}

// The block stays the object's property. The caller must not free it, and the handle goes dead
// once SetDefaultsBlock puts another block in its place.
HGLOBAL TDeskTop::GetDefaultsBlock(TDefaultsKind kind) const
{
    if (kind < 0 || kind >= DefaultsKindCount)
        return nullptr;
    return DefaultsBlocks[kind];
}

// Takes ownership of the block in every case: one given for an unknown kind is freed at once, so
// the caller must not use it afterwards. Null empties the slot.
void TDeskTop::SetDefaultsBlock(TDefaultsKind kind, HGLOBAL block)
{
    if (kind < 0 || kind >= DefaultsKindCount) {
        if (block)
            GlobalFree(block);
        return;
    }
    // Setting the block that is already stored must not free it, or the slot would keep a dead
    // handle.
    if (DefaultsBlocks[kind] && DefaultsBlocks[kind] != block)
        GlobalFree(DefaultsBlocks[kind]);
    DefaultsBlocks[kind] = block;
}

bool TDeskTop::IsSnapToGridActive() const
{
    return IsSnapToGridActive(AltKeyDown());
}

// ---------------------------------------------------------------- reading
void TDeskTop::ReadPreferences()
{
    TRegProfile desktop(SectionDesktop, true, true);
    TRegProfile customColors(SectionCustomColors, true, false);
    TRegProfile special(SectionSpecial, false, false);
    TRegProfile production(SectionProduction, true, true);
    TRegProfile import(SectionImport, false, true);

    // The shared folder: definition files, help, check digits, barcode engine.
    SystemDirectory = desktop.GetStringValue("System directory", "", kTextSize);
    // With no configured folder, a "system" folder below the current one is used; the path stays
    // empty when the current folder is unknown. This must be settled before LoadPreferences and
    // the definition files, which build their paths on it.
    if (SystemDirectory.empty()) {
        std::string current = CurrentFolder();
        if (!current.empty())
            SystemDirectory = current + "\\system";
    }
    TemplatesDirectory = desktop.GetStringValue("TemplatesDirectory", "", kTextSize);

    RunLog(".LoadPreferences\r\n");
    // An exception from the folder checks passes through here before Loaded is set below, so
    // nothing is stored in that call.
    LoadPreferences();
    RunLog(".LoadPreferences OK\r\n");

    AlignDirection = desktop.GetInt("AlignDirection", 0);
    AdditionalTextDelimiters = desktop.GetStringValue("Additional Text delimiters", "", kTextSize);

    RunLog(".Pictures\r\n");
    ReadPicturesDef(SystemDirectory);
    for (int i = 0; i < CustomColorCount; ++i) {
        std::string name = "Color" + std::to_string(i + 1);
        // The text "xxxx" stands for a missing entry, which becomes black. Entries count from 1
        // and the array from 0, so "Color1" fills CustomColors[0].
        std::string text = customColors.GetStringValue(name.c_str(), "xxxx", kTextSize);
        CustomColors[i] = text == "xxxx" ? TColor(COLORREF(0)) : TColor(TextToColor(text));
    }
    RunLog(".Pictures OK\r\n");

    // The settings of this section are read here and not written back by StorePreferences, so a
    // change made in memory does not reach the registry that way.
    CheckPrinterForms = special.GetInt("CheckPrinterForms", 0) != 0;
    SplitJob = special.GetInt("SplitJob", 0) != 0;
    SplitCount = special.GetInt("SplitCount", 1);
    MergeDevMode = special.GetInt("MergeDevMode", 1) != 0;
    EnableCopies = special.GetInt("EnableCopies", 0) != 0;
    NoDDEWarning = special.GetInt("NoDDEWarning", 0) != 0;
    RTFBackgroundNotTransparent = special.GetInt("RTFBackgroundNotTransparent", 0) != 0;
    PrinterSecurityCheckDisabled = special.GetInt("PrinterSecurityCheckDisabled", 0) != 0;
    EnableLBTFiles = special.GetInt("EnableLBTFiles", 0) != 0;
    DisablePrinterDevModeCheck = special.GetInt("DisablePrinterDevModeCheck", 0) != 0;
    IndianArabicDigits = special.GetInt("IndianArabicDigits", 0) != 0;
    DoNotUpdateConcatenateVariableLength = special.GetInt("DoNotUpdateConcatenateVariableLength", 0) != 0;
    CreateLineMarker = special.GetInt("CreateLineMarker", 0) != 0;
    LineThickness = special.GetInt("LineThickness", 300);
    LineXOffset = special.GetInt("LineXOffset", 1200);
    ReloadPrintInvalidElementsOption = special.GetInt("ReloadPrintInvalidElementsOption", 0) != 0;
    EnableQuietZonesByDefault = special.GetInt("EnableQuietZonesByDefault", 1) != 0;
    VariableLabelSizingEnabled = special.GetInt("VariableLabelSizingEnabled", 0) != 0;
    PrintTimesFileLog = special.GetStringValue("PrintTimesFileLog", "", kPathSize);
    UseFormOnLabelCreate = special.GetStringValue("UseFormOnLabelCreate", "", kPathSize);
    GraphicsCutFolder = special.GetStringValue("GraphicsCutFolder", "", kPathSize);
    DisableHandlingOfRotated = special.GetInt("DisableHandlingOfRotated", 0) != 0;
    DevModeDriverVersionCompatibiltyMerge = special.GetInt("DevModeDriverVersionCompatibiltyMerge", 0) != 0;
    Version135 = special.GetInt("135Version", 0) != 0;
    RunLog(".CP OK\r\n");

    // View switches: the name and lock views always start off.
    ViewParagraphs = false;
    ViewLocked = false;
    ViewVariableNames = false;
    ViewObjectNames = false;
    ViewPrinterElements = production.GetInt("View Printer Elements", 1) != 0;
    ViewPrinterCounters = production.GetInt("View Printer Counters", 1) != 0;
    // Automation runs leave both view modes as they are, and StorePreferences skips them too, so
    // such a run does not replace the user's choice.
    if (!AutomationMode) {
        VariableViewMode = production.GetInt("Variable View Mode", 0);
        LabelViewMode = production.GetInt("Label View Mode", 0);
    }
    ExpandedProgress = production.GetInt("Expanded Progress", 0) != 0;
    AdvancedProductionDialog = production.GetInt("Advanced Production Dialog", 0) != 0;

    RunLog(".Filters\r\n");
    int count = import.GetInt("nFilters", 0);
    // The stored count drives the loop below, so it is held between 0 and MaxImportFilters: -3
    // reads no filter, and a number that is too large reads just the first MaxImportFilters
    // entries.
    if (count < 0)
        count = 0;
    if (count > MaxImportFilters)
        count = MaxImportFilters;
    ImportFilters.clear();
    for (int i = 1; i <= count; ++i) {
        std::string name = "Filter" + std::to_string(i);
        ImportFilters.push_back(import.GetStringValue(name.c_str(), "", kTextSize));
    }
    // Set from the limited count, so it equals the number of entries in ImportFilters.
    ImportFilterCount = count;

    RunLog(".Formats.def\r\n");
    ReadFormatsDef(SystemDirectory, StartedByOle);
    RunLog(".Formats.def OK\r\n");
    RunLog(".euro.def\r\n");
    ReadEuroDef(SystemDirectory);
    RunLog(".euro.def OK\r\n");
    ReadDefaultSettingsFiles(SystemDirectory, *this);

    // Must come before StorePreferences below, which returns at once while Loaded is false.
    Loaded = true;
    RunLog(".GUI\r\n");
    ReadGuiProfile();

    // Saved with the rest of the start-up's registry changes: the hive file
    // is written when the start-up ends, or when these sections close.
    StorePreferences(false);
    RunLog(".Save OK\r\n");
}

// Uses SystemDirectory for the event configuration at its end, so that folder must be known before
// the call. It neither sets Loaded nor writes anything back through StorePreferences.
void TDeskTop::LoadPreferences()
{
    TRegProfile desktop(SectionDesktop, true, true);
    TRegProfile grid(SectionGrid, true, false);
    TRegProfile production(SectionProduction, true, true);

    DefaultZoom = desktop.GetInt("Default Zoom", 1);
    // Colours are stored as decimal COLORREF numbers with red in the lowest byte: 12632256 is
    // 0xC0C0C0, a light grey, and 8454143 is 0x80FFFF, a pale yellow.
    BackgroundColor = TextToColor(desktop.GetStringValue("Background", "12632256", kTextSize));
    MediaColor = TextToColor(desktop.GetStringValue("Media", "8454143", kTextSize));
    LabelColor = TextToColor(desktop.GetStringValue("Label", "16777215", kTextSize));
    InactiveColor = TextToColor(desktop.GetStringValue("Inactive", "12632256", kTextSize));

    // Folders; a labels folder that cannot be checked ends the start-up.
    RunLog("LoadPreferences Begin...\r\n");
    RunLog(".CheckFolder...\r\n");
    LabelsDirectory = desktop.GetStringValue("Labels directory", "", kTextSize);
    // Whatever the check throws is reported to the user and then passed on unchanged, so the
    // caller still sees the original exception.
    try {
        CheckFolder(LabelsDirectory);
    } catch (...) {
        MessageBox(nullptr, kLabelsFolderError, "Error", MB_OK);
        throw;
    }
    RunLog(".DONE\r\n");
    FormsDirectory = desktop.GetStringValue("Forms directory", "", kTextSize);
    // An exception from this check or from the folder checks below also leaves the method, but
    // without a message box.
    CheckFolder(FormsDirectory);
    CommandLabelsDirectory = LabelsDirectory;
    PrintLabelsDirectory = LabelsDirectory;
    GraphicsDirectory = desktop.GetStringValue("Graphics directory", "", kTextSize);
    CheckFolder(GraphicsDirectory);
    CurrentGraphicsDirectory = GraphicsDirectory;
    GlobalsDirectory = desktop.GetStringValue("Globals directory", "", kTextSize);
    RunLog(".Db\r\n");
    DatabaseDirectory = desktop.GetStringValue("Database directory", "", kTextSize);
    // The database, import and export folders fall back to the labels folder. StorePreferences
    // writes the folder found here, so the fallback then becomes the stored value.
    if (DatabaseDirectory.empty())
        DatabaseDirectory = LabelsDirectory;
    CheckFolder(DatabaseDirectory);
    RunLog(".Import\r\n");
    ImportDirectory = desktop.GetStringValue("Import directory", "", kTextSize);
    if (ImportDirectory.empty())
        ImportDirectory = LabelsDirectory;
    CheckFolder(ImportDirectory);
    RunLog(".Export\r\n");
    ExportDirectory = desktop.GetStringValue("Export directory", "", kTextSize);
    if (ExportDirectory.empty())
        ExportDirectory = LabelsDirectory;
    CheckFolder(ExportDirectory);
    RunLog(".CheckFolders DONE\r\n");

    // Interface values and logging.
    CurrentUnit = desktop.GetInt("Current unit", LocaleDefaultUnit());
    SavePreview = IsTrueText(desktop.GetStringValue("Save preview", "TRUE", kTextSize));
    PreviewBarcode = IsTrueText(desktop.GetStringValue("Preview barcode", "TRUE", kTextSize));
    PreviewLoad = IsTrueText(desktop.GetStringValue("Preview load", "TRUE", kTextSize));
    PreviewLoadGraphics = IsTrueText(desktop.GetStringValue("Preview load graphics", "TRUE", kTextSize));
    ShowPhantomElements = desktop.GetInt("Show phantom elements", 0) != 0;
    ShowTTFonts = desktop.GetInt("ShowTTFonts", 1) != 0;
    ShowPrinterFonts = desktop.GetInt("ShowPrinterFonts", 1) != 0;
    ExpressPrintSettings = desktop.GetInt("Express Print Settings", 2);
    FontConversion = desktop.GetInt("FontConversion", 0) != 0;
    RunLoggingEnabled = desktop.GetInt("RunLoggingEnabled", 0) != 0;
    // A file name set earlier wins over the configured folder.
    if (RunLoggingEnabled && RunLogFileName.empty()) {
        std::string folder = desktop.GetStringValue("RunLoggingDirectory", "", kPathSize);
        RunLogFileName = folder + "\\" + RunLogDefaultName;
    }
    DriverCommunicationLogging = desktop.GetInt("DriverCommunicationLogging", 0) != 0;
    std::string driverLog = desktop.GetStringValue("DriverCommunicationLog", "", kPathSize);
    // Without a configured path the log keeps the file name it already has.
    if (DriverCommunicationLogging && !driverLog.empty())
        DriverLogFileName = driverLog;

    // Grid: hidden at start; a spacing too small to draw becomes 0.1.
    GridVisible = false;
    SnapToGrid = IsTrueText(grid.GetStringValue("Snap to grid", "FALSE", kTextSize));
    double xOffset = TextToDouble(grid.GetStringValue("X offset", "0", kTextSize));
    double yOffset = TextToDouble(grid.GetStringValue("Y offset", "0", kTextSize));
    float xSize = float(TextToDouble(grid.GetStringValue("X size", "0.1", kTextSize)));
    float ySize = float(TextToDouble(grid.GetStringValue("Y size", "0.1", kTextSize)));
    // This also catches negative sizes and texts without a number, which TextToDouble reads as 0:
    // "abc" and "-2" both become 0.1. Offsets get no such limit, since zero and negative offsets
    // are valid.
    if (xSize < 0.00001)
        xSize = 0.1f;
    if (ySize < 0.00001)
        ySize = 0.1f;
    // The stored grid numbers carry no unit of their own and count as CurrentUnit, which therefore
    // has to be read before this point.
    SetGridUnit(GridXOffset, CurrentUnit, xOffset);
    SetGridUnit(GridYOffset, CurrentUnit, yOffset);
    SetGridUnit(GridXSize, CurrentUnit, xSize);
    SetGridUnit(GridYSize, CurrentUnit, ySize);

    // Production choices.
    NewLabelWizardSwitch = production.GetInt("LabelSetupWizard", 1) != 0;
    DefaultOSE = production.GetInt("Default OSE", 1) != 0;
    PrintInvalidElements = production.GetInt("Print invalid elements", 1) != 0;
    StandardChecking = production.GetInt("Standard Checking", 0) != 0;
    ShowCodepages = production.GetInt("Show Codepages", 0) != 0;
    RevisionHistory = production.GetInt("Revision History", 0) != 0;
    RevisionHistoryComments = production.GetInt("Revision History Comments", 0) != 0;
    EmbedGraphics = desktop.GetInt("Embed Graphics", 0) != 0;
    CompressGraphics = false;
    PrinterCheckEnabled = production.GetInt("PrinterCheckEnabled", 0) != 0;
    if (AutomationMode)
        PrinterCheckEnabled = false;

    // Event configuration of the shared folder.
    std::string config = JoinPath(SystemDirectory, EventConfigFileName);
    RunLog(".VRXConfig\r\n");
    // Without a readable configuration file both switches are off, whatever they were before.
    if (!FileReadable(config)) {
        EventLogEnabled = false;
        DetailedPrintingControl = false;
    } else {
        TLumoProfile log("Log", config.c_str());
        TLumoProfile events("Other", config.c_str());
        // One switch that is set is enough, and the next is asked only while the result is still
        // 0: MSAccessMode 0 and TextMode 1 turn the event log on without a look at SendToServer.
        int on = log.GetInt("MSAccessMode", 0);
        if (on == 0)
            on = log.GetInt("TextMode", 0);
        if (on == 0)
            on = events.GetInt("SendToServer", 0);
        EventLogEnabled = on != 0;
        DetailedPrintingControl = events.GetInt("DetailedPrintingControl", 0) != 0;
    }
    RunLog(".VRXConfig DONE\r\n");
}

// Must run after LoadPreferences: the WizardNewLabel bit read here replaces the value
// NewLabelWizardSwitch got from "LabelSetupWizard".
void TDeskTop::ReadGuiProfile()
{
    TRegProfile gui(SectionGuiProfile, true, true);
    WizardUsageFlags = gui.GetInt("WizardUsage", DefaultWizardUsage);
    DialogModes = gui.GetInt("DialogModes", 0);
    NewLabelWizardSwitch = (WizardUsageFlags & WizardNewLabel) != 0;
}

// Fills the language table that StorePreferences searches when it is asked to store the language,
// so it has to run before such a call.
void TDeskTop::ReadLanguageTable()
{
    TRegProfile language(SectionLanguage, true, true);
    int count = language.GetInt("Number of languages", 1);
    // Held to the table's size, because the count comes from the registry and is used as an index
    // limit here and later.
    if (count < 0)
        count = 0;
    if (count > MaxLanguages)
        count = MaxLanguages;
    LanguageCount = count;
    for (int i = 0; i < MaxLanguages; ++i) {
        if (i < count) {
            // Registry names count from 1 and the arrays from 0: "Language2", "Module2" and "ID2"
            // fill slot 1. A missing id becomes the entry's own position, here 2.
            std::string n = std::to_string(i + 1);
            LanguageNames[i] = language.GetStringValue(("Language" + n).c_str(), "ENGLISH", kTextSize);
            LanguageModules[i] = language.GetStringValue(("Module" + n).c_str(), "RESENG.DLL", kTextSize);
            LanguageIds[i] = language.GetInt(("ID" + n).c_str(), i + 1);
        } else {
            // Slots past the count are cleared, so a second reading with fewer languages leaves no
            // old entries behind.
            LanguageNames[i].clear();
            LanguageModules[i].clear();
            LanguageIds[i] = 0;
        }
    }
    CurrentModule = language.GetStringValue("Current Module", "RESENG.DLL", kTextSize);
    // A position counted from 1, not an index. It starts at the first entry here; StorePreferences
    // matches it to CurrentModule when the language is stored.
    CurrentLanguage = 1;
}

// ---------------------------------------------------------------- writing
void TDeskTop::SavePreferences(bool withLanguage)
{
    if (!Loaded)
        return;
    StorePreferences(withLanguage);
    // The sections opened by StorePreferences are local to it and closed by now, so the flush
    // covers what they wrote and the values are on disk when this returns.
    RegFlushKey(HKEY_CURRENT_USER);
}

void TDeskTop::StorePreferences(bool withLanguage)
{
    // Tested here as well as in SavePreferences, because ReadPreferences calls this method
    // directly.
    if (!Loaded)
        return;
    TRegProfile desktop(SectionDesktop, true, true);
    TRegProfile language(SectionLanguage, true, true);
    TRegProfile grid(SectionGrid, true, false);
    TRegProfile customColors(SectionCustomColors, true, false);
    TRegProfile production(SectionProduction, true, false);
    TRegProfile gui(SectionGuiProfile, true, true);

    // Not everything that was read is written: the system, templates and forms folders, the zoom
    // and the four basic colours have no line here, so their registry entries stay untouched.
    desktop.WriteString("Labels directory", LabelsDirectory.c_str());
    desktop.WriteString("Graphics directory", GraphicsDirectory.c_str());
    desktop.WriteString("Globals directory", GlobalsDirectory.c_str());
    desktop.WriteString("Database directory", DatabaseDirectory.c_str());
    desktop.WriteString("Import directory", ImportDirectory.c_str());
    desktop.WriteString("Export directory", ExportDirectory.c_str());
    // Values must be written in the form LoadPreferences expects. Those it passes to IsTrueText
    // need TRUE or FALSE; a "1" would read back as off.
    desktop.WriteString("Save preview", TrueFalse(SavePreview));
    desktop.WriteString("Preview barcode", TrueFalse(PreviewBarcode));
    desktop.WriteString("Preview load", TrueFalse(PreviewLoad));
    desktop.WriteString("Preview load graphics", TrueFalse(PreviewLoadGraphics));
    desktop.WriteInt("Current unit", CurrentUnit);
    desktop.WriteInt("Show phantom elements", ShowPhantomElements);
    desktop.WriteInt("ShowTTFonts", ShowTTFonts);
    desktop.WriteInt("ShowPrinterFonts", ShowPrinterFonts);
    desktop.WriteInt("AlignDirection", AlignDirection);
    desktop.WriteInt("Express Print Settings", ExpressPrintSettings);
    desktop.WriteInt("FontConversion", FontConversion);
    desktop.WriteInt("DetailedPrintingControl", DetailedPrintingControl);
    desktop.WriteString("Embed Graphics", OneZero(EmbedGraphics));
    desktop.WriteInt("Compress Graphics", CompressGraphics);

    grid.WriteString("Visible", TrueFalse(GridVisible));
    grid.WriteString("Snap to grid", TrueFalse(SnapToGrid));
    // Three decimals with a point, which TextToDouble reads back in any locale. They also hide the
    // float rounding of the sizes: 0.1f, about 0.1000000015, is stored as "0.100".
    grid.WriteString("X offset", FormatFixed3(GridXOffset.Value).c_str());
    grid.WriteString("Y offset", FormatFixed3(GridYOffset.Value).c_str());
    grid.WriteString("X size", FormatFixed3(GridXSize.Value).c_str());
    grid.WriteString("Y size", FormatFixed3(GridYSize.Value).c_str());

    // Without this request the stored module and id stay as they are, and the language table need
    // not have been read.
    if (withLanguage) {
        language.WriteString("Current Module", CurrentModule.c_str());
        // The current language is the first list entry of the current
        // module; the first language when the module is not listed.
        CurrentLanguage = 1;
        // Limited again, since LanguageCount can have changed since the table was read and the
        // loop must stay inside the arrays.
        int count = LanguageCount < 0 ? 0 : (LanguageCount > MaxLanguages ? MaxLanguages : LanguageCount);
        for (int i = 0; i < count; ++i) {
            // Case is ignored: with the modules A.DLL and B.DLL and the current module "b.dll",
            // the second entry matches, CurrentLanguage becomes 2 and LanguageIds[1] is stored as
            // the id.
            if (CompareNoCase(LanguageModules[i], CurrentModule) == 0) {
                CurrentLanguage = i + 1;
                break;
            }
        }
        // CurrentLanguage is at least 1 here, so the index is valid even for an empty table, whose
        // first id is 0.
        language.WriteString("Current ID", std::to_string(LanguageIds[CurrentLanguage - 1]).c_str());
    }

    for (int i = 0; i < CustomColorCount; ++i) {
        std::string name = "Color" + std::to_string(i + 1);
        // Written as a decimal COLORREF, the form TextToColor reads back; white is stored as
        // "16777215".
        customColors.WriteString(name.c_str(), std::to_string(COLORREF(CustomColors[i])).c_str());
    }

    production.WriteString("LabelSetupWizard", OneZero(NewLabelWizardSwitch));
    production.WriteString("Default OSE", OneZero(DefaultOSE));
    production.WriteString("Print invalid elements", OneZero(PrintInvalidElements));
    production.WriteString("Show Codepages", OneZero(ShowCodepages));
    production.WriteString("Revision History", OneZero(RevisionHistory));
    production.WriteString("Revision History Comments", OneZero(RevisionHistoryComments));
    production.WriteString("Standard checking", OneZero(StandardChecking));
    production.WriteString("View Paragraphs", OneZero(ViewParagraphs));
    production.WriteString("View Locked", OneZero(ViewLocked));
    production.WriteString("View Printer Elements", OneZero(ViewPrinterElements));
    production.WriteString("View Printer Counters", OneZero(ViewPrinterCounters));
    production.WriteString("View Variable Names", OneZero(ViewVariableNames));
    production.WriteString("View Object Names", OneZero(ViewObjectNames));
    production.WriteString("PrinterCheckEnabled", OneZero(PrinterCheckEnabled));
    // Matches the reading side, where an automation run does not load these two modes and so has
    // no user's choice to store.
    if (!AutomationMode) {
        production.WriteInt("Variable View Mode", VariableViewMode);
        production.WriteInt("Label View Mode", LabelViewMode);
    }
    production.WriteString("Expanded Progress", OneZero(ExpandedProgress));
    production.WriteString("Advanced Production Dialog", OneZero(AdvancedProductionDialog));

    // At the next start ReadGuiProfile takes the new-label wizard switch from these flags, not
    // from the "LabelSetupWizard" value written above.
    gui.WriteInt("WizardUsage", WizardUsageFlags);
    gui.WriteInt("DialogModes", DialogModes);
}

// ---------------------------------------------------------------- machine rights
bool HasMachineWriteAccess(const char* objectName)
{
    if (!objectName)
        return false;
    std::string name(objectName);
    // The part before the first backslash names the root and the rest the key:
    // "MACHINE\SOFTWARE\X" tests SOFTWARE\X below HKEY_LOCAL_MACHINE. A name without a backslash
    // tests the root itself, and an unknown root answers false.
    size_t slash = name.find('\\');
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
    // The right is tested by really opening the key for writing, which changes nothing in the
    // registry. A key that does not exist answers false just as a refused one does.
    if (RegOpenKeyEx(hive, rest.empty() ? nullptr : rest.c_str(), 0, KEY_WRITE, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Windows keeps iMeasure as a text, "0" for metric and "1" for the U.S. system. Just the value 1
// gives inches; a missing key, a missing value or an unreadable text gives centimetres.
int32_t LocaleDefaultUnit()
{
    TRegistryKey intl(HKEY_CURRENT_USER, "Control Panel\\International", KEY_READ);
    if (!intl.IsOpen())
        return TUnit::Centimetres;
    std::string text;
    if (intl.GetString("iMeasure", text))
        return TextToLong(text) == 1 ? TUnit::Inches : TUnit::Centimetres;
    // Reached when the value cannot be read as a text; it may still be stored as a number.
    DWORD value = 0;
    if (intl.GetDword("iMeasure", value))
        return value == 1 ? TUnit::Inches : TUnit::Centimetres;
    return TUnit::Centimetres;
}
