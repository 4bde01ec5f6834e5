#include "components/barkern/BarcodeLayout.h"

#include "components/barkern/Gs1ElementStrings.h"
#include "platform/win/codepage/CodePage.h"

#include <zint.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstddef>
#include <cstring>
#include <memory>

void TZintDeleter::operator()(zint_symbol* s) const { ZBarcode_Delete(s); }

namespace {

constexpr char16_t kFnc1 = 0xBC;

// The symbols this thread encoded last, each under what its encoding
// depended on (EncodeBarcode).
struct TRecentSymbol {
    std::string Key;
    TZintSymbol Symbol;
};
thread_local std::array<TRecentSymbol, 4> tRecentSymbols;
thread_local size_t tNextRecentSymbol = 0;

// A symbol to encode into: the one the next kept symbol pushes out, when
// nothing else holds it, made as a new one would be (its outputs cleared
// by the encoder's own call, its settings those of a new symbol), else a
// new one. Making a symbol clears some 30 kB; a production run encodes a
// barcode a label.
std::shared_ptr<zint_symbol> SymbolToEncode()
{
    TRecentSymbol& out = tRecentSymbols[tNextRecentSymbol];
    if (out.Symbol && out.Symbol.use_count() == 1) {
        // A symbol's settings are its fields before the human readable
        // text, its first output.
        static const std::unique_ptr<zint_symbol, TZintDeleter> fresh(ZBarcode_Create());
        if (fresh) {
            auto symbol = std::const_pointer_cast<zint_symbol>(std::move(out.Symbol));
            out = TRecentSymbol();
            ZBarcode_Clear(symbol.get());
            std::memcpy(static_cast<void*>(symbol.get()), fresh.get(), offsetof(zint_symbol, text));
            symbol->fgcolor = symbol->fgcolour;
            symbol->bgcolor = symbol->bgcolour;
            return symbol;
        }
    }
    return std::shared_ptr<zint_symbol>(ZBarcode_Create(), TZintDeleter());
}

std::string CharName(char16_t c)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", unsigned(c));
    return buf;
}

// The text as Latin-1 bytes; false (with the reason) at a character beyond.
bool ToLatin1(std::u16string_view text, std::string& out, std::string& message)
{
    out.clear();
    for (char16_t c : text) {
        if (c > 0xFF) {
            message = "character " + CharName(c) + " cannot be encoded in this barcode kind";
            return false;
        }
        out += char(c);
    }
    return true;
}

bool AllDigits(std::string_view s)
{
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return !s.empty();
}

// The optional check digit of the kinds that have one.
void SetCheckDigitOption(zint_symbol* s, bool wanted)
{
    switch (s->symbology) {
    case BARCODE_CODE39:
    case BARCODE_EXCODE39:
    case BARCODE_LOGMARS:
    case BARCODE_C25INTER:
    case BARCODE_C25STANDARD:
    case BARCODE_C25IND:
    case BARCODE_CODABAR:
    case BARCODE_MSI_PLESSEY:
        s->option_2 = wanted ? 1 : 0;
        break;
    default:
        break;
    }
}

// The GS1 check digit of a string of digits (weights 3 and 1 from the right).
int Gs1CheckDigit(std::string_view digits)
{
    int sum = 0;
    bool three = true;
    for (size_t i = digits.size(); i-- > 0;) {
        sum += (digits[i] - '0') * (three ? 3 : 1);
        three = !three;
    }
    return (10 - sum % 10) % 10;
}

bool IsPostal(const TBarcodeKindInfo& k) { return (k.Flags & TBarcodeInfo::Postal) != 0; }

