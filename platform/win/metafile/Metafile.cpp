// Windows metafiles: loading with and without the placeable header, their
// bits, and the player that draws their records on a device context.
#include "platform/win/metafile/Metafile.h"
#include "platform/util/ThreadText.h"

#include "platform/win/files/TemporaryFiles.h"
#include "platform/win/gdi/Dib.h"
#include "platform/win/gdi/GdiQt.h"
#include "platform/win/metafile/MetafilePrivate.h"
#include "platform/win/files/AtomicFile.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <mutex>
#include <set>

// Keeps Windows metafiles as checked bytes behind registered handles, and turns those bytes into
// drawing calls on a device context. Loading runs through MakePlain and CheckWmf to
// RegisterMetafile, and calls that take a metafile handle look it up in that registry first.
// PlayMetaFile gives the bits to a WmfPlayer or, when the context came from CreateMetaFileA,
// appends their records to that context's recorder. CloseMetaFile puts a header before the
// recorded bytes and loads the result like any other metafile. One mutex guards each of the two
// registries, while the error text belongs to the calling thread.
struct HMETAFILE__ {
    std::vector<uint8_t> bits;  // from METAHEADER on
    // Agrees with bits: info.Bytes equals bits.size(), and Header.mtSize is half of that.
    // MakePlain sets both up and CopyMetaFileA copies them together.
    TMetaFileInfo info;
};

namespace {

// This thread's text of the last error.
constinit TThreadText lastError;

// Held for each lookup, insertion and removal in metafileHandles.
std::mutex metafileHandlesLock;
// The handles now alive. Since a handle is a plain pointer, membership here is what tells a live
// one from one already deleted, without reading through it.
std::set<HMETAFILE__*> metafileHandles;

// Gives null for a null handle, a deleted one or a pointer that was never registered, so callers
// need just one test. The lock covers the lookup alone and is released before the caller uses the
// result.
HMETAFILE__* LiveMetafile(HMETAFILE h)
{
    std::lock_guard<std::mutex> lock(metafileHandlesLock);
    return h && metafileHandles.count(h) ? h : nullptr;
}

// Metafile function numbers: the low byte names the record, the high byte
// is the usual parameter count.
enum : uint16_t {
    META_EOF = 0x0000,
    META_SAVEDC = 0x001E,
    META_REALIZEPALETTE = 0x0035,
    META_SETPALENTRIES = 0x0037,
    META_SETBKMODE = 0x0102,
    META_SETMAPMODE = 0x0103,
    META_SETROP2 = 0x0104,
    META_SETRELABS = 0x0105,
    META_SETPOLYFILLMODE = 0x0106,
    META_SETSTRETCHBLTMODE = 0x0107,
    META_SETTEXTCHAREXTRA = 0x0108,
    META_RESTOREDC = 0x0127,
    META_INVERTREGION = 0x012A,
    META_PAINTREGION = 0x012B,
    META_SELECTCLIPREGION = 0x012C,
    META_SELECTOBJECT = 0x012D,
    META_SETTEXTALIGN = 0x012E,
    META_RESIZEPALETTE = 0x0139,
    META_DIBCREATEPATTERNBRUSH = 0x0142,
    META_SETLAYOUT = 0x0149,
    META_DELETEOBJECT = 0x01F0,
    META_CREATEPATTERNBRUSH = 0x01F9,
    META_SETBKCOLOR = 0x0201,
    META_SETTEXTCOLOR = 0x0209,
    META_SETTEXTJUSTIFICATION = 0x020A,
    META_SETWINDOWORG = 0x020B,
    META_SETWINDOWEXT = 0x020C,
    META_SETVIEWPORTORG = 0x020D,
    META_SETVIEWPORTEXT = 0x020E,
    META_OFFSETWINDOWORG = 0x020F,
    META_OFFSETVIEWPORTORG = 0x0211,
    META_LINETO = 0x0213,
    META_MOVETO = 0x0214,
    META_OFFSETCLIPRGN = 0x0220,
    META_FILLREGION = 0x0228,
    META_SETMAPPERFLAGS = 0x0231,
    META_SELECTPALETTE = 0x0234,
    META_CREATEPENINDIRECT = 0x02FA,
    META_CREATEFONTINDIRECT = 0x02FB,
    META_CREATEBRUSHINDIRECT = 0x02FC,
    // For records of variable length the high byte is no guide to the size: a polygon holds one
    // count word and then two words for each point, so PlayShape goes by the count in the record.
    META_POLYGON = 0x0324,
    META_POLYLINE = 0x0325,
    META_SCALEWINDOWEXT = 0x0410,
    META_SCALEVIEWPORTEXT = 0x0412,
    META_EXCLUDECLIPRECT = 0x0415,
    META_INTERSECTCLIPRECT = 0x0416,
    META_ELLIPSE = 0x0418,
    META_FLOODFILL = 0x0419,
    META_RECTANGLE = 0x041B,
    META_SETPIXEL = 0x041F,
    META_FRAMEREGION = 0x0429,
    META_ANIMATEPALETTE = 0x0436,
    META_TEXTOUT = 0x0521,
    META_POLYPOLYGON = 0x0538,
    META_EXTFLOODFILL = 0x0548,
    META_ROUNDRECT = 0x061C,
    META_PATBLT = 0x061D,
    META_ESCAPE = 0x0626,
    META_CREATEREGION = 0x06FF,
    // Here the high byte does give the count: 0x08 stands for the eight words that PlayShape reads
    // as s(0) to s(7).
    META_ARC = 0x0817,
    META_PIE = 0x081A,
    META_CHORD = 0x0830,
    META_BITBLT = 0x0922,
    META_DIBBITBLT = 0x0940,
    META_EXTTEXTOUT = 0x0A32,
    META_STRETCHBLT = 0x0B23,
    META_DIBSTRETCHBLT = 0x0B41,
    META_SETDIBTODEV = 0x0D33,
    META_STRETCHDIB = 0x0F43,
    META_CREATEPALETTE = 0x00F7,
};

// Checks the metafile at data (METAHEADER first): its header, and that its
// records follow each other inside the size the header gives, up to the end
// record. Fills the header and the byte count of the metafile.
bool CheckWmf(metafile::Bytes b, TMetaFileInfo* info)
{
    // The fixed header is 18 bytes, and the field reads below need all of them.
    if (b.size < sizeof(METAHEADER)) {
        metafile::SetError("truncated metafile header: " + std::to_string(b.size) + " bytes");
        return false;
    }
    // The fields are read one by one at their byte offsets because the packed layout puts 32-bit
    // values at offsets 6 and 12, which are not multiples of four.
    METAHEADER& h = info->Header;
    h.mtType = b.U16(0);
    h.mtHeaderSize = b.U16(2);
    h.mtVersion = b.U16(4);
    h.mtSize = b.U32(6);
    h.mtNoObjects = b.U16(10);
    h.mtMaxRecord = b.U32(12);
    h.mtNoParameters = b.U16(16);
    // Type 1 is a metafile in memory and type 2 one on disk. The header size counts 16-bit words,
    // so 9 means the 18 bytes checked above.
    if ((h.mtType != 1 && h.mtType != 2) || h.mtHeaderSize != 9) {
        metafile::SetError("not a metafile: type " + std::to_string(h.mtType) + ", header size " +
                           std::to_string(h.mtHeaderSize));
        return false;
    }
    // Sizes in the format count 16-bit words. The product is formed in 64 bits because an mtSize
    // of 0x80000000 would wrap to 0 in 32.
    uint64_t bytes = uint64_t(h.mtSize) * 2;
    if (bytes < sizeof(METAHEADER)) {
        metafile::SetError("metafile size " + std::to_string(bytes) + " bytes is shorter than its header");
        return false;
    }
    // Some writers count a placeable header in the size as well, so that it
    // claims more than is there. Such a metafile is taken when its records,
    // up to the end record, lie inside the bytes there; what really runs
    // past them is refused.
    bool oversized = bytes > b.size;
    // The walk stays inside both the claimed size and the bytes there. When the header claims less
    // than is there, the surplus lies past the limit and MakePlain does not copy it.
    size_t limit = oversized ? b.size : size_t(bytes);
    // For an oversized header, a broken walk is put down to the size claim, so the error names
    // that rather than a single record.
    auto tooLong = [&]() {
        metafile::SetError("metafile size " + std::to_string(bytes) + " bytes does not fit the " +
                           std::to_string(b.size) + " bytes there");
        return false;
    };
    size_t offset = sizeof(METAHEADER);
    bool ended = false;
    while (offset < limit) {
        // Six bytes are the smallest record: a 32-bit size in words and a 16-bit function number.
        if (limit - offset < 6) {
            if (oversized)
                return tooLong();
            metafile::SetError("truncated record at offset " + std::to_string(offset));
            return false;
        }
        uint64_t size = uint64_t(b.U32(offset)) * 2;
        uint16_t function = b.U16(offset + 4);
        // A size below the record's own head is refused; a size of 0 would also keep the walk at
        // the same offset for ever.
        if (size < 6) {
            metafile::SetError("record of size " + std::to_string(size) + " at offset " + std::to_string(offset));
            return false;
        }
        // Compared with what is left, not by adding to offset, so a huge size cannot wrap round
        // and pass.
        if (size > limit - offset) {
            if (oversized)
                return tooLong();
            metafile::SetError("record at offset " + std::to_string(offset) + " runs beyond the end");
            return false;
        }
        // Moved on before the end test, so that after the end record offset is the length up to
        // and including it, which the oversized case uses as the true size.
        offset += size;
        if (function == META_EOF) {
            ended = true;
            break;
        }
    }
    if (!ended) {
        if (oversized)
            return tooLong();
        metafile::SetError("metafile without an end record");
        return false;
    }
    if (oversized) {
        // The metafile ends with its end record; its header is told so.
        bytes = offset;
        // Back to words. With 100 bytes there and a header that counts 22 bytes too many, mtSize
        // comes in as 61 and bytes as 122; an end record that finishes at 100 makes mtSize 50.
        h.mtSize = DWORD(bytes / 2);
    }
    info->Bytes = DWORD(bytes);
    return true;
}

// Takes over the bits, and the caller owns the returned handle until DeleteMetaFile. The error
// text is cleared here, so a successful load leaves no message from an earlier failure.
HMETAFILE RegisterMetafile(std::vector<uint8_t> bits, const TMetaFileInfo& info)
{
    auto* h = new HMETAFILE__{std::move(bits), info};
    std::lock_guard<std::mutex> lock(metafileHandlesLock);
    metafileHandles.insert(h);
    lastError.Get().clear();
    return h;
}

// The way in for plain bits, whether or not a placeable header was taken off first. info arrives
// with the placeable fields set by the caller, and CheckWmf adds Header and Bytes. The data is
// copied, so the caller's buffer may go away afterwards.
HMETAFILE MakePlain(const uint8_t* data, size_t size, TMetaFileInfo info)
{
    // Null data becomes an empty range, which CheckWmf refuses as a truncated header.
    if (!data)
        size = 0;
    // Has to come before the copy: info.Bytes, which says how much to copy, is known only after
    // the check.
    if (!CheckWmf({data, size}, &info))
        return nullptr;
    std::vector<uint8_t> bits(data, data + info.Bytes);
    // The kept bits carry the size they really have (see CheckWmf).
    for (int i = 0; i < 4; ++i)
        bits[6 + i] = uint8_t(info.Header.mtSize >> (8 * i));
    return RegisterMetafile(std::move(bits), info);
}

}  // namespace

