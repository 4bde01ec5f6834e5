// Feeds arbitrary bytes to the barcode record readers over a memory-block
// stream: TBarcodeData::Load then TLabelBarServer::LoadBarcode, in both
// forms. A reader may refuse (TXIO) but must never crash, and a refused
// record must stay as it was. A record that reads is also processed and
// written again, so values the readers accept are ones the engine copes
// with.
//
// Seeds: run the binary with KAVEX_FUZZ_WRITE_SEEDS=<folder> to have our
// own writer put a few good records there.
#include "components/barkern/TBarcodeData.h"
#include "components/barkern/TLabelBarServer.h"
#include "components/lgood/TIO.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string WriteRecord(const TBarcodeData& d, TLabelBarServer& server, bool current)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 0);
    TIO io;
    io.AttachBuffer2(block);
    io.Open();
    d.Save(io, current);
    server.SaveBarcode(io, d);
    io.Close();
    io.Strip();
    HGLOBAL h = io.GetBuffer();
    std::string out(static_cast<const char*>(GlobalLock(h)), GlobalSize(h));
    GlobalUnlock(h);
    io.DetachAll();
    GlobalFree(h);
    return out;
}

void WriteSeeds(const char* folder)
{
    TBarServerBase engine(1, "", false, nullptr, false, 12);
    TLabelBarServer server(&engine);
    TXY xy;
    xy.SetFromResolution(203, 203);
    int n = 0;
    for (int kind : {24, 18, 26, 75, 49}) {
        server.SetDefaultBarcode(kind, 0);
        TBarcodeData d;
        server.SetDefaults(xy, d);
        d.Rotation = BYTE(n % 4);
        d.PrinterElement = 1;
        for (bool current : {true, false}) {
            std::string bytes = WriteRecord(d, server, current);
            std::string path = std::string(folder) + "/seed" + std::to_string(n++);
            if (FILE* f = std::fopen(path.c_str(), "wb")) {
                std::fwrite(bytes.data(), 1, bytes.size(), f);
                std::fclose(f);
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = std::getenv("KAVEX_FUZZ_WRITE_SEEDS"))
        WriteSeeds(folder);
    return 0;
}

namespace {

bool SameRecord(const TBarcodeData& a, const TBarcodeData& b)
{
    return a.FirstWord == b.FirstWord && a.Kind == b.Kind && a.KindName == b.KindName && a.Rotation == b.Rotation &&
           a.Length == b.Length && a.TextPosition == b.TextPosition &&
           std::memcmp(&a.TextFont, &b.TextFont, sizeof(LOGFONT)) == 0 && a.FormatId == b.FormatId &&
           a.OptionBits == b.OptionBits && a.SideMargins[0] == b.SideMargins[0] && a.ModuleWidth == b.ModuleWidth &&
           a.BarHeight == b.BarHeight && a.FontResolution == b.FontResolution && a.Variant == b.Variant;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TBarServerBase engine(1, "", false, nullptr, false, 12);
    static TLabelBarServer server(&engine);
    for (bool current : {true, false}) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
        if (size)
            std::memcpy(GlobalLock(block), data, size);
        GlobalUnlock(block);
        TIO io;
        io.AttachBuffer2(block);
        io.Open();
        TBarcodeData record;
        record.RawBlock = GlobalAlloc(GMEM_MOVEABLE, 4);
        HGLOBAL raw = record.RawBlock;
        const TBarcodeData before(record);
        bool read = false;
        try {
            record.Load(io, current);
            const TBarcodeData loaded(record);
            try {
                server.LoadBarcode(io, record);
                read = true;
            } catch (const TXIO&) {
                if (!SameRecord(record, loaded))
                    std::abort(); // a refused layout must leave the record alone
            }
        } catch (const TXIO&) {
            if (!SameRecord(record, before) || record.RawBlock != raw)
                std::abort(); // a refused record must leave the record alone
        }
        if (read) {
            TXY xy;
            xy.SetFromResolution(203, 203);
            TAxisData ax(true), ay(false);
            TLSize out;
            server.ProcessBarcode(xy, record, u"12345678", -1, ax, ay, out);
            WriteRecord(record, server, current);
        }
        io.DetachAll();
        GlobalFree(block);
    }
    return 0;
}
