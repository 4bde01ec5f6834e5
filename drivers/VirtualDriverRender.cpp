/*
 * Turns the records of a print job into log lines and label images. Take decodes each record:
 * object, page and variable records set state, while drawing records are stored with the
 * rectangle, variable and counter of the object record before them, so that record has to come
 * first. TakePicture adds pictures to the same list by the same rule. RenderNext then replays the
 * list, in the order received, on a copy of the page and counts the label. BeginPage drops the
 * list and the object state; the kept variables and the label count run on until BeginJob.
 */
#include "drivers/VirtualDriverRender.h"

#include "drivers/VirtualDriverProtocol.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <zint.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// The most dots a picture may have to be drawn (a label of 4 x 6 inches at
// 1200 dpi has 34 560 000).
constexpr int64_t MaxPictureDots = int64_t(1) << 25;

int I16(const BYTE* p, int at)
{
    // The cast brings back the sign: the bytes FF FF read as -1, not 65535. There is no length
    // here, so the caller must have checked that at + 2 lies within the record.
    return int16_t(ReadLE16(p + at));
}

std::string Field(const BYTE* p, int at, int room)
{
    // The text ends at the first zero byte or after room bytes, so a field filled to its last byte
    // needs no terminator.
    const char* s = reinterpret_cast<const char*>(p + at);
    return std::string(s, strnlen(s, size_t(room)));
}

std::string Quoted(const std::string& text)
{
    // Quotes and backslashes get a backslash and control characters become spaces, so a text with
    // a line break still gives a single log line: a"b is written as "a\"b".
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
    }
    return out + "\"";
}

std::string RectText(const RECT& r)
{
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
           std::to_string(r.bottom);
}

QRect ToQRect(const RECT& r)
{
    // A RECT's right and bottom lie just outside it, while QRect's corner points are both inside,
    // hence the -1: left 10 and right 20 give a width of 10 dots.
    return QRect(QPoint(int(r.left), int(r.top)), QPoint(int(r.right) - 1, int(r.bottom) - 1));
}

// The text of a text element: its offsets by the size word (31, 47 or 113).
struct TextLayout {
    // All are byte offsets into the record except FaceSize, the room of the face name in bytes.
    // Flags is -1 in a layout without a style word.
    int FaceAt, FaceSize, Width, Height, Rotation, Flags, Count, Text;
};

// False for an unknown size word, with l left as it was. Take and Draw both go through this table,
// so a new layout is added in one place.
bool TextLayoutOf(int sizeWord, TextLayout& l)
{
    switch (sizeWord) {
    case 31:
        l = {2, 16, 18, 20, 24, -1, 28, 30};
        return true;
    case 47:
        l = {2, 32, 34, 36, 40, 42, 44, 46};
        return true;
    case 113:
        l = {2, 32, 34, 36, 40, 42, 110, 112};
        return true;
    default:
        return false;
    }
}

// The characters of a text element: UTF-16 for a Unicode font, else one
// byte each (the record's bytes need not be aligned).
QString ElementText(const BYTE* p, int at, int n, bool unicode)
{
    if (!unicode)
        return QString::fromLatin1(reinterpret_cast<const char*>(p + at), n);
    // n counts bytes, not characters: 6 bytes give 3 units, and an odd last byte is dropped.
    std::u16string units(size_t(n / 2), u'\0');
    std::memcpy(units.data(), p + at, units.size() * 2);
    return QString::fromStdU16String(units);
}

// Bits of a text record's style word. A layout without that word counts as 0: plain, aligned left,
// one byte a character.
constexpr uint16_t StyleBold = 0x2, StyleItalic = 0x4, StyleInverse = 0x8, StyleUnderline = 0x40,
                   StyleUnicode = 0x1000, StyleCentre = 0x4000, StyleRight = 0x8000;

// The words of a barcode definition: "BARCODE KEY=value ... DATA=text".
std::map<std::string, std::string> DefinitionWords(const std::string& text)
{
    // DATA runs from the first " DATA=" to the end of the text, spaces and "=" included, so it is
    // cut off before the rest is split at spaces. "BARCODE KIND=3 DATA=A B=1" gives KIND "3" and
    // DATA "A B=1"; the word BARCODE has no "=" and is passed over. Of a repeated key the last
    // value counts.
    std::map<std::string, std::string> words;
    size_t data = text.find(" DATA=");
    const std::string head = text.substr(0, data);
    if (data != std::string::npos)
        words["DATA"] = text.substr(data + 6);
    size_t at = 0;
    while (at < head.size()) {
        size_t end = head.find(' ', at);
        if (end == std::string::npos)
            end = head.size();
        const std::string word = head.substr(at, end - at);
        const size_t eq = word.find('=');
        if (eq != std::string::npos)
            words[word.substr(0, eq)] = word.substr(eq + 1);
        at = end + 1;
    }
    return words;
}

