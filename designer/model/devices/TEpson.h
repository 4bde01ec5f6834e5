// Epson custom paper layouts: the loader of Epson's layout library and the
// per-printer wrapper around it. The designer keeps one custom layout of its
// own on every Epson printer the printer list marks (IsEpson), named by the
// DESKTOP setting "EpsonCustomLayoutName" and renumbered when the name is
// taken.
//
// No such library is installed on this system: the library's module is
// found through a module loader that is empty here, so loading fails and no
// printer is ever marked; tests install a loader with a fake library.
#pragma once

#include "platform/win/gdi/Gdi.h"
#include "platform/win/types/WinTypes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

struct TCXPrinterInfo;

// The library's entry points. Records are byte blocks in the library's
// little-endian layouts (sizes below); arrays the library fills are passed
// beside the records that describe them.
struct TEpsonEntryPoints {
    std::function<int(const char* printer, const char* port, int mode, const DEVMODE* devMode, intptr_t* handle)>
        EPDM_Open;
    std::function<int(intptr_t handle)> EPDM_Close;
    std::function<HDC(intptr_t handle)> EPDM_CreateDC;
    std::function<HDC(intptr_t handle, HDC dc)> EPDM_ResetDC;
    std::function<int(intptr_t handle, HDC dc)> EPDM_DeleteDC;
    // header: 24 bytes; ids: room for the header's id count (or null);
    // ranges: room for its range count of 52-byte records (or null).
    std::function<int(intptr_t handle, int dataId, BYTE* header, uint16_t* ids, BYTE* ranges)> EPDM_GetRange;
    // record: the data's record; name: the name buffer of a name query (or null).
    std::function<int(intptr_t handle, int dataId, BYTE* record, char* name)> EPDM_GetData;
    std::function<int(intptr_t handle, int dataId, const BYTE* record)> EPDM_AddData;
    std::function<int(intptr_t handle, int dataId, int value)> EPDM_SetData;
    // With a null buffer the size of the library's device mode.
    std::function<int(intptr_t handle, DEVMODE* devMode, int size)> EPDM_GetDevMode;
    std::function<int(intptr_t handle)> EPDM_UpdateDevMode;
};

// Finds the library's module at a path: its entry points (an entry it lacks
// is left empty), or nothing when there is no such module.
using TEpsonModuleLoader = std::function<std::optional<TEpsonEntryPoints>(const std::string& path)>;

constexpr int EpsonLayoutData = 502;
constexpr int EpsonNameData = 213;
constexpr int EpsonLayoutMargin = 40;

// A layout record (32 bytes).
struct TEpsonLayout {
    std::array<BYTE, 32> Bytes{};
    int16_t Get(int offset) const { return int16_t(ReadLE16(Bytes.data() + offset)); }
    void Set(int offset, int value) { WriteLE16(Bytes.data() + offset, uint16_t(int16_t(value))); }
    int Kind() const { return Get(28); }
    int Id() const { return Get(30); }
    static TEpsonLayout Preset();
};

// A range record (52 bytes).
struct TEpsonRange {
    std::array<BYTE, 52> Bytes{};
    int16_t Get(int offset) const { return int16_t(ReadLE16(Bytes.data() + offset)); }
    void Set(int offset, int value) { WriteLE16(Bytes.data() + offset, uint16_t(int16_t(value))); }
};

// The add record (300 bytes) built from a layout and the landscape flag.
std::array<BYTE, 300> MakeEpsonAddRecord(const std::string& name, const TEpsonLayout& layout, bool landscape);

// The wide-character text at byte 160 of a device mode (at most 254
// characters) converted to the ANSI code page: the model name Epson drivers
// keep there. Empty when the device mode is too short.
std::string EpsonDevModeName(const TDevModeBuffer& devMode);

class TEpsonLibrary {
public:
    static TEpsonLibrary& Instance();
    // Loads the library for the printer's driver; raises TXOwl when it cannot
    // be loaded or lacks an entry point (then nothing stays loaded).
    void Load(const char* printerName);
    bool IsLoaded() const { return Loaded; }
    const TEpsonEntryPoints& Entries() const { return Points; }
    // Forgets the loaded library (tests).
    void Unload();

    static void SetModuleLoader(TEpsonModuleLoader loader);

private:
    TEpsonLibrary() = default;
    bool Loaded = false;
    TEpsonEntryPoints Points;
};

class TEpsonWrapper {
public:
    TEpsonWrapper() = default;
    ~TEpsonWrapper();
    TEpsonWrapper(const TEpsonWrapper&) = delete;
    TEpsonWrapper& operator=(const TEpsonWrapper&) = delete;

    void Close();
    void Open(const char* printerName, const DEVMODE* devMode);
    bool IsEpsonLayoutPrinter(const char* printerName);
    HDC CreateDC(const char* printerName, const DEVMODE* devMode);
    int DeleteDC(HDC dc);
    TEpsonLayout GetCurrentLayout();
    int FindCustomLayoutId();
    std::optional<TEpsonLayout> GetCustomLayoutRecord();
    TEpsonRange GetRange(int kind);
    std::vector<uint16_t> GetLayoutIds();

    bool IsCustomLayout(int paperId, const char* printerName, const DEVMODE* devMode);
    bool IsPaperSupported(const char* printerName, int paperId);
    bool GetMinExtent(const char* printerName, const DEVMODE* devMode, int& width, int& height);
    bool GetMaxExtent(const char* printerName, const DEVMODE* devMode, int& width, int& height);
    int GetOrientation(const char* printerName, const DEVMODE* devMode);
    std::optional<TEpsonLayout> GetCustomLayout(const char* printerName);
    void ApplyCustomLayoutToDevMode(const char* printerName, DEVMODE* devMode);
    void AdjustDevModeMargins(const char* printerName, DEVMODE* devMode);
    void SetCustomLayoutSize(const char* printerName, int width, int height);
    void StoreCurrentLayout(const char* printerName, const DEVMODE* devMode);
    void AddCurrentLayout(const char* printerName);
    // Answers the library's last answer (0 = stored).
    int AddCustomLayout(const char* printerName, const TEpsonLayout& layout, bool landscape);

    static std::string GetCustomLayoutName();
    static void SetCustomLayoutName(const std::string& name);
    static std::string GetDefaultCustomLayoutName();
    static std::string NextCustomLayoutName();

    intptr_t GetHandle() const { return Handle; }

private:
    // The library's layout ids and, when asked for, its range records.
    std::vector<uint16_t> ReadLayoutTable(std::vector<TEpsonRange>* ranges);
    int LibraryOrientation();
    const TEpsonEntryPoints& Lib() const { return TEpsonLibrary::Instance().Entries(); }

    intptr_t Handle = 0;
    bool IsOpen = false;
    std::string PrinterName;
    TCXPrinterInfo* Entry = nullptr;
    std::string EntryName;
};
