#include "designer/printing/TSVisor.h"

#include "designer/document/TLabel.h"
#include "designer/shell/services/TDeskTop.h"
#include "designer/variables/TExportDef.h"

#include <algorithm>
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
