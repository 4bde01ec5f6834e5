// Switches of the print-job engine that the objects read while a job runs.
#pragma once

// The job writes its variable file.
extern bool PrintVariableFileMode;
// The job exports only the values of the variables.
extern bool ExportVariablesOnlyMode;
// The client prints the active label with sample contents: barcodes
// replace invalid contents by sample text.
extern bool PrintSampleMode;
// Pictures bound to variables take a placeholder name in this print run.
extern bool PlaceholderPictureMode;

