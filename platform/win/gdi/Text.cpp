// Fonts and text: matching a LOGFONT to an installed outline font, text
// metrics, character widths and extents, text output and text outlines in
// paths, and font enumeration.
//
// A font is realised at a whole number of device pixels per em, from the
// height asked for and the context's own mapping and resolution, so metrics
// never depend on the screen. Advances are the font's design advances
// rounded to whole pixels (no hinting, no kerning), as Windows lays out
// TrueType text; ascent and descent come from the font's OS/2 table (its
// Windows ascent and descent). Glyphs are drawn from their outlines: crisp
// (every pixel whose centre lies inside) on monochrome and palette surfaces,
// on printers and for NONANTIALIASED_QUALITY, smoothed on colour screens and
// bitmaps.
#include "platform/win/gdi/GdiPrivate.h"

#include "platform/util/TextUtil.h"
#include "platform/win/codepage/CodePage.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QRawFont>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

namespace gdi {

namespace {

constexpr double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------- face matching
const char* AliasOf(const QString& face)
{
    // The keys must be written in lower case, because the lookup lowers the face name before it
    // searches.
    static const std::map<QString, const char*> aliases = {
        {"arial", "Liberation Sans"},
        {"helvetica", "Liberation Sans"},
        {"ms sans serif", "Liberation Sans"},
        {"microsoft sans serif", "Liberation Sans"},
        {"ms shell dlg", "Liberation Sans"},
        {"ms shell dlg 2", "Liberation Sans"},
        {"tahoma", "Liberation Sans"},
        {"verdana", "Liberation Sans"},
        {"segoe ui", "Liberation Sans"},
        {"system", "Liberation Sans"},
        {"swis721 bt", "Liberation Sans"},
        {"kavex swiss unicode", "Liberation Sans"},
        {"arial unicode ms", "Liberation Sans"},
        {"arial narrow", "Liberation Sans Narrow"},
        {"times new roman", "Liberation Serif"},
        {"times", "Liberation Serif"},
        {"ms serif", "Liberation Serif"},
        {"georgia", "Liberation Serif"},
        {"courier new", "Liberation Mono"},
        {"courier", "Liberation Mono"},
        {"terminal", "Liberation Mono"},
        {"fixedsys", "Liberation Mono"},
        {"lucida console", "Liberation Mono"},
        {"consolas", "Liberation Mono"},
    };
    auto it = aliases.find(face.toLower());
    return it == aliases.end() ? nullptr : it->second;
}

// Font caches belong to one application object: fonts realised under an
// earlier one are not used after it is gone.
bool CachesCurrent(int* generation)
{
    static QCoreApplication* owner = nullptr;
    static int current = 0;
    // Each cache keeps its own generation number and passes it in. A new application object raises
    // current once, and each cache then sees the mismatch on its own next call. Starting at -1
    // makes the first call report a stale cache, which fills it.
    if (owner != QCoreApplication::instance()) {
        owner = QCoreApplication::instance();
        ++current;
    }
    bool same = *generation == current;
    *generation = current;
    return same;
}

// Installed families by lower-case name.
const std::map<QString, QString>& Families()
{
    static std::map<QString, QString> families;
    static int generation = -1;
    if (!CachesCurrent(&generation)) {
        families.clear();
        for (const QString& f : QFontDatabase::families())
            families.emplace(f.toLower(), f);
    }
    return families;
}

// Looks a family up regardless of case and answers it in its installed spelling, or an empty
// string when it is not installed.
QString Installed(const QString& name)
{
    auto it = Families().find(name.toLower());
    return it == Families().end() ? QString() : it->second;
}

bool FontsUsable()
{
    // Qt's font classes need a QGuiApplication. With no application object, or with a plain
    // QCoreApplication, the cast gives null and the text functions fail early instead of touching
    // fonts.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// The face that a pitch and family choose when no face is named.
const char* PitchFamilyFace(BYTE pitchAndFamily)
{
    // The family sits in the high four bits and the pitch in the low two. Fixed pitch is tested
    // first, so FIXED_PITCH with FF_ROMAN gives the monospaced face and not the serif one.
    BYTE family = pitchAndFamily & 0xF0;
    if ((pitchAndFamily & 0x03) == FIXED_PITCH || family == FF_MODERN)
        return "Liberation Mono";
    if (family == FF_ROMAN)
        return "Liberation Serif";
    return "Liberation Sans";
}

// Answers the bare name when the face is not installed, so the result is never empty; Qt then
// makes its own match when the font is realised.
QString FallbackFamily(BYTE pitchAndFamily)
{
    const char* name = PitchFamilyFace(pitchAndFamily);
    QString installed = Installed(name);
    return installed.isEmpty() ? QString(name) : installed;
}

// Character sets whose script the Liberation faces may not cover. For these ResolveFaceUncached
// asks the system for a match to the unknown face before it settles for the pitch and family.
bool WideCharset(BYTE charset)
{
    switch (charset) {
    case SHIFTJIS_CHARSET:
    case HANGUL_CHARSET:
    case GB2312_CHARSET:
    case CHINESEBIG5_CHARSET:
    case JOHAB_CHARSET:
    case THAI_CHARSET:
    case ARABIC_CHARSET:
    case HEBREW_CHARSET: return true;
    default: return false;
    }
}

struct FaceChoice {
    QString family;      // the installed family used
    std::u16string face; // what GetTextFace answers
};

// Tries in turn the installed name, the alias table, a system match for wide character sets, and
// finally the pitch and family. For an installed or aliased name the face reported is the one
// asked for, so asking for Arial answers Arial though Liberation Sans is drawn.
FaceChoice ResolveFaceUncached(const LOGFONTW& lf)
{
    std::u16string requested;
    // The name may fill the whole array without a terminating zero, so the length bound has to be
    // tested before the character.
    for (int i = 0; i < LF_FACESIZE && lf.lfFaceName[i]; ++i)
        requested.push_back(lf.lfFaceName[i]);
    // Trimming serves the lookup; requested keeps its spaces, and it is what GetTextFace later
    // reports for a named face that was found.
    QString face = QString::fromUtf16(requested.data(), qsizetype(requested.size())).trimmed();
    FaceChoice c;
    if (face.isEmpty()) {
        c.family = FallbackFamily(lf.lfPitchAndFamily);
        c.face = c.family.toStdU16String();
        return c;
    }
    QString real = Installed(face);
    if (!real.isEmpty()) {
        c.family = real;
        c.face = requested;
        return c;
    }
    if (const char* alias = AliasOf(face)) {
        QString target = Installed(alias);
        if (!target.isEmpty()) {
            c.family = target;
            c.face = requested;
            return c;
        }
    }
    if (WideCharset(lf.lfCharSet)) {
        // Let fontconfig find a face with the script's characters.
        QFont probe(face);
        // Without merging, the probe stands for a single face instead of a chain of substitutes.
        probe.setStyleStrategy(QFont::NoFontMerging);
        QRawFont raw = QRawFont::fromFont(probe);
        if (raw.isValid()) {
            c.family = raw.familyName();
            c.face = c.family.toStdU16String();
            return c;
        }
    }
    c.family = FallbackFamily(lf.lfPitchAndFamily);
    c.face = c.family.toStdU16String();
    return c;
}

// The family a font's face, pitch and character set choose. Each text drawn
// or measured asks again, and a label uses few faces: the answers are kept
// while the installed families are the same.
FaceChoice ResolveFace(const LOGFONTW& lf)
{
    struct Entry {
        std::array<WCHAR, LF_FACESIZE> face;
        BYTE pitchAndFamily, charset;
        FaceChoice choice;
    };
    static std::vector<Entry> cache;
    static int generation = -1;
    if (!CachesCurrent(&generation))
        cache.clear();
    // Starting from zeros and copying up to the terminator drops whatever follows it in the
    // LOGFONT. Two requests for the same name therefore compare equal as whole arrays.
    std::array<WCHAR, LF_FACESIZE> face{};
    for (int i = 0; i < LF_FACESIZE && lf.lfFaceName[i]; ++i)
        face[size_t(i)] = lf.lfFaceName[i];
    for (const Entry& e : cache)
        if (e.face == face && e.pitchAndFamily == lf.lfPitchAndFamily && e.charset == lf.lfCharSet)
            return e.choice;
    // The cache is searched from the front, so it is kept short. Emptying it does not disturb
    // callers, because answers are returned by value.
    if (cache.size() >= 64)
        cache.clear();
    cache.push_back(Entry{face, lf.lfPitchAndFamily, lf.lfCharSet, ResolveFaceUncached(lf)});
    return cache.back().choice;
}

// ---------------------------------------------------------------- realised fonts
int BE16(const QByteArray& t, int offset)
{
    if (offset + 2 > t.size())
        return 0;
    return int16_t((uint8_t(t[offset]) << 8) | uint8_t(t[offset + 1]));
}

int UBE16(const QByteArray& t, int offset)
{
    if (offset + 2 > t.size())
        return 0;
    return (uint8_t(t[offset]) << 8) | uint8_t(t[offset + 1]);
}

// A font at one pixel size, weight, slant and width, with its metrics in device pixels and caches
// that fill on use. The methods change those caches, so callers work under the GDI lock.
struct Realized {
    QRawFont raw;
    QString family;
    int em = 0;
    double sx = 1.0;      // horizontal scale for a width asked for
    double shear = 0.0;   // slant when an italic face is missing
    int ascent = 0, descent = 0, height = 0, internalLeading = 0, externalLeading = 0;
    int aveWidth = 0, maxWidth = 0, weight = FW_NORMAL;
    bool fixedPitch = false;
    BYTE family4 = FF_SWISS;
    double underlinePos = 0, underlineThick = 1, strikePos = 0, strikeThick = 1;
    int firstChar = 0x1E, lastChar = 0xFFFC;
    std::unordered_map<char32_t, quint32> glyphs;
    std::unordered_map<quint32, int> advances;
    std::unordered_map<quint32, QRectF> boxes;
    mutable std::unordered_map<quint32, QPainterPath> outlines;
    // Crisp pixels of a glyph at a quarter turn, its origin at (0, 0).
    std::unordered_map<uint64_t, GlyphSpans> quarterSpans;
    std::shared_ptr<Realized> fallback;

    quint32 Glyph(char32_t c)
    {
        // A character without a glyph is cached as glyph 0, so it is looked up only once. Resolve
        // takes 0 as the sign to try the fallback font.
        auto it = glyphs.find(c);
        if (it != glyphs.end())
            return it->second;
        QString s = QString::fromUcs4(&c, 1);
        QList<quint32> g = raw.glyphIndexesForString(s);
        quint32 id = g.isEmpty() ? 0 : g[0];
        glyphs.emplace(c, id);
        return id;
    }

    int Advance(quint32 glyph)
    {
        auto it = advances.find(glyph);
        if (it != advances.end())
            return it->second;
        // The design advance is scaled by sx and then rounded, so the pen moves by whole pixels. A
        // design advance of 6.3 with sx 1.5 is 9.45 and becomes 9.
        QList<QPointF> a = raw.advancesForGlyphIndexes(QList<quint32>{glyph}, QRawFont::UseDesignMetrics);
        int adv = a.isEmpty() ? 0 : RoundCoord(a[0].x() * sx);
        advances.emplace(glyph, adv);
        return adv;
    }

    // The black box of a glyph (pixels, y down), cached.
    QRectF Box(quint32 glyph)
    {
        auto it = boxes.find(glyph);
        if (it != boxes.end())
            return it->second;
        // Taken from the stretched and slanted outline, so the box follows sx and shear. AbcOf
        // uses it for the black box of a character.
        QRectF box = Outline(glyph).boundingRect();
        boxes.emplace(glyph, box);
        return box;
    }

    // The outline of a glyph (pixels, y down), cached: loading an outline
    // runs the font's instructions, which costs more than filling it.
    QPainterPath Outline(quint32 glyph) const
    {
        auto it = outlines.find(glyph);
        if (it != outlines.end())
            return it->second;
        QPainterPath p = raw.pathForGlyph(glyph);
        // Gives x' = sx * x - shear * y. With y pointing down, a point 10 pixels above the base
        // line has y = -10 and moves 2 pixels right for a shear of 0.2, so the glyph leans right
        // and its foot stays put.
        if (sx != 1.0 || shear != 0.0)
            p = QTransform(sx, 0, -shear, 1, 0, 0).map(p);
        outlines.emplace(glyph, p);
        // Returned by value, since callers translate and map their copy while the cached outline
        // keeps its origin at the pen position.
        return p;
    }
};

using RealizedPtr = std::shared_ptr<Realized>;

// The fonts made, by face, size and width, and the first size made of each
// face (its other sizes are made from it).
struct RealizedFonts {
    std::map<std::tuple<QString, int, int, bool, int>, RealizedPtr> sizes;
    std::map<std::tuple<QString, int, bool>, QRawFont> faces;

    void Clear()
    {
        sizes.clear();
        faces.clear();
    }
};

// A font made from another at a new size is in no font cache of the
// application's: the last hold on it lets its font file go, which only the
// application's font machinery can do. The fonts are let go as the
// application object ends; a program that never ends its application object
// leaves them to the end of the process, when no destructor of this table
// runs after that machinery is gone.
RealizedFonts& MadeFonts()
{
    static RealizedFonts& fonts = *new RealizedFonts;
    return fonts;
}

void ReleaseRealizedFonts()
{
    MadeFonts().Clear();
}

// Makes a font or finds it in the cache, and answers null when Qt has no valid face. A width of 0
// means the natural width; em and width are in device pixels. The result is shared, so it outlives
// a clearing of the cache for as long as a caller holds it.
RealizedPtr Realize(const QString& family, int em, int weight, bool italic, int width, bool allowFallback)
{
    std::map<std::tuple<QString, int, int, bool, int>, RealizedPtr>& cache = MadeFonts().sizes;
    std::map<std::tuple<QString, int, bool>, QRawFont>& faces = MadeFonts().faces;
    static int generation = -1;
    if (!CachesCurrent(&generation)) {
        MadeFonts().Clear();
        // The routine runs when the application object is destroyed and is registered once for
        // each new one, as this branch is entered only on a change of application.
        if (QCoreApplication::instance())
            qAddPostRoutine(ReleaseRealizedFonts);
    }
    auto key = std::make_tuple(family, em, weight, italic, width);
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    // Bounds the memory used by many sizes. Both tables are emptied together, and fonts in use
    // stay alive through their shared pointers.
    if (cache.size() > 256)
        MadeFonts().Clear();
    QFont font(family);
    font.setPixelSize(std::max(1, em));
    font.setWeight(QFont::Weight(std::clamp(weight, 100, 900)));
    font.setItalic(italic);
    // One face with outlines is wanted: merging would bring in glyphs of other families unseen,
    // while Resolve does its own fallback and records which font a glyph came from.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::ForceOutline));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    auto r = std::make_shared<Realized>();
    // Through the font database each size is matched and set up by the font
    // configuration anew, which costs more than the rest of a short print
    // job's texts; a further size of a face is the face already made at
    // another size: the same file, read with the same settings.
    const auto faceKey = std::make_tuple(family, weight, italic);
    if (auto face = faces.find(faceKey); face != faces.end()) {
        // The copy is resized and the stored face keeps its own size, so it can serve the next
        // size as well.
        r->raw = face->second;
        r->raw.setPixelSize(std::max(1, em));
    } else {
        r->raw = QRawFont::fromFont(font);
        if (r->raw.isValid())
            faces.emplace(faceKey, r->raw);
    }
    if (!r->raw.isValid())
        return nullptr;
    r->family = family;
    r->em = std::max(1, em);
    // Qt may answer an upright face when an italic one was asked for. The slant is then made in
    // Outline; a real italic face keeps a shear of 0, so it is not slanted twice.
    if (italic && r->raw.style() == QFont::StyleNormal)
        r->shear = 0.2;
    QByteArray head = r->raw.fontTable("head"), hhea = r->raw.fontTable("hhea"), os2 = r->raw.fontTable("OS/2"),
               post = r->raw.fontTable("post");
    double upem = UBE16(head, 18);
    // The tables measure in font units and scale turns them into pixels, so a missing or zero
    // units-per-em must be replaced before the division below.
    if (upem <= 0)
        upem = r->raw.unitsPerEm() > 0 ? r->raw.unitsPerEm() : 2048;
    double scale = r->em / upem;
    int winAscent = UBE16(os2, 74), winDescent = UBE16(os2, 76);
    int hheaAscent = BE16(hhea, 4), hheaDescent = BE16(hhea, 6), lineGap = BE16(hhea, 8);
    // When the table gives no usable values, Qt's ascent and descent in pixels are divided by
    // scale. That puts them in font units, so the lines below treat both sources alike.
    if (os2.size() < 78 || winAscent + winDescent <= 0) {
        winAscent = int(std::lround(r->raw.ascent() / scale));
        winDescent = int(std::lround(r->raw.descent() / scale));
    }
    r->ascent = RoundCoord(winAscent * scale);
    r->descent = RoundCoord(winDescent * scale);
    r->height = r->ascent + r->descent;
    // The part of the cell height beyond the em. With an em of 20, an ascent of 18 and a descent
    // of 5, the height is 23 and this is 3; it goes negative for a font whose cell is smaller than
    // its em.
    r->internalLeading = r->height - r->em;
    // The line gap less whatever the Windows cell already takes beyond the hhea height;
    // hheaDescent is negative below the base line, so subtracting it adds. With a gap of 100, a
    // cell of 2300 and hhea values of 1900 and -500, the rest is 100 - (2300 - 2400) = 200 units.
    int gap = lineGap - ((winAscent + winDescent) - (hheaAscent - hheaDescent));
    r->externalLeading = std::max(0, RoundCoord(gap * scale));
    // The average width weighted by the frequency of the lower-case letters
    // and the space in English text (the classic definition of the OS/2
    // average, which the Windows faces keep and their Liberation
    // counterparts match); the table's own value when a letter is missing.
    static const int kWeights[27] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6, 35, 20, 56,
                                     56, 17, 4,  49, 56,  71, 31, 10, 18, 3,  18, 2, 166};
    double avg = 0;
    {
        QList<quint32> ids = r->raw.glyphIndexesForString(QStringLiteral("abcdefghijklmnopqrstuvwxyz "));
        // Glyph 0 stands for a missing character, and a single one would distort the weighted
        // mean. The order of the string must match kWeights, a to z and then the space.
        if (ids.size() == 27 && !ids.contains(0u)) {
            QList<QPointF> adv = r->raw.advancesForGlyphIndexes(ids, QRawFont::UseDesignMetrics);
            for (int i = 0; i < 27 && i < adv.size(); ++i)
                avg += adv[i].x() * kWeights[i];
            // The 27 weights add up to 1000, so this gives a mean in pixels.
            avg /= 1000.0;
        } else if (os2.size() >= 4) {
            avg = BE16(os2, 2) * scale;
        } else {
            avg = r->raw.averageCharWidth();
        }
    }
    // Keeps the division by avg below from meeting zero when the font yields no usable average.
    if (avg <= 0)
        avg = r->em / 2.0;
    // A width asked for is an average width, so the stretch is its ratio to the natural average.
    // With an average of 6 and a width of 9, sx is 1.5 and aveWidth comes out as 9.
    if (width > 0)
        r->sx = width / avg;
    r->aveWidth = RoundCoord(avg * r->sx);
    int maxAdvance = UBE16(hhea, 10);
    r->maxWidth = maxAdvance > 0 ? RoundCoord(maxAdvance * scale * r->sx) : RoundCoord(r->raw.maxCharWidth() * r->sx);
    // The weight of the face in use, which may differ from the one asked for; FillTextMetrics puts
    // the two together.
    r->weight = os2.size() >= 6 && UBE16(os2, 4) > 0 ? UBE16(os2, 4) : weight;
    // The flag is a 32-bit value read as two halves, and a nonzero half on either side means fixed
    // pitch.
    r->fixedPitch = post.size() >= 16 && (UBE16(post, 12) || UBE16(post, 14));
    QString lower = family.toLower();
    // Fixed pitch or "mono" in the name goes first, then "serif" without "sans", so a name such as
    // "X Sans Serif" counts as swiss and not roman.
    r->family4 = r->fixedPitch || lower.contains("mono") ? FF_MODERN
                 : lower.contains("serif") && !lower.contains("sans") ? FF_ROMAN
                                                                      : FF_SWISS;
    // Positions count upwards from the base line, so an underline below it is negative. Qt gives a
    // distance downwards, which is why the other branch changes its sign. A thickness under one
    // pixel is raised to one, so the line does not vanish at small sizes.
    if (post.size() >= 12) {
        r->underlinePos = BE16(post, 8) * scale;
        r->underlineThick = std::max(1.0, UBE16(post, 10) * scale);
    } else {
        r->underlinePos = -r->raw.underlinePosition();
        r->underlineThick = std::max(1.0, r->raw.lineThickness());
    }
    if (os2.size() >= 30) {
        r->strikeThick = std::max(1.0, BE16(os2, 26) * scale);
        r->strikePos = BE16(os2, 28) * scale;
    } else {
        r->strikeThick = r->underlineThick;
        r->strikePos = r->raw.xHeight() / 2;
    }
    if (os2.size() >= 68)
        r->lastChar = std::min(0xFFFC, UBE16(os2, 66));
    // The inner call passes false and so does not look for a further fallback, which ends the
    // recursion after one step. DejaVu Sans gets no fallback to itself.
    if (allowFallback) {
        QString fallbackFamily = Installed("DejaVu Sans");
        if (!fallbackFamily.isEmpty() && fallbackFamily != family)
            r->fallback = Realize(fallbackFamily, em, weight, italic, 0, false);
    }
    cache.emplace(key, r);
    return r;
}

// ---------------------------------------------------------------- printer fonts
// The printer-resident font of the context's printer with this face.
bool FindDeviceFont(const Dc& d, const LOGFONTW& lf, TGdiDeviceFont* out)
{
    if (!d.printer)
        return false;
    // Most printers hold no fonts of their own: nothing to compare then.
    const std::vector<TGdiDeviceFont> fonts = d.printer->GetDeviceFonts();
    // An empty list ends the search before the face name is built, as this runs each time a
    // context's font is asked for on a printer.
    if (fonts.empty())
        return false;
    QString face;
    for (int i = 0; i < LF_FACESIZE && lf.lfFaceName[i]; ++i)
        face.append(QChar(lf.lfFaceName[i]));
    if (face.isEmpty())
        return false;
    // Plain ASCII names, the usual ones, compare without converting.
    const bool asciiFace = std::all_of(face.begin(), face.end(), [](QChar c) { return c.unicode() < 0x80; });
    const std::string narrowFace = asciiFace ? face.toStdString() : std::string();
    const auto same = [&](const std::string& ansi) {
        if (asciiFace && std::all_of(ansi.begin(), ansi.end(), [](char c) { return (unsigned char)c < 0x80; }))
            return textutil::AsciiIEquals(ansi, narrowFace);
        return AnsiToQString(ansi).compare(face, Qt::CaseInsensitive) == 0;
    };
    for (const TGdiDeviceFont& f : fonts) {
        if (same(f.Face)) {
            if (out)
                *out = f;
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- the font of a context
struct DcFont {
    // This shared hold keeps the font alive while a Layout or TextGeometry made from it exists;
    // those carry plain pointers to it or to its fallback.
    RealizedPtr font;
    LOGFONTW lf{};
    FaceChoice face;
    Affine transform;
    double scaleX = 1, scaleY = 1;  // device pixels per logical unit
    UINT codePage = 1252;
    BYTE charset = ANSI_CHARSET;
    bool device = false;          // a printer-resident font
    bool deviceScalable = true;
};

// Maps a character set to its code page. A set that is not listed, or whose page is not available
// here, uses the system's ANSI page.
UINT CodePageOfCharset(BYTE charset)
{
    UINT cp = 0;
    switch (charset) {
    case ANSI_CHARSET: cp = 1252; break;
    case EASTEUROPE_CHARSET: cp = 1250; break;
    case RUSSIAN_CHARSET: cp = 1251; break;
    case GREEK_CHARSET: cp = 1253; break;
    case TURKISH_CHARSET: cp = 1254; break;
    case HEBREW_CHARSET: cp = 1255; break;
    case ARABIC_CHARSET: cp = 1256; break;
    case BALTIC_CHARSET: cp = 1257; break;
    case VIETNAMESE_CHARSET: cp = 1258; break;
    case THAI_CHARSET: cp = 874; break;
    case SHIFTJIS_CHARSET: cp = 932; break;
    case GB2312_CHARSET: cp = 936; break;
    case HANGUL_CHARSET: cp = 949; break;
    case CHINESEBIG5_CHARSET: cp = 950; break;
    default: break;
    }
    return cp && IsValidCodePage(cp) ? cp : GetACP();
}

// The reverse of CodePageOfCharset for DEFAULT_CHARSET fonts, so that a concrete character set is
// reported. A page not listed, such as UTF-8, answers ANSI_CHARSET.
BYTE CharsetOfCodePage(UINT cp)
{
    switch (cp) {
    case 1250: return EASTEUROPE_CHARSET;
    case 1251: return RUSSIAN_CHARSET;
    case 1253: return GREEK_CHARSET;
    case 1254: return TURKISH_CHARSET;
    case 1255: return HEBREW_CHARSET;
    case 1256: return ARABIC_CHARSET;
    case 1257: return BALTIC_CHARSET;
    case 1258: return VIETNAMESE_CHARSET;
    case 874: return THAI_CHARSET;
    case 932: return SHIFTJIS_CHARSET;
    case 936: return GB2312_CHARSET;
    case 949: return HANGUL_CHARSET;
    case 950: return CHINESEBIG5_CHARSET;
    default: return ANSI_CHARSET;
    }
}

// The family that measures and shows a device font: the outline face of
// its pitch.
QString DeviceFamily(const LOGFONTW& lf, const TGdiDeviceFont& device)
{
    // Clearing the name makes ResolveFace choose by pitch and family alone; otherwise the printer
    // font's name could match an installed or aliased family.
    LOGFONTW substitute = lf;
    substitute.lfFaceName[0] = 0;
    substitute.lfPitchAndFamily = device.PitchAndFamily;
    return ResolveFace(substitute).family;
}

// Turns the context's selected LOGFONT and mapping into a realised font in device pixels, which
// the drawing and measuring functions share. On failure it answers false and leaves *out
// untouched.
bool GetDcFont(Dc& d, DcFont* out)
{
    if (!FontsUsable() || !d.state.font)
        return false;
    DcFont f;
    f.lf = d.state.font->lf;
    f.transform = d.Transform();
    f.scaleX = f.transform.ScaleX();
    f.scaleY = f.transform.ScaleY();
    // Written as a negated test so that a NaN scale fails too. ToLogicalX and ToLogicalY divide by
    // these values.
    if (!(f.scaleX > 0) || !(f.scaleY > 0))
        return false;
    f.face = ResolveFace(f.lf);
    TGdiDeviceFont device;
    if (FindDeviceFont(d, f.lf, &device)) {
        // Measured and shown with an outline face of the same pitch.
        f.face.family = DeviceFamily(f.lf, device);
        QString name = AnsiToQString(device.Face);
        f.face.face = name.toStdU16String();
        f.device = true;
        f.deviceScalable = device.Scalable;
    }
    // A weight of 0 means "don't care" and becomes normal. Realize narrows the range once more, to
    // the 100..900 it hands to Qt.
    int weight = f.lf.lfWeight <= 0 ? FW_NORMAL : std::clamp<int>(f.lf.lfWeight, 1, 1000);
    bool italic = f.lf.lfItalic != 0;
    // A width that was asked for stays at one pixel or more, because 0 tells Realize to use the
    // natural width.
    int width = f.lf.lfWidth == 0 ? 0 : std::max(1, RoundCoord(std::fabs(double(f.lf.lfWidth)) * f.scaleX));
    double h = std::fabs(double(f.lf.lfHeight)) * f.scaleY;
    int em;
    if (f.lf.lfHeight == 0) {
        // Height 0 stands for a default of 12 points: at 96 dots per inch that is 12 * 96 / 72 =
        // 16 pixels, whatever the mapping of the context.
        em = std::max(1, RoundCoord(12.0 * d.caps.dpiY / 72.0));
    } else if (f.lf.lfHeight < 0) {
        // A negative height is the em height itself and needs no conversion beyond the scale.
        em = std::max(1, RoundCoord(h));
    } else {
        // A cell height: the em that gives the font this ascent plus descent.
        RealizedPtr probe = Realize(f.face.family, 1000, weight, italic, 0, false);
        if (!probe)
            return false;
        double cell = probe->ascent + probe->descent;
        // The probe at 1000 pixels per em shows how the cell relates to the em with little
        // rounding error. If its ascent and descent add up to 1150, a cell height of 23 gives an
        // em of 23 * 1000 / 1150 = 20.
        em = std::max(1, RoundCoord(h * 1000.0 / (cell > 0 ? cell : 1000.0)));
    }
    // Caps the size that extreme heights or mappings can ask for.
    if (em > 32768)
        em = 32768;
    f.font = Realize(f.face.family, em, weight, italic, width, true);
    if (!f.font)
        return false;
    // The code page decides how narrow text is decoded and the character set is what the metrics
    // report; both come from the same source here, so they agree.
    if (f.lf.lfCharSet == DEFAULT_CHARSET) {
        f.codePage = GetACP();
        f.charset = CharsetOfCodePage(f.codePage);
    } else {
        f.codePage = CodePageOfCharset(f.lf.lfCharSet);
        f.charset = f.lf.lfCharSet;
    }
    *out = f;
    return true;
}

// Converts a device distance, not a position, to logical units, so the origin of the mapping plays
// no part. ToLogicalY does the same with the vertical scale.
int ToLogicalX(const DcFont& f, double v)
{
    return RoundCoord(v / f.scaleX);
}

int ToLogicalY(const DcFont& f, double v)
{
    return RoundCoord(v / f.scaleY);
}

// ---------------------------------------------------------------- characters
struct Char {
    char32_t code;
    int unitStart;  // first input unit (byte or UTF-16 unit)
    int units;      // input units it takes
};

std::vector<Char> DecodeWide(const WCHAR* text, int count)
{
    std::vector<Char> chars;
    for (int i = 0; i < count; ++i) {
        char32_t c = text[i];
        // A high surrogate joins the low one after it: D83D DE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600, with two units. An unpaired surrogate stays a character of its own, so
        // each input unit belongs to exactly one Char.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            chars.push_back({c, i, 2});
            ++i;
        } else {
            chars.push_back({c, i, 1});
        }
    }
    return chars;
}

// Decodes byte text while recording which bytes each character came from, because advance arrays,
// extents and fit counts are given per byte and not per character.
std::vector<Char> DecodeNarrow(const char* text, int count, UINT codePage)
{
    std::vector<Char> chars;
    // In a single-byte page one byte is one character, so the whole text is converted in one call.
    // A shorter result is filled up with question marks to keep one Char per byte.
    if (!IsDBCSCodePage(codePage) && codePage != CP_UTF8) {
        std::u16string wide = AnsiToWide(std::string_view(text, size_t(count)), codePage);
        for (int i = 0; i < count; ++i)
            chars.push_back({i < int(wide.size()) ? char32_t(wide[size_t(i)]) : U'?', i, 1});
        return chars;
    }
    for (int i = 0; i < count;) {
        int n = 1;
        BYTE b = BYTE(text[i]);
        if (codePage == CP_UTF8) {
            // The first byte tells the length of a UTF-8 sequence: E2 begins one of three bytes. A
            // stray continuation byte counts as a character of one byte.
            n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        } else if (IsDBCSLeadByteEx(codePage, b)) {
            n = 2;
        }
        // A sequence cut off by the end of the text takes only the bytes that are left, so nothing
        // past count is read.
        n = std::min(n, count - i);
        std::u16string wide = AnsiToWide(std::string_view(text + i, size_t(n)), codePage);
        std::vector<Char> w = DecodeWide(wide.data(), int(wide.size()));
        chars.push_back({w.empty() ? U'?' : w[0].code, i, n});
        i += n;
    }
    return chars;
}

// ---------------------------------------------------------------- layout
struct Placed {
    // Either the context's font or its fallback. It does not own the font; the DcFont the layout
    // was made from must outlive it.
    Realized* font;
    quint32 glyph;
    int x;        // pen position along the base line, device pixels from the start
    int advance;  // device pixels
    char32_t code;
};

struct Layout {
    std::vector<Placed> glyphs;
    int width = 0;
};

// Picks the glyph for a character and the font that has it. With glyphIndex the code already is a
// glyph number of the main font, so neither lookup nor fallback applies.
Placed Resolve(DcFont& f, char32_t code, bool glyphIndex)
{
    Realized* font = f.font.get();
    quint32 g = glyphIndex ? quint32(code) : font->Glyph(code);
    // Control characters below 0x20 keep glyph 0 of the main font. So does a character the
    // fallback lacks as well, which leaves the missing-glyph shape to the face that was asked for.
    if (!glyphIndex && g == 0 && code >= 0x20 && font->fallback) {
        quint32 fg = font->fallback->Glyph(code);
        if (fg != 0) {
            font = font->fallback.get();
            g = fg;
        }
    }
    return Placed{font, g, 0, font->Advance(g), code};
}

// Lays the characters out in device pixels: from dx (logical advances per
// input unit) when given, otherwise from the font's advances plus the
// character extra and the justification of break characters.
Layout LayOut(Dc& d, DcFont& f, const std::vector<Char>& chars, const INT* dx, bool glyphIndex)
{
    Layout lay;
    // Rounded once here, so that each character receives the same whole number of extra pixels.
    int extra = RoundCoord(d.state.charExtra * f.scaleX);
    int justify = RoundCoord(d.state.breakExtra * f.scaleX);
    int justifyCount = d.state.breakCount > 0 ? d.state.breakCount : 0;
    int breakIndex = 0;
    double logical = 0;
    int pos = 0;
    for (const Char& c : chars) {
        Placed p = Resolve(f, c.code, glyphIndex);
        p.x = pos;
        int advance;
        if (dx) {
            // A character made of several units takes the sum of their advances, so a surrogate
            // pair uses two entries of dx.
            for (int u = 0; u < c.units; ++u)
                logical += dx[c.unitStart + u];
            // Device positions from the running logical sum: no drift.
            advance = RoundCoord(logical * f.scaleX) - pos;
        } else {
            advance = p.advance + extra;
            if (c.code == U' ' && justifyCount > 0 && breakIndex < justifyCount) {
                // The division leaves a remainder, which the first breaks take one pixel at a
                // time. Ten pixels over three spaces give 4, 3, 3. Spaces after the first
                // breakCount get no justification.
                advance += justify / justifyCount + (breakIndex < justify % justifyCount ? 1 : 0);
                ++breakIndex;
            }
        }
        p.advance = advance;
        lay.glyphs.push_back(p);
        pos += advance;
    }
    lay.width = pos;
    return lay;
}

// Looks for Hebrew, Arabic and neighbouring right-to-left blocks, and for their presentation
// forms. The right-to-left flags alone do not reverse a text that has none of these.
bool HasRtl(const std::vector<Char>& chars)
{
    for (const Char& c : chars)
        if ((c.code >= 0x0590 && c.code <= 0x08FF) || (c.code >= 0xFB1D && c.code <= 0xFEFC))
            return true;
    return false;
}

// ---------------------------------------------------------------- geometry
struct TextGeometry {
    QPainterPath outline;     // glyphs, underline and strike-out (pixel-index coordinates)
    QPolygonF cell;           // the text's background box
    QPointF end;              // where the text ends on the base line (device)
    double baselineDx = 0, baselineDy = 0;  // unit vector along the base line (device)
    // At a quarter turn on whole pixels (quarter 0..3, else -1) every glyph
    // covers its own crisp pixels moved to its origin.
    struct GlyphAt {
        // Borrowed from the layout's glyph, so it follows the same lifetime as Placed::font.
        Realized* font;
        quint32 glyph;
        QPoint origin;
    };
    int quarter = -1;
    std::vector<GlyphAt> glyphs;
    // Whether outline holds the glyphs: text drawn glyph by glyph from the
    // cached quarter-turn pixels never needs it.
    bool outlined = false;
};

// Places a layout on the device by alignment, escapement and mapping. Called without an outline,
// it still gives the cell, the end point and the glyph origins, which is enough for text drawn
// from cached pixels. LazyOutline calls it again when the outline is needed.
TextGeometry BuildGeometry(Dc& d, DcFont& f, const Layout& lay, int x, int y, UINT align, bool withOutline)
{
    TextGeometry g;
    Realized& font = *f.font;
    double angle = f.lf.lfEscapement / 10.0 * kPi / 180.0;
    // The escapement is in tenths of a degree, counted anticlockwise.
    double cs = std::cos(angle), sn = std::sin(angle);
    if (f.lf.lfEscapement % 900 == 0) {
        // Quarter turns exactly.
        int q = ((f.lf.lfEscapement / 900) % 4 + 4) % 4;
        // Exact zeros matter: the cosine computed for 90 degrees is a tiny nonzero number, which
        // would move glyph origins off whole pixels. An escapement of -900 gives q = 3, the same
        // as 2700.
        cs = q == 0 ? 1 : q == 2 ? -1 : 0;
        sn = q == 1 ? 1 : q == 3 ? -1 : 0;
    }
    // u runs along the base line and v down from it, with y growing downwards. At 90 degrees u is
    // (0, -1), so the text climbs, and v is (1, 0).
    QPointF u(cs, -sn), v(sn, cs);
    QPointF ref;
    if (d.state.graphicsMode == GM_ADVANCED) {
        const Affine& t = f.transform;
        // Directions are carried by the linear part of the transform only, then brought back to
        // length one. The font was realised at device size already, so keeping their length would
        // scale the glyphs twice.
        auto lin = [&](QPointF p) { return QPointF(p.x() * t.m11 + p.y() * t.m21, p.x() * t.m12 + p.y() * t.m22); };
        QPointF lu = lin(QPointF(cs, -sn)), lv = lin(QPointF(sn, cs));
        double nu = std::hypot(lu.x(), lu.y()), nv = std::hypot(lv.x(), lv.y());
        if (nu > 0)
            u = lu / nu;
        if (nv > 0)
            v = lv / nv;
        ref = t.Map(x, y);
    } else {
        // In the compatible mode the transform moves the reference point, while the direction of
        // the text comes from the escapement alone.
        ref = QPointF(d.ToDevicePoint(x, y));
    }
    double u0 = 0;
    // u0 is where the text starts along the base line, relative to the reference point. The floor
    // keeps a centred text on whole pixels: a width of 7 starts at -3.
    switch (align & TA_CENTER) {
    case TA_RIGHT: u0 = -lay.width; break;
    case TA_CENTER: u0 = -std::floor(lay.width / 2.0); break;
    default: break;
    }
    // vBase is how far below the reference point the base line lies. By default the point is the
    // top of the cell, so the base line is one ascent lower; for TA_BOTTOM it lies one descent
    // above the point.
    double vBase = 0;
    switch (align & TA_BASELINE) {
    case TA_BOTTOM: vBase = -font.descent; break;
    case TA_BASELINE: vBase = 0; break;
    default: vBase = font.ascent; break;
    }
    // Local (along, down) to device edge coordinates, then to pixel-index
    // coordinates (half a pixel up and left).
    auto map = [&](double a, double b) { return ref + u * a + v * b - QPointF(0.5, 0.5); };
    QTransform local(u.x(), u.y(), v.x(), v.y(), ref.x() - 0.5, ref.y() - 0.5);
    // Cached glyph pixels can stand in for the outline only if each origin is a whole pixel and
    // the turn is a quarter; a fractional origin would change which pixel centres fall inside.
    const bool wholePixels = d.state.graphicsMode != GM_ADVANCED && f.lf.lfEscapement % 900 == 0 &&
                             u0 == std::floor(u0) && vBase == std::floor(vBase) && ref.x() == std::floor(ref.x()) &&
                             ref.y() == std::floor(ref.y());
    if (wholePixels)
        g.quarter = ((f.lf.lfEscapement / 900) % 4 + 4) % 4;
    for (const Placed& p : lay.glyphs) {
        QPainterPath glyph = p.font->Outline(p.glyph);
        // Spaces and other blank glyphs draw nothing. Their advances are already part of the
        // positions in the layout.
        if (glyph.isEmpty())
            continue;
        if (wholePixels) {
            const QPointF origin = ref + u * (u0 + p.x) + v * vBase;
            g.glyphs.push_back({p.font, p.glyph, QPoint(int(std::lround(origin.x())), int(std::lround(origin.y())))});
        }
        if (withOutline) {
            // The glyph is placed in the text's own directions first and then turned and moved to
            // the device by local; the other order would shift it along the device axes.
            glyph.translate(u0 + p.x, vBase);
            g.outline.addPath(local.map(glyph));
        }
    }
    g.outlined = withOutline;
    auto addBand = [&](double top, double thickness) {
        QPolygonF band;
        band << map(u0, top) << map(u0 + lay.width, top) << map(u0 + lay.width, top + thickness)
             << map(u0, top + thickness) << map(u0, top);
        g.outline.addPolygon(band);
        g.outline.closeSubpath();
    };
    // The lines are parts of the outline and are not in g.glyphs, which is why FillTextGlyphs
    // fills the outline for underlined or struck-out text. Thickness and position are rounded to
    // whole pixels.
    if (withOutline && f.lf.lfUnderline && lay.width > 0) {
        double thick = std::max(1.0, std::round(font.underlineThick));
        addBand(vBase + std::round(-font.underlinePos), thick);
    }
    if (withOutline && f.lf.lfStrikeOut && lay.width > 0) {
        double thick = std::max(1.0, std::round(font.strikeThick));
        addBand(vBase - std::round(font.strikePos), thick);
    }
    // Overlapping glyphs, or an underline crossing a descender, must stay filled; with the
    // odd-even rule the overlap would become a hole.
    g.outline.setFillRule(Qt::WindingFill);
    double top = vBase - font.ascent, bottom = vBase + font.descent;
    g.cell << map(u0, top) << map(u0 + lay.width, top) << map(u0 + lay.width, bottom) << map(u0, bottom);
    g.end = ref + u * (u0 + lay.width);
    g.baselineDx = u.x();
    g.baselineDy = u.y();
    return g;
}

// Glyph outlines as a path of closed figures.
Path OutlinePath(const QPainterPath& outline)
{
    Path path;
    int n = outline.elementCount();
    for (int i = 0; i < n; ++i) {
        QPainterPath::Element e = outline.elementAt(i);
        if (e.isMoveTo()) {
            path.MoveTo(e.x, e.y);
        } else if (e.isLineTo()) {
            path.LineTo(e.x, e.y);
        } else if (e.isCurveTo() && i + 2 < n) {
            // Qt stores a cubic curve as three elements: the first control point, the second, and
            // the end point. All three are used here, and i skips the two that follow.
            QPainterPath::Element c2 = outline.elementAt(i + 1), c3 = outline.elementAt(i + 2);
            path.BezierTo(QPointF(e.x, e.y), QPointF(c2.x, c2.y), QPointF(c3.x, c3.y));
            i += 2;
        }
        bool last = i + 1 == n || outline.elementAt(i + 1).isMoveTo();
        // A figure ends where the next one begins or where the outline ends. One that has only its
        // starting point has no edge to close.
        if (last && !path.Empty() && (path.points.back().type & ~PT_CLOSEFIGURE) != PT_MOVETO)
            path.Close();
    }
    return path;
}

// The crisp pixels of a glyph at a quarter turn with its origin at (0, 0),
// sampled as the whole text's outline is (pixel centres, half a pixel up
// and left of the device grid); moved by whole pixels they are the pixels
// the glyph covers anywhere.
const GlyphSpans& QuarterGlyphSpans(Realized& font, quint32 glyph, int quarter)
{
    // The quarter needs two bits, so it takes the low two and the glyph number the rest; glyph 5
    // at quarter 1 has key 21.
    const uint64_t key = (uint64_t(glyph) << 2) | uint64_t(quarter & 3);
    auto it = font.quarterSpans.find(key);
    if (it != font.quarterSpans.end())
        return it->second;
    // The same u and v that BuildGeometry works out for each quarter turn. If they differed,
    // cached glyphs would not cover the pixels that the outline covers.
    static const QPointF us[4] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
    static const QPointF vs[4] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    const QPointF u = us[quarter & 3], v = vs[quarter & 3];
    const QTransform local(u.x(), u.y(), v.x(), v.y(), -0.5, -0.5);
    // A clip 2^20 pixels wide on each side of the origin, so the whole glyph is kept and not just
    // the part one surface shows.
    const QRect everywhere(-(1 << 20), -(1 << 20), 1 << 21, 1 << 21);
    GlyphSpans made;
    made.spans = FillPolygons(OutlinePath(local.map(font.Outline(glyph))).Flatten(), true, everywhere);
    made.box = SpansBox(made.spans);
    // The reference stays valid when further glyphs are added, since an unordered_map does not
    // move its elements. It ends with the font.
    return font.quarterSpans.emplace(key, std::move(made)).first->second;
}

bool Smooth(Dc& d, const DcFont& f, int bits)
{
    // Below 24 bits the blended edge colours have no place in the palette or the two colours, and
    // printers get crisp glyphs at any depth.
    if (bits < 24 || d.kind == DcKind::Printer || d.caps.technology == DT_RASPRINTER)
        return false;
    return f.lf.lfQuality != NONANTIALIASED_QUALITY;
}

// The outline of a text's geometry, built the first time it is asked for.
struct LazyOutline {
    // These are references to the caller's objects, so this must not outlive them. The coordinates
    // are copies taken before the current position is updated, so a later build starts from the
    // same point.
    Dc& d;
    DcFont& f;
    const Layout& lay;
    int x, y;
    UINT align;
    TextGeometry& geo;

    const QPainterPath& operator()() const
    {
        if (!geo.outlined) {
            // Only the outline is taken from the second build. The other fields stay as the first
            // build left them; the arguments are the same, so they describe the same text.
            geo.outline = BuildGeometry(d, f, lay, x, y, align, true).outline;
            geo.outlined = true;
        }
        return geo.outline;
    }
};

// Right-to-left reading: the characters are shown in reverse order, their
// advances with them (kept in dxCopy). Answers the advances to use.
const INT* ReverseForReading(std::vector<Char>& chars, const INT* dx, std::vector<INT>& dxCopy)
{
    if (dx) {
        // After decoding, the last character tells how many entries dx has; this must be read
        // before the characters are reversed.
        int units = chars.empty() ? 0 : chars.back().unitStart + chars.back().units;
        dxCopy.assign(dx, dx + units);
    }
    std::reverse(chars.begin(), chars.end());
    int at = 0;
    std::vector<INT> reordered;
    // The characters are renumbered in their new order, and the units of one character keep their
    // order. Two characters with advances {5, 7} become the second and the first, with advances
    // {7, 5}.
    for (Char& c : chars) {
        for (int u = 0; u < c.units; ++u)
            if (dx)
                reordered.push_back(dxCopy[size_t(c.unitStart + u)]);
        c.unitStart = at;
        at += c.units;
    }
    if (!dx)
        return nullptr;
    dxCopy = reordered;
    // The answer points into dxCopy, which the caller has to keep until the layout is done.
    return dxCopy.data();
}

// The text run a printer page prints as text (or its capture keeps), and
// the texts a recording keeps for the printer page it is played on.
void KeepTextRun(Dc& d, UINT options, const std::vector<Char>& chars, const TextGeometry& geo)
{
    // Runs with glyph numbers are left out because they carry no character codes, and text added
    // to an open path is not printed as text.
    if (d.kind == DcKind::Printer && d.printer && d.inPage && !d.state.pathOpen && !(options & ETO_GLYPH_INDEX) &&
        !chars.empty()) {
        std::u32string text;
        for (const Char& c : chars)
            text.push_back(c.code);
        // The cell in pixel edges (its polygon lies on pixel centres).
        const QRectF cell = geo.cell.boundingRect().translated(0.5, 0.5);
        // When a capture is set, the run is collected there and is not sent to the printer.
        if (d.textCapture)
            d.textCapture->push_back(TPageTextRun{text, cell, geo.baselineDx, geo.baselineDy});
        else
            d.printer->PageText(text, cell, geo.baselineDx, geo.baselineDy);
    } else if (d.kind == DcKind::Picture && !d.state.pathOpen && !(options & ETO_GLYPH_INDEX) && !chars.empty()) {
        std::u32string text;
        for (const Char& c : chars)
            text.push_back(c.code);
        d.pictureTexts.push_back(
            TPageTextRun{text, geo.cell.boundingRect().translated(0.5, 0.5), geo.baselineDx, geo.baselineDy});
    }
}

// Text on a context that paints through its painter (not into raster bits):
// the opaque rectangle, the clip, the background cell and the glyphs.
void PaintTextOnPainter(Dc& d, const RECT* rect, UINT options, const QRect& box, QRgb back, QRgb fore,
                        const TextGeometry& geo, const LazyOutline& outline)
{
    QPainter& p = *d.painter;
    p.save();
    // The geometry and the box are in device pixels already, so the painter's transform must not
    // apply again.
    p.setWorldTransform(QTransform());
    p.setRenderHint(QPainter::Antialiasing, false);
    if (d.state.clip)
        p.setClipRegion(*d.state.clip);
    if (rect && (options & ETO_OPAQUE))
        p.fillRect(box, QColor(back));
    // Narrows the clip to the box when the context has one. Without a clip the box becomes the
    // clip itself.
    if (rect && (options & ETO_CLIPPED))
        p.setClipRect(box, d.state.clip ? Qt::IntersectClip : Qt::ReplaceClip);
    // The geometry lies on pixel-index coordinates, with centres on whole numbers, while QPainter
    // counts from pixel edges; half a pixel more converts the one into the other.
    QTransform half = QTransform::fromTranslate(0.5, 0.5);
    // The cell is painted for an opaque background unless ETO_OPAQUE has been given, in which case
    // the rectangle serves as the background.
    if (d.state.bkMode == OPAQUE && !(options & ETO_OPAQUE)) {
        QPainterPath cell;
        cell.addPolygon(half.map(geo.cell));
        p.fillPath(cell, QColor(back));
    }
    p.fillPath(half.map(outline()), QColor(fore));
    p.restore();
}

// The glyphs in raster bits: antialiased where the context smooths text,
// else flattened as a path of the context is, so that text drawn and text
// filled from a path cover the same pixels.
void FillTextGlyphs(Dc& d, Surface& s, const DcFont& f, QRgb fore, const TextGeometry& geo, const LazyOutline& outline)
{
    if (Smooth(d, f, s.bits)) {
        // Antialiased edges reach a pixel past the outline.
        s.Touch(outline().boundingRect().toAlignedRect().adjusted(-2, -2, 2, 2) & s.clipBounds);
        QPainter p(s.image);
        QRegion clip;
        // The surface keeps its clip as separate rectangles, which are joined into one region for
        // the painter.
        for (const QRect& r : s.clip)
            clip |= r;
        p.setClipRegion(clip);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.fillPath(QTransform::fromTranslate(0.5, 0.5).map(outline()), QColor(fore));
        return;
    }
    Paint ink;
    ink.kind = Paint::Solid;
    ink.color = fore;
    // Glyphs of a usual size are drawn from their cached pixels; the pixels
    // of a very large glyph would cost more than the part of it the surface
    // shows, so its outline is filled within the clip instead.
    constexpr int LargestCachedGlyph = 1024;
    // Lines under or through the text exist only in the outline, so such text takes the other
    // branch, as does text at a free angle or with an em above the limit.
    if (geo.quarter >= 0 && !f.lf.lfUnderline && !f.lf.lfStrikeOut && f.font && f.font->em <= LargestCachedGlyph) {
        // Each glyph's cached pixels moved to its place; the ink is one
        // colour, so glyphs that overlap give the same pixels.
        // Only the rows and stretches inside the clip are moved: a large
        // font's glyphs may have far more rows than the surface shows.
        const QRect& bounds = s.clipBounds;
        Spans moved;
        for (const TextGeometry::GlyphAt& at : geo.glyphs) {
            const GlyphSpans& own = QuarterGlyphSpans(*at.font, at.glyph, geo.quarter);
            // A glyph wholly inside the only visible rectangle is filled
            // where it lies, without clipping its spans.
            if (FillSpansMoved(s, own.spans, own.box, at.origin, ink))
                continue;
            // One buffer serves all glyphs; clearing it keeps its memory.
            moved.clear();
            for (const Span& sp : own.spans) {
                // The sums are made in 64 bits, since an origin far outside the surface could
                // overflow an int. They are narrowed only after being limited to the bounds.
                const int64_t y = int64_t(sp.y) + at.origin.y();
                const int64_t x0 = int64_t(sp.x0) + at.origin.x(), x1 = int64_t(sp.x1) + at.origin.x();
                if (y < bounds.top() || y > bounds.bottom() || x1 <= bounds.left() || x0 > bounds.right())
                    continue;
                // Spans are half-open while QRect::right() is inclusive, so the largest allowed x1
                // is right() + 1. With bounds 0..99, a span [95, 120) becomes [95, 100).
                moved.push_back(Span{int(y), int(std::max<int64_t>(x0, bounds.left())),
                                     int(std::min<int64_t>(x1, int64_t(bounds.right()) + 1))});
            }
            if (!moved.empty())
                FillSpans(s, moved, ink);
        }
    } else {
        // Filled with the winding rule, as BuildGeometry sets it for the outline, and limited to
        // the clip so the work depends on the visible rows.
        FillSpans(s, FillPolygons(OutlinePath(outline()).Flatten(), true, s.clipBounds), ink);
    }
}

// Text into the raster bits of a context: the opaque rectangle, the clip,
// the background cell and the glyphs.
void PaintTextInBits(Dc& d, const DcFont& f, const RECT* rect, UINT options, const QRect& box, QRgb back, QRgb fore,
                     const Layout& lay, const TextGeometry& geo, const LazyOutline& outline)
{
    Surface s = MakeSurface(d, true);
    if (!s.image)
        return;
    Paint bk;
    bk.kind = Paint::Solid;
    bk.color = back;
    if (rect && (options & ETO_OPAQUE))
        FillSpans(s, RegionSpans(QRegion(box) & QRegion(s.clipBounds)), bk);
    if (rect && (options & ETO_CLIPPED)) {
        std::vector<QRect> kept;
        // ETO_CLIPPED narrows the surface's clip for this call only; s is a local object, and the
        // context's own clip stays as it is.
        for (const QRect& r : s.clip) {
            QRect c = r & box;
            if (!c.isEmpty())
                kept.push_back(c);
        }
        s.clip = kept;
        s.clipBounds = s.clipBounds & box;
        // Nothing is left to draw, but a surface that was made still has to be finished, as the
        // opaque rectangle may already have been painted.
        if (s.clip.empty()) {
            FinishSurface(d);
            return;
        }
    }
    // The cell is filled as a polygon, so the background turns with the text.
    if (d.state.bkMode == OPAQUE && !(options & ETO_OPAQUE) && lay.width > 0)
        FillSpans(s, FillPolygons({std::vector<QPointF>(geo.cell.begin(), geo.cell.end())}, false, s.clipBounds), bk);
    FillTextGlyphs(d, s, f, fore, geo, outline);
    FinishSurface(d);
}

// ---------------------------------------------------------------- output
BOOL TextOutCore(HDC dc, int x, int y, UINT options, const RECT* rect, const std::vector<Char>& charsIn, const INT* dx)
{
    // The common route for narrow and wide output: resolve the font, order and lay out the
    // characters, work out the geometry, record the run, move the current position, then add to an
    // open path or paint. The lock is held throughout, so the shared font caches cannot change
    // meanwhile.
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d)
        return FALSE;
    DcFont f;
    if (!GetDcFont(*d, &f))
        return FALSE;
    std::vector<Char> chars = charsIn;
    std::vector<INT> dxCopy;
    // Reversal needs both the reading flag and a right-to-left character. It happens before the
    // layout, so positions and advances already follow the shown order.
    bool rtl = ((d->state.textAlign & TA_RTLREADING) || (options & ETO_RTLREADING)) && HasRtl(chars);
    if (rtl)
        dx = ReverseForReading(chars, dx, dxCopy);
    UINT align = d->state.textAlign;
    bool updateCp = (align & TA_UPDATECP) != 0;
    // With TA_UPDATECP the coordinates passed in are ignored and text starts at the current
    // position.
    if (updateCp) {
        x = d->state.position.x;
        y = d->state.position.y;
    }
    Layout lay = LayOut(*d, f, chars, dx, (options & ETO_GLYPH_INDEX) != 0);
    // Built without the outline, because crisp text at a quarter turn is drawn from cached glyph
    // pixels and may never need it.
    TextGeometry geo = BuildGeometry(*d, f, lay, x, y, align, false);
    const LazyOutline outline{*d, f, lay, x, y, align, geo};
    KeepTextRun(*d, options, chars, geo);
    // Centred text leaves the position where it was. The update comes before the path test, so
    // text added to a path moves the position too.
    if (updateCp && (align & TA_CENTER) != TA_CENTER) {
        // Left-aligned text moves the position to its end, right-aligned
        // text to its start.
        QPointF end = geo.end;
        // For right-aligned text geo.end is the reference point itself; going back by the width
        // along the base line gives the start.
        if ((align & TA_CENTER) == TA_RIGHT)
            end -= QPointF(lay.width * geo.baselineDx, lay.width * geo.baselineDy);
        QPointF logical = d->Transform().Inverted().Map(end.x(), end.y());
        d->state.position = {RoundCoord(logical.x()), RoundCoord(logical.y())};
    }
    // While a path is open the text only adds its outlines to it. No background, opaque rectangle
    // or clipping applies.
    if (d->state.pathOpen) {
        d->state.path.Append(OutlinePath(outline()));
        return TRUE;
    }
    QRect box;
    if (rect && (options & (ETO_OPAQUE | ETO_CLIPPED)))
        box = d->ToDeviceRect(rect->left, rect->top, rect->right, rect->bottom);
    QRgb back = ToRgb(d->state.bkColor), fore = ToRgb(d->state.textColor);
    if (!d->IsRaster())
        PaintTextOnPainter(*d, rect, options, box, back, fore, geo, outline);
    else
        PaintTextInBits(*d, f, rect, options, box, back, fore, lay, geo, outline);
    return TRUE;
}

// Extent, partial extents and fit of narrow or wide text in logical units.
template <class C>
BOOL ExtentCore(HDC dc, const C* text, int count, int maxExtent, INT* fit, INT* dx, SIZE* size)
{
    // An empty text is valid even with a null pointer, and gives a width of 0 with the font's full
    // height.
    if (count < 0 || (count > 0 && !text) || !size)
        return FALSE;
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d)
        return FALSE;
    DcFont f;
    if (!GetDcFont(*d, &f))
        return FALSE;
    std::vector<Char> chars;
    if constexpr (std::is_same_v<C, char>)
        chars = DecodeNarrow(text, count, f.codePage);
    else
        chars = DecodeWide(text, count);
    Layout lay = LayOut(*d, f, chars, nullptr, false);
    size->cx = ToLogicalX(f, lay.width);
    size->cy = ToLogicalY(f, f.font->height);
    int fitted = 0;
    bool over = false;
    for (size_t i = 0; i < lay.glyphs.size(); ++i) {
        // The end of each character is converted from the running device position, so the partial
        // extents agree with the total and do not gather rounding errors.
        int end = ToLogicalX(f, lay.glyphs[i].x + lay.glyphs[i].advance);
        if (dx)
            for (int u = 0; u < chars[i].units; ++u)
                dx[chars[i].unitStart + u] = end;
        // Once a character passes the limit the count stops for good, even if a later negative
        // advance brings the end back under it. A negative maxExtent means no limit, and the fit
        // then counts all the units.
        if (maxExtent >= 0 && end > maxExtent)
            over = true;
        if (!over)
            fitted = chars[i].unitStart + chars[i].units;
    }
    if (fit)
        *fit = fitted;
    return TRUE;
}

// Widths of character codes (narrow: of the font's code page).
template <class F>
BOOL WidthsCore(HDC dc, UINT first, UINT last, bool narrow, F store)
{
    // Refuses a reversed range, and one with more codes than Unicode has. The difference is taken
    // only after last < first is ruled out, so it cannot wrap.
    if (last < first || last - first > 0x10FFFF)
        return FALSE;
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d)
        return FALSE;
    DcFont f;
    if (!GetDcFont(*d, &f))
        return FALSE;
    // The loop leaves after it has handled last, instead of testing c <= last, which would hold
    // forever if last were the largest UINT.
    for (UINT c = first;; ++c) {
        char32_t code;
        if (narrow) {
            char bytes[2];
            int n = 0;
            // A code above 0xFF is a double-byte character, lead byte first: 0x8140 is sent as the
            // bytes 81 40.
            if (c > 0xFF)
                bytes[n++] = char(c >> 8);
            bytes[n++] = char(c & 0xFF);
            std::vector<Char> chars = DecodeNarrow(bytes, n, f.codePage);
            code = chars.empty() ? U'?' : chars[0].code;
        } else {
            code = char32_t(c);
        }
        Placed p = Resolve(f, code, false);
        // The index starts at 0 for first, so the caller's array needs last - first + 1 entries.
        store(c - first, f, p);
        if (c == last)
            break;
    }
    return TRUE;
}

void FillTextMetrics(const Dc& d, const DcFont& f, TEXTMETRICW* tm)
{
    const Realized& r = *f.font;
    std::memset(tm, 0, sizeof *tm);
    tm->tmHeight = ToLogicalY(f, r.height);
    tm->tmAscent = ToLogicalY(f, r.ascent);
    // Taken as the difference so that ascent and descent always add up to the height. With a
    // height of 17, an ascent of 13 and a scale of 3, the values are 6 and 4, so the descent is 2;
    // rounding 4 / 3 alone would give 1.
    tm->tmDescent = tm->tmHeight - tm->tmAscent;
    tm->tmInternalLeading = ToLogicalY(f, r.internalLeading);
    tm->tmExternalLeading = ToLogicalY(f, r.externalLeading);
    tm->tmAveCharWidth = ToLogicalX(f, r.aveWidth);
    tm->tmMaxCharWidth = ToLogicalX(f, r.maxWidth);
    // When bold was asked for and the face in use is lighter, the weight asked for is reported:
    // 700 asked for with a face of 400 answers 700. Otherwise the face's own weight is given.
    tm->tmWeight = f.lf.lfWeight >= 600 && r.weight < 600 ? f.lf.lfWeight : r.weight;
    tm->tmOverhang = 0;
    tm->tmDigitizedAspectX = d.caps.dpiX;
    tm->tmDigitizedAspectY = d.caps.dpiY;
    tm->tmFirstChar = WCHAR(r.firstChar);
    tm->tmLastChar = WCHAR(r.lastChar);
    tm->tmDefaultChar = 0x1F;
    tm->tmBreakChar = 0x20;
    tm->tmItalic = f.lf.lfItalic ? 255 : 0;
    tm->tmUnderlined = f.lf.lfUnderline ? 255 : 0;
    tm->tmStruckOut = f.lf.lfStrikeOut ? 255 : 0;
    // Despite its name, TMPF_FIXED_PITCH set means variable pitch, so it is left out for a
    // fixed-pitch font.
    tm->tmPitchAndFamily = BYTE(TMPF_TRUETYPE | TMPF_VECTOR | (r.fixedPitch ? 0 : TMPF_FIXED_PITCH) | r.family4);
    // A printer font replaces the TrueType flags by the device flag, though its measurements come
    // from the outline face standing in for it.
    if (f.device)
        tm->tmPitchAndFamily = BYTE(TMPF_DEVICE | (f.deviceScalable ? TMPF_VECTOR : 0) |
                                    (r.fixedPitch ? 0 : TMPF_FIXED_PITCH) | r.family4);
    tm->tmCharSet = f.charset;
}

} // namespace

} // namespace gdi

