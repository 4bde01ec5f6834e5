// Start-up state of the designer, set once at program entry from the command
// line and read across the program.
#pragma once

// ProgramFolder() and the other folders of the program.
#include "platform/win/folders/Folders.h"

#include <string>
#include <vector>

// Argument 0 as given; the program's folder is derived from it.
extern std::string ProgramPath;
// Every element of the argument vector, element 0 included.
extern std::vector<std::string> ArgumentList;
// The command line asked to register or unregister the program.
extern bool RegistrationRun;
// Started for automation or embedding.
extern bool AutomationMode;
// A silent command-file run (-i or -x with a command file), which ends with
// its file: the windows are made but never shown, so what only the eye
// would use (the label windows' dimensions bar, the program's icons) is not
// built.
extern bool WindowsHidden;
// The option "nolumo" was given.
extern bool NoLumoFlag;
// The current user may write below the machine's registry root.
extern bool MachineKeyWritable;
