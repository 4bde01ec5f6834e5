// Fuzzes the memory-card file reader of our memory-card plug-in: any text
// gives a card or a reason, never a crash, and a card read and written
// again reads back the same.
#include "drivers/MmfCardFile.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TMmfCard card;
    std::string error;
    if (!ParseMmfCard(text, card, &error)) {
        if (error.empty())
            std::abort();
        return 0;
    }
    if (card.Fonts.size() > size_t(MaxMmfItems) || card.Pictures.size() > size_t(MaxMmfItems))
        std::abort();
    const std::string written = WriteMmfCard(card);
    TMmfCard again;
    if (!ParseMmfCard(written, again) || again.Fonts.size() != card.Fonts.size() ||
        again.Pictures.size() != card.Pictures.size() || WriteMmfCard(again) != written)
        std::abort();
    return 0;
}
