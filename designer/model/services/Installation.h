// What an installation of the designer puts in place before the first start:
// the shared folder with the definition files and its "System directory"
// setting, LUMO.INI in the Windows folder, printers (the virtual label
// printer, installed as the default, the PDF printer and the virtual label
// printer with memory-card slots, when no printer is configured) and the
// memory-card plug-in of the card printer's slots. The
// files come from the program folder, where the build puts them; files
// already present are never overwritten, so a user's or administrator's
// changes stay.
#pragma once

#include <string>

// The virtual label printer a fresh installation has configured.
constexpr const char* VirtualPrinterName = "Kavex Virtual Printer";
constexpr const char* VirtualPrinterDriver = "Kavex KDesigner Label Printer";
constexpr const char* VirtualPrinterPort = "FILE:";
// The PDF printer beside it: its jobs become PDF files in the documents
// folder unless the job names a file.
constexpr const char* PdfPrinterName = "Kavex PDF Printer";
constexpr const char* PdfPrinterDriver = "Kavex PDF Printer";
constexpr const char* PdfPrinterPort = "FILE:";

// Makes sure the shared folder is configured and holds the definition
// files; answers the shared folder.
std::string EnsureInstallation();
