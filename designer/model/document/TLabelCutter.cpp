// The label's cutter settings and the print parameters of command files,
// exchanged with the program's own label-printer driver through its
// parameter query (driver command 6127): each parameter's current value,
// the position in the device mode where the driver keeps it, and for some
// parameters a list of named values.
//
// A value is only ever written inside the driver's private area of the
// device mode and before its trailer: a position the driver reports outside
// that room leaves the device mode as it is.
#include "designer/model/document/TLabel.h"

#include "designer/model/document/TLabelDriverParameter.h"
#include "designer/model/devices/TLumoPrintDC.h"
#include "designer/model/services/RunLog.h"
#include "drivers/DriverInterface.h"

#include <cstring>

namespace {

constexpr int ParameterCommand = 6127;
constexpr size_t RecordSize = 43;

void PutLE16(std::vector<char>& record, size_t at, int value)
{
    record[at] = char(value & 0xFF);
    record[at + 1] = char((value >> 8) & 0xFF);
}

int16_t GetLE16(const std::vector<char>& record, size_t at)
{
    return int16_t(uint16_t(uint8_t(record[at]) | (uint8_t(record[at + 1]) << 8)));
}

} // namespace

bool QueryDriverParameter(TSVisor& svisor, HDC dc, int id, TDriverParameter& out, bool withChoices)
{
    out = TDriverParameter();
    std::vector<char> record(RecordSize, 0);
    PutLE16(record, 0, int(RecordSize));
    PutLE16(record, 2, id);
    int result = 0;
    if (svisor.SendCommand(dc, ParameterCommand, int(record.size()), record.data(), &result) < 0 || result != 1)
        return false;
    out.Kind = GetLE16(record, 4);
    out.Value = int32_t(ReadLE32(record.data() + 12));
    out.Offset = GetLE16(record, 16);
    const int length = GetLE16(record, 10);
    if (!withChoices || length <= 0)
        return true;
    // The list: the same record once more, followed by room for the text.
    std::vector<char> listed(RecordSize + size_t(length), 0);
    PutLE16(listed, 0, int(RecordSize));
    PutLE16(listed, 2, id);
    PutLE16(listed, 10, length);
    result = 0;
    if (svisor.SendCommand(dc, ParameterCommand, int(listed.size()), listed.data(), &result) < 0 || result != 1)
        return false;
    out.Kind = GetLE16(listed, 4);
    const int answered = GetLE16(listed, 10);
    // The text starts at byte 42 and never runs past the record sent.
    const size_t room = listed.size() - (RecordSize - 1);
    const size_t n = answered <= 0 ? 0 : std::min(size_t(answered), room);
    out.Choices.assign(listed.data() + RecordSize - 1, n);
    out.Choices = out.Choices.substr(0, out.Choices.find('\0'));
    out.ChoiceLength = answered;
    return true;
}

int DriverParameterValue(TSVisor& svisor, HDC dc, int id, int* offset)
{
    TDriverParameter p;
    if (offset)
        *offset = 0;
    if (!QueryDriverParameter(svisor, dc, id, p, false))
        return -1;
    if (offset)
        *offset = p.Offset;
    if (p.Kind == 0 || (id == 304 && p.Kind != 4))
        return -1;
    return p.Value;
}

bool WriteDevModeValue(TDevModeBuffer& devMode, int offsetFromEnd, int32_t value, int width)
{
    const DEVMODE* dm = devMode.Get();
    if (!dm || offsetFromEnd <= 0 || (width != 2 && width != 4))
        return false;
    const size_t total = DevModeTotalSize(dm);
    if (total > devMode.Size() || size_t(offsetFromEnd) > total)
        return false;
    const size_t at = total - size_t(offsetFromEnd);
    // Inside the private area, and never over the driver's trailer.
    size_t end = total;
    if (FindDevModeTrailer(devMode.Get(), devMode.Size()))
        end -= DEVMODE_TRAILER_SIZE;
    if (at < dm->dmSize || at + size_t(width) > end)
        return false;
    if (width == 2)
        WriteLE16(devMode.Bytes() + at, uint16_t(value));
    else
        WriteLE32(devMode.Bytes() + at, uint32_t(value));
    return true;
}

