// The component category under which the memory-card plug-ins register.
// The downloader itself does not enumerate it; the plug-ins name it.
#pragma once

#include <cstdint>

struct TCategoryId {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};

// {1D93F0A3-DD14-4C59-9344-6D885BF0CA69}
constexpr TCategoryId CATID_TarnwickPlugins = {
    0x1D93F0A3, 0xDD14, 0x4C59, {0x93, 0x44, 0x6D, 0x88, 0x5B, 0xF0, 0xCA, 0x69}};
constexpr const char* CATID_TarnwickPluginsText = "{1D93F0A3-DD14-4C59-9344-6D885BF0CA69}";
constexpr uint32_t CATID_TarnwickPluginsLocale = 2048;
// A wide text of at most 127 characters.
constexpr const char16_t* CATID_TarnwickPluginsDescription = u"Tarnwick plug-ins";
