// The stock manager's texts: a stock definition text read for every key the
// label setup, its preview, its summary and the label reader take (the U
// keys as lengths of the text's unit), then put into a label as the label
// setup's preview does and painted into the preview's offscreen bitmap, and
// applied to the setup as its stock page does, whose values are written into
// the label and painted again (first byte even); or the category and stock
// lists (first byte odd).
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TStockDefinitionText.h"
#include "designer/ui/wizards/TBaseLabelDlg.h"
#include "tests/fuzz/FuzzSupport.h"

#include <memory>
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

// The keys that name files or printers of this machine are left out of the
// text applied to the setup: the flags that make the setup read them are
// cleared, so an input never opens a device or a folder of the machine.
std::string WithoutOutsideFiles(const std::string& text)
{
    const TStockDefinitionText d(text);
    const int flags = d.Flags(0) & ~(StockFlagPrinter | StockFlagPrinterSettings | StockFlagBackground);
    // The first line of a key counts.
    return "StockFlags=" + std::to_string(flags) + "\r\n" + text;
}

// A setup without windows on the default printer, as the wizard host makes
// it: a custom paper of the list selected, the printer's paper extents.
struct TSetup {
    TLabel label{0};
    TBaseLabelDlgXfer transfer;
    TBaseLabelDlg dlg{nullptr, &transfer, TBaseLabelDlg::WizardHost};

    TSetup()
    {
        dlg.Label = &label;
        dlg.UnitType = TUnit::Millimetres;
        dlg.ResolutionX = dlg.ResolutionY = 300;
        dlg.Papers = {TSetupPaper{DMPAPER_USER, 1000, 500, "custom"}};
        dlg.PaperSelection = 0;
        dlg.PreviewLabel = std::make_unique<TLabel>(0);
        dlg.PreviewWidth = 160;
        dlg.PreviewHeight = 120;
        label.Settings.ResolutionX = label.Settings.ResolutionY = 300;
    }
};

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

    TSetup setup;
    // The stock shown in the preview as the stock combo selects it.
    setup.dlg.DrawPreview(true, text);
    // The stock applied on leaving the stock page; what the setup then holds
    // goes into the label and is painted as the preview of the setup.
    if (setup.dlg.ApplyStockDefinition(WithoutOutsideFiles(text))) {
        setup.dlg.WriteToLabel(&setup.label);
        setup.dlg.DrawPreview(false, std::string());
    }
    return 0;
}
