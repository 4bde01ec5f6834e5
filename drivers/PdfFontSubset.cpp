#include "drivers/PdfFontSubset.h"

#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <memory>

namespace {

// The file of the first of the faces that is a TrueType font.
std::string TrueTypeFile()
{
    if (!FcInit())
        return {};
    for (const char* family : {"DejaVu Sans", "Liberation Sans"}) {
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
        if (!pattern)
            continue;
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcPatternDestroy(pattern);
        if (!match)
            continue;
        FcChar8* file = nullptr;
        FcChar8* name = nullptr;
        FcChar8* format = nullptr;
        std::string path;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
            FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch &&
            FcPatternGetString(match, FC_FONTFORMAT, 0, &format) == FcResultMatch &&
            std::string(reinterpret_cast<char*>(name)) == family &&
            std::string(reinterpret_cast<char*>(format)) == "TrueType")
            path = reinterpret_cast<char*>(file);
        FcPatternDestroy(match);
        if (!path.empty())
            return path;
    }
    return {};
}

int16_t ReadS16(const char* p)
{
    return int16_t((uint8_t(p[0]) << 8) | uint8_t(p[1]));
}

struct Deleter {
    void operator()(hb_blob_t* b) const { hb_blob_destroy(b); }
    void operator()(hb_face_t* f) const { hb_face_destroy(f); }
    void operator()(hb_font_t* f) const { hb_font_destroy(f); }
    void operator()(hb_subset_input_t* i) const { hb_subset_input_destroy(i); }
};
template <class T>
using Owned = std::unique_ptr<T, Deleter>;

} // namespace

bool MakePdfFontSubset(const std::set<char32_t>& chars, TPdfFontSubset& subset)
{
    const std::string path = TrueTypeFile();
    if (path.empty())
        return false;
    Owned<hb_blob_t> blob(hb_blob_create_from_file_or_fail(path.c_str()));
    if (!blob)
        return false;
    Owned<hb_face_t> face(hb_face_create(blob.get(), 0));
    Owned<hb_font_t> font(hb_font_create(face.get()));
    const unsigned upem = hb_face_get_upem(face.get());
    if (!face || !font || upem == 0 || hb_face_get_glyph_count(face.get()) == 0)
        return false;

    Owned<hb_subset_input_t> input(hb_subset_input_create_or_fail());
    if (!input)
        return false;
    // The subset is asked for by the characters that have a glyph, which
    // keeps the same glyphs as asking for those glyphs: the subsetter then
    // looks up only these characters, where for glyph ids it reads the
    // font's whole character map (4.8 M instructions for DejaVu Sans against
    // 0.1 M). The glyph of nothing (0) is kept in any case.
    hb_set_t* unicodes = hb_subset_input_unicode_set(input.get());
    subset.Glyphs.clear();
    for (char32_t c : chars) {
        hb_codepoint_t glyph = 0;
        if (!hb_font_get_nominal_glyph(font.get(), c, &glyph) || glyph > 0xFFFF)
            glyph = 0;
        subset.Glyphs[c] = uint16_t(glyph);
        if (glyph != 0)
            hb_set_add(unicodes, c);
    }
    // The glyph ids stay those of the font: the PDF maps its codes to them.
    // Hinting and the font's own character map are of no use in a PDF.
    hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING);
    hb_set_t* dropped = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (hb_tag_t tag : {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
                         HB_TAG('k', 'e', 'r', 'n'), HB_TAG('n', 'a', 'm', 'e')})
        hb_set_add(dropped, tag);
    Owned<hb_face_t> made(hb_subset_or_fail(face.get(), input.get()));
    if (!made)
        return false;
    Owned<hb_blob_t> program(hb_face_reference_blob(made.get()));
    unsigned length = 0;
    const char* data = hb_blob_get_data(program.get(), &length);
    if (!data || length == 0)
        return false;
    subset.Program.assign(data, length);

    char name[128] = {};
    unsigned size = sizeof name;
    hb_ot_name_get_utf8(face.get(), HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &size, name);
    subset.Name.clear();
    for (const char* p = name; *p; ++p)
        if (*p > ' ' && *p < 127 && *p != '/' && *p != '(' && *p != ')' && *p != '[' && *p != ']' &&
            *p != '<' && *p != '>' && *p != '{' && *p != '}' && *p != '%' && *p != '#')
            subset.Name += *p;
    if (subset.Name.empty())
        subset.Name = "Sans";

    const auto em = [upem](int v) { return int(int64_t(v) * 1000 / int64_t(upem)); };
    hb_font_extents_t extents{};
    if (hb_font_get_h_extents(font.get(), &extents)) {
        subset.Ascent = em(extents.ascender);
        subset.Descent = em(extents.descender);
    }
    hb_position_t cap = 0;
    if (hb_ot_metrics_get_position(font.get(), HB_OT_METRICS_TAG_CAP_HEIGHT, &cap))
        subset.CapHeight = em(cap);
    Owned<hb_blob_t> head(hb_face_reference_table(face.get(), HB_TAG('h', 'e', 'a', 'd')));
    unsigned headLength = 0;
    const char* h = hb_blob_get_data(head.get(), &headLength);
    if (h && headLength >= 44)
        for (int i = 0; i < 4; ++i)
            subset.BoundingBox[i] = em(ReadS16(h + 36 + 2 * i));
    return true;
}
