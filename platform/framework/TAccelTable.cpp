/*
 * Turns key messages into commands through tables that live on the heap, with the table's address
 * as its handle. A process-wide set records each handle from creation to destruction, and the
 * functions that take a handle look it up there before reading the table. TranslateAccelerator
 * searches with FindAcceleratorCommand and sends the command synchronously; TAccelTable ties a
 * table's lifetime to an object.
 */
#include "platform/framework/TAccelTable.h"

#include "platform/framework/KeyboardInput.h"
#include "platform/framework/WindowApi.h"

#include <algorithm>
#include <unordered_set>

struct HACCEL__ {
    std::vector<ACCEL> entries;
};

namespace {

std::unordered_set<HACCEL>& LiveTables()
{
    static std::unordered_set<HACCEL> live;
    return live;
}

// Looks up the pointer value without dereferencing it, so a null or already destroyed handle
// yields null.
const HACCEL__* Checked(HACCEL table)
{
    return table && LiveTables().count(table) ? table : nullptr;
}

bool Held(int vk)
{
    return (GetKeyState(vk) & 0x8000) != 0;
}

} // namespace

HACCEL CreateAcceleratorTable(const ACCEL* entries, int count)
{
    if (!entries || count <= 0)
        return nullptr;
    auto* table = new HACCEL__{std::vector<ACCEL>(entries, entries + count)};
    LiveTables().insert(table);
    return table;
}

BOOL DestroyAcceleratorTable(HACCEL table)
{
    if (!Checked(table))
        return FALSE;
    LiveTables().erase(table);
    delete table;
    return TRUE;
}

int CopyAcceleratorTable(HACCEL table, ACCEL* entries, int count)
{
    const HACCEL__* t = Checked(table);
    if (!t)
        return 0;
    if (!entries)
        return int(t->entries.size());
    // A negative count copies nothing and answers 0.
    const int n = std::min<int>(count, int(t->entries.size()));
    std::copy_n(t->entries.begin(), std::max(0, n), entries);
    return std::max(0, n);
}

int FindAcceleratorCommand(HACCEL table, const MSG& msg)
{
    const HACCEL__* t = Checked(table);
    if (!t)
        return -1;
    const bool shift = Held(VK_SHIFT);
    const bool ctrl = Held(VK_CONTROL);
    const bool alt = Held(VK_MENU);
    if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
        for (const ACCEL& a : t->entries) {
            if (!(a.fVirt & FVIRTKEY) || a.key != WORD(msg.wParam))
                continue;
            // Modifiers must match exactly: an entry with only FCONTROL fails while Ctrl+Shift is
            // held. The first matching entry wins.
            if (((a.fVirt & FSHIFT) != 0) == shift && ((a.fVirt & FCONTROL) != 0) == ctrl &&
                ((a.fVirt & FALT) != 0) == alt)
                return a.cmd;
        }
    } else if (msg.message == WM_CHAR || msg.message == WM_SYSCHAR) {
        // Shift and Ctrl are not compared here, since the typed character already reflects them.
        const bool altChar = msg.message == WM_SYSCHAR || alt;
        for (const ACCEL& a : t->entries) {
            if ((a.fVirt & FVIRTKEY) || a.key != WORD(msg.wParam))
                continue;
            if (((a.fVirt & FALT) != 0) == altChar)
                return a.cmd;
        }
    }
    return -1;
}

int TranslateAccelerator(HWND hwnd, HACCEL table, MSG* msg)
{
    if (!msg || !IsWindow(hwnd))
        return 0;
    const int cmd = FindAcceleratorCommand(table, *msg);
    // Command 0 is a valid match; cmd is a WORD, so it never collides with -1.
    if (cmd < 0)
        return 0;
    SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(WORD(cmd), 1), 0);
    return 1;
}

TAccelTable::TAccelTable(std::initializer_list<ACCEL> entries)
    : TAccelTable(std::vector<ACCEL>(entries.begin(), entries.end()))
{
}

// An empty list leaves Handle null, which the destructor's call tolerates.
TAccelTable::TAccelTable(const std::vector<ACCEL>& entries)
    : Handle(CreateAcceleratorTable(entries.data(), int(entries.size())))
{
}

TAccelTable::~TAccelTable()
{
    DestroyAcceleratorTable(Handle);
}
