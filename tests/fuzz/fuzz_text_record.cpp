// The text object record in the label stream (TIO over one stream), in the
// full form (the label's reader has taken the type code first; from a file
// or from the clipboard) and in the defaults form of the class file. A text
// that reads is then settled against a printer with resident fonts,
// measured, drawn, stepped in size, sent to the driver as text elements
// and written again.
#include "components/lgood/TIO.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/objects/TText.h"
#include "designer/model/services/TExtLumoError.h"
#include "platform/framework/TDC.h"
#include "platform/framework/TXOwl.h"
#include "platform/win/gdi/GdiQt.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzVarSupport.h"

#include <sstream>

namespace {

// A printer that holds a list font and a Unicode font and takes every
// driver command.
class TFuzzPrinter : public TMemoryPrinterDevice {
public:
    TFuzzPrinter() : TMemoryPrinterDevice(Info()) {}
    std::vector<TGdiDeviceFont> GetDeviceFonts() const override
    {
        TGdiDeviceFont list;
        list.Face = "KAVEX 0";
        list.Scalable = false;
        list.Height = 20;
        list.AveWidth = 10;
        TGdiDeviceFont unicode;
        unicode.Face = "KAVEX Swiss Unicode";
        return {list, unicode};
    }
    int Escape(int escape, int, const char*, int, char*) override { return escape == PASSTHROUGH ? 1 : 0; }

private:
    static TGdiDeviceInfo Info()
    {
        TGdiDeviceInfo info;
        info.DpiX = info.DpiY = 203;
        info.PhysicalWidth = info.PrintableWidth = 812;
        info.PhysicalHeight = info.PrintableHeight = 812;
        return info;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    static HDC printerDC = CreatePrinterDC(std::make_shared<TFuzzPrinter>());
    fuzz::TInput input(data, size);
    const uint8_t mode = input.Byte();
    auto label = fuzz::MakeLabel();
    label->SetFileVersion(int32_t(mode & 0x1F) + 1);
    label->PrinterScale.SetFromResolution(203, 203);
    label->GetSVisor().SetPrinterDC(printerDC);
    label->GetSVisor().SetDriverValue(9);
    label->GetSVisor().SetTextFeatures(0xFFFF);

    const bool defaults = (mode & 0x20) != 0;
    const bool clipboard = (mode & 0x40) != 0;
    auto text = std::make_unique<TText>(label.get(), label->NextObjectId());
    std::istringstream stream{std::string(input.Rest())};
    TIO io;
    io.AttachSingleInStream(&stream);
    io.Open();
    try {
        if (!defaults)
            (void)io.ReadUInt();
        text->Load(io, defaults, clipboard);
    } catch (const TXIO&) {
        label->GetSVisor().SetPrinterDC(nullptr);
        return 0;
    } catch (const TXOwl&) {
        // Contents longer than a text keeps are refused, as the label's
        // reader refuses them.
        ExtLumoError().Clear();
        label->GetSVisor().SetPrinterDC(nullptr);
        return 0;
    }
    try {
        text->UpdatePrinterMetrics();
        text->SyncFontSize(false);
        text->RecalcSize();
        std::string description;
        text->Describe(description);
        TDC dc(printerDC);
        const int elements = text->CountPrinterElements(dc, TDrawPass{TDrawTarget::Print});
        for (int n = 0; n < elements && n < 4; ++n) {
            (void)text->GetElementRect(n);
            text->PrepareElement(dc, RECT{0, 0, 10, 10}, n, TDrawPass{TDrawTarget::Print});
        }
        text->StepFontSize((mode & 0x80) != 0);
        text->RecalcSize();
        label->CurrentScale = &label->PrinterScale;
        text->Draw(dc, text->Rect, TDrawPass{TDrawTarget::Print});
        label->CurrentScale = &label->ScreenScale;
    } catch (const TXOwl&) {
        // A list index outside its list is refused with message 10008.
        label->CurrentScale = &label->ScreenScale;
    }
    std::ostringstream out;
    TIO writer;
    writer.AttachSingleOutStream(&out);
    writer.Open();
    text->Save(writer, defaults);
    writer.Close();
    label->GetSVisor().SetPrinterDC(nullptr);
    return 0;
}
