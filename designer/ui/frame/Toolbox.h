// The tool box of the main frame, as the views and the application press
// its tools: each routine presses one tool in the tool-bar library.
#pragma once

#include "platform/win/types/WinTypes.h"

void CheckToolboxSelect();
void CheckToolboxBarcode();
void CheckToolboxGraphics();
void CheckToolboxText();
void CheckToolboxInverse();
void CheckToolboxLine();
void CheckToolboxRectangle();
void CheckToolboxParagraph();
void CheckToolboxRichText();
void CheckToolboxEllipse();
void CheckToolboxCurvedText();
void CheckToolboxFreeLine();
// The tool-box button of a kind with variants shows the variant a tool
// command chose (and starts it when clicked again).
void ShowToolboxVariant(UINT command);
