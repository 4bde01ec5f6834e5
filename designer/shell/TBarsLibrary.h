// The guard in front of every call of the tool-bar library: calls go through
// only while the library is started, and otherwise read as 0. In automation
// and silent runs the library is never started.
#pragma once

class TBarsLibrary {
public:
    bool IsLoaded() const { return loaded_; }

    // Starts the library (loaded when it answers 0) and answers its result.
    int Init(int level, int languageId, const char* helpFile, int barHeight, const char* registryKey,
             const char* productName);
    int SetProductID(int productId);
    // Clears loaded first, then closes the library.
    int CloseBars();

    int GetLastToolboxId() const { return lastToolboxId_; }

private:
    bool loaded_ = false;
    int lastToolboxId_ = 0;
};

// The one guard of the program.
extern TBarsLibrary BarsLibrary;