// ================================================================ shared helpers
namespace metafile {

void SetError(const std::string& reason) { lastError.Get() = reason; }

// Replaces the contents of out on success and leaves them alone on failure. Either failure leaves
// its reason in this thread's error text.
bool ReadFileBytes(const char* path, std::vector<uint8_t>* out)
{
    if (!path) {
        SetError("no file name");
        return false;
    }
    std::string bytes, error;
    if (!ReadWholeFile(path, &bytes, &error)) {
        SetError(error);
        return false;
    }
    out->assign(bytes.begin(), bytes.end());
    return true;
}

// Gives the context's whole logical-to-device mapping as one matrix. With Qt's row vectors, world
// * page applies the world transform first and the page mapping after it, which is the order GDI
// uses.
QTransform DcTransform(HDC dc)
{
    QTransform world;
    // A world transform other than the identity exists only in the advanced graphics mode;
    // otherwise world stays the identity.
    if (GetGraphicsMode(dc) == GM_ADVANCED) {
        XFORM x{};
        if (GetWorldTransform(dc, &x))
            world = QTransform(x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy);
    }
    POINT wo{}, vo{};
    SIZE we{1, 1}, ve{1, 1};
    GetWindowOrgEx(dc, &wo);
    GetViewportOrgEx(dc, &vo);
    GetWindowExtEx(dc, &we);
    GetViewportExtEx(dc, &ve);
    double sx = 1, sy = 1;
    // MM_TEXT is one to one whatever the extents say. A zero window extent also leaves the scale
    // at 1, which avoids a division by zero.
    if (GetMapMode(dc) != MM_TEXT && we.cx != 0 && we.cy != 0) {
        sx = double(ve.cx) / we.cx;
        sy = double(ve.cy) / we.cy;
    }
    // The offsets send the window origin to the viewport origin: with wo.x 10, sx 2 and vo.x 5 the
    // offset is -15, and x = 10 lands on 5.
    QTransform page(sx, 0, 0, sy, vo.x - wo.x * sx, vo.y - wo.y * sy);
    return world * page;
}

XFORM ToXform(const QTransform& t)
{
    return XFORM{float(t.m11()), float(t.m12()), float(t.m21()), float(t.m22()), float(t.dx()), float(t.dy())};
}

// Builds the window-to-viewport matrix from the stored fields alone, without asking a context.
// Modes that are not listed, MM_TEXT among them, scale by 1 and just move the origins.
QTransform Mapping::Page() const
{
    double sx = 1, sy = 1;
    // Takes the length of one logical unit in millimetres. The y scale is negative because y grows
    // upwards in the fixed metric and English modes but downwards on the device.
    auto metric = [&](double mmPerUnit) {
        sx = pxPerMmX * mmPerUnit;
        sy = -pxPerMmY * mmPerUnit;
    };
    switch (mode) {
    case MM_LOMETRIC: metric(0.1); break;
    case MM_HIMETRIC: metric(0.01); break;
    // A hundredth of an inch in millimetres, 25.4 / 100; the next mode uses a thousandth, and a
    // twip is 1/1440 inch.
    case MM_LOENGLISH: metric(0.254); break;
    case MM_HIENGLISH: metric(0.0254); break;
    case MM_TWIPS: metric(25.4 / 1440); break;
    case MM_ISOTROPIC:
    case MM_ANISOTROPIC:
        // A zero window extent keeps the scale at 1 instead of dividing by it.
        if (wExtX != 0 && wExtY != 0) {
            sx = vExtX / wExtX;
            sy = vExtY / wExtY;
            if (mode == MM_ISOTROPIC) {
                // Isotropic mapping uses one size of unit on both axes, the smaller, so that the
                // picture fits. Scales of 2 and -1 become 1 and -1: copysign keeps any mirroring.
                double s = std::min(std::fabs(sx), std::fabs(sy));
                sx = std::copysign(s, sx);
                sy = std::copysign(s, sy);
            }
        }
        break;
    default: break;
    }
    return QTransform(sx, 0, 0, sy, vOrgX - wOrgX * sx, vOrgY - wOrgY * sy);
}

// Puts the mapping on the context, replacing the mapping it had. base is applied last, after world
// and page. There are two ways to set it, because the graphics mode also decides how the edges of
// shapes are treated.
void Mapping::Apply(HDC dc, const QTransform& base) const
{
    QTransform full = world * Page() * base;
    if (world.isIdentity() && full.m12() == 0 && full.m21() == 0) {
        // Scaling and moving only: the context's own mapping does it in the
        // compatible graphics mode, so that shapes keep their edges as
        // recorded (right and bottom excluded).
        ModifyWorldTransform(dc, nullptr, MWT_IDENTITY);
        // The world transform has to be the identity by now, since GDI refuses to leave the
        // advanced mode while another one is set.
        SetGraphicsMode(dc, GM_COMPATIBLE);
        // Extents are integers, so the scale is written as a fraction over 65536: 0.5 becomes a
        // viewport extent of 32768 against a window extent of 65536.
        constexpr int kUnit = 1 << 16;
        // Set before the extents, which GDI ignores in the fixed mapping modes.
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowOrgEx(dc, 0, 0, nullptr);
        SetWindowExtEx(dc, kUnit, kUnit, nullptr);
        // Rounds the scale to that fraction, keeps it in the int range, and turns 0 into 1,
        // because a zero extent is not valid and would leave the old one in force.
        auto ext = [](double s) {
            double v = std::round(s * kUnit);
            v = std::clamp(v, -double(INT32_MAX), double(INT32_MAX));
            return int(v != 0 ? v : 1);
        };
        SetViewportExtEx(dc, ext(full.m11()), ext(full.m22()), nullptr);
        // The offset goes in as whole device pixels. The clamp to 1e9 keeps the conversion to int
        // in range for extreme transforms.
        SetViewportOrgEx(dc, int(std::lround(std::clamp(full.dx(), -1e9, 1e9))),
                         int(std::lround(std::clamp(full.dy(), -1e9, 1e9))), nullptr);
        return;
    }
    // Rotation, shear or a recorded world transform needs the advanced mode, and it must be set
    // first: SetWorldTransform fails in the compatible one.
    SetGraphicsMode(dc, GM_ADVANCED);
    // The page mapping is made neutral, with MM_TEXT and zero origins, so that the scale and
    // offset already contained in full are not applied twice.
    SetMapMode(dc, MM_TEXT);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    XFORM x = ToXform(full);
    SetWorldTransform(dc, &x);
}

// Draws a bitmap whose header, colour table and pixels lie one after the other in a record.
// Returns false when the bytes do not hold such a bitmap or when the drawing call reports zero
// lines.
bool StretchPackedDib(HDC dc, int x, int y, int w, int h, int xs, int ys, int ws, int hs, const uint8_t* dib,
                      size_t size, UINT usage, DWORD rop)
{
    if (!dib || size < sizeof(BITMAPINFOHEADER) || !ValidatePackedDib(dib, size, nullptr))
        return false;
    // An aligned copy: the header is read as a structure.
    std::vector<uint32_t> copy((size + 3) / 4);
    // The vector of 32-bit words gives the alignment that a position inside a record does not; 41
    // bytes take 11 words. info, header and bits all point into this copy, so it must outlive the
    // drawing call.
    std::memcpy(copy.data(), dib, size);
    const auto* info = reinterpret_cast<const BITMAPINFO*>(copy.data());
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(copy.data());
    size_t bitsOffset = DibHeaderSize(*header);
    // Without this test the pixel pointer could start beyond the copy.
    if (bitsOffset > size)
        return false;
    const uint8_t* bits = reinterpret_cast<const uint8_t*>(copy.data()) + bitsOffset;
    return StretchDIBits(dc, x, y, w, h, xs, ys, ws, hs, bits, info, usage, rop) != 0;
}

}  // namespace metafile

