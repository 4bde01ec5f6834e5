/*
 * Keeps one table of key states, indexed by virtual key, and translates between Qt keys, virtual
 * keys and characters. NoteInputEvent takes Qt's key, mouse and wheel events and updates the table
 * through SetDown and FollowModifier; GetKeyState, GetAsyncKeyState and GetKeyboardState read it,
 * so their answers are as old as the last event noted. SetKeyboardState and ForgetHeldKeys change
 * the table without an event. The translating functions work from fixed tables and leave the key
 * states alone.
 */
#include "platform/framework/KeyboardInput.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <array>
#include <cstring>

namespace {

// Several Qt keys may share one virtual key. The reverse look-up takes the first match, so the
// order of the entries matters: Key_Return stands before Key_Enter and is the answer for
// VK_RETURN.
struct TKeyPair {
    int qtKey;
    UINT vk;
};

// Keys whose virtual key does not depend on the keypad.
constexpr TKeyPair PlainKeys[] = {
    {Qt::Key_Backspace, VK_BACK},      {Qt::Key_Tab, VK_TAB},          {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Clear, VK_CLEAR},         {Qt::Key_Return, VK_RETURN},    {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Shift, VK_SHIFT},         {Qt::Key_Control, VK_CONTROL},  {Qt::Key_Alt, VK_MENU},
    {Qt::Key_AltGr, VK_MENU},          {Qt::Key_Pause, VK_PAUSE},      {Qt::Key_CapsLock, VK_CAPITAL},
    {Qt::Key_Escape, VK_ESCAPE},       {Qt::Key_Space, VK_SPACE},      {Qt::Key_PageUp, VK_PRIOR},
    {Qt::Key_PageDown, VK_NEXT},       {Qt::Key_End, VK_END},          {Qt::Key_Home, VK_HOME},
    {Qt::Key_Left, VK_LEFT},           {Qt::Key_Up, VK_UP},            {Qt::Key_Right, VK_RIGHT},
    {Qt::Key_Down, VK_DOWN},           {Qt::Key_Select, VK_SELECT},    {Qt::Key_Printer, VK_PRINT},
    {Qt::Key_Print, VK_SNAPSHOT},      {Qt::Key_Insert, VK_INSERT},    {Qt::Key_Delete, VK_DELETE},
    {Qt::Key_Help, VK_HELP},           {Qt::Key_Meta, VK_LWIN},        {Qt::Key_Super_L, VK_LWIN},
    {Qt::Key_Super_R, VK_RWIN},        {Qt::Key_Menu, VK_APPS},        {Qt::Key_NumLock, VK_NUMLOCK},
    {Qt::Key_ScrollLock, VK_SCROLL},   {Qt::Key_Cancel, VK_CANCEL},
    // Shifted digits of the United States layout.
    {Qt::Key_ParenRight, '0'},         {Qt::Key_Exclam, '1'},          {Qt::Key_At, '2'},
    {Qt::Key_NumberSign, '3'},         {Qt::Key_Dollar, '4'},          {Qt::Key_Percent, '5'},
    {Qt::Key_AsciiCircum, '6'},        {Qt::Key_Ampersand, '7'},       {Qt::Key_ParenLeft, '9'},
    // Punctuation keys, plain and shifted.
    {Qt::Key_Semicolon, VK_OEM_1},     {Qt::Key_Colon, VK_OEM_1},      {Qt::Key_Equal, VK_OEM_PLUS},
    {Qt::Key_Comma, VK_OEM_COMMA},     {Qt::Key_Less, VK_OEM_COMMA},   {Qt::Key_Underscore, VK_OEM_MINUS},
    {Qt::Key_Greater, VK_OEM_PERIOD},  {Qt::Key_Question, VK_OEM_2},   {Qt::Key_QuoteLeft, VK_OEM_3},
    {Qt::Key_AsciiTilde, VK_OEM_3},    {Qt::Key_BracketLeft, VK_OEM_4}, {Qt::Key_BraceLeft, VK_OEM_4},
    {Qt::Key_Backslash, VK_OEM_5},     {Qt::Key_Bar, VK_OEM_5},        {Qt::Key_BracketRight, VK_OEM_6},
    {Qt::Key_BraceRight, VK_OEM_6},    {Qt::Key_Apostrophe, VK_OEM_7}, {Qt::Key_QuoteDbl, VK_OEM_7},
};

// Keys that name another virtual key on the keypad: (key, plain, keypad).
struct TKeypadKey {
    int qtKey;
    UINT plain;
    UINT keypad;
};
constexpr TKeypadKey KeypadKeys[] = {
    {Qt::Key_Asterisk, '8', VK_MULTIPLY},        {Qt::Key_Plus, VK_OEM_PLUS, VK_ADD},
    {Qt::Key_Minus, VK_OEM_MINUS, VK_SUBTRACT},  {Qt::Key_Period, VK_OEM_PERIOD, VK_DECIMAL},
    {Qt::Key_Slash, VK_OEM_2, VK_DIVIDE},
};

// In each byte 0x80 means held and 0x01 is the toggle state. The table starts at zero: no key
// held, every toggle off.
std::array<BYTE, 256>& KeyTable()
{
    static std::array<BYTE, 256> table{};
    return table;
}

// The toggle bit flips only when the key goes from up to down. From 0x00 a press gives 0x81, the
// release 0x01, the next press 0x80 and its release 0x00. Virtual key 0 stands for no key and is
// ignored.
void SetDown(UINT vk, bool down)
{
    if (vk == 0 || vk > 255)
        return;
    BYTE& k = KeyTable()[vk];
    if (down) {
        if (!(k & 0x80))
            k ^= 0x01;
        k |= 0x80;
    } else {
        k &= BYTE(~0x80);
    }
}

bool IsDown(UINT vk)
{
    return vk <= 255 && (KeyTable()[vk] & 0x80) != 0;
}

// The left or right variant of a modifier key, from the scan codes of the
// X keyboard (the right keys have their own codes); left otherwise.
UINT SidedModifier(UINT vk, quint32 scanCode)
{
    switch (vk) {
    case VK_SHIFT:
        return scanCode == 62 ? VK_RSHIFT : VK_LSHIFT;
    case VK_CONTROL:
        return scanCode == 105 ? VK_RCONTROL : VK_LCONTROL;
    case VK_MENU:
        return scanCode == 108 ? VK_RMENU : VK_LMENU;
    default:
        // Zero tells the caller that the key has no sided variant to mark.
        return 0;
    }
}

// The modifier keys follow the modifiers of each event: a key released
// while another window had the input is not missed for long.
void FollowModifier(UINT vk, UINT left, UINT right, bool held)
{
    if (held) {
        if (!IsDown(vk))
            SetDown(vk, true);
        // Qt's modifiers do not tell the side, so the left key is assumed unless one side is
        // already marked as held.
        if (!IsDown(left) && !IsDown(right))
            SetDown(left, true);
    } else {
        // Both sides are cleared with the general key, or a missed release would leave one of them
        // held.
        SetDown(vk, false);
        SetDown(left, false);
        SetDown(right, false);
    }
}

} // namespace

