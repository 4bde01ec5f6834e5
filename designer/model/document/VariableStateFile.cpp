#include "designer/model/document/VariableStateFile.h"

#include "designer/model/services/LabelTexts.h"
#include "designer/model/services/SpecialCharacters.h"
#include "designer/model/variables/TDateTime.h"
#include "designer/model/variables/TPromptVar.h"
#include "designer/model/variables/TVar.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/files/AtomicFile.h"
#include "platform/win/files/TemporaryFiles.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The name a variable's lines carry: its 8-bit name when the code page
// holds every character of its whole name (as every file had it), the
// whole name's UTF-8 otherwise.
std::string FileName(const TVar& var)
{
    return ByteForm(var.WholeLongName());
}

// Whether a line's name names var: its file name, or, from a file written
// when lines carried the 8-bit name alone, the 8-bit name (with '?' for the
// characters the code page lacks) of a whole name, when no other variable
// of the list has that 8-bit name.
bool Names(const std::string& name, const TVar& var, const TVars& vars)
{
    const std::string own = FileName(var);
    if (name == own)
        return true;
    if (own == var.LongName || name != var.LongName)
        return false;
    for (const TVar* other : vars)
        if (other != &var && other->LongName == name)
            return false;
    return true;
}

// The roll-over line of a counter that rolls over with the date or time;
// empty for any other variable.
std::string RolloverLine(const TVar& var)
{
    if (!var.RollOver || !var.DataChange)
        return {};
    std::string line;
    if (!WatchesTimeOfDay(var.DateRolloverType)) {
        const TDate& date = var.LastRolloverDate;
        line = FileName(var) + "\t" + std::to_string(date.DayOfMonth()) + "\t" + std::to_string(date.Month()) + "\t" +
               std::to_string(date.Year()) + "\tROLLOVERDATE";
        if (var.DateRolloverType == 8) {
            const TTime& clock = var.LastTimeRollover;
            line += " " + std::to_string(MomentOfLocalTime(clock.Hour(), clock.Minute(), clock.Second()));
        }
        return line + "\r\n";
    }
    const TTime& time = var.LastRolloverTime;
    return FileName(var) + "\t" + std::to_string(time.Hour()) + "\t" + std::to_string(time.Minute()) + "\t" +
           std::to_string(time.Second()) + "\tROLLOVERTIME\r\n";
}

// The kinds of line, as the reader tells them apart.
enum class TLineKind { Value, Date, Time };

TLineKind KindOfLine(const std::string& line, size_t tabs)
{
    if (tabs == 4 && line.find("ROLLOVERDATE") != std::string::npos)
        return TLineKind::Date;
    if (tabs == 4 && line.find("ROLLOVERTIME") != std::string::npos)
        return TLineKind::Time;
    return TLineKind::Value;
}

// The name a line's state is kept under: the file name of the variable the
// line names (an 8-bit name read from an older file gives the whole name's).
std::string KeyName(const std::string& name, const TVars& vars)
{
    for (const TVar* var : vars)
        if (!name.empty() && Names(name, *var, vars))
            return FileName(*var);
    return name;
}

std::string ValueKey(const std::string& name)
{
    return "V\t" + name;
}

std::string RolloverKey(const std::string& name)
{
    return "R\t" + name;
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
            text += FileName(*var) + "\t" + encoded.narrow() + "\t" + std::to_string(var->LabelsSinceStep);
            if (!var->DefaultValue.empty())
                text += "\t" + encoded.utf8();
            text += "\r\n";
        }
        text += RolloverLine(*var);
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
                if (!var->RollOver || !var->DataChange || !Names(fields[0], *var, vars))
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
                if (fields[0].empty() || Names(fields[0], *var, vars))
                    var->LastRolloverTime = TTime(TDate::Today(), hour, minute, second);
        } else {
            if (fields.size() < 3)
                continue;
            const TLumoContents read =
                fields.size() >= 4 ? TLumoContents(Utf8ToWide(fields[3])) : TLumoContents(fields[1]);
            for (TVar* var : vars) {
                if (!HasValueLine(*var) || !Names(fields[0], *var, vars))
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
    const std::string path = ReachablePath(VariableStateFilePath(labelPath));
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
    const std::string path = ReachablePath(VariableStateFilePath(labelPath));
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error))
        return;
    std::string text;
    if (!ReadWholeFile(path, &text, nullptr, MaxStateFileSize))
        return;
    ApplyVariableState(text, vars);
}

std::string ReadVariableStateText(const std::string& labelPath)
{
    const std::string path = ReachablePath(VariableStateFilePath(labelPath));
    std::error_code error;
    std::string text;
    if (path.empty() || !std::filesystem::is_regular_file(path, error) ||
        !ReadWholeFile(path, &text, nullptr, MaxStateFileSize))
        return {};
    return text;
}

// ---------------------------------------------------------------- jobs sharing a state file

TKeptState KeptStateOf(const TVars& vars)
{
    TKeptState state;
    for (const TVar* var : vars) {
        if (HasValueLine(*var)) {
            const auto* prompt = static_cast<const TPromptVar*>(var);
            // A value set from outside since (input type 6) counts as a
            // change of its own.
            state[ValueKey(FileName(*var))] = std::to_string(var->InputType) + "\t" +
                                             EncodeSpecialCharacters(var->DefaultValue, true, false).utf8() + "\t" +
                                             std::to_string(prompt->SavedLabelsSinceStep);
        }
        const std::string rollover = RolloverLine(*var);
        if (!rollover.empty())
            state[RolloverKey(FileName(*var))] = rollover;
    }
    return state;
}

