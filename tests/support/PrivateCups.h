// A CUPS scheduler of the test's own: cupsd with its configuration, socket,
// spool, state and logs in a temporary folder, reached through CUPS_SERVER
// (set for this process and the programs it starts while it runs). Its
// queues write every job into a folder of files (the backend
// tests/data/cups/kavexfile): <queue>-<job>.prn and the job's options in
// <queue>-<job>.options.
//
// Tests that need it skip (GTEST_SKIP) where cupsd or lpadmin is not
// installed or the scheduler does not start:
//
//     testsupport::PrivateCups cups;
//     if (!cups.Start()) GTEST_SKIP() << cups.SkipReason();
#pragma once

#include <string>
#include <vector>

namespace testsupport {

class PrivateCups {
public:
    PrivateCups();
    ~PrivateCups();   // stops the scheduler, takes CUPS_SERVER away, removes the folder
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    // Starts the scheduler; false with the reason in SkipReason().
    bool Start();
    const std::string& SkipReason() const { return skip_; }

    // Adds a queue that accepts jobs: without a driver (raw) when ppd is
    // empty, else with that PPD file. False when lpadmin fails.
    bool AddQueue(const std::string& name, const std::string& ppd = {});
    // Adds a queue of a label printer (4 x 2 inch labels, custom sizes)
    // that reports dpi as its resolution and takes PDF as it comes.
    bool AddLabelQueue(const std::string& name, int dpi);
    // lpadmin -x, cupsreject.
    bool DeleteQueue(const std::string& name);
    bool RejectJobs(const std::string& name);

    // The files the queue's jobs became, in the order of their jobs (waits
    // up to timeoutMs for at least count of them).
    std::vector<std::string> JobFiles(const std::string& queue, size_t count = 1, int timeoutMs = 10000) const;
    // The options a job file was printed with (the backend's fifth argument).
    std::string JobOptions(const std::string& jobFile) const;

    const std::string& Socket() const { return socket_; }
    const std::string& Folder() const { return root_; }
    // The scheduler's error log (for a test's failure message).
    std::string ErrorLog() const;

private:
    std::string root_, socket_, out_, skip_;
    std::string previousServer_;
    bool hadServer_ = false;
    int pid_ = -1;
};

// Where no CUPS scheduler is to be found: whether this machine has the
// scheduler's socket (a test of a machine without one skips where it has),
// and a port of this machine that nothing listens on (one the system gave
// and took back), for IPP_PORT.
bool CupsSchedulerSocketExists();
int ClosedLocalPort();

// What pdfinfo tells of a PDF: pages and the size of page 1 (points, rounded).
struct PdfFacts {
    int Pages = 0;
    int WidthPt = 0, HeightPt = 0;
    std::vector<std::string> PageSizes;   // "W x H" of every page
};
bool ReadPdfFacts(const std::string& pdf, PdfFacts& facts);

// The barcodes zbarimg reads on page `page` of a PDF drawn at dpi, or in its
// top left widthPt x heightPt when given (empty when none, or when pdftoppm
// or zbarimg is missing: see HasBarcodeTools).
std::vector<std::string> ReadPdfBarcodes(const std::string& pdf, int page, int dpi, int widthPt = 0,
                                         int heightPt = 0);
bool HasBarcodeTools();

} // namespace testsupport
