// What an RFID settings file holds (the INI file of sections GENERAL,
// RFIDData, RFIDDataField<n> and RFIDPlugin), read whole before the label
// takes any of it.
#pragma once

#include "designer/model/document/TRFIDTag.h"

#include <string>
#include <vector>

struct TRfidSettingsFileData {
    struct Field {
        int Blocks = 0;   // the number of empty blocks the field gets
        TRFIDTagData Data;
    };
    int InUse = 0;
    int TagId = -1;
    int Antenna = 0, Retries = 1, Flags = 0, TagsToStop = 0, Power = 0;
    std::vector<Field> Fields;
    std::string ClassName;
    std::string SetupData;   // as written: special characters still tokens
};

// Reads the file into out; false when it is not a readable settings file:
// missing or unreadable, without a "GENERAL" or "RFIDData" section, with a
// data-field count outside 0..32, a block count outside 0..4096 or a
// negative setup-data size. The setup data are read into room for the size
// the file gives, but never more than the file could hold.
bool ParseRfidSettingsFile(const std::string& path, TRfidSettingsFileData& out);