// The reason for this thread's last failure. RegisterMetafile empties it, so it does not outlast
// the next successful load or copy.
std::string GetMetafileError() { return lastError.Get(); }

// ================================================================ loading
HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE* data) { return MakePlain(data, size, TMetaFileInfo{}); }

// Accepts both forms. A placeable header is recognised by its key in the first four bytes, read
// into info and stripped, so that the kept bits start at METAHEADER either way.
HMETAFILE LoadMetaFileBytes(const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    // A null pointer counts as empty. It then fails the key test and ends in MakePlain, which
    // reports a truncated header.
    metafile::Bytes b{p, p ? size : 0};
    if (b.size >= 4 && b.U32(0) == PLACEABLE_METAFILE_KEY) {
        if (b.size < sizeof(PLACEABLEMETAHEADER)) {
            metafile::SetError("truncated placeable header: " + std::to_string(b.size) + " bytes");
            return nullptr;
        }
        TMetaFileInfo info;
        info.Placeable = true;
        // Four signed 16-bit values in the order left, top, right, bottom, because the bounds may
        // begin at negative coordinates.
        info.Bounds = RECT{b.S16(6), b.S16(8), b.S16(10), b.S16(12)};
        info.Inch = b.U16(14);
        return MakePlain(p + sizeof(PLACEABLEMETAHEADER), b.size - sizeof(PLACEABLEMETAHEADER), info);
    }
    return MakePlain(p, b.size, TMetaFileInfo{});
}

// Takes plain metafile files only. One with a placeable header is refused with its own message,
// while LoadMetaFile reads both kinds.
HMETAFILE GetMetaFileA(const char* path)
{
    std::vector<uint8_t> bytes;
    if (!metafile::ReadFileBytes(path, &bytes))
        return nullptr;
    if (bytes.size() >= 4 && metafile::Bytes{bytes.data(), bytes.size()}.U32(0) == PLACEABLE_METAFILE_KEY) {
        metafile::SetError("a placeable metafile file");
        return nullptr;
    }
    return SetMetaFileBitsEx(UINT(bytes.size()), bytes.data());
}

HMETAFILE LoadMetaFile(const char* path)
{
    std::vector<uint8_t> bytes;
    if (!metafile::ReadFileBytes(path, &bytes))
        return nullptr;
    return LoadMetaFileBytes(bytes.data(), bytes.size());
}

