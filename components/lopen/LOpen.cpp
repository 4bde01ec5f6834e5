#include "components/lopen/LOpen.h"

namespace lopen {

namespace {

struct LibraryState {
    bool started = false;
    int level = 0;
    int languageId = 0;
    std::u16string helpPath;
};

LibraryState& State()
{
    static LibraryState state;
    return state;
}

} // namespace

int Init(int level, int languageId, const char16_t* helpPath)
{
    if (level < 1 || level > kInterfaceLevel)
        return -1;
    LibraryState& s = State();
    s.started = true;
    s.level = level;
    s.languageId = languageId;
    s.helpPath = helpPath ? helpPath : u"";
    return 0;
}

void LOpenRelease() { State() = LibraryState{}; }

bool IsStarted() { return State().started; }
int GetInterfaceLevel() { return State().level; }
int GetLanguageId() { return State().languageId; }
const std::u16string& GetHelpPath() { return State().helpPath; }

} // namespace lopen
