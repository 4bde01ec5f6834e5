// The tool-bar library: docked tool bars, menu bar, recent files, window
// menu, font and size boxes, colour and font pickers. So far it offers its
// start, product id and close; the bars themselves come with the frame.
#pragma once

// Starts the library: interface level, language identifier of the user
// interface, help file, bar height in pixels, the registry key of the
// caller's settings and its product name. Answers 0 when started.
int LBarsInit(int level, int languageId, const char* helpFile, int barHeight, const char* registryKey,
              const char* productName);
int LBarsSetProductID(int productId);
int LBarsCloseBars();

// What the library was started with (for the caller's checks and tests).
struct TLBarsState {
    bool started = false;
    int level = 0;
    int languageId = 0;
    int barHeight = 0;
    int productId = 0;
    const char* helpFile = "";
    const char* registryKey = "";
    const char* productName = "";
};
const TLBarsState& LBarsState();