using namespace gdi;

std::string DeviceFontOutlineFace(const TGdiDeviceFont& font)
{
    LOGFONTW lf{};
    lf.lfCharSet = font.CharSet;
    // Without a GUI application the installed families cannot be asked:
    // the face the pitch names.
    if (!FontsUsable())
        return PitchFamilyFace(font.PitchAndFamily);
    // Only the character set is set in lf; DeviceFamily clears the name and supplies the pitch, so
    // the answer is the same outline face that GetDcFont measures with.
    return QStringToAnsi(DeviceFamily(lf, font));
}

BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, const WCHAR* text, UINT count, const INT* dx)
{
    // The upper bound lets the count be held as an int from here on.
    if (count > 0x7FFFFFF || (count > 0 && !text))
        return FALSE;
    // With no characters the call still has work to do if it must fill the opaque rectangle.
    // Otherwise it draws nothing and only reports whether the context is valid.
    if (count == 0 && !(rect && (options & ETO_OPAQUE)))
        return GetDc(dc) ? TRUE : FALSE;
    std::vector<Char> chars;
    if (options & ETO_GLYPH_INDEX) {
        // Glyph numbers are taken one by one; DecodeWide would join two that happen to look like a
        // surrogate pair.
        for (UINT i = 0; i < count; ++i)
            chars.push_back({char32_t(text[i]), int(i), 1});
    } else {
        chars = DecodeWide(text, int(count));
    }
    return TextOutCore(dc, x, y, options, rect, chars, dx);
}

BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count, const INT* dx)
{
    if (count > 0x7FFFFFF || (count > 0 && !text))
        return FALSE;
    if (count == 0 && !(rect && (options & ETO_OPAQUE)))
        return GetDc(dc) ? TRUE : FALSE;
    UINT cp = GetACP();
    {
        std::lock_guard lock(Lock());
        Dc* d = GetDc(dc);
        if (!d)
            return FALSE;
        if (d->state.font) {
            BYTE cs = d->state.font->lf.lfCharSet;
            // The same choice of code page as in GetDcFont, made earlier because the bytes have to
            // be decoded before TextOutCore runs. Text is thus drawn as ExtentCore measures it.
            cp = cs == DEFAULT_CHARSET ? GetACP() : CodePageOfCharset(cs);
        }
    }
    return TextOutCore(dc, x, y, options, rect, DecodeNarrow(text, int(count), cp), dx);
}

BOOL TextOutA(HDC dc, int x, int y, const char* text, int count)
{
    if (count < 0)
        return FALSE;
    // The sign has to be tested before the conversion: -1 as a UINT would be a huge count.
    return ExtTextOutA(dc, x, y, 0, nullptr, text, UINT(count), nullptr);
}

BOOL TextOutW(HDC dc, int x, int y, const WCHAR* text, int count)
{
    if (count < 0)
        return FALSE;
    return ExtTextOutW(dc, x, y, 0, nullptr, text, UINT(count), nullptr);
}

