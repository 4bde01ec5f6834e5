#include "designer/objects/MarkerBitmaps.h"

void ReleaseMarkerBitmaps()
{
    // Object drawing makes no marker bitmaps yet, so there is nothing to free.
}
