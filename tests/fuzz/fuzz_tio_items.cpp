// The items of the label stream one by one (the contents record among
// them): numbers, texts, contents, colours and blocks, read in an order the
// input chooses, over one memory block as the clipboard and undo read it.
#include "components/lgood/TIO.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    fuzz::TInput input(data, size);
    const uint8_t count = input.Byte() % 16;
    uint8_t order[16];
    for (int i = 0; i < count; ++i)
        order[i] = input.Byte();
    HGLOBAL block = GlobalAlloc(GHND, input.size());
    if (input.size())
        std::memcpy(GlobalLock(block), input.data(), input.size());
    GlobalUnlock(block);
    TIO io;
    io.AttachBuffer2(block);
    io.Open();
    try {
        for (int i = 0; i < count; ++i) {
            switch (order[i] % 12) {
            case 0: io.ReadInt(); break;
            case 1: io.ReadByte(); break;
            case 2: io.ReadDouble(); break;
            case 3: io.ReadBool(); break;
            case 4: {
                char buffer[13];
                io.ReadCString(buffer, sizeof buffer);
                break;
            }
            case 5: io.ReadString(); break;
            case 6: io.ReadContents(); break;
            case 7: io.ReadColor(); break;
            case 8: io.ReadBlockBytes(); break;
            case 9: {
                HGLOBAL mem = io.ReadMemBlock();
                if (mem)
                    GlobalFree(mem);
                break;
            }
            case 10: io.ReadInt64(); break;
            default: {
                uint8_t fixed[8];
                io.ReadBlock(fixed, sizeof fixed);
                break;
            }
            }
        }
    } catch (const TXIO&) {
    }
    io.DetachAll();
    GlobalFree(block);
    return 0;
}
