// Shared pieces of the text object tests: a label measured on a 203-dpi
// printer whose driver is recorded, optionally with printer-resident fonts.
#pragma once

#include "designer/model/document/TLabel.h"
#include "designer/model/objects/TFontCache.h"
#include "designer/model/objects/TText.h"
#include "designer/model/devices/PrintJobFlags.h"
#include "designer/model/services/TExtLumoError.h"
#include "platform/win/gdi/GdiQt.h"
#include "tests/designer/model/objects/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace texttest {

// A recording printer that also holds resident fonts.
class TFontPrinter : public objtest::TDriverRecorder {
public:
    // The font list is taken by value and moved into the recorder, which holds it for the
    // printer's life, so a test that needs other fonts makes a new printer through UsePrinter.
    TFontPrinter(int dpi, std::vector<TGdiDeviceFont> fonts) : TDriverRecorder(dpi, 1), fonts_(std::move(fonts)) {}
    std::vector<TGdiDeviceFont> GetDeviceFonts() const override { return fonts_; }

private:
    std::vector<TGdiDeviceFont> fonts_;
};

// A printer list font of 10 x 20 dots, a scalable printer font and the
// Unicode font that takes Arabic.
inline std::vector<TGdiDeviceFont> ResidentFonts()
{
    // Only the list font carries a height and an average width, because its size is fixed; the two
    // scalable fonts leave these at their defaults.
    TGdiDeviceFont list;
    list.Face = "KAVEX 0";
    list.Scalable = false;
    list.Height = 20;
    list.AveWidth = 10;
    TGdiDeviceFont scalable;
    scalable.Face = "Kavex Swiss";
    scalable.Scalable = true;
    TGdiDeviceFont unicode;
    unicode.Face = "KAVEX Swiss Unicode";
    unicode.Scalable = true;
    return {list, scalable, unicode};
}

class TextTest : public ::testing::Test {
protected:
    // Runs in a set order: the application comes first, then the shared font cache and error list
    // are emptied so nothing carries over from an earlier test, and UsePrinter comes last because
    // it writes into the label.
    void SetUp() override
    {
        objtest::EnsureApplication();
        FontCache.Clear();
        ExtLumoError().Clear();
        label = std::make_unique<TLabel>();
        label->ScreenScale.SetFromResolution(96, 96);
        label->MemoryScale = label->ScreenScale;
        label->PrinterScale.SetFromResolution(203, 203);
        label->SetLabelSize(10160, 5080);
        UsePrinter(203, {});
    }
    void TearDown() override
    {
        // The label outlives this method, so it lets go of the printer context before the handle
        // is deleted.
        label->GetSVisor().SetPrinterDC(nullptr);
        if (dc)
            DeleteDC(dc);
        PrintVariableFileMode = ExportVariablesOnlyMode = false;
        ArabicShaper = saved;
    }
    // Can be called again inside a test to change printers: the previous context is deleted and
    // the printer scale follows the new dpi, so 300 replaces the 203 set in SetUp.
    void UsePrinter(int dpi, std::vector<TGdiDeviceFont> fonts)
    {
        if (dc)
            DeleteDC(dc);
        printer = std::make_shared<TFontPrinter>(dpi, std::move(fonts));
        dc = CreatePrinterDC(printer);
        label->PrinterScale.SetFromResolution(dpi, dpi);
        label->GetSVisor().SetPrinterDC(dc);
    }
    // A TrueType text of Liberation Sans, measured.
    std::unique_ptr<TText> MakeText(const TLumoContents& contents, int points = 10)
    {
        auto text = std::make_unique<TText>(label.get(), 1, 1000, 1000);
        SetLogFontFace(&text->Font, "Liberation Sans");
        // The height is held in tenths of a point: the default of 10 points is stored as 100. Face
        // and height are set before the metrics and the size are computed from them.
        text->FontHeight = points * 10;
        text->UpdatePrinterMetrics();
        text->Contents = contents;
        text->RecalcSize();
        return text;
    }
    // Copies the shared error list in its own order as pairs of code and text. SetUp cleared that
    // list, so the pairs stem from the current test.
    std::vector<std::pair<int32_t, std::string>> Errors() const
    {
        std::vector<std::pair<int32_t, std::string>> out;
        for (int i = 0; i < ExtLumoError().GetCodeCount(); ++i) {
            int32_t code = 0;
            TLumoContents text;
            ExtLumoError().GetEntry(code, text, i);
            out.emplace_back(code, text.narrow());
        }
        return out;
    }

    std::unique_ptr<TLabel> label;
    std::shared_ptr<TFontPrinter> printer;
    HDC dc = nullptr;
    // Initialized when the fixture is constructed, before SetUp runs, so TearDown can put back the
    // shaper that was in place before the test.
    TArabicShaper saved = ArabicShaper;
};

} // namespace texttest
