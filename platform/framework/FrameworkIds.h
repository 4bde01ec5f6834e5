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

// Edit commands, and the commands of an OLE container's Edit menu.
constexpr UINT CM_EDITPASTESPECIAL = 24311;
constexpr UINT CM_EDITPASTELINK = 24312;
constexpr UINT CM_EDITINSERTOBJECT = 24313;
constexpr UINT CM_EDITLINKS = 24314;
constexpr UINT CM_EDITUNDO = 24321;
constexpr UINT CM_EDITCUT = 24322;
constexpr UINT CM_EDITCOPY = 24323;
constexpr UINT CM_EDITPASTE = 24324;
constexpr UINT CM_EDITDELETE = 24325;
constexpr UINT CM_EDITREDO = 24329;

// The message gadget of message bars and status bars.
constexpr int IDG_MESSAGE = 0x7FFE;
// The mode indicators of status bars.
constexpr int IDG_STATUS_EXT = 0x7FF0;
constexpr int IDG_STATUS_CAPS = 0x7FF1;
constexpr int IDG_STATUS_NUM = 0x7FF2;
constexpr int IDG_STATUS_SCRL = 0x7FF3;
constexpr int IDG_STATUS_OVR = 0x7FF4;
constexpr int IDG_STATUS_REC = 0x7FF5;
