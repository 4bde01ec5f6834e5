#include "drivers/DriverInterface.h"

#include <cstring>

bool IsLumoDriverSignature(const void* trailer)
{
    if (!trailer)
        return false;
    const char* signature = static_cast<const char*>(trailer) + offsetof(LumoDriverTrailer, Signature);
    return std::memcmp(signature, LumoDriverSignature, LumoDriverSignatureSize) == 0 ||
           std::memcmp(signature, LumoDriverSignature64, LumoDriverSignatureSize) == 0;
}

const LumoDriverTrailer* GetLumoDriverTrailer(const DEVMODE* dm, size_t size)
{
    if (!dm || size < offsetof(DEVMODE, dmFields))
        return nullptr;
    const BYTE* bytes = reinterpret_cast<const BYTE*>(dm);
    const size_t dmSize = ReadLE16(bytes + offsetof(DEVMODE, dmSize));
    const size_t extra = ReadLE16(bytes + offsetof(DEVMODE, dmDriverExtra));
    if (extra < size_t(DEVMODE_TRAILER_SIZE) || dmSize + extra > size)
        return nullptr;
    return reinterpret_cast<const LumoDriverTrailer*>(bytes + dmSize + extra - DEVMODE_TRAILER_SIZE);
}

LumoDriverTrailer* GetLumoDriverTrailer(DEVMODE* dm, size_t size)
{
    return const_cast<LumoDriverTrailer*>(GetLumoDriverTrailer(static_cast<const DEVMODE*>(dm), size));
}

bool IsLumoDriverDevMode(const DEVMODE* dm, size_t size)
{
    const LumoDriverTrailer* t = GetLumoDriverTrailer(dm, size);
    return t && IsLumoDriverSignature(t);
}

int16_t TrailerRequestWord(const LumoDriverTrailer& t)
{
    return int16_t(ReadLE16(t.RequestWord));
}

int16_t TrailerDriverValue(const LumoDriverTrailer& t)
{
    return int16_t(ReadLE16(t.DriverValue));
}

int16_t TrailerSecondValue(const LumoDriverTrailer& t)
{
    return int16_t(ReadLE16(t.SecondValue));
}

void SetTrailerRequestWord(LumoDriverTrailer& t, int16_t value)
{
    WriteLE16(t.RequestWord, uint16_t(value));
}

void WriteLumoDriverTrailer(LumoDriverTrailer& t, int16_t request, int16_t driverValue, int16_t secondValue,
                            bool wide)
{
    WriteLE16(t.RequestWord, uint16_t(request));
    WriteLE16(t.DriverValue, uint16_t(driverValue));
    WriteLE16(t.SecondValue, uint16_t(secondValue));
    std::memcpy(t.Signature, wide ? LumoDriverSignature64 : LumoDriverSignature, LumoDriverSignatureSize);
}