int WordNumber(const std::map<std::string, std::string>& words, const char* key, int fallback)
{
    // A missing or empty value, or one with anything after the number, gives the fallback: "12" is
    // 12, "12x" is not. The limit of 9 characters keeps the result within an int.
    auto it = words.find(key);
    if (it == words.end() || it->second.empty() || it->second.size() > 9)
        return fallback;
    char* end = nullptr;
    const long v = std::strtol(it->second.c_str(), &end, 10);
    return end && *end == 0 ? int(v) : fallback;
}

bool FromHex(const std::string& hex, std::string& out)
{
    // Two digits make one byte, "4a" giving 0x4A; only lower-case letters are accepted. On a bad
    // digit out may already hold the bytes before it, so the caller must not use it after false.
    if (hex.size() % 2)
        return false;
    out.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        int v = 0;
        for (int k = 0; k < 2; ++k) {
            const char c = hex[i + size_t(k)];
            const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (d < 0)
                return false;
            v = v * 16 + d;
        }
        out += char(v);
    }
    return true;
}

// Lets the unique_ptr release the symbol, and the bitmap it owns, on each way out of
// BarcodePicture.
struct ZintFree {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

// The barcode of a definition as a picture at the printer's dots, turned
// by its rotation; null when it does not encode.
QImage BarcodePicture(const std::map<std::string, std::string>& words, const std::string& data)
{
    std::unique_ptr<zint_symbol, ZintFree> s(ZBarcode_Create());
    if (!s)
        return {};
    // The limits keep a definition from asking for an enormous bitmap and keep the module above
    // zero, by which the height is divided below.
    const int module = std::clamp(WordNumber(words, "MODULE", 1), 1, 20);
    const int height = std::clamp(WordNumber(words, "HEIGHT", 0), 0, 4000);
    s->symbology = WordNumber(words, "SYMBOLOGY", BARCODE_CODE128);
    s->input_mode = WordNumber(words, "INPUT", DATA_MODE);
    s->eci = WordNumber(words, "ECI", 0);
    s->option_2 = WordNumber(words, "OPTION2", 0);
    s->output_options = WordNumber(words, "QUIET", 1) ? BARCODE_QUIET_ZONES : BARCODE_NO_QUIET_ZONES;
    s->show_hrt = WordNumber(words, "TEXT", 0) != 0 ? 1 : 0;
    // Makes zint treat its warnings as errors, so a symbol it had to complain about is not drawn.
    s->warn_level = WARN_FAIL_ALL;
    // Raster scale 1 is 2 dots a module.
    s->scale = float(module) / 2.0f;
    // zint counts the height in modules, the definition in dots: HEIGHT 90 with MODULE 3 gives 30.
    // Without a HEIGHT zint picks its own.
    if (height > 0)
        s->height = float(height) / float(module);
    if (data.empty() ||
        ZBarcode_Encode_and_Buffer(s.get(), reinterpret_cast<const unsigned char*>(data.data()), int(data.size()),
                                   0) >= ZINT_ERROR ||
        !s->bitmap || s->bitmap_width <= 0 || s->bitmap_height <= 0)
        return {};
    // The dots are copied because zint's bitmap goes away with the symbol. It holds three bytes a
    // dot without row padding, so rgb simply runs on from row to row.
    QImage image(s->bitmap_width, s->bitmap_height, QImage::Format_RGB32);
    const unsigned char* rgb = s->bitmap;
    for (int y = 0; y < s->bitmap_height; ++y) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < s->bitmap_width; ++x, rgb += 3)
            out[x] = qRgb(rgb[0], rgb[1], rgb[2]);
    }
    // Quarter turns counter-clockwise, the same sense as the rotation of a text element; the mask
    // brings any number into 0..3, so 5 turns like 1.
    const int rotation = WordNumber(words, "ROTATION", 0) & 3;
    if (rotation)
        image = image.transformed(QTransform().rotate(-90.0 * rotation));
    return image;
}

