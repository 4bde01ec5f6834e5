// The designer's global preferences: one object for the life of the process
// (DeskTop), filled once at start-up from the registry sections of the
// designer (read through TRegProfile: the user's key with the machine's key
// as fallback where the section allows one), from the event configuration
// file "VRXConfig.cfg" of the shared folder and from the start-up code, and
// written back to the user's key at exit and whenever a command changes a
// preference.
//
// Value forms in the registry: integers are read as a DWORD or as decimal
// text of up to 20 characters; booleans of section "Production" are written
// as the texts "1" and "0", the preview and grid switches as "TRUE" and
// "FALSE" (read as on only when equal to "TRUE" in any case), the other
// switches as DWORDs. Colours are decimal texts of a COLORREF.
//
// Fields that only a later part of the program fills (the definition files,
// the default-settings blocks, the text bar's font, run-time switches of
// printing and loading) are kept here all the same, with their initial values.
#pragma once

#include "components/lgood/TLumoContents.h"
#include "components/lgood/TUnit.h"
#include "designer/model/services/RunLog.h"
#include "platform/win/types/GlobalMemory.h"
#include "platform/win/types/WinTypes.h"

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

// Registry sections of the preferences (subkeys of DesignerRegistryRoot).
constexpr const char* SectionDesktop = "DESKTOP";
constexpr const char* SectionGrid = "GRID";
constexpr const char* SectionCustomColors = "CustomColors";
constexpr const char* SectionProduction = "Production";
constexpr const char* SectionGuiProfile = "GUIProfile";
constexpr const char* SectionLanguage = "LANGUAGE";
constexpr const char* SectionSpecial = "Special";
constexpr const char* SectionImport = "Import";
constexpr const char* SectionOther = "OTHER";

// The event configuration file in the shared folder.
constexpr const char* EventConfigFileName = "VRXConfig.cfg";

// Bits of WizardUsageFlags: set = the wizard is offered.
constexpr int32_t WizardLabelSetup = 0x1;
constexpr int32_t WizardText = 0x2;
constexpr int32_t WizardBarcode = 0x4;
constexpr int32_t WizardRectangle = 0x8;
constexpr int32_t WizardEllipse = 0x10;
constexpr int32_t WizardGs1128 = 0x40;
constexpr int32_t WizardOpen = 0x80;
constexpr int32_t WizardNewLabel = 0x200;
constexpr int32_t DefaultWizardUsage = 935; // 0x3A7

// Bit of DialogModes: advanced property pages.
constexpr int32_t DialogModeAdvancedPages = 0x2;

// The answer of HasMachineWriteAccess is about this object name: the root of
// the machine's registry.
constexpr const char* MachineRegistryObject = "MACHINE";

class TDeskTop {
public:
    static constexpr int MaxLanguages = 35;
    static constexpr int CustomColorCount = 16;
    static constexpr int GridResolution = 300;
    // Most import filters taken from the registry's count.
    static constexpr int MaxImportFilters = 100;

    // Kinds of the object default-settings blocks, in their order.
    enum TDefaultsKind {
        DefaultsBox,
        DefaultsLine,
        DefaultsEllipse,
        DefaultsInverseBox,
        DefaultsText,
        DefaultsPicture,
        DefaultsBarcode,
        DefaultsParagraph,
        DefaultsRichText,
        DefaultsKindCount
    };

    TDeskTop();
    // Frees the default-settings blocks and the label clipboard data; does
    // not save.
    ~TDeskTop();
    TDeskTop(const TDeskTop&) = delete;
    TDeskTop& operator=(const TDeskTop&) = delete;

    // Reads every preference in its order, sets Loaded, reads the GUI
    // profile and saves once, so that every written value exists in the
    // user's key from the first start on. Exceptions (a labels folder that
    // cannot be checked) pass to the caller. FORMATS.DEF is read into the
    // label model's format list between the import filters and EURO.DEF by
    // formatsDefReader, which the label model hands in (the formats are its
    // own); preferences read without it read no formats.
    void ReadPreferences(void (*formatsDefReader)(const std::string& sharedFolder, bool startedByOle) = nullptr);
    // The folders, the "DESKTOP" interface values, the grid, most
    // "Production" values and the event configuration.
    void LoadPreferences();
    // "WizardUsage" and "DialogModes" of "GUIProfile"; the new-label wizard
    // switch follows bit 0x200 of the usage bits.
    void ReadGuiProfile();
    // Writes the preferences that are kept (nothing before Loaded is set);
    // with withLanguage also "Current Module" and "Current ID" of "LANGUAGE".
    // The user's hive file is written at the end, so that other programs
    // see the values at once.
    void SavePreferences(bool withLanguage);
    // The language table of section "LANGUAGE": count, names, module file
    // names, identifiers and the current module; the current index becomes 1.
    void ReadLanguageTable();

