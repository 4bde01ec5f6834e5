// Start-up of the general library: remembers the help file and modules that
// its dialogs use.
#include "components/lgood/LGood.h"

#include <string>

namespace {
std::string gHelpFile;
}

void InitGoodiesLibrary(const char* helpFile, void* /*appModule*/, void* /*resourceModule*/)
{
    gHelpFile = helpFile ? helpFile : "";
}

const char* GoodiesHelpFile()
{
    return gHelpFile.c_str();
}
