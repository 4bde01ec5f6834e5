// The system's print queues (CUPS) as printers of the spooler stand-in,
// listed through Qt's printing support: name, model (as the driver name),
// default, page sizes (standard paper ids 1 to 41, 256 for the others, and
// "label size" of the device mode's size on a queue that takes papers of
// any size),
// extents and resolutions (the resolution the queue reports through CUPS,
// 300 dots per inch when it reports none). Their device mode is the public
// part alone. A job's pages are drawn at that resolution on the device
// mode's paper and handed to the queue as one PDF document (CupsJob.h), or
// written into a PDF file when the job's output names a file. A queue that
// is gone or refuses the job, and a document that cannot be written, fail
// the job with the reason (TGdiPrinterDevice::FailureReason).
#pragma once

#include "platform/framework/CupsJob.h"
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
    // The queue prints papers of any size: its driver takes custom sizes,
    // or it has no driver (it lists no papers and prints the document as
    // it comes). Any other queue prints only the papers it lists: asked for
    // another size, it would print on its default paper, scaled.
    bool CustomSizes = false;
};

// Whether the queue prints a paper of width x length (0.1 mm, portrait):
// one of its papers (within 1 mm), or any size where it takes custom sizes.
bool QueueTakesPaper(const TQueueDescription& queueInfo, int widthTenthMm, int lengthTenthMm);

// The queue's fresh device mode: portrait, one copy, its default paper,
// its resolution (300 dots per inch when it tells none).
TDevModeBuffer QueueDevMode(const std::string& queue, const TQueueDescription& queueInfo);
// The settings of in a queue takes into devMode: orientation, a standard
// paper or a user size, copies (up to 999), and the job options of its
// driver's settings (QueueJobOptions). A paper the queue does not print
// (QueueTakesPaper) is not taken: devMode keeps its paper (a fresh device
// mode's is the queue's default), and the label is fitted to that.
void MergeQueueDevMode(const DEVMODE* in, TDevModeBuffer& devMode, const TQueueDescription& queueInfo);
// The same without the queue's description: every paper is taken.
void MergeQueueDevMode(const DEVMODE* in, TDevModeBuffer& devMode);
// A DeviceCapabilities answer of the queue (as TPrinterDriver answers). The
// papers are the queue's, then, on a queue that takes custom sizes,
// "label size" (DMPAPER_USER) of devMode's size (of the default paper
// without one): a job asks the queue for its paper by size, so such a queue
// prints pages of the label's own size.
int QueueDeviceCapability(const TQueueDescription& queueInfo, WORD capability, char* output,
                          const DEVMODE* devMode = nullptr);
// The device of a job on the queue at dpi dots per inch on devMode's paper;
// output names a file for the job's PDF document (empty: the queue).
std::shared_ptr<TGdiPrinterDevice> MakeQueueDevice(const std::string& queue, const DEVMODE& devMode, int dpi,
                                                   const std::string& output);

// The settings of the queue's driver chosen for its jobs (PPD option keyword
// and choice keyword), which the device mode keeps in its private area: the
// four bytes "KXQO", then each option as keyword NUL choice NUL, then NUL.
// A private area of another form holds none.
TJobOptions QueueJobOptions(const DEVMODE* devMode);
// Writes options into devMode's private area (none: no private area).
void SetQueueJobOptions(TDevModeBuffer& devMode, const TJobOptions& options);

// The queue's option for a setting among its driver's options: darkness
// (an option whose keyword or text speaks of darkness or density), speed
// (of speed or print rate); null when it has none (a queue's driver has no
// darkness of further print heads).
const TQueueOption* FindQueueSetting(const std::vector<TQueueOption>& options, TPrintSetting setting);
// The choice of option whose keyword or text is value (letter case and
// blanks around it ignored); null when none is.
const TQueueChoice* FindQueueChoice(const TQueueOption& option, const std::string& value);
// Sets the setting of a queue with those options in devMode (a
// PRINTSETTING_ answer of TPrinterDriver::SetPrintSetting, never
// PRINTSETTING_NOT_BY_NAME).
int SetQueuePrintSetting(const std::string& queue, const std::vector<TQueueOption>& options, TPrintSetting setting,
                         const std::string& value, TDevModeBuffer& devMode, std::string* about);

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