    // The snap-to-grid switch, inverted while the Alt key is held down.
    bool IsSnapToGridActive() const;
    bool IsSnapToGridActive(bool altDown) const { return altDown ? !SnapToGrid : SnapToGrid; }

    // Pointer to a default-settings block (null when none).
    HGLOBAL GetDefaultsBlock(TDefaultsKind kind) const;
    // Replaces a block; the old one is freed.
    void SetDefaultsBlock(TDefaultsKind kind, HGLOBAL block);

    // ------------------------------------------------------------ fields
    // Set when ReadPreferences has finished; SavePreferences waits for it.
    bool Loaded = false;

    // The text bar's font record: name, type flags and kind.
    TLumoContents TextBarFontName;
    uint32_t TextBarFontType = 0;
    int32_t TextBarFontKind = 3;

    // DESKTOP "Background", "Media", "Label", "Inactive".
    TColor BackgroundColor = TColor(COLORREF(12632256));
    TColor MediaColor = TColor(COLORREF(8454143));
    TColor LabelColor = TColor(COLORREF(16777215));
    TColor InactiveColor = TColor(COLORREF(12632256));

    // DESKTOP "Default Zoom": 1 = fit the label, else the paper.
    int32_t DefaultZoom = 1;

    // Folders. The copies start equal to their folder and are updated by
    // their users: command files, the picture open dialog, print jobs.
    std::string LabelsDirectory;          // "Labels directory"
    std::string CommandLabelsDirectory;   // copy used by command files
    std::string GraphicsDirectory;        // "Graphics directory"
    std::string CurrentGraphicsDirectory; // copy that starts the picture open dialog
    std::string GlobalsDirectory;         // "Globals directory"
    std::string SystemDirectory;          // "System directory": the shared folder
    std::string DatabaseDirectory;        // "Database directory"
    std::string ImportDirectory;          // "Import directory"
    std::string ExportDirectory;          // "Export directory"
    std::string PrintLabelsDirectory;     // copy used by the print-job engine (last print-to-file folder)
    std::string FormsDirectory;           // "Forms directory"
    std::string TemplatesDirectory;       // "TemplatesDirectory"

    // From "VRXConfig.cfg"; the RFID settings import may switch both on.
    bool EventLogEnabled = false;
    bool DetailedPrintingControl = false;

    // Run-time switches.
    bool ExportingToPrinter = false;     // function definitions and variables go to the printer
    bool SendingObjectAsPicture = false; // an object is drawn for the driver as a picture
    bool Silent = false;                 // no user interface
    // Set by the label reader while it creates pictures: creation then
    // neither selects them nor refreshes the label.
    bool PictureCreationByReader = false;
    bool StartedByOle = false;           // started for automation or embedding
    bool LoadingObjects = false;         // a label's objects are being read

    // Clipboard format of labels, and label data kept inside the program.
    uint16_t LabelClipboardFormat = 0;
    HGLOBAL InternalClipboardData = nullptr;

    // Object default-settings blocks, indexed by TDefaultsKind.
    HGLOBAL DefaultsBlocks[DefaultsKindCount] = {};

    // Language list (filled at program entry, changed by the language dialog).
    std::string CurrentModule = "RESENG32.DLL";
    int32_t CurrentLanguage = 1; // 1-based
    int32_t LanguageCount = 0;
    std::string LanguageNames[MaxLanguages];
    std::string LanguageModules[MaxLanguages];
    int32_t LanguageIds[MaxLanguages] = {};

    // DESKTOP "Current unit" (TUnit unit types; 1 inches, 0 centimetres).
    int32_t CurrentUnit = TUnit::Centimetres;
    // The fit mode a label view takes after the label setup changed the
    // label: "Default Zoom" 1 fits the label, any other value the paper.
    int32_t GetDefaultFitMode() const { return DefaultZoom == 1 ? 1 : 2; }

    // Grid.
    bool GridVisible = false;
    bool SnapToGrid = false;
    TUnit GridXOffset;
    TUnit GridYOffset;
    TUnit GridXSize;
    TUnit GridYSize;

    // The colour picker's custom colours, CustomColors "Color1" .. "Color16".
    TColor CustomColors[CustomColorCount];

