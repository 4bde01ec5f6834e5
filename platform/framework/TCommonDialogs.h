// The common dialogs: the base of the system-supplied dialogs, and the
// colour, font and print set-up dialogs. (File open and save: TOpenSaveDialog.h.)
//
// Execute shows the dialog on a Qt dialog when dialogs can be shown and
// answers IDOK (the data holds the choice) or IDCANCEL (the data is left as
// it was). Without a display nothing is shown: the common-dialog hook answers
// for the user and may change the dialog's data first; without a hook the
// answer is IDCANCEL.
#pragma once

#include "platform/framework/TDialog.h"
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

constexpr DWORD PD_ALLPAGES = 0x0000;
constexpr DWORD PD_SELECTION = 0x0001;
constexpr DWORD PD_PAGENUMS = 0x0002;
constexpr DWORD PD_NOSELECTION = 0x0004;
constexpr DWORD PD_NOPAGENUMS = 0x0008;
constexpr DWORD PD_COLLATE = 0x0010;
constexpr DWORD PD_PRINTTOFILE = 0x0020;
constexpr DWORD PD_PRINTSETUP = 0x0040;
constexpr DWORD PD_RETURNDC = 0x0100;
constexpr DWORD PD_RETURNDEFAULT = 0x0400;

class TPrintDialog : public TCommonDialog {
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
    TPrintDialog(TWindow* parent, TData& data, const char* title = nullptr);
    TData& GetData() { return Data; }

protected:
    int DoExecute() override;
    TData& Data;
};