// Called with null data it returns the size needed. A buffer that is too small gets nothing and
// the result is 0, the same as for a dead handle. The bytes begin at METAHEADER, with no placeable
// header even if one was loaded.
UINT GetMetaFileBitsEx(HMETAFILE metafile, UINT size, void* data)
{
    HMETAFILE__* m = LiveMetafile(metafile);
    if (!m)
        return 0;
    if (!data)
        return UINT(m->bits.size());
    if (size < m->bits.size())
        return 0;
    std::memcpy(data, m->bits.data(), m->bits.size());
    return UINT(m->bits.size());
}

// Hands out a copy of the facts gathered at loading, including the bounds and units of a placeable
// header that the kept bits no longer contain.
BOOL GetMetaFileInfo(HMETAFILE metafile, TMetaFileInfo* info)
{
    HMETAFILE__* m = LiveMetafile(metafile);
    if (!m || !info)
        return FALSE;
    *info = m->info;
    return TRUE;
}

// Makes an independent second metafile and, when a file name is given, writes the bits there
// first. The file holds the plain metafile; the placeable facts pass on only in the new handle's
// info. The caller must delete the returned handle as well.
HMETAFILE CopyMetaFileA(HMETAFILE metafile, const char* file)
{
    HMETAFILE__* m = LiveMetafile(metafile);
    if (!m)
        return nullptr;
    if (file) {
        // Through a symbolic link its target is replaced and the link stays.
        const std::string target = WriteTargetOf(file);
        if (target.empty()) {
            metafile::SetError(std::string("cannot write ") + file);
            return nullptr;
        }
        // The temporary file lies beside the target so that the rename stays within one file
        // system and replaces the target in one step. Until then an existing target keeps its old
        // contents.
        const std::string temp = TemporaryNameBeside(target);
        KeepTemporary(temp);
        bool ok = false;
        {
            // The inner block closes the stream before the rename below, so the name is moved only
            // after the buffered bytes have been handed over.
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(m->bits.data()), std::streamsize(m->bits.size()));
            ok = bool(out);
        }
        ok = ok && std::rename(temp.c_str(), target.c_str()) == 0;
        if (!ok)
            std::remove(temp.c_str());
        // Done on both paths: by now the name has either become the target or been removed.
        ForgetTemporary(temp);
        if (!ok) {
            metafile::SetError(std::string("cannot write ") + file);
            return nullptr;
        }
    }
    return RegisterMetafile(m->bits, m->info);
}

// The handle leaves the registry before its memory is freed, both under the lock. A second delete
// of the same handle finds no entry and returns FALSE instead of freeing twice.
BOOL DeleteMetaFile(HMETAFILE metafile)
{
    std::lock_guard<std::mutex> lock(metafileHandlesLock);
    if (!metafile || !metafileHandles.erase(metafile))
        return FALSE;
    delete metafile;
    return TRUE;
}

// ================================================================ playing
namespace {

// The state of one play: the metafile's object table and, for a metafile
// played inside an enhanced one, its own mapping.
class WmfPlayer {
public:
    // A base means the play takes place inside an enhanced metafile: the mapping records then
    // change map_, and Apply joins it with base. Without a base those records go straight to the
    // context. The first Apply makes the starting mode and viewport hold before any record runs.
    WmfPlayer(HDC dc, const QTransform* base, int mapMode, SIZE viewportExt) : dc_(dc)
    {
        if (base) {
            virtual_ = true;
            base_ = *base;
            map_.mode = mapMode;
            map_.vExtX = viewportExt.cx;
            map_.vExtY = viewportExt.cy;
            map_.Apply(dc_, base_);
        }
    }

    // Frees what the metafile created and did not delete. Null entries are free slots or
    // placeholders.
    ~WmfPlayer()
    {
        for (HGDIOBJ o : objects_)
            if (o)
                DeleteObject(o);
    }

    // Walks the records up to the end record. Returns false for bits shorter than a header or a
    // record whose size does not fit; what was drawn before it stays drawn. Running out of bytes
    // without an end record still counts as success.
    bool Play(const std::vector<uint8_t>& bits)
    {
        metafile::Bytes b{bits.data(), bits.size()};
        if (b.size < sizeof(METAHEADER))
            return false;
        // The header's object count at offset 10 fixes the table size for the whole play; the
        // table does not grow.
        objects_.assign(b.U16(10), nullptr);
        occupied_.assign(objects_.size(), false);
        size_t offset = sizeof(METAHEADER);
        while (b.Has(offset, 6)) {
            uint64_t size = uint64_t(b.U32(offset)) * 2;
            uint16_t function = b.U16(offset + 4);
            if (size < 6 || size > b.size - offset)
                return false;
            if (function == META_EOF)
                break;
            // Passes on the parameters alone: the six bytes of size and function number are taken
            // off, so offset 0 in the players is the first parameter.
            Record(function, b.Sub(offset + 6, size_t(size) - 6));
            offset += size;
        }
        return true;
    }

private:
    void Record(uint16_t function, metafile::Bytes p);
    // Each of these players returns true when the function number belongs to it, even if the
    // parameters were too short to draw anything. False means just that the number is not in its
    // list.
    bool PlayState(uint16_t function, metafile::Bytes p);
    bool PlayMapping(uint16_t function, metafile::Bytes p);
    bool PlayShape(uint16_t function, metafile::Bytes p);
    bool PlayText(uint16_t function, metafile::Bytes p);
    bool PlayBitmap(uint16_t function, metafile::Bytes p);
    bool PlayObjectTable(uint16_t function, metafile::Bytes p);
    // Takes ownership of the object. Null is allowed and still uses up a slot, which keeps the
    // numbers of later objects as the metafile counts them.
    void Add(HGDIOBJ object)
    {
        // The first free entry of the table takes the object; a full table
        // drops it (the records that name it find nothing).
        for (size_t i = 0; i < objects_.size(); ++i)
            if (!occupied_[i]) {
                objects_[i] = object;
                occupied_[i] = true;
                return;
            }
        if (object)
            DeleteObject(object);
    }
    // All or nothing: unless every point lies inside the record, the result is empty. Points are
    // stored x before y, unlike the reversed parameters of other records.
    std::vector<POINT> Points(metafile::Bytes p, size_t offset, size_t count)
    {
        std::vector<POINT> pts;
        if (!p.Has(offset, count * 4))
            return pts;
        pts.resize(count);
        for (size_t i = 0; i < count; ++i)
            pts[i] = POINT{p.S16(offset + 4 * i), p.S16(offset + 4 * i + 2)};
        return pts;
    }
    // Needed after every change to map_, which has no effect on the context by itself. Without a
    // base it does nothing, since the records then changed the context directly.
    void Remap()
    {
        if (virtual_)
            map_.Apply(dc_, base_);
    }

