// The main label stream in its binary form (TLabel::Load): a label over the
// slots of a label file, a label or a stock over one plain stream. What was
// read is written again.
//
// Input: a mode byte, then the stream. Mode bit 0: a stock; bit 1: the rest
// is a list of slots, each a slot byte, a 16-bit length and that many
// bytes (as the named streams of a label file).
#include "components/lgood/TIO.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelFile.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzVarSupport.h"

#include <map>
#include <memory>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    fuzz::TInput input(data, size);
    const uint8_t mode = input.Byte();
    const bool stock = (mode & 0x01) != 0;
    const bool slots = (mode & 0x02) != 0;
    auto label = stock ? std::make_unique<TLabel>(LabelKindStock) : fuzz::MakeLabel();
    const std::string_view rest = input.Rest();

    std::map<int, std::unique_ptr<std::istringstream>> streams;
    TIO& io = label->File().GetIO();
    if (slots) {
        size_t at = 0;
        while (at + 3 <= rest.size()) {
            const int slot = uint8_t(rest[at]) % TIO::MaxStreams;
            const size_t length = uint8_t(rest[at + 1]) | (size_t(uint8_t(rest[at + 2])) << 8);
            at += 3;
            const std::string bytes(rest.substr(at, length));
            at += bytes.size();
            streams[slot] = std::make_unique<std::istringstream>(bytes);
            io.AttachInStream(slot, streams[slot].get());
        }
    } else {
        streams[0] = std::make_unique<std::istringstream>(std::string(rest));
        io.AttachSingleInStream(streams[0].get());
    }
    bool read = false;
    try {
        read = label->File().Read();
    } catch (const std::exception&) {
        read = false;
    }
    io.DetachAll();
    if (read) {
        std::ostringstream out;
        label->File().GetIO().AttachSingleOutStream(&out);
        try {
            label->File().Write();
        } catch (const std::exception&) {
        }
        label->File().GetIO().DetachAll();
    }
    return 0;
}
