// Identifiers of the framework's own commands and gadgets.
#pragma once

#include "platform/win/types/WinTypes.h"

// Application and window commands.
constexpr UINT CM_EXIT = 24310;
constexpr UINT CM_CASCADECHILDREN = 24361;
constexpr UINT CM_TILECHILDREN = 24362;
constexpr UINT CM_TILECHILDRENHORIZ = 24363;
constexpr UINT CM_ARRANGEICONS = 24364;
constexpr UINT CM_CLOSECHILDREN = 24365;
constexpr UINT CM_CREATECHILD = 24366;

// The message gadget of message bars and status bars.
constexpr int IDG_MESSAGE = 0x7FFE;
// The mode indicators of status bars.
constexpr int IDG_STATUS_EXT = 0x7FF0;
constexpr int IDG_STATUS_CAPS = 0x7FF1;
constexpr int IDG_STATUS_NUM = 0x7FF2;
constexpr int IDG_STATUS_SCRL = 0x7FF3;
constexpr int IDG_STATUS_OVR = 0x7FF4;
constexpr int IDG_STATUS_REC = 0x7FF5;
