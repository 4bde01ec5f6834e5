// Code pages: narrow text of any code page to UTF-16 and back, UTF-8, case
// mapping and comparison, with short and exact output buffers.
#include "platform/win/codepage/CodePage.h"
#include "tests/fuzz/FuzzSupport.h"

#include <vector>

// The first input byte picks the code page, the second the size of the short output buffers, and
// the rest is the text. That text goes through the string helpers first, then through the Windows
// calls. No result is compared with an expected one, so an input fails only by a crash or a
// sanitizer report.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    static const UINT pages[] = {874, 932, 936, 949, 950, 1250, 1251, 1252, 1253,
                                 1254, 1255, 1256, 1257, 1258, 65001, 437};
    fuzz::TInput input(data, size);
    // The remainder keeps the index inside the table: byte 19 gives 19 % 16 = 3, page 949.
    const UINT page = pages[input.Byte() % (sizeof pages / sizeof pages[0])];
    const uint8_t bufferSize = input.Byte();
    const std::string_view text = input.Rest();

    std::u16string wide = AnsiToWide(text, page);
    bool lossy = false;
    WideToAnsi(wide, page, &lossy);
    Utf8ToWide(text);
    WideToUtf8(wide);
    AnsiToUtf8(text, page);
    Utf8ToAnsi(text, page, &lossy);
    AnsiToLower(text, page);
    AnsiToUpper(text, page);
    // The cut ignores character boundaries, so a half may begin or end inside a double-byte
    // character.
    const size_t half = text.size() / 2;
    CompareNoCase(text.substr(0, half), text.substr(half), page);
    for (size_t i = 0; i < text.size() && i < 64; ++i)
        IsDBCSLeadByteEx(page, BYTE(text[i]));

    // The Windows calls: sizes asked first, then short buffers.
    const int need = MultiByteToWideChar(page, 0, text.data(), int(text.size()), nullptr, 0);
    // The extra element keeps data() valid when bufferSize is 0, which asks for the length instead
    // of writing.
    std::vector<WCHAR> w(size_t(bufferSize) + 1);
    MultiByteToWideChar(page, 0, text.data(), int(text.size()), w.data(), bufferSize);
    if (need > 0) {
        std::vector<WCHAR> all(static_cast<size_t>(need));
        MultiByteToWideChar(page, 0, text.data(), int(text.size()), all.data(), need);
        const int back = WideCharToMultiByte(page, 0, all.data(), need, nullptr, 0, nullptr, nullptr);
        std::vector<char> a(size_t(bufferSize) + 1);
        WideCharToMultiByte(page, 0, all.data(), need, a.data(), bufferSize, nullptr, nullptr);
        if (back > 0) {
            // No spare element here, so writing past the reported size leaves the allocation.
            std::vector<char> exact(static_cast<size_t>(back));
            WideCharToMultiByte(page, 0, all.data(), need, exact.data(), back, nullptr, nullptr);
        }
    }
    // Nul-terminated input (length -1).
    std::string terminated(text);
    // The copy supplies the terminator that a view lacks; reading stops at the first NUL.
    MultiByteToWideChar(page, 0, terminated.c_str(), -1, nullptr, 0);
    return 0;
}
