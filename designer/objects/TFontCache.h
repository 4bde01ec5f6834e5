// The global cache of fonts made for text layout. It starts empty and is
// cleared on request (the Clear Caches command) and at shut-down.
#pragma once

class TFontCache {
public:
    int GetCount() const { return count_; }
    int GetPosition() const { return position_; }
    // Deletes every cached font entry.
    void Clear();

private:
    int count_ = 0;
    int position_ = 0;
};

extern TFontCache FontCache;