// What a kind takes, in words: "EAN-13 takes 12 or 13 digits (the check
// digit is added to 12)".
std::string KindTakes(const TBarcodeKindInfo& k)
{
    const std::string what = k.FormatID == BarFormatDigits ? "digits" : "characters";
    std::string text = std::string(k.Name) + " takes ";
    switch (k.Kind) {
    case 9:
        return text + "digits in pairs: an even number of them, or an odd number when its check digit is added";
    case 17:
        return text + "7 digits, or 8 with the check digit (it is added to 7 and checked in 8)";
    case 18:
        return text + "12 digits, or 13 with the check digit (it is added to 12 and checked in 13)";
    case 19:
        return text + "11 digits, or 12 with the check digit (it is added to 11 and checked in 12)";
    case 21:
        return text + "9 digits (an ISBN-10 without its check digit), 10 (an ISBN-10), 12 (an ISBN-13 without its "
                      "check digit, starting 978 or 979) or 13 (an ISBN-13); it is printed as its ISBN-13";
    default:
        break;
    }
    if (k.MaxLength == 0)
        return text + std::to_string(k.MinLength) + " or more " + what + ", as many as one symbol holds";
    if (k.MinLength == k.MaxLength)
        return text + std::to_string(k.MinLength) + " " + what;
    return text + std::to_string(k.MinLength) + " to " + std::to_string(k.MaxLength) + " " + what;
}

// The ISBN-10 check character of 9 digits (weights 10 down to 2, modulo
// 11): '0' to '9', or 'X' for 10.
char Isbn10CheckDigit(std::string_view nine)
{
    int sum = 0;
    for (size_t i = 0; i < 9; ++i)
        sum += (nine[i] - '0') * int(10 - i);
    const int check = (11 - sum % 11) % 11;
    return check == 10 ? 'X' : char('0' + check);
}

// The data of the kinds whose encoder would otherwise change them made as
// the kind takes them, or refused: the lengths of the kinds table (the
// encoder fills short data with zeros, and makes an add-on symbol of EAN
// data of 5 digits), an even number of digits for Interleaved 2 of 5 (the
// encoder would put a zero before an odd number), EAN-8 with its check digit
// checked here (the encoder makes an EAN-13 of 8 digits), and an ISBN in
// each form the kind takes turned into its ISBN-13. Digits only reach here.
int KindData(const TBarcodeKindInfo& k, const TBarcodeData& data, std::string& bytes, std::string& message)
{
    const size_t n = bytes.size();
    const auto wrongLength = [&] {
        message = std::to_string(n) + (k.FormatID == BarFormatDigits ? " digits given: " : " characters given: ") +
                  KindTakes(k);
        return BarcodeWrongLength;
    };
    if (k.Kind == 21) {
        // ISBN: 9 or 10 digits are an ISBN-10, without or with its check
        // digit; 12 or 13 an ISBN-13, without or with its own. The symbol
        // is always the ISBN-13 (978 and the ISBN-10's first nine digits).
        if (n == 10) {
            const char check = Isbn10CheckDigit(bytes);
            if (bytes[9] != check) {
                message = std::string("the ISBN-10 check digit of ") + bytes.substr(0, 9) + " is " + check +
                          ", not " + bytes[9] + (check == 'X' ? " (give its 9 digits: the check digit is added)" : "");
                return BarcodeWrongCheckDigit;
            }
            bytes.resize(9);
        }
        if (bytes.size() == 9)
            bytes = "978" + bytes;
        if (bytes.size() == 12) {
            if (bytes.compare(0, 3, "978") != 0 && bytes.compare(0, 3, "979") != 0) {
                message = "an ISBN-13 starts with 978 or 979, not " + bytes.substr(0, 3) + ": " + KindTakes(k);
                return BarcodeInvalidData;
            }
            bytes += char('0' + Gs1CheckDigit(bytes));
        }
        return bytes.size() == 13 ? BarcodeOk : wrongLength();
    }
    if (long(n) < k.MinLength || (k.MaxLength > 0 && long(n) > k.MaxLength))
        return wrongLength();
    if (k.Kind == 9 && (n + (data.CheckDigit ? 1 : 0)) % 2 != 0)
        return wrongLength();
    if (k.Kind == 17 && n == 8) {
        const char check = char('0' + Gs1CheckDigit(std::string_view(bytes).substr(0, 7)));
        if (bytes[7] != check) {
            message = std::string("the check digit of ") + bytes.substr(0, 7) + " is " + check + ", not " + bytes[7];
            return BarcodeWrongCheckDigit;
        }
        bytes.resize(7);
    }
    return BarcodeOk;
}

} // namespace

bool KindIsTwoDimensional(const TBarcodeKindInfo& kind) { return (kind.Flags & TBarcodeInfo::TwoDimensional) != 0; }

bool KindHasFixedSize(const TBarcodeKindInfo& kind) { return kind.Kind == 49; }

