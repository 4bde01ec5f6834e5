// Where the pages of a printer's job go when the program that prints knows
// it better than the printer does: the print file the user chose, or the
// file an APPEND print adds its pages to (the job itself writes a temporary
// file). The job's Printing window names it; without one it names the
// printer.
#pragma once

#include <string>

class TPrinter;

// Sets the file the next jobs of printer go to; an empty name forgets it.
void SetPrintTarget(const TPrinter& printer, const std::string& file);
// The file set for printer, empty when none.
std::string GetPrintTarget(const TPrinter& printer);
