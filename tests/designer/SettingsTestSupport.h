// Test helpers for the designer's registry settings: storing values under
// either root before a reader runs, and reading back what a writer stored.
#pragma once

#include "designer/model/services/TRegProfile.h"
#include "platform/win/registry/Registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace settingstest {

inline std::string SectionPath(const std::string& section)
{
    return std::string(DesignerRegistryRoot) + "\\" + section;
}

// A value to store: nothing, a DWORD, a text or raw bytes.
struct Stored {
    enum Kind { None, Dword, Text, Binary } kind = None;
    DWORD dword = 0;
    std::string text;
};
inline Stored D(DWORD v)
{
    return {Stored::Dword, v, {}};
}
inline Stored T(std::string s)
{
    return {Stored::Text, 0, std::move(s)};
}
inline Stored B(std::string bytes)
{
    return {Stored::Binary, 0, std::move(bytes)};
}

inline void Put(HKEY hive, const std::string& section, const char* name, const Stored& v)
{
    if (v.kind == Stored::None)
        return;
    TRegistryKey key(hive, SectionPath(section).c_str(), KEY_READ | KEY_WRITE, true);
    ASSERT_TRUE(key.IsOpen()) << RegLastErrorText();
    if (v.kind == Stored::Dword)
        ASSERT_EQ(key.SetDword(name, v.dword), ERROR_SUCCESS);
    else if (v.kind == Stored::Text)
        ASSERT_EQ(key.SetString(name, v.text), ERROR_SUCCESS);
    else
        ASSERT_EQ(key.SetBinary(name, v.text.data(), v.text.size()), ERROR_SUCCESS);
}

// "<type>:<value>" of a stored value ("sz:TRUE", "dword:5"), "missing" when
// there is none.
inline std::string Get(HKEY hive, const std::string& section, const char* name)
{
    TRegistryKey key(hive, SectionPath(section).c_str());
    if (!key.IsOpen())
        return "missing";
    DWORD value = 0;
    std::string text;
    if (key.GetDword(name, value))
        return "dword:" + std::to_string(value);
    if (key.GetString(name, text))
        return "sz:" + text;
    return key.HasValue(name) ? "other" : "missing";
}

inline std::vector<std::string> ValueNames(HKEY hive, const std::string& section)
{
    TRegistryKey key(hive, SectionPath(section).c_str());
    return key.IsOpen() ? key.EnumValues() : std::vector<std::string>{};
}

} // namespace settingstest