void MergeVariableState(const std::string& text, TKeptState& known, TVars& vars)
{
    const TKeptState now = KeptStateOf(vars);
    auto untouched = [&](const std::string& key) {
        const auto a = known.find(key);
        const auto b = now.find(key);
        return a != known.end() && b != now.end() && a->second == b->second;
    };
    bool allRolloversUntouched = true;
    for (const auto& [key, value] : now)
        if (key.compare(0, 2, "R\t") == 0 && !untouched(key))
            allRolloversUntouched = false;

    // Only the lines of variables that kept what this label last knew are
    // taken; the reader then applies them as it applies a whole file.
    std::string taken;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end + 1 - start);
        const size_t firstTab = line.find('\t');
        const std::string name = KeyName(line.substr(0, firstTab == std::string::npos ? line.size() - 1 : firstTab), vars);
        const size_t tabs = size_t(std::count(line.begin(), line.end(), '\t'));
        const TLineKind kind = KindOfLine(line, tabs);
        bool take = false;
        if (kind == TLineKind::Value)
            take = untouched(ValueKey(name));
        else if (kind == TLineKind::Time && name.empty())
            take = allRolloversUntouched; // a time line without a name is every variable's
        else
            take = untouched(RolloverKey(name));
        if (take)
            taken += line;
    }
    ApplyVariableState(taken, vars);
    // What was taken is now what this label knows of the file.
    const TKeptState after = KeptStateOf(vars);
    for (const auto& [key, value] : now)
        if (untouched(key)) {
            const auto it = after.find(key);
            if (it != after.end())
                known[key] = it->second;
        }
}

std::string VariableStateLockPath(const std::string& statePath)
{
    // A state file whose name is as long as a name may be has its lock
    // beside it under its name's front part.
    return statePath.empty() ? std::string() : NameBeside(statePath, ".lock");
}

namespace {

// The state-file locks this process holds: a lock file's descriptor and the
// number of holders. Two labels of one designer that share a state file
// (box.lbl and box.lbt) share its lock instead of waiting for each other.
struct THeldLock {
    int fd = -1;
    int holders = 0;
    std::string reached;  // the name the lock file was opened by (ReachablePath)
};

std::mutex& HeldLocksMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, THeldLock>& HeldLocks()
{
    static std::map<std::string, THeldLock> held;
    return held;
}

// Waits for the lock file at path; its descriptor, or -1 when no lock file
// can be made or opened.
int LockFile(const std::string& path)
{
    for (;;) {
        int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0 && errno == ENOENT) {
            fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
            if (fd < 0 && errno == EEXIST)
                continue; // another job made it first: take that one
        }
        // A lock file left in a folder that is read-only now still locks.
        if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
            fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            return -1;
        struct stat held{};
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            const int why = S_ISDIR(held.st_mode) ? EISDIR : errno;
            ::close(fd);
            errno = why;
            return -1;
        }
        int locked;
        while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (locked != 0) {
            const int why = errno;
            ::close(fd);
            errno = why;
            return -1;
        }
        // The job before may have removed the file while this one waited
        // on it: the lock counts only on the file that is there now.
        struct stat there{};
        if (::stat(path.c_str(), &there) == 0 && there.st_dev == held.st_dev && there.st_ino == held.st_ino)
            return fd;
        ::close(fd);
    }
}

} // namespace

bool TVariableStateLock::Acquire(const std::string& statePath)
{
    Release();
    why_.clear();
    const std::string given = VariableStateLockPath(statePath);
    if (given.empty())
        return false;
    // Holders of this process find each other by the lock's absolute name,
    // and the file is reached by it; where it passes the path limit (a lock
    // beside a label deep in the folders), through its folder's descriptor,
    // made from the name as given when the absolute folder passes it too
    // (a label named relative to a deep working folder).
    std::string path = given;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(given, error);
    if (!error)
        path = absolute.lexically_normal().string();
    {
        std::lock_guard<std::mutex> guard(HeldLocksMutex());
        auto it = HeldLocks().find(path);
        if (it != HeldLocks().end()) {
            ++it->second.holders;
            lockPath_ = path;
            return true;
        }
    }
    std::string reached = ReachablePath(path);
    if (reached.size() > PathLimit)
        reached = ReachablePath(given);
    const int fd = LockFile(reached);
    if (fd < 0) {
        why_ = given + ": " + std::strerror(errno);
        return false;
    }
    std::lock_guard<std::mutex> guard(HeldLocksMutex());
    THeldLock& held = HeldLocks()[path];
    if (held.holders > 0) {
        // Another holder of this process got there first (not on the
        // designer's own thread): share its lock.
        ::close(fd);
    } else {
        held.fd = fd;
        held.reached = reached;
    }
    ++held.holders;
    lockPath_ = path;
    return true;
}

void TVariableStateLock::Release()
{
    if (lockPath_.empty())
        return;
    std::lock_guard<std::mutex> guard(HeldLocksMutex());
    auto it = HeldLocks().find(lockPath_);
    if (it != HeldLocks().end() && --it->second.holders <= 0) {
        // Removed while still held: a job waiting on this file finds it
        // gone and makes a new one (in a read-only folder the file stays).
        ::unlink(it->second.reached.c_str());
        ::close(it->second.fd);
        HeldLocks().erase(it);
    }
    lockPath_.clear();
}
