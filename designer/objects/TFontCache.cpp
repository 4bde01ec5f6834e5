/*
 * Defines the one shared font cache and zeroes its counters.
 */
#include "designer/objects/TFontCache.h"

TFontCache FontCache;

void TFontCache::Clear()
{
    count_ = 0;
    position_ = 0;
}