// A 24-bit (or 8-bit grey) PCX picture; null when it does not decode.
QImage DecodePcx(const uint8_t* data, size_t size)
{
    // A PCX header takes 128 bytes; accepted are run-length coded files with 8 bits per plane.
    if (size < 128 || data[0] != 10 || data[2] != 1 || data[3] != 8)
        return {};
    const int xmin = ReadLE16(data + 4), ymin = ReadLE16(data + 6), xmax = ReadLE16(data + 8),
              ymax = ReadLE16(data + 10);
    // perLine is the bytes of one plane in one row and may exceed the width because of padding. It
    // must not be smaller, as the dots are read by x up to the width.
    const int planes = data[65], perLine = ReadLE16(data + 66);
    const int width = xmax - xmin + 1, height = ymax - ymin + 1;
    // Checked before anything is allocated. The dot limit alone is not enough, since a narrow
    // picture may still declare very long rows; the last test bounds the buffer itself.
    if (width <= 0 || height <= 0 || int64_t(width) * height > MaxPictureDots || (planes != 3 && planes != 1) ||
        perLine < width || int64_t(perLine) * planes * height > (int64_t(1) << 28))
        return {};
    std::vector<uint8_t> rows(size_t(perLine) * size_t(planes) * size_t(height));
    size_t in = 128, out = 0;
    // A byte with its two top bits set is a run: the low six bits are the count and the next byte
    // is the value, so C5 20 gives five bytes of 20. Other bytes stand for themselves. Runs may
    // cross from one row or plane to the next because everything lands in one buffer; what goes
    // beyond its end is cut. Data that end too early give a null picture.
    while (out < rows.size()) {
        if (in >= size)
            return {};
        uint8_t b = data[in++];
        size_t count = 1;
        if ((b & 0xC0) == 0xC0) {
            count = b & 0x3F;
            if (in >= size)
                return {};
            b = data[in++];
        }
        for (size_t k = 0; k < count && out < rows.size(); ++k)
            rows[out++] = b;
    }
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        const uint8_t* line = rows.data() + size_t(y) * size_t(perLine) * size_t(planes);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // The planes of a row lie one after another, red, green, blue, each perLine bytes
            // long; a single plane is grey.
            if (planes == 3)
                out[x] = qRgb(line[x], line[perLine + x], line[2 * perLine + x]);
            else
                out[x] = qRgb(line[x], line[x], line[x]);
        }
    }
    return image;
}

