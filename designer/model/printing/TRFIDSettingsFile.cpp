// The RFID settings file: an INI file with the sections "GENERAL",
// "RFIDData", one "RFIDDataField<n>" per data field and "RFIDPlugin" (and
// "DetailedRead" for the detailed tag read).
#include "designer/model/printing/TRFIDTagManager.h"

#include "designer/model/printing/RfidSettingsFile.h"

#include "designer/model/document/TLabel.h"
#include "designer/model/document/TRFIDTag.h"
#include "designer/model/devices/TSVisor.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/SpecialCharacters.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TExtLumoError.h"
#include "designer/model/services/TLumoProfile.h"
#include "platform/win/folders/Folders.h"
#include "platform/win/profile/PrivateProfile.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cctype>
#include <filesystem>
#include <fstream>

namespace {

// An INI value that reads back as written (blanks at either end and a
// leading quote kept by quoting); line breaks cannot be kept.
std::string IniText(std::string value)
{
    // Breaks go first, so a blank they were hiding at the end is seen by the next test: "a \n"
    // becomes "a " and is then quoted.
    std::erase_if(value, [](char c) { return c == '\r' || c == '\n'; });
    // An empty value must be tested before front() and back(), which need at least one character.
    // A value such as "x" that has its own quotes gets a second pair, so that losing the outer
    // pair on reading gives back the first.
    if (!value.empty() && (value.front() == ' ' || value.front() == '\t' || value.back() == ' ' ||
                           value.back() == '\t' || value.front() == '"'))
        return "\"" + value + "\"";
    return value;
}

// A message that cannot be shown is not an error for the caller: the exception ends here and
// answer keeps what the caller put there, so callers must start it with a value that means no
// consent.
void ShowRfidMessage(HWND owner, int number, int32_t* answer = nullptr, const char* parameter = nullptr)
{
    try {
        ShowMessageById(owner, number, answer, parameter);
    } catch (const std::exception&) {
        ExtLumoError().Clear();
    }
}

} // namespace

// Returns 1 once the file's values are in the label and the tag, otherwise 0. The file is parsed
// into a local structure first, so one that does not parse changes neither of them.
int TRFIDTagManager::ReadSettingsFile(const std::string& path)
{
    if (!tag_ || !label_)
        return 0;
    TRfidSettingsFileData file;
    if (!ParseRfidSettingsFile(path, file))
        return 0;
    // The old state must be taken before the next line overwrites it, since only the change from
    // off to on touches the kept print parameters.
    const bool wasInUse = label_->RfTagInLabel;
    label_->RfTagInLabel = file.InUse != 0;
    // Switching the tag on lets the parameters of the last print send its
    // data to the printer.
    if (!wasInUse && label_->RfTagInLabel)
        if (TProductionParams* kept = label_->FindKeptPrintParams())
            kept->CanSendRFIDDataToPrinter = 1;
    // The tag type is chosen before the settings and fields are stored, so the file's values are
    // the ones that remain, whatever the selection itself sets.
    tag_->SelectTag(file.TagId, false);
    TRFIDEncodeSettings& s = tag_->Settings;
    s.AntennaOffset = file.Antenna;
    s.NumberOfRetries = file.Retries;
    s.RfidFlags = uint32_t(file.Flags);
    s.MaxTagsToStop = file.TagsToStop;
    s.PowerAttenuation = file.Power;
    tag_->DataFields.clear();
    for (TRfidSettingsFileData::Field& field : file.Fields) {
        // The file gives just a number of blocks per field. A field with Blocks = 3 gets three
        // default blocks, and the block contents and variable links the tag had before are gone.
        field.Data.Blocks.assign(size_t(field.Blocks), TRFIDBlockData());
        tag_->DataFields.push_back(std::move(field.Data));
    }
    tag_->Plugin.PluginClassName = TLumoContents(file.ClassName);
    tag_->Plugin.PluginSetupData = ExpandSpecialCharacters(TLumoContents(file.SetupData), true);
    // Comes last because it asks the tag about locked blocks, and the tag must by then hold what
    // the file says.
    TakeReadStoreFlag();
    return 1;
}

