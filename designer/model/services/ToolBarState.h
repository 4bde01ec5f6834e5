// What the label model tells the program's tool bars and the one thing it
// reads of them: the bars are started at start-up, show the colour of the
// selection and the label's printer, and the text bar's chosen font may be a
// printer font, which a new text keeps (its charset is then not set from the
// keyboard layout).
//
// The bars are windows: the windows library sets these calls when the
// program starts (InstallToolBarState, with the label's other window calls).
// A call left unset does nothing and reads "no", as in a run without windows.
#pragma once

#include "platform/win/types/WinTypes.h"

#include <cstdint>
#include <functional>
#include <string>

namespace ToolBarState {

// Starts the tool bars (ConstructGlobals, outside silent and OLE-started runs).
inline std::function<void()> Start;
// The colour of the selection; mixed when its objects differ.
inline std::function<void(COLORREF color, bool mixed)> ShowSelectedColor;
// The printer the label is bound to, with the printer language its driver reports.
inline std::function<void(const std::string& deviceName, uint16_t printerLanguage)> ShowPrinter;
// Whether the font chosen in the text bar is a printer font.
inline std::function<bool()> ChosenFontIsPrinterFont;

inline void StartBars()
{
    if (Start)
        Start();
}

inline void SelectedColorChanged(COLORREF color, bool mixed)
{
    if (ShowSelectedColor)
        ShowSelectedColor(color, mixed);
}

inline void PrinterChanged(const std::string& deviceName, uint16_t printerLanguage)
{
    if (ShowPrinter)
        ShowPrinter(deviceName, printerLanguage);
}

inline bool TextBarFontIsPrinterFont()
{
    return ChosenFontIsPrinterFont && ChosenFontIsPrinterFont();
}

} // namespace ToolBarState
