// The script of the test memory-card plug-in (TestCardPlugin.cpp): what it
// answers and the record of every call made to it. The test plug-in is a
// shared library loaded like every plug-in; the tests reach its one script
// through the exported function TestCardPluginScriptName.
#pragma once

#include "drivers/CardPluginApi.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct TTestItemData {
    int32_t Kind = CardItemFont;     // also any other value, for unknown kinds
    std::u16string Name;             // fonts: GetName; pictures: GetFileName
    std::u16string FontName = u"DejaVu Sans";
    std::u16string FontStyle;
    std::u16string FontFile;
    int32_t FontSize = 10;
    bool Selected = true;
    bool Downloaded = false;
    bool Marked = false;
    int32_t Estimated = 1000;
    int32_t DataSize = 0;
    int32_t Id = 0;
    int32_t Width = 10;
    int32_t Height = 20;
    bool DownloadOk = true;
    bool RemoveOk = true;
    bool TestPrintOk = true;
    bool DeleteOk = true;
    // BuildDownloadStream: with result 0 the bytes written to the file; any
    // other result is answered with the error fields.
    std::string Stream;
    int32_t BuildResult = 0;
    int32_t ErrorId = 0;
    std::u16string ErrorMessage;
    std::u16string DetailedErrorMessage;
};

struct TTestPluginScript {
    // Every call, as "Operation(arguments)".
    std::vector<std::string> Calls;
    // Operations (by name) that answer a failing status.
    std::set<std::string> Failing;
    // The factory throws / refuses every class.
    bool FactoryThrows = false;
    bool FactoryRefuses = false;

    bool SupportsFonts = true, SupportsPictures = true;
    bool FontRemoveSupported = true, PictureRemoveSupported = true;
    bool StatusPrintSupported = true, FormatSupported = true, FirmwareSupported = false;
    bool CardSizeSupported = true;
    int32_t MaxFonts = 10, MaxPictures = 10;
    int32_t MemoryUsed = 0;
    bool FormatOk = true, StatusPrintOk = true, AssignOk = true;
    std::u16string InstalledFile;     // answered by AssignCardFile
    std::u16string Version = u"1.0";

    // The slot as handed over and loaded.
    bool CapacityTracked = false;
    int32_t CardSize = 0;
    std::u16string Description;
    int32_t SlotIndex = -1;

    // GetCount answers this instead of the real count when set.
    bool CountOverridden = false;
    int32_t CountOverride = 0;
    // The items of the loaded card (the live collection).
    std::vector<std::shared_ptr<TTestItemData>> Items;
    // What the next AddFont/AddPicture/EditFont/EditPicture give (empty:
    // nothing added / the item unchanged).
    std::deque<TTestItemData> ToAdd;
    std::deque<TTestItemData> EditTo;

    void Reset() { *this = TTestPluginScript(); }
    // The calls whose text starts with prefix.
    std::vector<std::string> CallsOf(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& c : Calls)
            if (c.rfind(prefix, 0) == 0)
                found.push_back(c);
        return found;
    }
};

constexpr const char* TestCardPluginScriptName = "KavexTestCardPluginScript";
using TestCardPluginScriptFunction = TTestPluginScript* (*)();
