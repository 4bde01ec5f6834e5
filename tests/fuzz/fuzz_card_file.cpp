// Fuzzes the old card file converter: a .crd file and the font descriptor
// it may name ("desc.ini" beside it), converted into a .mmf. The converter
// either writes the whole .mmf or reports why and leaves the old one.
#include "downloader/CardFileConverter.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QFile>

#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    fuzz::TInput input(data, size);
    const uint8_t selector = input.Byte();
    const std::string_view rest = input.Rest();
    // The card file, then after a NUL the descriptor.
    const size_t nul = rest.find('\0');
    const std::string_view crd = rest.substr(0, nul);
    const std::string_view descriptor = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
    const std::string crdPath = fuzz::ScratchFile("card.crd", crd);
    fuzz::ScratchFile("desc.ini", descriptor);
    const std::string old = "[CARD]\r\nKeep=1\r\n";
    const std::string target = fuzz::ScratchFile("card.mmf", old);
    const int dpi = selector & 1 ? 203 : selector & 2 ? 0 : 300;
    QString error;
    const bool ok = ConvertCrdToMmfAt(QString::fromStdString(crdPath), QString::fromStdString(target), dpi, &error);
    const std::string written = fuzz::ReadWholeFile(target);
    if (ok ? written.find("Keep=1") == std::string::npos || written.find("BmpIndex=") == std::string::npos
           : written != old || error.isEmpty())
        std::abort();
    return 0;
}
