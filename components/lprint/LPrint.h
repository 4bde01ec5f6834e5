// The printer library: the printer base class of the designer's printers,
// on the framework's printer with its dialogs and abort window, and what
// the library keeps without a window (LPrinterState.h).
#pragma once

#include "components/lprint/LPrinterState.h"
#include "platform/framework/TPrinter.h"

#include <cstdint>
#include <string>

// The framework printer with the values the maker's printers keep beside it.
class TLumoBasePrinter : public TPrinter {
public:
    explicit TLumoBasePrinter(TApplication* app = nullptr) : TPrinter(app) {}

    virtual void SetAbort() override { Abort = true; }
    virtual void SetPageCopies(int copies) { PageCopies = copies; }
    virtual void SetStoredByteAndInt(uint8_t b, int32_t i)
    {
        StoredByte = b;
        StoredInt = i;
    }
    virtual void SetLabelDriver(bool labelDriver) { LabelDriver = labelDriver; }
    virtual bool IsLabelDriver() const { return LabelDriver; }
    virtual void SetStoredFlagA(uint8_t v) { StoredFlagA = v; }
    virtual uint8_t GetStoredFlagA() const { return StoredFlagA; }
    virtual void SetStoredFlagB(uint8_t v) { StoredFlagB = v; }
    virtual uint8_t GetStoredFlagB() const { return StoredFlagB; }
    virtual uint8_t GetStoredFlagC() const { return StoredFlagC; }
    virtual void SetStoredValues(int32_t a, int32_t b, int16_t c, uint8_t d, uint8_t e, uint8_t f)
    {
        StoredValueA = a;
        StoredValueB = b;
        StoredValueC = c;
        StoredByteD = d;
        StoredByteE = e;
        StoredByteF = f;
    }
    // The output file of the next job, kept whole (a name is never cut: one the
    // file system refuses fails the job with the system's reason).
    virtual void SetOutputFile(const char* file) { OutputFile = file ? file : ""; }
    const std::string& GetOutputFile() const { return OutputFile; }
    virtual void HideAbortWindow();
    virtual void ShowAbortWindow();
    virtual void SelectDefaultPrinter() {}

    int GetPageCopies() const { return PageCopies; }
    bool IsAborted() const { return Abort; }

    // Printing errors are always kept as text; while the silent-error flag
    // is set they are kept without being shown (callers that must not show
    // dialogs raise it around a print call and fetch the text afterwards).
    void ReportError(TWindow* parent, TPrintout& printout) override;
    void SetSilentErrors(bool silent) { SilentErrors = silent; }
    bool HasSilentErrors() const { return SilentErrors; }
    // The kept error text (UTF-8, TPrinter::ErrorMessage); it is emptied.
    std::string TakeErrorText();

protected:
    int PageCopies = 1;
    uint8_t StoredByte = 0;
    int32_t StoredInt = 0;
    bool LabelDriver = false;
    uint8_t StoredFlagA = 0;
    uint8_t StoredFlagB = 0;
    uint8_t StoredFlagC = 0;
    int32_t StoredValueA = 0;
    int32_t StoredValueB = 0;
    int16_t StoredValueC = 0;
    uint8_t StoredByteD = 0, StoredByteE = 0, StoredByteF = 0;
    std::string ErrorText;
    bool SilentErrors = false;
};
