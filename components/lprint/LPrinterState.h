// The printer library's state, which shows no window: its language module,
// the default-printer lookup, the designer's default printer and the device
// context of a user's abort. The printer base class with its dialogs is in
// LPrint.h.
//
// The designer calls InitLPrinter once at start-up with its language module,
// from which the library's own dialogs and messages take their texts.
#pragma once

#include "platform/win/gdi/Gdi.h"
#include "platform/win/types/WinTypes.h"

#include <string>

// Starts the library with the language module (null: none, the library then
// uses built-in texts). Calling it again replaces the module. Answers 0.
int InitLPrinter(void* resourceModule);

// Whether InitLPrinter was called, and the module it was given.
bool IsLPrinterStarted();
void* GetLPrinterResourceModule();

// The system's default printer as "<name>,<driver>,<port>" into buffer (at
// most size - 1 characters, always terminated); empty when there is none.
// Answers the length written.
int LumoGetDefaultPrinter(char* buffer, int size);
// The designer's default printer as the library keeps it: a name and a
// device mode (copied; null for none). An empty name clears it.
void SetLPrinterDefault(const char* name, const DEVMODE* devMode);
const std::string& GetLPrinterDefaultName();
const TDevModeBuffer& GetLPrinterDefaultDevMode();

// The device context a user's abort was given for (the abort window's
// Cancel): the print loops stop when it is theirs. Null when none.
HDC GetLPrinterUserAbortDC();
void SetLPrinterUserAbortDC(HDC dc);
