// Accelerator tables: entries that turn a key into a command. A
// virtual-key entry (FVIRTKEY) names a key with the modifiers that must be
// held (FSHIFT, FCONTROL, FALT; the others must be up) and matches the
// key-down message of that key; a character entry names a character as
// typed (Ctrl+T is 20) and matches the character message, with FALT telling
// whether Alt is held. A match sends WM_COMMAND with the command and
// notification code 1 to the window, instead of the key message.
#pragma once

#include "platform/win/types/WinMessages.h"

#include <initializer_list>
#include <vector>

struct ACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
};

struct HACCEL__;
using HACCEL = HACCEL__*;

HACCEL CreateAcceleratorTable(const ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
// Copies at most count entries; with a null buffer answers the number of
// entries.
int CopyAcceleratorTable(HACCEL table, ACCEL* entries, int count);
// The command that msg (a key-down or character message) matches in
// table, or -1. The modifier keys are read from the key state.
int FindAcceleratorCommand(HACCEL table, const MSG& msg);
// Sends WM_COMMAND to hwnd when msg matches an entry; nonzero then.
int TranslateAccelerator(HWND hwnd, HACCEL table, MSG* msg);

// An accelerator table that owns its handle.
class TAccelTable {
public:
    TAccelTable() = default;
    TAccelTable(std::initializer_list<ACCEL> entries);
    explicit TAccelTable(const std::vector<ACCEL>& entries);
    ~TAccelTable();
    TAccelTable(const TAccelTable&) = delete;
    TAccelTable& operator=(const TAccelTable&) = delete;

    HACCEL GetHandle() const { return Handle; }
    operator HACCEL() const { return Handle; }

private:
    HACCEL Handle = nullptr;
};
