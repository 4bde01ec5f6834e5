// A label document with the sample's objects (texts, a counter, a GS1-128
// barcode bound to the counter, a box) on a virtual label printer or the PDF
// printer, a client to print it through, and readers of what came out.
#pragma once

#include "tests/designer/PrinterTestSupport.h"
#include "tests/platform/framework/FrameworkTestSupport.h"
#include "tests/support/TestHome.h"
#include "tests/support/WidgetApplication.h"

#include "components/barkern/BarcodeFormats.h"
#include "components/barkern/TBarServerBase.h"
#include "designer/model/document/DocTemplates.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelPrinterBinder.h"
#include "designer/ui/document/lumoDocManager.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/objects/TBarcode.h"
#include "designer/model/objects/TRectangle.h"
#include "designer/model/objects/TText.h"
#include "designer/model/devices/TSVisor.h"
#include "designer/ui/printing/lumoClient.h"
#include "designer/ui/view/lumoView.h"
#include "designer/model/services/StartupGlobals.h"
#include "designer/model/variables/TAppID.h"
#include "designer/model/variables/TFormat.h"
#include "designer/model/variables/TEan128Operator.h"
#include "designer/model/variables/TPromptVar.h"
#include "drivers/PdfPrinter.h"
#include "drivers/VirtualLabelPrinter.h"
#include "platform/framework/TDecoratedFrame.h"
#include "platform/framework/TDialog.h"
#include "platform/framework/TMDIChild.h"

#include <QSizeF>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace printjobtest {

// The output of a shell command (empty when it cannot run).
inline std::string RunCommand(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The lines of a print file that start with prefix.
inline std::vector<std::string> Lines(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line);
    return lines;
}

// The serial numbers drawn on the pages of a print file, in order.
inline std::vector<std::string> Serials(const std::string& printed)
{
    std::vector<std::string> serials;
    for (const std::string& line : Lines(printed, "TEXT"))
        if (line.find("\"1000") != std::string::npos)
            serials.push_back(line.substr(line.find('"') + 1, 6));
    return serials;
}

// The pages of a PDF file: their count and each one's size in points.
inline std::vector<QSizeF> PdfPages(const std::string& pdf)
{
    std::vector<QSizeF> pages;
    const std::string info = RunCommand("pdfinfo -f 1 -l 1000 " + pdf + " 2>/dev/null");
    std::istringstream in(info);
    for (std::string line; std::getline(in, line);) {
        double w = 0, h = 0;
        const size_t at = line.find("size:");
        if (line.rfind("Page", 0) == 0 && at != std::string::npos &&
            std::sscanf(line.c_str() + at + 5, "%lf x %lf", &w, &h) == 2)
            pages.push_back(QSizeF(w, h));
    }
    return pages;
}

// Puts the sample's objects on a label of 4 x 2 inches: a heading, a
// counter "Serial" shown as text and as a GS1-128 barcode (AI 21), a box.
inline TPromptVar* DecorateSample(TLabel& label)
{
    label.SetLabelSize(10160, 5080);
    const bool context = label.MakePrinterContext() != nullptr;
    label.Settings.LabelCount = {1, 1};
    auto* counter = new TPromptVar(&label, 10001);
    counter->LongName = "Serial";
    counter->InputType = VarPrompted;
    counter->DefaultType = DefaultOffered;
    counter->DefaultValue = TLumoContents("100001");
    counter->Value = TLumoContents("100001");
    counter->IncrementType = IncrementUp;
    counter->Count = 1;
    counter->Length = 6;
    counter->FormatID = 1;  // numeric: it counts
    counter->UpdateFormat();
    label.GetVariables().Add(counter);

    auto* heading = new TText(&label, label.NextObjectId(), 400, 300);
    heading->Name = "Heading";
    heading->SetContents(TLumoContents("KAVEX SAMPLE"), -1, -1);
    SetLogFontFace(&heading->Font, "Liberation Sans");
    heading->FontHeight = 160;
    heading->UpdatePrinterMetrics();
    heading->RecalcSize();
    label.AddObject(heading, false);

    auto* serial = new TText(&label, label.NextObjectId(), 400, 1100);
    serial->Name = "SerialText";
    serial->SetContents(TLumoContents("100001"), -1, -1);
    serial->Var = counter;
    serial->VarId = counter->ID;
    SetLogFontFace(&serial->Font, "Liberation Sans");
    serial->FontHeight = 140;
    serial->UpdatePrinterMetrics();
    serial->RecalcSize();
    label.AddObject(serial, false);

    // The barcode's data: the GS1-128 function of the serial (AI 21).
    auto* gs1 = new TEan128Operator(label, 1, label.GetVariables(), true);
    if (const TAppID* entry = FindAppIDByText("21")) {
        gs1->InVars.Add(counter);
        counter->GetConsumers().push_back(gs1);
        gs1->VariableID[0] = counter->ID;
        gs1->AppID[0] = entry->ID;
        gs1->nVariables = 1;
    }
    label.GetOperators().push_back(gs1);
    gs1->Compute();

    auto* barcode = new TBarcode(&label, label.NextObjectId());
    barcode->Name = "Barcode";
    barcode->Data.Kind = 26;
    barcode->Rect = RECT{400, 1900, 9000, 4300};
    barcode->SetContents(TLumoContents("(21)100001"), -1, 0);
    barcode->Var = gs1->EAN;
    barcode->VarId = gs1->EAN->ID;
    barcode->RecalcSize();
    label.AddObject(barcode, false);

    auto* box = new TRectangle(&label, label.NextObjectId(), 100, 100, 9960, 4880, false, false, false);
    box->Name = "Frame";
    label.AddObject(box, false);
    if (context)
        label.DropPrinterContext();
    return counter;
}

