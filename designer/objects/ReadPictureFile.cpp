/*
 * Holds picture data in global memory blocks: ReadPictureFile hands the library's block to a new
 * TDib that frees it, and the caller deletes that TDib.
 */
#include "designer/objects/ReadPictureFile.h"

#include "components/ldibl/LDibl.h"

#include <cstring>

TDib::TDib(HGLOBAL block, bool autoDelete) : Block(block), AutoDelete(autoDelete)
{
}

TDib::TDib(const TDib& other)
{
    size_t size = other.Size();
    Block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (Block && size > 0) {
        // A movable block has a usable address only while locked, so both stay locked during the
        // copy.
        void* to = GlobalLock(Block);
        const void* from = GlobalLock(other.Block);
        std::memcpy(to, from, size);
        GlobalUnlock(other.Block);
        GlobalUnlock(Block);
    }
    // The copy frees its own block even when the source was made without autoDelete.
    AutoDelete = true;
}

TDib::~TDib()
{
    if (AutoDelete && Block)
        GlobalFree(Block);
}

size_t TDib::Size() const
{
    return Block ? GlobalSize(Block) : 0;
}

std::vector<uint8_t> TDib::Bytes() const
{
    std::vector<uint8_t> bytes(Size());
    if (!bytes.empty()) {
        std::memcpy(bytes.data(), GlobalLock(Block), bytes.size());
        GlobalUnlock(Block);
    }
    return bytes;
}

TDib* ReadPictureFile(const std::string& path)
{
    HGLOBAL dib = nullptr;
    if (ldibl4Read(path.c_str(), &dib) != LDIBL_OK || !dib)
        return nullptr;
    return new TDib(dib, true);
}