    // Switches and numbers.
    bool DefaultOSE = true;                 // Production "Default OSE"
    bool PrintInvalidElements = true;       // Production "Print invalid elements"
    bool NewLabelWizardSwitch = true;       // Production "LabelSetupWizard", follows WizardNewLabel
    bool StandardChecking = false;          // Production "Standard Checking"
    bool ShowCodepages = false;             // Production "Show Codepages"
    bool ShowTTFonts = true;                // DESKTOP "ShowTTFonts"
    bool ShowPrinterFonts = true;           // DESKTOP "ShowPrinterFonts"
    bool FontConversion = false;            // DESKTOP "FontConversion"
    bool EmbedGraphics = false;             // DESKTOP "Embed Graphics"
    bool CompressGraphics = false;          // DESKTOP "Compress Graphics" (starts off)
    bool RevisionHistory = false;           // Production "Revision History"
    bool RevisionHistoryComments = false;   // Production "Revision History Comments"
    bool ViewParagraphs = false;            // Production "View Paragraphs" (starts off)
    bool ViewLocked = false;                // Production "View Locked" (starts off)
    bool ViewPrinterElements = true;        // Production "View Printer Elements"
    bool ViewPrinterCounters = true;        // Production "View Printer Counters"
    bool ViewVariableNames = false;         // Production "View Variable Names" (starts off)
    bool ViewObjectNames = false;           // Production "View Object Names" (starts off)
    bool PrinterCheckEnabled = false;       // Production "PrinterCheckEnabled"
    int32_t VariableViewMode = 0;           // Production "Variable View Mode"
    int32_t LabelViewMode = 0;              // Production "Label View Mode"
    bool ExpandedProgress = false;          // Production "Expanded Progress"
    bool AdvancedProductionDialog = false;  // Production "Advanced Production Dialog"
    bool PreviewBarcode = true;             // DESKTOP "Preview barcode"
    bool PreviewLoad = true;                // DESKTOP "Preview load"
    bool PreviewLoadGraphics = true;        // DESKTOP "Preview load graphics"
    bool SavePreview = true;                // DESKTOP "Save preview"
    bool SplitJob = false;                  // Special "SplitJob"
    int32_t SplitCount = 1;                 // Special "SplitCount"
    bool EnableCopies = false;              // Special "EnableCopies"
    bool NoDDEWarning = false;              // Special "NoDDEWarning"
    bool MergeDevMode = true;               // Special "MergeDevMode"
    bool Version135 = false;                // Special "135Version"
    bool SingleUse = false;                 // Special "SingleUse" (program entry)
    bool PrinterSecurityCheckDisabled = false;  // Special "PrinterSecurityCheckDisabled"
    bool EnableLBTFiles = false;            // Special "EnableLBTFiles"
    bool ShowPhantomElements = false;       // DESKTOP "Show phantom elements"
    bool DisablePrinterDevModeCheck = false;    // Special "DisablePrinterDevModeCheck"
    bool IndianArabicDigits = false;        // Special "IndianArabicDigits"
    bool DoNotUpdateConcatenateVariableLength = false; // Special
    bool CreateLineMarker = false;          // Special "CreateLineMarker"
    int32_t LineThickness = 300;            // Special "LineThickness"
    int32_t LineXOffset = 1200;             // Special "LineXOffset"
    std::string UseFormOnLabelCreate;       // Special "UseFormOnLabelCreate"
    bool DisableHandlingOfRotated = false;  // Special "DisableHandlingOfRotated"
    std::string GraphicsCutFolder;          // Special "GraphicsCutFolder"
    bool DevModeDriverVersionCompatibiltyMerge = false; // Special
    bool ReloadPrintInvalidElementsOption = false;      // Special
    std::string PrintTimesFileLog;          // Special "PrintTimesFileLog"
    bool EnableQuietZonesByDefault = true;  // Special "EnableQuietZonesByDefault"
    bool RTFBackgroundNotTransparent = false;   // Special "RTFBackgroundNotTransparent"
    bool VariableLabelSizingEnabled = false;    // Special "VariableLabelSizingEnabled"

    // Import filters of the machine's section "Import".
    int32_t ImportFilterCount = 0;
    std::vector<std::string> ImportFilters;

