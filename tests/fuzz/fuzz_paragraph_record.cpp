// The paragraph and rich-text object records in the label stream (TIO over
// one stream), in the full, clipboard and defaults forms of every file
// version; an object that reads is laid out (best fit and variable height
// as the record says), drawn, asked for its printer elements and written
// again.
#include "components/lgood/TIO.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/objects/TParagraph.h"
#include "designer/model/objects/TRTFText.h"
#include "designer/model/services/TExtLumoError.h"
#include "platform/framework/TDC.h"
#include "platform/framework/TXOwl.h"
#include "platform/win/gdi/GdiQt.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzVarSupport.h"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    static HDC printerDC = CreatePrinterDC(TMemoryPrinterDevice::Make(203, 203, 4, 4, 1));
    fuzz::TInput input(data, size);
    const uint8_t mode = input.Byte();
    // The second byte: bit 0 the kind; one input in four (bits 4 and 5
    // clear) is laid out, and of those one in eight (bits 1 to 3 clear)
    // is also drawn on the printer and sent as printer elements, which
    // costs a picture of the page.
    const uint8_t second = input.Byte();
    const bool rich = (second & 1) != 0;
    const bool layout = (second & 0x30) == 0;
    const bool output = layout && (second & 0x0E) == 0;
    auto label = fuzz::MakeLabel();
    label->PrinterScale.SetFromResolution(203, 203);
    label->SetFileVersion(int32_t(mode & 0x1F) + 1);
    label->GetSVisor().SetPrinterDC(printerDC);
    label->GetSVisor().SetDriverValue(5);

    const bool defaults = (mode & 0x20) != 0;
    const bool clipboard = (mode & 0x40) != 0;
    std::unique_ptr<TText> object;
    if (rich)
        object = std::make_unique<TRTFText>(label.get(), label->NextObjectId());
    else
        object = std::make_unique<TParagraph>(label.get(), label->NextObjectId());
    std::istringstream stream{std::string(input.Rest())};
    TIO io;
    io.AttachSingleInStream(&stream);
    io.Open();
    try {
        object->Load(io, defaults, clipboard);
    } catch (const TXIO&) {
        label->GetSVisor().SetPrinterDC(nullptr);
        return 0;
    } catch (const TXOwl&) {
        // Contents longer than the kind keeps are refused, as the label's
        // reader refuses them.
        ExtLumoError().Clear();
        label->GetSVisor().SetPrinterDC(nullptr);
        return 0;
    }
    // Small frames, so that a picture of the page stays small. A paragraph
    // is cut to 600 characters (its fit lays out the whole text at each
    // trial); a rich text is laid out whole, however long: it is read
    // once, and best fit halves its interval of sizes.
    object->Rect.right = object->Rect.left + std::clamp<int32_t>(object->Rect.right - object->Rect.left, 0, 6000);
    object->Rect.bottom = object->Rect.top + std::clamp<int32_t>(object->Rect.bottom - object->Rect.top, 0, 6000);
    if (!rich && object->Contents.length() > 600)
        object->Contents = object->Contents.substr(0, 600);
    try {
        if (layout)
            object->UpdatePrinterMetrics();
        if (layout) {
            object->RecalcSize();
            // A frame that grew with its text (variable height) is cut
            // again: a picture of a whole page only costs time here.
            object->Rect.right =
                object->Rect.left + std::clamp<int32_t>(object->Rect.right - object->Rect.left, 0, 6000);
            object->Rect.bottom =
                object->Rect.top + std::clamp<int32_t>(object->Rect.bottom - object->Rect.top, 0, 6000);
        }
        TDC dc(printerDC);
        const int elements = object->CountPrinterElements(dc, TDrawPass{TDrawTarget::Print});
        for (int n = 0; n < elements && n < 4; ++n) {
            (void)object->GetElementRect(n);
            if (output)
                object->PrepareElement(dc, RECT{0, 0, 10, 10}, n, TDrawPass{TDrawTarget::Print});
        }
        if (output) {
            label->CurrentScale = &label->PrinterScale;
            object->Draw(dc, object->Rect, TDrawPass{TDrawTarget::Print});
            label->CurrentScale = &label->ScreenScale;
        }
        (void)object->CannotPrintCheck();
    } catch (const TXOwl&) {
        label->CurrentScale = &label->ScreenScale;
    }
    std::ostringstream out;
    TIO writer;
    writer.AttachSingleOutStream(&out);
    writer.Open();
    object->Save(writer, defaults);
    writer.Close();
    label->GetSVisor().SetPrinterDC(nullptr);
    return 0;
}
