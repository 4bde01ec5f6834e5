// Jobs for the system's print queues (CUPS): what a queue tells of itself,
// the document a job's pages make, and its hand-off to the queue.
//
// A job's pages are page rasters drawn at the queue's resolution. They go
// into a PDF document, one picture a page that fills the page of the job's
// paper: a dot of the raster is a dot of the printer, so the bars of a
// barcode keep their widths. A black-and-white page is a one-bit picture,
// any other a deflated RGB picture; nothing is resampled or compressed with
// loss. The document is handed to the queue whole, with the paper as the
// job's "media"; every refusal on the way is a failure with the queue's
// reason.
#pragma once

#include <QImage>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class QIODevice;
struct _ipp_s;   // ipp_t of <cups/ipp.h>

// Whether a print server may answer: one is named (CUPS_SERVER, a
// "ServerName" of a client.conf), the scheduler's local socket exists, or
// something takes connections on the IPP port of this machine. When none of
// these holds, the system has no print queues, and nothing asks for them (the
// print server's library is not even opened).
bool CupsSchedulerReachable();

// The resolution a queue prints at (dots per inch): its default, else the
// highest it supports up to 1200; 0 when it tells none (a queue without a
// driver) or does not exist.
int CupsQueueResolution(const std::string& queue);

// The resolution that a queue's printer attributes tell (the answer to an
// IPP Get-Printer-Attributes request): "printer-resolution-default", else
// the highest of "printer-resolution-supported" up to 1200 dots per inch
// (dots per centimetre are turned into dots per inch); 0 when they tell none
// within 1..1200.
int CupsResolutionOf(_ipp_s* attributes);
// The same from the answer as the scheduler sends it (an IPP message); -1
// when the bytes are no whole IPP message.
int CupsResolutionOfMessage(const uint8_t* data, size_t size);

// Whether the queue exists and accepts jobs; false with the reason (naming
// the queue) in *why.
bool CupsQueueReady(const std::string& queue, std::string* why);

// The media name of a paper of width x length (0.1 mm) as the job asks for it.
std::string CupsMediaName(int widthTenthMm, int lengthTenthMm);

// A setting of a queue's driver that its description (PPD) offers as a list
// of choices: its keyword and text, and each choice's keyword and text.
struct TQueueChoice {
    std::string Keyword, Text;
};
struct TQueueOption {
    std::string Keyword, Text;
    std::vector<TQueueChoice> Choices;
};
// The choice-list settings a PPD file offers (in the file's order); false
// when the file cannot be read as a PPD.
bool ReadPpdOptions(const std::string& ppdFile, std::vector<TQueueOption>& options);
// The same of a queue's description; false for a queue without one (a queue
// without a driver) or one that does not exist.
bool CupsQueueOptions(const std::string& queue, std::vector<TQueueOption>& options);

// Options of a job: name and value, as `lp -o name=value` gives them.
using TJobOptions = std::vector<std::pair<std::string, std::string>>;

// Hands a PDF file to the queue as one job with the paper media and the
// options; false with the reason (naming the queue) in *why. A job the queue
// took in part is cancelled.
bool SubmitCupsPdfJob(const std::string& queue, const std::string& title, const std::string& pdfFile,
                      const std::string& media, int copies, std::string* why, const TJobOptions& options = {});

// Writes a PDF document of page rasters to a device as the pages come; the
// page tree and the cross-reference table follow the last page.
class TRasterPdfWriter {
public:
    // Pages of widthMm x lengthMm whose rasters have dpi dots per inch.
    TRasterPdfWriter(QIODevice* out, double widthMm, double lengthMm, int dpi);
    // A page: the raster, from its top left corner. False when writing failed.
    bool AddPage(const QImage& page);
    // Ends the document (a blank page when none came); false when a write
    // failed on the way.
    bool Finish();
    int Pages() const { return int(pages_.size()); }

private:
    int NewObject();
    void Write(const std::string& bytes);
    void WriteStream(int id, const std::string& dictionary, const QByteArray& data);

    QIODevice* out_;
    double widthPt_, heightPt_;
    int dpi_;
    int64_t offset_ = 0;
    bool failed_ = false;
    std::vector<int64_t> offsets_;   // of object i + 1
    std::vector<int> pages_;
};
