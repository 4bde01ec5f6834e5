// Pages that start from the objects drawn once for the job look and read
// (texts handed to the device, in order) exactly like pages on which every
// object is drawn, and the layer is left alone where it could not be.
#include "tests/designer/PrintJobTestSupport.h"

#include "designer/model/printing/FixedLayer.h"
#include "platform/framework/TDC.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/gdi/GdiQt.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

namespace fixed_layer_test {

using namespace printjobtest;

namespace {

// A memory printer that also keeps each page's texts.
class TTextKeepingDevice : public TMemoryPrinterDevice {
public:
    using TMemoryPrinterDevice::TMemoryPrinterDevice;
    // The page's list is opened before the base class starts the page, so PageText always has a
    // last list to add to and Texts[n] belongs to the same page as Pages[n].
    bool StartPage() override
    {
        Texts.emplace_back();
        return TMemoryPrinterDevice::StartPage();
    }
    void PageText(const std::u32string& text, const QRectF& cell, double, double) override
    {
        // Aligning rounds the left and top down to whole numbers: a cell at 10.6, 20.2 is kept as
        // "@10,20". The cell's size and the two unnamed numbers are not kept, so a difference in
        // those alone goes unnoticed here.
        const QRect box = cell.toAlignedRect();
        Texts.back().push_back(QString::fromUcs4(text.data(), qsizetype(text.size())).toStdString() + " @" +
                               std::to_string(box.left()) + "," + std::to_string(box.top()));
    }
    std::vector<std::vector<std::string>> Texts;
};

struct LayerCase {
    const char* name;
    std::function<void(TLabel&)> extra;
    // Whether at least one page must have come from the layer, not whether each did.
    bool layerUsed;
};

// Takes edges and turns them into a position and a size: {300, 1000, 3000, 1800} becomes a box
// 2700 wide and 800 high. It is added last, so it comes after the objects the label already has.
void AddBox(TLabel& label, RECT r, bool inverse, int32_t fill)
{
    auto* box = new TRectangle(&label, label.NextObjectId(), r.left, r.top, r.right - r.left, r.bottom - r.top,
                               false, inverse, false);
    box->FillPattern = fill;
    label.AddObject(box, false);
}

// Being added after the variable objects does not by itself rule the layer out, as the fixed text
// shows; a filled box lying over one of them does. The inverse box is not a fixed object (see the
// last test), yet the layer is still expected to serve the rest of its label.
const LayerCase kLayerCases[] = {
    {"Sample", [](TLabel&) {}, true},
    {"FilledBoxOverAVariableTextDrawnAfterIt",
     [](TLabel& label) { AddBox(label, RECT{300, 1000, 3000, 1800}, false, 1); }, false},
    {"FixedTextAfterTheVariables",
     [](TLabel& label) {
         auto* text = new TText(&label, label.NextObjectId(), 6000, 1100);
         text->SetContents(TLumoContents("LOT 7"), -1, -1);
         SetLogFontFace(&text->Font, "Liberation Sans");
         text->FontHeight = 120;
         // Measured once face and height are set, as the size depends on both.
         text->UpdatePrinterMetrics();
         text->RecalcSize();
         label.AddObject(text, false);
     },
     true},
    {"InverseBoxOverTheHeading", [](TLabel& label) { AddBox(label, RECT{300, 200, 3000, 1000}, true, 0); }, true},
};

class FixedLayerPages : public PrintJobTest, public ::testing::WithParamInterface<LayerCase> {
protected:
    // The case's label on a new document, drawn at the printer's scale.
    void SetUp() override
    {
        PrintJobTest::SetUp();
        InstallLabelPrinter("Shelf");
        doc = NewDocument("Shelf", false);
        ASSERT_NE(doc, nullptr);
        label = doc->GetLabel();
        GetParam().extra(*label);
        serial = label->FindObjectByName("SerialText");
        barcode = label->FindObjectByName("Barcode");
        // PrintValues uses both without a check. A failure here skips the test body, but TearDown
        // still runs.
        ASSERT_TRUE(serial && barcode);
        savedScale = label->CurrentScale;
        label->CurrentScale = &label->PrinterScale;
        label->DrawingOrigin = POINT{0, 0};
    }
    void TearDown() override
    {
        if (label)
            label->CurrentScale = savedScale;
        // The tests change the label, so the document is marked unmodified before the base class
        // cleans up.
        if (doc)
            doc->SetDirty(false);
        PrintJobTest::TearDown();
    }
    // One page for each value: through the layer when one is given, else
    // every object drawn.
    void PrintValues(HDC hdc, RECT band, std::initializer_list<const char*> values, TFixedLayer* layer)
    {
        TDC dc(hdc);
        for (const char* value : values) {
            serial->SetContents(TLumoContents(value), -1, -1);
            // Both objects change with each value: "100001" gives the barcode "(21)100001".
            barcode->SetContents(TLumoContents(std::string("(21)") + value), -1, 0);
            ASSERT_GT(StartPage(hdc), 0);
            const TDrawPass pass{TDrawTarget::Print};
            if (layer)
                layer->Paint(*label, dc, band, pass);
            else
                label->Paint(dc, band, pass);
            ASSERT_GT(EndPage(hdc), 0);
        }
    }

