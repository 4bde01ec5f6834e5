#include "designer/document/LabelFileLibrary.h"

#include "components/lopen/LOpen.h"
#include "designer/shell/LanguageModule.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/folders/Folders.h"

void InitLabelFileLibrary()
{
    std::u16string folder = Utf8ToWide(ProgramFolder());
    lopen::Init(lopen::kInterfaceLevel, CurrentLanguageId, folder.c_str());
}

void ReleaseLabelFileLibrary()
{
    lopen::LOpenRelease();
}
