/*
 * Chooses at construction between the framework's printer context and one made by Epson's layout
 * library. For a marked printer the wrapper must outlive the context, since it deletes it through
 * its own handle. Document start and font enumeration work on whichever handle is held.
 */
#include "designer/model/devices/TLumoPrintDC.h"

#include "designer/model/devices/TEpson.h"
#include "designer/model/devices/VerifyPrinters.h"

TLumoPrintDC::TLumoPrintDC(const char* driver, const char* device, const char* output, const DEVMODE* devMode)
    : TPrintDC(driver, device, output, devMode)
{
    const TCXPrinterInfo* entry = FindPrinterInfo(device);
    if (!entry || !entry->IsEpson)
        return;
    // Epson printers with custom layouts get their context from the layout
    // library.
    if (Handle)
        ::DeleteDC(Handle);
    // CreateDC can throw, and the base destructor must not then find the deleted context.
    Handle = nullptr;
    Wrapper = std::make_unique<TEpsonWrapper>();
    Handle = Wrapper->CreateDC(device, devMode);
    EpsonMade = true;
    Owned = false;
}

TLumoPrintDC::~TLumoPrintDC()
{
    if (EpsonMade && Wrapper) {
        Wrapper->DeleteDC(Handle);
        Wrapper.reset();
        // Cleared so that the base destructor does not see a handle already given back.
        Handle = nullptr;
    }
}

TPrintDC* TLumoPrintDC::Create(const char* driver, const char* device, const char* output, const DEVMODE* devMode)
{
    return new TLumoPrintDC(driver, device, output, devMode);
}

int TLumoPrintDC::StartDoc(const char* docName, const char* output)
{
    DOCINFOA info{};
    info.cbSize = 20;
    info.lpszDocName = docName;
    info.lpszOutput = output;
    info.lpszDatatype = nullptr;
    info.fwType = 0;
    return ::StartDoc(Handle, &info);
}

int TLumoPrintDC::EnumFontFamilies(const char* face, FONTENUMPROCA proc, LPARAM data)
{
    LOGFONT font = MakeLogFont(face ? face : "", 0);
    // With DEFAULT_CHARSET, Windows enumerates the fonts of every character set.
    font.lfCharSet = DEFAULT_CHARSET;
    return ::EnumFontFamiliesEx(Handle, &font, proc, data, 0);
}

int TLumoPrintDC::EnumFonts(const char* face, FONTENUMPROCA proc, LPARAM data)
{
    return ::EnumFonts(Handle, face, proc, data);
}
