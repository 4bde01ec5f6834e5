// The common dialogs: the base of the system-supplied dialogs, and the
// colour, font and print set-up dialogs. (File open and save: TOpenSaveDialog.h.)
//
// Execute shows the dialog on a Qt dialog when dialogs can be shown and
// answers IDOK (the data holds the choice) or IDCANCEL (the data is left as
// it was). Without a display nothing is shown: the common-dialog hook answers
// for the user and may change the dialog's data first; without a hook the
// answer is IDCANCEL.
#pragma once

#include "platform/framework/DialogHelp.h"
#include "platform/framework/TDialog.h"
#include "platform/framework/TPrintDC.h"
#include "platform/win/types/WinTypes.h"

#include <functional>
#include <string>
#include <vector>

class TCommonDialog;
using TCommonDialogHook = std::function<int(TCommonDialog& dialog)>;

class TCommonDialog : public TDialog {
public:
    TCommonDialog(TWindow* parent, const char* title = nullptr);
    int Execute() override;
    static void SetHook(TCommonDialogHook hook);
    // Whether a hook answers for the user (also without a display).
    static bool HasHook();

protected:
    // Shows the Qt dialog; answers IDOK or IDCANCEL.
    virtual int DoExecute() = 0;
    QWidget* OwnerWidget() const;
};

// ---------------------------------------------------------------- colour

constexpr DWORD CC_RGBINIT = 0x0001;
constexpr DWORD CC_FULLOPEN = 0x0002;
constexpr DWORD CC_PREVENTFULLOPEN = 0x0004;
constexpr DWORD CC_ANYCOLOR = 0x0100;

class TChooseColorDialog : public TCommonDialog {
public:
    class TData {
    public:
        explicit TData(DWORD flags = CC_RGBINIT, COLORREF color = 0) : Flags(flags), Color(color) {}
        DWORD Flags;
        COLORREF Color;
        // The sixteen custom colours the user may keep.
        COLORREF CustColors[16] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                                   0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
    };
    TChooseColorDialog(TWindow* parent, TData& data, const char* title = nullptr);
    TData& GetData() { return Data; }

protected:
    int DoExecute() override;
    TData& Data;
};

// ---------------------------------------------------------------- font

constexpr DWORD CF_SCREENFONTS = 0x0001;
constexpr DWORD CF_PRINTERFONTS = 0x0002;
constexpr DWORD CF_BOTH = 0x0003;
constexpr DWORD CF_INITTOLOGFONTSTRUCT = 0x0040;
constexpr DWORD CF_EFFECTS = 0x0100;
constexpr DWORD CF_LIMITSIZE = 0x2000;
constexpr DWORD CF_TTONLY = 0x40000;

class TChooseFontDialog : public TCommonDialog {
public:
    class TData {
    public:
        explicit TData(DWORD flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT) : Flags(flags) {}
        DWORD Flags;
        HDC DC = nullptr;  // the printer context for CF_PRINTERFONTS
        LOGFONT LogFont{};
        int PointSize = 0;  // in tenths of a point
        COLORREF Color = 0;
        int SizeMin = 0;
        int SizeMax = 0;
    };
    TChooseFontDialog(TWindow* parent, TData& data, const char* title = nullptr);
    TData& GetData() { return Data; }

protected:
    int DoExecute() override;
    TData& Data;
};

// ---------------------------------------------------------------- print set-up

// The flags (PD_) are in TPrintDC.h, with the print-dialog data.

// The print dialog; with PD_PRINTSETUP its print-setup form. It lists every
// installed printer (the spooler's: the registry's label printers, the PDF
// printer, each print queue) with the data's printer selected, the chosen
// printer's papers (its DeviceCapabilities names, the device mode's paper
// selected) and the orientation; Properties opens the printer driver's
// properties dialog on the chosen printer's settings. Choosing another
// printer carries the settings over to it (the driver merges them) and
// keeps the paper where that printer offers it, else takes the printer's
// own. OK puts the printer's names and its device mode into the data;
// Cancel leaves the data as it was.
class TListBox;
class TComboBox;
class TEdit;
class TStatic;
class TButton;

class TPrintDialog : public TCommonDialog, public TDialogHelp {
public:
    // The printer chosen: driver, device and output (port) names and the
    // device mode with its private area.
    class TData {
    public:
        DWORD Flags = PD_ALLPAGES;
        int FromPage = 1;
        int ToPage = 1;
        int MinPage = 1;
        int MaxPage = 1;
        int Copies = 1;

        void SetDevNames(const char* driver, const char* device, const char* output);
        const char* GetDriverName() const { return Driver.c_str(); }
        const char* GetDeviceName() const { return Device.c_str(); }
        const char* GetOutputName() const { return Output.c_str(); }
        // Copies dmSize + dmDriverExtra bytes of devMode (null clears it).
        void SetDevMode(const DEVMODE* devMode);
        // Null when none is set.
        const DEVMODE* GetDevMode() const;
        DEVMODE* GetDevMode();
        size_t GetDevModeSize() const { return DevMode.size(); }

    private:
        std::string Driver;
        std::string Device;
        std::string Output;
        std::vector<unsigned char> DevMode;
    };

    static constexpr int IdPrinters = 1101;
    static constexpr int IdPrinterInfo = 1102;
    static constexpr int IdProperties = 1103;
    static constexpr int IdPaper = 1104;
    static constexpr int IdOrientation = 1105;
    static constexpr int IdCopies = 1106;

    TPrintDialog(TWindow* parent, TData& data, const char* title = nullptr);
    ~TPrintDialog() override;
    // The help topic of the print-setup form (the application's, once):
    // with one the form has a Help button, which opens it, as F1 does.
    static void SetSetupHelpContext(int topic);
    TData& GetData() { return Data; }
    // The dialog window; without a display the dialog execute hook answers
    // for the user (a common-dialog hook, when set, answers instead).
    int Execute() override;

    void SetupWindow() override;
    bool CanClose() override;

    // One paper of a printer: its id, name and size (0.1 mm).
    struct TPaper {
        int Id = 0;
        std::string Name;
        int Width = 0;
        int Length = 0;
    };
    // The papers a printer offers (DeviceCapabilities with its device mode).
    static std::vector<TPaper> ReadPapers(const std::string& device, const std::string& port, const DEVMODE* devMode);
    // The paper of the list that the device mode's paper is: the same id and
    // size (within 1 mm), a standard id, or the user-defined size within the
    // printer's extents; -1 when the printer does not offer it.
    static int FindPaper(const std::vector<TPaper>& papers, const DEVMODE& devMode, const std::string& device,
                         const std::string& port);

protected:
    int DoExecute() override;

private:
    struct TChoice;
    void EvPrinterChange();
    void CmProperties();
    void CmHelp() { ShowDialogHelp(GetHandle()); }
    // The chosen printer's settings made ready (merged from the data's) and
    // shown: its papers and orientation.
    void ShowPrinter(int index);
    // The paper and orientation shown, into the chosen printer's settings.
    void TakeControls();

    TData& Data;
    std::vector<TChoice> Printers;
    int Current = -1;
    std::vector<TPaper> Papers;
    int ShownPaper = -1;
    TListBox* List = nullptr;
    TStatic* Info = nullptr;
    TButton* Properties = nullptr;
    TComboBox* Paper = nullptr;
    TComboBox* Orientation = nullptr;
    TEdit* CopiesEdit = nullptr;

    DECLARE_RESPONSE_TABLE(TPrintDialog);
};
