// Seeds of the printer harnesses: the printer check's files as the check
// writes them, device modes of the suite's drivers, and model profiles.
#include "tests/fuzz/FuzzSeeds.h"

#include "drivers/VirtualLabelPrinter.h"

namespace {

// Writes printer seeds of two sorts: device modes copied byte for byte out of a TDevModeBuffer by
// Bytes, and texts or packets spelled out by hand. What stands in front differs from block to
// block, and the devmode and printer_profile seeds have no prefix at all. Binary strings with
// zeros inside are built with an explicit length, as a bare literal would end at its first zero.
std::string Bytes(const TDevModeBuffer& dm)
{
    return std::string(reinterpret_cast<const char*>(dm.Bytes()), dm.Size());
}

} // namespace

KAVEX_FUZZ_SEEDS(printer_files)
{
    fuzz::WriteSeed(folder, "xprint", std::string(1, '\0') + "Shelf\nKavex Label Printer\n220\nOffice\nPCL\n156\n");
    fuzz::WriteSeed(folder, "chkprint", std::string(1, '\1') + "Shelf\nKavex Label Printer\n220\n");
    fuzz::WriteSeed(folder, "epson", std::string(1, '\2') +
                                         "[SupportedPrinters]\r\nNumPrinters=2\r\nPrinter1=EPSON TM-C3500\r\n"
                                         "Printer2=EPSON TM-C7500\r\n");
}

KAVEX_FUZZ_SEEDS(devmode)
{
    TVirtualPrinterProfile profile;
    fuzz::WriteSeed(folder, "virtual", Bytes(MakeVirtualDevMode("Kavex Virtual Printer", profile)));
    TDevModeBuffer plain("Office");
    plain.Get()->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES;
    plain.Get()->dmPaperSize = 9;
    plain.Get()->dmCopies = 2;
    fuzz::WriteSeed(folder, "plain", Bytes(plain));
}

KAVEX_FUZZ_SEEDS(printer_profile)
{
    fuzz::WriteSeed(folder, "defaults", "Model=KX-203\nResolution=203\nMinWidth=100\nMinLength=50\nMaxWidth=1080\n"
                                        "MaxLength=10000\nPaperWidth=1000\nPaperLength=1500\nPagePictures=1\n");
    fuzz::WriteSeed(folder, "fine", "Resolution=600\nMaxWidth=2160\nPaperWidth=2000\nPrintFile=/tmp/x.prn\n");
}

KAVEX_FUZZ_SEEDS(driver_packet)
{
    std::string counter(1, '\0');
    counter += std::string("\x10\0\x02\0\0\0", 6) + std::string(12, '\0');
    fuzz::WriteSeed(folder, "counter", counter);
    std::string picture(1, '\1');
    // 6116: 16 x 2 dots, stride 2, compressed: E = 1, then 0 0 0 0 as literals.
    const char record[] = {0x17, 0, (char)0xE4, 0x17, 0, 0, 15, 0, 16, 0, 2, 0, 2, 0, 1, 0, 5, 0, 0, 0, 1, 0, 0, 0, 0};
    // The data part is 5 bytes: 16 dots make a stride of 2 bytes, 2 rows of them make the 4
    // literal zeros, and one byte stands before those.
    picture += std::string(record, sizeof record);
    fuzz::WriteSeed(folder, "picture", picture);
    std::string parameter(1, '\2');
    parameter += std::string("\x2f\0\x7f\x17\0\0\x2b\0\x34\x01", 10) + std::string(41, '\0');
    fuzz::WriteSeed(folder, "parameter", parameter);
}

KAVEX_FUZZ_SEEDS(driver_answers)
{
    TVirtualPrinterProfile profile;
    profile.Driver.DriverValue = 7;
    const TDevModeBuffer dm = MakeVirtualDevMode("Shelf", profile);
    const size_t extra = dm.DriverExtraSize();
    std::string seed;
    // The size of the driver part goes in two bytes, low byte first, so it has to stay below
    // 65536.
    seed += char(extra & 0xFF);
    seed += char(extra >> 8);
    // 156 is the size of the ANSI DEVMODE, so the driver's own bytes start there.
    seed += std::string(reinterpret_cast<const char*>(dm.Bytes()) + 156, extra);
    // Answers: a result word of 3 for the first queries, then a failure.
    for (int i = 0; i < 8; ++i)
        seed += std::string("\x06\x10\0\x02\0\x03\0", 7);
    seed += "\x80";
    fuzz::WriteSeed(folder, "wide", seed);
}

KAVEX_FUZZ_SEEDS(printer_load)
{
    TVirtualPrinterProfile profile;
    const std::string whole = Bytes(MakeVirtualDevMode("Shelf", profile));
    // One device mode under six flag bytes. The names use the decimal value, so 0x13 becomes
    // virtual19 and 0x21 becomes virtual33.
    for (int flags : {0, 1, 3, 5, 0x13, 0x21})
        fuzz::WriteSeed(folder, "virtual" + std::to_string(flags), std::string(1, char(flags)) + "\x14" + whole);
    TDevModeBuffer plain("Shelf");
    plain.Get()->dmPaperSize = 256;
    plain.Get()->dmOrientation = 2;
    fuzz::WriteSeed(folder, "plain", std::string("\x03\x20", 2) + Bytes(plain));
    // 100 bytes end inside the 156 of the fixed DEVMODE part. The length 2 keeps the leading zero,
    // which would otherwise make the prefix empty.
    fuzz::WriteSeed(folder, "short", std::string("\x00\x08", 2) + whole.substr(0, 100));
}