// Device bits of a picture record: rows of stride bytes at 1, 4, 8, 16, 24
// or 32 bits a dot (told by the stride); 1-bit rows have 1 for white.
QImage DecodeBits(int width, int height, int stride, const uint8_t* bits, size_t size)
{
    if (width <= 0 || height <= 0 || stride <= 0 || !bits)
        return {};
    // Rows are padded to 16 bits, so the stride gives away the depth: at 100 dots, 14 bytes mean 1
    // bit, 100 bytes mean 8 and 300 bytes mean 24. The smallest depth that fits wins, which
    // matters for very narrow pictures: one dot in 2 bytes is taken as 1 bit.
    int bpp = 0;
    for (int b : {1, 4, 8, 16, 24, 32})
        if ((int64_t(width) * b + 15) / 16 * 2 == stride) {
            bpp = b;
            break;
        }
    // After this test each row lies wholly within bits, so the loops below need no checks of their
    // own.
    if (!bpp || size < size_t(stride) * size_t(height) || int64_t(width) * height > MaxPictureDots)
        return {};
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = bits + size_t(y) * size_t(stride);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        if (bpp == 1) {
            // Eight dots a byte, 1 for white.
            for (int x = 0; x < width; ++x)
                out[x] = (row[x >> 3] >> (7 - (x & 7))) & 1 ? 0xFFFFFFFFu : 0xFF000000u;
            continue;
        }
        // Deeper pictures are reduced to grey, the plain average of the three colour parts.
        for (int x = 0; x < width; ++x) {
            int grey = 255;
            switch (bpp) {
            case 1:
                grey = (row[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
                break;
            // Two dots share a byte, the even one in the upper half. Times 17 spreads 0..15 over
            // 0..255, as 15 * 17 = 255.
            case 4:
                grey = ((row[x / 2] >> (x % 2 ? 0 : 4)) & 15) * 17;
                break;
            case 8:
                grey = row[x];
                break;
            // Five, six and five bits of colour; the factors 8, 4 and 8 bring them to one scale
            // before they are averaged.
            case 16: {
                const int v = ReadLE16(row + 2 * x);
                grey = (((v >> 11) & 31) * 8 + ((v >> 5) & 63) * 4 + (v & 31) * 8) / 3;
                break;
            }
            // Serves 24 and 32 bits, which differ only in the step from dot to dot; a fourth byte
            // is ignored. The order of the colours does not matter to an average.
            default: {
                const uint8_t* px = row + size_t(x) * size_t(bpp / 8);
                grey = (px[0] + px[1] + px[2]) / 3;
                break;
            }
            }
            out[x] = qRgb(grey, grey, grey);
        }
    }
    return image;
}

// The number at the end of a value steps; what stands before it stays.
std::string StepDigits(const std::string& value, long long steps, const int* range)
{
    // Finds the run of digits at the end. A value without one, or with more than 18 digits, which
    // might not fit the 64-bit number, is given back unchanged.
    size_t start = value.size();
    while (start > 0 && value[start - 1] >= '0' && value[start - 1] <= '9')
        --start;
    if (start == value.size() || value.size() - start > 18)
        return value;
    const std::string digits = value.substr(start);
    // A minus sign counts only as the very first character: "-5" stepped by 3 becomes "-2", but
    // "A-5" becomes "A-8".
    const bool negative = start > 0 && value[start - 1] == '-' && start == 1;
    long long v = std::stoll(digits) * (negative ? -1 : 1) + steps;
    // Wraps around within the range, both ends included. For 1 to 10, 12 becomes 2 and 0 becomes
    // 10; the added span keeps the remainder from being negative. A range whose maximum is not
    // above its minimum is ignored.
    if (range && range[1] > range[0]) {
        const long long span = (long long)range[1] - range[0] + 1;
        v = range[0] + (((v - range[0]) % span) + span) % span;
    }
    std::string text = std::to_string(v < 0 ? -v : v);
    // Leading zeros are kept up to the old width: "007" goes to "008" and "099" to "100". A number
    // without them may get shorter, "10" less 1 being "9".
    if (text.size() < digits.size() && digits.size() > 1 && digits[0] == '0')
        text.insert(0, digits.size() - text.size(), '0');
    // The old minus sign is cut off with the digits and written anew from the result, since a step
    // may change the sign.
    return value.substr(0, negative ? start - 1 : start) + (v < 0 ? "-" : "") + text;
}

// The line of an object record: its number, kind, variable and rectangle;
// objects that read the RFID tag add their data kind (3 to 5), the three
// block values and the data field.
std::string ObjectLine(const BYTE* p, int length)
{
    // Reads up to byte 17, so the caller must have at least 18 bytes. The RFID part reaches to
    // byte 55; its length test has to stand first in the condition.
    return "OBJECT " + std::to_string(I16(p, 4)) + " KIND " + std::to_string(I16(p, 16)) + " VARIABLE " +
           std::to_string(I16(p, 6)) + " RECT " + std::to_string(I16(p, 8)) + " " + std::to_string(I16(p, 10)) + " " +
           std::to_string(I16(p, 12)) + " " + std::to_string(I16(p, 14)) + " WORD " + std::to_string(I16(p, 0)) +
           (length >= 56 && I16(p, 18) >= 3 && I16(p, 18) <= 5
                ? " RFID " + std::to_string(I16(p, 18)) + " " + std::to_string(I16(p, 46)) + " " +
                      std::to_string(I16(p, 48)) + " " + std::to_string(I16(p, 50)) + " FIELD " +
                      std::to_string(int32_t(ReadLE32(p + 52)))
                : std::string()) +
           "\n";
}

// A record whose size word or fields do not fit: its MALFORMED line.
int Malformed(const BYTE* p, int length, const std::string& head, std::string& log)
{
    // A record too short for a size word is logged with -1. The answer -1 is handed on by Take as
    // its own failure code.
    log += head + "MALFORMED WORD " + std::to_string(length >= 2 ? I16(p, 0) : -1) + "\n";
    return -1;
}

} // namespace

void TVirtualPageRenderer::BeginJob()
{
    // Kept variables and the label count belong to the whole job, so they are cleared here and not
    // in BeginPage.
    kept_.clear();
    printed_ = 0;
    BeginPage();
}

void TVirtualPageRenderer::BeginPage()
{
    // Leaves kept_ and printed_ alone, so serial numbers go on counting from page to page. The
    // object state is emptied so that nothing of the last page's object sticks to the first
    // element of the new one.
    elements_.clear();
    object_ = RECT{};
    objectVariable_ = counterStart_ = counterStep_ = 0;
    // 0 means that no page record has come yet; Copies then uses its fallback.
    pageCopies_ = 0;
}

bool TVirtualPageRenderer::Decodes(int command)
{
    using namespace DriverElement;
    // Object is not in this list although Take reads it, and pictures come in through TakePicture.
    switch (command) {
    case Box:
    case Barcode:
    case Page:
    case StoredPicture:
    case Text:
    case Variable:
    case Line:
    case DriverElement::Ellipse:
    case Inverse:
    case TextExtension:
        return true;
    default:
        return false;
    }
}

