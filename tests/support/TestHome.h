// Test helpers: the per-test KAVEX_HOME and scratch files inside it.
#pragma once
#include <string>

namespace testsupport {

// The KAVEX_HOME folder of the running test (made fresh for every test).
std::string Home();

// A path inside the test's home folder; parent folders are created.
std::string HomePath(const std::string& relative);

// Writes bytes to a file (creating parent folders) and reads a whole file.
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

// Runs a shell command and returns its exit status; its output goes to *out when given.
int Run(const std::string& command, std::string* out = nullptr);

} // namespace testsupport