bool KindPrintableByPrinter(int kind)
{
    switch (kind) {
    case 4:  // Code 39
    case 5:
    case 7:  // Code 93
    case 8:  // Codabar
    case 9:  // Interleaved 2 of 5
    case 17: // EAN-8
    case 18: // EAN-13
    case 19: // UPC-A
    case 20: // UPC-E
    case 24: // Code 128
    case 26: // GS1-128
    case 40: // PDF417
    case 71: // Data Matrix
    case 72:
    case 75: // QR Code
    case 76:
        return true;
    default:
        return false;
    }
}

int ModuleDots(LONG moduleWidthUm, int dotsPerInch, int zoom)
{
    double dots = double(moduleWidthUm) / 25400.0 * dotsPerInch * zoom / 100.0;
    int m = int(std::lround(dots));
    return m < 1 ? 1 : m;
}

int MicronsToDots(LONG microns, int dotsPerInch, int zoom)
{
    if (microns <= 0)
        return 0;
    double dots = double(microns) / 25400.0 * dotsPerInch * zoom / 100.0;
    return int(std::lround(dots));
}

int EncodeBarcode(const TBarServerBase* engine, const TBarcodeData& data, std::u16string_view text,
                  TZintSymbol& symbol, std::string& message, float heightModules, std::string* encoded)
{
    message.clear();
    const TBarcodeKindInfo* k = FindBarcodeKind(data.Kind);
    if (!k) {
        message = "unknown barcode kind " + std::to_string(data.Kind);
        return BarcodeInvalidOption;
    }
    if (text.empty()) {
        message = "no data to encode";
        return BarcodeEmptyData;
    }
    const long n = long(text.size());
    if (data.Length > 0 && (data.FixedLength ? n != data.Length : n > data.Length)) {
        message = data.FixedLength ? "the data must have exactly " + std::to_string(data.Length) + " characters"
                                   : "the data may have at most " + std::to_string(data.Length) + " characters";
        return BarcodeWrongLength;
    }

    int symbology = k->EncoderSymbology;
    bool gs1 = k->Gs1Input;
    const bool fnc1First = text.front() == kFnc1;
    if (fnc1First && !gs1 && k->FormatID != BarFormatAny) {
        // Code 128 data that start with FNC1 are GS1-128 data.
        if (k->Kind == 24) {
            symbology = BARCODE_GS1_128;
            gs1 = true;
        }
    } else if (fnc1First && !gs1 && (k->Kind == 71 || k->Kind == 75)) {
        gs1 = true; // Data Matrix and QR Code with FNC1 first carry GS1 data
    }

    std::string bytes;
    int inputMode = DATA_MODE;
    int eci = 0;
    if (gs1) {
        std::string narrow;
        if (!ToLatin1(text, narrow, message))
            return BarcodeInvalidData;
        inputMode = GS1_MODE;
        if (narrow[0] == char(kFnc1)) {
            if (!Gs1Fnc1ToBracketed(std::string_view(narrow).substr(1), bytes, message))
                return BarcodeInvalidData;
        } else if (narrow[0] == '[' || narrow[0] == '(') {
            if (narrow.find(char(kFnc1)) != std::string::npos) {
                message = "FNC1 cannot stand inside bracketed GS1 data";
                return BarcodeInvalidData;
            }
            bytes = narrow;
            if (narrow[0] == '(')
                inputMode |= GS1PARENS_MODE;
        } else if (k->Kind == 29 && AllDigits(narrow) && (narrow.size() == 17 || narrow.size() == 18)) {
            // An SSCC given as its digits alone; 17 digits get their check digit.
            bytes = "[00]" + narrow;
            if (narrow.size() == 17)
                bytes += char('0' + Gs1CheckDigit(narrow));
        } else {
            message = "GS1 data must start with FNC1 or an application identifier in brackets";
            return BarcodeInvalidData;
        }
    } else if (k->FormatID == BarFormatAny) {
        bool beyondLatin1 = false;
        for (char16_t c : text)
            beyondLatin1 = beyondLatin1 || c > 0xFF;
        bytes = WideToUtf8(text);
        inputMode = UNICODE_MODE;
        if (beyondLatin1 && ZBarcode_Cap(symbology, ZINT_CAP_ECI))
            eci = 26; // UTF-8
        (void)engine;
    } else {
        for (char16_t c : text) {
            bool ok;
            if (k->FormatID == BarFormatDigits)
                ok = c >= '0' && c <= '9';
            else
                ok = c < 0x80 && BarcodeFormatAllows(k->FormatID, static_cast<unsigned char>(c));
            if (!ok) {
                message = (c >= 0xBC && c <= 0xBF)
                              ? "function characters are only taken as FNC1 at the start of GS1 data"
                              : "character " + CharName(c) + " is not allowed: " + KindTakes(*k);
                return BarcodeInvalidData;
            }
            bytes += char(c);
        }
        if (const int refused = KindData(*k, data, bytes, message))
            return refused;
    }

    // What the encoder's result depends on, with the data last.
    std::string key;
    key.reserve(32 + bytes.size());
    for (int value : {symbology, inputMode, eci, data.QuietZones ? 1 : 0, data.CheckDigit != 0 ? 1 : 0})
        key.append(reinterpret_cast<const char*>(&value), sizeof value);
    key.append(reinterpret_cast<const char*>(&heightModules), sizeof heightModules);
    key += bytes;
    for (const TRecentSymbol& recent : tRecentSymbols)
        if (recent.Symbol && recent.Key == key) {
            symbol = recent.Symbol;
            if (encoded)
                *encoded = bytes;
            return BarcodeOk;
        }

    std::shared_ptr<zint_symbol> made = SymbolToEncode();
    symbol.reset();
    if (!made) {
        message = "out of memory";
        return BarcodeEncodingFailed;
    }
    zint_symbol* s = made.get();
    s->symbology = symbology;
    s->input_mode = inputMode;
    s->eci = eci;
    s->warn_level = WARN_FAIL_ALL;
    s->show_hrt = 0;
    s->scale = 0.5f; // vector output in modules
    s->output_options = data.QuietZones ? BARCODE_QUIET_ZONES : BARCODE_NO_QUIET_ZONES;
    // The bearer box of ITF-14 would touch the bars without its quiet zones
    // and no scanner could tell them apart.
    if (symbology == BARCODE_ITF14)
        s->output_options = BARCODE_QUIET_ZONES;
    if (heightModules > 0)
        s->height = heightModules;
    SetCheckDigitOption(s, data.CheckDigit != 0);

    int r = ZBarcode_Encode(s, reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
    if (r >= ZINT_ERROR) {
        // The encoder's reason, and what the kind takes.
        message = std::string(s->errtxt) + "; " + KindTakes(*k);
        return BarcodeErrorFromEncoder(r);
    }
    if (encoded)
        *encoded = bytes;
    r = ZBarcode_Buffer_Vector(s, 0);
    if (r >= ZINT_ERROR || !s->vector) {
        message = s->errtxt[0] ? s->errtxt : "the symbol could not be laid out";
        return BarcodeEncodingFailed;
    }
    symbol = made;
    TRecentSymbol& kept = tRecentSymbols[tNextRecentSymbol];
    tNextRecentSymbol = (tNextRecentSymbol + 1) % tRecentSymbols.size();
    kept.Key = std::move(key);
    kept.Symbol = std::move(made);
    return BarcodeOk;
}

int LayoutBarcode(const TBarServerBase* engine, const TBarcodeData& data, std::u16string_view text, int dpiX,
                  int dpiY, int zoom, TBarLayout& layout, std::string& message)
{
    layout = TBarLayout{};
    if (dpiX <= 0 || dpiY <= 0 || zoom <= 0) {
        message = "the device has no resolution";
        return BarcodeInvalidOption;
    }
    const TBarcodeKindInfo* k = FindBarcodeKind(data.Kind);
    if (!k) {
        message = "unknown barcode kind " + std::to_string(data.Kind);
        return BarcodeInvalidOption;
    }
    if (data.ModuleWidth <= 0 || data.ModuleWidth > kBarMaxModuleWidth) {
        message = "module width " + std::to_string(data.ModuleWidth) + " micrometres is out of range";
        return BarcodeInvalidOption;
    }
    layout.ModuleX = ModuleDots(data.ModuleWidth, dpiX, zoom);
    layout.ModuleY = ModuleDots(data.ModuleWidth, dpiY, zoom);

    float heightModules = 0;
    if (!KindIsTwoDimensional(*k) && !IsPostal(*k) && !KindHasFixedSize(*k)) {
        int barDots = std::max(layout.ModuleY, MicronsToDots(std::min(data.BarHeight, kBarMaxBarHeight), dpiY, zoom));
        heightModules = float(barDots) / float(layout.ModuleY);
    }

    int r = EncodeBarcode(engine, data, text, layout.Symbol, message, heightModules, &layout.Encoded);
    if (r != BarcodeOk && data.DesignTolerance) {
        // A design-time value stands for data to come: show a sample of the
        // kind instead, of the same length where the kind takes digits.
        std::string ignored;
        std::u16string sample;
        if (k->FormatID == BarFormatDigits && !text.empty()) {
            for (char16_t c : text)
                sample += (c >= '0' && c <= '9') ? c : u'0';
            if (EncodeBarcode(engine, data, sample, layout.Symbol, ignored, heightModules, &layout.Encoded) == BarcodeOk)
                r = BarcodeOk;
        }
        if (r != BarcodeOk) {
            TBarcodeData free(data);
            free.FixedLength = 0;
            free.Length = 0;
            std::string s = k->SampleData;
            sample.assign(s.begin(), s.end());
            if (EncodeBarcode(engine, free, sample, layout.Symbol, ignored, heightModules, &layout.Encoded) == BarcodeOk)
                r = BarcodeOk;
        }
        if (r == BarcodeOk)
            message.clear();
    }
    if (r != BarcodeOk) {
        layout.Symbol.reset();
        return r;
    }

    const zint_symbol* s = layout.Symbol.get();
    layout.UnitsWide = s->vector->width;
    layout.UnitsHigh = s->vector->height;
    layout.DotsPerUnitX = layout.ModuleX;
    layout.DotsPerUnitY = layout.ModuleY;
    if (KindHasFixedSize(*k) && s->width > 0) {
        // MaxiCode has the one size of its standard at every resolution,
        // whatever the module width says: its 30 columns span 28.14 mm and
        // its 33 rows 26.91 mm. Quiet zones, as wide in units across as
        // down, lie round that.
        const double zones = std::max(0.0, layout.UnitsWide - s->width);
        const double symbolHigh = std::max(1.0, layout.UnitsHigh - zones);
        layout.DotsPerUnitX = MicronsToDots(kMaxiCodeWidthUm, dpiX, zoom) / double(s->width);
        layout.DotsPerUnitY = MicronsToDots(kMaxiCodeHeightUm, dpiY, zoom) / symbolHigh;
        layout.ModuleX = std::max(1, int(std::lround(layout.DotsPerUnitX)));
        layout.ModuleY = std::max(1, int(std::lround(layout.DotsPerUnitY)));
    }
    layout.BarsWidth = int(std::lround(layout.UnitsWide * layout.DotsPerUnitX));
    layout.BarsHeight = int(std::lround(layout.UnitsHigh * layout.DotsPerUnitY));
    if (data.TextPosition != BarTextNone && ZBarcode_Cap(s->symbology, ZINT_CAP_HRT) && s->text[0]) {
        layout.Text = reinterpret_cast<const char*>(s->text);
        int resolution = data.FontResolution > 0 ? data.FontResolution : dpiY;
        long height = std::labs(long(data.TextFont.lfHeight));
        if (height == 0)
            height = std::lround(resolution * 0.1); // about 7 points
        layout.FontHeight = std::max(1, int(std::lround(double(height) * dpiY * zoom / 100.0 / resolution)));
        layout.TextHeight = layout.FontHeight + layout.ModuleY;
        layout.TextAbove = data.TextPosition == BarTextAbove;
    }
    layout.Width = layout.BarsWidth;
    layout.Height = layout.BarsHeight + layout.TextHeight;
    if (layout.Width > kBarMaxDots || layout.Height > kBarMaxDots) {
        message = "the barcode would be " + std::to_string(layout.Width) + " by " + std::to_string(layout.Height) +
                  " dots, more than the " + std::to_string(kBarMaxDots) + " a device takes";
        layout.Symbol.reset();
        return BarcodeTooLarge;
    }
    return BarcodeOk;
}
