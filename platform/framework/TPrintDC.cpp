/*
 * Wraps a printer's device context and keeps the device mode and page data a print job needs.
 * StartDoc and the escapes hand the platform's result back unchanged; NextBand alone keeps state
 * between calls.
 */
#include "platform/framework/TPrintDC.h"

#include <algorithm>

// ---------------------------------------------------------------- TPrintDC
TPrintDC::TPrintDC(const char* driver, const char* device, const char* output, const DEVMODE* devMode)
    : TDC(::CreateDC(driver, device, output, devMode))
{
}

TPrintDC::TPrintDC(HDC handle, bool owned) : TDC(handle), Owned(owned) {}

TPrintDC::~TPrintDC()
{
    // After SetOwnsHandle(false) the handle outlives this object.
    if (Owned && Handle)
        ::DeleteDC(Handle);
}

int TPrintDC::StartDoc(const char* docName, const char* output)
{
    DOCINFOA info{};
    info.cbSize = 20;
    info.lpszDocName = docName;
    info.lpszOutput = output;
    return ::StartDoc(Handle, &info);
}

int TPrintDC::Escape(int escape, int inSize, const void* in, void* out)
{
    return ::Escape(Handle, escape, inSize, static_cast<const char*>(in), out);
}

int TPrintDC::QueryEscSupport(int escape)
{
    BYTE in[4];
    // The escape reads its argument as four little-endian bytes: 3 goes in as 03 00 00 00.
    WriteLE32(in, uint32_t(escape));
    return ::Escape(Handle, QUERYESCSUPPORT, 4, reinterpret_cast<const char*>(in), nullptr);
}

int TPrintDC::SetCopyCount(int copies)
{
    BYTE in[4];
    WriteLE32(in, uint32_t(copies));
    return ::Escape(Handle, SETCOPYCOUNT, 4, reinterpret_cast<const char*>(in), nullptr);
}

int TPrintDC::NextBand(RECT& rect)
{
    // The devices here render whole pages: one band of the whole page.
    if (BandGiven) {
        // The empty rectangle ends the page, not the result, which is 1 both times. Callers must
        // fetch it, or the next page starts with it.
        rect = RECT{};
        BandGiven = false;
        return 1;
    }
    rect = RECT{0, 0, GetDeviceCaps(HORZRES), GetDeviceCaps(VERTRES)};
    BandGiven = true;
    return 1;
}

// ---------------------------------------------------------------- TPrintDialogData
void TPrintDialogData::SetDevMode(const DEVMODE* devMode, size_t size)
{
    // Filled first because devMode may point into DevMode itself. Size only lowers the length: 100
    // of 220 bytes gives 100, 300 gives 220.
    TDevModeBuffer copy;
    if (devMode && copy.Assign(devMode, size ? std::min(size, DevModeTotalSize(devMode)) : DevModeTotalSize(devMode)))
        DevMode = std::move(copy);
    else
        DevMode = TDevModeBuffer();
}

// ---------------------------------------------------------------- TPrintout
TPrintout::TPrintout(const char* title) : Title(title ? title : "") {}

void TPrintout::SetPrintParams(TPrintDC* dc, SIZE pageSize)
{
    // Borrowed: the caller keeps dc alive while the printout uses it.
    DC = dc;
    PageSize = pageSize;
}