    // Belongs to the caller; the player neither saves nor restores it as a whole.
    HDC dc_;
    bool virtual_ = false;
    QTransform base_;
    metafile::Mapping map_;
    // One mapping for each SaveDC this metafile made, newest last. It stays in step with the
    // context's own stack.
    std::vector<metafile::Mapping> saved_;
    std::vector<HGDIOBJ> objects_;
    // Separate from objects_ because a placeholder is a null object in a slot that is taken; a
    // null test alone would hand that slot out again.
    std::vector<bool> occupied_;
};

// One record: each family of records has its player; escapes other than
// the miter limit, palettes, regions, flood fills and the rest draw nothing
// here.
void WmfPlayer::Record(uint16_t function, metafile::Bytes p)
{
    // The chain stops at the first player that knows the number. The lists do not overlap, so
    // their order does not change the result; a number none of them knows is skipped.
    if (!PlayState(function, p) && !PlayMapping(function, p) && !PlayShape(function, p) && !PlayText(function, p) &&
        !PlayBitmap(function, p))
        PlayObjectTable(function, p);
}

// Device state: modes, colours, text alignment, clipping, saving and restoring, the miter-limit escape.
bool WmfPlayer::PlayState(uint16_t function, metafile::Bytes p)
{
    // Parameters come in reverse order of the call's arguments.
    auto s = [&](size_t word) { return int(p.S16(word * 2)); };
    switch (function) {
    case META_SAVEDC:
        // The mapping is stored only if the context really saved its state; otherwise the two
        // stacks would drift apart and a later restore would pick the wrong entry.
        if (SaveDC(dc_))
            saved_.push_back(map_);
        break;
    case META_SETBKMODE: SetBkMode(dc_, s(0)); break;
    case META_SETROP2: SetROP2(dc_, s(0)); break;
    case META_SETPOLYFILLMODE: SetPolyFillMode(dc_, s(0)); break;
    case META_SETSTRETCHBLTMODE: SetStretchBltMode(dc_, s(0)); break;
    case META_SETTEXTCHAREXTRA: SetTextCharacterExtra(dc_, s(0)); break;
    // Read unsigned, unlike its neighbours, because the value is a set of flags.
    case META_SETTEXTALIGN: SetTextAlign(dc_, UINT(p.U16(0))); break;
    // The top byte of a COLORREF can mark a palette reference; clearing it leaves plain red, green
    // and blue.
    case META_SETBKCOLOR: SetBkColor(dc_, p.U32(0) & 0x00FFFFFF); break;
    case META_SETTEXTCOLOR: SetTextColor(dc_, p.U32(0) & 0x00FFFFFF); break;
    case META_SETTEXTJUSTIFICATION: SetTextJustification(dc_, s(1), s(0)); break;
    case META_EXCLUDECLIPRECT: ExcludeClipRect(dc_, s(3), s(2), s(1), s(0)); break;
    case META_INTERSECTCLIPRECT: IntersectClipRect(dc_, s(3), s(2), s(1), s(0)); break;
    case META_OFFSETCLIPRGN: OffsetClipRgn(dc_, s(1), s(0)); break;
    case META_ESCAPE: {
        // The format has no record for the miter limit: writers that set
        // one put it in the SETMITERLIMIT escape (a 32-bit integer).
        constexpr uint16_t kSetMiterLimit = 0x0017;
        // The escape starts with its number and its byte count, so the data begins at offset 4.
        // Both the stated count and the bytes really there must cover the integer.
        if (p.U16(0) == kSetMiterLimit && p.U16(2) >= 4 && p.Has(4, 4)) {
            int32_t limit = p.S32(4);
            if (limit >= 1)
                SetMiterLimit(dc_, float(limit), nullptr);
        }
        break;
    }
    case META_RESTOREDC: {
        int n = s(0);
        if (n >= 0 || saved_.empty())
            break;  // only relative restores of states this metafile saved
        // Limited to the states this metafile saved, so it cannot pop one the caller saved. With
        // three saved and n = -2, back is 2: map_ becomes saved_[1] and one entry stays. With n =
        // -9, back is 3.
        size_t back = std::min<size_t>(size_t(-n), saved_.size());
        RestoreDC(dc_, -int(back));
        map_ = saved_[saved_.size() - back];
        saved_.resize(saved_.size() - back);
        // Comes after the context's own restore, so that the mapping left in force is the one
        // built from the restored map_ and base_.
        Remap();
        break;
    }
    default:
        return false;
    }
    return true;
}

// The mapping: map mode, window and viewport origins and extents (kept in the player's own mapping when the metafile plays inside an enhanced one).
bool WmfPlayer::PlayMapping(uint16_t function, metafile::Bytes p)
{
    // Parameters come in reverse order of the call's arguments.
    auto s = [&](size_t word) { return int(p.S16(word * 2)); };
    switch (function) {
    case META_SETMAPMODE:
        if (virtual_) {
            map_.mode = s(0);
            Remap();
        } else {
            SetMapMode(dc_, s(0));
        }
        break;
    case META_SETWINDOWORG:
        if (virtual_) {
            map_.wOrgX = s(1);
            map_.wOrgY = s(0);
            Remap();
        } else {
            SetWindowOrgEx(dc_, s(1), s(0), nullptr);
        }
        break;
    case META_SETWINDOWEXT:
        if (virtual_) {
            // Follows GDI's rule for a real context: extents count only in the isotropic and
            // anisotropic modes, and zero is not a valid extent.
            if (s(1) != 0 && s(0) != 0 && (map_.mode == MM_ISOTROPIC || map_.mode == MM_ANISOTROPIC)) {
                map_.wExtX = s(1);
                map_.wExtY = s(0);
                Remap();
            }
        } else {
            SetWindowExtEx(dc_, s(1), s(0), nullptr);
        }
        break;
    case META_SETVIEWPORTORG:
        if (virtual_) {
            map_.vOrgX = s(1);
            map_.vOrgY = s(0);
            Remap();
        } else {
            SetViewportOrgEx(dc_, s(1), s(0), nullptr);
        }
        break;
    case META_SETVIEWPORTEXT:
        if (virtual_) {
            // The same rule as for the window extent, applied to the viewport.
            if (s(1) != 0 && s(0) != 0 && (map_.mode == MM_ISOTROPIC || map_.mode == MM_ANISOTROPIC)) {
                map_.vExtX = s(1);
                map_.vExtY = s(0);
                Remap();
            }
        } else {
            SetViewportExtEx(dc_, s(1), s(0), nullptr);
        }
        break;
    case META_OFFSETWINDOWORG:
        if (virtual_) {
            map_.wOrgX += s(1);
            map_.wOrgY += s(0);
            Remap();
        } else {
            OffsetWindowOrgEx(dc_, s(1), s(0), nullptr);
        }
        break;
    case META_OFFSETVIEWPORTORG:
        if (virtual_) {
            map_.vOrgX += s(1);
            map_.vOrgY += s(0);
            Remap();
        } else {
            OffsetViewportOrgEx(dc_, s(1), s(0), nullptr);
        }
        break;
    case META_SCALEWINDOWEXT:
    case META_SCALEVIEWPORTEXT: {
        // yDenom, yNum, xDenom, xNum
        int yd = s(0), yn = s(1), xd = s(2), xn = s(3);
        // A zero denominator makes the whole record void, for both axes.
        if (xd == 0 || yd == 0)
            break;
        bool window = function == META_SCALEWINDOWEXT;
        if (virtual_) {
            // References into map_, so the two assignments below change the stored extents
            // themselves.
            double& ex = window ? map_.wExtX : map_.vExtX;
            double& ey = window ? map_.wExtY : map_.vExtY;
            // Cut to a whole number, as integer extents would be: 100 scaled by 1/3 becomes 33.
            ex = std::trunc(ex * xn / xd);
            ey = std::trunc(ey * yn / yd);
            Remap();
        } else {
            SIZE e{};
            if (window ? GetWindowExtEx(dc_, &e) : GetViewportExtEx(dc_, &e)) {
                // Multiplied in 64 bits before the division, so a large extent times the numerator
                // does not overflow on the way.
                int x = int(int64_t(e.cx) * xn / xd), y = int(int64_t(e.cy) * yn / yd);
                if (window)
                    SetWindowExtEx(dc_, x, y, nullptr);
                else
                    SetViewportExtEx(dc_, x, y, nullptr);
            }
        }
        break;
    }
    default:
        return false;
    }
    return true;
}

// Lines, rectangles, ellipses, arcs, polygons, pixels and pattern blits.
bool WmfPlayer::PlayShape(uint16_t function, metafile::Bytes p)
{
    // Parameters come in reverse order of the call's arguments.
    auto s = [&](size_t word) { return int(p.S16(word * 2)); };
    switch (function) {
    case META_LINETO: LineTo(dc_, s(1), s(0)); break;
    case META_MOVETO: MoveToEx(dc_, s(1), s(0), nullptr); break;
    case META_RECTANGLE: Rectangle(dc_, s(3), s(2), s(1), s(0)); break;
    case META_ELLIPSE: Ellipse(dc_, s(3), s(2), s(1), s(0)); break;
    case META_ROUNDRECT: RoundRect(dc_, s(5), s(4), s(3), s(2), s(1), s(0)); break;
    case META_ARC:
    case META_PIE:
    case META_CHORD: {
        // The box comes last in the record and the end point first: s(7) is the left edge, while
        // s(1) and s(0) are x and y of the end point.
        int l = s(7), t = s(6), r = s(5), bt = s(4), xs = s(3), ys = s(2), xe = s(1), ye = s(0);
        if (function == META_ARC)
            Arc(dc_, l, t, r, bt, xs, ys, xe, ye);
        else if (function == META_PIE)
            Pie(dc_, l, t, r, bt, xs, ys, xe, ye);
        else
            Chord(dc_, l, t, r, bt, xs, ys, xe, ye);
        break;
    }
    // The colour fills the first two words, so y is word 2 and x is word 3.
    case META_SETPIXEL: SetPixelV(dc_, s(3), s(2), p.U32(0) & 0x00FFFFFF); break;
    case META_PATBLT: PatBlt(dc_, s(5), s(4), s(3), s(2), p.U32(0)); break;
    case META_POLYGON:
    case META_POLYLINE: {
        int count = s(0);
        // A negative count turns into 0 and gives an empty list, as does a count larger than the
        // record holds; nothing is drawn then.
        std::vector<POINT> pts = Points(p, 2, size_t(std::max(count, 0)));
        if (pts.empty())
            break;
        if (function == META_POLYGON)
            Polygon(dc_, pts.data(), int(pts.size()));
        else
            Polyline(dc_, pts.data(), int(pts.size()));
        break;
    }
    case META_POLYPOLYGON: {
        int polygons = s(0);
        // The list of counts must lie inside the record before a vector of that size is made.
        if (polygons <= 0 || !p.Has(2, size_t(polygons) * 2))
            break;
        std::vector<INT> counts(polygons);
        size_t total = 0;
        for (int i = 0; i < polygons; ++i) {
            counts[i] = p.U16(2 + 2 * i);
            total += counts[i];
        }
        // All points follow the counts in one run. For two polygons of 3 and 4 points the counts
        // lie at offsets 2 and 4, and the 7 points take 28 bytes from offset 6.
        std::vector<POINT> pts = Points(p, 2 + 2 * size_t(polygons), total);
        // Points gives an empty list when the record is too short, so comparing with total keeps
        // PolyPolygon from reading points that are not there.
        if (pts.size() == total && total > 0)
            PolyPolygon(dc_, pts.data(), counts.data(), polygons);
        break;
    }
    default:
        return false;
    }
    return true;
}

// Text output.
bool WmfPlayer::PlayText(uint16_t function, metafile::Bytes p)
{
    // Parameters come in reverse order of the call's arguments.
    auto s = [&](size_t word) { return int(p.S16(word * 2)); };
    switch (function) {
    case META_TEXTOUT: {
        int count = s(0);
        // The string is padded to an even length and the position follows it: 5 characters take 6
        // bytes, so y is at offset 8 and x at 10.
        size_t padded = (size_t(std::max(count, 0)) + 1) & ~size_t(1);
        if (count <= 0 || !p.Has(2, padded + 4))
            break;
        const char* text = reinterpret_cast<const char*>(p.data + 2);
        int y = p.S16(2 + padded), x = p.S16(4 + padded);
        TextOutA(dc_, x, y, text, count);
        break;
    }
    case META_EXTTEXTOUT: {
        int y = s(0), x = s(1), count = s(2);
        UINT options = p.U16(6);
        size_t offset = 8;
        RECT rect{};
        // The rectangle is in the record only when one of these two flags is set; the text then
        // starts at offset 16 instead of 8.
        bool hasRect = options & (ETO_OPAQUE | ETO_CLIPPED);
        if (hasRect) {
            if (!p.Has(offset, 8))
                break;
            rect = RECT{p.S16(offset), p.S16(offset + 2), p.S16(offset + 4), p.S16(offset + 6)};
            offset += 8;
        }
        if (count < 0 || !p.Has(offset, size_t(count)))
            break;
        const char* text = reinterpret_cast<const char*>(p.data + offset);
        // The spacing list starts after the padded text: with 3 characters from offset 8 it begins
        // at 12.
        size_t dxOffset = offset + ((size_t(count) + 1) & ~size_t(1));
        std::vector<INT> dx;
        // The list is optional and used only when it is complete. Otherwise dx stays empty and a
        // null pointer asks for the font's own spacing.
        if (count > 0 && p.Has(dxOffset, size_t(count) * 2)) {
            dx.resize(count);
            for (int i = 0; i < count; ++i)
                dx[i] = p.S16(dxOffset + 2 * i);
        }
        // Only the two rectangle flags are passed on. A count of 0 still makes the call, because
        // an opaque rectangle is filled even without text.
        ExtTextOutA(dc_, x, y, options & (ETO_OPAQUE | ETO_CLIPPED), hasRect ? &rect : nullptr,
                    count ? text : "", UINT(count), dx.empty() ? nullptr : dx.data());
        break;
    }
    default:
        return false;
    }
    return true;
}

// Bitmaps drawn from packed DIBs.
bool WmfPlayer::PlayBitmap(uint16_t function, metafile::Bytes p)
{
    // Parameters come in reverse order of the call's arguments.
    auto s = [&](size_t word) { return int(p.S16(word * 2)); };
    switch (function) {
    case META_STRETCHDIB: {
        // rop, usage, srcHeight, srcWidth, ySrc, xSrc, destHeight, destWidth, yDest, xDest, DIB
        if (!p.Has(0, 22))
            break;
        DWORD rop = p.U32(0);
        UINT usage = p.U16(4);
        // Eleven words come before the bitmap, hence the 22. The rop takes words 0 and 1 and the
        // usage word 2, so the source height is s(3) and the destination x is s(10).
        metafile::StretchPackedDib(dc_, s(10), s(9), s(8), s(7), s(6), s(5), s(4), s(3), p.data + 22, p.size - 22,
                                   usage, rop);
        break;
    }
    case META_DIBSTRETCHBLT: {
        // rop, srcHeight, srcWidth, ySrc, xSrc, destHeight, destWidth, yDest, xDest, DIB
        if (!p.Has(0, 20))
            break;
        DWORD rop = p.U32(0);
        if (p.size <= 22) {  // without a bitmap: a pattern blit (one reserved word more)
            // The reserved word sits between the source and the destination values, which moves
            // each destination value up by one: the x that is s(9) with a bitmap is s(10) here.
            PatBlt(dc_, s(10), s(9), s(8), s(7), rop);
            break;
        }
        // There is no usage word in this record, so each value lies one word earlier than in
        // META_STRETCHDIB, and the colour table is taken as RGB.
        metafile::StretchPackedDib(dc_, s(9), s(8), s(7), s(6), s(5), s(4), s(3), s(2), p.data + 20, p.size - 20,
                                   DIB_RGB_COLORS, rop);
        break;
    }
    case META_DIBBITBLT: {
        // rop, ySrc, xSrc, height, width, yDest, xDest, DIB
        if (!p.Has(0, 16))
            break;
        DWORD rop = p.U32(0);
        // Here too a record without a bitmap has one word more, so its destination starts at s(5),
        // not s(4).
        if (p.size <= 18) {
            PatBlt(dc_, s(8), s(7), s(6), s(5), rop);
            break;
        }
        // The record has one width and one height, used for source and destination alike, so
        // nothing is scaled.
        int w = s(5), h = s(4);
        metafile::StretchPackedDib(dc_, s(7), s(6), w, h, s(3), s(2), w, h, p.data + 16, p.size - 16,
                                   DIB_RGB_COLORS, rop);
        break;
    }
    case META_SETDIBTODEV: {
        // usage, scanCount, startScan, ySrc, xSrc, height, width, yDest, xDest, DIB
        if (!p.Has(0, 18))
            break;
        int w = s(6), h = s(5);
        metafile::StretchPackedDib(dc_, s(8), s(7), w, h, s(4), s(3), w, h, p.data + 18, p.size - 18, p.U16(0),
                                   SRCCOPY);
        break;
    }
    default:
        return false;
    }
    return true;
}

// The object table: pens, brushes and fonts made, selected and deleted.
bool WmfPlayer::PlayObjectTable(uint16_t function, metafile::Bytes p)
{
    switch (function) {
    case META_CREATEPENINDIRECT: {
        // A record too short to read still takes a slot; without that, every later object would
        // get a number one too low.
        if (!p.Has(0, 10)) {
            Add(nullptr);
            break;
        }
        // The width is stored as a point, of which GDI uses x alone.
        LOGPEN pen{p.U16(0), POINT{p.S16(2), p.S16(4)}, p.U32(6) & 0x00FFFFFF};
        Add(CreatePenIndirect(&pen));
        break;
    }
    case META_CREATEBRUSHINDIRECT: {
        if (!p.Has(0, 8)) {
            Add(nullptr);
            break;
        }
        LOGBRUSH brush{p.U16(0), p.U32(2) & 0x00FFFFFF, p.U16(6)};
        if (brush.lbStyle != BS_SOLID && brush.lbStyle != BS_NULL && brush.lbStyle != BS_HATCHED)
            brush.lbStyle = BS_SOLID;  // patterns need a bitmap this record does not carry
        Add(CreateBrushIndirect(&brush));
        break;
    }
    case META_DIBCREATEPATTERNBRUSH: {
        HBRUSH brush = nullptr;
        // Two words, the style and the colour usage, come before the bitmap. It is checked here
        // because the brush call gets a pointer without a length.
        if (p.Has(0, 4) && p.size > 4 && ValidatePackedDib(p.data + 4, p.size - 4, nullptr)) {
            std::vector<uint32_t> copy((p.size - 4 + 3) / 4);
            std::memcpy(copy.data(), p.data + 4, p.size - 4);
            brush = CreateDIBPatternBrushPt(copy.data(), p.U16(2));
        }
        // If no brush can be made from the bitmap, a solid black one takes the slot, so that
        // selecting it still has an effect.
        Add(brush ? brush : CreateSolidBrush(0));
        break;
    }
    case META_CREATEFONTINDIRECT: {
        // The fixed part is five 16-bit values and eight single bytes; the face name follows at
        // offset 18 and may be cut short.
        if (!p.Has(0, 18)) {
            Add(nullptr);
            break;
        }
        LOGFONT font{};
        font.lfHeight = p.S16(0);
        font.lfWidth = p.S16(2);
        font.lfEscapement = p.S16(4);
        font.lfOrientation = p.S16(6);
        font.lfWeight = p.S16(8);
        font.lfItalic = p.U8(10);
        font.lfUnderline = p.U8(11);
        font.lfStrikeOut = p.U8(12);
        font.lfCharSet = p.U8(13);
        font.lfOutPrecision = p.U8(14);
        font.lfClipPrecision = p.U8(15);
        font.lfQuality = p.U8(16);
        font.lfPitchAndFamily = p.U8(17);
        // Stops at a zero byte, at the end of the record or one short of the buffer. The structure
        // starts out zeroed, so the name is terminated in each case.
        for (size_t i = 0; i + 1 < sizeof(font.lfFaceName) && p.Has(18 + i, 1) && p.U8(18 + i); ++i)
            font.lfFaceName[i] = char(p.U8(18 + i));
        Add(CreateFontIndirectA(&font));
        break;
    }
    case META_CREATEPALETTE:
    case META_CREATEPATTERNBRUSH:
    case META_CREATEREGION:
        // Kept as placeholders: they take a table entry that later records count on.
        Add(nullptr);
        break;
    case META_SELECTOBJECT: {
        size_t i = p.U16(0);
        // A number outside the table or a placeholder selects nothing, and the object selected
        // before stays in use.
        if (i < objects_.size() && objects_[i])
            SelectObject(dc_, objects_[i]);
        break;
    }
    case META_DELETEOBJECT: {
        size_t i = p.U16(0);
        if (i < objects_.size()) {
            if (objects_[i])
                DeleteObject(objects_[i]);
            objects_[i] = nullptr;
            // Makes the slot free for the next create record. With objects 0, 1 and 2 made and 1
            // deleted, the next one becomes 1, which is the number the records after it use.
            occupied_[i] = false;
        }
        break;
    }
    default:
        return false;
    }
    return true;
}

}  // namespace

