#include "designer/model/document/VariableStateFile.h"

#include "designer/model/services/SpecialCharacters.h"
#include "designer/model/variables/TDateTime.h"
#include "designer/model/variables/TPromptVar.h"
#include "designer/model/variables/TVar.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/files/AtomicFile.h"

#include <cctype>
#include <climits>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

// A state file is a few lines per variable; anything larger is not one.
constexpr size_t MaxStateFileSize = 16 * 1024 * 1024;

bool HasValueLine(const TVar& var)
{
    const auto* prompt = dynamic_cast<const TPromptVar*>(&var);
    const bool prompted =
        var.InputType == VarPrompted || (var.InputType == VarFromData && var.SavedInputType == VarPrompted);
    return prompted && prompt && prompt->DefaultType != DefaultNone && prompt->DynamicValue;
}

bool WatchesTimeOfDay(int32_t type)
{
    return type == 0 || type == 2 || type == 3;
}

// A decimal number from the start of a field: leading blanks and a sign,
// then digits up to the first other character; no digits give 0.
long FieldNumber(const std::string& field)
{
    size_t i = 0;
    while (i < field.size() && std::isspace(static_cast<unsigned char>(field[i])))
        ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-'))
        negative = field[i++] == '-';
    long long value = 0;
    for (; i < field.size() && std::isdigit(static_cast<unsigned char>(field[i])); ++i) {
        value = value * 10 + (field[i] - '0');
        if (value > INT_MAX)
            value = INT_MAX;
    }
    return long(negative ? -value : value);
}

std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

// The moment (seconds since 1970) of today at a local time of day.
long long MomentOfLocalTime(int hour, int minute, int second)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return (long long)std::mktime(&local);
}

void LocalTimeOfMoment(long long moment, int& hour, int& minute, int& second)
{
    const std::time_t t = std::time_t(moment);
    std::tm local{};
    if (!localtime_r(&t, &local)) {
        hour = minute = second = 0;
        return;
    }
    hour = local.tm_hour;
    minute = local.tm_min;
    second = local.tm_sec;
}

} // namespace

std::string VariableStateFilePath(const std::string& labelPath)
{
    if (labelPath.empty())
        return {};
    std::filesystem::path path(labelPath);
    path.replace_extension(".dvv");
    return path.string();
}

std::string FormatVariableState(const TVars& vars)
{
    std::string text;
    for (const TVar* var : vars) {
        if (HasValueLine(*var)) {
            const TLumoContents encoded = EncodeSpecialCharacters(var->DefaultValue, true, false);
            text += var->LongName + "\t" + encoded.narrow() + "\t" + std::to_string(var->LabelsSinceStep);
            if (!var->DefaultValue.empty())
                text += "\t" + encoded.utf8();
            text += "\r\n";
        }
        if (!var->RollOver || !var->DataChange)
            continue;
        if (!WatchesTimeOfDay(var->DateRolloverType)) {
            const TDate& date = var->LastRolloverDate;
            text += var->LongName + "\t" + std::to_string(date.DayOfMonth()) + "\t" + std::to_string(date.Month()) +
                    "\t" + std::to_string(date.Year()) + "\tROLLOVERDATE";
            if (var->DateRolloverType == 8) {
                const TTime& clock = var->LastTimeRollover;
                text += " " + std::to_string(MomentOfLocalTime(clock.Hour(), clock.Minute(), clock.Second()));
            }
            text += "\r\n";
        } else {
            const TTime& time = var->LastRolloverTime;
            text += var->LongName + "\t" + std::to_string(time.Hour()) + "\t" + std::to_string(time.Minute()) +
                    "\t" + std::to_string(time.Second()) + "\tROLLOVERTIME\r\n";
        }
    }
    return text;
}

void ApplyVariableState(const std::string& text, TVars& vars)
{
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos)
            return; // a last line without a line end is not used
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();

        const std::vector<std::string> fields = SplitTabs(line);
        const size_t tabs = fields.size() - 1;
        const size_t dateMark = line.find("ROLLOVERDATE");
        if (tabs == 4 && dateMark != std::string::npos) {
            const int day = int(FieldNumber(fields[1]));
            const int month = int(FieldNumber(fields[2]));
            const int year = int(FieldNumber(fields[3]));
            if (day < 1 || day > 31 || month < 1 || month > 12 || year < 1 || year > 9999)
                continue;
            // The moment follows the word and one space.
            const size_t momentAt = dateMark + 13;
            const std::string moment = momentAt < line.size() ? line.substr(momentAt) : std::string();
            for (TVar* var : vars) {
                if (!var->RollOver || !var->DataChange || var->LongName != fields[0])
                    continue;
                if (var->DateRolloverType == 8) {
                    if (!moment.empty()) {
                        int hour = 0, minute = 0, second = 0;
                        LocalTimeOfMoment(FieldNumber(moment), hour, minute, second);
                        var->LastTimeRollover = TTime(TDate::Today(), hour, minute, second);
                    } else {
                        var->LastTimeRollover = TTime::Now();
                    }
                }
                var->LastRolloverDate = TDate(day, month, year);
            }
        } else if (tabs == 4 && line.find("ROLLOVERTIME") != std::string::npos) {
            const int hour = int(FieldNumber(fields[1]));
            const int minute = int(FieldNumber(fields[2]));
            const int second = int(FieldNumber(fields[3]));
            if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
                continue;
            for (TVar* var : vars)
                if (fields[0].empty() || var->LongName == fields[0])
                    var->LastRolloverTime = TTime(TDate::Today(), hour, minute, second);
        } else {
            if (fields.size() < 3)
                continue;
            const TLumoContents read =
                fields.size() >= 4 ? TLumoContents(Utf8ToWide(fields[3])) : TLumoContents(fields[1]);
            for (TVar* var : vars) {
                if (!HasValueLine(*var) || var->LongName != fields[0])
                    continue;
                const TLumoContents value = ExpandSpecialCharacters(read, fields.size() < 4);
                var->DefaultValue = value;
                var->Value = value;
                static_cast<TPromptVar*>(var)->SavedLabelsSinceStep = int32_t(FieldNumber(fields[2]));
            }
        }
    }
}

bool WriteVariableStateFile(const std::string& labelPath, const TVars& vars)
{
    const std::string path = VariableStateFilePath(labelPath);
    if (path.empty())
        return true;
    const std::string text = FormatVariableState(vars);
    if (text.empty()) {
        // A label without such variables leaves no state file behind.
        std::error_code error;
        std::filesystem::remove(path, error);
        return !error;
    }
    return AtomicWriteFile(path, text);
}

void ReadVariableStateFile(const std::string& labelPath, TVars& vars)
{
    const std::string path = VariableStateFilePath(labelPath);
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error))
        return;
    std::string text;
    if (!ReadWholeFile(path, &text, nullptr, MaxStateFileSize))
        return;
    ApplyVariableState(text, vars);
}
