// Movable memory blocks as the clipboard, drag buffers and picture
// conversions pass them around. A handle owns its bytes until GlobalFree.
#pragma once

#include <cstddef>
#include <cstdint>

struct TGlobalBlock;
using HGLOBAL = TGlobalBlock*;

constexpr unsigned GMEM_FIXED = 0x0000;
constexpr unsigned GMEM_MOVEABLE = 0x0002;
constexpr unsigned GMEM_ZEROINIT = 0x0040;
constexpr unsigned GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// A new block of size bytes (zero-filled always: uninitialised memory never
// reaches a file or the clipboard). Null when size is absurdly large.
HGLOBAL GlobalAlloc(unsigned flags, size_t size);
// Resizes a block, keeping its bytes; new bytes are zero. Answers the same
// handle, or null (and leaves the block alone) on failure.
HGLOBAL GlobalReAlloc(HGLOBAL h, size_t size, unsigned flags);
size_t GlobalSize(HGLOBAL h);
// The block's bytes; valid until the block is resized or freed.
void* GlobalLock(HGLOBAL h);
bool GlobalUnlock(HGLOBAL h);
// Frees the block; answers null as its namesake does on success.
HGLOBAL GlobalFree(HGLOBAL h);
