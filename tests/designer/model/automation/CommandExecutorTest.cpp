// The command executor against labels on the virtual label printer: LABEL,
// SET, PRINT with PORT, sessions, PRINTER, the file commands and the
// messages of silent runs.
#include "designer/model/document/TLabelFile.h"
#include "designer/model/automation/CommandExecutor.h"

#include "designer/model/automation/TAutoLabel.h"
#include "designer/model/devices/VerifyPrinters.h"
#include "designer/model/document/DocTemplates.h"
#include "designer/model/document/TStockDocument.h"
#include "designer/model/objects/TGraphics.h"
#include "designer/model/objects/TRTFText.h"
#include "designer/model/objects/TText.h"
#include "designer/model/printing/PrintRequest.h"
#include "designer/model/services/ApplicationState.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/variables/TPromptVar.h"
#include "platform/win/folders/Folders.h"
#include "tests/designer/NeighbourTestSupport.h"
#include "tests/designer/PrintJobTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace command_executor_test {

using namespace printjobtest;

namespace {

// Runs command file texts through a TCommandExecutor and checks the outcome, the print files and
// globals such as LastErrorNumber. SetUp installs the printer "Shelf", saves a sample label for it
// and builds the executor with a host that reaches the document manager. Run writes a text to
// test.job and executes it; PORT lines lead prints into files under out, which the tests read
// back. LabelHandles derives from this fixture and drives the same executor by handle, through
// TLabelHandles. SilentMode and DeskTop are global, so the order of set-up and tear-down matters.
class CommandExecutor : public PrintJobTest {
protected:
    // The steps build on each other: the printer is installed and listed before the label is made,
    // and the label is on disk and closed before the executor starts, so that LABEL lines open it
    // from its file.
    void SetUp() override
    {
        PrintJobTest::SetUp();
        InstallLabelPrinter("Shelf");
        // The printer list of the start-up, which binds labels as they are read.
        VerifyPrinters(nullptr, false);
        // The sample label saved as a file of the label folder.
        folder = testsupport::HomePath("labels/");
        std::filesystem::create_directories(folder);
        // DeskTop is global, so the test folder would stay in force for later tests; TearDown puts
        // this saved value back.
        savedFolder = DeskTop.LabelsDirectory;
        DeskTop.LabelsDirectory = folder;
        lumoDocument* doc = NewDocument("Shelf", false);
        ASSERT_NE(doc, nullptr);
        labelFile = folder + "Shelf.lbl";
        doc->SetDocPath(labelFile.c_str());
        ASSERT_TRUE(doc->Commit(true));
        // Closed so that the tests start with no open document: several of them expect the list to
        // hold 0 documents once their own label is closed.
        ASSERT_TRUE(manager->CloseDoc(*doc));

        TCommandHost host;
        host.DocManager = [this] { return manager.get(); };
        // Counts in place of closing a window, so the QUIT tests can tell whether the executor
        // asked for it while the test process goes on.
        host.CloseMainWindow = [this] { ++mainWindowClosed; };
        commands = std::make_unique<TCommandExecutor>(host, client.get());
        // Switched on after the set-up's own work. The tests then read failures from
        // LastErrorNumber and LastErrorText, and treat an entry in boxes, emptied here, as a
        // message that should have stayed silent.
        SilentMode = true;
        LastErrorNumber = 0;
        boxes.clear();
    }
    // The executor lets go of its label and is destroyed first, while the manager that its host
    // reaches still exists; the base class is torn down last.
    void TearDown() override
    {
        commands->ReleaseCommandLabel();
        commands.reset();
        DeskTop.LabelsDirectory = savedFolder;
        // A PRINTJOBNAME that no print has used up stays in this global and would name the first
        // job of a later test.
        DeskTop.CommandFileJobName.clear();
        PrintJobTest::TearDown();
    }

    // Clears LastErrorNumber first, so a value read afterwards comes from this run. The executor
    // itself is not reset: the label it holds and a waiting job name carry over from one Run to
    // the next, and several tests rely on that. A test that needs a fresh start calls
    // ReleaseCommandLabel, and ExtLumoError().Clear() for the details.
    TCommandFileOutcome Run(const std::string& text, int mode = CommandModeNormal)
    {
        const std::string path = testsupport::HomePath("test.job");
        testsupport::WriteFile(path, text);
        LastErrorNumber = 0;
        return commands->RunCommandFile(path.c_str(), mode);
    }
    // Gives one serial per printed label, so the size of the result is the number of labels in the
    // file.
    std::vector<std::string> Printed(const std::string& name) { return Serials(ReadText(out + name)); }

