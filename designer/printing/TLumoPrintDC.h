// The printer device context of a label's printer: made for the printer's
// driver, device, output port and device mode, released with the object.
#pragma once

#include "platform/win/gdi/Gdi.h"
#include "platform/win/types/WinTypes.h"

class TLumoPrintDC {
public:
    TLumoPrintDC(const char* driver, const char* device, const char* output, const DEVMODE* devMode);
    ~TLumoPrintDC();
    TLumoPrintDC(const TLumoPrintDC&) = delete;
    TLumoPrintDC& operator=(const TLumoPrintDC&) = delete;

    // The context's handle; null when the printer could not be opened.
    HDC GetHDC() const;
    // The plain font enumeration on the context (every font of face, or
    // every face when face is null or empty); answers what the enumeration
    // answers, 0 without a context.
    int EnumFonts(const char* face, FONTENUMPROCA proc, LPARAM data);

private:
    HDC Handle = nullptr;
};
