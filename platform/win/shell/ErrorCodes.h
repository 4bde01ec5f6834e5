// System error codes reported by the shell services (modules, processes,
// file rights) through GetLastError and as results. The codes the registry
// also uses are defined once, with the registry.
#pragma once

#include "platform/win/registry/Registry.h"
#include "platform/win/types/WinTypes.h"

constexpr LONG ERROR_PATH_NOT_FOUND = 3;
constexpr LONG ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr LONG ERROR_BAD_FORMAT = 11;
constexpr LONG ERROR_NOT_SUPPORTED = 50;
constexpr LONG ERROR_MOD_NOT_FOUND = 126;
constexpr LONG ERROR_PROC_NOT_FOUND = 127;
constexpr LONG ERROR_BAD_EXE_FORMAT = 193;
constexpr LONG ERROR_DIRECTORY = 267;
constexpr LONG ERROR_NO_ASSOCIATION = 1155;
constexpr LONG ERROR_PRIVILEGE_NOT_HELD = 1314;
constexpr LONG ERROR_NONE_MAPPED = 1332;
