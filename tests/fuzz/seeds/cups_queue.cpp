// Seeds of fuzz_cups_queue: answers to Get-Printer-Attributes as a scheduler
// writes them (a label printer at 600 dpi, a queue without a driver, a
// printer that tells its resolutions in dots per centimetre), and the
// descriptions of a label queue and an office queue.
#include "tests/fuzz/FuzzSeeds.h"

#include "tests/fuzz/CupsQueueFuzzInput.h"

#include <cups/ipp.h>

#include <cstring>
#include <vector>

namespace {

// Output callback of ippWriteIO; context is the std::string that collects the message. Returning
// the full count tells the writer that the whole chunk was taken.
ssize_t Append(void* context, ipp_uchar_t* buffer, size_t bytes)
{
    static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(buffer), bytes);
    return ssize_t(bytes);
}

// An answer with the queue's name and state, and its resolutions when given.
std::string Answer(const int* resolutions, int count, bool perCm, int defaultIndex)
{
    // The request only lends the response its version, request id, charset and language. The
    // response has its own copies, so the request can go at once.
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ipp_t* answer = ippNewResponse(request);
    ippDelete(request);
    ippAddString(answer, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr, "label600");
    ippAddInteger(answer, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
    ippAddBoolean(answer, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
    const char* media[] = {"oe_4x2-label_4x2in", "iso_a4_210x297mm"};
    ippAddStrings(answer, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "media-supported", 2, nullptr, media);
    const ipp_res_t units = perCm ? IPP_RES_PER_CM : IPP_RES_PER_INCH;
    // Without resolutions, as for "raw", neither attribute is added and the null pointer is not
    // touched. A negative defaultIndex leaves out only the default. Each value serves as both x
    // and y.
    if (count > 0) {
        std::vector<int> x(resolutions, resolutions + count);
        ippAddResolutions(answer, IPP_TAG_PRINTER, "printer-resolution-supported", count, units, x.data(), x.data());
        if (defaultIndex >= 0)
            ippAddResolution(answer, IPP_TAG_PRINTER, "printer-resolution-default", units, resolutions[defaultIndex],
                             resolutions[defaultIndex]);
    }
    std::string bytes;
    // ippWriteIO goes on from the message's state, so idle makes it begin with the header; the
    // blocking flag 1 lets one call write the whole message.
    ippSetState(answer, IPP_STATE_IDLE);
    ippWriteIO(&bytes, Append, 1, nullptr, answer);
    ippDelete(answer);
    // A leading zero byte goes before an answer; the queue descriptions below start with 1
    // instead.
    return std::string(1, '\0') + bytes;
}

} // namespace

KAVEX_FUZZ_SEEDS(cups_queue)
{
    const int label[] = {300, 600};
    fuzz::WriteSeed(folder, "label600", Answer(label, 2, false, 1));
    fuzz::WriteSeed(folder, "raw", Answer(nullptr, 0, false, -1));
    // In dots per centimetre: 80 is about 203 dpi, 118 about 300 dpi and 2000 is 5080 dpi.
    const int perCm[] = {80, 118, 2000};
    fuzz::WriteSeed(folder, "per-cm", Answer(perCm, 3, true, -1));

    TQueueDescription labelQueue;
    // Sizes are in millimetres: 4 x 2 in gives 101.6 by 50.8.
    labelQueue.Papers = {{"4 x 2 in", 101.6, 50.8}, {"A4", 210, 297}};
    labelQueue.DefaultPaper = labelQueue.Papers[0];
    labelQueue.Smallest = {"", 9.9, 9.9};
    labelQueue.Largest = {"", 304.8, 5080};
    labelQueue.Dpi = 600;
    TDevModeBuffer roll("label600");
    roll.Get()->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH | DM_COPIES;
    roll.Get()->dmPaperSize = DMPAPER_USER;
    // DEVMODE counts paper in tenths of a millimetre, so this is 70 by 40 mm: a custom size
    // missing from Papers but between Smallest and Largest.
    roll.Get()->dmPaperWidth = 700;
    roll.Get()->dmPaperLength = 400;
    roll.Get()->dmCopies = 2;
    fuzz::WriteSeed(folder, "label-queue",
                    "\1" + cupsfuzz::WriteDescription(labelQueue) +
                        std::string(reinterpret_cast<const char*>(roll.Bytes()), roll.Size()));

    TQueueDescription office;
    office.Papers = {{"A4", 210, 297}, {"Letter", 215.9, 279.4}, {"A5", 148, 210}};
    office.Smallest = {"", 76.2, 127};
    office.Largest = {"", 215.9, 355.6};
    TDevModeBuffer a5("raw");
    // Unlike the roll, this mode names its paper by number alone, with no width or length flagged.
    a5.Get()->dmFields = DM_ORIENTATION | DM_PAPERSIZE;
    a5.Get()->dmOrientation = DMORIENT_LANDSCAPE;
    a5.Get()->dmPaperSize = 11;
    fuzz::WriteSeed(folder, "office-queue",
                    "\1" + cupsfuzz::WriteDescription(office) +
                        std::string(reinterpret_cast<const char*>(a5.Bytes()), a5.Size()));
}
