// Command files: text files of command-language lines that the designer
// runs (ExecuteCommandFile, through lumoApp::RunCommandFile). Running one
// reads its lines and writes each non-empty line to the run log; the
// command language's statements are not executed.
#pragma once

#include <string>
#include <vector>

// Message shown when a command file cannot be read (its path as parameter).
constexpr int MessageCommandFileUnreadable = 32541;

// Reads the lines of a command file (CR LF, LF or CR ends a line; a file
// larger than 16 MB is refused). False when it cannot be read.
bool ReadCommandFileLines(const char* path, std::vector<std::string>& lines);

// Runs a command file: CommandFileRunning is set while it runs; a file that
// cannot be read is reported (MessageCommandFileUnreadable) and its number
// answered; 0 otherwise. Knows nothing of the frame.
int ExecuteCommandFile(const char* path, int mode);