// Letters, digits and function keys are runs of consecutive codes in both sets, so an offset
// converts them. Key_5 gives VK_NUMPAD5 with the keypad modifier and '5' without it. A key found
// in no range or table gives 0.
UINT VirtualKeyFromQtKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return UINT('A' + (qtKey - Qt::Key_A));
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return keypad ? UINT(VK_NUMPAD0 + (qtKey - Qt::Key_0)) : UINT('0' + (qtKey - Qt::Key_0));
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return UINT(VK_F1 + (qtKey - Qt::Key_F1));
    for (const auto& k : KeypadKeys)
        if (k.qtKey == qtKey)
            return keypad ? k.keypad : k.plain;
    for (const auto& k : PlainKeys)
        if (k.qtKey == qtKey)
            return k.vk;
    return 0;
}

// Reports through keypad, which may be null, whether the virtual key belongs to the keypad:
// VK_NUMPAD3 gives Key_3 and true, '3' gives Key_3 and false. An unknown virtual key gives 0.
int QtKeyFromVirtualKey(UINT vk, bool* keypad)
{
    if (keypad)
        *keypad = false;
    if (vk >= 'A' && vk <= 'Z')
        return Qt::Key_A + int(vk - 'A');
    if (vk >= '0' && vk <= '9')
        return Qt::Key_0 + int(vk - '0');
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
        if (keypad)
            *keypad = true;
        return Qt::Key_0 + int(vk - VK_NUMPAD0);
    }
    if (vk >= VK_F1 && vk <= VK_F24)
        return Qt::Key_F1 + int(vk - VK_F1);
    // Only the keypad column is compared here, so VK_DECIMAL gives Key_Period with the flag set.
    for (const auto& k : KeypadKeys) {
        if (k.keypad == vk) {
            if (keypad)
                *keypad = true;
            return k.qtKey;
        }
    }
    // The first Qt key of the plain table that gives vk is its unshifted key.
    for (const auto& k : PlainKeys)
        if (k.vk == vk && k.qtKey != Qt::Key_Backtab)
            return k.qtKey;
    for (const auto& k : KeypadKeys)
        if (k.plain == vk)
            return k.qtKey;
    return 0;
}

