// The process-wide state of the printer the downloader works with. The data
// module's unit owns the one instance (GetPrinterState); the driver command
// channel fills its fields.
#pragma once

struct PrinterState {
};

PrinterState& GetPrinterState();
