#include "platform/win/gdi/FontConfiguration.h"

#include "platform/util/BackgroundWork.h"

#include <QFontDatabase>

#include <fontconfig/fontconfig.h>

void FindSystemFonts()
{
    // Qt's font database fills itself, under its own lock, the first time
    // it is asked.
    (void)QFontDatabase::families();
}

void ReleaseFontConfiguration()
{
    WaitForBackgroundWork();
    // An empty configuration (no font folders, no rules) costs nothing to
    // make current; making it current frees the one it replaces.
    FcConfig* empty = FcConfigCreate();
    if (!empty)
        return;
    FcConfigSetCurrent(empty);
    // The current configuration holds its own reference.
    FcConfigDestroy(empty);
}
