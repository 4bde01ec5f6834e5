// The command executor running a command file on a label, as "Design -x"
// does: LABEL opens the label "Shelf" of the label folder (made at the
// harness's start, on the virtual label printer "Shelf"), SET gives its
// variables values, PRINT and the print sessions print it to the virtual
// printer's print file, and the other commands act as they do for the user.
//
// Bounds of the harness only (the executor's own limits are tested in its
// unit tests): a file that prints more than 5 labels in one print line, or
// asks for the unlimited or variable quantity, is passed over, and so is a
// file that would create, delete, write or import a file outside the
// process's working folder (a name holding a path separator or a drive).
#include "tests/fuzz/FuzzSupport.h"

#include "components/barkern/BarcodeFormats.h"
#include "components/barkern/TBarServerBase.h"
#include "designer/model/automation/CommandExecutor.h"
#include "designer/model/automation/CommandFile.h"
#include "designer/model/automation/CommandLanguage.h"
#include "designer/model/document/DocTemplates.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelPrinterBinder.h"
#include "designer/ui/document/lumoDocManager.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/objects/TText.h"
#include "designer/model/devices/TLumoPrinter.h"
#include "designer/model/devices/VerifyPrinters.h"
#include "designer/ui/printing/lumoClient.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/StartupGlobals.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/variables/TFormat.h"
#include "designer/model/variables/TPromptVar.h"
#include "drivers/Drivers.h"
#include "drivers/VirtualLabelPrinter.h"

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Kept for the whole process and never destroyed: the framework's tables
// they leave at their end may be gone when the fuzzer ends the process.
lumoDocManager* Manager = nullptr;
lumoClient* Client = nullptr;
TCommandExecutor* Commands = nullptr;
std::string WorkFolder;

// The label "Shelf": a counter "Serial" shown as a text, and a prompted
// "Article" in a second text, on the virtual printer of 4 x 2 inches.
bool MakeShelfLabel(const std::string& path)
{
    auto* doc = dynamic_cast<lumoDocument*>(Manager->CreateDoc(LabelTemplate(), nullptr, nullptr,
                                                               dtNewDoc | dtNoAutoView));
    if (!doc)
        return false;
    TLabel& label = *doc->GetLabel();
    TLumoPrinter printer;
    if (!printer.Bind("Shelf") || TLabelPrinterBinder(label).ChangePrinter(&printer) != 0)
        return false;
    label.SetLabelSize(10160, 5080);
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
    counter->FormatID = 1;
    counter->UpdateFormat();
    label.GetVariables().Add(counter);
    auto* article = new TPromptVar(&label, 10002);
    article->LongName = "Article";
    article->InputType = VarPrompted;
    article->Length = 20;
    label.GetVariables().Add(article);
    int y = 300;
    for (TPromptVar* v : {counter, article}) {
        auto* text = new TText(&label, label.NextObjectId(), 400, y);
        text->Name = v->LongName;
        text->SetContents(v->Value, -1, -1);
        text->Var = v;
        text->VarId = v->ID;
        text->UpdatePrinterMetrics();
        text->RecalcSize();
        label.AddObject(text, false);
        y += 1500;
    }
    doc->SetDocPath(path.c_str());
    const bool saved = doc->Commit(true);
    Manager->CloseDoc(*doc);
    return saved;
}

