// A small import converter module for the import tests, built several times
// with different settings (see tests/CMakeLists.txt):
//   CONVERTER_NAME           the module's name, in its format names and log
//   CONVERTER_FORMATS        how many formats it reports
//   CONVERTER_ERROR_EXPORTS  1: it exports ShowErrorMsg and GetErrorMsg
//   CONVERTER_LONG_TEXTS     1: it fills every name and mask slot to its end,
//                            without a terminating zero
// ConvertFile copies the source file to the target. A source whose first
// line is "FAIL <n>" is not converted: the answer is n (a negative n keeps
// the error text "<name> failed with <n>"). Every call of ConvertFile and
// ShowErrorMsg appends a line to "converter.log" in KAVEX_HOME.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string LastError;

void Log(const std::string& line)
{
    const char* home = std::getenv("KAVEX_HOME");
    if (!home)
        return;
    const std::string path = std::string(home) + "/converter.log";
    if (FILE* f = std::fopen(path.c_str(), "ab")) {
        std::fputs((line + "\n").c_str(), f);
        std::fclose(f);
    }
}

} // namespace

extern "C" {

int GetFormatNames(char* buffer)
{
    if (!buffer)
        return CONVERTER_FORMATS;
    for (int i = 0; i < CONVERTER_FORMATS; ++i) {
        char* slot = buffer + i * 32;
        if (CONVERTER_LONG_TEXTS)
            std::memset(slot, 'N', 32);
        else
            std::snprintf(slot, 32, "%s format %d", CONVERTER_NAME, i + 1);
    }
    return CONVERTER_FORMATS;
}

int GetFileMasks(char* buffer)
{
    for (int i = 0; i < CONVERTER_FORMATS; ++i) {
        char* slot = buffer + i * 10;
        if (CONVERTER_LONG_TEXTS)
            std::memset(slot, 'M', 10);
        else
            std::snprintf(slot, 10, "*.%c%d", CONVERTER_NAME[0] | 0x20, i + 1);
    }
    return CONVERTER_FORMATS;
}

int ConvertFile(const char* source, const char* target, int format)
{
    Log(std::string(CONVERTER_NAME) + " convert " + std::to_string(format));
    FILE* in = std::fopen(source, "rb");
    if (!in)
        return -1;
    std::string bytes;
    char chunk[4096];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0)
        bytes.append(chunk, n);
    std::fclose(in);
    if (bytes.compare(0, 5, "FAIL ") == 0) {
        const int result = std::atoi(bytes.c_str() + 5);
        LastError = std::string(CONVERTER_NAME) + " failed with " + std::to_string(result);
        return result;
    }
    FILE* out = std::fopen(target, "wb");
    if (!out)
        return -2;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    std::fclose(out);
    return written ? 0 : -3;
}

#if CONVERTER_ERROR_EXPORTS
void ShowErrorMsg(void* owner, const char* text, const char* caption)
{
    (void)owner;
    Log(std::string(CONVERTER_NAME) + " shows " + (text ? text : "") + "|" + (caption ? caption : ""));
}

void GetErrorMsg(char* buffer, int size)
{
    if (!buffer || size <= 0)
        return;
    std::strncpy(buffer, LastError.c_str(), size_t(size));
}
#endif

} // extern "C"
