// Helpers shared by the tests of the date, time, number and money pictures.
#pragma once

#include "designer/model/devices/SamplePrint.h"
#include "designer/model/services/TDeskTop.h"
#include "platform/win/locale/Locale.h"
#include "platform/win/registry/Registry.h"

#include <gtest/gtest.h>

#include <string>

namespace picturetest {

// Sets one of the user's regional settings (the test's own registry).
inline void SetIntl(const char* name, const std::string& value)
{
    TRegistryKey key(HKEY_CURRENT_USER, INTL_REGISTRY_KEY, KEY_READ | KEY_WRITE, true);
    ASSERT_EQ(key.SetString(name, value), ERROR_SUCCESS);
}

// Sets "Variable View Mode" and the sample print switch for one test and
// puts them back afterwards.
class TSampleSwitches {
public:
    TSampleSwitches(int32_t viewMode, bool samplePrint)
        : mode_(DeskTop.VariableViewMode), print_(SamplePrintActive)
    {
        DeskTop.VariableViewMode = viewMode;
        SamplePrintActive = samplePrint;
    }
    ~TSampleSwitches()
    {
        DeskTop.VariableViewMode = mode_;
        SamplePrintActive = print_;
    }
    TSampleSwitches(const TSampleSwitches&) = delete;
    TSampleSwitches& operator=(const TSampleSwitches&) = delete;

private:
    int32_t mode_;
    bool print_;
};

} // namespace picturetest
