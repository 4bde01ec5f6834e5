#include "platform/win/gdi/FontConfiguration.h"

#include <fontconfig/fontconfig.h>

void ReleaseFontConfiguration()
{
    // An empty configuration (no font folders, no rules) costs nothing to
    // make current; making it current frees the one it replaces.
    FcConfig* empty = FcConfigCreate();
    if (!empty)
        return;
    FcConfigSetCurrent(empty);
    // The current configuration holds its own reference.
    FcConfigDestroy(empty);
}
