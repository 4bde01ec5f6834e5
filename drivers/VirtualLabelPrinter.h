// The virtual label printer: a printer of the maker's family that exists only
// as a registry entry and this driver. It renders every page into a 1-bit
// raster at its resolution and writes each finished job as a print file
// (docs/print-file.md) with, on request, one PNG picture per page.
//
// A printer is bound to it by its "Printer Driver" value VirtualDriverName.
// Its model profile lies under the printer's key, in the subkey
// "PrinterDriverData" (values below, all optional); a profile value out of its
// range makes the printer unusable (no device mode, no device context) until
// it is mended, rather than printing with a guess.
//
//   "Model"        string  model name, at most 31 characters   "KX-203"
//   "Resolution"   dword   dots per inch, 100 to 1200           203
//   "MinWidth"     dword   smallest paper width, 0.1 mm          100
//   "MinLength"    dword   smallest paper length, 0.1 mm         50
//   "MaxWidth"     dword   largest paper width, 0.1 mm           1080
//   "MaxLength"    dword   largest paper length, 0.1 mm          10000
//   "PaperWidth"   dword   paper of a fresh device mode          1000
//   "PaperLength"  dword                                         1500
//   "PrintFile"    string  print file of jobs without an output  <documents>/<printer>.prn
//   "PagePictures" dword   1 writes a PNG per page beside it     1
//
// The values of the driver protocol (driver value, records, resident fonts,
// failures to inject ...) are listed in VirtualDriverProtocol.h. A driver
// value of interface version 7 or later gives the device mode the larger
// private area (TVirtualDevModePrivateWide) with the language block.
#pragma once

#include "drivers/VirtualDriverProtocol.h"
#include "platform/win/gdi/GdiQt.h"
#include "platform/win/printing/Spooler.h"

#include <map>
#include <memory>
#include <string>

// The driver's name carries the family word "KDesigner" by which the
// downloader recognises the drivers it can talk to. Printers installed with
// the name it had before are bound to it as well.
constexpr const char* VirtualDriverName = "Kavex KDesigner Label Printer";
constexpr const char* VirtualDriverFormerName = "Kavex Label Printer";
constexpr const char* PrinterDriverDataKey = "PrinterDriverData";

struct TVirtualPrinterProfile {
    std::string Model = "KX-203";
    int Resolution = 203;
    int MinWidth = 100;
    int MinLength = 50;
    int MaxWidth = 1080;
    int MaxLength = 10000;
    int PaperWidth = 1000;
    int PaperLength = 1500;
    std::string PrintFile;
    bool PagePictures = true;
    TVirtualDriverProfile Driver;
};

// Reads a profile from its values (names as above, numbers as decimal text);
// unknown names are ignored. False, with the reason in *error, when a value
// is not a number, is out of its range, or the sizes contradict each other.
bool ParseVirtualPrinterProfile(const std::map<std::string, std::string>& values, TVirtualPrinterProfile& profile,
                                std::string* error = nullptr);
// The profile of an installed printer (the registry values above).
bool ReadVirtualPrinterProfile(const std::string& printerName, TVirtualPrinterProfile& profile,
                               std::string* error = nullptr);
// Installs (or updates) a virtual label printer with that profile; false when
// the name cannot be a printer name or the registry cannot be written.
bool InstallVirtualLabelPrinter(const std::string& name, const TVirtualPrinterProfile& profile = {},
                                const std::string& port = "FILE:");

// Sets one profile value of an installed printer (a string value).
bool SetVirtualPrinterProfileValue(const std::string& printerName, const std::string& name, const std::string& value);

// A fresh device mode of the printer: the profile's paper, portrait, one
// copy, and the private area with its trailer.
TDevModeBuffer MakeVirtualDevMode(const std::string& printerName, const TVirtualPrinterProfile& profile);
// Takes the settings of in that this printer can honour into devMode (a
// device mode of MakeVirtualDevMode): orientation, paper id or size within
// the profile's extents, copies; from a private area of this driver (same
// size, signature and version) the darkness, speed, rotation and the request
// word. Everything else of in is ignored.
void MergeVirtualDevMode(const TVirtualPrinterProfile& profile, const TDevModeBuffer& in, TDevModeBuffer& devMode);
// Paper width and length (0.1 mm, as printed: landscape swaps them) that a
// device mode selects on this printer, clamped to the profile's extents.
void VirtualPaperSize(const TVirtualPrinterProfile& profile, const DEVMODE& dm, int& width, int& length);

class TVirtualLabelDriver : public TPrinterDriver {
public:
    bool GetDevMode(const TPrinterEntry& printer, TDevModeBuffer& devMode) override;
    bool MergeDevMode(const TPrinterEntry& printer, const TDevModeBuffer& in, TDevModeBuffer& out) override;
    int DeviceCapabilities(const TPrinterEntry& printer, WORD capability, char* output,
                           const DEVMODE* devMode) override;
    std::shared_ptr<TGdiPrinterDevice> CreateDevice(const TPrinterEntry& printer, const std::string& output,
                                                    const DEVMODE* devMode) override;
};

// The print file a job goes to: the job's output when it names a file,
// else the printer's output when that is not a port ("FILE:", "LPT1:" ...),
// else the profile's "PrintFile", else "<documents>/<printer name>.prn".
std::string VirtualPrintFile(const std::string& printerName, const TVirtualPrinterProfile& profile,
                             const std::string& printerOutput, const std::string& jobOutput);
// The picture of page n (from 1) of a job in printFile: the print file's
// name without its extension, "-", n, ".png".
std::string VirtualPagePicture(const std::string& printFile, int page);