namespace {

// The parameters of the cutter and where the driver keeps them.
struct TCutterParameters {
    int Kind = 0;
    int Interval = -1;
    int Second = 0;
    int Override = -1;
    int Offsets[4] = {0, 0, 0, 0};   // 219, 306, 307, 382
};

// A context of the printer for the queries: the one given, else a new one
// that goes before anything is changed.
class TQueryDC {
public:
    TQueryDC(TLumoPrinter& printer, TLumoPrintDC* given)
    {
        if (given) {
            dc_ = given->GetHDC();
            return;
        }
        own_ = std::make_unique<TLumoPrintDC>(printer.DriverName.c_str(), printer.DeviceName.c_str(),
                                              printer.PortName.c_str(), &printer.GetDevMode());
        dc_ = own_->GetHDC();
    }
    HDC Get() const { return dc_; }
    void Release()
    {
        own_.reset();
        dc_ = nullptr;
    }

private:
    std::unique_ptr<TLumoPrintDC> own_;
    HDC dc_ = nullptr;
};

void SetCutterParameter(TLumoPrinter& printer, int offset, int32_t value)
{
    TDevModeBuffer copy = printer.CopyDevMode();
    if (WriteDevModeValue(copy, offset, value, 4))
        printer.SetDevMode(copy);
}

} // namespace

void TLabel::ReadCutterSettings(TLumoPrinter& printer)
{
    RunLog("...retrieving devmode\r\n");
    TQueryDC dc(printer, nullptr);
    TSVisor& sv = GetSVisor();
    const int kind = DriverParameterValue(sv, dc.Get(), 219, nullptr);
    const int i306 = DriverParameterValue(sv, dc.Get(), 306, nullptr);
    const int i307 = kind == 2 ? DriverParameterValue(sv, dc.Get(), 307, nullptr) : 0;
    const int i382 = DriverParameterValue(sv, dc.Get(), 382, nullptr);
    dc.Release();

    TLabelSettings& s = Settings;
    if (kind != 1 && kind != 2) {
        s.CutterOn = 0;
        return;
    }
    if (i382 <= 0) {
        s.CutterOn = 1;
        if (i307 > 0) {
            s.CutMode = 0;
        } else if (i306 > 0) {
            s.CutMode = 1;
            s.CutInterval = i306;
        } else {
            s.CutMode = 0;
            s.CutterOn = 0;
            if (i382 < 0)
                s.Aux24Flag = 0;
        }
        if (i382 == 0)
            s.Aux24Flag = 0;
    }
    s.CutterMultiLabel = s.CutterOn && (s.LabelCount.X > 1 || s.LabelCount.Y > 1) ? 1 : 0;
}

void TLabel::WriteCutterSettings(TLumoPrinter& printer, TLumoPrintDC* given)
{
    RunLog("...retrieving devmode\r\n");
    TCutterParameters p;
    p.Kind = 0;
    p.Override = 0;
    {
        TQueryDC dc(printer, given);
        TSVisor& sv = GetSVisor();
        if (printer.IsLumoDriver()) {
            p.Kind = DriverParameterValue(sv, dc.Get(), 219, &p.Offsets[0]);
            p.Override = DriverParameterValue(sv, dc.Get(), 382, &p.Offsets[3]);
            // Where the two cut values live.
            DriverParameterValue(sv, dc.Get(), 306, &p.Offsets[1]);
            DriverParameterValue(sv, dc.Get(), 307, &p.Offsets[2]);
        }
    }
    if (p.Kind != 1 && p.Kind != 2)
        return;
    const TLabelSettings& s = Settings;
    const auto write = [&](int id, int32_t value) {
        const int slot = id == 306 ? 1 : id == 307 ? 2 : 3;
        SetCutterParameter(printer, p.Offsets[slot], value);
    };
    if (s.CutterOn) {
        const bool inexpressible = (p.Kind == 1 && s.CutMode != 1) ||
                                   (p.Kind == 2 && ((s.CutMode != 0 && s.CutMode != 1) || s.Aux24Flag));
        if (inexpressible) {
            if (p.Override >= 0) {
                write(382, 1);
            } else {
                write(306, 0);
                if (p.Kind == 2)
                    write(307, 0);
            }
            return;
        }
        if (s.CutMode == 0) {
            write(306, 0);
            write(307, 1);
        } else {
            write(306, s.CutInterval);
            write(307, 0);
        }
        if (p.Override >= 0)
            write(382, 0);
        return;
    }
    write(306, 0);
    if (p.Kind == 2)
        write(307, 0);
    if (p.Override >= 0)
        write(382, 0);
}
