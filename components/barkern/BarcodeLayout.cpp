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
                              : "character " + CharName(c) + " is not allowed in " + k->Name;
                return BarcodeInvalidData;
            }
            bytes += char(c);
        }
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
        message = s->errtxt;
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
    layout.BarsWidth = int(std::lround(layout.UnitsWide * layout.ModuleX));
    layout.BarsHeight = int(std::lround(layout.UnitsHigh * layout.ModuleY));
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
