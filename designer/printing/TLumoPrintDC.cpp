/*
 * Owns one printer device context from construction to destruction. A failed CreateDC leaves a
 * null handle, which the destructor and EnumFonts check for.
 */
#include "designer/printing/TLumoPrintDC.h"

TLumoPrintDC::TLumoPrintDC(const char* driver, const char* device, const char* output, const DEVMODE* devMode)
    : Handle(::CreateDC(driver, device, output, devMode))
{
}

TLumoPrintDC::~TLumoPrintDC()
{
    if (Handle)
        ::DeleteDC(Handle);
}

HDC TLumoPrintDC::GetHDC() const
{
    return Handle;
}

int TLumoPrintDC::EnumFonts(const char* face, FONTENUMPROCA proc, LPARAM data)
{
    if (!Handle)
        return 0;
    return ::EnumFonts(Handle, face && *face ? face : nullptr, proc, data);
}
