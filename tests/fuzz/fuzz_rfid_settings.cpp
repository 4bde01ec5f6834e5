// Fuzzes the reader of the RFID settings file (an INI file of sections
// GENERAL, RFIDData, RFIDDataField<n> and RFIDPlugin) that the label's RFID
// settings import uses. A file that is taken stays within the bounds the
// reader promises: at most 32 data fields of at most 4096 blocks, and setup
// data no longer than the file.
#include "tests/fuzz/FuzzSupport.h"

#include "designer/model/printing/RfidSettingsFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    const std::string path = fuzz::ScratchFile("settings.rfid", data, size);
    TRfidSettingsFileData settings;
    if (!ParseRfidSettingsFile(path, settings))
        return 0;
    if (settings.Fields.size() > 32 || settings.SetupData.size() > size)
        std::abort();
    for (const TRfidSettingsFileData::Field& field : settings.Fields)
        if (field.Blocks < 0 || field.Blocks > 4096)
            std::abort();
    return 0;
}
