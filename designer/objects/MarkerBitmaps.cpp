#include "designer/objects/MarkerBitmaps.h"

void ReleaseMarkerBitmaps()
{
    // No marker bitmap is made by the objects drawn today: nothing to free.
}
