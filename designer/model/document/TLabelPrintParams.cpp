// What print requests, command files and the printer binding use of a
// label besides its drawing: the state of printing through a format stored
// in the printer (store and recall), the check that the printer can serve
// every object's data source, and the turning of pictures into embedded
// ones.
#include "designer/model/document/TLabel.h"

#include "designer/model/document/TLabelDriverParameter.h"
#include "designer/model/objects/TGraphics.h"
#include "designer/model/objects/TObject.h"
#include "designer/model/devices/TLumoPrintDC.h"
#include "designer/model/document/TRFIDTag.h"
#include "designer/model/services/TExtLumoError.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/printing/Spooler.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

// ---------------------------------------------------------------- store and recall

void TLabel::SetStoreRecallMode(unsigned mode)
{
    if (mode > 1)
        return;
    storeRecallMode_ = int32_t(mode);
    recallPrinting_ = int32_t(mode);
}

void TLabel::SetRecallMode(unsigned mode)
{
    if (mode <= 1)
        recallPrinting_ = int32_t(mode);
}

namespace {

// The text as a zero-terminated field of TLabel::StoreNameSize characters
// keeps it: cut before the terminating zero.
std::string StoreName(const std::string& name)
{
    const size_t end = std::min(name.find('\0'), TLabel::StoreNameSize - 1);
    return name.substr(0, end);
}

} // namespace

void TLabel::SetStoreLocationName(const std::string& name)
{
    storeLocationName_ = StoreName(name);
}

void TLabel::SetCurrentStoreLocationName(const std::string& name)
{
    runStoreLocationName_ = StoreName(name);
}

const std::string& TLabel::GetEffectiveStoreLocationName() const
{
    return runStoreLocationName_.empty() ? storeLocationName_ : runStoreLocationName_;
}

TProductionParams& TLabel::GetKeptPrintParams()
{
    if (!keptPrintParams_) {
        keptPrintParams_ = std::make_unique<TProductionParams>();
        InitProductionParams(*keptPrintParams_);
    }
    return *keptPrintParams_;
}

// ---------------------------------------------------------------- data sources and pictures

int TLabel::CheckObjectsSupport(int mode)
{
    for (TObject* object : std::vector<TObject*>(objects_))
        if (const int code = object->CanUseDataSource(mode))
            return code;
    // The RFID tag serves every data source it is asked for.
    return rfidTag_ ? rfidTag_->AlwaysFalse(mode) : 0;
}

void TLabel::ClearPictureContents()
{
    for (TObject* object : objects_) {
        if (object->Type != ObjectPicture || object->Var)
            continue;
        if (auto* picture = dynamic_cast<TGraphics*>(object))
            picture->FileName = TLumoContents();
    }
    if (BackgroundPresent && !BackgroundEmbedded && Background) {
        BackgroundEmbedded = true;
        if (auto* picture = dynamic_cast<TGraphics*>(Background))
            picture->FileName = TLumoContents();
    }
}

// ---------------------------------------------------------------- store locations

namespace {

// The name of export target i of the function record (at most 63
// characters: the field is 64 bytes and need not be terminated).
std::string TargetName(const TFunctionCapsRecord& caps, int i)
{
    const char* name = reinterpret_cast<const char*>(caps.GetTargetName(i));
    return std::string(name, strnlen(name, TFunctionCapsRecord::TargetNameSize));
}

// The number of targets the record can hold of those the driver reported.
int TargetCount(const TFunctionCapsRecord& caps)
{
    return std::clamp<int>(caps.GetTargetCount(), 0, TFunctionCapsRecord::MaxTargets);
}

bool IsStoreLocation(const TFunctionCapsRecord& caps, int i)
{
    return (caps.GetTargetFlags(i) & TFunctionCapsRecord::TargetUsable) != 0;
}

} // namespace

int TLabel::FindStoreLocation(const std::string& name) const
{
    const TFunctionCapsRecord caps = GetSVisor().GetFunctionCaps();
    for (int i = 0; i < TargetCount(caps); ++i)
        if (IsStoreLocation(caps, i) && TargetName(caps, i) == name)
            return i;
    return -1;
}

void TLabel::TakeStoreLocation()
{
    if (GetRecallPrinting() != 1) {
        SetStoreLocation(-1);
        SetCurrentStoreLocation(GetStoreLocation());
        ClearSavedStoreLocationName();
        ClearStoreLocationName();
        return;
    }
    const TFunctionCapsRecord caps = GetSVisor().GetFunctionCaps();
    const std::string wanted = GetEffectiveStoreLocationName();
    const int count = TargetCount(caps);
    int found = -1, first = -1;
    for (int i = 0; i < count; ++i) {
        if (!IsStoreLocation(caps, i))
            continue;
        if (first < 0)
            first = i;
        if (TargetName(caps, i) == wanted)
            found = i;   // the last such target wins
    }
    if (found >= 0) {
        SetStoreLocation(found);
        SetCurrentStoreLocation(found);
    } else if (first >= 0) {
        SetStoreLocationName(TargetName(caps, first));
        SetStoreLocation(first);
        SetCurrentStoreLocation(first);
    } else {
        SetStoreLocation(-1);
        SetCurrentStoreLocation(GetStoreLocation());
        SetStoreRecallMode(0);
        ClearSavedStoreLocationName();
        ClearStoreLocationName();
    }
}

// ---------------------------------------------------------------- print parameters

