// How a text reaches the virtual label printer's print file: drawn by the
// designer on the page (a TEXT line), sent to the maker's driver as an
// element in a font resident in the printer (a 6115 record), or sent as a
// picture (a 6116 record). docs/print-file.md tells the rule.
#include "tests/designer/PrintJobTestSupport.h"

#include "designer/model/objects/TText.h"

#include <gtest/gtest.h>

namespace text_output_test {

using namespace printjobtest;

namespace {

class TextOutput : public PrintJobTest {};

TEST_F(TextOutput, ATextIsATextLineAResidentFontElementOrAPicture)
{
    const struct {
        const char* what;
        bool attach;        // the label uses the driver's features
        const char* face;   // "Kavex 4" is resident in the printer
        bool mirror;
        int rotation;       // quarter turns
        bool textLine;      // TEXT ... "Hello"
        bool element;       // DRIVER 6115 ... TEXT ... "Hello"
        bool picture;       // DRIVER 6116 PICTURE
    } cases[] = {
        {"drawn by the designer", false, "Liberation Sans", false, 0, true, false, false},
        {"turned, drawn by the designer", false, "Liberation Sans", false, 1, true, false, false},
        {"a resident font drawn by the designer", false, "Kavex 4", false, 0, true, false, false},
        {"mirrored: drawn through a bitmap", false, "Liberation Sans", true, 0, false, false, false},
        {"through the driver, a font of the system", true, "Liberation Sans", false, 0, false, false, true},
        {"through the driver, turned", true, "Liberation Sans", false, 1, false, false, true},
        {"through the driver, a resident font", true, "Kavex 4", false, 0, false, true, false},
    };
    InstallLabelPrinter("Shelf");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        lumoDocument* doc = NewDocument("Shelf", c.attach, true);
        ASSERT_NE(doc, nullptr);
        TLabel& label = *doc->GetLabel();
        auto* text = new TText(&label, label.NextObjectId(), 400, 400);
        text->SetContents(TLumoContents("Hello"), -1, -1);
        SetLogFontFace(&text->Font, c.face);
        text->FontHeight = 140;
        text->Mirror = c.mirror;
        text->Rotation = c.rotation;
        text->UpdatePrinterMetrics();
        text->RecalcSize();
        label.AddObject(text, false);
        EXPECT_EQ(text->PrinterFont, std::string(c.face) == "Kavex 4");

        const std::string target = out + "text.prn";
        std::filesystem::remove(target);
        client->GetPrintJob().Print(doc, PrintOrderOf(1, 0, 1, 1, target.c_str(), 1));
        const std::string printed = ReadText(target);
        ASSERT_EQ(Lines(printed, "PAGE").size(), 1u) << printed;
        bool textLine = false, element = false;
        for (const std::string& line : Lines(printed, "TEXT "))
            textLine = textLine || line.find("\"Hello\"") != std::string::npos;
        for (const std::string& line : Lines(printed, "DRIVER 6115 "))
            element = element || line.find("Hello") != std::string::npos;
        EXPECT_EQ(textLine, c.textLine) << printed;
        EXPECT_EQ(element, c.element) << printed;
        EXPECT_EQ(!Lines(printed, "DRIVER 6116 PICTURE").empty(), c.picture) << printed;
        manager->CloseDoc(*doc);
    }
}

} // namespace

}  // namespace text_output_test