    // Values of this product variant, fixed and never read from anywhere.
    bool VariantEnabled = true;
    std::string PrinterFamilyName = "KDesigner";
    bool CustomExportEnabled = false;
    bool ExtraVariantEnabled = false;
    bool PromptFieldsEnabled = true;
    bool CarryPageSetupToNewPrinter = false;     // carry paper and orientation to another printer
    int32_t CarryPageSetupFlags = 0;             // the flag argument of that carry
    bool KeepDriverRotationForNewLabels = false; // new labels take the driver's rotation

    // Face name of the status bar's font.
    std::string UiFontName = "MS Sans Serif";

    // Printer export target chosen for exporting variables.
    int32_t CurrentExportTarget = 0;

    // GUIProfile "WizardUsage" and "DialogModes"; DESKTOP "Express Print
    // Settings" (bit 0 print to file, bit 1 close after print) and
    // "AlignDirection" (last choices of the align dialog).
    int32_t WizardUsageFlags = DefaultWizardUsage;
    int32_t DialogModes = 0;
    int32_t ExpressPrintSettings = 2;
    int32_t AlignDirection = 0;
    bool CheckPrinterForms = false;         // Special "CheckPrinterForms"

    // The previous run was ended by the restart manager.
    bool WasRestartManagerClosed = false;

    // DESKTOP "Additional Text delimiters": further line-break characters.
    std::string AdditionalTextDelimiters;

    // Three-letter language code given on the command line.
    std::string CommandLineLanguage;

    // DESKTOP "RunLoggingEnabled", "DriverCommunicationLogging" and the
    // driver-communication log file (empty = off); the file name is the one
    // the driver log writes to.
    bool RunLoggingEnabled = false;
    bool DriverCommunicationLogging = false;
    TLumoContents& DriverLogFileName = ::DriverLogFileName;

    // Run-time state of printing: the command-file job name (taken and
    // cleared by the next printout), the variable-export mode, and the four
    // print-mode switches that keep printer-held variables from being used.
    std::string CommandFileJobName;
    bool VariableExportMode = false;
    // Set only while the print-one-label command prints.
    bool SingleLabelPrinting = false;
    bool PrinterVariablesBlocked[4] = {};

private:
    // The values SavePreferences writes, left waiting in memory: the
    // start-up writes them with everything else it changed.
    void StorePreferences(bool withLanguage);
};

// ---------------------------------------------------------------- the table of preferences
// Every preference kept in the registry, with the form of its value when read
// and when written. Reading and writing both go through this one table, so
// that a key, section or form cannot differ between them. The lists whose keys
// are numbered (custom colours, import filters, languages) are read and
// written beside it.
//
// Forms: a number (DWORD or decimal text); a switch kept as a number (Flag),
// as the text "TRUE"/"FALSE" (any letter case is read) or as the text "1"/"0"
// (read as a number); a text (255 characters, paths 259); a colour as decimal
// text; a grid length as "%.3f" text in the current unit (spacings below
// 0.00001 become 0.1). StartsOff: not read, the switch is off at every start
// (and still written). None: not read, or not written.
enum class TPrefForm : uint8_t { None, Int, Flag, TrueFalse, OneZero, Text, Path, Color, GridOffset, GridSpacing, StartsOff };

// The step of the start-up that reads a preference: its place among the
// start-up's trace lines and the work between them.
enum class TPrefStep : uint8_t { Shared, Align, Special, Views, Desktop, Folders, Interface, Grid, Production, Gui, WriteOnly };

using TPrefMember = std::variant<bool TDeskTop::*, int32_t TDeskTop::*, std::string TDeskTop::*, TColor TDeskTop::*,
                                 TUnit TDeskTop::*>;

struct TPreference {
    const char* section;
    const char* key;
    TPrefMember member;
    const char* defaultValue; // as text; null: the locale's unit
    TPrefStep step;
    TPrefForm readForm;
    TPrefForm writeForm;
    bool keptInAutomation = true; // false: neither read nor written in automation runs
};

// The table, in the order the start-up reads it.
std::span<const TPreference> PreferenceTable();

// The designer's preferences.
extern TDeskTop DeskTop;

// Whether the current user may write the registry object named ("MACHINE":
// the machine's root; "MACHINE\..." or "CURRENT_USER\..." a key below one of
// the roots): whether the key can be opened for KEY_WRITE. The machine's
// registry is not writable while its hive is read-only for this user.
bool HasMachineWriteAccess(const char* objectName);

// The unit of the user's locale: 1 (inches) when its measurement system
// (HKEY_CURRENT_USER "Control Panel\International" "iMeasure") is the U.S.
// one, else 0 (metric, also when nothing is set).
int32_t LocaleDefaultUnit();
