/*
 * Answers callers' questions about barcode kinds and data formats from the engine's tables, and
 * tests data by having the Zint library encode it. The two Enum methods follow one protocol: a
 * call with a null buffer gives the count, then a second call fills little-endian records. Kinds
 * are looked up by number through FindBarcodeKind, and an unknown one is an answer, not an
 * exception. CheckData depends on the language and on the code page table, so ReadCodepages can
 * change its results for text kinds.
 */
#include "components/barkern/TBarServerBase.h"

#include "platform/win/codepage/CodePage.h"

#include <zint.h>

#include <cstring>
#include <memory>
#include <string_view>

namespace {

// Null on either side counts as different, so SetProperty answers false for a null name or value.
bool SameNoCase(const char* a, const char* b)
{
    return a && b && CompareNoCase(a, b, 1252) == 0;
}

// Writes the low byte first whatever the alignment of p; 300 (0x012C) becomes 2C 01. Bits above
// the lowest 16 are dropped.
void PutLE16(unsigned char* p, int v)
{
    p[0] = BYTE(v & 0xFF);
    p[1] = BYTE((v >> 8) & 0xFF);
}

// The unsigned cast keeps the shift well defined for negative values; -1 is written as FF FF FF
// FF.
void PutLE32(unsigned char* p, long v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = BYTE((static_cast<unsigned long>(v) >> (8 * i)) & 0xFF);
}

// Writes at most size - 1 bytes and never touches the last one, so the caller must have zeroed the
// field for the name to end in a NUL.
void CopyName(unsigned char* dst, const char* src, size_t size)
{
    std::strncpy(reinterpret_cast<char*>(dst), src, size - 1);
}

// Lets CheckData return from any point after creating the symbol without leaking it.
struct SymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

} // namespace

TBarServerBase::TBarServerBase(int languageId, const char* sharedFolder, bool interactive, TAlgo* algo,
                               bool noLumo, int interfaceVersion)
    : languageId_(languageId), sharedFolder_(sharedFolder ? sharedFolder : ""), interactive_(interactive),
      algo_(algo), noLumo_(noLumo), interfaceVersion_(interfaceVersion)
{
}

TBarServerBase::~TBarServerBase() = default;

bool TBarServerBase::SetProperty(const char* name, const char* value)
{
    if (SameNoCase(name, "QuietZones")) {
        if (SameNoCase(value, "true"))
            quietZones_ = true;
        else if (SameNoCase(value, "false"))
            quietZones_ = false;
        else
            return false;
        return true;
    }
    return false;
}

bool TBarServerBase::ReadCodepages(const char* path) { return codepages_.Read(path); }

int TBarServerBase::EnumFormats(void* buffer, int capacity) const
{
    int count = BarcodeFormatCount();
    if (!buffer)
        return count;
    auto* out = static_cast<unsigned char*>(buffer);
    int written = 0;
    // A capacity of zero or less writes nothing and answers 0.
    for (int i = 0; i < count && written < capacity; ++i, ++written)
        MakeBarcodeFormatRecord(i, out + written * sizeof(TBarFormatRecord));
    return written;
}

int TBarServerBase::EnumBarcodeInfos(void* buffer, int capacity) const
{
    int count = BarcodeKindCount();
    if (!buffer)
        return count;
    auto* out = static_cast<unsigned char*>(buffer);
    int written = 0;
    for (int i = 0; i < count && written < capacity; ++i, ++written) {
        const TBarcodeKindInfo* k = BarcodeKindAt(i);
        unsigned char* r = out + written * sizeof(TBarcodeInfo);
        // The zeros supply the final NUL that CopyName leaves out, and the value of the bytes
        // behind the last field written below.
        std::memset(r, 0, sizeof(TBarcodeInfo));
        DWORD flags = k->Flags;
        // Whether a kind has human-readable text is asked of the encoder and added to the table's
        // own flags.
        if (ZBarcode_Cap(k->EncoderSymbology, ZINT_CAP_HRT))
            flags |= TBarcodeInfo::HumanReadable;
        PutLE32(r + 0, k->Kind);
        PutLE16(r + 4, 0);
        PutLE16(r + 6, k->FormatID);
        CopyName(r + 8, k->Name, 40);
        CopyName(r + 48, k->Code, 12);
        PutLE16(r + 60, k->MinLength);
        PutLE16(r + 62, k->MaxLength);
        PutLE32(r + 64, long(flags));
        PutLE16(r + 68, k->Group);
        PutLE16(r + 70, i);
    }
    return written;
}

bool TBarServerBase::GetBarcodeName(int kind, char* name, int size) const
{
    if (!name || size <= 0)
        return false;
    name[0] = '\0';
    const TBarcodeKindInfo* k = FindBarcodeKind(kind);
    if (!k)
        return false;
    // strncpy adds no NUL when the name fills the space, hence the explicit one below; with size
    // 5, "Code 128" becomes "Code".
    std::strncpy(name, k->Name, size_t(size) - 1);
    name[size - 1] = '\0';
    return true;
}

std::string TBarServerBase::GetBarcodeName(int kind) const
{
    const TBarcodeKindInfo* k = FindBarcodeKind(kind);
    return k ? k->Name : "";
}

int TBarServerBase::CheckData(int kind, const char* data, int length) const
{
    const TBarcodeKindInfo* k = FindBarcodeKind(kind);
    if (!k)
        return BarcodeInvalidOption;
    if (!data)
        return BarcodeEmptyData;
    // With an explicit length the data may contain NUL bytes, which then count as characters.
    std::string_view text(data, length < 0 ? std::strlen(data) : size_t(length));
    if (text.empty())
        return BarcodeEmptyData;

    // The kind's own character set first; GS1 element strings are checked by
    // the encoder, which knows the identifiers.
    if (!k->Gs1Input && k->FormatID != BarFormatAny) {
        for (char ch : text) {
            // Unsigned, so that bytes from 0x80 up are not taken for negative numbers in the
            // comparisons.
            auto c = static_cast<unsigned char>(ch);
            bool ok = k->FormatID == BarFormatDigits ? (c >= '0' && c <= '9') : BarcodeFormatAllows(k->FormatID, c);
            if (!ok)
                return BarcodeInvalidData;
        }
    }

    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        return BarcodeEncodingFailed;
    symbol->symbology = k->EncoderSymbology;
    // Makes Zint treat warnings as errors, so data it would encode only with reservations is
    // refused too.
    symbol->warn_level = WARN_FAIL_ALL;
    std::string bytes(text);
    if (k->Gs1Input) {
        symbol->input_mode = GS1_MODE;
    } else if (k->FormatID == BarFormatAny) {
        // Text symbols: the encoder takes UTF-8 and announces the code page
        // of characters beyond ASCII through its ECI.
        UINT cp = GetCodePage();
        bool ascii = true;
        for (char ch : text)
            ascii = ascii && static_cast<unsigned char>(ch) < 0x80;
        // The conversion can lengthen the text, which is why the size of bytes, not of text, goes
        // to the encoder.
        bytes = AnsiToUtf8(text, cp);
        symbol->input_mode = UNICODE_MODE;
        if (!ascii && ZBarcode_Cap(k->EncoderSymbology, ZINT_CAP_ECI))
            symbol->eci = codepages_.GetEci(cp);
    } else {
        // Kinds with a character set of their own hand their bytes over unconverted.
        symbol->input_mode = DATA_MODE;
    }
    int result = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(bytes.data()),
                                 int(bytes.size()));
    return BarcodeErrorFromEncoder(result);
}
