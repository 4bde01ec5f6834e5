// Windows metafiles (WMF) and enhanced metafiles (EMF): loading from bytes
// and files, their headers, playing them into a device context, and
// recording enhanced metafiles.
//
// Every size, count and offset inside a metafile is checked against the bytes
// there before it is used: a damaged metafile is refused when it is loaded
// (null handle; GetMetafileError tells why), and playing never reads outside
// its records.
//
// Recording: an enhanced-metafile context (CreateEnhMetaFile) is a picture
// context of the device interface; CloseEnhMetaFile wraps its recording in an
// enhanced metafile of a header, one private comment record holding the
// recording, and the end record. Such a metafile plays back here, and its
// bits can be stored and loaded again like any other.
#pragma once

#include "platform/win/gdi/Gdi.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct HMETAFILE__;
struct HENHMETAFILE__;
using HMETAFILE = HMETAFILE__*;
using HENHMETAFILE = HENHMETAFILE__*;

// ---------------------------------------------------------------- headers
#pragma pack(push, 2)
// The 18-byte header at the start of every Windows metafile.
struct METAHEADER {
    WORD mtType;          // 1 in memory, 2 on disk
    WORD mtHeaderSize;    // in 16-bit words: 9
    WORD mtVersion;       // 0x0100 or 0x0300
    DWORD mtSize;         // the whole metafile in 16-bit words
    WORD mtNoObjects;     // entries of the object table
    DWORD mtMaxRecord;    // the largest record in 16-bit words
    WORD mtNoParameters;  // not used
};
#pragma pack(pop)
static_assert(sizeof(METAHEADER) == 18);

// The 22-byte header that placeable metafile files carry before the metafile.
constexpr DWORD PLACEABLE_METAFILE_KEY = 0x9AC6CDD7;
#pragma pack(push, 2)
struct PLACEABLEMETAHEADER {
    DWORD Key;
    WORD Handle;
    SHORT Left;
    SHORT Top;
    SHORT Right;
    SHORT Bottom;
    WORD Inch;       // metafile units per inch
    DWORD Reserved;
    WORD Checksum;   // exclusive OR of the ten words before it
};
#pragma pack(pop)
static_assert(sizeof(PLACEABLEMETAHEADER) == 22);

// A metafile with the mapping mode and size it is meant to be played with
// (the clipboard's CF_METAFILEPICT).
struct METAFILEPICT {
    LONG mm;
    LONG xExt;
    LONG yExt;
    HMETAFILE hMF;
};

struct RECTL {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
struct SIZEL {
    LONG cx;
    LONG cy;
};

constexpr DWORD ENHMETA_SIGNATURE = 0x464D4520;  // " EMF"

// The header record of an enhanced metafile (108 bytes in its longest form).
struct ENHMETAHEADER {
    DWORD iType;           // 1
    DWORD nSize;           // bytes of this record
    RECTL rclBounds;       // the drawing's bounds in device units, inclusive
    RECTL rclFrame;        // the picture's frame in 0.01 mm, inclusive
    DWORD dSignature;      // ENHMETA_SIGNATURE
    DWORD nVersion;        // 0x10000
    DWORD nBytes;          // bytes of the whole metafile
    DWORD nRecords;
    WORD nHandles;         // entries of the object table, including entry 0
    WORD sReserved;
    DWORD nDescription;    // UTF-16 units of the description
    DWORD offDescription;  // from the start of the record
    DWORD nPalEntries;
    SIZEL szlDevice;       // the reference device in pixels
    SIZEL szlMillimeters;  // the reference device in millimetres
    DWORD cbPixelFormat;
    DWORD offPixelFormat;
    DWORD bOpenGL;
    SIZEL szlMicrometers;
};
static_assert(sizeof(ENHMETAHEADER) == 108);

// What a loaded Windows metafile tells of itself.
struct TMetaFileInfo {
    METAHEADER Header{};
    bool Placeable = false;  // it was loaded with a placeable header
    RECT Bounds{};           // the placeable bounding box (metafile units)
    int Inch = 0;            // the placeable units per inch; 0 without
    DWORD Bytes = 0;         // bytes of the metafile (without the placeable header)
};

// The reason the last load in this thread failed (empty after a success).
std::string GetMetafileError();

// ---------------------------------------------------------------- Windows metafiles
// A metafile whose header claims more bytes than are there (writers that
// count a placeable header in the size do so) is taken when its records,
// up to the end record, lie inside the bytes there; the bits kept then end
// with the end record and their header gives that size.
//
// Builds a metafile from its bits (starting with METAHEADER).
HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE* data);
// Copies the bits into data; answers the bytes copied, or the bytes needed
// when data is null; 0 on failure or when size is too small.
UINT GetMetaFileBitsEx(HMETAFILE metafile, UINT size, void* data);
// Reads a metafile file (a plain one: a placeable file is refused, as
// LoadMetaFile takes it).
HMETAFILE GetMetaFileA(const char* path);
inline HMETAFILE GetMetaFile(const char* path) { return GetMetaFileA(path); }
// A copy in memory (file null) or written to the file as well.
HMETAFILE CopyMetaFileA(HMETAFILE metafile, const char* file);
inline HMETAFILE CopyMetaFile(HMETAFILE metafile, const char* file) { return CopyMetaFileA(metafile, file); }
BOOL DeleteMetaFile(HMETAFILE metafile);
// Plays the records into dc under its current mapping and transform; the
// records' mapping, window and viewport calls change dc as they are played.
// The context's state is saved before and restored after; the objects the
// metafile creates are deleted. FALSE for a bad handle or context. Into a
// context of CreateMetaFile the records are recorded instead.
BOOL PlayMetaFile(HDC dc, HMETAFILE metafile);

