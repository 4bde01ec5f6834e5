// The designer's use of the label-file library (open and save dialogs, label
// stores).
#pragma once

#include <string>

// Starts the library with interface level 6, the current language's
// identifier and the program folder; called once while the global state is
// built.
void InitLabelFileLibrary();
// Releases it; called once when the application ends.
void ReleaseLabelFileLibrary();

// Open modes of OpenLabelFile.
constexpr int LabelFileOpen = 0;          // open the file
constexpr int LabelFileReadOnly = 1;      // answer: the file is read-only
constexpr int LabelFileLocalNameOnly = 2; // only give the local name

// Opens a label file: name is a local path (addresses are not served).
// localName receives the local file's name (at most 259 characters).
// openMode: 2 asks for the local name only (the file need not exist);
// otherwise the file must exist and openMode answers 1 when it is
// read-only, else 0. version (may be null): in, the version wanted (-1 the
// latest); out, the version opened (-1 for a local file). Answers 0, or an
// error code with the text kept for GetLabelFileLibraryError.
int OpenLabelFile(const std::u16string& name, std::u16string& localName, int& openMode, int* version);

// The library's last error text; answers its error code, 0 when none.
int GetLabelFileLibraryError(std::string& text);

// True when the text, lower-cased, contains "http://".
bool IsUrlPathString(const char* path);

// Error codes of OpenLabelFile.
constexpr int LabelFileErrorEmptyName = 1;
constexpr int LabelFileErrorNotFound = 2;
constexpr int LabelFileErrorAddress = 3;
constexpr int LabelFileErrorNameTooLong = 4;
