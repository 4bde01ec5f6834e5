// The icons of the program module: the program's own (the main frame and
// its dialogs), a label window's and a stock window's, each large and small.
// They are drawn once and registered as the program's icon resources under
// their numbers, so that a frame given an icon number (SetIconId) shows it;
// the program's icon also becomes the application's window icon.
#pragma once

constexpr int IconProgram = 1001;
constexpr int IconLabel = 1002;
constexpr int IconStock = 1003;
constexpr int IconProgramSmall = 1004;
constexpr int IconLabelSmall = 1005;
constexpr int IconStockSmall = 1006;

// Registers the six icons (again: nothing more).
void RegisterProgramIcons();