// Answers 1 for a record that was taken or is of no concern here, -1 for a malformed one, which is
// logged but not stored. The checks made here are the only ones: Draw reads the stored payloads at
// the same offsets without looking at their length again.
int TVirtualPageRenderer::Take(int command, const BYTE* p, int length, std::string& log)
{
    using namespace DriverElement;
    const std::string head = "DRIVER " + std::to_string(command) + " SIZE " + std::to_string(length) + " ";
    const auto malformed = [&]() { return Malformed(p, length, head, log); };
    // Records whose first word is their fixed size.
    const auto fixed = [&](int size) { return length >= size && I16(p, 0) == size; };
    // Copies the payload, as it is drawn only later, together with the object state of this
    // moment; the next object record then cannot move elements already stored.
    const auto keep = [&]() {
        Element e;
        e.Command = command;
        e.Payload.assign(p, p + length);
        e.Rect = object_;
        e.VariableId = objectVariable_;
        e.CounterStart = counterStart_;
        e.CounterStep = counterStep_;
        elements_.push_back(std::move(e));
    };
    switch (command) {
    // Depends on how much was sent: from 28 bytes the record has counter words, from 16 to 27 the
    // counter is set to zero so that the previous object's does not carry over, and below 16 the
    // previous object stays in force. The line is logged from 18 bytes on.
    case Object:
        if (length >= 18)
            log += head + ObjectLine(p, length);
        if (length >= 28) {
            object_ = RECT{I16(p, 8), I16(p, 10), I16(p, 12), I16(p, 14)};
            objectVariable_ = I16(p, 6);
            counterStart_ = I16(p, 24);
            counterStep_ = I16(p, 26);
        } else if (length >= 16) {
            object_ = RECT{I16(p, 8), I16(p, 10), I16(p, 12), I16(p, 14)};
            objectVariable_ = I16(p, 6);
            counterStart_ = counterStep_ = 0;
        }
        return 1;
    case Page:
        if (!fixed(22))
            return malformed();
        // At least one copy is kept, whereas the log shows the number as sent: a record with 0
        // logs 0 and prints 1.
        pageCopies_ = std::max(1, int(int32_t(ReadLE32(p + 2))));
        log += head + "PAGE COPIES " + std::to_string(int32_t(ReadLE32(p + 2))) + " CUTTER " +
               std::to_string(I16(p, 6)) + " INTERVAL " + std::to_string(I16(p, 8)) +
               (I16(p, 12) ? " RFID " + std::to_string(I16(p, 12)) : std::string()) + "\n";
        return 1;
    case Box:
        if (!fixed(16))
            return malformed();
        keep();
        log += head + "BOX " + RectText(object_) + " EDGES " + std::to_string(I16(p, 2)) + " " +
               std::to_string(I16(p, 4)) + " RADIUS " + std::to_string(I16(p, 10)) + "\n";
        return 1;
    case Line:
    case DriverElement::Ellipse:
        if (!fixed(command == Line ? 18 : 20))
            return malformed();
        keep();
        log += head + (command == Line ? "LINE " : "ELLIPSE ") + RectText(object_) + " WIDTH " +
               std::to_string(I16(p, 2)) + "\n";
        return 1;
    case Inverse:
        if (!fixed(12))
            return malformed();
        keep();
        log += head + "INVERSE " + RectText(object_) + " WHITE " + std::to_string(I16(p, 2)) + "\n";
        return 1;
    case StoredPicture:
        if (!fixed(16))
            return malformed();
        // The printer's stored pictures have no dots here: only the line.
        log += head + "STOREDPICTURE " + RectText(object_) + " NUMBER " + std::to_string(I16(p, 2)) + "\n";
        return 1;
    case Text: {
        TextLayout l{};
        // The length is compared with the start of the text first, so that the count word just
        // before it can be read.
        if (length < 2 || !TextLayoutOf(I16(p, 0), l) || length < l.Text)
            return malformed();
        // The count is in bytes, also for Unicode text. A negative one, or one that runs past the
        // record, is refused, because Draw takes the count from the stored payload as it is.
        const int n = I16(p, l.Count);
        if (n < 0 || l.Text + n > length)
            return malformed();
        keep();
        const uint16_t flags = l.Flags >= 0 ? ReadLE16(p + l.Flags) : 0;
        const std::string text = ElementText(p, l.Text, n, flags & StyleUnicode).toStdString();
        // The height is logged with its sign turned, so -40 in the record reads 40.
        log += head + "TEXT " + RectText(object_) + " FONT " + Quoted(Field(p, l.FaceAt, l.FaceSize)) + " HEIGHT " +
               std::to_string(-I16(p, l.Height)) + " ROTATION " + std::to_string(I16(p, l.Rotation)) + " " +
               Quoted(text) + "\n";
        return 1;
    }
    case Barcode: {
        // A barcode has no size word: the payload is text that ends at a zero byte or with the
        // record.
        const std::string text(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), size_t(length)));
        if (text.rfind("BARCODE ", 0) != 0)
            return malformed();
        keep();
        const auto words = DefinitionWords(text);
        log += head + "BARCODE " + RectText(object_) + " KIND " + std::to_string(WordNumber(words, "KIND", 0)) +
               " " + Quoted(words.count("DATA") ? words.at("DATA") : std::string()) + "\n";
        return 1;
    }
    case Variable:
    case TextExtension:
        return TakeVariableRecord(command, p, length, head, log);
    default:
        return 1;
    }
}

