/*
 * Finds a cached font by comparing its whole key with one slot after another, and writes new fonts
 * at position_, which moves round the ring. The pointers handed out stay owned by the cache and
 * end with their entry.
 */
#include "designer/model/objects/TFontCache.h"

TFontCache FontCache;

TFCInfo::TFCInfo(const std::string& printerName) : PrinterName(printerName)
{
    for (size_t c = 0; c < Widths.size(); ++c)
        Widths[c] = c < 32 ? ABC{0, 0, 0} : ABC{0, UINT(UnknownCharWidth), 0};
}

TFontCache::~TFontCache()
{
    Clear();
}

TFCInfo* TFontCache::Find(const std::string& printerName, const std::string& face, int32_t width, int32_t height,
                          int32_t charset, bool bold, bool italic) const
{
    // Slots fill from 0 upwards before position_ wraps, so the first count_ slots hold everything.
    for (int i = 0; i < count_; ++i) {
        TFCInfo* e = entries_[size_t(i)].get();
        if (e && e->PrinterName == printerName && e->Face == face && e->SizeEquals(width, height) &&
            e->Bold == bold && e->Italic == italic && e->Charset == charset)
            return e;
    }
    return nullptr;
}

TFCInfo* TFontCache::Add(std::unique_ptr<TFCInfo> entry)
{
    if (count_ == Capacity)
        entries_[size_t(position_)].reset();
    else
        ++count_;
    TFCInfo* held = entry.get();
    entries_[size_t(position_)] = std::move(entry);
    // With Capacity 32, slot 31 is followed by slot 0, the oldest entry.
    position_ = (position_ + 1) % Capacity;
    return held;
}

void TFontCache::Clear()
{
    for (int i = 0, p = position_; i < Capacity; ++i) {
        p = (p + Capacity - 1) % Capacity;
        entries_[size_t(p)].reset();
    }
    count_ = 0;
    position_ = 0;
}