// Sets the label's RfidSpare flag and, if the user agrees, switches on the event log settings. The
// flag does not depend on that answer: it is already true when the question is asked.
void TRFIDTagManager::TakeReadStoreFlag()
{
    const TSVisor& visor = label_->GetSVisor();
    if (!visor.SupportsReadStore() || !visor.AnyTagReadStore() || !tag_->HasLockedBlocks()) {
        label_->RfidSpare = false;
        return;
    }
    label_->RfidSpare = true;
    const std::string config = (std::filesystem::path(ProgramFolder()) / EventConfigFileName).string();
    // Without a writable configuration file the answer could not be stored, so no question is put.
    if (!std::filesystem::is_regular_file(config) || ::access(config.c_str(), W_OK) != 0)
        return;
    // The value has to come from the file as it is now, not from an earlier cached read.
    DropProfileCache();
    const int fileValue = TLumoProfile("Log", config.c_str()).GetInt("MSAccessMode", 0);
    // The question is skipped only if both settings in memory and the one in the file are already
    // on; a single one that is off brings it up.
    if (DeskTop.DetailedPrintingControl && DeskTop.EventLogEnabled && fileValue != 0)
        return;
    // Starting at 0 makes a message that failed to show count as a refusal, because only 4 leads
    // on to the changes below.
    int32_t answer = 0;
    ShowRfidMessage(owner_, 6530, &answer);
    if (answer != 4)
        return;
    // Memory and file are changed together. The running program uses the new settings at once, and
    // the check above then finds the three values on and does not ask again.
    DeskTop.DetailedPrintingControl = true;
    DeskTop.EventLogEnabled = true;
    WritePrivateProfileString("Log", "MSAccessMode", "1", config.c_str());
    WritePrivateProfileString("Other", "DetailedPrintingControl", "1", config.c_str());
    DropProfileCache();
}

// Builds the whole text in memory and writes it in one go, replacing the file at path. The
// contents of the single blocks are not part of it, just their number per field.
bool TRFIDTagManager::WriteSettingsFile(const std::string& path)
{
    if (!tag_ || !label_)
        return false;
    const TRFIDEncodeSettings& s = tag_->Settings;
    std::string text;
    const auto line = [&](const std::string& key, const std::string& value) { text += key + "=" + value + "\r\n"; };
    const auto number = [&](const std::string& key, int64_t value) { line(key, std::to_string(value)); };
    text += "[GENERAL]\r\n";
    number("bUseRFTagInLabel", label_->RfTagInLabel ? 1 : 0);
    text += "[RFIDData]\r\n";
    number("nID", tag_->TagId);
    number("nAntenna", s.AntennaOffset);
    number("nRetries", s.NumberOfRetries);
    // Flags are written as signed numbers: 0x80000000 appears as -2147483648, and the reader's
    // cast to uint32_t restores the same bits.
    number("RfidFlags", int32_t(s.RfidFlags));
    number("nTagsToStop", s.MaxTagsToStop);
    number("nPowerAttenuation", s.PowerAttenuation);
    number("NumOfDataFields", tag_->GetDataFieldCount());
    int n = 0;
    for (const TRFIDTagData& d : tag_->DataFields) {
        // Sections count from 0, so two fields give RFIDDataField0 and RFIDDataField1.
        text += "[RFIDDataField" + std::to_string(n++) + "]\r\n";
        number("nBlocks", d.NumberOfBlocks());
        number("bIsEPC", d.IsEPC ? 1 : 0);
        number("EPCHeader", int32_t(d.EPCHeader));
        number("EPCEncodingID", int32_t(d.EPCEncodingID));
        number("FieldTypeID", int32_t(d.FieldTypeID));
        number("IsReadStoreRequired", d.IsReadStoreRequired ? 1 : 0);
        number("ReadStoreDataFormat", int32_t(d.ReadStoreDataFormat));
        number("OldFieldTypeFlags", int32_t(d.OldFieldTypeFlags));
        number("OldReadStoreDataFormat1", int32_t(d.OldReadStoreDataFormat1));
        number("OldReadStoreDataFormat2", int32_t(d.OldReadStoreDataFormat2));
        number("nBlockStart", int32_t(d.nBlockStart));
        number("nBlockLockStart", int32_t(d.nBlockLockStart));
        number("nBlockLockNumber", int32_t(d.nBlockLockNumber));
        number("bHasUnifiedBlocks", d.bHasUnifiedBlocks ? 1 : 0);
    }
    // The setup data with every control character as its token (the reader
    // expands them again).
    const std::string setup =
        IniText(EncodeSpecialCharacters(tag_->Plugin.PluginSetupData, true, true).narrow());
    text += "[RFIDPlugin]\r\n";
    line("PluginClassName", IniText(tag_->Plugin.PluginClassName.narrow()));
    // The size is that of the encoded text with its quotes, if it has them, plus one: 3 characters
    // without quotes give 4.
    number("PluginSetupDataSize", int64_t(setup.size()) + 1);
    line("PluginSetupData", setup);

    // Binary mode keeps the "\r\n" written above as it is on any platform.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(text.data(), std::streamsize(text.size()));
    // Closing flushes the buffer and records a failure in the stream, so the result returned below
    // also covers data that could not be written at the end.
    out.close();
    DropProfileCache();
    return bool(out);
}

