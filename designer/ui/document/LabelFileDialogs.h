// The label-file library's open and save dialogs, as the File commands show
// them. The library takes and fills a parameter block of UTF-16 fields; the
// block lives here only: callers ask with UTF-8 texts and paths and get the
// chosen paths back as the file system takes them.
#pragma once

#include "components/lopen/LOpen.h"
#include "platform/win/types/WinTypes.h"

#include <functional>
#include <string>
#include <vector>

// What the dialog shows.
struct TLabelDialogRequest {
    bool Save = false;
    std::string Filter;            // "description|pattern|..." of the templates offered
    std::string InitialFolder;
    std::string DefaultExtension;
    std::string FileName;          // the name proposed in the name field
    std::string Chosen;            // a path shown chosen already (open)
    DWORD Flags = 0;               // the dialog's flags (read-only box, several files ...)
    int FilterIndex = 0;           // the type shown first (0: the first)
};

// What the user chose.
struct TLabelDialogChoice {
    std::vector<std::string> Paths;   // one path, or a folder followed by the names chosen in it
    int FilterIndex = 0;              // the type chosen (1-based; 0 when the dialog kept none)
    bool ReadOnly = false;            // the read-only box was ticked
};

// Shows the dialog; true with the choice when a file (or save target) was
// chosen, false when the user cancelled.
bool ChooseLabelFiles(const TLabelDialogRequest& request, TLabelDialogChoice& choice);

// The library's dialogs on a block (71740 bytes; zero it, fill the inputs):
// 0 when a file (or save target) was chosen; the block holds the choice.
using FileDialogBlock = lopen::FileDialogBlock;
int ShowLabelOpenDialog(FileDialogBlock& block);
int ShowLabelSaveDialog(FileDialogBlock& block);

// Replaces the library's dialogs (tests answer them): answers 0 when chosen.
using TLabelDialog = std::function<int(FileDialogBlock& block, bool save)>;
void SetLabelDialog(TLabelDialog dialog);
