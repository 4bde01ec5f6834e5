// Keys as the framework's messages name them: Qt key codes turned into
// virtual keys, the characters a key press types, and the key-state table
// behind GetKeyState.
//
// The key of a character follows the United States layout (VkKeyScan('<')
// is the comma key with Shift), so that the virtual keys of key messages
// and the answers of VkKeyScan always agree with each other.
#pragma once

#include "platform/win/types/WinMessages.h"

#include <Qt>

class QKeyEvent;
class QInputEvent;

// The virtual key of a Qt key; keypad keys (the keypad modifier set) give
// the VK_NUMPAD... and VK_ADD... keys. 0 when the key has none.
UINT VirtualKeyFromQtKey(int qtKey, Qt::KeyboardModifiers modifiers);
// The Qt key of a virtual key (with Qt::KeypadModifier in *keypad for the
// keypad keys); 0 when there is none.
int QtKeyFromVirtualKey(UINT vk, bool* keypad = nullptr);

// The character a key event types, as the WM_CHAR message carries it
// (UTF-16): control characters for Ctrl with a letter (Ctrl+A is 1) or with
// [ \ ] (27, 28, 29), 8 for Backspace, 9 for Tab, 13 for Return, 27 for
// Esc, otherwise the event's text. 0 when the key types nothing.
char16_t CharacterFromKeyEvent(const QKeyEvent& event);

// The virtual key (low byte) and shift state (high byte: 1 Shift, 2 Ctrl,
// 4 Alt) that type ch; -1 when no key types it.
SHORT VkKeyScan(char ch);
inline SHORT VkKeyScanA(char ch) { return VkKeyScan(ch); }

// Key state: bit 0x8000 when the key is down, bit 1 toggled (for the lock
// keys and every key pressed an odd number of times). The table follows
// every key and mouse event the application receives; the mouse buttons
// and the Shift, Ctrl and Alt keys are read from the event that came last.
SHORT GetKeyState(int vk);
SHORT GetAsyncKeyState(int vk);
// The whole table: 256 bytes, bit 0x80 down, bit 1 toggled.
bool GetKeyboardState(BYTE* state);
bool SetKeyboardState(const BYTE* state);

// Marks every key up but the mouse buttons and the Shift, Ctrl and Alt keys
// (which each event carries anew). Called when a window of the program is
// activated: a key released while another window had the keyboard (a
// message box opened by the key's own press) sends its release nowhere the
// program sees, and would otherwise stay down for good.
void ForgetHeldKeys();

// Updates the table from an input event (called by the framework for every
// key and mouse event).
void NoteInputEvent(const QInputEvent& event);
