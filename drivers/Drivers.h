// The printer drivers of this suite, registered with the spooler stand-in so
// that printers bound to them can be opened and printed on.
#pragma once

// Registers the virtual label printer and the PDF printer drivers (again
// calls do nothing more).
void RegisterKavexDrivers();
