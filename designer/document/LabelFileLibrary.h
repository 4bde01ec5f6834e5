// The designer's use of the label-file library (open and save dialogs, label
// stores).
#pragma once

// Starts the library with interface level 6, the current language's
// identifier and the program folder; called once while the global state is
// built.
void InitLabelFileLibrary();
// Releases it; called once when the application ends.
void ReleaseLabelFileLibrary();