namespace metafile {

// A null base plays with the context's own mapping, in which case mapMode and viewportExt are not
// used. The objects left in the table are deleted on return, when the player goes out of scope.
bool PlayWmfRecords(HDC dc, const std::vector<uint8_t>& bits, const QTransform* base, int mapMode,
                    SIZE viewportExt)
{
    WmfPlayer player(dc, base, mapMode, viewportExt);
    return player.Play(bits);
}

}  // namespace metafile

// ================================================================ recording
namespace {

// A metafile context: the records so far and the largest object table any
// of them needed.
struct WmfRecorder {
    // Empty for a metafile kept in memory.
    std::string file;
    std::vector<uint8_t> records;
    uint16_t objects = 0;
    // In words. It starts at 3, the size of a record without parameters, such as the end record.
    uint32_t maxRecord = 3;
};
// Held for each use of recorders. CloseMetaFile moves the entry out first and works on it without
// the lock.
std::mutex recordersLock;
// Being a key here is what makes a context a metafile context; PlayMetaFile decides by this
// between recording and drawing.
std::map<HDC, WmfRecorder> recorders;

// Writes the size in words, then the function number, both low byte first, then the parameters.
// bytes must be even: two bytes of parameters give 3 + 1 = 4 words.
void AppendRecord(WmfRecorder& r, uint16_t function, const uint8_t* params, size_t bytes)
{
    uint32_t words = uint32_t(3 + bytes / 2);
    for (int i = 0; i < 4; ++i)
        r.records.push_back(uint8_t(words >> (8 * i)));
    r.records.push_back(uint8_t(function));
    r.records.push_back(uint8_t(function >> 8));
    if (bytes)
        r.records.insert(r.records.end(), params, params + bytes);
    r.maxRecord = std::max(r.maxRecord, words);
}

void AppendWord(WmfRecorder& r, uint16_t function, uint16_t word)
{
    uint8_t p[2] = {uint8_t(word), uint8_t(word >> 8)};
    AppendRecord(r, function, p, 2);
}

// Has to name the same functions for which PlayObjectTable calls Add. If the two lists differ, the
// slot numbers tracked while recording no longer match those of the later play.
bool IsCreate(uint16_t function)
{
    switch (function) {
    case META_CREATEPENINDIRECT:
    case META_CREATEBRUSHINDIRECT:
    case META_CREATEFONTINDIRECT:
    case META_DIBCREATEPATTERNBRUSH:
    case META_CREATEPATTERNBRUSH:
    case META_CREATEPALETTE:
    case META_CREATEREGION: return true;
    default: return false;
    }
}

// Appends the records of a play of bits: state saved, the records, the
// objects still in the table deleted, state restored.
void RecordPlay(WmfRecorder& r, const std::vector<uint8_t>& bits)
{
    metafile::Bytes b{bits.data(), bits.size()};
    // Follows the object table of the metafile being copied, to know at the end which slots are
    // still taken.
    std::vector<bool> used(b.U16(10), false);
    // The largest table is enough, not the sum, because each play ends by deleting its objects and
    // the next one starts again from slot 0.
    r.objects = std::max<uint16_t>(r.objects, uint16_t(used.size()));
    AppendRecord(r, META_SAVEDC, nullptr, 0);
    size_t offset = sizeof(METAHEADER);
    while (b.Has(offset, 6)) {
        uint64_t size = uint64_t(b.U32(offset)) * 2;
        uint16_t function = b.U16(offset + 4);
        // The end record is left out: one in the middle would end the recorded metafile there.
        // CloseMetaFile adds a single one at the very end.
        if (size < 6 || size > b.size - offset || function == META_EOF)
            break;
        if (IsCreate(function)) {
            // The first free slot, the same choice WmfPlayer::Add makes when the records are
            // played.
            auto slot = std::find(used.begin(), used.end(), false);
            if (slot != used.end())
                *slot = true;
        } else if (function == META_DELETEOBJECT) {
            size_t i = b.U16(offset + 6);
            if (i < used.size())
                used[i] = false;
        }
        AppendRecord(r, function, bits.data() + offset + 6, size_t(size) - 6);
        offset += size;
    }
    // Stored as 0xFFFF and read back as -1, a relative restore by one, which undoes the
    // META_SAVEDC above.
    AppendWord(r, META_RESTOREDC, uint16_t(-1));
    for (size_t i = 0; i < used.size(); ++i)
        if (used[i])
            AppendWord(r, META_DELETEOBJECT, uint16_t(i));
}

}  // namespace