BOOL GetTextExtentPoint32A(HDC dc, const char* text, int count, SIZE* size)
{
    return ExtentCore(dc, text, count, -1, nullptr, nullptr, size);
}

BOOL GetTextExtentPoint32W(HDC dc, const WCHAR* text, int count, SIZE* size)
{
    return ExtentCore(dc, text, count, -1, nullptr, nullptr, size);
}

BOOL GetTextExtentExPointA(HDC dc, const char* text, int count, int maxExtent, INT* fit, INT* dx, SIZE* size)
{
    // The limit counts only when the caller asks for the number that fits; without fit, maxExtent
    // is ignored and dx still covers the whole text.
    return ExtentCore(dc, text, count, fit ? maxExtent : -1, fit, dx, size);
}

BOOL GetTextExtentExPointW(HDC dc, const WCHAR* text, int count, int maxExtent, INT* fit, INT* dx, SIZE* size)
{
    return ExtentCore(dc, text, count, fit ? maxExtent : -1, fit, dx, size);
}

namespace {

// Splits an advance into the space before the black box, the box, and the space after it. In
// device pixels the three add up to the advance.
ABC AbcOf(const DcFont& f, const Placed& p)
{
    QRectF box = p.font->Box(p.glyph);
    ABC abc;
    if (box.width() <= 0 || box.height() <= 0) {
        // A blank glyph: a black box of one pixel at the pen position.
        abc.abcA = 0;
        abc.abcB = 1;
        abc.abcC = p.advance - 1;
    } else {
        // The box is widened to whole pixels. An outline from -0.4 to 6.2 with an advance of 7
        // gives A = -1, B = 8 and C = 0; negative values mean that the glyph reaches past its
        // advance.
        int left = int(std::floor(box.left())), right = int(std::ceil(box.right()));
        abc.abcA = left;
        abc.abcB = UINT(std::max(1, right - left));
        abc.abcC = p.advance - abc.abcA - int(abc.abcB);
    }
    // Each part is rounded to logical units on its own, so at other scales their sum may differ by
    // a unit from the rounded advance.
    abc.abcA = ToLogicalX(f, abc.abcA);
    abc.abcB = UINT(std::max(0, ToLogicalX(f, int(abc.abcB))));
    abc.abcC = ToLogicalX(f, abc.abcC);
    return abc;
}

} // namespace

