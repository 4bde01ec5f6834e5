// What the designer's executable runs: program entry with the start-up of
// the application object behind it.
#pragma once

#include "designer/ui/shell/ProgramMain.h"

#include <string>
#include <vector>

// Creates the application object for the decision of program entry, runs it
// and answers its exit code. Before that it makes sure the installation's
// files are in place, enters the message servers in the automation table,
// lets the message route find the main window and its MDI children, and
// lets error details expire whenever the message loop falls idle.
int RunDesigner(const TStartupDecision& decision);

// The designer's whole run for an argument vector (element 0 the program's
// path): the program entry with the splash settings and RunDesigner.
int DesignerMain(const std::vector<std::string>& arguments);
