// A label-printer driver for the binding tests: its page geometry, device
// mode (with or without the program's driver trailer), paper and bin lists,
// paper extents and driver parameters (command 6127) are set by the test.
#pragma once

#include "tests/designer/PrinterTestSupport.h"

#include "designer/model/document/TLabel.h"
#include "drivers/DriverInterface.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace bindingtest {

// Answers in place of a real label-printer driver, so that a test can choose what a printer
// reports and see how a label binds to it. The test changes the driver's plain fields, and later
// queries build their answers from them. Device modes come out of Make, list queries go to
// DeviceCapabilities, and parameter questions travel as PASSTHROUGH packets through the device
// that CreateDevice hands out. The fixture registers the driver in SetUp; InstallTest then puts
// printers on it, and Bind selects one of them for a label.
constexpr const char* TestDriverName = "Binding Test Driver";

// The answer to one parameter question, found in Params by parameter number. Escape writes the
// numbers into fixed places of the record and puts Choices behind them as raw bytes without a
// terminating zero.
struct TParam {
    int Kind = 1;
    int32_t Value = 0;
    int Offset = 0;
    std::string Choices;
};

struct TPaper {
    int Id;
    int Width;   // 0.1 mm
    int Length;
    const char* Name;
};

class TTestDriver : public TPrinterDriver {
public:
    TGdiDeviceInfo Info{};
    bool Own = true;             // the device mode carries the driver trailer
    short Orientation = 1;
    short PaperId = 256;
    short PaperWidth = 1000;     // 0.1 mm
    short PaperLength = 1500;
    std::vector<TPaper> Papers;
    std::vector<std::pair<int, std::string>> Bins;
    // Returned whole as the capability's result; the default -1 is also the answer to a capability
    // the driver does not know.
    long MinExtent = -1;
    long MaxExtent = -1;
    std::map<int, TParam> Params;
    // Capability records answered as they stand (result 1), by command;
    // the size word stays the designer's.
    std::map<int, std::vector<uint8_t>> Records;
    // Counts the MergeDevMode calls, so a test can tell whether a merge took place.
    int MergeCount = 0;
    // When false, a merge ignores the caller's orientation and keeps the driver's own.
    bool MergeOrientation = true;

    TTestDriver()
    {
        Info.DpiX = Info.DpiY = 254;   // 10 dots a millimetre
        // 1000 x 1500 dots are 100 x 150 mm, the same as the default PaperWidth and PaperLength,
        // with no unprintable margin.
        SetPage(1000, 1500, 0, 0, 1000, 1500);
    }
    // The page in dots (at 254 dpi one dot is 0.1 mm).
    void SetPage(int physW, int physH, int offX, int offY, int horz, int vert)
    {
        Info.PhysicalWidth = physW;
        Info.PhysicalHeight = physH;
        Info.OffsetX = offX;
        Info.OffsetY = offY;
        Info.PrintableWidth = horz;
        Info.PrintableHeight = vert;
    }

    TDevModeBuffer Make(const TPrinterEntry& printer) const
    {
        TDevModeBuffer dm(printer.Name.c_str(), Own ? 64 : 0);
        DEVMODE* d = dm.Get();
        d->dmOrientation = Orientation;
        d->dmPaperSize = PaperId;
        d->dmPaperWidth = PaperWidth;
        d->dmPaperLength = PaperLength;
        // The flag word becomes DM_FORMNAME alone; the orientation and paper values above stand in
        // the structure without flags of their own.
        d->dmFields = DM_FORMNAME;
        if (Own) {
            // The trailer is found from the end of the buffer, so it occupies the last bytes of
            // the private area whatever that area's size.
            auto* trailer = reinterpret_cast<LumoDriverTrailer*>(dm.Bytes() + dm.Size() - DEVMODE_TRAILER_SIZE);
            WriteLumoDriverTrailer(*trailer, 3, 6, 0);
        }
        return dm;
    }
    bool GetDevMode(const TPrinterEntry& printer, TDevModeBuffer& devMode) override
    {
        devMode = Make(printer);
        return true;
    }
    bool MergeDevMode(const TPrinterEntry& printer, const TDevModeBuffer& in, TDevModeBuffer& out) override
    {
        ++MergeCount;
        // The result starts as the driver's own mode, so whatever is not copied below keeps the
        // driver's value. The buffers must be two different ones, as this overwrites out before in
        // is read.
        out = Make(printer);
        // An empty input leaves the driver's own mode as the answer. Otherwise the private bytes
        // are copied up to the trailer, which stays as Make wrote it.
        if (const DEVMODE* i = in.Get()) {
            DEVMODE* o = out.Get();
            if (MergeOrientation)
                o->dmOrientation = i->dmOrientation;
            o->dmPaperSize = i->dmPaperSize;
            o->dmPaperWidth = i->dmPaperWidth;
            o->dmPaperLength = i->dmPaperLength;
            // The private area travels when it is the driver's own size.
            if (in.Size() == out.Size() && out.Size() > sizeof(DEVMODE))
                std::memcpy(out.Bytes() + sizeof(DEVMODE), in.Bytes() + sizeof(DEVMODE),
                            out.Size() - sizeof(DEVMODE) - (Own ? DEVMODE_TRAILER_SIZE : 0));
        }
        return true;
    }
    // A null output skips the filling loop and gives just the count, so a caller can ask for the
    // size first and then pass a buffer with room for that many entries.
    int DeviceCapabilities(const TPrinterEntry&, WORD capability, char* output, const DEVMODE*) override
    {
        const int n = int(Papers.size());
        switch (capability) {
        case DC_PAPERS:
            for (int i = 0; output && i < n; ++i)
                WriteLE16(output + 2 * i, uint16_t(Papers[size_t(i)].Id));
            return n;
        case DC_PAPERSIZE:
            for (int i = 0; output && i < n; ++i) {
                // Each paper takes two 32-bit numbers: the second one, at 1000 x 1500, has its
                // width at byte 8 and its length at byte 12.
                WriteLE32(output + 8 * i, uint32_t(Papers[size_t(i)].Width));
                WriteLE32(output + 8 * i + 4, uint32_t(Papers[size_t(i)].Length));
            }
            return n;
        case DC_PAPERNAMES:
            for (int i = 0; output && i < n; ++i)
                std::strncpy(output + 64 * i, Papers[size_t(i)].Name, 63);
            return n;
        case DC_BINS:
            for (size_t i = 0; output && i < Bins.size(); ++i)
                WriteLE16(output + 2 * i, uint16_t(Bins[i].first));
            return int(Bins.size());
        case DC_BINNAMES:
            for (size_t i = 0; output && i < Bins.size(); ++i)
                std::strncpy(output + 24 * i, Bins[i].second.c_str(), 23);
            return int(Bins.size());
        case DC_MINEXTENT:
            return int(MinExtent);
        case DC_MAXEXTENT:
            return int(MaxExtent);
        default:
            return -1;
        }
    }

