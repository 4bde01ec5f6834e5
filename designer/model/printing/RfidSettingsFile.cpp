// The reader of the RFID settings file: the whole file is read and checked
// before any of it is taken.
#include "designer/model/printing/RfidSettingsFile.h"

#include "designer/model/services/TLumoProfile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// Upper limits for counts read from the file; a larger count refuses the file instead of being cut
// down.
constexpr int MaxFileDataFields = 32;
constexpr int MaxFileBlocks = 4096;

bool HasSection(const std::vector<std::string>& sections, const char* name)
{
    return std::any_of(sections.begin(), sections.end(), [&](const std::string& s) {
        // The length test comes first, as std::equal reads as many characters of name as s has.
        return s.size() == std::strlen(name) &&
               std::equal(s.begin(), s.end(), name, [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
               });
    });
}

} // namespace

// Values go into out as they are read, so after a false return it can hold part of the file and
// must not be used. Fields are appended, so the caller passes a fresh object.
bool ParseRfidSettingsFile(const std::string& path, TRfidSettingsFileData& out)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    // A file can have a size and still deny reading, so it is also opened once.
    if (error || !std::ifstream(path, std::ios::binary))
        return false;
    DropProfileCache();
    const std::vector<std::string> sections = ReadProfileSectionNames(path.c_str());
    // One of the two sections is enough; values of the absent one take the defaults below.
    if (!HasSection(sections, "RFIDData") && !HasSection(sections, "GENERAL"))
        return false;
    const char* file = path.c_str();
    out.InUse = TLumoProfile("GENERAL", file).GetInt("bUseRFTagInLabel", 0);
    TLumoProfile data("RFIDData", file);
    out.TagId = data.GetInt("nID", -1);
    out.Antenna = data.GetInt("nAntenna", 0);
    out.Retries = data.GetInt("nRetries", 1);
    out.Flags = data.GetInt("RfidFlags", 0);
    out.TagsToStop = data.GetInt("nTagsToStop", 0);
    out.Power = data.GetInt("nPowerAttenuation", 0);
    const int count = data.GetInt("NumOfDataFields", 0);
    if (count < 0 || count > MaxFileDataFields)
        return false;
    for (int n = 0; n < count; ++n) {
        // The longest name, RFIDDataField31, needs 16 bytes with its end mark. Sections count from
        // 0, so a count of 3 reads 0, 1 and 2.
        char name[32];
        std::snprintf(name, sizeof name, "RFIDDataField%d", n);
        TLumoProfile p(name, file);
        TRfidSettingsFileData::Field field;
        field.Blocks = p.GetInt("nBlocks", 0);
        if (field.Blocks < 0 || field.Blocks > MaxFileBlocks)
            return false;
        TRFIDTagData& d = field.Data;
        d.IsEPC = p.GetInt("bIsEPC", 0) != 0;
        // The profile gives signed numbers; the cast wraps a negative one, so -1 is stored as
        // 4294967295.
        d.EPCHeader = uint32_t(p.GetInt("EPCHeader", 0));
        d.EPCEncodingID = uint32_t(p.GetInt("EPCEncodingID", 0));
        d.FieldTypeID = uint32_t(p.GetInt("FieldTypeID", 0));
        d.IsReadStoreRequired = p.GetInt("IsReadStoreRequired", 0) != 0;
        d.ReadStoreDataFormat = uint32_t(p.GetInt("ReadStoreDataFormat", 128));
        d.OldFieldTypeFlags = uint32_t(p.GetInt("OldFieldTypeFlags", 0));
        d.OldReadStoreDataFormat1 = uint32_t(p.GetInt("OldReadStoreDataFormat1", 128));
        d.OldReadStoreDataFormat2 = uint32_t(p.GetInt("OldReadStoreDataFormat2", 128));
        d.nBlockStart = uint32_t(p.GetInt("nBlockStart", 0));
        d.nBlockLockStart = uint32_t(p.GetInt("nBlockLockStart", 0));
        d.nBlockLockNumber = uint32_t(p.GetInt("nBlockLockNumber", 0));
        d.bHasUnifiedBlocks = p.GetInt("bHasUnifiedBlocks", 0) != 0;
        out.Fields.push_back(std::move(field));
    }
    TLumoProfile plugin("RFIDPlugin", file);
    out.ClassName = plugin.GetStringValue("PluginClassName", "");
    const int setupSize = plugin.GetInt("PluginSetupDataSize", 0);
    if (setupSize < 0)
        return false;
    // The buffer the size asks for, but never larger than the file could
    // fill: the value cannot be longer than the file itself.
    const int room = int(std::min<uintmax_t>(uintmax_t(setupSize), size + 1));
    // With a size of 0 nothing is read and SetupData keeps the value it had.
    if (room > 0) {
        std::vector<char> buffer(size_t(room), '\0');
        plugin.GetString("PluginSetupData", buffer.data(), room, "");
        // Copies up to the first zero byte, not the whole buffer.
        out.SetupData = buffer.data();
    }
    return true;
}

