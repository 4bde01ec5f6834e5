// Print jobs end to end: labels printed through the print-job engine to the
// virtual label printer (its print file and page pictures) and to the PDF
// printer, with copies, skipped positions, output files and sessions.
#include "tests/designer/printing/PrintJobTestSupport.h"

#include "designer/printing/APXPrintOut.h"
#include "designer/printing/PrintRequest.h"
#include "designer/shell/services/TExtLumoError.h"
#include "designer/variables/TPicture.h"

#include <gtest/gtest.h>

using namespace printjobtest;

namespace {

class PrintJob : public PrintJobTest {};

TEST_F(PrintJob, SampleLabelsToTheVirtualPrinterDecode)
{
    InstallLabelPrinter("Shelf");
    lumoDocument* doc = NewDocument("Shelf", getenv("ATT") != nullptr);
    ASSERT_NE(doc, nullptr);
    {
        auto* b = dynamic_cast<TBarcode*>(doc->GetLabel()->FindObjectByName("Barcode"));
        TFormat* f = doc->GetLabel()->FindFormat(BarFormatGs1);
        TLumoContents v(std::string("\xBC" "21100002"));
        TPicture none;
        std::printf("fmtid %d f %p valid %d bfmt %d\n", b->Data.FormatId, (void*)f, f ? f->IsValidText(v, none) : -1, b->Format ? b->Format->ID : -9);
    }
    for (TObject* o : doc->GetLabel()->GetObjects())
        if (o->Var) { bool ok = o->BindVariable(o->Var, false); int32_t code = 0; TLumoContents t; if (ExtLumoError().GetCodeCount()) ExtLumoError().GetEntry(code, t, 0); std::printf("bind %s %d %d %s\n", o->Name.c_str(), ok, code, t.narrow().c_str()); }
    for (TObject* o : doc->GetLabel()->GetObjects())
        std::printf("obj %s var %p state %d rect %d %d %d %d side %d\n", o->Name.c_str(), (void*)o->Var, o->State, int(o->Rect.left), int(o->Rect.top), int(o->Rect.right), int(o->Rect.bottom), o->Side);
    if (auto* t = dynamic_cast<TText*>(doc->GetLabel()->FindObjectByName("Heading")))
        std::printf("font %s h %d kind %d contents %s bw %d\n", t->Font.lfFaceName, int(t->Font.lfHeight), int(t->FontKind), t->Contents.narrow().c_str(), int(t->BlockWidth));
    {
        bool owned = false;
        HDC dc = doc->GetLabel()->GetSVisor().GetMeasureDC(owned);
        auto* t = dynamic_cast<TText*>(doc->GetLabel()->FindObjectByName("Heading"));
        SIZE a{};
        LOGFONT lf{};
        lf.lfHeight = -45;
        SetLogFontFace(&lf, "Liberation Sans");
        HFONT f = CreateFontIndirect(&lf);
        HGDIOBJ old = SelectObject(dc, f);
        GetTextExtentPoint32A(dc, "ABC", 3, &a);
        SelectObject(dc, old);
        std::printf("dc %p ext %d %d lines %d fh %d\n", (void*)dc, int(a.cx), int(a.cy), t->LineCount, t->FontHeight);
        t->RecalcSize();
        std::printf("after bw %d rect %d %d\n", t->BlockWidth, int(t->Rect.right), int(t->Rect.bottom));
    }
    const std::string file = out + "shelf.prn";
    client->Print(3, 0, 1, 1, file.c_str(), 1, doc, "");
    for (const std::string& b : BoxTexts())
        std::printf("box %s\n", b.c_str());
    const std::string printed = ReadText(file);
    std::printf("%s\n", printed.c_str());
    const auto pictures = Lines(printed, "PICTURE");
    ASSERT_EQ(pictures.size(), 3u);
    for (size_t i = 0; i < pictures.size(); ++i) {
        const std::string png = out + "shelf-" + std::to_string(i + 1) + ".png";
        std::printf("%s\n", RunCommand("zbarimg -q --raw " + png + " 2>&1").c_str());
    }
    EXPECT_FALSE(doc->IsDirty());
    std::filesystem::copy_file(out + "shelf-1.png", "/tmp/shelf-1.png", std::filesystem::copy_options::overwrite_existing);
}

} // namespace