    std::string folder, savedFolder, labelFile;
    std::unique_ptr<TCommandExecutor> commands;
    int mainWindowClosed = 0;
};

// The first file ends without FILECLOSE, so the executor still holds the label and can be asked
// for it. The second file ends with FILECLOSE, after which neither the executor nor the document
// list may have a label left.
TEST_F(CommandExecutor, LabelSetPortAndPrintMakeThePrintFile)
{
    const TCommandFileOutcome outcome = Run("LABEL \"" + labelFile + "\"\nSET Serial=200001\nPORT \"" + out +
                                            "a.prn\"\nPRINT 2\nLABEL " + labelFile + "\n");
    EXPECT_FALSE(outcome.Stopped) << outcome.Message << " " << LastErrorText;
    const std::string printed = ReadText(out + "a.prn");
    EXPECT_EQ(Lines(printed, "PAGE").size(), 2u);
    EXPECT_NE(printed.find("\"200001\""), std::string::npos) << printed;
    // The same file again keeps the label the file opened.
    ASSERT_NE(commands->CommandDocument, nullptr);
    EXPECT_TRUE(commands->OwnsCommandDocument);
    // A bare name is looked up in the label folder, the extension added.
    commands->ReleaseCommandLabel();
    EXPECT_FALSE(Run("LABEL Shelf\nPORT \"" + out + "b.prn\"\nPRINT 1\nFILECLOSE\n").Stopped);
    // The serial is back to 100001, the label's stored default: the 200001 set by the first file
    // went into the document that has been released, not into Shelf.lbl.
    EXPECT_EQ(Printed("b.prn"), (std::vector<std::string>{"100001"}));
    EXPECT_EQ(commands->CommandDocument, nullptr);
    EXPECT_EQ(manager->GetDocList().Count(), 0);
}

// The second job must leave the first one's output in place, so the target holds 1 + 2 = 3
// serials. A count of 2 would mean that the second print had replaced the first.
TEST_F(CommandExecutor, PortWithAppendAddsEachPrintToTheTarget)
{
    const std::string target = out + "all.prn";
    const TCommandFileOutcome outcome = Run("LABEL \"" + labelFile + "\"\nPORT \"" + target + "\",APPEND\nPRINT 1\nPRINT 2\n");
    EXPECT_FALSE(outcome.Stopped) << outcome.StopLineNumber << " " << LastErrorNumber << " " << LastErrorText;
    EXPECT_EQ(Serials(ReadText(target)).size(), 3u);
    // The port is emptied when the next file starts.
    Run("RETURN\n");
    EXPECT_EQ(commands->CommandPort, "");
}

// An executor that was given no windows (no MDI client) runs its file all
// the same: a PRINT prints headless, what the windowed executor prints; a
// print that needs a window (the test run's simulation) stops the file with
// its message and a non-zero status.
TEST_F(CommandExecutor, WithoutWindowsAPrintPrintsHeadlessOrStopsWithItsMessage)
{
    // Unlike the fixture's, this host has no CloseMainWindow callback, and the executor is made
    // without the second argument, the client window.
    TCommandHost host;
    host.DocManager = [this] { return manager.get(); };
    TCommandExecutor headless(host);
    // Releases the label after each run. Both executors share one document manager, so without
    // this the second would find the first one's document open instead of reading the file itself.
    const auto run = [&](TCommandExecutor& executor, const std::string& text, int mode) {
        const std::string path = testsupport::HomePath("headless.job");
        testsupport::WriteFile(path, text);
        LastErrorNumber = 0;
        const TCommandFileOutcome outcome = executor.RunCommandFile(path.c_str(), mode);
        executor.ReleaseCommandLabel();
        return outcome;
    };
    const std::string print = "LABEL \"" + labelFile + "\"\nSET Serial=300001\nPORT \"" + out + "%s.prn\"\nPRINT 2\n";
    const auto job = [&](const std::string& name) {
        std::string text = print;
        // The %s is a mark of two characters, not a printf format. job("headless") thus prints to
        // headless.prn; the runs need files of their own because their contents are compared
        // afterwards.
        return text.replace(text.find("%s"), 2, name);
    };
    TCommandFileOutcome outcome = run(headless, job("headless"), CommandModeNormal);
    EXPECT_EQ(CommandRunStatus(outcome), CommandRunComplete) << outcome.Message << " " << LastErrorText;
    const std::string headlessPrint = ReadText(out + "headless.prn");
    EXPECT_EQ(Lines(headlessPrint, "PAGE").size(), 2u);
    EXPECT_NE(headlessPrint.find("\"300001\""), std::string::npos) << headlessPrint;
    outcome = run(*commands, job("windowed"), CommandModeNormal);
    EXPECT_EQ(CommandRunStatus(outcome), CommandRunComplete);
    // The same texts and pictures (the job's number and picture names aside).
    for (const char* kind : {"TEXT", "RASTER", "DEVICE"})
        EXPECT_EQ(Lines(headlessPrint, kind), Lines(ReadText(out + "windowed.prn"), kind)) << kind;

    outcome = run(headless, job("simulated"), CommandModePrintOnly);
    EXPECT_EQ(CommandRunStatus(outcome), CommandRunStopped);
    EXPECT_EQ(outcome.StopLineNumber, 4);
    EXPECT_EQ(outcome.Message, MessageSimulationUnavailable);
    EXPECT_EQ(LastErrorNumber, MessageSimulationUnavailable);
    EXPECT_FALSE(std::filesystem::exists(out + "simulated.prn"));
}

// One row of the table below: lines are run in the given mode, then the line of the stop and the
// last error are compared. A row with stopLine 0 and error 0 expects a run that leaves no error
// behind, even where IGNOREERROR passed one over.
struct StopCase {
    const char* what;
    std::string lines;
    int mode;
    int stopLine;        // 0: the file ran to its end
    int32_t error;       // LastErrorNumber afterwards
};

// Lines count from 1, so behind the LABEL line the failing line is number 2, and with IGNOREERROR
// ON ahead of both it is number 3. The two IGNOREERROR rows are a pair: an unknown variable is
// passed over, a printer that cannot be selected stops the file all the same. The row that prints
// during a session stops at 5, after LABEL, PRINTER, PORT and SESSIONSTART.
TEST_F(CommandExecutor, StopsAndTheirMessages)
{
    const std::string label = "LABEL Shelf\n";
    const StopCase cases[] = {
        {"unknown variable", label + "SET Nothing=1\nPRINT 1\n", CommandModeNormal, 2, 1140},
        {"unknown variable passed over", "IGNOREERROR ON\n" + label + "SET Nothing=1\nIGNOREERROR OFF\n",
         CommandModeNormal, 0, 0},
        {"no label", "PRINT 1\n", CommandModeNormal, 1, MessageCommandNoLabel},
        {"missing label file", "LABEL nothere\n", CommandModeNormal, 1, MessageCommandLabelNotOpened},
        {"label with its printer", "LABEL Shelf,Shelf\nPRINTER Shelf\n", CommandModeNormal, 0, 0},
        {"printer not installed", "LABEL Shelf,\"No Such Printer\"\n", CommandModeNormal, 1,
         MessageCommandPrintFailed},
        {"printer cannot be selected", label + "PRINTER \"No Such Printer\"\n", CommandModeNormal, 2,
         MessageCommandPrinter},
        {"printer error stops even when ignored", "IGNOREERROR ON\n" + label + "PRINTER nope\nIGNOREERROR OFF\n",
         CommandModeNormal, 3, MessageCommandPrinter},
        {"unknown print parameter", label + "SETPRINTPARAM NOTAPARAM=1\n", CommandModeNormal, 2, 1357},
        {"bad value", "SET A=\n", CommandModeNormal, 1, MessageCommandBadValue},
        {"table without its value", "SETTABLE t=\n", CommandModeNormal, 1, MessageCommandBadValue},
        {"export target out of range", label + "EXPORTLABEL out.txt,-1\n", CommandModeNormal, 2,
         MessageCommandExportIndex},
        {"session print without session", label + "SESSIONPRINT 1\n", CommandModeNormal, 2,
         MessageCommandNoSession},
        {"print during a session", label + "PRINTER Shelf\nPORT \"" + out + "p.prn\"\nSESSIONSTART\nPRINT 1\n", CommandModeNormal, 5,
         MessageCommandInSession},
        {"quit in the print-only run", "QUIT\n", CommandModePrintOnly, 1, MessageCommandQuitPrintOnly},
        {"a silent message box is no error", "MESSAGEBOX \"Hello\",Title\n", CommandModeNormal, 0, 0},
        {"what has no effect goes on",
         "LOGIN me\nOEMTOANSI ON\nSETDATABASE d=x\nSETTABLE t=x\nUSERNAME u\nWORKSTATION w\nPARENTPRINTJOBID 1\n",
         CommandModeNormal, 0, 0},
    };
    for (const StopCase& c : cases) {
        commands->ReleaseCommandLabel();
        commands->IgnoreErrors = false;
        ExtLumoError().Clear();
        const TCommandFileOutcome outcome = Run(c.lines, c.mode);
        // StopLineNumber is looked at only when Stopped is set, so a file that ran through
        // compares as 0 whatever that field holds.
        EXPECT_EQ(outcome.Stopped ? outcome.StopLineNumber : 0, c.stopLine) << c.what;
        EXPECT_EQ(LastErrorNumber, c.error) << c.what << ": " << LastErrorText;
        EXPECT_EQ(CommandRunStatus(outcome), c.stopLine ? CommandRunStopped : CommandRunComplete) << c.what;
        // One row stops inside a session it started; the executor has to end that session itself.
        EXPECT_FALSE(commands->SessionActive) << c.what;
    }
    // The QUIT of the print-only row must stop its file without asking the host to close the main
    // window.
    EXPECT_EQ(mainWindowClosed, 0);
    for (const auto& box : boxes)
        ADD_FAILURE() << TLumoContents(box.text).narrow();
}

// SET finds a variable by its whole name, in any script and letter case,
// as the command file gives it (here UTF-8 without a mark): two names of
// seven Cyrillic letters are two variables, though both have the 8-bit form
// "???????". That 8-bit form still finds a variable whose name it is alone.
TEST_F(CommandExecutor, SetFindsAVariableByItsWholeName)
{
    const std::string data = testsupport::ReadFile(std::string(KAVEX_TEST_DATA) + "/labels/scripts.lbt");
    const std::string file = folder + "scripts.lbt";
    testsupport::WriteFile(file, data);
    // The same label with its second name in the code page.
    const std::string article = "L\"\\u0410\\u0440\\u0442\\u0438\\u043a\\u0443\\u043b\"";
    std::string one = data;
    // Guards the replace below, which throws std::out_of_range when it is given npos as its
    // position.
    ASSERT_NE(one.find(article), std::string::npos);
    one.replace(one.find(article), article.size(), "\"Article\"");
    const std::string oneFile = folder + "one.lbt";
    testsupport::WriteFile(oneFile, one);

    const struct {
        const char* what;
        std::string lines;
        int32_t error;
        const char16_t* counter;  // the values of "Счётчик" and of the second variable after it (empty: not set)
        const char16_t* second;
    } cases[] = {
        {"each name its own variable", "LABEL \"" + file + "\"\nSET \"Счётчик\"=111\nSET Артикул=222\n", 0, u"111",
         u"222"},
        {"letter case and blanks aside", "LABEL \"" + file + "\"\nSET \" сЧЁТЧИК \"=333\n", 0, u"333", u""},
        {"an 8-bit form that two names have names neither",
         "LABEL \"" + file + "\"\nSET \"???????\"=444\n", 1140, u"", u""},
        {"an 8-bit form that one name has", "LABEL \"" + oneFile + "\"\nSET \"???????\"=555\n", 0, u"555", u""},
        {"a whole name no variable has", "LABEL \"" + file + "\"\nSET \"Счётчиц\"=666\n", 1140, u"", u""},
    };
    for (const auto& c : cases) {
        commands->ReleaseCommandLabel();
        ExtLumoError().Clear();
        // The outcome is not kept: the error number tells how SET ended, and the values are read
        // from the label, which the executor still holds because the lines have no FILECLOSE.
        Run(c.lines);
        EXPECT_EQ(LastErrorNumber, c.error) << c.what << ": " << LastErrorText;
        ASSERT_NE(commands->CommandDocument, nullptr) << c.what;
        const TVars& vars = commands->CommandDocument->GetLabel()->GetVariables();
        ASSERT_EQ(vars.size(), 2u) << c.what;
        EXPECT_EQ(vars[0]->WholeLongName(), TLumoContents(u"Счётчик")) << c.what;
        // Both variables are compared in each row, so a value that went to the wrong variable
        // shows up as well as one that went nowhere.
        EXPECT_EQ(vars[0]->Value.utf8(), TLumoContents(c.counter).utf8()) << c.what;
        EXPECT_EQ(vars[1]->Value.utf8(), TLumoContents(c.second).utf8()) << c.what;
    }
    for (const auto& box : boxes)
        ADD_FAILURE() << TLumoContents(box.text).narrow();
}

// A refused value names its variable as the name was typed, in any script:
// in the variable's description, the format's detail and the line's detail.
TEST_F(CommandExecutor, ARefusedValueNamesItsVariableWhole)
{
    std::string data = testsupport::ReadFile(std::string(KAVEX_TEST_DATA) + "/labels/scripts.lbt");
    // "Счётчик" takes digits only.
    const std::string format = "promptv8.FormatID=0";
    ASSERT_NE(data.find(format), std::string::npos);
    data.replace(data.find(format), format.size(), "promptv8.FormatID=1");
    const std::string file = folder + "scripts.lbt";
    testsupport::WriteFile(file, data);
    // The two values are refused for different reasons: 12345678901 has eleven characters and
    // gives VarWrongLength, 12a holds a letter and gives VarBadCharacters.
    const struct {
        const char* value;
        int error;
        std::vector<std::string> details;
    } cases[] = {
        {"12345678901", VarWrongLength,
         {"VarID=10001\nVarName=Счётчик\n", "VarPrompt=数量 📦\n", "Error 15019.\nVarName=Счётчик"}},
        {"12a", VarBadCharacters, {"VarName='Счётчик'", "VarID=10001\nVarName=Счётчик\n", "VarPrompt=数量 📦\n"}},
    };
    for (const auto& c : cases) {
        commands->ReleaseCommandLabel();
        Run("LABEL \"" + file + "\"\nSET \"Счётчик\"=" + c.value + "\n");
        EXPECT_EQ(LastErrorNumber, c.error) << c.value;
        std::string details = LastErrorDetail;
        // Carriage returns are dropped so that the expected texts can be written with plain line
        // feeds.
        std::erase(details, '\r');
        for (const std::string& detail : c.details)
            EXPECT_NE(details.find(detail), std::string::npos) << detail << " in " << details;
        // A name forced into the code page would come out as question marks. None of the expected
        // texts contains one, so a single '?' in the details gives such a conversion away.
        EXPECT_EQ(details.find('?'), std::string::npos) << details;
    }
}

// The state file keeps the last values of prompted variables by their whole
// names: two names alike in their 8-bit form keep a value each from one run
// to the next. A line an older file keyed by the 8-bit name alone is still
// read, by the variable whose name that form is alone.
TEST_F(CommandExecutor, TheStateFileKeepsValuesByTheWholeName)
{
    std::string data = testsupport::ReadFile(std::string(KAVEX_TEST_DATA) + "/labels/scripts.lbt");
    // Both variables offer the value used last.
    for (size_t at; (at = data.find("promptv50.DynamicValue=0")) != std::string::npos;)
        data.replace(at, 24, "promptv50.DynamicValue=1");
    const std::string file = folder + "kept.lbt";
    testsupport::WriteFile(file, data);
    // Opens the label afresh and returns the DefaultValue of its variables, where a kept value
    // appears once the label has been read. The release comes first because a document still held
    // would show the values from before the state file changed. If no label opens, the list is
    // empty and the comparison fails without touching a null document.
    const auto values = [&](const std::string& label) {
        commands->ReleaseCommandLabel();
        EXPECT_EQ(CommandRunStatus(Run("LABEL \"" + label + "\"\n")), CommandRunComplete) << LastErrorText;
        std::vector<std::u16string> found;
        if (commands->CommandDocument)
            for (TVar* var : commands->CommandDocument->GetLabel()->GetVariables())
                found.push_back(var->DefaultValue.wide());
        return found;
    };

    const TCommandFileOutcome printed = Run("LABEL \"" + file + "\"\nSET \"Счётчик\"=111\nSET Артикул=222\nPORT \"" + out +
                                            "kept.prn\"\nPRINT 1\nFILECLOSE\n");
    EXPECT_EQ(CommandRunStatus(printed), CommandRunComplete) << LastErrorText;
    // kept.lbt has its state file kept.dvv beside it. The lines looked for begin with the whole
    // name, a tab and the value.
    const std::string kept = testsupport::ReadFile(folder + "kept.dvv");
    EXPECT_NE(kept.find("Счётчик\t111\t"), std::string::npos) << kept;
    EXPECT_NE(kept.find("Артикул\t222\t"), std::string::npos) << kept;
    EXPECT_EQ(values(file), (std::vector<std::u16string>{u"111", u"222"}));

    // A file of 8-bit names: the one variable whose 8-bit name it is takes
    // its line; a form two names share is no one's.
    testsupport::WriteFile(folder + "kept.dvv", "???????\t333\t0\t333\r\n");
    EXPECT_EQ(values(file), (std::vector<std::u16string>{u"4711", u"4711"}));
    const std::string article = "L\"\\u0410\\u0440\\u0442\\u0438\\u043a\\u0443\\u043b\"";
    ASSERT_NE(data.find(article), std::string::npos);
    data.replace(data.find(article), article.size(), "\"Article\"");
    testsupport::WriteFile(folder + "kept.lbt", data);
    // The state file is the same as before and only the label has changed: now that the second
    // name is Article, the 8-bit form belongs to the first variable, which takes 333, while the
    // second stays at 4711.
    EXPECT_EQ(values(file), (std::vector<std::u16string>{u"333", u"4711"}));
}

// A label that cannot be opened stops the file with message 180123, and the
// error text (what the error output of a command-line run shows) gives the
// reader's reason after the message's own text, not only the run log.
TEST_F(CommandExecutor, ALabelThatCannotBeOpenedNamesTheReason)
{
    // The rows fail at different depths: no profile at all, a profile with the right Magic but too
    // little behind it, and a binary label file. The 600 bytes of the last are more than the
    // 512-byte header of a compound file, so it is long enough to have one.
    const struct {
        const char* what;
        const char* file;
        std::string bytes;
        const char* reason; // a part of the reason
    } cases[] = {
        {"not a text profile", "plain.lbt", "no profile here\n", "\"Magic\""},
        {"a key missing in a section", "headless.lbt", "[GENERAL]\r\nMagic=LumoLabel\r\n", "[GENERAL]"},
        {"not a compound file", "broken.lbl", std::string(600, 'x'), "not a compound file"},
    };
    for (const auto& c : cases) {
        commands->ReleaseCommandLabel();
        ExtLumoError().Clear();
        const std::string path = folder + c.file;
        testsupport::WriteFile(path, c.bytes);
        const TCommandFileOutcome outcome = Run("LABEL \"" + path + "\"\nPRINT 1\n");
        EXPECT_EQ(outcome.Stopped ? outcome.StopLineNumber : 0, 1) << c.what;
        EXPECT_EQ(LastErrorNumber, MessageCommandLabelNotOpened) << c.what << ": " << LastErrorText;
        // The message's text with the label's name, then the reason.
        const size_t at = LastErrorText.find(path + ": ");
        EXPECT_NE(at, std::string::npos) << c.what << ": " << LastErrorText;
        // The search starts at the path, so a match in the text before it does not count. If the
        // path was not found, at is npos and this search fails too, without reading past the end.
        EXPECT_NE(LastErrorText.find(c.reason, at), std::string::npos) << c.what << ": " << LastErrorText;
        // A failed opening must not leave a half-read document in the manager's list.
        EXPECT_EQ(manager->GetDocList().Count(), 0) << c.what;
    }
    for (const auto& box : boxes)
        ADD_FAILURE() << TLumoContents(box.text).narrow();
}

// A SET value longer than the command language takes stops the file with
// a message that gives its size and the limit, also when its line is longer
// than the reader's buffer and comes in pieces (which are measured, not
// run as lines of their own).
TEST_F(CommandExecutor, ASetValueTooLongNamesItsSizeAndTheLimit)
{
    // 4096 is the first length past the limit of 4095; 10000 is the one meant to exceed the
    // reader's buffer and come in pieces.
    for (const size_t length : {size_t(4096), size_t(10000)}) {
        commands->ReleaseCommandLabel();
        ExtLumoError().Clear();
        const TCommandFileOutcome outcome =
            Run("LABEL Shelf\nSET Serial=\"" + std::string(length, 'v') + "\"\nPRINT 1\n");
        EXPECT_EQ(outcome.Stopped ? outcome.StopLineNumber : 0, 2) << length;
        EXPECT_EQ(LastErrorNumber, MessageCommandValueTooLong) << length << ": " << LastErrorText;
        // The message's values: the size and the limit.
        EXPECT_NE(LastErrorText.find(std::to_string(length)), std::string::npos) << LastErrorText.substr(0, 300);
        EXPECT_NE(LastErrorText.find("4095"), std::string::npos) << LastErrorText.substr(0, 300);
    }
    for (const auto& box : boxes)
        ADD_FAILURE() << TLumoContents(box.text).narrow();
}

// A rich text as word processors write it (27 kB of RTF) in a label file,
// in either form, prints from a command file; RTF set from the file (within
// a SET value's limit) prints too.
TEST_F(CommandExecutor, ALongRichTextPrintsFromItsLabelFile)
{
    const std::string rtf = ReadText(std::string(KAVEX_TEST_DATA) + "/rtf/writer-odt.rtf");
    // Keeps the test to its point: a shorter data file would pass without trying a long text.
    ASSERT_GT(rtf.size(), 20000u);
    lumoDocument* doc = NewDocument("Shelf", false, true);
    ASSERT_NE(doc, nullptr);
    TLabel& label = *doc->GetLabel();
    auto* rich = new TRTFText(&label, label.NextObjectId(), 200, 200);
    rich->Rect = RECT{200, 200, 10000, 5000};
    rich->AllowOverflow = true;
    rich->Contents = TLumoContents(rtf);
    // The label owns the object from here on, so there is no delete. rich stays usable below
    // because the label lives until the document is closed.
    label.AddObject(rich, false);
    // The last of the three runs sets the text through a variable named RTF, so the object is
    // bound to one before the label is saved.
    BindRichTextVariable(*rich);
    rich->UpdatePrinterMetrics();
    rich->RecalcSize();
    for (const char* extension : {".lbl", ".lbt"}) {
        const std::string path = folder + "rich" + extension;
        // One document is saved twice. The form is chosen before Commit, so that the contents of
        // each file match its extension.
        doc->SetTextForm(std::string(extension) == ".lbt");
        doc->SetDocPath(path.c_str());
        ASSERT_TRUE(doc->Commit(true)) << doc->GetLastError();
    }
    ASSERT_TRUE(manager->CloseDoc(*doc));
    // RTF in a SET value: its backslashes doubled, as escapes need.
    std::string set = "{\\\\rtf1\\\\ansi{\\\\fonttbl{\\\\f0 Liberation Sans;}}\\\\f0\\\\fs20 ";
    // The loop ends at the first size of 4000 or more. One step adds 25 characters, so the longest
    // result is 3999 + 25 + 1 for the closing brace = 4025, which stays below the 4095 a SET value
    // may have.
    while (set.size() < 4000)
        set += "Set {\\\\b from} the file. ";
    set += "}";
    for (const std::string& lines :
         {"LABEL \"" + folder + "rich.lbl\"\n", "LABEL \"" + folder + "rich.lbt\"\n",
          "LABEL \"" + folder + "rich.lbl\"\nSET RTF=\"" + set + "\"\n"}) {
        commands->ReleaseCommandLabel();
        const std::string printed = out + "rich.prn";
        // A print file left from the round before would satisfy the page count even if this round
        // printed nothing.
        std::filesystem::remove(printed);
        const TCommandFileOutcome outcome = Run(lines + "PORT \"" + printed + "\"\nPRINT 1\n");
        EXPECT_FALSE(outcome.Stopped) << lines.substr(0, 200) << LastErrorNumber << " " << LastErrorText;
        EXPECT_EQ(Lines(ReadText(printed), "PAGE").size(), 1u) << lines.substr(0, 200);
    }
    for (const auto& box : boxes)
        ADD_FAILURE() << TLumoContents(box.text).narrow();
}

// A PRINT that stops with a message no one can answer in a silent run
// prints nothing and stops the file with that message; the same label
// with what it lacked prints.
TEST_F(CommandExecutor, APrintStoppedByAMessageStopsTheFile)
{
    // The sample label again, its serial required and without a value.
    lumoDocument* doc = NewDocument("Shelf", false);
    ASSERT_NE(doc, nullptr);
    auto* serial = dynamic_cast<TPromptVar*>(FindVarById(doc->GetLabel()->GetVariables(), 10001));
    ASSERT_NE(serial, nullptr);
    // Default and current value are both emptied before saving, so the reopened label has no
    // serial to fall back on and the required value is really missing.
    serial->ValueRequired = true;
    serial->DefaultValue = TLumoContents("");
    serial->Value = TLumoContents("");
    const std::string required = folder + "Required.lbl";
    doc->SetDocPath(required.c_str());
    ASSERT_TRUE(doc->Commit(true));
    ASSERT_TRUE(manager->CloseDoc(*doc));

    // The products decide the first two rows: 99999999 x 99 is about 9.9 thousand million, more
    // than 32 bits can hold, while 2 x 3 is 6. A message of -1 asks for a stop but leaves its
    // number open.
    const struct {
        const char* what;
        std::string lines;
        int32_t message;   // 0: printed
    } cases[] = {
        {"quantity times copies past the limit", "LABEL Shelf\nPRINT 99999999,0,99\n", MessageQuantityTooLarge},
        {"within the limit", "LABEL Shelf\nPRINT 2,0,3\n", 0},
        {"a required value no one can give", "LABEL Required\nPRINT 1\n", -1},
        {"the required value given", "LABEL Required\nSET Serial=123456\nPRINT 1\n", 0},
    };
    for (const auto& c : cases) {
        commands->ReleaseCommandLabel();
        ExtLumoError().Clear();
        const std::string target = out + "stopped.prn";
        std::filesystem::remove(target);
        const TCommandFileOutcome outcome = Run("PORT \"" + target + "\"\n" + c.lines);
        if (c.message == 0) {
            EXPECT_FALSE(outcome.Stopped) << c.what << ": " << LastErrorNumber << " " << LastErrorText;
            EXPECT_TRUE(std::filesystem::exists(target)) << c.what;
            continue;
        }
        EXPECT_TRUE(outcome.Stopped) << c.what;
        EXPECT_EQ(outcome.StopLineNumber, 3) << c.what;
        EXPECT_EQ(CommandRunStatus(outcome), CommandRunStopped) << c.what;
        EXPECT_NE(outcome.Message, 0) << c.what;
        if (c.message > 0)
            EXPECT_EQ(outcome.Message, c.message) << c.what;
        // The outcome and the error global have to name the same message, so that a caller may
        // read either.
        EXPECT_EQ(LastErrorNumber, outcome.Message) << c.what;
        EXPECT_FALSE(LastErrorText.empty()) << c.what;
        // An empty or label-free print file is accepted: what counts is that no serial came out.
        EXPECT_TRUE(!std::filesystem::exists(target) || Serials(ReadText(target)).empty()) << c.what;
    }
}

// Two steps of 2 and 1 labels make one session with 3 serials in a single file, and after
// SESSIONEND no print job may still be running. The later runs have no LABEL line, since the
// executor keeps the label that the first file opened.
TEST_F(CommandExecutor, SessionsPrintInStepsAndTheSinglePrintRuleAtOnce)
{
    EXPECT_FALSE(Run("LABEL \"" + labelFile + "\"\nPORT \"" + out + "s.prn\"\nSESSIONSTART\nSESSIONPRINT 2\n"
                     "SESSIONPRINT 1\nSESSIONEND\n")
                     .Stopped);
    EXPECT_EQ(Printed("s.prn").size(), 3u);
    EXPECT_EQ(RunningPrintJobs(), 0);

    // A session the file leaves open is ended (its labels come out) and the
    // next file is not refused.
    neighbourtest::TRunLogCapture log;
    // The text ends inside the session, so the executor has to close it at the end of the file.
    // SessionEnded reports this to the caller, and the label already printed must be in o.prn.
    const TCommandFileOutcome open = Run("PORT \"" + out + "o.prn\"\nSESSIONSTART\nSESSIONPRINT 1\n");
    EXPECT_TRUE(open.SessionEnded);
    EXPECT_FALSE(commands->SessionActive);
    EXPECT_EQ(Printed("o.prn").size(), 1u);
    EXPECT_TRUE(log.Has("Print session left open"));

    // The print-only run prints a session's lines at once and ignores PORT.
    commands->CommandPort = out + "single.prn";
    EXPECT_FALSE(Run("SESSIONSTART\nSESSIONPRINT 1\nSESSIONEND\n", CommandModePrintOnly).Stopped);
    EXPECT_FALSE(commands->SessionActive);
}

TEST_F(CommandExecutor, ALabelThatCannotBeReadIsTriedFiveTimesMoreAndStopsTheFile)
{
    testsupport::WriteFile(folder + "broken.lbl", "not a label file");
    neighbourtest::TRunLogCapture log;
    const TCommandFileOutcome outcome = Run("LABEL broken\nPRINT 1\n");
    EXPECT_EQ(outcome.StopLineNumber, 1);
    EXPECT_NE(outcome.Message, 0);
    EXPECT_EQ(CommandRunStatus(outcome), CommandRunStopped);
    EXPECT_TRUE(log.Has("...CM_LABEL Create doc fail.  Doc == NULL FileName = "));
    for (int attempt = 0; attempt < 5; ++attempt)
        EXPECT_TRUE(log.Has("Attempting to open the file - attempt " + std::to_string(attempt) + ".")) << attempt;
    EXPECT_TRUE(log.Has("...CM_LABEL All attempts to open file :"));
    // The retries must leave no state behind: read-only mode is off and the command printer has no
    // name once the opening has failed.
    EXPECT_FALSE(manager->IsReadOnlyMode());
    EXPECT_EQ(GetCommandPrinter(), "");
}

TEST_F(CommandExecutor, PrintWithoutLabelPrintsTheActiveLabelAndLeavesItOpen)
{
    auto* doc = dynamic_cast<lumoDocument*>(manager->CreateDoc(LabelTemplate(), labelFile.c_str(), nullptr, 0));
    ASSERT_NE(doc, nullptr);
    // Host() gives access to the executor's own host, so a callback can still be set after
    // construction. The lambda holds the bare document pointer, which stays valid because the
    // document is not closed in this test.
    commands->Host().ActiveDocument = [doc] { return doc; };
    EXPECT_FALSE(Run("PORT \"" + out + "active.prn\"\nPRINT 1\n").Stopped);
    EXPECT_EQ(Lines(ReadText(out + "active.prn"), "PAGE").size(), 1u);
    EXPECT_EQ(commands->CommandDocument, doc);
    // The document was opened outside the command file and is therefore not owned. That is what
    // keeps ReleaseCommandLabel below from closing it.
    EXPECT_FALSE(commands->OwnsCommandDocument);
    // The end of a run from the menu forgets it without closing it.
    commands->ReleaseCommandLabel();
    EXPECT_TRUE(manager->GetDocList().Contains(doc));
}

TEST_F(CommandExecutor, ImportLabelSavesWhatTheConverterMade)
{
    // The test converter turns any file into the example text label; number
    // 9 fails.
    std::vector<std::string> calls;
    // Notes the converter number, the flags and the source, then puts a finished text label at the
    // target it is given; returning false reports a failure. The source is not opened, so
    // /data/in.csv need not exist.
    commands->Host().RunImportConverter = [&](int converter, int flags, const char* source, const char* target) {
        calls.push_back(std::to_string(converter) + "," + std::to_string(flags) + "," + source);
        if (converter == 9)
            return false;
        std::filesystem::copy_file(std::string(KAVEX_TEST_DATA) + "/labels/example.lbt", target,
                                   std::filesystem::copy_options::overwrite_existing);
        return true;
    };
    const std::string target = folder + "imported.lbl";
    EXPECT_FALSE(Run("IMPORTLABEL /data/in.csv," + target + ",3,4\n").Stopped) << LastErrorNumber << LastErrorText;
    // The last two fields of the line, 3 and 4, arrive as converter and flags.
    EXPECT_EQ(calls, std::vector<std::string>{"3,4,/data/in.csv"});
    // The converter delivered a text label, but the target is named .lbl. Opening it again through
    // the label template shows that what was saved there can be read as a label.
    auto* doc = dynamic_cast<lumoDocument*>(manager->CreateDoc(LabelTemplate(), target.c_str(), nullptr, dtNoAutoView));
    ASSERT_NE(doc, nullptr);
    EXPECT_NE(doc->GetLabel(), nullptr);
    manager->CloseDoc(*doc);
    EXPECT_EQ(manager->GetDocList().Count(), 0);

    // The line ends at the converter number, without flags. Converter 9 returns false, so the file
    // stops and no target may appear.
    EXPECT_TRUE(Run("IMPORTLABEL /data/in.csv," + folder + "never.lbl,9\n").Stopped);
    EXPECT_FALSE(std::filesystem::exists(folder + "never.lbl"));
    // No temporary file is left behind.
    for (const auto& entry : std::filesystem::directory_iterator(TempFolder()))
        EXPECT_EQ(entry.path().filename().string().rfind("limp", 0), std::string::npos) << entry.path();
}

// In the two handle modes ExecuteCommand returns false for QUIT and asks for nothing. In the
// normal run the host is asked once and the file counts as complete. The PRINT behind QUIT shows
// that the rest is not run: with no label open it would have stopped the file with an error.
TEST_F(CommandExecutor, QuitClosesTheProgramOnlyInTheNormalRun)
{
    for (int mode : {CommandModeHandleFile, CommandModeHandleLine})
        EXPECT_FALSE(commands->ExecuteCommand(mode, u"QUIT"));
    EXPECT_EQ(mainWindowClosed, 0);
    const TCommandFileOutcome outcome = Run("QUIT\nPRINT 1\n");
    EXPECT_EQ(mainWindowClosed, 1);
    EXPECT_EQ(CommandRunStatus(outcome), CommandRunComplete);
}

TEST_F(CommandExecutor, FileCloseKeepsTheUsersUnsavedChanges)
{
    auto* doc = dynamic_cast<lumoDocument*>(manager->CreateDoc(LabelTemplate(), labelFile.c_str(), nullptr,
                                                               dtNoAutoView));
    ASSERT_NE(doc, nullptr);
    // The flag alone stands for a change by the user; the label's contents are not altered.
    doc->SetDirty(true);
    // LABEL takes the user's open label without owning it.
    const TCommandFileOutcome outcome = Run("LABEL Shelf\nFILECLOSE\n");
    EXPECT_EQ(commands->CommandDocument, doc);
    EXPECT_FALSE(commands->OwnsCommandDocument);
    EXPECT_EQ(outcome.StopLineNumber, 2);
    EXPECT_TRUE(manager->GetDocList().Contains(doc));
    EXPECT_TRUE(doc->IsDirty());
    // Saved, it closes.
    doc->SetDirty(false);
    // No LABEL line is needed, because the executor still holds the document from the run before.
    // Without unsaved changes FILECLOSE closes even a label the executor does not own.
    EXPECT_FALSE(Run("FILECLOSE\n").Stopped);
    EXPECT_EQ(manager->GetDocList().Count(), 0);
}

// Of the six commands two take effect: new.txt is made and gone.txt deleted. Creating a file that
// exists, and deleting a folder, a pattern or a name that is not there, change nothing and do not
// stop the file.
TEST_F(CommandExecutor, FileCommandsTouchOnlyTheFileNamed)
{
    const std::string dir = testsupport::HomePath("files/");
    std::filesystem::create_directories(dir + "sub");
    testsupport::WriteFile(dir + "keep.txt", "keep");
    testsupport::WriteFile(dir + "gone.txt", "gone");
    testsupport::WriteFile(dir + "a1.txt", "a1");
    EXPECT_FALSE(Run("CREATEFILE " + dir + "new.txt\nCREATEFILE " + dir + "keep.txt\nDELETEFILE " + dir +
                     "gone.txt\nDELETEFILE " + dir + "sub\nDELETEFILE " + dir + "a*.txt\nDELETEFILE " + dir +
                     "nothing.txt\n")
                     .Stopped);
    // A new file is given this text rather than being left empty, so keep.txt still reading "keep"
    // proves that an existing file is not written over.
    EXPECT_EQ(ReadText(dir + "new.txt"), "LumoLabel");
    EXPECT_EQ(ReadText(dir + "keep.txt"), "keep");
    EXPECT_FALSE(std::filesystem::exists(dir + "gone.txt"));
    EXPECT_TRUE(std::filesystem::is_directory(dir + "sub"));
    EXPECT_TRUE(std::filesystem::exists(dir + "a1.txt"));  // no pattern is expanded
}

// The same PRINTJOBNAME line is run in both modes: the print-only run leaves the global name
// empty, the normal run sets it. No print takes the name up here, so TearDown clears it.
TEST_F(CommandExecutor, PrintJobNameAndPortAreIgnoredInThePrintOnlyRun)
{
    Run("PRINTJOBNAME nightly\nPORT x.prn\n", CommandModePrintOnly);
    EXPECT_EQ(DeskTop.CommandFileJobName, "");
    EXPECT_EQ(commands->CommandPort, "");
    Run("PRINTJOBNAME nightly\n");
    EXPECT_EQ(DeskTop.CommandFileJobName, "nightly");
}

// The name waits in DeskTop.CommandFileJobName from the first file to the second, where the first
// PRINT uses it up. The second job then goes by the label's file name, Shelf.lbl. APPEND keeps the
// JOB lines of both prints in one file.
TEST_F(CommandExecutor, AJobNameNamesTheNextJobOnlyAndWaitsForItAcrossFiles)
{
    Run("PRINTJOBNAME nightly\n");
    const std::string target = out + "named.prn";
    EXPECT_FALSE(Run("LABEL Shelf\nPORT \"" + target + "\",APPEND\nPRINT 1\nPRINT 1\n").Stopped);
    const std::vector<std::string> jobs = Lines(ReadText(target), "JOB ");
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_NE(jobs[0].find("nightly"), std::string::npos) << jobs[0];
    EXPECT_NE(jobs[1].find("Shelf.lbl"), std::string::npos) << jobs[1];
    EXPECT_EQ(DeskTop.CommandFileJobName, "");
}

} // namespace

