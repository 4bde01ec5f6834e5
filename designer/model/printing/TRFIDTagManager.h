// Carries a label's RFID settings into and out of the label stream and an
// RFID settings file. Kind 0 is the data record (sub-streams 10 to 28: tag
// id, encode settings, the first data field's blocks, EPC values and the
// stored tag-type description), kind 1 the text-block record (sub-streams 30
// and 42: the settings, every data field and the plug-in as "key=value"
// lines), kind 2 the settings file in INI form.
#pragma once

#include "platform/win/types/WinTypes.h"

#include <memory>
#include <string>

class TIO;
class TLabel;
class TProfileIO;
class TRFIDTag;

class TRFIDTagManager {
public:
    TRFIDTagManager(TRFIDTag* tag, TLabel* label, TIO* io, HWND owner);
    TRFIDTagManager(TRFIDTag* tag, TLabel* label, HWND owner) : TRFIDTagManager(tag, label, nullptr, owner) {}
    // Deletes the file named by TempPath.
    ~TRFIDTagManager();
    TRFIDTagManager(const TRFIDTagManager&) = delete;
    TRFIDTagManager& operator=(const TRFIDTagManager&) = delete;

    // Kind 0, 1 or 2; any other kind answers 0.
    int Write(int kind);
    int Read(int kind);

    int WriteData();
    int ReadData();
    int WriteTextBlocks();
    // 1 when sub-streams 30 and 42 were both read.
    int ReadTextBlocks();
    // Writes the settings into a new temporary file (TempPath); 0 when no
    // file can be made or written.
    int ExportSettingsFile();
    // Reads the file TempPath names; on failure message 32551, the file
    // deleted. 0 when there is no file or it could not be read.
    int ImportSettingsFile();
    // 1 when the file was read (and taken), 0 when it is not a readable
    // settings file (nothing changed then).
    int ReadSettingsFile(const std::string& path);
    // Writes the settings file; false when it cannot be written.
    bool WriteSettingsFile(const std::string& path);

    // A new empty file "rfiddata*.tmp" in the temporary folder, or empty.
    static std::string MakeTempFileName();

    // The "DetailedRead" section of a settings file.
    static bool WriteDetailedRead(const std::string& path, int startingByte, int lengthInBytes, int selectionType,
                                  int fieldTypeId);
    static void ReadDetailedRead(const std::string& path, int& startingByte, int& lengthInBytes, int& selectionType);

    std::string TempPath;

private:
    // The stream the records go to: the label's, or in the text form a
    // section copy of it.
    TIO& Begin(const char* section, const char* prefix);
    void End();
    void StartCounter(int counter);
    void StopCounter();

    std::string BuildSettingsBlock() const;
    std::string BuildDataFieldsBlock();
    std::string BuildTagTypeBlock() const;
    void ParseSettingsBlock(const std::string& block);
    void ParseTagTypeBlock(const std::string& block);
    void ParseDataFieldsBlock(const std::string& block);
    void ReadTagInfoRecord(TIO& io);
    void TakeReadStoreFlag();

    HWND owner_ = nullptr;
    TRFIDTag* tag_ = nullptr;
    TLabel* label_ = nullptr;
    TIO* io_ = nullptr;
    std::unique_ptr<TProfileIO> section_;
    TIO* current_ = nullptr;
};

// Imports an RFID settings file into the label's tag: the file is copied
// to a temporary first, so a failed import leaves the user's file as it was.
// Answers 1 on success.
int ImportRfidSettings(TLabel& label, const std::string& path, HWND owner);
// Exports the label's tag into the file (written beside it and renamed over
// it); 1 on success, 0 when it could not be written (the old file stays).
int ExportRfidSettings(TLabel& label, const std::string& path, HWND owner);

// Text-block values: a value that would not read back as it stands (line
// breaks or other control characters, blanks at either end, a leading
// quote) is written quoted with its control characters and "<" as tokens.
std::string EncodeRfidBlockValue(const std::string& value);
// The value of key as written in a block (found as the profile reader finds
// it), decoding a quoted value.
std::string DecodeRfidBlockValue(const std::string& block, const std::string& key, const std::string& read);