// A kept variable's record, or a record that extends a kept variable's
// value, prefix or suffix.
int TVirtualPageRenderer::TakeVariableRecord(int command, const BYTE* p, int length, const std::string& head,
                                             std::string& log)
{
    using namespace DriverElement;
    switch (command) {
    case Variable: {
        // Its first word is its fixed size.
        if (length < 363 || I16(p, 0) != 363)
            return Malformed(p, length, head, log);
        // The fixed length was checked above, so all offsets lie inside the record. A later record
        // with the same id replaces the variable as a whole, including text set by an extension.
        KeptVariable v;
        v.Kind = I16(p, 4);
        v.Length = I16(p, 2);
        v.Justification = I16(p, 6);
        // A zero byte as the pad character becomes a space, or padded values would contain zero
        // bytes.
        v.Pad = p[8] ? char(p[8]) : ' ';
        v.Value = Field(p, 43, 32);
        v.Prefix = Field(p, 107, 32);
        v.Suffix = Field(p, 139, 32);
        v.Step = I16(p, 173);
        // Must not be 0, as KeptValue divides by it.
        v.Count = std::max(1, I16(p, 175));
        v.Flags = I16(p, 305);
        v.Minimum = I16(p, 315);
        v.Maximum = I16(p, 317);
        const int id = I16(p, 9);
        kept_[id] = v;
        log += head + "VARIABLE " + std::to_string(id) + " KIND " + std::to_string(v.Kind) + " " + Quoted(v.Value) +
               " STEP " + std::to_string(v.Step) + " COUNT " + std::to_string(v.Count) + "\n";
        return 1;
    }
    case TextExtension: {
        if (length < 14 || I16(p, 0) != 13)
            return Malformed(p, length, head, log);
        // The size word is 13 whatever the text's length; this word says how many bytes follow
        // from offset 12.
        const int size = I16(p, 10);
        if (size < 1 || 12 + size > length)
            return Malformed(p, length, head, log);
        const int id = I16(p, 6), part = I16(p, 8);
        const std::string text = Field(p, 12, size);
        auto it = kept_.find(id);
        // The new text replaces the old one, it is not appended. The variable has to be known
        // already: for an unknown id, or a part other than 1 to 3, the record is logged and
        // changes nothing.
        if (it != kept_.end()) {
            if (part == 1)
                it->second.Value = text;
            else if (part == 2)
                it->second.Prefix = text;
            else if (part == 3)
                it->second.Suffix = text;
        }
        log += head + "EXTENSION " + std::to_string(id) + " PART " + std::to_string(part) + " " + Quoted(text) + "\n";
        return 1;
    }
    default:
        return 1;
    }
}

void TVirtualPageRenderer::TakePicture(int width, int height, int stride, int format, const uint8_t* bits,
                                       size_t size)
{
    // Takes the current object's rectangle as keep does, but stores the decoded image and no
    // payload. For format 2 the size comes from the picture's own header and width, height and
    // stride are not used. A picture that does not decode is dropped without a log line.
    Element e;
    e.Command = DriverElement::Picture;
    e.Rect = object_;
    e.Picture = format == 2 ? DecodePcx(bits, size) : DecodeBits(width, height, stride, bits, size);
    if (!e.Picture.isNull())
        elements_.push_back(std::move(e));
}

int TVirtualPageRenderer::Copies(int fallback) const
{
    // The page record's number goes before the caller's fallback, and the result is at least 1.
    return std::max(1, pageCopies_ > 0 ? pageCopies_ : fallback);
}

