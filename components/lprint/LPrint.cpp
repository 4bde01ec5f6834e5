#include "components/lprint/LPrint.h"

namespace {

struct LibraryState {
    bool started = false;
    void* resourceModule = nullptr;
};

LibraryState& State()
{
    static LibraryState state;
    return state;
}

} // namespace

int InitLPrinter(void* resourceModule)
{
    State().started = true;
    State().resourceModule = resourceModule;
    return 0;
}

bool IsLPrinterStarted() { return State().started; }

void* GetLPrinterResourceModule() { return State().resourceModule; }
