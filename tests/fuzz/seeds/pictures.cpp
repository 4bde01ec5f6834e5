// Seeds of the picture harnesses, written by the picture library and the
// DIB, metafile and storage writers: small pictures in each format, an RLE
// bitmap, a recorded enhanced metafile, a compound file with a stream and
// the summary properties, and a registry hive written by the registry.
#include "components/ldibl/LDibl.h"
#include "components/ldibl/Pcx.h"
#include "platform/win/gdi/Dib.h"
#include "platform/win/folders/Folders.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/metafile/Metafile.h"
#include "platform/win/registry/Registry.h"
#include "platform/win/storage/CompoundFile.h"
#include "platform/win/storage/PropertySet.h"
#include "tests/fuzz/FuzzSeeds.h"

#include <QBuffer>
#include <QImage>

#include <cstring>

namespace {

// Makes small pictures, metafiles, a compound file and a registry file and stores their bytes as
// seeds. SmallPicture feeds the seeds made from pixels: it becomes a packed DIB, which goes out as
// it is, as a BMP file or through the picture library, or it is encoded directly as PCX or PNG.
// Its width of 7 means that rows at 1, 4, 8 and 24 bits need padding. Seeds start with a selector
// byte, except the compound file, the hive and the metafiles for playing. Where a writer needs a
// file, that file is read back only after the writer is done.
QImage SmallPicture()
{
    QImage image(7, 5, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, (x + y) % 3 ? qRgb(255, 255, 255) : qRgb(x * 30, 0, y * 50));
    return image;
}

std::string AsText(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Returns a movable block that the caller must free. It is locked only for the copy, as a movable
// block has no fixed address outside a lock.
HGLOBAL Block(const std::vector<uint8_t>& bytes)
{
    HGLOBAL block = GlobalAlloc(GHND, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

// An 8-bit RLE bitmap of 4 x 2 pixels: runs, an absolute run, line ends.
std::vector<uint8_t> Rle8Dib()
{
    std::vector<uint8_t> dib(40 + 8, 0);
    // Writes at a byte offset from the start of the DIB and asks for data() on every call, so it
    // stays usable after the insert below has moved the vector's storage.
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(dib.data() + at, &v, 4); };
    auto put16 = [&](size_t at, uint16_t v) { std::memcpy(dib.data() + at, &v, 2); };
    put32(0, 40);
    put32(4, 4);
    put32(8, 2);
    put16(12, 1);
    put16(14, 8);
    put32(16, 1); // BI_RLE8
    // Two colours used, so the palette ends after two entries, black and white, and the pixel
    // indexes may only be 0 or 1.
    put32(32, 2);
    dib[40] = 0;
    dib[41] = 0;
    dib[42] = 0;
    dib[43] = 0;
    dib[44] = 0xFF;
    dib[45] = 0xFF;
    dib[46] = 0xFF;
    dib[47] = 0;
    // The pair 4, 1 paints four pixels of index 1, and 0, 0 ends that row, the bottom one. Then 0,
    // 3 announces three literal pixels, 0, 1 and 1, and a padding zero follows because literal
    // runs are filled up to an even length.
    const uint8_t bits[] = {4, 1, 0, 0, 0, 3, 0, 1, 1, 0, 0, 0, 1};
    dib.insert(dib.end(), bits, bits + sizeof bits);
    // A compressed DIB must state its data size, since it cannot be worked out from width and
    // height.
    put32(20, uint32_t(sizeof bits));
    return dib;
}

} // namespace

KAVEX_FUZZ_SEEDS(picture_file)
{
    const QImage image = SmallPicture();
    std::vector<uint8_t> packed = QImageToPackedDib(image, 24);
    HGLOBAL bmp = Block(PackedDibToBmpFile(packed.data(), packed.size()));
    const struct {
        const char* name;
        int format;
    } formats[] = {{"picture.bmp", LDIBL_FORMAT_BMP}, {"picture.png", LDIBL_FORMAT_PNG},
                   {"picture.jpg", LDIBL_FORMAT_JPEG}, {"picture.pcx", LDIBL_FORMAT_PCX}};
    uint8_t mode = 0;
    for (const auto& f : formats) {
        const std::string path = fuzz::ScratchFolder() + "/" + f.name;
        // The mode moves on only when a format was saved, so the bytes are 0, 9, 18 and 27 if all
        // four succeed. A format that fails leaves no seed, and the next one takes its value.
        if (ldibl4SaveEx(bmp, f.format, path.c_str(), 50) == LDIBL_OK)
            fuzz::WriteSeed(folder, f.name, std::string(1, char(mode++ * 9)) + fuzz::ReadWholeFile(path));
    }
    GlobalFree(bmp);
    for (int bits : {1, 4, 8}) {
        std::vector<uint8_t> p = QImageToPackedDib(image, bits);
        fuzz::WriteSeed(folder, "bits" + std::to_string(bits), std::string(1, char(0x2C)) +
                                                                   AsText(PackedDibToBmpFile(p.data(), p.size())));
    }
    const std::vector<uint8_t> rle = Rle8Dib();
    fuzz::WriteSeed(folder, "rle8", std::string(1, char(0x0C)) + AsText(PackedDibToBmpFile(rle.data(), rle.size())));
}

KAVEX_FUZZ_SEEDS(dib)
{
    const QImage image = SmallPicture();
    for (int bits : {1, 4, 8, 24, 32}) {
        std::vector<uint8_t> p = QImageToPackedDib(image, bits);
        // The selector is 0 for a packed DIB, 1 for a whole BMP file and 2 for the PCX picture.
        fuzz::WriteSeed(folder, "packed" + std::to_string(bits), std::string(1, '\0') + AsText(p));
        fuzz::WriteSeed(folder, "file" + std::to_string(bits),
                        std::string(1, '\1') + AsText(PackedDibToBmpFile(p.data(), p.size())));
    }
    fuzz::WriteSeed(folder, "rle8", std::string(1, '\0') + AsText(Rle8Dib()));
    fuzz::WriteSeed(folder, "pcx", std::string(1, '\2') + AsText(ldibl::EncodePcx24(image, 203, 203)));
}

KAVEX_FUZZ_SEEDS(metafile)
{
    RECT frame{0, 0, 1000, 1000};
    // The description is two names, each ended by a zero, and one more zero at the end, which the
    // literal's own terminator supplies. The frame is 10 mm a side.
    HDC dc = CreateEnhMetaFile(nullptr, nullptr, &frame, "fuzz\0seed\0");
    if (!dc)
        return;
    Rectangle(dc, 1, 1, 30, 20);
    MoveToEx(dc, 0, 0, nullptr);
    LineTo(dc, 40, 40);
    TextOutA(dc, 2, 2, "Ab", 2);
    HENHMETAFILE emf = CloseEnhMetaFile(dc);
    // Called without a buffer it returns the size; the second call fills a string of that size.
    // The handle can be deleted once the bytes are copied.
    const UINT n = GetEnhMetaFileBits(emf, 0, nullptr);
    std::string bytes(n, '\0');
    GetEnhMetaFileBits(emf, n, reinterpret_cast<BYTE*>(bytes.data()));
    DeleteEnhMetaFile(emf);
    fuzz::WriteSeed(folder, "emf", std::string(1, '\1') + bytes);

    // A Windows metafile: header, a LineTo record, the end record.
    const uint16_t wmf[] = {1, 9, 0x300, 16, 0, 0, 5, 0, 0, 5, 0, 0x213, 10, 20, 3, 0};
    // The LineTo parameters stand in reverse, y before x, so 10, 20 draws to x 20, y 10.
    fuzz::WriteSeed(folder, "wmf", std::string(1, '\0') + std::string(reinterpret_cast<const char*>(wmf), sizeof wmf));
}

KAVEX_FUZZ_SEEDS(compound_file)
{
    const std::string path = fuzz::ScratchFolder() + "/seed.lbl";
    std::string error;
    auto file = TCompoundFile::Create(path, &error);
    if (!file)
        return;
    file->Root().WriteStream("Contents", "\x03\x2a\x00\x00\x00", 5);
    // The stream's literal is split because the letters abc are hex digits too and would be read
    // as part of the last escape. Its 8 bytes are the byte 8, a 32-bit little-endian 3 and three
    // letters; the length is passed because the data holds zeros.
    if (TStorage* sub = file->Root().CreateStorage("Objects"))
        sub->WriteStream("Object1", "\x08\x03\x00\x00\x00" "abc", 8);
    TPropertyList props;
    // Properties 2 and 4 of the summary set are title and author, one stored as a byte string and
    // one as UTF-16.
    props.emplace_back(2, TPropVariant::LPSTR("A label"));
    props.emplace_back(4, TPropVariant::LPWSTR(u"Author"));
    WritePropertySet(file->Root(), FMTID_SummaryInformation, props, &error);
    file->Commit(&error);
    file.reset();
    fuzz::WriteSeed(folder, "label", fuzz::ReadWholeFile(path));
}

KAVEX_FUZZ_SEEDS(registry_hive)
{
    TRegistryKey key(HKEY_CURRENT_USER, "Software\\KavexTechnologies\\KavexDesigner\\2.0\\DESKTOP",
                     KEY_READ | KEY_WRITE, true);
    key.SetString("System directory", "C:\\Shared \"quoted\"");
    key.SetDword("Variable View Mode", 1);
    const BYTE binary[] = {0, 1, 0xFE, 0xFF};
    RegSetValueEx(key.GetHandle(), "Blob", 0, REG_BINARY, binary, sizeof binary);
    const char multi[] = "one\0two\0";
    // sizeof counts the literal's own zero too: 9 bytes, with the double zero that ends a
    // REG_MULTI_SZ list.
    RegSetValueEx(key.GetHandle(), "List", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(multi), sizeof multi);
    key.Close();
    fuzz::WriteSeed(folder, "hive", fuzz::ReadWholeFile(KavexHome() + "/registry/HKEY_CURRENT_USER.reg"));
}

// The playing harness takes the metafile bytes as they are: an enhanced
// metafile drawn with wide, dashed and styled geometric pens and a brush,
// and a Windows metafile with wide pens of each cap and join.
KAVEX_FUZZ_SEEDS(metafile_play)
{
    RECT frame{0, 0, 2000, 2000};
    HDC dc = CreateEnhMetaFile(nullptr, nullptr, &frame, "pens\0seed\0");
    if (dc) {
        LOGBRUSH brush{BS_SOLID, RGB(0, 0, 0), 0};
        const DWORD dashes[] = {30, 10, 5, 10};
        HPEN styled = ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT | PS_JOIN_MITER, 6, &brush, 4, dashes);
        HGDIOBJ old = SelectObject(dc, styled);
        const POINT zigzag[] = {{5, 5}, {60, 40}, {10, 70}, {70, 75}};
        Polyline(dc, zigzag, 4);
        HPEN wide = CreatePen(PS_SOLID | PS_ENDCAP_SQUARE | PS_JOIN_BEVEL, 9, RGB(0, 0, 0));
        SelectObject(dc, wide);
        Ellipse(dc, 10, 10, 50, 40);
        // The first pen goes back in before the two are deleted, as a pen must not be deleted
        // while it is selected in a device context.
        SelectObject(dc, old);
        DeleteObject(styled);
        DeleteObject(wide);
        HENHMETAFILE emf = CloseEnhMetaFile(dc);
        const UINT n = GetEnhMetaFileBits(emf, 0, nullptr);
        std::string bytes(n, '\0');
        GetEnhMetaFileBits(emf, n, reinterpret_cast<BYTE*>(bytes.data()));
        DeleteEnhMetaFile(emf);
        fuzz::WriteSeed(folder, "emf-pens", bytes);
    }
    // A Windows metafile written word by word: a wide pen with square caps
    // and bevel joins (style 0x2100), selected, then a polyline of a corner.
    const uint16_t widePen[] = {1, 9, 0x300, 34, 0, 1, 0, 10, 0,
                                8, 0, 0x2FA, 0x2100, 7, 0, 0, 0,
                                4, 0, 0x12D, 0,
                                10, 0, 0x325, 3, 10, 10, 50, 20, 10, 30,
                                3, 0, 0};
    // The polyline record has 10 words: two for its size, the function, the count 3 and three x, y
    // pairs. The record before it selects object 0, the pen created first.
    fuzz::WriteSeed(folder, "wmf-wide-pen", std::string(reinterpret_cast<const char*>(widePen), sizeof widePen));
    if (HDC wdc = CreateMetaFile(nullptr)) {
        const DWORD caps[] = {PS_ENDCAP_FLAT, PS_ENDCAP_SQUARE, PS_ENDCAP_ROUND};
        const DWORD joins[] = {PS_JOIN_MITER, PS_JOIN_BEVEL, PS_JOIN_ROUND};
        for (int i = 0; i < 3; ++i) {
            HPEN pen = CreatePen(PS_SOLID | caps[i] | joins[i], 7, RGB(0, 0, 0));
            HGDIOBJ old = SelectObject(wdc, pen);
            // Each pen draws its own corner, 20 units lower than the last: for i = 2 the points
            // are (10, 50), (50, 60) and (10, 70).
            const POINT corner[] = {{10, 10 + 20 * i}, {50, 20 + 20 * i}, {10, 30 + 20 * i}};
            Polyline(wdc, corner, 3);
            SelectObject(wdc, old);
            DeleteObject(pen);
        }
        HMETAFILE wmf = CloseMetaFile(wdc);
        const UINT n = GetMetaFileBitsEx(wmf, 0, nullptr);
        std::string bytes(n, '\0');
        GetMetaFileBitsEx(wmf, n, bytes.data());
        DeleteMetaFile(wmf);
        fuzz::WriteSeed(folder, "wmf-pens", bytes);
    }
}

// Seeds of the paste of other programs' data: each format with its selector
// byte (see fuzz_label_paste.cpp), made by the picture and metafile writers.
KAVEX_FUZZ_SEEDS(label_paste)
{
    auto seed = [&](const std::string& name, uint8_t selector, const std::string& bytes) {
        fuzz::WriteSeed(folder, name, std::string(1, char(selector)) + bytes);
    };
    seed("text", 0, "Article 4711\r\nsecond line\tx");
    std::string utf16;
    for (char16_t c : std::u16string(u"Stra\u00DFe \u20AC 12\r\n\U0001D11E")) {
        // Low byte first, as UTF-16LE. The last character lies beyond 16 bits and takes two units,
        // D834 and DD1E, so it adds the bytes 34 D8 1E DD.
        utf16 += char(c & 0xFF);
        utf16 += char(c >> 8);
    }
    seed("unicode", 1 | 8, utf16);
    seed("rtf", 2, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
                   "\\f0\\fs24 Hello \\b bold\\b0 \\cf1 red\\par next}");
    const QImage image = SmallPicture();
    seed("dib24", 3, AsText(QImageToPackedDib(image, 24)));
    seed("dib1", 3 | 8, AsText(QImageToPackedDib(image, 1)));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    seed("png", 4, std::string(png.constData(), size_t(png.size())));
    // CF_METAFILEPICT: mapping mode, extent, then the metafile's bits.
    const uint16_t wmf[] = {1, 9, 0x300, 16, 0, 0, 5, 0, 0, 5, 0, 0x213, 10, 20, 3, 0};
    const int32_t header[] = {8 /* MM_ANISOTROPIC */, 2000, 1000};
    seed("metafilepict", 5,
         std::string(reinterpret_cast<const char*>(header), sizeof header) +
             std::string(reinterpret_cast<const char*>(wmf), sizeof wmf));
    RECT frame{0, 0, 1000, 500};
    if (HDC dc = CreateEnhMetaFile(nullptr, nullptr, &frame, "paste\0seed\0")) {
        Rectangle(dc, 1, 1, 30, 20);
        TextOutA(dc, 2, 2, "Ab", 2);
        HENHMETAFILE emf = CloseEnhMetaFile(dc);
        const UINT n = GetEnhMetaFileBits(emf, 0, nullptr);
        std::string bytes(n, '\0');
        GetEnhMetaFileBits(emf, n, reinterpret_cast<BYTE*>(bytes.data()));
        DeleteEnhMetaFile(emf);
        seed("emf", 6, bytes);
    }
    // A palette of 16 entries, then an 8-bit DIB.
    std::string palette;
    // Four bytes an entry make 64 in all; entry 15 is 240, 15, 120, 0. The count byte 16 goes in
    // front when the seed is put together.
    for (int i = 0; i < 16; ++i)
        palette += std::string{char(i * 16), char(255 - i * 16), char(i * 8), '\0'};
    seed("palette-dib", 7, std::string(1, char(16)) + palette + AsText(QImageToPackedDib(image, 8)));
}
