// The rich-text object's RTF reader: any bytes read into a document (the
// damage it tells agreeing with the check) and written again (sound RTF),
// the size words and locked spans that best fit finds and rewrites in the
// same text, and the rich-edit control loading, measuring and rendering it
// on a small printer frame.
#include "designer/model/document/TLabel.h"
#include "designer/model/objects/RichTextFormat.h"
#include "designer/model/objects/TLumoRichEdit.h"
#include "designer/model/objects/TRTFText.h"
#include "platform/win/gdi/GdiQt.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzVarSupport.h"

#include <QTextDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    static HDC printerDC = CreatePrinterDC(TMemoryPrinterDevice::Make(203, 203, 2, 2, 1));
    fuzz::TInput input(data, size);
    const uint8_t mode = input.Byte();
    const std::string text(input.Rest());
    if (text.size() > 20000)
        return 0;

    QTextDocument doc;
    RtfDamage damage = RtfDamage::None;
    if (ReadRtf(text, doc, &damage)) {
        // The check tells the damage the reading found.
        if (CheckRtf(text) != damage)
            __builtin_trap();
        const std::string written = WriteRtf(doc);
        // What the writer wrote, the reader reads, and it is sound.
        QTextDocument again;
        RtfDamage rewritten = RtfDamage::TooDeep;
        if (!ReadRtf(written, again, &rewritten) || rewritten != RtfDamage::None)
            __builtin_trap();
    }

    // The size words, as best fit rewrites them.
    RTFBestFit words(nullptr, nullptr);
    words.SetText(text);
    words.LowerLimit = 1 + (mode & 7);
    words.UpperLimit = words.LowerLimit + (mode >> 3);
    words.Rescale(0);
    words.Rescale(int32_t(mode % 11) - 5);

    // The control on a small frame, for one input in sixteen and short texts
    // only (every trial of a search renders the whole text), with fit
    // limits close together (and sometimes out of order or below 1).
    if ((mode & 0xF0) == 0xF0 && text.size() < 400) {
        static std::unique_ptr<TLabel> label = [] {
            auto made = fuzz::MakeLabel();
            made->PrinterScale.SetFromResolution(203, 203);
            return made;
        }();
        label->GetSVisor().SetPrinterDC(printerDC);
        TRTFText object(label.get(), 1, 0, 0);
        object.Contents = TLumoContents(text);
        object.BestFit = (mode & 1) != 0;
        object.VariableHeight = (mode & 2) != 0;
        object.MinFontSize = int32_t(mode & 0x0F) - 3;
        object.MaxFontSize = object.MinFontSize + int32_t((mode >> 4) & 3) - 1;
        object.Rect = RECT{0, 0, 1500, 600};
        object.Rotation = (mode >> 2) & 3;
        object.RecalcSize();
        label->GetSVisor().SetPrinterDC(nullptr);
    }
    return 0;
}
