// The designer's printer device context: the framework's printer context,
// or, for a printer the printer list marks as an Epson printer with custom
// layouts, a context made by Epson's layout library (which the framework
// then does not delete).
#pragma once

#include "platform/framework/TPrintDC.h"
#include "platform/win/gdi/Gdi.h"

#include <memory>

class TEpsonWrapper;

class TLumoPrintDC : public TPrintDC {
public:
    TLumoPrintDC(const char* driver, const char* device, const char* output, const DEVMODE* devMode);
    ~TLumoPrintDC() override;

    // The device-context factory of the printer's print loop.
    static TPrintDC* Create(const char* driver, const char* device, const char* output, const DEVMODE* devMode);

    HDC GetHDC() const { return Handle; }
    // StartDoc with a DOCINFO of size 20, that name and output (or none),
    // no data type and no flags.
    int StartDoc(const char* docName, const char* output);
    int EnumFontFamilies(const char* face, FONTENUMPROCA proc, LPARAM data);
    int EnumFonts(const char* face, FONTENUMPROCA proc, LPARAM data);
    bool IsEpsonMade() const { return EpsonMade; }

private:
    bool EpsonMade = false;
    std::unique_ptr<TEpsonWrapper> Wrapper;
};
