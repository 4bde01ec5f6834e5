/*
 * Reads a command file into lines and writes the non-blank ones to the run log between a BEGIN and
 * an END entry. ExecuteCommandFile holds the running flag through a scope object, and mode only
 * reaches the log.
 */
#include "designer/automation/CommandFile.h"

#include "designer/shell/services/Messages.h"
#include "designer/shell/services/RunLog.h"
#include "designer/shell/services/ApplicationState.h"
#include "platform/win/files/AtomicFile.h"
#include "platform/win/folders/Folders.h"


namespace {

constexpr size_t MaxCommandFileSize = 16 * 1024 * 1024;

// Keeps CommandFileRunning set while a command file runs (also when it
// raises), and gives back the value it had.
class TCommandFileScope {
public:
    // Saving the old value lets a nested run end without clearing the flag of the outer one.
    TCommandFileScope() : Previous(CommandFileRunning) { CommandFileRunning = true; }
    ~TCommandFileScope() { CommandFileRunning = Previous; }

private:
    bool Previous;
};

} // namespace

bool ReadCommandFileLines(const char* path, std::vector<std::string>& lines)
{
    // Cleared before any check, so a failed read leaves no lines of an earlier file.
    lines.clear();
    if (!path || !*path)
        return false;
    std::string bytes;
    if (!ReadWholeFile(ToNativePath(path), &bytes, nullptr, MaxCommandFileSize))
        return false;
    std::string line;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            // CR LF counts as one line end: without the skip, "a\r\nb" would give an empty line
            // between a and b.
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else {
            line.push_back(c);
        }
    }
    // Keeps a last line without a line end; "a\n" still gives one line, not two.
    if (!line.empty())
        lines.push_back(line);
    return true;
}

int ExecuteCommandFile(const char* path, int mode)
{
    TCommandFileScope running;
    RunLog("...RunCommandFile BEGIN (\"%s\", mode %d)\r\n", path ? path : "", mode);
    std::vector<std::string> lines;
    if (!ReadCommandFileLines(path, lines)) {
        RunLog("....Command file \"%s\" cannot be read\r\n", path ? path : "");
        // A message that cannot be shown is only logged, so the END entry and the error number
        // still follow.
        try {
            ShowMessageById(nullptr, MessageCommandFileUnreadable, nullptr,
                            (std::string("Path=") + (path ? path : "")).c_str());
        } catch (const std::exception& e) {
            RunLog("....Message %d not shown: %s\r\n", MessageCommandFileUnreadable, e.what());
        }
        RunLog("...RunCommandFile END\r\n");
        return MessageCommandFileUnreadable;
    }
    for (const std::string& line : lines) {
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        RunLog("....Command file line: %s\r\n", line.c_str());
    }
    RunLog("...RunCommandFile END\r\n");
    return 0;
}
