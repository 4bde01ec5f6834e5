/*
 * Holds the program-wide start-up flags and works out the program's folder.
 */
#include "designer/shell/ProgramFlags.h"

#include "platform/win/types/WinTypes.h"

#include <filesystem>
#include <unistd.h>

std::string ProgramPath;
std::vector<std::string> ArgumentList;
bool RegistrationRun = false;
bool AutomationMode = false;
bool NoLumoFlag = false;
bool MachineKeyWritable = false;

std::string ProgramFolder()
{
    std::filesystem::path p(ProgramPath);
    // A program started by its bare name has no parent path; the folder then comes from the
    // process's own link.
    if (p.has_parent_path())
        return p.parent_path().string();
    char buf[MAX_PATH * 4];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return ".";
    buf[n] = '\0';
    return std::filesystem::path(buf).parent_path().string();
}
