/*
 * Draws and measures text through a device context and makes memory contexts; a negative count
 * stands for text that ends with a zero, and null text is refused before the device is called.
 */
#include "platform/framework/TDC.h"

#include <cstring>

bool TDC::TextOut(int x, int y, const char* text, int count) const
{
    if (!text)
        return false;
    if (count < 0)
        count = int(std::strlen(text));
    return ::TextOutA(Handle, x, y, text, count) != 0;
}

bool TDC::TextOut(int x, int y, const WCHAR* text, int count) const
{
    if (!text)
        return false;
    if (count < 0) {
        count = 0;
        while (text[count])
            ++count;
    }
    return ::TextOutW(Handle, x, y, text, count) != 0;
}

SIZE TDC::GetTextExtent(const char* text, int count) const
{
    SIZE size{0, 0};
    if (!text)
        return size;
    if (count < 0)
        count = int(std::strlen(text));
    ::GetTextExtentPoint32A(Handle, text, count, &size);
    return size;
}

TMemoryDC::TMemoryDC() : TDC(::CreateCompatibleDC(nullptr)) {}

TMemoryDC::TMemoryDC(const TDC& compatible) : TDC(::CreateCompatibleDC(compatible.GetHDC())) {}

TMemoryDC::~TMemoryDC()
{
    // The base class leaves its handle alone, so the context made here is deleted here, unless its
    // creation failed.
    if (Handle)
        ::DeleteDC(Handle);
}