// A Windows-metafile context (file null: in memory). What it records are
// the metafiles played into it with PlayMetaFile, each as the records of its
// play (state saved and restored, its objects deleted at the end); other
// drawing on it is not kept. CloseMetaFile ends the recording and deletes
// the context; with a file the metafile is also written there.
HDC CreateMetaFileA(const char* file);
inline HDC CreateMetaFile(const char* file) { return CreateMetaFileA(file); }
HMETAFILE CloseMetaFile(HDC dc);

// Loads metafile bytes with or without the 22-byte placeable header.
HMETAFILE LoadMetaFileBytes(const void* data, size_t size);
// Loads a metafile file with or without the placeable header.
HMETAFILE LoadMetaFile(const char* path);
BOOL GetMetaFileInfo(HMETAFILE metafile, TMetaFileInfo* info);

// ---------------------------------------------------------------- enhanced metafiles
HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data);
UINT GetEnhMetaFileBits(HENHMETAFILE metafile, UINT size, BYTE* data);
// Copies up to size bytes of the header record; with header null the size of
// the header record.
UINT GetEnhMetaFileHeader(HENHMETAFILE metafile, UINT size, ENHMETAHEADER* header);
// The description (UTF-16 units including its zeros) copied into up to
// size units of description; with description null the units needed. 0
// when there is none, GDI_ERROR for a bad handle.
UINT GetEnhMetaFileDescriptionW(HENHMETAFILE metafile, UINT size, WCHAR* description);
HENHMETAFILE GetEnhMetaFileA(const char* path);
inline HENHMETAFILE GetEnhMetaFile(const char* path) { return GetEnhMetaFileA(path); }
HENHMETAFILE CopyEnhMetaFileA(HENHMETAFILE metafile, const char* file);
inline HENHMETAFILE CopyEnhMetaFile(HENHMETAFILE metafile, const char* file)
{
    return CopyEnhMetaFileA(metafile, file);
}
BOOL DeleteEnhMetaFile(HENHMETAFILE metafile);
// Plays the metafile so that its frame fills rect (logical units of dc,
// under dc's mapping and world transform). The context's state is restored
// afterwards and the objects the metafile creates are deleted.
BOOL PlayEnhMetaFile(HDC dc, HENHMETAFILE metafile, const RECT* rect);

// Turns Windows metafile bits into an enhanced metafile that plays them with
// the mapping mode and extent of picture (MM_ANISOTROPIC or MM_ISOTROPIC
// with xExt and yExt in 0.01 mm; other modes use the metafile's own
// window). reference gives the reference device (the screen when null).
HENHMETAFILE SetWinMetaFileBits(UINT size, const BYTE* data, HDC reference, const METAFILEPICT* picture);

// Opens an enhanced-metafile context. reference is the reference device (the
// screen when null); frame is the picture's frame in 0.01 mm (null: the
// reference device's page); description is two zero-ended strings followed
// by another zero (may be null); file, when not null, receives the metafile
// at CloseEnhMetaFile.
HDC CreateEnhMetaFileA(HDC reference, const char* file, const RECT* frame, const char* description);
inline HDC CreateEnhMetaFile(HDC reference, const char* file, const RECT* frame, const char* description)
{
    return CreateEnhMetaFileA(reference, file, frame, description);
}
// Ends the recording of a context from CreateEnhMetaFile and deletes the
// context.
HENHMETAFILE CloseEnhMetaFile(HDC dc);
