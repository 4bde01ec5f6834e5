#include "platform/win/types/GlobalMemory.h"

#include <new>
#include <vector>

struct TGlobalBlock {
    std::vector<unsigned char> bytes;
    int locks = 0;
};

namespace {
// Larger requests are refused rather than attempted: a length read from a
// damaged file must not take the process down.
constexpr size_t kMaxBlock = size_t(1) << 31;
}

HGLOBAL GlobalAlloc(unsigned, size_t size)
{
    if (size > kMaxBlock)
        return nullptr;
    try {
        auto* b = new TGlobalBlock;
        b->bytes.assign(size, 0);
        return b;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

HGLOBAL GlobalReAlloc(HGLOBAL h, size_t size, unsigned)
{
    if (!h || size > kMaxBlock)
        return nullptr;
    try {
        h->bytes.resize(size, 0);
        return h;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

size_t GlobalSize(HGLOBAL h)
{
    return h ? h->bytes.size() : 0;
}

void* GlobalLock(HGLOBAL h)
{
    if (!h)
        return nullptr;
    ++h->locks;
    // A zero-length block still answers a valid (non-null) address.
    if (h->bytes.empty())
        h->bytes.reserve(1);
    return h->bytes.data();
}

bool GlobalUnlock(HGLOBAL h)
{
    if (!h || h->locks == 0)
        return false;
    return --h->locks > 0;
}

HGLOBAL GlobalFree(HGLOBAL h)
{
    delete h;
    return nullptr;
}
