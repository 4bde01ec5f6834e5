/*
 * Holds the start-up state, empty or false until program entry sets it.
 */
#include "designer/model/services/ProgramFlags.h"

std::string ProgramPath;
std::vector<std::string> ArgumentList;
bool RegistrationRun = false;
bool AutomationMode = false;
bool WindowsHidden = false;
bool NoLumoFlag = false;
bool MachineKeyWritable = false;
