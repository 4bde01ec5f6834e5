// Helpers of the tests of the driver dialogue of a page: a label bound to
// the virtual label printer, a job on its printer context, and the packets
// the job sent as its print file logs them.
#pragma once

#include "tests/designer/PrinterTestSupport.h"

#include "designer/model/document/TLabel.h"
#include "designer/model/devices/DriverRequest.h"
#include "designer/model/devices/TLumoPrinter.h"
#include "designer/model/devices/TSVisor.h"
#include "designer/model/services/TDeskTop.h"
#include "platform/framework/TPrinter.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace drivertest {

using Bytes = std::vector<uint8_t>;

struct TPacket {
    int command = 0;
    Bytes payload;   // as sent
};

inline int Word(const Bytes& b, size_t at)
{
    return at + 2 <= b.size() ? int(int16_t(b[at] | (b[at + 1] << 8))) : -99999;
}
inline uint32_t Long(const Bytes& b, size_t at)
{
    return at + 4 <= b.size() ? uint32_t(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24))
                              : 0;
}
// The zero-ended text of a field.
inline std::string Text(const Bytes& b, size_t at, size_t room)
{
    std::string s;
    for (size_t i = at; i < at + room && i < b.size() && b[i]; ++i)
        s += char(b[i]);
    return s;
}

class DriverDialogue : public printertest::PrinterTest {
protected:
    void SetUp() override
    {
        PrinterTest::SetUp();
        DeskTop.VariableExportMode = false;
        DeskTop.ExportingToPrinter = false;
        label = std::make_unique<TLabel>();
        label->SetLabelSize(5000, 3000);
        label->Settings.LabelCount = {1, 1};
    }
    void TearDown() override
    {
        dc.reset();
        label.reset();
        DeskTop.VariableExportMode = false;
        PrinterTest::TearDown();
    }
    // Binds the label to the virtual printer "Line" with these profile
    // values and reads the driver's records.
    void UseVirtualPrinter(const std::map<std::string, std::string>& values)
    {
        ASSERT_TRUE(InstallVirtualLabelPrinter("Line"));
        ASSERT_TRUE(SetVirtualPrinterProfileValue("Line", "PrintFile", PrintFile()));
        for (const auto& [name, value] : values)
            ASSERT_TRUE(SetVirtualPrinterProfileValue("Line", name, value));
        ASSERT_TRUE(label->GetPrinter().Bind("Line"));
        label->GetSVisor().AttachPrinter(&label->GetPrinter());
        ASSERT_TRUE(label->GetSVisor().IsAttached());
        label->GetSVisor().ReadPrinterInfo(&label->GetPrinter(), nullptr, true);
    }
    // Opens a job with one page on the label's printer context.
    void StartJob()
    {
        HDC handle = label->MakePrinterContext();
        ASSERT_NE(handle, nullptr);
        // The printer's resolution, as the label's binding takes it.
        label->PrinterScale.SetFromResolution(GetDeviceCaps(handle, LOGPIXELSX), GetDeviceCaps(handle, LOGPIXELSY));
        dc = std::make_unique<TPrintDC>(handle, false);
        ASSERT_GT(dc->StartDoc("Driver page", nullptr), 0);
        ASSERT_GT(dc->StartPage(), 0);
    }
    // Ends the job and answers the packets it sent, in order.
    std::vector<TPacket> EndJob()
    {
        dc->EndPage();
        dc->EndDoc();
        return Packets(testsupport::ReadFile(PrintFile()));
    }
    static std::string PrintFile() { return testsupport::HomePath("out/line.prn"); }

    static std::vector<TPacket> Packets(const std::string& text)
    {
        std::vector<TPacket> out;
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            if (line.rfind("PASSTHROUGH ", 0) != 0)
                continue;
            const std::string hex = line.substr(line.find(' ', 12) + 1);
            Bytes bytes;
            for (size_t i = 0; i + 1 < hex.size(); i += 2)
                bytes.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
            if (bytes.size() < 6)
                continue;
            TPacket p;
            p.command = Word(bytes, 2);
            p.payload.assign(bytes.begin() + 6, bytes.end());
            out.push_back(std::move(p));
        }
        return out;
    }
    static std::vector<TPacket> Only(const std::vector<TPacket>& all, int command)
    {
        std::vector<TPacket> out;
        for (const TPacket& p : all)
            if (p.command == command)
                out.push_back(p);
        return out;
    }

    std::unique_ptr<TLabel> label;
    std::unique_ptr<TPrintDC> dc;
};

} // namespace drivertest
