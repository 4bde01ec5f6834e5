// Fuzzes what a print request brings from command files and documents: the
// output target ("file[,APPEND]", quoted fields) and the request's
// key lines, and the quantity times copies. Nothing may read outside the
// texts; an accepted output target holds no line break, and APPEND always
// comes with a target.
//
// Input: the output target, a NUL byte, the request text, a NUL
// byte, then two 32-bit little-endian numbers (quantity, copies).
#include "designer/model/printing/PrintRequest.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 100000)
        return 0;
    const char* text = reinterpret_cast<const char*>(data);
    const void* nul = std::memchr(text, 0, size);
    const size_t first = nul ? size_t(static_cast<const char*>(nul) - text) : size;
    const std::string spec(text, first);
    size_t at = first < size ? first + 1 : size;
    const void* nul2 = std::memchr(text + at, 0, size - at);
    const size_t second = nul2 ? size_t(static_cast<const char*>(nul2) - (text + at)) : size - at;
    const std::string request(text + at, second);
    at = std::min(size, at + second + 1);

    TOutputSpec out;
    std::string error;
    if (ReadOutputSpec(spec.c_str(), out, &error)) {
        if (out.Append && out.Target.empty())
            std::abort();
        if (out.Target.find_first_of("\r\n") != std::string::npos)
            std::abort();
    } else if (error.empty()) {
        std::abort();
    }
    const TPrintRequestKeys keys = ReadPrintRequestKeys(request);
    (void)keys;

    int32_t quantity = 0, copies = 0, result = 0;
    if (size - at >= 8) {
        std::memcpy(&quantity, data + at, 4);
        std::memcpy(&copies, data + at + 4, 4);
    }
    if (MultiplyQuantity(quantity, copies, result)) {
        if (copies >= 2 && quantity >= 1 && int64_t(result) != int64_t(quantity) * copies)
            std::abort();
    } else if (int64_t(quantity) * copies <= INT32_MAX) {
        std::abort();
    }
    return 0;
}
