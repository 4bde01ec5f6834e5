#include "designer/model/objects/DriverPictures.h"

#include "components/ldibl/LDibl.h"
#include "designer/model/services/ReadPictureFile.h"
#include "designer/model/devices/CompressBits.h"
#include "designer/model/devices/TSVisor.h"
#include "platform/framework/TPrintDC.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace driverpicture {

int ObjectRecordSizeWord(int interfaceVersion)
{
    if (interfaceVersion < 2)
        return 18;
    return interfaceVersion == 2 ? 28 : ObjectRecordBytes;
}

void TDriverObjectRecord::SetRect(const RECT& r)
{
    const auto word = [](LONG v) { return int(std::clamp<LONG>(v, SHRT_MIN, SHRT_MAX)); };
    Put16(8, word(r.left));
    Put16(10, word(r.top));
    Put16(12, word(r.right));
    Put16(14, word(r.bottom));
}

bool TDriverObjectRecord::Send(TSVisor& svisor, HDC dc, int& answer)
{
    int result = 0;
    BYTE copy[ObjectRecordBytes];
    std::memcpy(copy, bytes_, sizeof copy);
    if (svisor.SendCommand(dc, ObjectRecordCommand, ObjectRecordBytes, copy, &result) < 0)
        return false;
    std::memcpy(bytes_, copy, sizeof copy);
    answer = int16_t(result);
    return true;
}

int PictureStride(int width, int bitsPerPixel)
{
    return int(((int64_t(bitsPerPixel) * width + 15) / 16) * 2);
}

std::vector<uint8_t> PicturePayload(int width, int height, int stride, int format, const uint8_t* data, size_t length)
{
    std::vector<uint8_t> payload(PictureHeaderBytes + length, 0);
    WriteLE16(payload.data(), 15);
    WriteLE16(payload.data() + 2, uint16_t(width));
    WriteLE16(payload.data() + 4, uint16_t(height));
    WriteLE16(payload.data() + 6, uint16_t(stride));
    WriteLE16(payload.data() + 8, uint16_t(format));
    WriteLE32(payload.data() + 10, uint32_t(length));
    if (length)
        std::memcpy(payload.data() + PictureHeaderBytes, data, length);
    return payload;
}

std::vector<uint8_t> CompressedPicture(int width, int height, int stride, const std::vector<uint8_t>& bits)
{
    if (!bits.empty() && bits.size() <= size_t(INT_MAX)) {
        std::vector<uint8_t> packed(CompressBitsBound(bits.size()));
        const int n = CompressBits(bits.data(), packed.data(), unsigned(bits.size()));
        if (n > 0 && size_t(n) < bits.size())
            return PicturePayload(width, height, stride, PictureCompressed, packed.data(), size_t(n));
    }
    return PicturePayload(width, height, stride, PictureRaw, bits.data(), bits.size());
}

bool SendPicture(TSVisor& svisor, HDC dc, std::vector<uint8_t> payload)
{
    if (payload.size() > size_t(INT_MAX))
        return false;
    return svisor.SendCommand(dc, PictureCommand, int(payload.size()), payload.data()) >= 0;
}

int PictureBandCount(size_t bytes)
{
    if (bytes < 262144)
        return 1;
    return int(std::clamp<size_t>(bytes / 270336, 1, size_t(SHRT_MAX)));
}

RECT PictureBand(const RECT& whole, int count, int index, bool across)
{
    if (count <= 1)
        return whole;
    RECT part = whole;
    if (across) {
        const LONG step = (whole.right - whole.left) / count;
        part.left = whole.left + step * index;
        part.right = index == count - 1 ? whole.right : part.left + step;
    } else {
        const LONG step = (whole.bottom - whole.top) / count;
        part.top = whole.top + step * index;
        part.bottom = index == count - 1 ? whole.bottom : part.top + step;
    }
    return part;
}

double PcxTurn(int orientation, bool rotate180)
{
    if (orientation == 2)
        return rotate180 ? 270 : 90;
    return rotate180 ? 180 : 0;
}

std::vector<uint8_t> PcxOfDib(const TDib& dib)
{
    std::vector<uint8_t> pcx;
    HGLOBAL image = DibToGlobalBmp(&dib);
    if (!image)
        return pcx;
    HGLOBAL out = nullptr;
    ldibl4BmpTo24BitPCX(image, &out);
    GlobalFree(image);
    if (out) {
        const size_t size = GlobalSize(out);
        const void* data = GlobalLock(out);
        if (data && size) {
            pcx.resize(size);
            std::memcpy(pcx.data(), data, size);
        }
        GlobalUnlock(out);
        GlobalFree(out);
    }
    return pcx;
}

bool NextBandEscape(TPrintDC& dc, RECT& band)
{
    band = RECT{};
    const int code = dc.Escape(NEXTBAND, 0, nullptr, &band);
    if (code < 0)
        return false;
    if (code == 0)
        dc.NextBand(band);
    return true;
}

} // namespace driverpicture