std::string TVirtualPageRenderer::KeptValue(int variableId, int label) const
{
    // label counts from 0. An unknown variable gives an empty text.
    auto it = kept_.find(variableId);
    if (it == kept_.end())
        return {};
    const KeptVariable& v = it->second;
    std::string value = v.Value;
    // Only this kind steps and is padded; others show their value as stored. The whole division
    // holds a number for Count labels: "010" with step 5 and count 3 has moved two steps at label
    // 7 (7 / 3 = 2) and shows "020". Flag 0x40 turns on wrapping between minimum and maximum.
    if (v.Kind == 316) {
        const int range[2] = {v.Minimum, v.Maximum};
        value = StepDigits(value, (long long)v.Step * (label / v.Count), (v.Flags & 0x40) ? range : nullptr);
        // Justification 1 pads on the left, other values but 0 on the right: "020" at length 6
        // with "*" becomes "***020" or "020***". A longer value is not cut.
        if (v.Length > 0 && int(value.size()) < v.Length && v.Justification != 0)
            value = v.Justification == 1 ? std::string(size_t(v.Length) - value.size(), v.Pad) + value
                                         : value + std::string(size_t(v.Length) - value.size(), v.Pad);
    }
    return v.Prefix + value + v.Suffix;
}

std::string TVirtualPageRenderer::TextOf(const Element& e, const std::string& sent) const
{
    // A kept variable goes before the object's own counter. One of kind 321 is passed over, so the
    // text sent with the element is used, counter included.
    if (e.VariableId > 0 && kept_.count(e.VariableId) && kept_.at(e.VariableId).Kind != 321)
        return KeptValue(e.VariableId, printed_);
    // printed_ is 0 on the first label, which therefore shows the text as sent; with step 2,
    // "0005" is "0009" on the third.
    if (e.CounterStep != 0)
        return StepDigits(sent, (long long)e.CounterStep * printed_, nullptr);
    return sent;
}