namespace {

bool SameText(const std::string& a, const std::string& b)
{
    return CompareNoCase(a, b) == 0;
}

// The value of the first pair of "value|name|value|name..." whose name is
// name (letter case ignored).
bool FindChoice(const std::string& choices, const std::string& name, int32_t& value)
{
    std::string valueText;
    bool isName = false;
    for (size_t start = 0; start <= choices.size();) {
        size_t bar = choices.find('|', start);
        if (bar == std::string::npos)
            bar = choices.size();
        const std::string field = choices.substr(start, bar - start);
        if (isName && SameText(field, name)) {
            value = int32_t(std::strtol(valueText.c_str(), nullptr, 10));
            return true;
        }
        if (!isName)
            valueText = field;
        isName = !isName;
        start = bar + 1;
    }
    return false;
}

} // namespace

int TLabel::SetPrintParameter(const char* keyword, const char* value)
{
    const std::string key = keyword ? keyword : "";
    const std::string text = value ? value : "";
    TLumoPrinter& printer = GetPrinter();

    if (SameText(key, "PAPERBIN")) {
        const DEVMODE* dm = &printer.GetDevMode();
        const char* device = printer.DeviceName.c_str();
        const char* port = printer.PortName.c_str();
        const int names = DeviceCapabilities(device, port, DC_BINNAMES, nullptr, dm);
        const int bins = DeviceCapabilities(device, port, DC_BINS, nullptr, dm);
        const int n = std::min(names, bins);
        if (n < 1)
            return 1356;
        std::vector<char> nameList(size_t(names) * 24 + 1, 0);
        std::vector<char> binList(size_t(bins) * 2 + 2, 0);
        const int gotNames = DeviceCapabilities(device, port, DC_BINNAMES, nameList.data(), dm);
        const int gotBins = DeviceCapabilities(device, port, DC_BINS, binList.data(), dm);
        const int usable = std::min({n, gotNames, gotBins});
        for (int i = 0; i < usable; ++i) {
            const char* name = nameList.data() + size_t(i) * 24;
            if (!SameText(std::string(name, strnlen(name, 24)), text))
                continue;
            TDevModeBuffer copy = printer.CopyDevMode();
            if (!copy.Get())
                return 1356;
            copy.Get()->dmDefaultSource = short(ReadLE16(binList.data() + 2 * size_t(i)));
            printer.SetDevMode(copy);
            return 0;
        }
        return 1356;
    }
    if (SameText(key, "PRINTOFFSETX") || SameText(key, "PRINTOFFSETY")) {
        const long number = std::strtol(text.c_str(), nullptr, 10);
        (SameText(key, "PRINTOFFSETX") ? PrintOffset.x : PrintOffset.y) = int32_t(number);
        return 0;
    }
    static const struct {
        const char* keyword;
        int id;
        TPrintSetting setting;
    } parameters[] = {{"PRINTSPEED", 309, TPrintSetting::Speed},
                      {"PRINTDARKNESS", 308, TPrintSetting::Darkness},
                      {"PRINTDARKNESS1", 370, TPrintSetting::Darkness1},
                      {"PRINTDARKNESS2", 371, TPrintSetting::Darkness2},
                      {"PRINTDARKNESS3", 372, TPrintSetting::Darkness3},
                      {"PRINTDARKNESS4", 373, TPrintSetting::Darkness4},
                      {"PRINTDARKNESS5", 383, TPrintSetting::Darkness5}};
    int id = 0;
    TPrintSetting setting = TPrintSetting::Darkness;
    for (const auto& p : parameters)
        if (SameText(key, p.keyword)) {
            id = p.id;
            setting = p.setting;
        }
    if (!id)
        return 1357;

    // A printer whose driver takes its settings by what they do (a system
    // print queue, whose driver description names them) keeps the choice in
    // its device mode, and its jobs carry it. The message's details say
    // what the printer lacks or which choices it has.
    {
        TDevModeBuffer copy = printer.CopyDevMode();
        std::string about;
        const int answer = copy.Get() ? SetPrintSetting(printer.DeviceName.c_str(), setting, text, copy, &about)
                                      : PRINTSETTING_NOT_BY_NAME;
        if (answer == PRINTSETTING_SET) {
            printer.SetDevMode(copy);
            return 0;
        }
        if (answer != PRINTSETTING_NOT_BY_NAME) {
            ExtLumoError().Clear();
            ExtLumoError().AddMessage(TLumoContents(about), TLumoContents());
            return answer == PRINTSETTING_ABSENT ? 1358 : 1359;
        }
    }

    TLumoPrintDC dc(printer.DriverName.c_str(), printer.DeviceName.c_str(), printer.PortName.c_str(),
                    &printer.GetDevMode());
    TDriverParameter parameter;
    if (!dc.GetHDC() || !QueryDriverParameter(GetSVisor(), dc.GetHDC(), id, parameter, true))
        return 1358;
    if (parameter.ChoiceLength <= 0)
        return 1359;
    int32_t chosen = 0;
    if (parameter.Kind != 1 || !FindChoice(parameter.Choices, text, chosen))
        return 1359;
    TDevModeBuffer copy = printer.CopyDevMode();
    // A position outside the driver's private room is a failed answer.
    if (!WriteDevModeValue(copy, parameter.Offset, chosen, 4))
        return 1358;
    printer.SetDevMode(copy);
    return 0;
}
