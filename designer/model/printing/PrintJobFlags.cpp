/*
 * Print modes for the whole program, off at start, and a test joining the export mode with a
 * printer limit.
 */
#include "designer/model/printing/PrintJobFlags.h"

#include "designer/model/document/TLabel.h"

bool PrintVariableFileMode = false;
bool ExportVariablesOnlyMode = false;
bool PrintSampleMode = false;
bool PlaceholderPictureMode = false;

bool DriverKeepsExportedVariables(const TLabel& label)
{
    return ExportVariablesOnlyMode && label.GetSVisor().GetLimits().GetKeepsVariables() != 0;
}
