// The general library of the designer: texts, streams, file names, units,
// selection handles and dialog bases.
#pragma once

// Called once at start-up, before any dialog of the library is shown.
void InitGoodiesLibrary(const char* helpFile, void* appModule, void* resourceModule);
// The help file given at start-up.
const char* GoodiesHelpFile();
