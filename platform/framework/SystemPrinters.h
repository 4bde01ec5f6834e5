// The system's print queues (CUPS) as printers of the spooler stand-in,
// listed through Qt's printing support: name, model (as the driver name),
// default, page sizes (standard paper ids 1 to 41, 256 for the others),
// extents and resolutions. Their device mode is the public part alone. A job
// prints through QPrinter on the queue, or into a PDF file when the job's
// output names a file.
#pragma once

// Adds the system's print queues to the spooler's printers (again: nothing
// more).
void InstallSystemPrinters();
// Takes them away again.
void RemoveSystemPrinters();