BOOL GetCharABCWidthsA(HDC dc, UINT first, UINT last, ABC* widths)
{
    if (!widths)
        return FALSE;
    return WidthsCore(dc, first, last, true, [&](UINT i, const DcFont& f, const Placed& p) { widths[i] = AbcOf(f, p); });
}

BOOL GetCharABCWidthsW(HDC dc, UINT first, UINT last, ABC* widths)
{
    if (!widths)
        return FALSE;
    return WidthsCore(dc, first, last, false,
                      [&](UINT i, const DcFont& f, const Placed& p) { widths[i] = AbcOf(f, p); });
}

BOOL GetCharWidth32A(HDC dc, UINT first, UINT last, INT* widths)
{
    if (!widths)
        return FALSE;
    // Gives the plain advance of each character, without the context's character extra or
    // justification, which LayOut adds only to whole texts.
    return WidthsCore(dc, first, last, true,
                      [&](UINT i, const DcFont& f, const Placed& p) { widths[i] = ToLogicalX(f, p.advance); });
}

BOOL GetCharWidth32W(HDC dc, UINT first, UINT last, INT* widths)
{
    if (!widths)
        return FALSE;
    return WidthsCore(dc, first, last, false,
                      [&](UINT i, const DcFont& f, const Placed& p) { widths[i] = ToLogicalX(f, p.advance); });
}

BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics)
{
    if (!metrics)
        return FALSE;
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d)
        return FALSE;
    DcFont f;
    if (!GetDcFont(*d, &f))
        return FALSE;
    FillTextMetrics(*d, f, metrics);
    return TRUE;
}

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics)
{
    if (!metrics)
        return FALSE;
    // Measures through the wide version and copies the fields, so that both forms report the same
    // size.
    TEXTMETRICW w;
    if (!GetTextMetricsW(dc, &w))
        return FALSE;
    metrics->tmHeight = w.tmHeight;
    metrics->tmAscent = w.tmAscent;
    metrics->tmDescent = w.tmDescent;
    metrics->tmInternalLeading = w.tmInternalLeading;
    metrics->tmExternalLeading = w.tmExternalLeading;
    metrics->tmAveCharWidth = w.tmAveCharWidth;
    metrics->tmMaxCharWidth = w.tmMaxCharWidth;
    metrics->tmWeight = w.tmWeight;
    metrics->tmOverhang = w.tmOverhang;
    metrics->tmDigitizedAspectX = w.tmDigitizedAspectX;
    metrics->tmDigitizedAspectY = w.tmDigitizedAspectY;
    // The wide structure's character range does not fit into bytes, so a fixed range for
    // single-byte text is given instead.
    metrics->tmFirstChar = 0x1E;
    metrics->tmLastChar = 0xFF;
    metrics->tmDefaultChar = 0x1F;
    metrics->tmBreakChar = 0x20;
    metrics->tmItalic = w.tmItalic;
    metrics->tmUnderlined = w.tmUnderlined;
    metrics->tmStruckOut = w.tmStruckOut;
    metrics->tmPitchAndFamily = w.tmPitchAndFamily;
    metrics->tmCharSet = w.tmCharSet;
    return TRUE;
}