namespace {

// The label handles over the same labels.
class LabelHandles : public CommandExecutor {
protected:
    // The base class leaves SilentMode on. It is switched off here so that the tests can see
    // whether a handle operation puts it back. The handles refer to the executor, which therefore
    // has to exist first.
    void SetUp() override
    {
        CommandExecutor::SetUp();
        SilentMode = false;
        handles = std::make_unique<TLabelHandles>(*commands);
    }
    // The handles hold a reference to *commands, so they go before the base class destroys the
    // executor.
    void TearDown() override
    {
        handles.reset();
        CommandExecutor::TearDown();
    }
    std::unique_ptr<TLabelHandles> handles;
};

// A handle is an index into a table of slots and is counted per file. Opening Shelf by path and by
// bare name gives handle 0 twice, with OpenCount 2. The first LabelClose brings the count to 1 and
// keeps the label; the second frees the slot and closes the document.
TEST_F(LabelHandles, OpenCountsSlotsAndBadHandles)
{
    const int a = handles->LabelOpen(labelFile);
    ASSERT_EQ(a, 0) << LastErrorNumber << " " << LastErrorText;
    EXPECT_EQ(handles->LabelOpen("Shelf"), a);  // the same file, counted
    EXPECT_EQ(handles->Get(a)->OpenCount, 2);
    EXPECT_FALSE(manager->IsReadOnlyMode());
    EXPECT_FALSE(SilentMode);  // put back after every operation
    EXPECT_TRUE(handles->IsAutomationDocument(labelFile.c_str()));
    EXPECT_FALSE(handles->IsAutomationDocument(nullptr));
    // Letter case does not matter here: SHELF is found in a path that ends in Shelf.lbl.
    EXPECT_TRUE(handles->LabelPathContains(a, "SHELF"));
    EXPECT_TRUE(handles->LabelClose(a));
    ASSERT_NE(handles->Get(a), nullptr);
    EXPECT_TRUE(handles->LabelClose(a));
    EXPECT_EQ(handles->Get(a), nullptr);
    EXPECT_EQ(manager->GetDocList().Count(), 0);

    // The values lie on both sides of the table's bounds: -1 below it, 100 just past its last
    // slot, 1 << 30 far beyond, and 5 inside it but not in use. The calls must refuse them without
    // touching a slot.
    for (int bad : {-1, 5, 100, 1 << 30}) {
        EXPECT_FALSE(handles->LabelClose(bad));
        EXPECT_FALSE(handles->LabelPrint(bad, "1"));
        EXPECT_FALSE(handles->LabelSetVariable(bad, "x", u"1", -9999, -9999));
        EXPECT_FALSE(handles->LabelSessionStart(bad));
        EXPECT_FALSE(handles->ExecuteHandleCommand(bad, u"PRINT 1"));
        EXPECT_EQ(handles->LabelGetVariableName(bad, 1), "");
    }

    EXPECT_EQ(handles->LabelOpen(folder + "missing.lbl"), -1);
    EXPECT_EQ(handles->GetLastErrorId(), MessageCommandLabelNotOpened);
    // A printer that is not installed: the failure is -1, never a handle.
    EXPECT_EQ(handles->LabelOpenWithPrinter(labelFile, "No Such Printer"), -1);
    EXPECT_EQ(handles->GetLastErrorId(), MessageCommandPrintFailed);
}

// Opening one file again would share its slot, so each slot needs a copy of its own. Slots are
// handed out in rising order, copy i at handle i. When HandleSlots are taken, labelFile, which is
// not open yet, finds none and gives -1.
TEST_F(LabelHandles, TheHundredAndFirstLabelFindsNoSlot)
{
    for (int i = 0; i < HandleSlots; ++i) {
        const std::string copy = folder + "copy" + std::to_string(i) + ".lbl";
        std::filesystem::copy_file(labelFile, copy);
        ASSERT_EQ(handles->LabelOpen(copy), i);
    }
    EXPECT_EQ(handles->LabelOpen(labelFile), -1);
    EXPECT_EQ(handles->GetLastErrorId(), ErrorHandleTableFull);
}

TEST_F(LabelHandles, PrintOptionsPortAndSessions)
{
    // The printer's own output file gets a different name from the PORT target below, so the test
    // can tell which of the two a print went to.
    ASSERT_TRUE(SetVirtualPrinterProfileValue("Shelf", "PrintFile", out + "session.prn"));
    const int h = handles->LabelOpen(labelFile);
    ASSERT_GE(h, 0);
    EXPECT_TRUE(handles->LabelSetPrinter(h, "Shelf"));
    EXPECT_TRUE(handles->ExecuteHandleCommand(h, u"PORT \"" + TLumoContents(out + "h.prn").wide() + u"\""));
    // The option word is the fifth field; the three empty fields before it are left unset. Its
    // letter case does not matter, as the lower-case "simulate" below shows.
    EXPECT_TRUE(handles->LabelPrint(h, "2,,,,PUREPRINT"));
    EXPECT_EQ(Lines(ReadText(out + "h.prn"), "PAGE").size(), 2u);
    // SIMULATE is the quiet run: nothing printed.
    std::filesystem::remove(out + "h.prn");
    // Succeeds like a real print. The file was removed just before, so its absence speaks for this
    // call alone.
    EXPECT_TRUE(handles->LabelPrint(h, "3,,,,simulate"));
    EXPECT_FALSE(std::filesystem::exists(out + "h.prn"));

    // Ending a session that was not started and starting one twice are both refused. The refused
    // second start must leave the running session intact, which the two pages printed afterwards
    // confirm.
    EXPECT_FALSE(handles->LabelSessionEnd(h));
    EXPECT_TRUE(handles->LabelSessionStart(h));
    EXPECT_FALSE(handles->LabelSessionStart(h));
    EXPECT_TRUE(handles->LabelSessionPrint(h, "2"));
    EXPECT_TRUE(handles->LabelSessionEnd(h));
    EXPECT_EQ(Lines(ReadText(out + "session.prn"), "PAGE").size(), 2u);
    EXPECT_EQ(RunningPrintJobs(), 0);
}

TEST_F(LabelHandles, VariablesAndTheLinesOfAHandle)
{
    const int h = handles->LabelOpen(labelFile);
    ASSERT_GE(h, 0);
    EXPECT_FALSE(handles->LabelSetVariable(h, "Nothing", u"1", -9999, -9999));
    EXPECT_EQ(handles->GetLastErrorId(), 1140);
    EXPECT_TRUE(handles->LabelSetVariable(h, "Serial", u"700001", -9999, -9999));
    // A SET failure stops also with IGNOREERROR; QUIT leaves the program
    // alone; a syntax error stops without a message.
    EXPECT_TRUE(handles->ExecuteHandleCommand(h, u"IGNOREERROR ON"));
    EXPECT_FALSE(handles->ExecuteHandleCommand(h, u"SET Nothing=1"));
    // The setting lasts from one call to the next, so it is taken back before the following lines
    // are tried.
    EXPECT_TRUE(handles->ExecuteHandleCommand(h, u"IGNOREERROR OFF"));
    EXPECT_TRUE(handles->ExecuteHandleCommand(h, u"QUIT"));
    EXPECT_EQ(mainWindowClosed, 0);
    // The failed SET left 1140 behind. Cleared here, the number can show that the syntax error
    // adds no message of its own.
    LastErrorNumber = 0;
    EXPECT_FALSE(handles->ExecuteHandleCommand(h, u"NOSUCHCOMMAND"));
    EXPECT_EQ(handles->GetLastErrorId(), 0);
    EXPECT_TRUE(handles->ExecuteHandleCommand(h, u"EXPORTLABEL x"));
    // SetProperty answers 0 for a name it knows and -1 for another. The value goes into the
    // executor, not into a label, which is why it needs no handle.
    EXPECT_EQ(handles->SetProperty("AutoPreviewDataFile", "data.txt"), 0);
    EXPECT_EQ(commands->AutoPreviewDataFile, "data.txt");
    EXPECT_EQ(handles->SetProperty("Other", "1"), -1);
    commands->AutoPreviewDataFile.clear();
}

TEST_F(LabelHandles, LabelOpenExTracesItsStepsAndKeepsTheRunSilent)
{
    neighbourtest::TRunLogCapture log;
    // Gives the document itself where LabelOpen gives an index. Blanks around the name are
    // ignored: the call with the bare path below returns the same document.
    lumoDocument* doc = handles->LabelOpenEx("  " + labelFile + "  ");
    ASSERT_NE(doc, nullptr) << LastErrorNumber << " " << LastErrorText;
    EXPECT_EQ(handles->LabelOpenEx(labelFile), doc);
    EXPECT_TRUE(handles->HasOpenExHandles());
    EXPECT_TRUE(SilentMode);  // while a document of the second table is open
    for (const char* line : {"...LabelOpenEx BEGIN", "....LabelName: ", "....AutoDoc is NULL",
                             "....Calling CreateDoc for ", "....TDocument is not NULL", "...LabelOpenEx END"})
        EXPECT_TRUE(log.Has(line)) << line;
    EXPECT_EQ(handles->LabelOpenEx(folder + "missing.lbl"), nullptr);
    EXPECT_NE(handles->GetLastErrorId(), 0);
    // With a printer: only an installed one, named while the label opens.
    EXPECT_EQ(handles->LabelOpenExWithPrinter(labelFile, "No Such Printer"), nullptr);
    EXPECT_EQ(handles->GetLastErrorId(), MessageCommandPrintFailed);
    EXPECT_EQ(handles->LabelOpenExWithPrinter(labelFile, "Shelf"), doc);
    EXPECT_EQ(GetCommandPrinter(), "");
}

// ForgetExHandle drops the table's entry for a file without closing its document. SilentMode
// follows the table: it stays on while an entry is left and goes off with the last one.
TEST_F(LabelHandles, ExHandlesAreForgottenAndSilenceFollows)
{
    ASSERT_NE(handles->LabelOpenEx(labelFile), nullptr);
    EXPECT_TRUE(SilentMode);
    handles->ForgetExHandle(folder + "other.lbl");
    EXPECT_TRUE(handles->HasOpenExHandles()) << "another file's handle stays";
    handles->ForgetExHandle(labelFile);
    EXPECT_FALSE(handles->HasOpenExHandles());
    EXPECT_FALSE(SilentMode);
    EXPECT_EQ(manager->GetDocList().Count(), 1) << "the document stays open";
    // The path is followed by a carriage return and line feed, even though it is the last entry.
    EXPECT_EQ(handles->GetOpenDocumentList(), labelFile + "\r\n");
}

TEST_F(LabelHandles, TheDefaultPrinterIsChosenOnlyAmongInstalledOnes)
{
    ASSERT_TRUE(InstallPdfPrinter("Paper"));
    // SetUp built the printer list before "Paper" was installed, so the list is made anew.
    VerifyPrinters(nullptr, false);
    EXPECT_EQ(handles->SelectDefaultPrinterSilent("No Such Printer"), -1);
    EXPECT_EQ(handles->GetLastErrorId(), MessageCommandPrintFailed);
    // A refused name does not count as a choice: DefaultPrinterSelected turns true only with the
    // successful call that follows.
    EXPECT_FALSE(handles->DefaultPrinterSelected());
    EXPECT_EQ(handles->SelectDefaultPrinterSilent("Paper"), 0);
    EXPECT_TRUE(handles->DefaultPrinterSelected());
    EXPECT_EQ(GetDefaultPrinterName(), "Paper");
    EXPECT_EQ(handles->SelectDefaultPrinter("Shelf", false), 0);
    EXPECT_EQ(GetDefaultPrinterName(), "Shelf");
    EXPECT_FALSE(SilentMode);
    EXPECT_EQ(handles->GetProcessId(), int(::getpid()));
}

// Part 0 is the whole text, with the build number put between the version and what follows the
// blank: "5.0.2 beta" gives "5.0.2.9348 beta". Parts 2 and 3 pick the second and third number of
// the version, part 4 the build. An empty product keeps the dots of its three missing numbers.
TEST(VersionString, Parts)
{
    const struct {
        const char* product;
        int part;
        const char* text;
    } cases[] = {
        {"5.0.2", 0, "5.0.2.9348"}, {"5.0.2", 4, "9348"},        {"5.0.2", 2, "0"},
        {"5.0.2 beta", 0, "5.0.2.9348 beta"}, {"5.0.2 beta", 3, "2"}, {"", 0, "...9348"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatVersionString(c.product, 9348, c.part), c.text) << c.product << " " << c.part;
}

// A printer whose job failed.
class TFailingPrinter : public TLumoBasePrinter {
public:
    // Sets a bit in the base class's Error directly, so a test gets a failed job without printing
    // one.
    void Fail() { Error |= 0x4000; }
};

TEST_F(LabelHandles, PrinterErrorsAreKeptSilentlyAndTakenOnce)
{
    TFailingPrinter printer;
    TPrintout printout("Job");
    printer.SetSilentErrors(true);
    printer.Fail();
    printer.ReportError(nullptr, printout);
    EXPECT_TRUE(boxes.empty());
    EXPECT_NE(printer.TakeErrorText().find("\"Job\" could not be printed"), std::string::npos);
    // TakeErrorText hands the text over and forgets it, so a second call in a row returns an empty
    // one.
    EXPECT_EQ(printer.TakeErrorText(), "");
    // Without the flag the error is shown, and kept all the same.
    printer.SetSilentErrors(false);
    printer.Fail();
    printer.ReportError(nullptr, printout);
    EXPECT_EQ(boxes.size(), 1u);
    // The earlier text has already been taken, so one found here comes from the second report, the
    // one that also showed a box.
    EXPECT_NE(printer.TakeErrorText(), "");
}

// A bitmap file of 2 x 2 pixels.
void WriteSmallBmp(const std::string& path)
{
    // 14 bytes of file header, 40 of info header and 16 of pixels: a row of two 24-bit pixels
    // takes 6 bytes and is padded to 8, since BMP rows end on a multiple of four, and there are
    // two rows.
    std::string bytes(14 + 40 + 16, '\0');
    // Writes the low byte first, the order BMP fields have on disk, whatever the byte order of the
    // machine.
    const auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + size_t(i)] = char(uint8_t(v >> (8 * i)));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, uint32_t(bytes.size()));
    // The offset of the pixels, 14 + 40 for the two headers.
    put32(10, 54);
    put32(14, 40);
    put32(18, 2);
    put32(22, 2);
    // The number of planes and the bits per pixel are 16-bit fields. Both values fit into the low
    // byte, and the high bytes are zero from the start.
    bytes[26] = 1;
    bytes[28] = 24;
    for (size_t i = 54; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    testsupport::WriteFile(path, bytes);
}

TEST_F(LabelHandles, VariablePropertiesByTheirFieldNames)
{
    const int h = handles->LabelOpen(labelFile);
    ASSERT_GE(h, 0);
    // Property names are found in either letter case, as "length" shows, while variable names are
    // not: "SERIAL" gives no answer.
    const struct {
        const char* variable;
        const char* property;
        const char* text;  // nullptr: no answer
    } cases[] = {
        {"Serial", "Length", "6"},          {"Serial", "length", "6"},
        {"Serial", "DefaultValue", "100001"}, {"Serial", "FormatID", "1"},
        {"Serial", "IncrementType", "1"},   {"Serial", "FixedLength", "0"},
        {"Serial", "DefaultType", "1"},     {"Serial", "StepInt", "1"},
        {"Serial", "Colour", nullptr},      {"SERIAL", "Length", nullptr},
        {"Nobody", "Length", nullptr},          {"Barcode", "Prompt", nullptr},
    };
    for (const auto& c : cases) {
        // Starts with a text of its own, so that a failed lookup has to empty it and not merely
        // leave it alone.
        std::string text = "old";
        EXPECT_EQ(handles->Get(h)->GetVariableProperty(c.variable, c.property, text), c.text != nullptr)
            << c.variable << "." << c.property;
        EXPECT_EQ(text, c.text ? c.text : "") << c.variable << "." << c.property;
        EXPECT_EQ(handles->LabelGetVariableProperty(h, c.variable, c.property), c.text ? c.text : "");
    }
    EXPECT_EQ(handles->LabelGetVariableProperty(7, "Serial", "Length"), "");
}

// The handles give and take the variables' names whole: UTF-8 for a name
// the code page cannot hold. An 8-bit name ('?' for what the code page
// lacks) finds the one variable whose 8-bit name it is alone.
TEST_F(LabelHandles, VariablesAreListedAndFoundByTheirWholeNames)
{
    const std::string data = testsupport::ReadFile(std::string(KAVEX_TEST_DATA) + "/labels/scripts.lbt");
    const std::string file = folder + "scripts.lbt";
    testsupport::WriteFile(file, data);
    const int h = handles->LabelOpen(file);
    ASSERT_GE(h, 0) << LastErrorNumber << " " << LastErrorText;
    ASSERT_EQ(handles->LabelGetVariableCount(h), 2);
    // Variables are numbered from 1 here, whereas the label's own list, used as vars below, counts
    // from 0.
    EXPECT_EQ(handles->LabelGetVariableName(h, 1), "Счётчик");
    EXPECT_EQ(handles->LabelGetVariableName(h, 2), "Артикул");
    const struct {
        const char* variable;
        const char* property;
        const char* text;  // nullptr: no answer
    } cases[] = {
        {"Счётчик", "ID", "10001"},         {"Артикул", "ID", "10002"},
        {"Артикул", "LongName", "Артикул"}, {"Счётчик", "Prompt", "数量 📦"},
        {"???????", "ID", nullptr},          {"СЧЁТЧИК", "ID", nullptr},
        {"Сумма", "ID", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(handles->LabelGetVariableProperty(h, c.variable, c.property), c.text ? c.text : "")
            << c.variable << "." << c.property;
    EXPECT_TRUE(handles->LabelSetVariable(h, "Артикул", u"222", -9999, -9999)) << LastErrorText;
    const TVars& vars = handles->Get(h)->Label()->GetVariables();
    // The first variable is still empty, which shows that the value went to the second alone
    // although their 8-bit names are alike.
    EXPECT_EQ(vars[0]->Value.utf8(), "");
    EXPECT_EQ(vars[1]->Value.utf8(), "222");
    EXPECT_FALSE(handles->LabelSetVariable(h, "Сумма", u"1", -9999, -9999));
    EXPECT_EQ(handles->GetLastErrorId(), 1140);
    EXPECT_NE(LastErrorDetail.find("VarName=Сумма"), std::string::npos) << LastErrorDetail;
    // Closed before the file is rewritten below, because a handle still open would go on giving
    // the label as it was read the first time.
    EXPECT_TRUE(handles->LabelClose(h));

    // The second name in the code page: the 8-bit form finds the other alone,
    // and a name in the code page's bytes (not UTF-8) is read in the code page.
    std::string one = data;
    const std::string article = "L\"\\u0410\\u0440\\u0442\\u0438\\u043a\\u0443\\u043b\"";
    ASSERT_NE(one.find(article), std::string::npos);
    // The final e is written as \x65 because a hex escape takes in the hex digits that follow it:
    // a plain e after \xdf would be read as part of that escape.
    one.replace(one.find(article), article.size(), "\"Gr\xf6\xdf\x65\"");
    testsupport::WriteFile(file, one);
    const int g = handles->LabelOpen(file);
    ASSERT_GE(g, 0);
    EXPECT_EQ(handles->LabelGetVariableName(g, 2), "Gr\xf6\xdf\x65");
    EXPECT_EQ(handles->LabelGetVariableProperty(g, "???????", "ID"), "10001");
    EXPECT_EQ(handles->LabelGetVariableProperty(g, "Gr\xf6\xdf\x65", "ID"), "10002");
    // The same name, this time as UTF-8, finds the same variable, so a caller may use either
    // encoding.
    EXPECT_EQ(handles->LabelGetVariableProperty(g, "Größe", "ID"), "10002");
}

TEST_F(LabelHandles, StopUpdatesKeepsThePrintedValuesUntilAPrintWithoutIt)
{
    const int h = handles->LabelOpen(labelFile);
    ASSERT_GE(h, 0);
    TLabel* label = handles->Get(h)->Label();
    auto* serial = dynamic_cast<TText*>(label->FindObjectByName("SerialText"));
    ASSERT_NE(serial, nullptr);
    ASSERT_TRUE(handles->ExecuteHandleCommand(h, u"PORT \"" + TLumoContents(out + "u.prn").wide() + u"\""));
    ASSERT_TRUE(handles->LabelPrint(h, "1"));
    // The text after an ordinary print is the measure for the end of the test: the last print,
    // again without the option, has to bring exactly this back.
    const std::string editing = serial->Contents.narrow();
    EXPECT_TRUE(handles->LabelPrint(h, "3,,,,stopupdates"));
    EXPECT_TRUE(label->StopUpdates);
    // Nothing puts the variables' values into the objects any more.
    serial->SetContents(TLumoContents("mark"), -1, -1);
    label->ApplyVariableValues();
    EXPECT_EQ(serial->Contents.narrow(), "mark");
    EXPECT_TRUE(handles->LabelPrint(h, "1"));
    EXPECT_FALSE(label->StopUpdates);
    EXPECT_EQ(serial->Contents.narrow(), editing);
}

// Locked ties the label to its present printer. Naming that printer again succeeds, another one is
// refused with an error of its own and DeviceName stays as it was. Once the lock is off, the same
// call goes through.
TEST_F(LabelHandles, AFixedPrinterTakesOnlyItsOwnName)
{
    ASSERT_TRUE(InstallPdfPrinter("Paper"));
    VerifyPrinters(nullptr, false);
    const int h = handles->LabelOpen(labelFile);
    ASSERT_GE(h, 0);
    TLumoPrinter& printer = handles->Get(h)->Label()->GetPrinter();
    printer.Locked = true;
    EXPECT_TRUE(handles->LabelSetPrinter(h, "Shelf"));
    EXPECT_FALSE(handles->LabelSetPrinter(h, "Paper"));
    EXPECT_EQ(handles->GetLastErrorId(), MessageHandleFixedPrinter);
    EXPECT_EQ(printer.DeviceName, "Shelf");
    printer.Locked = false;
    EXPECT_TRUE(handles->LabelSetPrinter(h, "Paper"));
    EXPECT_EQ(printer.DeviceName, "Paper");
}

TEST_F(LabelHandles, StockFilesBecomeTextLabelsWithTheirBackgroundBeside)
{
    const std::string picture = folder + "back.bmp";
    WriteSmallBmp(picture);
    auto* stock = dynamic_cast<TStockDocument*>(
        manager->CreateDoc(StockTemplate(), nullptr, nullptr, dtNewDoc | dtNoAutoView));
    ASSERT_NE(stock, nullptr);
    TLabel& stockLabel = *stock->GetLabel();
    stockLabel.SetLabelSize(4200, 2100);
    stockLabel.BackgroundPresent = true;
    stockLabel.BackgroundPath = picture;
    // The picture is passed as a unique_ptr, so the stock label owns it. BackgroundPath is set
    // separately and names the file the conversion has to go by.
    stockLabel.SetBackgroundPicture(
        std::unique_ptr<TGraphics>(TGraphics::TGraphicsFromFile(&stockLabel, 9876, 0, 0, picture.c_str())));
    ASSERT_NE(stockLabel.GetBackgroundPicture(), nullptr);
    const std::string stockFile = folder + "roll.stk";
    stock->SetDocPath(stockFile.c_str());
    ASSERT_TRUE(stock->Commit(true)) << stock->GetLastError();
    manager->CloseDoc(*stock);

    const std::string target = folder + "roll.lbt";
    // The target already exists with contents that are no label, so reading it further down can
    // succeed only if the conversion replaced them.
    testsupport::WriteFile(target, "an older file");
    EXPECT_EQ(handles->ConvertStockToText(stockFile, target), 0);
    EXPECT_TRUE(std::filesystem::exists(folder + "roll.bmp"));
    // The stock's own text form, naming the picture.
    TLabel text(LabelKindStock);
    text.SetFilePath(target);
    // The target is a text profile, so this form is chosen before Read.
    text.SetProfileForm(true);
    ASSERT_TRUE(text.File().Read()) << text.LastStreamError;
    EXPECT_EQ(text.BackgroundPath, folder + "roll.bmp");
    EXPECT_FALSE(text.BackgroundEmbedded);
    EXPECT_EQ(text.GetLabelWidth(), 4200);
    EXPECT_EQ(manager->GetDocList().Count(), 0);

    // A stock that cannot be read, and a target that cannot be written.
    EXPECT_EQ(handles->ConvertStockToText(folder + "missing.stk", target), -2);
    EXPECT_EQ(handles->ConvertStockToText(stockFile, folder + "no/such/folder/x.lbt"), -1);
    EXPECT_TRUE(text.File().Read()) << "the written target stays";
    EXPECT_EQ(manager->GetDocList().Count(), 0);
    EXPECT_FALSE(SilentMode);
}

TEST_F(LabelHandles, ImportedPicturesMayForgetTheirFiles)
{
    // A label with a picture named by its file, and one bound to a variable
    // (no printer serves a bound picture).
    const std::string picture = folder + "logo.bmp";
    WriteSmallBmp(picture);
    lumoDocument* source = NewDocument("Shelf", false);
    ASSERT_NE(source, nullptr);
    TLabel& sourceLabel = *source->GetLabel();
    TGraphics* logo = TGraphics::TGraphicsFromFile(&sourceLabel, sourceLabel.NextObjectId(), 100, 100, picture.c_str());
    ASSERT_NE(logo, nullptr);
    logo->Name = "Logo";
    sourceLabel.AddObject(logo, false);
    const std::string text = folder + "source.lbl";
    source->SetDocPath(text.c_str());
    ASSERT_TRUE(source->Commit(true));
    manager->CloseDoc(*source);
    commands->Host().RunImportConverter = [&](int, int, const char*, const char* target) {
        std::filesystem::copy_file(text, target, std::filesystem::copy_options::overwrite_existing);
        return true;
    };

    // reset is the last argument of ImportLabelFile: false keeps the picture's file name, true
    // empties it. In both rounds the pixels in Dib must still be there, as they are stored with
    // the label.
    for (const bool reset : {false, true}) {
        const std::string target = folder + (reset ? "reset.lbl" : "kept.lbl");
        EXPECT_TRUE(handles->ImportLabelFile(1, 0, "/data/in.csv", target, reset)) << reset;
        auto* doc = dynamic_cast<lumoDocument*>(manager->CreateDoc(LabelTemplate(), target.c_str(), nullptr,
                                                                   dtNoAutoView));
        ASSERT_NE(doc, nullptr) << reset;
        auto* imported = dynamic_cast<TGraphics*>(doc->GetLabel()->FindObjectByName("Logo"));
        ASSERT_NE(imported, nullptr) << reset;
        EXPECT_EQ(imported->FileName.narrow(), reset ? "" : picture);
        EXPECT_NE(imported->Dib, nullptr) << "the picture itself stays";
        manager->CloseDoc(*doc);
    }
    // The converter wrote into the target's folder; nothing is left there.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().rfind("limp", 0), std::string::npos) << entry.path();

    // The imported label's objects, asked through a handle or without one.
    EXPECT_FALSE(handles->LabelHasUnsupportedObjects(labelFile));
    EXPECT_EQ(manager->GetDocList().Count(), 0) << "a temporary handle closes its label";
    const int h = handles->LabelOpen(folder + "kept.lbl");
    ASSERT_GE(h, 0);
    auto* bound = dynamic_cast<TGraphics*>(handles->Get(h)->Label()->FindObjectByName("Logo"));
    ASSERT_NE(bound, nullptr);
    // The binding is made on the open label and not saved, so the answer for "kept" can be true
    // only if it comes from the label behind this handle and not from a fresh read of the file.
    bound->Var = handles->Get(h)->Label()->GetVariables()[0];
    EXPECT_TRUE(handles->LabelHasUnsupportedObjects("kept"));
    // The question leaves the handle's count as it found it, so one LabelClose would still close
    // the label.
    EXPECT_EQ(handles->Get(h)->OpenCount, 1);
    EXPECT_FALSE(handles->LabelHasUnsupportedObjects(folder + "missing.lbl"));
    // Var was set by hand, without raising the variable's UseCount, so it is taken back before the
    // label goes.
    bound->Var = nullptr;
}

TEST_F(LabelHandles, NewDocumentsProxyReleaseAndTheJobName)
{
    // Switched on so that the check below can show that making the document leaves this setting as
    // it was.
    DeskTop.NewLabelWizardSwitch = true;
    lumoDocument* doc = handles->NewLabelDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_NE(doc->GetLabel(), nullptr);
    EXPECT_TRUE(manager->GetDocList().Contains(doc));
    EXPECT_TRUE(DeskTop.NewLabelWizardSwitch);
    manager->CloseDoc(*doc);

    std::vector<int> sent;
    // Collects the commands instead of sending them to a window. A request sends one release
    // command and records its id, 12, which stays until ReleaseServerProxies sets it back to -1.
    commands->Host().SendMainCommand = [&](int command) { sent.push_back(command); };
    EXPECT_TRUE(handles->RequestProxyRelease(12));
    EXPECT_EQ(handles->GetRecordedProxyId(), 12);
    EXPECT_EQ(sent, std::vector<int>{TLabelHandles::CommandReleaseProxies});
    handles->ReleaseServerProxies();
    EXPECT_EQ(handles->GetRecordedProxyId(), -1);

    // Called on the class, without a handle: the name goes into the same global that PRINTJOBNAME
    // sets, where it waits for the next job.
    EXPECT_TRUE(TLabelHandles::SetPrintJobName("nightly"));
    EXPECT_EQ(DeskTop.CommandFileJobName, "nightly");
}

} // namespace

}  // namespace command_executor_test
