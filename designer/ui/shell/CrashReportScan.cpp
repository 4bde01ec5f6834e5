#include "designer/ui/shell/CrashReportScan.h"

#include <cctype>
#include <cstddef>

namespace {

constexpr std::string_view ReportHeader = "// Exception Report";
constexpr std::string_view CodeLine = "Exception code: ";
// Longest exception name kept from a code line.
constexpr size_t MaxNameLength = 64;

// "XXXXXXXX NAME" from the rest of a code line in the crash handler's form
// (eight hex digits, a blank, a name of capitals, digits and underscores,
// possibly empty); empty otherwise.
std::string CodeOf(std::string_view rest)
{
    if (rest.size() < 8)
        return std::string();
    for (size_t i = 0; i < 8; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(rest[i])))
            return std::string();
    std::string code(rest.substr(0, 8));
    rest.remove_prefix(8);
    if (rest.empty() || rest.front() != ' ')
        return code;
    rest.remove_prefix(1);
    std::string name;
    for (char c : rest) {
        if (c == '\r' || c == '\n')
            break;
        if (!(std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_') ||
            name.size() >= MaxNameLength)
            return code;
        name.push_back(c);
    }
    return name.empty() ? code : code + " " + name;
}

} // namespace

TCrashReportScan ScanCrashReports(std::string_view text)
{
    TCrashReportScan scan;
    bool inReport = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (line.substr(0, ReportHeader.size()) == ReportHeader) {
            ++scan.Reports;
            scan.LastCode.clear();
            inReport = true;
        } else if (inReport && line.substr(0, CodeLine.size()) == CodeLine) {
            scan.LastCode = CodeOf(line.substr(CodeLine.size()));
            inReport = false;
        }
        start = end + 1;
    }
    return scan;
}
