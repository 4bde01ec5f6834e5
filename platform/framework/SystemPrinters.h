// The system's print queues (CUPS) as printers of the spooler stand-in,
// listed through Qt's printing support: name, model (as the driver name),
// default, page sizes (standard paper ids 1 to 41, 256 for the others, and
// "label size" of the device mode's size),
// extents and resolutions (the resolution the queue reports through CUPS,
// 300 dots per inch when it reports none). Their device mode is the public
// part alone. A job's pages are drawn at that resolution on the device
// mode's paper and handed to the queue as one PDF document (CupsJob.h), or
// written into a PDF file when the job's output names a file. A queue that
// is gone or refuses the job, and a document that cannot be written, fail
// the job with the reason (TGdiPrinterDevice::FailureReason).
#pragma once

#include "platform/win/printing/Spooler.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// What the system's printing support tells of a queue: its papers (name and
// size in millimetres, as its description lists them), its default, smallest
// and largest paper, and its resolution. The driver of the queues makes a
// queue's device mode and capabilities from this alone; a size that is not a
// positive finite number, or lies beyond any device mode (3276.7 mm), is kept
// within 0..3276.7 mm (a default paper without a size is A4; without a
// smallest or largest paper the queue takes 10 mm up to 3276.7 mm).
struct TQueuePaper {
    std::string Name;
    double WidthMm = 0, LengthMm = 0;
};
struct TQueueDescription {
    std::vector<TQueuePaper> Papers;
    TQueuePaper DefaultPaper;
    TQueuePaper Smallest, Largest;
    int Dpi = 0;   // as CupsQueueResolution tells it; 0 none
};

// The queue's fresh device mode: portrait, one copy, its default paper,
// its resolution (300 dots per inch when it tells none).
TDevModeBuffer QueueDevMode(const std::string& queue, const TQueueDescription& queueInfo);
// The settings of in a queue takes into devMode: orientation, a standard
// paper or a user size, copies (up to 999).
void MergeQueueDevMode(const DEVMODE* in, TDevModeBuffer& devMode);
// A DeviceCapabilities answer of the queue (as TPrinterDriver answers). The
// papers are the queue's, then "label size" (DMPAPER_USER) of devMode's size
// (of the default paper without one): a job asks the queue for its paper by
// size, so a queue prints pages of the label's own size.
int QueueDeviceCapability(const TQueueDescription& queueInfo, WORD capability, char* output,
                          const DEVMODE* devMode = nullptr);
// The device of a job on the queue at dpi dots per inch on devMode's paper;
// output names a file for the job's PDF document (empty: the queue).
std::shared_ptr<TGdiPrinterDevice> MakeQueueDevice(const std::string& queue, const DEVMODE& devMode, int dpi,
                                                   const std::string& output);

// Adds the system's print queues to the spooler's printers (again: nothing
// more).
void InstallSystemPrinters();
// Takes them away again.
void RemoveSystemPrinters();

// Watches a list of printers and its default: Check answers true (and
// announces the change, NotifyPrinterChange) when either differs from the
// last check. The first check only takes the state. InstallSystemPrinters
// checks the system's queues this way every 5 seconds while the event loop
// runs.
class TPrinterListWatch {
public:
    using TLister = std::function<std::pair<std::vector<std::string>, std::string>()>;
    explicit TPrinterListWatch(TLister lister) : Lister(std::move(lister)) {}
    bool Check();

private:
    TLister Lister;
    bool Taken = false;
    std::vector<std::string> Names;
    std::string Default;
};
