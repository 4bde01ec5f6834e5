#include "designer/document/TCommonDocData.h"

#include "designer/document/TLabel.h"
#include "designer/document/lumoDocument.h"
#include "designer/view/TCommonViewData.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>

TCommonDocData::TCommonDocData() = default;

TLabel* PendingLabel = nullptr;
TLabel* PendingStock = nullptr;

TCommonDocData::TCommonDocData(std::unique_ptr<TLabel> label) : Label(std::move(label)) {}

TCommonDocData::TCommonDocData(int kind) : Label(TakePendingOrNewLabel(kind)) {}

TCommonDocData::~TCommonDocData()
{
    // Views that outlive the document hold no label any more.
    for (TCommonViewData* viewData : ViewData)
        viewData->Data = nullptr;
}

void TCommonDocData::AddViewData(TCommonViewData* viewData)
{
    if (viewData && std::find(ViewData.begin(), ViewData.end(), viewData) == ViewData.end())
        ViewData.push_back(viewData);
}

void TCommonDocData::RemoveViewData(TCommonViewData* viewData)
{
    ViewData.erase(std::remove(ViewData.begin(), ViewData.end(), viewData), ViewData.end());
}

void TCommonDocData::SetLabel(std::unique_ptr<TLabel> label)
{
    Label = std::move(label);
}

std::unique_ptr<TLabel> TCommonDocData::TakePendingOrNewLabel(int kind)
{
    TLabel*& slot = kind == LabelKindStock ? PendingStock : PendingLabel;
    if (slot) {
        std::unique_ptr<TLabel> label(slot);
        slot = nullptr;
        return label;
    }
    return std::make_unique<TLabel>(kind == LabelKindStock ? LabelKindStock : LabelKindLabel);
}

// ---------------------------------------------------------------- contents record

namespace {

constexpr size_t MaxRecordSize = 64 * 1024;
constexpr size_t MaxLineLength = 1024;

bool ParseNumber(const std::string& text, long low, long high, int32_t& value)
{
    if (text.empty() || text.size() > 12)
        return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < low || v > high)
        return false;
    value = int32_t(v);
    return true;
}

} // namespace

std::string EncodeLabelContents(const TLabel& label, const char* kind)
{
    std::ostringstream out;
    out << kind << "\r\n";
    // A printer name never holds a line end (it is a registry key name);
    // one that does is cut there so the record stays readable.
    std::string printer = label.GetPrinter().DeviceName;
    printer = printer.substr(0, printer.find_first_of("\r\n"));
    out << "Printer=" << printer.substr(0, MaxLineLength - 16) << "\r\n";
    out << "Width=" << label.GetLabelWidth() << "\r\n";
    out << "Height=" << label.GetLabelHeight() << "\r\n";
    out << "Unit=" << label.GetUnitType() << "\r\n";
    return out.str();
}

bool DecodeLabelContents(const std::string& bytes, const char* kind, TLabel& label, std::string& error)
{
    if (bytes.size() > MaxRecordSize) {
        error = "The label contents are larger than 64 KB.";
        return false;
    }
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t end = bytes.find('\n', pos);
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > MaxLineLength) {
            error = "A line of the label contents is too long.";
            return false;
        }
        lines.push_back(std::move(line));
        pos = end + 1;
    }
    if (lines.empty() || lines.front() != kind) {
        error = std::string("The contents are not those of a ") + (kind ? kind : "") + " file.";
        return false;
    }
    std::string printer = label.GetPrinter().DeviceName;
    int32_t width = label.GetLabelWidth();
    int32_t height = label.GetLabelHeight();
    int32_t unit = label.GetUnitType();
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.empty())
            continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) {
            error = "Line " + std::to_string(i + 1) + " of the label contents has no value.";
            return false;
        }
        const std::string key = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        bool ok = true;
        if (key == "Printer")
            printer = value;
        else if (key == "Width")
            ok = ParseNumber(value, 1, 1000000, width);
        else if (key == "Height")
            ok = ParseNumber(value, 1, 1000000, height);
        else if (key == "Unit")
            ok = ParseNumber(value, 0, 3, unit);
        if (!ok) {
            error = "The value of " + key + " in the label contents is not valid: \"" + value + "\".";
            return false;
        }
    }
    label.GetPrinter().DeviceName = printer;
    label.SetLabelSize(width, height);
    label.SetUnitType(unit);
    return true;
}
