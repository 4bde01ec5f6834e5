// The open dialog's preview loader: the head of a label's main stream and
// the record of the stream "LUMO Preview" (a byte count and a packed DIB),
// as raw stream bytes and as records whose count and block disagree; and
// the head of a stock file, whose preview record sits between the version
// and the texts, and the end of a stock file, which holds the texts whole
// (before the records' texts, when it has them).
#include "components/lgood/TIO.h"
#include "designer/model/document/TLumoLoader.h"
#include "designer/model/services/LabelTexts.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    const std::vector<uint8_t> bytes(data + 1, data + size);
    TLumoLoader loader;
    switch (mode % 4) {
    case 0:
        loader.ReadHead(bytes);
        break;
    case 1:
        loader.ReadPreview(bytes);
        break;
    case 3: {
        TStockLoader stock;
        stock.ReadStockHead(bytes);
        // The texts stand before the records' texts when the file has them.
        std::istringstream file(std::string(bytes.begin(), bytes.end()));
        const int64_t end = TRecordTexts::StartIn(file, int64_t(bytes.size()));
        stock.ReadStockTail(std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(end)));
        break;
    }
    default: {
        // A well-formed record around the bytes, its count taken from the
        // first four of them: the DIB's own checks are reached.
        if (bytes.size() < 4)
            break;
        const uint32_t count = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                               uint32_t(bytes[3]) << 24;
        std::ostringstream out;
        TIO io;
        io.AttachSingleOutStream(&out);
        io.Open();
        io.WriteULong(nullptr, (count & 1) ? uint32_t(bytes.size() - 4) : count);
        io.WriteBlock(nullptr, bytes.data() + 4, bytes.size() - 4);
        io.Close();
        const std::string record = out.str();
        loader.ReadPreview(std::vector<uint8_t>(record.begin(), record.end()));
        break;
    }
    }
    return 0;
}
