// Feeds arbitrary barcode data to the engine: the first two bytes pick the
// kind and the settings (rotation, check digit, quiet zones, text position,
// design tolerance, fixed length), the rest is the data as UTF-16 units.
// Processing, the advanced error text, the standard check and fitting may
// refuse, never crash; a refusal leaves the size untouched and the
// advanced error fits its buffer.
#include "components/barkern/BarcodeKinds.h"
#include "components/barkern/TLabelBarServer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TBarServerBase engine(1, "", false, nullptr, false, 12);
    static TLabelBarServer server(&engine);
    if (size < 2)
        return 0;
    const TBarcodeKindInfo* k = BarcodeKindAt(data[0] % BarcodeKindCount());
    const uint8_t flags = data[1];
    std::u16string text;
    for (size_t i = 2; i + 1 < size; i += 2)
        text += char16_t(data[i] | (data[i + 1] << 8));

    TXY xy;
    xy.SetFromResolution(flags & 0x80 ? 300 : 203, flags & 0x80 ? 300 : 203);
    server.SetDefaultBarcode(k->Kind, 0);
    TBarcodeData d;
    server.SetDefaults(xy, d);
    d.Rotation = flags & 3;
    d.CheckDigit = (flags >> 2) & 1;
    d.QuietZones = (flags >> 3) & 1;
    d.TextPosition = (flags >> 4) & 1 ? BarTextAbove : BarTextBelow;
    d.DesignTolerance = (flags >> 5) & 1;
    if ((flags >> 6) & 1) {
        d.FixedLength = 1;
        d.Length = int(text.size() % 7) + 1;
    }

    TAxisData ax(true), ay(false);
    TLSize s{-1, -1};
    int r = server.ProcessBarcode(xy, d, text.c_str(), int(text.size()), ax, ay, s);
    if (r != 0 && (s.cx != -1 || s.cy != -1))
        std::abort();
    if (r == 0 && (s.cx <= 0 || s.cy <= 0 || ax.StepCount <= 0))
        std::abort();
    char reason[512];
    int n = server.GetAdvancedError(d, text.c_str(), int(text.size()), reason, sizeof reason, 24);
    if (n < 0 || n >= int(sizeof reason) || reason[n] != '\0')
        std::abort();
    TBarcodeStandard standard;
    server.BarcodeStandard(xy, d, text.c_str(), int(text.size()), standard, &engine);
    if (r == 0) {
        server.ResizeBarcode(xy, d, TLSize{s.cx / 2 + 1, s.cy * 2});
        server.ProcessBarcode(xy, d, text.c_str(), int(text.size()), ax, ay, s);
    }
    return 0;
}