void Prepare()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Label views and the print client are widgets.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QApplication(argc, argv);
    fuzz::Start();

    GlobalFormats.clear();
    LoadFormatsDef((std::string(KAVEX_SOURCE_DIR) + "/resources/FORMATS.DEF").c_str(), GlobalFormats);
    for (int i = 0; i < BarcodeFormatCount(); ++i) {
        unsigned char record[52] = {};
        if (MakeBarcodeFormatRecord(i, record))
            GlobalFormats.push_back(std::make_unique<TFormat>(TFormat::FromRecordBytes(record)));
    }
    static TBarServerBase engine{1, "", false, nullptr, false, 12};
    BarServer = &engine;

    RegisterKavexDrivers();
    WorkFolder = fuzz::ScratchFolder() + "/work";
    std::filesystem::create_directories(WorkFolder);
    if (!InstallVirtualLabelPrinter("Shelf") || !SetVirtualPrinterProfileValue("Shelf", "PaperWidth", "1016") ||
        !SetVirtualPrinterProfileValue("Shelf", "PaperLength", "508") ||
        !SetVirtualPrinterProfileValue("Shelf", "PrintFile", WorkFolder + "/shelf.prn"))
        std::abort();
    VerifyPrinters(nullptr, false);

    const std::string labels = fuzz::ScratchFolder() + "/labels/";
    std::filesystem::create_directories(labels);
    DeskTop.LabelsDirectory = labels;
    Manager = new lumoDocManager(dmMDI | dmMenu, nullptr);
    RegisterDocTemplates(*Manager);
    Client = new lumoClient();
    if (!MakeShelfLabel(labels + "Shelf.lbl"))
        std::abort();

    TCommandHost host;
    host.DocManager = [] { return Manager; };
    Commands = new TCommandExecutor(host, Client);
    // Names without a folder land in the working folder.
    if (chdir(WorkFolder.c_str()) != 0)
        std::abort();
}

bool Local(const std::string& name)
{
    return name.find_first_of("/\\:") == std::string::npos;
}

// Whether the file stays within the harness's bounds (see above).
bool WithinBounds(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    TCommandFileReader reader(in);
    std::u16string line;
    int number = 0;
    bool within = true;
    while (within && reader.Next(line, number)) {
        if (!IsCommandFileLineRun(line))
            continue;
        const CommandRecord r = ParseCommand(line);
        switch (r.Kind) {
        case CommandPrint:
        case CommandSessionPrint: {
            const int64_t quantity = r.Number1 == 0 ? 1 : r.Number1;
            const int64_t copies = r.Number3 <= 0 ? 1 : r.Number3;
            const int64_t repeats = r.Number4 <= 0 ? 1 : r.Number4;
            // Each factor is bounded first, so the product cannot overflow.
            within = r.Number1 >= 0 && r.Number2 >= 0 && r.Number2 <= 5 && quantity <= 5 && copies <= 5 &&
                     repeats <= 5 && quantity * copies * repeats <= 5;
            break;
        }
        case CommandDeleteFile:
        case CommandCreateFile:
        case CommandExportLabel:
            within = Local(r.Text1);
            break;
        case CommandPort:
        case CommandImportLabel:
            within = Local(r.Text1) && Local(r.Text2);
            break;
        default:
            break;
        }
    }
    // The parser's state goes back to its start for the run.
    TextQualifierChar = '"';
    return within;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Prepare();
    if (!WithinBounds(data, size))
        return 0;
    const std::string path = fuzz::ScratchFile("run.job", data, size);
    LastErrorNumber = 0;
    const TCommandFileOutcome outcome = Commands->RunCommandFile(path.c_str(), CommandModeNormal);
    if (outcome.Opened && (outcome.LinesRun < 0 || (outcome.Stopped && outcome.StopLineNumber <= 0)))
        std::abort();
    const int status = CommandRunStatus(outcome);
    if (status != CommandRunComplete && status != CommandRunUnreadable && status != CommandRunStopped &&
        status != CommandRunNotRun)
        std::abort();

    // Back to the start for the next input: no command label, no labels
    // open, the program-wide flags and texts of the executor cleared (the
    // executor itself ends a print session left open and empties the port
    // when the next file starts).
    Commands->ReleaseCommandLabel();
    while (Manager->GetDocList().Count() > 0) {
        TDocument* doc = Manager->GetDocList().Next(nullptr);
        if (!doc)
            break;
        doc->SetDirty(false);
        if (!Manager->CloseDoc(*doc))
            break;
    }
    Commands->IgnoreErrors = false;
    Commands->PrintInProgress = false;
    Commands->DeferredClose = false;
    DeskTop.CommandFileJobName.clear();
    TextQualifierChar = '"';
    return 0;
}