    class TDevice : public TMemoryPrinterDevice {
    public:
        TDevice(const TGdiDeviceInfo& info, TTestDriver& driver) : TMemoryPrinterDevice(info), driver_(driver) {}
        int Escape(int escape, int inSize, const char* in, int, char*) override
        {
            if (escape != PASSTHROUGH || inSize < 6 || !in)
                return 0;
            // Drivers answer in the caller's packet.
            char* packet = const_cast<char*>(in);
            // The command stands at byte 2 and the result at byte 4, with the data from byte 6.
            // Records are looked up first, so one stored for 6127 takes the place of the Params
            // answer.
            const auto answer = driver_.Records.find(int16_t(ReadLE16(packet + 2)));
            if (answer != driver_.Records.end()) {
                // The copy is cut to the caller's packet and skips the record's first two bytes.
                // With inSize 20 and a 30-byte record, n is 14 and 12 bytes land at packet bytes 8
                // to 19.
                const size_t n = std::min(size_t(inSize - 6), answer->second.size());
                if (n > 2)
                    std::memcpy(packet + 8, answer->second.data() + 2, n - 2);
                WriteLE16(packet + 4, 1);
                return inSize;
            }
            // The record needs its 42 fixed bytes and room for at least one byte of choices; this
            // also keeps the room computed below from wrapping under zero.
            if (inSize < 6 + 43 || ReadLE16(packet + 2) != 6127)
                return 0;
            char* record = packet + 6;
            const auto found = driver_.Params.find(int16_t(ReadLE16(record + 2)));
            if (found == driver_.Params.end()) {
                // An unknown parameter still counts as a handled escape; the zero result word in
                // the packet tells the caller that there is no value.
                WriteLE16(packet + 4, 0);
                return inSize;
            }
            const TParam& p = found->second;
            WriteLE16(record + 4, uint16_t(p.Kind));
            // This is the full length even when the text is cut below: with room for 10 bytes, a
            // 14-byte text reports 14 and delivers 10.
            WriteLE16(record + 10, uint16_t(p.Choices.size()));
            WriteLE32(record + 12, uint32_t(p.Value));
            WriteLE16(record + 16, uint16_t(p.Offset));
            const size_t room = size_t(inSize - 6 - 42);
            std::memcpy(record + 42, p.Choices.data(), std::min(room, p.Choices.size()));
            WriteLE16(packet + 4, 1);
            return inSize;
        }

    private:
        // A reference, so changes to Params and Records show in devices already created; the
        // driver must outlive them.
        TTestDriver& driver_;
    };

    std::shared_ptr<TGdiPrinterDevice> CreateDevice(const TPrinterEntry&, const std::string&, const DEVMODE*) override
    {
        return std::make_shared<TDevice>(Info, *this);
    }
};

// The fixture: the test driver registered, printers installed on it and
// the designer's printer list built.
class BindingTest : public printertest::PrinterTest {
protected:
    void SetUp() override
    {
        PrinterTest::SetUp();
        driver = std::make_shared<TTestDriver>();
        RegisterPrinterDriver(TestDriverName, driver);
    }
    void TearDown() override
    {
        RegisterPrinterDriver(TestDriverName, nullptr);
        PrinterTest::TearDown();
    }
    // Installs the printers and builds the printer list.
    void InstallTest(std::initializer_list<const char*> names, const char* defaultName = nullptr)
    {
        for (const char* name : names)
            Install(name, TestDriverName, defaultName && std::strcmp(name, defaultName) == 0);
        // The list is built after the last installation, so that it covers all the printers named
        // in the call.
        VerifyPrinters(nullptr, false);
    }
    // A label bound to printer, as a read label (not new).
    void Bind(TLabel& label, const char* printer)
    {
        label.GetPrinter().SelectPrinterByName(printer);
        label.NewLabel = 0;
    }
    std::shared_ptr<TTestDriver> driver;
};

} // namespace bindingtest
