// The parameter query of the program's own label-printer driver (driver
// command 6127) as the label uses it: a parameter's kind, current value,
// its position in the device mode counted back from the device mode's end,
// and the list of its named values ("value|name|value|name...").
#pragma once

#include "designer/model/devices/TSVisor.h"
#include "platform/win/types/WinTypes.h"

#include <cstdint>
#include <string>

struct TDriverParameter {
    int Kind = 0;          // 0 none, 1 a list of named values
    int32_t Value = -1;
    int Offset = 0;        // 0: not kept in the device mode
    int ChoiceLength = 0;  // the list's length as the driver reported it
    std::string Choices;
};

// Asks the driver for one parameter (and its list of named values when
// asked); false when the command failed.
bool QueryDriverParameter(TSVisor& svisor, HDC dc, int id, TDriverParameter& out, bool withChoices);
// The parameter's current value, -1 when the driver does not report it
// (parameter 304 only counts with kind 4); offset receives its device-mode
// position (0 when none).
int DriverParameterValue(TSVisor& svisor, HDC dc, int id, int* offset);
// Writes value (width 2 or 4 bytes) at offsetFromEnd counted back from the
// end of the device mode; false, and nothing written, unless the bytes lie
// inside the driver's private area and before its trailer.
bool WriteDevModeValue(TDevModeBuffer& devMode, int offsetFromEnd, int32_t value, int width);
