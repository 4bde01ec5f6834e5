// The records of the object dialogue with the label-printer driver: the
// object record (6095) and the picture record (6116) with the rule that
// decides whether bitmap bits go compressed, and the band escape. Used by
// the label's driver page and by the objects' own picture downloads.
#pragma once

#include "platform/win/gdi/Gdi.h"
#include "platform/win/types/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TDib;
class TPrintDC;
class TSVisor;

namespace driverpicture {

constexpr int ObjectRecordCommand = 6095;
constexpr int PictureCommand = 6116;
// The object record always goes with all its bytes; its size word tells the
// driver how much of it its interface version reads.
constexpr int ObjectRecordBytes = 110;
constexpr size_t PictureHeaderBytes = 14;
// Picture formats of the 6116 header.
constexpr int PictureRaw = 0;
constexpr int PictureCompressed = 1;
constexpr int PicturePcx = 2;
constexpr int PictureDeviceRaw = 4;
// Raw bits above this many bytes are compressed when the driver allows it.
constexpr size_t CompressAboveBytes = 2097153;
// A driver that keeps asking for one more band of the same record is cut
// off after this many bands.
constexpr int MaxBandRounds = 512;
// Message of a page whose object ids do not fit the object record.
constexpr int DriverObjectIdMessage = 1695;

// The size word of the object record for an interface version: 18 below 2,
// 28 for 2, 110 from 3 on.
int ObjectRecordSizeWord(int interfaceVersion);

// The object record (110 bytes, little-endian, zero where not set).
class TDriverObjectRecord {
public:
    TDriverObjectRecord() = default;
    explicit TDriverObjectRecord(int interfaceVersion) { Put16(0, ObjectRecordSizeWord(interfaceVersion)); }

    // Words are stored as their low 16 bits.
    void Put16(int at, int value) { WriteLE16(bytes_ + at, uint16_t(value)); }
    void Put32(int at, uint32_t value) { WriteLE32(bytes_ + at, value); }
    int Get16(int at) const { return int16_t(ReadLE16(bytes_ + at)); }
    // The object's rectangle (offsets 8 to 14), each side kept in 16 bits.
    void SetRect(const RECT& r);
    // The band the driver wrote (offsets 28 to 34).
    RECT Band() const { return RECT{Get16(28), Get16(30), Get16(32), Get16(34)}; }
    const BYTE* Bytes() const { return bytes_; }

    // Sends the record (command 6095) and takes the driver's changes back
    // with its answer word; false when the send failed.
    bool Send(TSVisor& svisor, HDC dc, int& answer);

private:
    BYTE bytes_[ObjectRecordBytes] = {};
};

// Bytes per row of bitmap bits: rows padded to whole 16-bit words.
int PictureStride(int width, int bitsPerPixel);
// The 6116 payload: header (kind 15, width, height, stride, format, data
// length) and the data.
std::vector<uint8_t> PicturePayload(int width, int height, int stride, int format, const uint8_t* data,
                                    size_t length);
// The payload of raw bits that the driver takes compressed: format 1 when
// the compressed stream is smaller than the bits, else the raw bits
// (format 0).
std::vector<uint8_t> CompressedPicture(int width, int height, int stride, const std::vector<uint8_t>& bits);
// Sends a 6116 payload; false when the driver refused it.
bool SendPicture(TSVisor& svisor, HDC dc, std::vector<uint8_t> payload);

// The number of bands of a whole-label picture of that many bytes: one
// below 262144, else one for every full 270336 bytes.
int PictureBandCount(size_t bytes);
// Band index of count equal parts of a picture rectangle: across its width
// (across set: a landscape label) or down its height; the last part ends at
// the rectangle's edge.
RECT PictureBand(const RECT& whole, int count, int index, bool across);

// The turn (degrees counter-clockwise) of a PCX picture for the printer: a
// landscape label (orientation 2) a quarter turn, three with the driver's
// 180-degree setting; otherwise a half turn with that setting, else none.
double PcxTurn(int orientation, bool rotate180);
// The 24-bit PCX file of a bitmap (empty when it cannot be made).
std::vector<uint8_t> PcxOfDib(const TDib& dib);

// The next band of the page (NEXTBAND); a device that does not know the
// escape prints whole pages, one band each. False when the escape failed.
bool NextBandEscape(TPrintDC& dc, RECT& band);

} // namespace driverpicture