class PrintJobTest : public printertest::PrinterTest {
protected:
    void SetUp() override
    {
        testsupport::WidgetApplication();
        PrinterTest::SetUp();
        // The program's formats as its start makes them: the definition
        // file's and the barcode engine's.
        GlobalFormats.clear();
        ASSERT_EQ(LoadFormatsDef((std::string(KAVEX_SOURCE_DIR) + "/resources/FORMATS.DEF").c_str(), GlobalFormats), 8);
        for (int i = 0; i < BarcodeFormatCount(); ++i) {
            unsigned char record[52] = {};
            if (MakeBarcodeFormatRecord(i, record))
                GlobalFormats.push_back(std::make_unique<TFormat>(TFormat::FromRecordBytes(record)));
        }
        ASSERT_EQ(InitAppIDList(std::string(KAVEX_SOURCE_DIR) + "/resources/APPI.DEF", nullptr), 0);
        savedEngine = BarServer;
        BarServer = &engine;
        out = testsupport::HomePath("print/");
        std::filesystem::create_directories(out);
        manager = std::make_unique<lumoDocManager>(dmMDI | dmMenu, nullptr);
        RegisterDocTemplates(*manager);
        client = std::make_unique<lumoClient>();
    }
    void TearDown() override
    {
        client.reset();
        manager.reset();
        BarServer = savedEngine;
        ClearAppIDList();
        GlobalFormats.clear();
        DeskTop.PrintTimesFileLog.clear();
        DeskTop.VariableExportMode = false;
        PrinterTest::TearDown();
    }

    // A virtual label printer of 4 x 2 inches at 203 dpi with these
    // further profile values.
    void InstallLabelPrinter(const std::string& name, const std::map<std::string, std::string>& values = {})
    {
        ASSERT_TRUE(InstallVirtualLabelPrinter(name));
        ASSERT_TRUE(SetVirtualPrinterProfileValue(name, "PaperWidth", "1016"));
        ASSERT_TRUE(SetVirtualPrinterProfileValue(name, "PaperLength", "508"));
        for (const auto& [key, value] : values)
            ASSERT_TRUE(SetVirtualPrinterProfileValue(name, key, value));
    }

    // A new label document bound to printer; attach: through the maker's
    // driver dialogue, else drawn by the designer. It holds the sample's
    // objects unless it is asked empty.
    lumoDocument* NewDocument(const std::string& printer, bool attach, bool empty = false)
    {
        auto* doc = dynamic_cast<lumoDocument*>(
            manager->CreateDoc(LabelTemplate(), nullptr, nullptr, dtNewDoc | dtNoAutoView));
        if (!doc)
            return nullptr;
        TLabel& label = *doc->GetLabel();
        label.Settings.BarcodePrinting = attach;
        TLumoPrinter chosen;
        if (!chosen.Bind(printer.c_str()) || TLabelPrinterBinder(label).ChangePrinter(&chosen) != 0)
            return nullptr;
        if (label.GetSVisor().IsAttached() != attach)
            return nullptr;
        if (empty) {
            label.SetLabelSize(10160, 5080);
            label.Settings.LabelCount = {1, 1};
        } else {
            DecorateSample(label);
        }
        doc->SetDirty(false);
        return doc;
    }

    TBarServerBase engine{1, "", false, nullptr, false, 12};
    TBarServerBase* savedEngine = nullptr;
    std::string out;
    std::unique_ptr<lumoDocManager> manager;
    std::unique_ptr<lumoClient> client;
};

// The sample label in a label view of the designer's frame, on the
// virtual printer "Shelf" printing into job.prn: the road of the File
// menu's print command.
class PrintCommandTest : public PrintJobTest {
protected:
    void SetUp() override
    {
        PrintJobTest::SetUp();
        InstallLabelPrinter("Shelf");
        ASSERT_TRUE(SetVirtualPrinterProfileValue("Shelf", "PrintFile", out + "job.prn"));
        frameClient = new lumoClient();
        frame = std::make_unique<TDecoratedMDIFrame>("designer", frameClient);
        frame->Create();
        doc = NewDocument("Shelf", false);
        ASSERT_NE(doc, nullptr);
        view = new lumoView(*doc);
        auto* child = new TMDIChild(*frameClient, "label", view);
        child->Create();
        fwtest::Pump();
    }
    void TearDown() override
    {
        TDialog::SetExecuteHook(nullptr);
        frame.reset();
        PrintJobTest::TearDown();
    }
    lumoClient* frameClient = nullptr;
    std::unique_ptr<TDecoratedMDIFrame> frame;
    lumoDocument* doc = nullptr;
    lumoView* view = nullptr;
};

} // namespace printjobtest