HDC CreateMetaFileA(const char* file)
{
    // A picture context stands for the device, so that every drawing call
    // on the metafile context finds a valid context.
    HDC dc = CreatePictureDC(nullptr, 1, 1);
    if (!dc)
        return nullptr;
    // The entry lives until CloseMetaFile takes it out, and with it goes the context.
    std::lock_guard<std::mutex> lock(recordersLock);
    recorders[dc].file = file ? file : "";
    return dc;
}

// Ends the recording: the context is closed and the caller gets a metafile handle. Returns null
// for a context that is not recording, which includes one already closed.
HMETAFILE CloseMetaFile(HDC dc)
{
    WmfRecorder r;
    {
        std::lock_guard<std::mutex> lock(recordersLock);
        auto it = recorders.find(dc);
        if (it == recorders.end())
            return nullptr;
        // The recording is moved out and its entry erased under the lock, so no other call can add
        // to it from here on.
        r = std::move(it->second);
        recorders.erase(it);
    }
    ClosePictureDC(dc);
    // Must come before the size is worked out, since the end record counts in it and CheckWmf
    // demands one.
    AppendRecord(r, META_EOF, nullptr, 0);
    std::vector<uint8_t> bits;
    auto put16 = [&](uint32_t x) {
        bits.push_back(uint8_t(x));
        bits.push_back(uint8_t(x >> 8));
    };
    // Header and records in words. A recording with nothing in it has 18 + 6 bytes, so 12 words.
    uint64_t words = (sizeof(METAHEADER) + r.records.size()) / 2;
    if (words > UINT32_MAX) {
        metafile::SetError("metafile too large");
        return nullptr;
    }
    // From here the nine header words are written in the order and with the offsets that CheckWmf
    // reads: type 2 when a file is named, otherwise 1.
    put16(r.file.empty() ? 1 : 2);
    put16(9);
    put16(0x0300);
    // The 32-bit size goes out as two words, the low one first; the largest record below is split
    // the same way.
    put16(uint32_t(words) & 0xFFFF);
    put16(uint32_t(words) >> 16);
    put16(r.objects);
    put16(r.maxRecord & 0xFFFF);
    put16(r.maxRecord >> 16);
    put16(0);
    bits.insert(bits.end(), r.records.begin(), r.records.end());
    // Sends the new bytes through the same check and registration as bits from outside.
    HMETAFILE mf = SetMetaFileBitsEx(UINT(bits.size()), bits.data());
    if (mf && !r.file.empty()) {
        // Writing the file also makes a second handle, which is not needed and is deleted at once.
        // If writing fails, the metafile itself is given up too, so the caller gets either both or
        // neither.
        HMETAFILE written = CopyMetaFileA(mf, r.file.c_str());
        if (!written) {
            DeleteMetaFile(mf);
            return nullptr;
        }
        DeleteMetaFile(written);
    }
    return mf;
}

// Draws the metafile, or copies its records when dc is itself recording. The context's state is
// the same afterwards as before, apart from what was drawn.
BOOL PlayMetaFile(HDC dc, HMETAFILE metafile)
{
    HMETAFILE__* m = LiveMetafile(metafile);
    if (!m)
        return FALSE;
    {
        std::lock_guard<std::mutex> lock(recordersLock);
        auto it = recorders.find(dc);
        if (it != recorders.end()) {
            // Runs with the lock held, because it writes to the recorder inside the map.
            RecordPlay(it->second, m->bits);
            return TRUE;
        }
    }
    int saved = SaveDC(dc);
    if (!saved)
        return FALSE;
    bool ok = metafile::PlayWmfRecords(dc, m->bits, nullptr, MM_TEXT, SIZE{});
    // Restores to the exact level from SaveDC, not by a step of one, so states the metafile saved
    // and never restored are dropped too. This happens also when the play fails.
    RestoreDC(dc, saved);
    return ok ? TRUE : FALSE;
}