namespace {

// Answers the face name a caller should see. Callers must have checked that a font is selected,
// since it is used here without a test.
FaceChoice FaceOfContext(const Dc& d)
{
    FaceChoice c = ResolveFace(d.state.font->lf);
    TGdiDeviceFont device;
    // A printer font is reported by its own name, while ResolveFace knows only the outline faces.
    if (FindDeviceFont(d, d.state.font->lf, &device))
        c.face = AnsiToQString(device.Face).toStdU16String();
    return c;
}

} // namespace

int GetTextFaceW(HDC dc, int count, WCHAR* face)
{
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d || !d->state.font || !FontsUsable())
        return 0;
    FaceChoice c = FaceOfContext(*d);
    // Counts the terminating zero, as do the values returned after a copy.
    int needed = int(c.face.size()) + 1;
    if (!face)
        return needed;
    if (count <= 0)
        return 0;
    // A short buffer gets a truncated name that is still terminated. With count 5, the name Arial
    // is copied as "Aria" and the answer is 5.
    int n = std::min(count - 1, int(c.face.size()));
    std::copy_n(c.face.begin(), n, face);
    face[n] = 0;
    return n + 1;
}

int GetTextFaceA(HDC dc, int count, char* face)
{
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d || !d->state.font || !FontsUsable())
        return 0;
    FaceChoice c = FaceOfContext(*d);
    std::string narrow = WideToAnsi(c.face);
    // Measured after the conversion, because a character may take more than one byte in the ANSI
    // page.
    int needed = int(narrow.size()) + 1;
    if (!face)
        return needed;
    if (count <= 0)
        return 0;
    int n = std::min(count - 1, int(narrow.size()));
    std::memcpy(face, narrow.data(), size_t(n));
    face[n] = 0;
    return n + 1;
}

int GetTextCharset(HDC dc)
{
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d || !d->state.font)
        return DEFAULT_CHARSET;
    BYTE cs = d->state.font->lf.lfCharSet;
    // DEFAULT_CHARSET is not passed on when a font is selected; it is replaced by the set of the
    // system's code page, as GetDcFont does for the metrics.
    return cs == DEFAULT_CHARSET ? CharsetOfCodePage(GetACP()) : cs;
}

DWORD GetFontLanguageInfo(HDC dc)
{
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d)
        return GCP_ERROR;
    // Without a selected font the system's code page decides, the same as for a DEFAULT_CHARSET
    // font.
    BYTE cs = d->state.font ? d->state.font->lf.lfCharSet : BYTE(DEFAULT_CHARSET);
    UINT cp = cs == DEFAULT_CHARSET ? GetACP() : CodePageOfCharset(cs);
    return IsDBCSCodePage(cp) ? GCP_DBCS : 0;
}

namespace {

// Fills the arrays a caller supplies with per-unit results and answers the extent of the whole
// text. Characters keep their input order; no reordering or justification by flags takes place.
template <class C, class R>
DWORD PlacementCore(HDC dc, const C* text, int count, int maxExtent, R* results, DWORD flags)
{
    (void)flags;
    if (count < 0 || (count > 0 && !text))
        return 0;
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d)
        return 0;
    DcFont f;
    if (!GetDcFont(*d, &f))
        return 0;
    std::vector<Char> chars;
    if constexpr (std::is_same_v<C, char>)
        chars = DecodeNarrow(text, count, f.codePage);
    else
        chars = DecodeWide(text, count);
    Layout lay = LayOut(*d, f, chars, nullptr, false);
    int width = ToLogicalX(f, lay.width), height = ToLogicalY(f, f.font->height);
    if (results) {
        // nGlyphs comes in as the room in the caller's arrays and goes out as the number of
        // entries used, so it is read before it is overwritten.
        UINT n = std::min<UINT>(results->nGlyphs, UINT(count));
        int fitted = 0;
        for (size_t i = 0; i < chars.size(); ++i) {
            const Char& c = chars[i];
            const Placed& p = lay.glyphs[i];
            // The advance is the difference of two rounded positions, so the advances add up to
            // the rounded total. Positions 0, 10 and 20 at a scale of 3 map to 0, 3 and 7, giving
            // 3 and 4.
            int advance = ToLogicalX(f, p.x + p.advance) - ToLogicalX(f, p.x);
            int caret = ToLogicalX(f, p.x);
            for (int u = 0; u < c.units; ++u) {
                UINT k = UINT(c.unitStart + u);
                if (k >= n)
                    continue;
                // Each array is optional and is written only when its pointer is set.
                if (results->lpOutString)
                    results->lpOutString[k] = text[k];
                if (results->lpOrder)
                    results->lpOrder[k] = k;
                // The first unit of a character carries its whole advance and the others 0, so a
                // sum over the units gives the right width.
                if (results->lpDx)
                    results->lpDx[k] = u == 0 ? advance : 0;
                if (results->lpCaretPos)
                    results->lpCaretPos[k] = caret;
                if (results->lpGlyphs)
                    results->lpGlyphs[k] = WCHAR(p.glyph);
            }
            // Counts input units through the last character whose end lies within the limit; a
            // negative maxExtent lets the whole text fit.
            if (maxExtent < 0 || ToLogicalX(f, p.x + p.advance) <= maxExtent)
                fitted = c.unitStart + c.units;
        }
        results->nGlyphs = n;
        results->nMaxFit = fitted;
    }
    // Width in the low word and height in the high word, each cut to 16 bits. A width of 100 and a
    // height of 16 give 0x00100064.
    return DWORD(width & 0xFFFF) | (DWORD(height & 0xFFFF) << 16);
}

} // namespace

DWORD GetCharacterPlacementA(HDC dc, const char* text, int count, int maxExtent, GCP_RESULTSA* results, DWORD flags)
{
    return PlacementCore(dc, text, count, maxExtent, results, flags);
}

DWORD GetCharacterPlacementW(HDC dc, const WCHAR* text, int count, int maxExtent, GCP_RESULTSW* results,
                             DWORD flags)
{
    return PlacementCore(dc, text, count, maxExtent, results, flags);
}