    lumoDocument* doc = nullptr;
    TLabel* label = nullptr;
    TObject* serial = nullptr;
    TObject* barcode = nullptr;
    TXY* savedScale = nullptr;
};

// One layer serves all three labels, and a fully drawn page follows each of its pages. Pages 0 and
// 1 hold the first label, 2 and 3 the second, 4 and 5 the third, so each even page is compared
// with the next.
TEST_P(FixedLayerPages, LookAndReadAsIfEveryObjectWereDrawn)
{
    // This device is made only for its measurements, which the text-keeping device and the band
    // share.
    const TGdiDeviceInfo info = TMemoryPrinterDevice::Make(203, 203, 4, 2, 1)->GetDeviceInfo();
    auto device = std::make_shared<TTextKeepingDevice>(info);
    HDC hdc = CreatePrinterDC(device);
    ASSERT_NE(hdc, nullptr);
    DOCINFOA job{};
    ASSERT_GT(StartDocA(hdc, &job), 0);
    TFixedLayer layer;
    const RECT band{0, 0, info.PhysicalWidth, info.PhysicalHeight};
    for (const char* value : {"100001", "100002", "100003"}) {
        PrintValues(hdc, band, {value}, &layer);
        PrintValues(hdc, band, {value}, nullptr);
    }
    EndDoc(hdc);
    DeleteDC(hdc);

    ASSERT_EQ(device->Pages.size(), 6u);
    for (size_t page = 0; page < 6; page += 2) {
        EXPECT_TRUE(device->Pages[page] == device->Pages[page + 1]) << "label " << page / 2 + 1;
        EXPECT_EQ(device->Texts[page], device->Texts[page + 1]) << "label " << page / 2 + 1;
        // Without this, two pages that handed over no text at all would count as equal.
        EXPECT_FALSE(device->Texts[page].empty());
    }
    EXPECT_EQ(layer.LayerPages() > 0, GetParam().layerUsed);
}

// The case names become part of the test names, so they must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(Labels, FixedLayerPages, ::testing::ValuesIn(kLayerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Keeps a copy of every page, so that the context draws each page over the
// raster of the last one.
class TCopyingDevice : public TTextKeepingDevice {
public:
    using TTextKeepingDevice::TTextKeepingDevice;
    // A plain QImage copy shares its pixels, and painting on a shared image first moves the
    // painter to a new raster. The deep copy leaves the context's own raster unshared, so the next
    // page is drawn on it in place.
    bool EndPage(const QImage& page) override { return TTextKeepingDevice::EndPage(page.copy()); }
};

// Labels printed one after the other from the layer, each page drawn over
// the last one, look and read like labels drawn in full on fresh pages.
TEST_P(FixedLayerPages, DrawnOverTheLastPageLookAsIfDrawnAfresh)
{
    const TGdiDeviceInfo info = TMemoryPrinterDevice::Make(203, 203, 4, 2, 1)->GetDeviceInfo();
    auto layered = std::make_shared<TCopyingDevice>(info);
    auto fresh = std::make_shared<TTextKeepingDevice>(info);
    for (const bool kept : {true, false}) {
        HDC hdc = CreatePrinterDC(kept ? std::shared_ptr<TGdiPrinterDevice>(layered) : fresh);
        ASSERT_NE(hdc, nullptr);
        DOCINFOA job{};
        ASSERT_GT(StartDocA(hdc, &job), 0);
        TFixedLayer layer;
        // The values differ in length on purpose: "2" after "100001" and "100005" after "4000000"
        // would show any remains of the longer text that the layer failed to cover.
        PrintValues(hdc, RECT{0, 0, info.PhysicalWidth, info.PhysicalHeight},
                    {"100001", "2", "100003", "4000000", "100005"}, kept ? &layer : nullptr);
        EndDoc(hdc);
        DeleteDC(hdc);
    }
    ASSERT_EQ(layered->Pages.size(), 5u);
    ASSERT_EQ(fresh->Pages.size(), 5u);
    for (size_t page = 0; page < 5; ++page) {
        EXPECT_TRUE(layered->Pages[page] == fresh->Pages[page]) << "label " << page + 1;
        EXPECT_EQ(layered->Texts[page], fresh->Texts[page]) << "label " << page + 1;
    }
}

TEST(FixedLayerObjects, OnlyObjectsWithoutVariableDataAreKept)
{
    TLabel label;
    TText plain(&label, 1, 0, 0);
    EXPECT_TRUE(TFixedLayer::IsFixed(label, plain));
    TText bound(&label, 2, 0, 0);
    // The id alone marks the text as variable; no variable object is attached.
    bound.VarId = 10001;
    TText fromTag(&label, 3, 0, 0);
    fromTag.DataSource = DataSourceOwn + 1;
    TText marker(&label, 4, 0, 0);
    marker.MarkerLine = true;
    // Holds no variable data, but is refused all the same.
    TRectangle inverse(&label, 5, 0, 0, 100, 100, false, true, false);
    for (const TObject* object : {static_cast<TObject*>(&bound), static_cast<TObject*>(&fromTag),
                                  static_cast<TObject*>(&marker), static_cast<TObject*>(&inverse)})
        EXPECT_FALSE(TFixedLayer::IsFixed(label, *object)) << object->Id;
}

} // namespace

}  // namespace fixed_layer_test
