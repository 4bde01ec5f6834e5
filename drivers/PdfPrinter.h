// The PDF printer: a registry printer whose jobs become PDF files. Its
// "Printer Driver" is PdfDriverName; a job goes to the job's output file, else
// to the printer's port when that names a file, else to
// "<documents>/<document name or printer name>.pdf". Pages are drawn at
// 200 dots per inch in colour on the device mode's paper (A4 unless a
// standard paper id or a paper size is set).
#pragma once

#include "platform/win/printing/Spooler.h"

#include <memory>
#include <string>

constexpr const char* PdfDriverName = "Kavex PDF Printer";
constexpr int PdfPrinterDpi = 200;

class TPdfPrinterDriver : public TPrinterDriver {
public:
    bool GetDevMode(const TPrinterEntry& printer, TDevModeBuffer& devMode) override;
    bool MergeDevMode(const TPrinterEntry& printer, const TDevModeBuffer& in, TDevModeBuffer& out) override;
    int DeviceCapabilities(const TPrinterEntry& printer, WORD capability, char* output,
                           const DEVMODE* devMode) override;
    std::shared_ptr<TGdiPrinterDevice> CreateDevice(const TPrinterEntry& printer, const std::string& output,
                                                    const DEVMODE* devMode) override;
};

// Installs a PDF printer; false when the name cannot be a printer name or
// the registry cannot be written.
bool InstallPdfPrinter(const std::string& name, const std::string& port = "FILE:");
