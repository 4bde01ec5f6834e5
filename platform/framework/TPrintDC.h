// The printer device context, the printer's print-dialog data and the
// printout (the document that a printer prints page by page): what a print
// job needs without a window. The printer with its dialogs and abort window
// is TPrinter.h.
#pragma once

#include "platform/framework/TDC.h"
#include "platform/win/types/WinTypes.h"

#include <string>

// A device context of a printer; it owns its handle unless told otherwise.
class TPrintDC : public TDC {
public:
    TPrintDC(const char* driver, const char* device, const char* output, const DEVMODE* devMode);
    // Takes a handle made elsewhere; owned decides whether it is deleted.
    TPrintDC(HDC handle, bool owned);
    ~TPrintDC() override;

    int StartDoc(const char* docName, const char* output);
    int StartPage() { return ::StartPage(Handle); }
    int EndPage() { return ::EndPage(Handle); }
    int EndDoc() { return ::EndDoc(Handle); }
    int AbortDoc() { return ::AbortDoc(Handle); }
    // Why the device's last StartDoc, EndPage or EndDoc failed (empty when
    // it cannot tell).
    std::string FailureReason() const { return GetPrinterFailureReason(Handle); }
    int Escape(int escape, int inSize = 0, const void* in = nullptr, void* out = nullptr);
    // Whether the device knows the escape.
    int QueryEscSupport(int escape);
    int SetCopyCount(int copies);
    // The next band of the page (NEXTBAND): the whole page once, then empty.
    int NextBand(RECT& rect);
    // Forgets the handle so that the destructor leaves it alone.
    void SetOwnsHandle(bool owned) { Owned = owned; }

protected:
    bool Owned = true;
    bool BandGiven = false;
};

// Flags of the print dialog and its data.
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

// The printer's print-dialog data: flags (PD_ above), copies,
// the printer's names and its device mode with the private area.
class TPrintDialogData {
public:
    DWORD Flags = 0;
    int Copies = 1;
    int Error = 0;
    int FromPage = 1, ToPage = 0x7FFF;

    const DEVMODE* GetDevMode() const { return DevMode.Empty() ? nullptr : DevMode.Get(); }
    DEVMODE* GetDevMode() { return DevMode.Empty() ? nullptr : DevMode.Get(); }
    size_t GetDevModeSize() const { return DevMode.Size(); }
    // Copies the device mode (dmSize + dmDriverExtra bytes; size bytes at
    // most when given); null, or one that does not hold together, clears it.
    void SetDevMode(const DEVMODE* devMode, size_t size = 0);
    void SetDevMode(const TDevModeBuffer& devMode) { DevMode = devMode; }
    const TDevModeBuffer& GetDevModeBuffer() const { return DevMode; }

    std::string DriverName;
    std::string DeviceName;
    std::string OutputName;

private:
    TDevModeBuffer DevMode;
};

// Banding flags handed to the printout
constexpr unsigned PF_GRAPHICS = 0x01;
constexpr unsigned PF_TEXT = 0x02;
constexpr unsigned PF_BOTH = PF_GRAPHICS | PF_TEXT;

class TPrintout {
public:
    explicit TPrintout(const char* title = "");
    virtual ~TPrintout() = default;

    // The device context and the page size (device pixels) for the job.
    virtual void SetPrintParams(TPrintDC* dc, SIZE pageSize);
    virtual bool HasPage(int page) { return page == 1; }
    virtual void BeginPrinting() {}
    virtual void BeginDocument(int /*startPage*/, int /*endPage*/, unsigned /*flags*/) {}
    virtual void PrintPage(int /*page*/, RECT& /*rect*/, unsigned /*flags*/) {}
    virtual void EndDocument() {}
    virtual void EndPrinting() {}

    const std::string& GetTitle() const { return Title; }
    void SetTitle(const std::string& title) { Title = title; }
    bool WantBanding() const { return Banding; }
    bool WantForceAllBands() const { return ForceAllBands; }
    TPrintDC* GetPrintDC() const { return DC; }
    SIZE GetPageSize() const { return PageSize; }

protected:
    std::string Title;
    bool Banding = false;
    bool ForceAllBands = true;
    TPrintDC* DC = nullptr;
    SIZE PageSize{};
};
