// The system's print queues (CUPS) as printers of the spooler stand-in,
// listed through Qt's printing support: name, model (as the driver name),
// default, page sizes (standard paper ids 1 to 41, 256 for the others),
// extents and resolutions (the resolution the queue reports through CUPS,
// 300 dots per inch when it reports none). Their device mode is the public
// part alone. A job's pages are drawn at that resolution on the device
// mode's paper and handed to the queue as one PDF document (CupsJob.h), or
// written into a PDF file when the job's output names a file. A queue that
// is gone or refuses the job, and a document that cannot be written, fail
// the job with the reason (TGdiPrinterDevice::FailureReason).
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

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