void TVirtualPageRenderer::Draw(QImage& image, const Element& e) const
{
    using namespace DriverElement;
    const BYTE* p = e.Payload.data();
    const QRect r = ToQRect(e.Rect);
    // Each element gets its own painter, so the pen, rotation and composition mode set for one do
    // not reach the next. Smoothing is off to keep edges at full black or white.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setPen(Qt::NoPen);
    switch (e.Command) {
    case Box: {
        // The frame is what lies between two rounded rectangles, as the odd-even rule leaves the
        // inner one empty. Radius 10 with edges of 4 gives an inner radius of 6. When the edges
        // use up the box, such as edges of 30 in a height of 50, there is no inner rectangle and
        // the box is solid.
        const int tb = std::max(0, I16(p, 2)), lr = std::max(0, I16(p, 4)), radius = std::max(0, I16(p, 10));
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        path.addRoundedRect(QRectF(r.left(), r.top(), r.width(), r.height()), radius, radius);
        const QRectF inner(r.left() + lr, r.top() + tb, r.width() - 2 * lr, r.height() - 2 * tb);
        if (inner.width() > 0 && inner.height() > 0) {
            const double ri = std::max(0, radius - std::max(tb, lr));
            path.addRoundedRect(inner, ri, ri);
        }
        painter.fillPath(path, Qt::black);
        break;
    }
    case Line:
        // The rectangle alone gives the line its thickness; the width word goes only to the log.
        painter.fillRect(r, Qt::black);
        break;
    case DriverElement::Ellipse: {
        // A ring by the same odd-even rule, at least one dot wide. It is filled solid once the two
        // sides meet: 20 dots across with a width of 10.
        const int w = std::max(1, I16(p, 2));
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        path.addEllipse(QRectF(r.left(), r.top(), r.width(), r.height()));
        if (r.width() > 2 * w && r.height() > 2 * w)
            path.addEllipse(QRectF(r.left() + w, r.top() + w, r.width() - 2 * w, r.height() - 2 * w));
        painter.fillPath(path, Qt::black);
        break;
    }
    case Inverse:
        // 1 paints the area white. Otherwise exclusive-or with white swaps black and white in what
        // earlier elements have drawn there, so the order of the elements matters.
        if (I16(p, 2) == 1) {
            painter.fillRect(r, Qt::white);
        } else {
            painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            painter.fillRect(r, Qt::white);
        }
        break;
    case Text: {
        TextLayout l{};
        if (!TextLayoutOf(I16(p, 0), l))
            break;
        const int n = I16(p, l.Count);
        const uint16_t flags = l.Flags >= 0 ? ReadLE16(p + l.Flags) : 0;
        const QString sent = ElementText(p, l.Text, n, flags & StyleUnicode);
        const QString text = QString::fromStdString(TextOf(e, sent.toStdString()));
        // (A cell beyond a label's size is drawn at most that large.)
        const int height = std::clamp(std::abs(I16(p, l.Height)), 1, 4000);
        const int width = std::min(std::abs(I16(p, l.Width)), 4000);
        // A resident font is drawn with the outline face that stands for it
        // on the screen.
        const std::string face = Field(p, l.FaceAt, l.FaceSize);
        QFont font(QString::fromStdString(ResidentFontOutline(fonts_, face)));
        font.setPixelSize(height);
        font.setStyleStrategy(QFont::NoAntialias);
        font.setBold(flags & StyleBold);
        font.setItalic(flags & StyleItalic);
        font.setUnderline(flags & StyleUnderline);
        // The width is the average character width asked for: the face's
        // own at this height is 100 percent.
        if (width > 0) {
            // Measured after height and style are set and before the stretch, so it is the face's
            // natural width. The stretch is a rounded percentage: 15 dots asked for where 20 are
            // natural gives (1500 + 10) / 20 = 75. Width 0 leaves the face as it is.
            const int natural = QFontMetrics(font).averageCharWidth();
            font.setStretch(std::clamp(natural > 0 ? (width * 100 + natural / 2) / natural : 100, 1, 4000));
        }
        const int quadrant = I16(p, l.Rotation) & 3;
        const bool inverse = flags & StyleInverse;
        // Filled before the painter is moved and turned, since r is in page coordinates.
        if (inverse)
            painter.fillRect(r, Qt::black);
        // The corner where the text begins once turned: for quadrant 1 the bottom left, from which
        // it runs upwards. The + 1 makes up for QRect's right and bottom being the last dots
        // inside.
        const QPoint origin = quadrant == 0   ? r.topLeft()
                              : quadrant == 1 ? QPoint(r.left(), r.bottom() + 1)
                              : quadrant == 2 ? QPoint(r.right() + 1, r.bottom() + 1)
                                              : QPoint(r.right() + 1, r.top());
        // Length and height of the text's own box, swapped for quarter turns: in a rectangle 200
        // wide and 50 high, quadrant 1 has 50 dots along the text and 200 across.
        const int along = quadrant % 2 ? r.height() : r.width();
        const int across = quadrant % 2 ? r.width() : r.height();
        painter.translate(origin);
        painter.rotate(quadrant == 0 ? 0 : quadrant == 1 ? -90 : quadrant == 2 ? 180 : 90);
        painter.setFont(font);
        painter.setPen(inverse ? Qt::white : Qt::black);
        // Centring wins when both alignment bits are set. The box below is at least one font
        // height tall, even if the object's rectangle is lower.
        const int align = (flags & StyleCentre) ? Qt::AlignHCenter : (flags & StyleRight) ? Qt::AlignRight : Qt::AlignLeft;
        painter.drawText(QRect(0, 0, std::max(along, 1), std::max(across, height)), align | Qt::AlignTop, text);
        break;
    }
    case Barcode: {
        const std::string definition(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), e.Payload.size()));
        const auto words = DefinitionWords(definition);
        std::string data;
        // The hexadecimal ENCODED form is preferred; DATA steps in when it is absent or does not
        // parse, and also overwrites what a failed parse left in data.
        if (!words.count("ENCODED") || !FromHex(words.at("ENCODED"), data))
            data = words.count("DATA") ? words.at("DATA") : std::string();
        // A barcode of a variable the printer keeps shows its value (GS1
        // data keep what was sent).
        if (!(WordNumber(words, "INPUT", 0) & GS1_MODE))
            data = TextOf(e, data);
        const QImage picture = BarcodePicture(words, data);
        // Drawn at its own size from the top left corner; the rectangle's width and height do not
        // scale it. Data that do not encode leave the place empty.
        if (!picture.isNull())
            painter.drawImage(r.topLeft(), picture);
        break;
    }
    case Picture: {
        // A thermal head only adds black dots: the white of a picture leaves
        // what lies beneath as it was.
        const QPainter::CompositionMode mode = painter.compositionMode();
        painter.setCompositionMode(QPainter::CompositionMode_Darken);
        painter.drawImage(r.topLeft(), e.Picture);
        painter.setCompositionMode(mode);
        break;
    }
    default:
        break;
    }
}

QImage TVirtualPageRenderer::RenderNext(const QImage& page)
{
    // Works on a copy, so the caller's page stays as it was and can be handed in again for the
    // next copy.
    QImage image = page.convertToFormat(QImage::Format_RGB32);
    for (const Element& e : elements_)
        Draw(image, e);
    // Raised only after drawing, so the first label of a job has step 0. The elements stay stored:
    // each further call draws the same page again with its counters moved on, so it must be called
    // exactly once per label.
    ++printed_;
    return image;
}
