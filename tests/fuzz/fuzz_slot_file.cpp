// Fuzzes what the downloader reads of a printer's memory-card slots: the
// driver's replies to the slot commands (6100 and 6122, texts with or
// without terminators) and the slot files they name, read as INI files for
// the user's card file.
#include "downloader/DriverChannel.h"
#include "drivers/DriverInterface.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    fuzz::TInput input(data, size);
    const uint8_t selector = input.Byte();
    const std::string_view rest = input.Rest();
    TSlots slots;
    if (selector & 1) {
        // A reply: the bytes, padded with zeros to the record's size.
        const size_t length = selector & 2 ? DriverRec::CardDetailsSize : DriverRec::MemoryCardSize;
        std::vector<uint8_t> reply(length, 0);
        for (size_t i = 0; i < rest.size() && i < length; ++i)
            reply[i] = uint8_t(rest[i]);
        if (selector & 2) {
            ParseSlotDetailsReply(reply.data(), slots);
            for (const TSlot& s : slots.Slots)
                if (s.PluginName.size() > 33 || s.PluginInfo.size() > 33)
                    std::abort();
        } else {
            ParseSlotFilesReply(reply.data(), slots);
            for (const TSlot& s : slots.Slots)
                if (s.SlotName.size() > 33 || s.InstalledFile.size() > 256 || s.CardFile.isEmpty() != s.InstalledFile.isEmpty())
                    std::abort();
        }
        return 0;
    }
    // A slot file.
    const QString path = QString::fromStdString(fuzz::ScratchFile("slot.mmf", rest));
    const QString card = CardFileOfSlotFile(path);
    if (card.isEmpty())
        std::abort();
    return 0;
}