// Returns the path of a new empty file, or an empty string after 64 failed attempts. The caller
// has to remove the file; here that is done by keeping the path in TempPath.
std::string TRFIDTagManager::MakeTempFileName()
{
    const std::string folder = TempFolder();
    // The prefix names the files of this kind; the numbered part keeps them
    // apart. The file is made empty and exclusively.
    for (int attempt = 0; attempt < 64; ++attempt) {
        char name[64];
        // Process 0x1A2B with the number 0x00FF gives rfiddata1A2B00FF.tmp; both parts are cut to
        // 16 bits to fit four digits.
        std::snprintf(name, sizeof name, "rfiddata%04X%04X.tmp", unsigned(::getpid() & 0xFFFF),
                      unsigned((std::rand() + attempt) & 0xFFFF));
        const std::string path = (std::filesystem::path(folder) / name).string();
        FILE* f = std::fopen(path.c_str(), "wbx");
        if (f) {
            std::fclose(f);
            return path;
        }
    }
    return std::string();
}

int TRFIDTagManager::ExportSettingsFile()
{
    TempPath = MakeTempFileName();
    if (TempPath.empty() || !std::filesystem::exists(TempPath)) {
        TempPath.clear();
        return 0;
    }
    // TempPath stays set even when writing fails, so the destructor removes the incomplete file.
    return WriteSettingsFile(TempPath) ? 1 : 0;
}

// Needs TempPath to name the file to read. After success the file stays until the manager is
// destroyed; after a failed read it is removed here.
int TRFIDTagManager::ImportSettingsFile()
{
    std::error_code error;
    if (TempPath.empty() || !std::filesystem::exists(TempPath, error)) {
        TempPath.clear();
        return 0;
    }
    if (ReadSettingsFile(TempPath))
        return 1;
    // The path goes into the message text before TempPath is cleared below.
    const std::string detail = "IniFileName=" + TempPath;
    ShowRfidMessage(owner_, 32551, nullptr, detail.c_str());
    std::filesystem::remove(TempPath, error);
    TempPath.clear();
    return 0;
}

bool TRFIDTagManager::WriteDetailedRead(const std::string& path, int startingByte, int lengthInBytes,
                                        int selectionType, int fieldTypeId)
{
    const char* file = path.c_str();
    // The chain stops at the first write that fails; entries written before it stay in the file.
    const bool ok =
        WritePrivateProfileString("DetailedRead", "RFStartingByte", std::to_string(startingByte).c_str(), file) &&
        WritePrivateProfileString("DetailedRead", "RFLengthInBytes", std::to_string(lengthInBytes).c_str(), file) &&
        WritePrivateProfileString("DetailedRead", "RFReadSelectionType", std::to_string(selectionType).c_str(),
                                  file) &&
        WritePrivateProfileString("DetailedRead", "FieldTypeID", std::to_string(fieldTypeId).c_str(), file);
    DropProfileCache();
    return ok;
}

void TRFIDTagManager::ReadDetailedRead(const std::string& path, int& startingByte, int& lengthInBytes,
                                       int& selectionType)
{
    // The file may have been rewritten since it was last cached. A missing entry reads as 0.
    DropProfileCache();
    TLumoProfile detail("DetailedRead", path.c_str());
    startingByte = detail.GetInt("RFStartingByte", 0);
    lengthInBytes = detail.GetInt("RFLengthInBytes", 0);
    selectionType = detail.GetInt("RFReadSelectionType", 0);
}

// ---------------------------------------------------------------- the label view's import and export

int ImportRfidSettings(TLabel& label, const std::string& path, HWND owner)
{
    TRFIDTagManager manager(label.GetRFIDTag(), &label, owner);
    manager.TempPath = TRFIDTagManager::MakeTempFileName();
    std::error_code error;
    // The temporary file already exists, empty, so the copy must be allowed to overwrite it. A
    // missing name, a failed copy and a file that does not parse all end in the same message
    // below.
    if (!manager.TempPath.empty() &&
        std::filesystem::copy_file(path, manager.TempPath, std::filesystem::copy_options::overwrite_existing,
                                   error) &&
        manager.ReadSettingsFile(manager.TempPath))
        return 1;
    // The user's file is named: the copy goes away with the manager.
    const std::string detail = "IniFileName=" + path;
    ShowRfidMessage(owner, 32551, nullptr, detail.c_str());
    return 0;
}

int ExportRfidSettings(TLabel& label, const std::string& path, HWND owner)
{
    TRFIDTagManager manager(label.GetRFIDTag(), &label, owner);
    // The export leaves its file at TempPath, and the manager has to live until the copy below is
    // done, because its destructor deletes that file.
    if (manager.Write(2) != 1)
        return 0;
    // The copy is made beside the target and then renamed over it, so a copy that breaks off
    // leaves an existing file at path whole.
    const std::string next = path + ".new";
    std::error_code error;
    if (!std::filesystem::copy_file(manager.TempPath, next, std::filesystem::copy_options::overwrite_existing,
                                    error)) {
        std::filesystem::remove(next, error);
        return 0;
    }
    std::filesystem::rename(next, path, error);
    if (error) {
        std::filesystem::remove(next, error);
        return 0;
    }
    return 1;
}
