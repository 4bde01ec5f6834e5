// Bitmaps of label objects and variables, and the reading of picture files.
#pragma once

#include "platform/win/types/GlobalMemory.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A device-independent bitmap: a packed DIB (header, colour table, bits) in
// a movable memory block that the bitmap owns.
class TDib {
public:
    // Takes a block holding a packed DIB; with autoDelete the bitmap frees it.
    TDib(HGLOBAL block, bool autoDelete);
    // A copy owns a copy of the block.
    TDib(const TDib& other);
    TDib& operator=(const TDib&) = delete;
    ~TDib();

    HGLOBAL GetHandle() const { return Block; }
    // Size of the packed DIB in bytes.
    size_t Size() const;
    // The packed DIB's bytes.
    std::vector<uint8_t> Bytes() const;

private:
    HGLOBAL Block = nullptr;
    bool AutoDelete = true;
};

// A new bitmap holding the picture of the file, or null when the file cannot
// be read (through the picture library).
TDib* ReadPictureFile(const std::string& path);
