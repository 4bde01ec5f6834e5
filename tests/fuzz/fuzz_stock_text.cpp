// The stock manager's texts: a stock definition text read for every key the
// label setup, its preview, its summary and the label reader take (the U
// keys as lengths of the text's unit), and the
// category and stock lists (the first byte chooses which).
#include "designer/document/TStockDefinitionText.h"
#include "tests/fuzz/FuzzSupport.h"

#include <string>

namespace {

const char* const IntKeys[] = {"StockFlags", "HasPrnSettings", "PaperFormat", "PaperSizeX", "PaperSizeY",
                               "Orientation", "UnitType", "Sheets", "LabelSizeX", "LabelSizeY", "LabelOffsetX",
                               "LabelOffsetY", "WEBX", "WEBY", "GapX", "GapY", "HasBgPic", "ShouldEmbedd",
                               "ShouldPrintBgPic", "BgPicClipping", "BgPicMode", "BgPicRotation", "PrintPages",
                               "DefaultQuantity", "LabelProcessingOrder"};
const char* const DecimalKeys[] = {"UPaperSizeX", "UPaperSizeY", "ULabelSizeX", "ULabelSizeY", "ULabelOffsetX",
                                   "ULabelOffsetY", "ULabelOffsetR", "ULabelOffsetB", "UGapX", "UGapY",
                                   "URadiusX", "URadiusY"};
const char* const TextKeys[] = {"PrnDevice", "PrnDriver", "PrnOutput", "DevMode", "BgPic", "BgPicPath",
                                "Description", "Author"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    if (size < 1)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) {
        for (const std::string& name : ReadStockNameList(text))
            StockNameListEntry(name);
        return 0;
    }
    const TStockDefinitionText d(text);
    for (const char* key : IntKeys)
        d.Int(key, 0);
    for (const char* key : DecimalKeys)
        d.Unit(key, d.UnitType(3), 300).GetIntValue();
    for (const char* key : TextKeys)
        d.Text(key, "");
    return 0;
}
