// Import converters: separately installed modules, each turning labels of
// other programs into text label files of the designer. They are listed in
// the machine's registry section "Import" ("nFilters", "Filter1" ..), read
// into the preferences at start-up; a module's place in that list is its
// converter number (from 0).
//
// A converter module exports, by these names (C linkage):
//   int  GetFormatNames(char* buffer)   null: the number of formats; else
//                                       fills one name per 32-byte slot
//   int  GetFileMasks(char* buffer)     fills one file mask ("*.xyz") per
//                                       10-byte slot, in the order of the
//                                       names (the result is not used)
//   int  ConvertFile(const char* source, const char* target, int format)
//                                       format counts from 1 within the
//                                       module; 0 converted, negative: failed
//                                       with an error text of the module,
//                                       positive: failed, a designer message
//                                       number to show
//   void ShowErrorMsg(HWND owner, const char* text, const char* caption)
//                                       shows the module's last error
//   void GetErrorMsg(char* buffer, int size)
//                                       copies the module's last error text
// A module that lacks GetFormatNames or GetFileMasks is not offered; one
// that lacks ConvertFile converts nothing. ShowErrorMsg and GetErrorMsg may
// be missing: the designer then reports the failure itself.
#pragma once

#include "platform/win/shell/Modules.h"
#include "platform/win/types/WinTypes.h"

#include <memory>
#include <string>
#include <vector>

// The exports of a converter module.
using TGetFormatNamesProc = int (*)(char* buffer);
using TGetFileMasksProc = int (*)(char* buffer);
using TConvertFileProc = int (*)(const char* source, const char* target, int format);
using TShowErrorMsgProc = void (*)(HWND owner, const char* text, const char* caption);
using TGetErrorMsgProc = void (*)(char* buffer, int size);

// Sizes of the slots a module fills, of the dialog's filter text and of the
// error text buffer; the most formats taken from one module.
constexpr int ImportFormatNameSize = 32;
constexpr int ImportFileMaskSize = 10;
constexpr int ImportFilterSize = 1024;
constexpr int ImportErrorTextSize = 255;
constexpr int MaxImportFormatsPerModule = 1024;

// Messages and texts of the import.
constexpr int MessageNoImportFilter = 1169;
constexpr UINT TextImportFailed = 1170;
constexpr UINT TextImportCaption = 1002;

// What the import learned of one converter module while the import command
// runs. It frees its arrays and unloads its module when it is destroyed.
class TImporter {
public:
    TImporter() = default;
    ~TImporter();
    TImporter(const TImporter&) = delete;
    TImporter& operator=(const TImporter&) = delete;

    // Loads the module, reads its formats and unloads it again. A module
    // that does not load, lacks an export or reports no (or too many)
    // formats becomes invalid. A valid one takes runningTotal as FirstIndex
    // and adds its formats to it.
    void ReadFormats(const char* moduleFileName, int& runningTotal);

    // The name and mask of format i (from 0), always terminated within their
    // slots; empty outside 0 .. FormatCount - 1.
    const char* GetFormatName(int i) const;
    const char* GetFileMask(int i) const;

    int FormatCount = 0;
    std::unique_ptr<char[]> FormatNames;  // FormatCount slots of 32 bytes
    std::unique_ptr<char[]> FileMasks;    // FormatCount slots of 10 bytes
    int FirstIndex = -1;
    HMODULE Module = nullptr;
    bool Valid = true;

private:
    void Unload();
};

// One record per module of the list, in list order.
std::vector<std::unique_ptr<TImporter>> ReadImporters(const std::vector<std::string>& moduleFileNames,
                                                      int& totalFormats);

// The file dialog's filter of the valid importers: "name|mask|" for each of
// their formats in order, in at most ImportFilterSize bytes with the
// terminating zero. Formats that do not fit are left out together with all
// that follow them (so the dialog's filter index still counts the formats
// from the first); listed answers how many were taken.
std::string BuildImportFilter(const std::vector<std::unique_ptr<TImporter>>& importers, int& listed);

// The converter number (list position) of the first valid importer whose
// formats hold filterIndex (1-based over all formats), and the format's
// number within that module (1-based); -1 when none holds it.
int FindImportConverter(const std::vector<std::unique_ptr<TImporter>>& importers, int filterIndex,
                        int& formatInModule);
