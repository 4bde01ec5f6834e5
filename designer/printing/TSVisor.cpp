#include "designer/printing/TSVisor.h"

#include "designer/document/TLabel.h"
#include "designer/shell/services/RunLog.h"
#include "designer/shell/services/TDeskTop.h"
#include "designer/variables/TExportDef.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace {

std::vector<TPrinterPicture> ToEntries(const std::vector<std::string>& texts)
{
    std::vector<TPrinterPicture> entries;
    size_t n = std::min<size_t>(texts.size(), SHRT_MAX);
    entries.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        TPrinterPicture e{};
        size_t len = std::min<size_t>(texts[i].size(), sizeof(e.Text) - 1);
        std::memcpy(e.Text, texts[i].data(), len);
        entries.push_back(e);
    }
    return entries;
}

} // namespace

void TSVisor::GetClockCaps(TClockCaps& caps) const
{
    caps = TClockCaps();
    caps.Size = ClockCapsRecordSize;
    caps.Flags = clockFlags_;
    caps.TimePictureCount = SHORT(timePictures_.size());
    caps.DatePictureCount = SHORT(datePictures_.size());
    caps.TimePictures = timePictures_.empty() ? nullptr : timePictures_.data();
    caps.DatePictures = datePictures_.empty() ? nullptr : datePictures_.data();
}

void TSVisor::SetClockCaps(WORD flags, const std::vector<std::string>& timePictures,
                           const std::vector<std::string>& datePictures)
{
    clockFlags_ = flags;
    timePictures_ = ToEntries(timePictures);
    datePictures_ = ToEntries(datePictures);
}

bool TSVisor::PrinterKeepsVariables() const
{
    if (DeskTop.ExportingToPrinter)
        return CanExportVariables();
    return limits_.GetKeepsVariables() != 0 && !blockingPrintMode_;
}

bool TSVisor::CanExportVariables() const
{
    if (!limits_.HasCapability(TLimitsRecord::PrinterClockExport))
        return false;
    TExportDef* def = Label ? Label->GetExportDef() : nullptr;
    if (!def || def->GetPrinterTargetCount(ExportLimitationPrinter) <= 1)
        return true;
    return (functionCaps_.GetTargetFlags(exportTarget_) & TFunctionCapsRecord::TargetExportsFunctions) != 0;
}

// ---------------------------------------------------------------- the driver link

bool DriverPictureRendering = false;

namespace {

std::vector<std::string>& CuttingPrinters()
{
    static std::vector<std::string> names;
    return names;
}

} // namespace

bool IsMaxCm200Printer(const std::string& deviceName)
{
    const auto& names = CuttingPrinters();
    return std::find(names.begin(), names.end(), deviceName) != names.end();
}

void SetMaxCm200Printer(const std::string& deviceName, bool cutting)
{
    auto& names = CuttingPrinters();
    names.erase(std::remove(names.begin(), names.end(), deviceName), names.end());
    if (cutting)
        names.push_back(deviceName);
}

int TSVisor::SendCommand(HDC dc, int command, int length, void* record, int* result, bool retry)
{
    if (!dc || length < 0 || (length > 0 && !record) || length > 0x7FFF - 6)
        return -1;
    if (DeskTop.DriverCommunicationLogging)
        errno = 0;
    const size_t n = size_t(length) + 6;
    std::vector<char> packet(n, 0);
    const auto putWord = [&](size_t at, int value) {
        packet[at] = char(value & 0xFF);
        packet[at + 1] = char((value >> 8) & 0xFF);
    };
    putWord(0, int(n - 2));
    putWord(2, command);
    if (length > 0)
        std::memcpy(packet.data() + 6, record, size_t(length));
    int code = 0;
    if (UsesExtendedEscape()) {
        std::vector<char> answer(packet);
        code = ExtEscape(dc, PASSTHROUGH, int(n), packet.data(), int(n), answer.data());
        packet = answer;
        if (code >= 0) {
            // The extended path confirms the command with its negated number.
            std::vector<char> confirm(packet);
            const int negated = -command;
            confirm[2] = char(negated & 0xFF);
            confirm[3] = char((negated >> 8) & 0xFF);
            Escape(dc, PASSTHROUGH, int(n), confirm.data(), nullptr);
        }
    } else {
        code = Escape(dc, PASSTHROUGH, int(n), packet.data(), nullptr);
    }
    if (code >= 0) {
        if (length > 0)
            std::memcpy(record, packet.data() + 6, size_t(length));
        if (result)
            *result = int(int16_t(uint16_t(uint8_t(packet[4]) | (uint8_t(packet[5]) << 8))));
    }
    if (DeskTop.DriverCommunicationLogging && code < 0) {
        DriverLog("Send escape failed with return code: %i\r\n", code);
        if (!retry) {
            const int again = SendCommand(dc, command, length, record, result, true);
            if (again >= 0)
                DriverLog("Resend data (SenEscape) succeeded with return code: %i\r\n", again);
        }
    }
    return code;
}

// ---------------------------------------------------------------- picture memory

void TSVisor::GetPictureMemoryCaps(TAxisData& x, TAxisData& y, uint8_t& rotationMode, uint8_t& mirror1,
                                   uint8_t& mirror2) const
{
    if (!pictureMemory_.Supported)
        return;
    const auto fill = [](TAxisData& axis, const std::vector<WORD>& steps) {
        std::vector<int32_t> values(steps.begin(), steps.end());
        axis.SetValues(values.empty() ? nullptr : values.data(), int32_t(values.size()));
    };
    fill(x, pictureMemory_.XSteps);
    fill(y, pictureMemory_.YSteps);
    rotationMode = 7;
    mirror1 = pictureMemory_.Mirror1 ? 1 : 0;
    mirror2 = pictureMemory_.Mirror2 ? 1 : 0;
}

bool TSVisor::FindStoredPicture(const std::string& name, TStoredPictureEntry& entry, WORD* extra) const
{
    if (!pictureMemory_.Supported)
        return false;
    const auto lower = [](std::string text) {
        for (char& c : text)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        return text;
    };
    const std::string wanted = lower(name);
    for (const TStoredPicture& picture : storedPictures_) {
        const char* stored = picture.Entry.Name;
        const std::string storedName(stored, strnlen(stored, sizeof picture.Entry.Name));
        if (lower(storedName) == wanted) {
            entry = picture.Entry;
            if (extra)
                *extra = picture.Extra;
            return true;
        }
    }
    return false;
}

TStoredPicture TSVisor::GetStoredPictureEntry(int n) const
{
    if (n < 0 || n >= GetStoredPictureCount())
        return TStoredPicture{};
    return storedPictures_[size_t(n)];
}
