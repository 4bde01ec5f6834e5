// Seeds of the RFID settings-file harness: a file the settings export
// writes, and small hand-made files with the counts at their limits.
#include "tests/fuzz/FuzzSeeds.h"

#include "designer/model/document/TLabel.h"
#include "designer/model/document/TRFIDTag.h"
#include "designer/model/printing/TRFIDTagManager.h"

#include <cstdio>

KAVEX_FUZZ_SEEDS(rfid_settings)
{
    TLabel label;
    TRFIDTag& tag = *label.GetRFIDTag();
    tag.TagId = 12;
    tag.Settings.NumberOfRetries = 3;
    tag.Settings.RfidFlags = 0x411;
    tag.DataFields.resize(3);
    tag.DataFields[0].FieldTypeID = 1;
    tag.DataFields[0].IsEPC = true;
    tag.DataFields[0].Blocks.resize(6);
    tag.DataFields[1].FieldTypeID = 4;
    tag.DataFields[1].IsReadStoreRequired = true;
    tag.Plugin.PluginClassName = TLumoContents(" Plugin.Class ");
    tag.Plugin.PluginSetupData = TLumoContents("line\r\nnext\t<x>");
    label.RfTagInLabel = true;
    TRFIDTagManager manager(&tag, &label, nullptr);
    const std::string path = folder + "/exported.tmp";
    if (manager.WriteSettingsFile(path))
        fuzz::WriteSeed(folder, "exported", fuzz::ReadWholeFile(path));
    std::remove(path.c_str());
    fuzz::WriteSeed(folder, "minimal", "[RFIDData]\r\nnID=11\r\n");
    fuzz::WriteSeed(folder, "limits",
                    "[GENERAL]\r\nbUseRFTagInLabel=1\r\n[RFIDData]\r\nnID=12\r\nNumOfDataFields=32\r\n"
                    "[RFIDDataField31]\r\nnBlocks=4096\r\nIsReadStoreRequired=1\r\n"
                    "[RFIDPlugin]\r\nPluginSetupDataSize=2147483647\r\nPluginSetupData=\"<#00><CR>\"\r\n");
}

// The import into a label's tag starts from the same files.
KAVEX_FUZZ_SEEDS(rfid_import)
{
    KavexFuzzSeeds_rfid_settings(folder);
}
