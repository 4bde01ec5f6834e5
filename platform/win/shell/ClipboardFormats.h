// Registered clipboard formats: a program names a private format and gets
// a number for it in the range 0xC000 to 0xFFFF; every later registration
// of the same name (letter case ignored) in the process gets the same
// number, as the system's registered formats do. The numbers live as long
// as the process.
#pragma once

#include "platform/win/types/WinTypes.h"

// The first number handed out for a registered format.
constexpr UINT FirstRegisteredClipboardFormat = 0xC000;

// The format's number; 0 for a null or empty name, or when the range is used up.
UINT RegisterClipboardFormat(const char* name);
// Copies the registered name of format into buffer (at most size - 1
// characters and a terminator) and answers its length; 0 for a format that
// was not registered or a buffer of no room.
int GetClipboardFormatName(UINT format, char* buffer, int size);