// Answers the character code a key press stands for, or 0 when it produces none. The editing keys
// are settled before the text is looked at, so their codes do not depend on what Qt put into the
// event.
char16_t CharacterFromKeyEvent(const QKeyEvent& event)
{
    const int key = event.key();
    const bool ctrl = event.modifiers().testFlag(Qt::ControlModifier);
    const bool alt = event.modifiers().testFlag(Qt::AltModifier);
    switch (key) {
    case Qt::Key_Backspace:
        return ctrl ? 127 : 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return ctrl ? 0 : 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return ctrl ? 10 : 13;
    case Qt::Key_Escape:
        return 27;
    default:
        break;
    }
    // Ctrl with a letter gives its position in the alphabet: Ctrl+A is 1, Ctrl+Z is 26. With Alt
    // held as well this block is skipped, so a character that the layout makes with both keys
    // still comes from the event's text.
    if (ctrl && !alt) {
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            return char16_t(1 + (key - Qt::Key_A));
        if (key == Qt::Key_BracketLeft)
            return 27;
        if (key == Qt::Key_Backslash)
            return 28;
        if (key == Qt::Key_BracketRight)
            return 29;
        return 0;
    }
    const QString text = event.text();
    if (text.isEmpty())
        return 0;
    const char16_t ch = char16_t(text.at(0).unicode());
    // Control characters other than those above do not come from plain keys.
    if (ch < 0x20 || ch == 0x7F)
        return 0;
    return ch;
}

// The low byte is the virtual key and 0x100 means that Shift is needed: 'a' gives 0x41, 'A' gives
// 0x141 and '!' gives 0x131. The answer follows the fixed table below, whatever keyboard layout is
// active; a character it lacks gives -1.
SHORT VkKeyScan(char ch)
{
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 'a' && c <= 'z')
        return SHORT(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z')
        return SHORT(0x100 | c);
    if (c >= '0' && c <= '9')
        return SHORT(c);
    struct TCharKey {
        char ch;
        UINT vk;
        bool shift;
    };
    static constexpr TCharKey table[] = {
        {' ', VK_SPACE, false},      {'!', '1', true},           {'@', '2', true},
        {'#', '3', true},            {'$', '4', true},           {'%', '5', true},
        {'^', '6', true},            {'&', '7', true},           {'*', '8', true},
        {'(', '9', true},            {')', '0', true},           {'-', VK_OEM_MINUS, false},
        {'_', VK_OEM_MINUS, true},   {'=', VK_OEM_PLUS, false},  {'+', VK_OEM_PLUS, true},
        {'[', VK_OEM_4, false},      {'{', VK_OEM_4, true},      {']', VK_OEM_6, false},
        {'}', VK_OEM_6, true},       {'\\', VK_OEM_5, false},    {'|', VK_OEM_5, true},
        {';', VK_OEM_1, false},      {':', VK_OEM_1, true},      {'\'', VK_OEM_7, false},
        {'"', VK_OEM_7, true},       {',', VK_OEM_COMMA, false}, {'<', VK_OEM_COMMA, true},
        {'.', VK_OEM_PERIOD, false}, {'>', VK_OEM_PERIOD, true}, {'/', VK_OEM_2, false},
        {'?', VK_OEM_2, true},       {'`', VK_OEM_3, false},     {'~', VK_OEM_3, true},
        {'\t', VK_TAB, false},       {'\r', VK_RETURN, false},   {'\b', VK_BACK, false},
        {'\x1b', VK_ESCAPE, false},
    };
    for (const auto& k : table)
        if (k.ch == ch)
            return SHORT((k.shift ? 0x100 : 0) | k.vk);
    return -1;
}