// ---------------------------------------------------------------- enumeration
namespace {

// Ties a writing system known to Qt to a Windows character set and to the script name shown for
// it. Several sets may share one system, as the Latin ones do.
struct Script {
    QFontDatabase::WritingSystem system;
    BYTE charset;
    const char* name;
};

const std::vector<Script>& Scripts()
{
    static const std::vector<Script> scripts = {
        {QFontDatabase::Latin, ANSI_CHARSET, "Western"},
        {QFontDatabase::Latin, EASTEUROPE_CHARSET, "Central European"},
        {QFontDatabase::Cyrillic, RUSSIAN_CHARSET, "Cyrillic"},
        {QFontDatabase::Greek, GREEK_CHARSET, "Greek"},
        {QFontDatabase::Latin, TURKISH_CHARSET, "Turkish"},
        {QFontDatabase::Hebrew, HEBREW_CHARSET, "Hebrew"},
        {QFontDatabase::Arabic, ARABIC_CHARSET, "Arabic"},
        {QFontDatabase::Latin, BALTIC_CHARSET, "Baltic"},
        {QFontDatabase::Vietnamese, VIETNAMESE_CHARSET, "Vietnamese"},
        {QFontDatabase::Thai, THAI_CHARSET, "Thai"},
        {QFontDatabase::Japanese, SHIFTJIS_CHARSET, "Japanese"},
        {QFontDatabase::SimplifiedChinese, GB2312_CHARSET, "CHINESE_GB2312"},
        {QFontDatabase::TraditionalChinese, CHINESEBIG5_CHARSET, "CHINESE_BIG5"},
        {QFontDatabase::Korean, HANGUL_CHARSET, "Hangul"},
        {QFontDatabase::Symbol, SYMBOL_CHARSET, "Symbol"},
    };
    return scripts;
}

// Truncates to the field and terminates it. The size must be at least 1, because one byte is kept
// for the zero.
void CopyNarrow(char* out, size_t size, const QString& text)
{
    std::string s = QStringToAnsi(text);
    size_t n = std::min(size - 1, s.size());
    std::memcpy(out, s.data(), n);
    out[n] = 0;
}

// The faces to list: installed families, plus the Windows faces that stand
// for installed Liberation faces.
std::vector<std::pair<QString, QString>> EnumeratedFaces()
{
    std::vector<std::pair<QString, QString>> faces;  // shown name, installed family
    for (const auto& [lower, family] : Families()) {
        (void)lower;
        if (family.startsWith('@'))
            continue;
        faces.push_back({family, family});
    }
    for (const char* alias : {"Arial", "Times New Roman", "Courier New"}) {
        QString target = Installed(AliasOf(alias));
        // The Windows name is added only if its Liberation counterpart is installed and no real
        // family has that name, so no face is listed twice.
        if (!target.isEmpty() && Installed(alias).isEmpty())
            faces.push_back({alias, target});
    }
    // Sorted by the name shown, since the added Windows names stand at the end of the list until
    // then.
    std::sort(faces.begin(), faces.end(),
              [](const auto& a, const auto& b) { return a.first.compare(b.first, Qt::CaseInsensitive) < 0; });
    return faces;
}

// Calls proc for the printer's fonts and then for the installed faces. An empty onlyFace and
// DEFAULT_CHARSET each mean no restriction. The callback runs with the lock held, and a return of
// 0 stops the listing at once.
int EnumCore(HDC dc, const QString& onlyFace, int onlyCharset, bool perCharset, FONTENUMPROCA proc, LPARAM data)
{
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d || !proc || !FontsUsable())
        return 0;
    // The answer when nothing matched; after that it is the value of the last callback.
    int result = 1;
    // Fonts are described at 12 points of the device's vertical resolution, so at 600 dots per
    // inch the em is 100 pixels.
    int em = std::max(1, RoundCoord(12.0 * d->caps.dpiY / 72.0));
    // The printer's own fonts come first.
    std::vector<TGdiDeviceFont> deviceFonts = d->printer ? d->printer->GetDeviceFonts() : std::vector<TGdiDeviceFont>();
    for (const TGdiDeviceFont& font : deviceFonts) {
        QString shown = AnsiToQString(font.Face);
        if (!onlyFace.isEmpty() && shown.compare(onlyFace, Qt::CaseInsensitive) != 0)
            continue;
        if (onlyCharset != DEFAULT_CHARSET && font.CharSet != onlyCharset)
            continue;
        // A probe without a name makes ResolveFace choose an outline face by pitch, which supplies
        // the measurements the printer does not state.
        LOGFONTW probe{};
        probe.lfPitchAndFamily = font.PitchAndFamily;
        RealizedPtr r = Realize(ResolveFace(probe).family, em, FW_NORMAL, false, 0, false);
        if (!r)
            continue;
        ENUMLOGFONTEXA elf{};
        LOGFONT& lf = elf.elfLogFont;
        lf.lfHeight = font.Height > 0 ? font.Height : r->height;
        lf.lfWidth = font.AveWidth > 0 ? font.AveWidth : r->aveWidth;
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = font.CharSet;
        lf.lfOutPrecision = OUT_DEVICE_PRECIS;
        lf.lfQuality = DEFAULT_QUALITY;
        lf.lfPitchAndFamily = font.PitchAndFamily;
        CopyNarrow(lf.lfFaceName, LF_FACESIZE, shown);
        CopyNarrow(elf.elfFullName, LF_FULLFACESIZE, shown);
        CopyNarrow(elf.elfStyle, LF_FACESIZE, QStringLiteral("Regular"));
        const char* script = "Western";
        // A character set that is not in the table keeps the name Western.
        for (const Script& s : Scripts())
            if (s.charset == font.CharSet)
                script = s.name;
        CopyNarrow(elf.elfScript, LF_FACESIZE, QString::fromLatin1(script));
        NEWTEXTMETRICEXA ntm{};
        TEXTMETRICA& tm = ntm.ntmTm.tm;
        tm.tmHeight = lf.lfHeight;
        // The printer gives no ascent, so the height is divided as in the outline face: for a
        // height of 24 and a face with ascent 15 of 18, it is 20.
        tm.tmAscent = RoundCoord(lf.lfHeight * double(r->ascent) / std::max(1, r->height));
        tm.tmDescent = tm.tmHeight - tm.tmAscent;
        tm.tmAveCharWidth = lf.lfWidth;
        tm.tmMaxCharWidth = lf.lfWidth;
        tm.tmWeight = FW_NORMAL;
        tm.tmDigitizedAspectX = d->caps.dpiX;
        tm.tmDigitizedAspectY = d->caps.dpiY;
        tm.tmFirstChar = 0x20;
        tm.tmLastChar = 0xFF;
        tm.tmDefaultChar = 0x3F;
        tm.tmBreakChar = 0x20;
        tm.tmPitchAndFamily = BYTE(TMPF_DEVICE | (font.Scalable ? TMPF_VECTOR : 0) |
                                   ((font.PitchAndFamily & 3) == FIXED_PITCH ? 0 : TMPF_FIXED_PITCH) |
                                   (font.PitchAndFamily & 0xF0));
        tm.tmCharSet = font.CharSet;
        // A printer font that cannot be scaled is marked as a raster font as well.
        DWORD type = DEVICE_FONTTYPE | (font.Scalable ? 0 : RASTER_FONTTYPE);
        result = proc(&elf.elfLogFont, &ntm.ntmTm.tm, type, data);
        if (result == 0)
            return 0;
    }
    for (const auto& [shown, family] : EnumeratedFaces()) {
        if (!onlyFace.isEmpty() && shown.compare(onlyFace, Qt::CaseInsensitive) != 0)
            continue;
        // Realised once for each family and shared by all its scripts, since the measurements do
        // not depend on the character set.
        RealizedPtr r = Realize(family, em, FW_NORMAL, false, 0, false);
        if (!r)
            continue;
        QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(family);
        std::set<BYTE> done;
        for (const Script& script : Scripts()) {
            // Qt reports writing systems, not Windows character sets, so each table entry whose
            // system the family supports counts as a set it offers.
            if (!systems.contains(script.system) || done.count(script.charset))
                continue;
            if (onlyCharset != DEFAULT_CHARSET && script.charset != onlyCharset)
                continue;
            done.insert(script.charset);
            ENUMLOGFONTEXA elf{};
            LOGFONT& lf = elf.elfLogFont;
            // Positive, and so a cell height: passed back in a LOGFONT, it makes GetDcFont look
            // for the em that yields this cell.
            lf.lfHeight = r->height;
            lf.lfWidth = r->aveWidth;
            lf.lfWeight = FW_NORMAL;
            lf.lfCharSet = script.charset;
            lf.lfOutPrecision = OUT_STROKE_PRECIS;
            lf.lfClipPrecision = 2;
            lf.lfQuality = DRAFT_QUALITY;
            lf.lfPitchAndFamily = BYTE((r->fixedPitch ? FIXED_PITCH : VARIABLE_PITCH) | r->family4);
            CopyNarrow(lf.lfFaceName, LF_FACESIZE, shown);
            CopyNarrow(elf.elfFullName, LF_FULLFACESIZE, shown);
            CopyNarrow(elf.elfStyle, LF_FACESIZE, QStringLiteral("Regular"));
            CopyNarrow(elf.elfScript, LF_FACESIZE, QString::fromLatin1(script.name));
            NEWTEXTMETRICEXA ntm{};
            TEXTMETRICA& tm = ntm.ntmTm.tm;
            tm.tmHeight = r->height;
            tm.tmAscent = r->ascent;
            tm.tmDescent = r->descent;
            tm.tmInternalLeading = r->internalLeading;
            tm.tmExternalLeading = r->externalLeading;
            tm.tmAveCharWidth = r->aveWidth;
            tm.tmMaxCharWidth = r->maxWidth;
            tm.tmWeight = r->weight;
            tm.tmDigitizedAspectX = d->caps.dpiX;
            tm.tmDigitizedAspectY = d->caps.dpiY;
            tm.tmFirstChar = 0x1E;
            tm.tmLastChar = 0xFF;
            tm.tmDefaultChar = 0x1F;
            tm.tmBreakChar = 0x20;
            tm.tmPitchAndFamily = BYTE(TMPF_TRUETYPE | TMPF_VECTOR | (r->fixedPitch ? 0 : TMPF_FIXED_PITCH) | r->family4);
            tm.tmCharSet = script.charset;
            ntm.ntmTm.ntmSizeEM = UINT(r->em);
            ntm.ntmTm.ntmCellHeight = UINT(r->height);
            ntm.ntmTm.ntmAvgWidth = UINT(r->aveWidth);
            result = proc(&elf.elfLogFont, &ntm.ntmTm.tm, TRUETYPE_FONTTYPE, data);
            if (result == 0)
                return 0;
            // EnumFontsA wants each face once, so the first matching script ends the loop;
            // EnumFontFamiliesExA goes on to one call per script.
            if (!perCharset)
                break;
        }
    }
    return result;
}

} // namespace

int EnumFontFamiliesExA(HDC dc, const LOGFONT* font, FONTENUMPROCA proc, LPARAM data, DWORD)
{
    QString face;
    int charset = DEFAULT_CHARSET;
    if (font) {
        // The name in a LOGFONT may fill its field without a zero, so strnlen limits the length to
        // the field.
        face = AnsiToQString(std::string_view(font->lfFaceName, strnlen(font->lfFaceName, LF_FACESIZE)));
        charset = font->lfCharSet;
    }
    return EnumCore(dc, face, charset, true, proc, data);
}

int EnumFontsA(HDC dc, const char* face, FONTENUMPROCA proc, LPARAM data)
{
    // A null face becomes an empty name, which lists all the faces.
    return EnumCore(dc, face ? AnsiToQString(face) : QString(), DEFAULT_CHARSET, false, proc, data);
}
