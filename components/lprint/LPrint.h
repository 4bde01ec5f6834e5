// The printer library: the printer base class of the designer's printers
// and the default-printer lookup.
//
// The designer calls InitLPrinter once at start-up with its language module,
// from which the library's own dialogs and messages take their texts.
#pragma once

// Starts the library with the language module (null: none, the library then
// uses built-in texts). Calling it again replaces the module. Answers 0.
int InitLPrinter(void* resourceModule);

// Whether InitLPrinter was called, and the module it was given.
bool IsLPrinterStarted();
void* GetLPrinterResourceModule();