// A held key sets the top bit, which makes the SHORT negative, so callers can test for less than
// zero. The low bit carries the toggle: a table byte of 0x81 gives 0x8001.
SHORT GetKeyState(int vk)
{
    if (vk < 0 || vk > 255)
        return 0;
    const BYTE k = KeyTable()[vk];
    return SHORT(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

// Reads the same table as GetKeyState, not the hardware, and leaves the toggle bit out.
SHORT GetAsyncKeyState(int vk)
{
    if (vk < 0 || vk > 255)
        return 0;
    return (KeyTable()[vk] & 0x80) ? SHORT(0x8000) : SHORT(0);
}

// Releases the keys whose state only their own release event would correct. The three main mouse
// buttons and the modifiers are skipped, since later events carry their state and bring them up to
// date. Toggle bits stay as they are.
void ForgetHeldKeys()
{
    auto& table = KeyTable();
    for (int vk = 0; vk < 256; ++vk) {
        if (vk == VK_LBUTTON || vk == VK_RBUTTON || vk == VK_MBUTTON || vk == VK_SHIFT || vk == VK_CONTROL ||
            vk == VK_MENU || vk == VK_LSHIFT || vk == VK_RSHIFT || vk == VK_LCONTROL || vk == VK_RCONTROL ||
            vk == VK_LMENU || vk == VK_RMENU)
            continue;
        table[size_t(vk)] &= BYTE(~0x80);
    }
}

// The caller's buffer must hold 256 bytes, one for each virtual key.
bool GetKeyboardState(BYTE* state)
{
    if (!state)
        return false;
    std::memcpy(state, KeyTable().data(), 256);
    return true;
}

// Replaces held and toggle bits alike; the events noted afterwards go on from this state.
bool SetKeyboardState(const BYTE* state)
{
    if (!state)
        return false;
    std::memcpy(KeyTable().data(), state, 256);
    return true;
}

void NoteInputEvent(const QInputEvent& event)
{
    switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto& key = static_cast<const QKeyEvent&>(event);
        const bool press = event.type() == QEvent::KeyPress;
        if (key.isAutoRepeat() && !press)
            break;  // a held key repeats its press; its release comes once at the end
        // Press and release may come with different Qt keys, as when Shift is let go first:
        // Key_Exclam, then Key_1. Both give '1', so the release clears the bit that the press set.
        const UINT vk = VirtualKeyFromQtKey(key.key(), key.modifiers());
        // An unknown key marks nothing, but its modifiers are still followed below.
        if (vk == 0)
            break;
        // A repeat counts as a press when the key is not marked as held, for instance after
        // ForgetHeldKeys.
        if (!(press && key.isAutoRepeat() && IsDown(vk)))
            SetDown(vk, press);
        if (UINT sided = SidedModifier(vk, key.nativeScanCode()))
            SetDown(sided, press);
        // Following them here could undo the bit just set: a press of Shift may arrive with
        // modifiers that do not yet include Shift.
        if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU)
            return;  // the modifiers of a modifier key's own event lag behind it
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        const auto& mouse = static_cast<const QMouseEvent&>(event);
        // These are the buttons held after the event, so any mouse event, even a plain move, also
        // corrects a press or release that was missed.
        const Qt::MouseButtons b = mouse.buttons();
        SetDown(VK_LBUTTON, b.testFlag(Qt::LeftButton));
        SetDown(VK_RBUTTON, b.testFlag(Qt::RightButton));
        SetDown(VK_MBUTTON, b.testFlag(Qt::MiddleButton));
        SetDown(VK_XBUTTON1, b.testFlag(Qt::BackButton));
        SetDown(VK_XBUTTON2, b.testFlag(Qt::ForwardButton));
        break;
    }
    // A wheel event changes no key of its own but carries modifiers, so it goes on to the code
    // below, unlike the other event types.
    case QEvent::Wheel:
        break;
    default:
        return;
    }
    const Qt::KeyboardModifiers m = event.modifiers();
    FollowModifier(VK_SHIFT, VK_LSHIFT, VK_RSHIFT, m.testFlag(Qt::ShiftModifier));
    FollowModifier(VK_CONTROL, VK_LCONTROL, VK_RCONTROL, m.testFlag(Qt::ControlModifier));
    FollowModifier(VK_MENU, VK_LMENU, VK_RMENU, m.testFlag(Qt::AltModifier));
}
