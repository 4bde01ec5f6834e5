/*
 * Defines the print-job switches, all off until code elsewhere sets them.
 */
#include "designer/model/devices/PrintJobFlags.h"

bool PrintVariableFileMode = false;
bool ExportVariablesOnlyMode = false;
bool PrintSampleMode = false;
bool PlaceholderPictureMode = false;
