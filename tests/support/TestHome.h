// Test helpers: the per-test KAVEX_HOME and scratch files inside it.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// The KAVEX_HOME folder of the running test (made fresh for every test).
std::string Home();

// A path inside the test's home folder; parent folders are created.
std::string HomePath(const std::string& relative);

// Writes bytes to a file (creating parent folders) and reads a whole file.
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

// Gives each key of a label's text form (".lbt") the value: the first line
// "key=..." becomes "key=value". A key the text does not hold fails the test.
void SetLabelTextKeys(std::string& text, const std::vector<std::pair<std::string, std::string>>& keys);

// Runs a shell command and returns its exit status; its output goes to *out when given.
int Run(const std::string& command, std::string* out = nullptr);

// Runs the tests of this test executable that match filter (disabled ones
// too) in a new process:
// environment ("NAME=value ...", already quoted for the shell) is set for it,
// and wrapper (a command such as "dbus-run-session --") starts it when given.
// Answers true when the process ended with 0 and ran a test that was not
// skipped; its output goes to *out.
bool RunSelfInChild(const std::string& filter, const std::string& environment, const std::string& wrapper,
                    std::string* out);

// Copies the definition files that an installation puts in the shared
// folder (PICTURES.DEF, FORMATS.DEF ...) from the source tree's resources
// into folder, which is created.
void InstallDefinitionFiles(const std::string& folder, const std::string& resourcesFolder);
#ifdef KAVEX_SOURCE_DIR
inline void InstallDefinitionFiles(const std::string& folder)
{
    InstallDefinitionFiles(folder, std::string(KAVEX_SOURCE_DIR) + "/resources");
}
#endif

} // namespace testsupport
