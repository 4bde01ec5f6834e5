// What the maker's label-printer drivers and the programs that use them
// share: the trailer at the end of the driver's private device-mode area, by
// which a device mode is recognised as one of these drivers', and the
// private area of the virtual label printer.
//
// All layouts are packed and little-endian, exactly as they lie in a device
// mode (in memory, in label files and in the downloader's settings).
#pragma once

#include "platform/win/types/WinTypes.h"

#include <cstddef>
#include <cstdint>

constexpr const char* LumoDriverSignature = "LUMOLabel";
constexpr const char* LumoDriverSignature64 = "LUMOLbl64";
constexpr int LumoDriverSignatureSize = 9;

#pragma pack(push, 1)
// The last 15 bytes of the driver's private area.
struct LumoDriverTrailer {
    uint8_t RequestWord[2];      // i16 the designer writes when it binds: 0 off, 1 below version 3, 3 from 3
    uint8_t DriverValue[2];      // i16 the driver's interface value
    uint8_t SecondValue[2];      // i16 kept with the supervisor
    char Signature[LumoDriverSignatureSize];   // no terminator
};
#pragma pack(pop)
static_assert(sizeof(LumoDriverTrailer) == DEVMODE_TRAILER_SIZE);
static_assert(offsetof(LumoDriverTrailer, Signature) == 6);

// The 9 bytes at offset 6 of a trailer are one of the two signatures.
bool IsLumoDriverSignature(const void* trailer);
// dmDriverExtra is 15 or more and the trailer that ends at dmSize +
// dmDriverExtra carries a signature. size is the number of bytes at dm that
// may be read; a device mode that claims more than that has no trailer.
bool IsLumoDriverDevMode(const DEVMODE* dm, size_t size);
// The trailer of a device mode of size bytes, or null (see above).
LumoDriverTrailer* GetLumoDriverTrailer(DEVMODE* dm, size_t size);
const LumoDriverTrailer* GetLumoDriverTrailer(const DEVMODE* dm, size_t size);

// Field access (little-endian i16).
int16_t TrailerRequestWord(const LumoDriverTrailer& t);
int16_t TrailerDriverValue(const LumoDriverTrailer& t);
int16_t TrailerSecondValue(const LumoDriverTrailer& t);
void SetTrailerRequestWord(LumoDriverTrailer& t, int16_t value);
// Writes a whole trailer: request word, the two driver values and the
// signature ("LUMOLabel", or "LUMOLbl64" for a 64-bit driver).
void WriteLumoDriverTrailer(LumoDriverTrailer& t, int16_t request, int16_t driverValue, int16_t secondValue,
                            bool wide = false);

// ---------------------------------------------------------------- virtual label printer
// The private area of the virtual label printer's device mode
// (dmDriverExtra = 64): its settings, then the trailer.
constexpr uint16_t VirtualPrivateVersion = 1;
constexpr int16_t VirtualDriverValue = 6;     // the interface version it reports

#pragma pack(push, 1)
struct TVirtualDevModePrivate {
    uint8_t Version[2];          // u16, VirtualPrivateVersion
    uint8_t DpiX[2];             // u16 dots per inch
    uint8_t DpiY[2];
    uint8_t Darkness[2];         // i16, 0..30
    uint8_t Speed[2];            // i16, millimetres per second, 25..300
    uint8_t Rotate180[2];        // i16, 0 or 1
    char Model[32];              // zero-terminated
    uint8_t Reserved[5];         // 0
    LumoDriverTrailer Trailer;
};
#pragma pack(pop)
static_assert(sizeof(TVirtualDevModePrivate) == 64);
static_assert(offsetof(TVirtualDevModePrivate, Model) == 12 && offsetof(TVirtualDevModePrivate, Trailer) == 49);
