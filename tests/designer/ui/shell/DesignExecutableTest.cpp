// The Design executable as a user starts it: offscreen, with a command file
// and the option -x it starts, runs the file, closes and ends with 0; its
// run log shows the start-up and the shut-down.
#include "tests/support/PrivateCups.h"
#include "tests/support/TestHome.h"

#include <QString>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace design_executable_test {

namespace {

using testsupport::Home;
using testsupport::HomePath;
using testsupport::ReadFile;
using testsupport::Run;
using testsupport::WriteFile;

std::string BinFolder()
{
    return std::filesystem::canonical("/proc/self/exe").parent_path().string();
}

// Runs Design with arguments; answers its exit status and appends the lines
// its run log gained to *log.
int RunDesign(const std::string& arguments, std::string* log, std::string* printed = nullptr,
              const std::string& environment = "")
{
    const std::string bin = BinFolder();
    const std::string logFile = bin + "/LUMORUN.LOG";
    std::uintmax_t before = std::filesystem::exists(logFile) ? std::filesystem::file_size(logFile) : 0;
    std::string output;
    const int status = Run("cd '" + Home() + "' && KAVEX_HOME='" + Home() + "' QT_QPA_PLATFORM=offscreen " + environment + " timeout 60 '" +
                               bin + "/Design' " + arguments + " 2>&1",
                           &output);
    if (log && std::filesystem::exists(logFile)) {
        std::string all = ReadFile(logFile);
        *log = all.substr(std::min<size_t>(before, all.size()));
    }
    if (printed)
        *printed = output;
    return status;
}

TEST(DesignExecutable, RunsACommandFileAndClosesWithItsRunLog)
{
    const std::string job = HomePath("work/run.job");
    WriteFile(job, "; nothing to do\r\n");
    std::string log;
    EXPECT_EQ(RunDesign("-log -x '" + job + "'", &log), 0);
    const char* const steps[] = {"LOG FILE BEGIN", "..InitInstance BEGIN", "...InitMainWindow BEGIN",
                                 "....Frame Created", "....StatusBar Created", "...InitMainWindow END",
                                 "..InitInstance END"};
    size_t at = 0;
    for (const char* step : steps) {
        size_t found = log.find(step, at);
        EXPECT_NE(found, std::string::npos) << "missing or out of order: " << step << "\n" << log;
        if (found != std::string::npos)
            at = found;
    }
    // A silent run (a command file with -x) stores no window placement.
    const std::string user = ReadFile(HomePath("registry/HKEY_CURRENT_USER.reg"));
    EXPECT_EQ(user.find("\"CmdShow\"="), std::string::npos);
    EXPECT_EQ(user.find("\"Left\"="), std::string::npos);
    // The shut-down is logged after the start-up.
    EXPECT_NE(log.find("..Application shut-down END", at), std::string::npos) << log;
}

TEST(DesignExecutable, TheExitStatusTellsHowTheCommandFileEnded)
{
    const struct {
        const char* lines;   // null: no file
        int status;
        const char* said;    // on the error output
    } cases[] = {
        {"PORT out.prn\r\nRETURN\r\nSET A\r\n", 0, ""},
        {"PORT out.prn\r\nSET A\r\nPRINT 1\r\n", 3, "run.job:2: stopped at \"SET A\" (message 1137"},
        {"PRINT 1\r\n", 3, "run.job:1: stopped at \"PRINT 1\" (message 1141"},
        {nullptr, 2, "cannot be opened (message 1136)"},
    };
    for (const auto& c : cases) {
        const std::string job = HomePath("work/run.job");
        std::filesystem::remove(job);
        if (c.lines)
            WriteFile(job, c.lines);
        std::string output;
        EXPECT_EQ(RunDesign("-x '" + job + "'", nullptr, &output), c.status) << output;
        EXPECT_NE(output.find(c.said), std::string::npos) << output;
    }
}

// A command file is the file of the very name given: dots and blanks at
// its end are part of it (a file "run.job" beside it is another file). It
// runs, or the program ends with status 2 saying that it does not exist.
TEST(DesignExecutable, ACommandFileNamedWithDotsOrBlanksAtItsEndIsThatFile)
{
    const std::string other = HomePath("work/ends/run.job");
    WriteFile(other, "CREATEFILE \"" + HomePath("work/ends/other ran") + "\"\r\n");
    int n = 0;
    for (const char* name : {"run.job.", "run.job ", "run.job. .", " run.job"}) {
        SCOPED_TRACE(std::string("\"") + name + "\"");
        const std::string job = HomePath(std::string("work/ends/") + name);
        const std::string ran = HomePath("work/ends/ran " + std::to_string(++n));
        WriteFile(job, "CREATEFILE \"" + ran + "\"\r\n");
        std::string output;
        EXPECT_EQ(RunDesign("-nolumo -x '" + job + "'", nullptr, &output), 0) << output;
        EXPECT_TRUE(std::filesystem::exists(ran));
        std::filesystem::remove(job);
        EXPECT_EQ(RunDesign("-nolumo -x '" + job + "'", nullptr, &output), 2) << output;
        EXPECT_NE(output.find("Design: " + job + ": the command file cannot be opened (message 1136): No such file or directory; exit status 2"),
                  std::string::npos)
            << output;
    }
    EXPECT_FALSE(std::filesystem::exists(HomePath("work/ends/other ran")));
}

// A file name holding a NUL character is refused with a message that
// shows it (the NUL as "\0"), whichever command names it, and nothing is
// opened, printed or made; a CREATEFILE that cannot make its file fails its
// line; an existing file stays as it was, and DELETEFILE stays silent.
TEST(DesignExecutable, ANameWithANulOrAFileThatCannotBeMadeStopsTheLine)
{
    const std::string label = std::string(KAVEX_TEST_DATA) + "/labels/example.lbt";
    const std::string work = HomePath("work/nul");
    std::filesystem::create_directories(work);
    const std::string nul(1, '\0');
    const std::string refused = "(message 1147: The file name \"";
    const struct {
        std::string lines;
        int status;
        std::string said;  // on the error output
    } cases[] = {
        {"LABEL \"" + label + nul + "junk\"\r\nPORT \"" + work + "/a.prn\"\r\nPRINT 1\r\n", 3,
         "run.job:1: stopped at \"LABEL \"" + label + "\\0junk\"\" " + refused + label + "\\0junk\" holds a NUL"},
        {"LABEL ex.lbt" + nul + "junk\r\n", 3, refused + "ex.lbt\\0junk\" holds a NUL character"},
        {"LABEL \"" + label + "\"\r\nPORT \"" + work + "/out.pdf" + nul + ".sh\"\r\nPRINT 1\r\n", 3,
         "run.job:2: stopped at \"PORT \"" + work + "/out.pdf\\0.sh\"\" " + refused + work + "/out.pdf\\0.sh\""},
        {"CREATEFILE \"" + work + "/made" + nul + "x\"\r\n", 3, refused + work + "/made\\0x\""},
        {"DELETEFILE \"" + work + "/kept" + nul + "x\"\r\n", 3, refused + work + "/kept\\0x\""},
        {"IMPORTLABEL \"" + work + "/a.csv\",\"" + work + "/b" + nul + ".lbl\"\r\n", 3, refused + work + "/b\\0.lbl\""},
        // After a closed name a NUL ends the line, as it always did.
        {"CREATEFILE \"" + work + "/made\"" + nul + "junk\r\nCREATEFILE \"" + work + "/kept\"\r\n", 0, ""},
        {"CREATEFILE \"" + work + "/no folder/x\"\r\n", 3,
         "(message 1148: The file \"" + work + "/no folder/x\" cannot be created: No such file or directory.)"},
        {"IGNOREERROR ON\r\nCREATEFILE \"" + work + "/no folder/x\"\r\n", 3,
         "run.job:2: stopped at \"CREATEFILE \"" + work + "/no folder/x\"\" (message 1148"},
        {"DELETEFILE \"" + work + "/no folder/x\"\r\n", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        std::filesystem::remove(work + "/made");
        WriteFile(work + "/kept", "kept");
        const std::string job = HomePath("work/run.job");
        WriteFile(job, c.lines);
        std::string output;
        EXPECT_EQ(RunDesign("-x '" + job + "'", nullptr, &output), c.status) << output;
        EXPECT_NE(output.find(c.said), std::string::npos) << output;
        const bool madeAsked = c.lines.find("CREATEFILE \"" + work + "/made\"") != std::string::npos;
        for (const char* made : {"a.prn", "out.pdf", "made", "b", "no folder"})
            EXPECT_EQ(std::filesystem::exists(work + "/" + made), madeAsked && std::string(made) == "made") << made;
        EXPECT_EQ(ReadFile(work + "/kept"), "kept");
    }
}

// The stopped line and its message reach the error output in UTF-8,
// whatever the command file's encoding; a PRINT that stops with a message
// of its own (quantity times copies past the limit) ends with status 3.
TEST(DesignExecutable, TheStoppedLineIsWrittenInUtf8AndAStoppedPrintEndsWithThree)
{
    const std::string label = std::string(KAVEX_TEST_DATA) + "/labels/example.lbt";
    const struct {
        std::string lines;
        const char* said;
    } cases[] = {
        // ANSI (Windows-1252) and UTF-8 files naming the same variable.
        {"SET Gr\xF6\xDF" "e=1\r\n", "run.job:1: stopped at \"SET Gr\xC3\xB6\xC3\x9F" "e=1\" (message 1141"},
        {"\xEF\xBB\xBFSET Gr\xC3\xB6\xC3\x9F" "e=1\r\n",
         "run.job:1: stopped at \"SET Gr\xC3\xB6\xC3\x9F" "e=1\" (message 1141"},
        {"LABEL \"" + label + "\"\r\nPORT \"" + HomePath("work/q.prn") + "\"\r\nPRINT 99999999 St\xFC" "ck,0,99\r\n",
         "run.job:3: stopped at \"PRINT 99999999 St\xC3\xBC" "ck,0,99\" (message 32731"},
    };
    for (const auto& c : cases) {
        const std::string job = HomePath("work/run.job");
        WriteFile(job, c.lines);
        std::string output;
        EXPECT_EQ(RunDesign("-x '" + job + "'", nullptr, &output), 3) << output;
        EXPECT_NE(output.find(c.said), std::string::npos) << output;
    }
    EXPECT_FALSE(std::filesystem::exists(HomePath("work/q.prn")));
}

// A rich text whose RTF is damaged, in the label a command file opens or
// set from the file, stops the file at its PRINT with the reader's words,
// and nothing is printed; sound RTF, in the label or set, prints.
TEST(DesignExecutable, DamagedRichTextStopsTheCommandFile)
{
    const std::string sound = ReadFile(std::string(KAVEX_TEST_DATA) + "/labels/rich-text.lbt");
    ASSERT_NE(sound.find("rtftext16="), std::string::npos);
    // The same label with its rich text cut short.
    std::string damaged;
    for (size_t at = 0; at < sound.size();) {
        size_t end = sound.find('\n', at);
        end = end == std::string::npos ? sound.size() : end + 1;
        const std::string line = sound.substr(at, end - at);
        if (line.rfind("rtftext16=", 0) == 0 || line.rfind("rtftextS19_1=", 0) == 0)
            damaged += line.substr(0, line.find('=') + 1) + "\"{\\\\rtf1\\\\ansi never closed {\\\\b bold\"\n";
        else
            damaged += line;
        at = end;
    }
    WriteFile(HomePath("work/sound.lbt"), sound);
    WriteFile(HomePath("work/damaged.lbt"), damaged);
    const struct {
        const char* label;
        const char* set;  // a SET line before the PRINT, or none
        int status;
        const char* said;
    } cases[] = {
        {"sound.lbt", nullptr, 0, ""},
        {"sound.lbt", "SET RTF=\"{\\\\rtf1\\\\ansi Set from the file}\"", 0, ""},
        {"damaged.lbt", nullptr, 3, ":3: stopped at \"PRINT 1\" (message 32742"},
        {"sound.lbt", "SET RTF=\"{\\\\rtf1\\\\ansi never closed {\\\\b bold\"", 3,
         ":4: stopped at \"PRINT 1\" (message 32742"},
    };
    for (const auto& c : cases) {
        const std::string printed = HomePath("work/out.prn");
        std::filesystem::remove(printed);
        std::string lines = "LABEL " + HomePath(std::string("work/") + c.label) + "\r\nPORT " + printed + "\r\n";
        if (c.set)
            lines += std::string(c.set) + "\r\n";
        lines += "PRINT 1\r\n";
        const std::string job = HomePath("work/rich.job");
        WriteFile(job, lines);
        std::string output;
        EXPECT_EQ(RunDesign("-x '" + job + "'", nullptr, &output), c.status) << lines << output;
        EXPECT_NE(output.find(c.said), std::string::npos) << output;
        if (c.status == 0) {
            EXPECT_TRUE(std::filesystem::exists(printed)) << lines;
        } else {
            EXPECT_NE(output.find("The rich text (RTF) is damaged"), std::string::npos) << output;
            EXPECT_NE(output.find("a group of the text is not closed"), std::string::npos) << output;
            EXPECT_FALSE(std::filesystem::exists(printed)) << lines;
        }
    }
}

// The label of rich-text.lbt for the PDF printer, its rich text replaced by
// rtf (the text form doubles backslashes and quotes), with best fit on.
std::string RichTextLabelForPdf(const std::string& rtf)
{
    const auto stored = [](const std::string& text) {
        std::string out = "\"";
        for (const char c : text)
            out += c == '\\' ? "\\\\" : c == '"' ? "\"\"" : std::string(1, c);
        return out + "\"";
    };
    const std::string label = ReadFile(std::string(KAVEX_TEST_DATA) + "/labels/rich-text.lbt");
    std::string out;
    for (size_t at = 0; at < label.size();) {
        size_t end = label.find('\n', at);
        end = end == std::string::npos ? label.size() : end + 1;
        std::string line = label.substr(at, end - at);
        if (line.rfind("rtftext16=", 0) == 0)
            line = "rtftext16=" + stored(rtf.substr(0, 4095)) + "\n";
        else if (line.rfind("rtftextS19_1=", 0) == 0)
            line = "rtftextS19_1=" + stored(rtf) + "\n";
        else if (line.rfind("rtftextS19_2=", 0) == 0)
            line = "rtftextS19_2=1\n";
        else if (line.rfind("label6=", 0) == 0)
            line = "label6=\"Kavex PDF Printer\"\n";
        out += line;
        at = end;
    }
    return out;
}

// A rich text of a megabyte with best fit on, printed by a command file to
// the PDF printer, is fitted in seconds: 1 MB of formatting words around a
// few words prints those words, grown to fill the frame; 1 MB of words
// that cannot fit even at the smallest size stops the file at its PRINT,
// and nothing is printed.
TEST(DesignExecutable, AMegabyteOfRichTextIsFittedInSeconds)
{
    const std::string head = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs28 ";
    const size_t megabyte = 1 << 20;
    std::string formatting = head;
    while (formatting.size() < megabyte / 2)
        formatting += "\\b\\b0\\i\\i0";
    formatting += " Quick brown foxes ";
    while (formatting.size() < megabyte)
        formatting += "\\b\\b0\\i\\i0";
    formatting += " jump over labels\\par}";
    std::string words = head;
    while (words.size() < megabyte)
        words += "label printer paragraph fits the frame of text ";
    words += "\\par}";
    const struct {
        const char* name;
        const std::string& rtf;
        int status;
        std::vector<std::string> printed; // words in the PDF
        const char* said;
    } cases[] = {
        {"formatting", formatting, 0, {"Quick", "brown", "foxes", "jump", "over", "labels"}, ""},
        {"words", words, 3, {}, "does not fit its frame, even at its smallest font size"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string label = HomePath(std::string("work/big-") + c.name + ".lbt");
        const std::string pdf = HomePath(std::string("work/big-") + c.name + ".pdf");
        WriteFile(label, RichTextLabelForPdf(c.rtf));
        std::filesystem::remove(pdf);
        const std::string job = HomePath("work/big.job");
        WriteFile(job, "LABEL \"" + label + "\"\r\nPORT \"" + pdf + "\"\r\nPRINT 1\r\n");
        std::string output;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(RunDesign("-x '" + job + "'", nullptr, &output), c.status) << output;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, 30) << output;
        EXPECT_NE(output.find(c.said), std::string::npos) << output;
        if (c.status != 0) {
            EXPECT_FALSE(std::filesystem::exists(pdf));
            continue;
        }
        std::string text;
        testsupport::Run("pdftotext '" + pdf + "' -", &text);
        for (const std::string& word : c.printed)
            EXPECT_NE(text.find(word), std::string::npos) << word << "\n" << text;
    }
}

// Prints the sample label copies times to the PDF printer into pdf by a
// command file run silently; answers the exit status.
int PrintSampleToPdf(const std::string& pdf, int copies, std::string* output, const std::string& environment = "")
{
    const std::string job = pdf + ".job";
    WriteFile(job, "LABEL \"" KAVEX_SOURCE_DIR "/resources/samples/Sample.lbl\"\r\nPRINTER \"Kavex PDF Printer\"\r\n"
                   "PORT \"" + pdf + "\"\r\nPRINT " + std::to_string(copies) + "\r\n");
    return RunDesign("-x '" + job + "'", nullptr, output, environment);
}

// The sample label printed five times to the PDF printer: what no variable
// touches (the heading, the frame) is written once, as a form every page
// shows, and each page reads as its own label.
TEST(DesignExecutable, APdfJobWritesTheUnchangingPartOnceForEveryPage)
{
    const std::string pdf = HomePath("work/sample.pdf");
    std::string output;
    ASSERT_EQ(PrintSampleToPdf(pdf, 5, &output), 0) << output;
    const std::string file = ReadFile(pdf);
    const std::string formStart = " 0 obj\n<< /Type /XObject /Subtype /Form ";
    const size_t form = file.find(formStart);
    ASSERT_NE(form, std::string::npos);
    EXPECT_EQ(file.find("/Subtype /Form", form + formStart.size()), std::string::npos) << "a second form";
    const std::string number = file.substr(file.rfind('\n', form) + 1, form - file.rfind('\n', form) - 1);
    int pages = 0;
    for (size_t at = file.find("<< /Type /Page "); at != std::string::npos; at = file.find("<< /Type /Page ", at + 1)) {
        ++pages;
        const std::string page = file.substr(at, file.find("endobj", at) - at);
        EXPECT_NE(page.find("/Fm0 " + number + " 0 R"), std::string::npos) << page;
    }
    EXPECT_EQ(pages, 5);
    std::string text;
    ASSERT_EQ(testsupport::Run("pdftotext '" + pdf + "' -", &text), 0);
    size_t from = 0;
    for (int label = 1; label <= 5; ++label) {
        const size_t end = text.find('\f', from);
        ASSERT_NE(end, std::string::npos) << text;
        const std::string page = text.substr(from, end - from);
        const std::string serial = std::to_string(100000 + label);
        for (const std::string& words : {std::string("KAVEX SAMPLE"), serial, "(21)" + serial})
            EXPECT_NE(page.find(words), std::string::npos) << words << " on page " << label << ":\n" << page;
        from = end + 1;
    }
}

// A silent print job makes its label window but never shows it: the title
// bar's pictures, which would load every image-format plug-in to be read,
// are not read (the loader's own trace of the files it loads tells).
TEST(DesignExecutable, ASilentPrintJobLoadsNoImageFormatPlugIn)
{
    const std::string pdf = HomePath("work/plain.pdf");
    std::string output;
    ASSERT_EQ(PrintSampleToPdf(pdf, 1, &output, "LD_DEBUG=files"), 0) << output;
    ASSERT_NE(output.find("file="), std::string::npos) << "no trace of the loader";
    EXPECT_EQ(output.find("/imageformats/"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(pdf));
}

// On a machine without a print server (none named, no scheduler's socket,
// nothing on the IPP port) the start-up's printer check finds no system
// queues without opening the print server's library or Qt's printing
// plug-in for it, and the job prints as before.
TEST(DesignExecutable, WithoutAPrintServerNoPrintServerLibraryIsOpened)
{
    if (testsupport::CupsSchedulerSocketExists())
        GTEST_SKIP() << "this machine has a CUPS scheduler's socket";
    const int closedPort = testsupport::ClosedLocalPort();
    std::filesystem::create_directories(HomePath("etc-cups"));
    const std::string pdf = HomePath("work/no-server.pdf");
    std::string output;
    ASSERT_EQ(PrintSampleToPdf(pdf, 1, &output,
                               "CUPS_SERVER= HOME='" + Home() + "' CUPS_SERVERROOT='" + HomePath("etc-cups") +
                                   "' IPP_PORT=" + std::to_string(closedPort) + " LD_DEBUG=files"),
              0)
        << output;
    ASSERT_NE(output.find("file="), std::string::npos) << "no trace of the loader";
    EXPECT_EQ(output.find("libcups.so"), std::string::npos);
    EXPECT_EQ(output.find("/printsupport/"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(pdf));
}

// A run that opens no label file and draws no text (an empty command file)
// neither opens the compound file library nor reads the font configuration
// (the library's and fontconfig's own traces tell); a run that prints a
// label does both.
TEST(DesignExecutable, ARunPaysForCompoundFilesAndFontsOnlyWhenItUsesThem)
{
    const std::string job = HomePath("work/empty.job");
    WriteFile(job, "; nothing to do\r\n");
    std::string output;
    ASSERT_EQ(RunDesign("-x '" + job + "'", nullptr, &output, "LD_DEBUG=files FC_DEBUG=1024"), 0) << output;
    ASSERT_NE(output.find("file="), std::string::npos) << "no trace of the loader";
    EXPECT_EQ(output.find("libgsf"), std::string::npos);
    EXPECT_EQ(output.find("Loading config file"), std::string::npos);

    const std::string pdf = HomePath("work/fonts.pdf");
    ASSERT_EQ(PrintSampleToPdf(pdf, 1, &output, "LD_DEBUG=files FC_DEBUG=1024"), 0) << output;
    EXPECT_NE(output.find("libgsf"), std::string::npos);
    EXPECT_NE(output.find("Loading config file"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(pdf));
}

// A label file whose compound-file directory names an entry twice: the
// command file stops with the designer's own message, and the compound
// file library's complaints about the damage stay off the error output.
TEST(DesignExecutable, ADamagedLabelFileIsReportedInTheDesignersWordsOnly)
{
    const std::string job = HomePath("work/damaged.job");
    WriteFile(job, "LABEL \"" KAVEX_TEST_DATA "/labels/repeated-directory-entry.lbl\"\r\n");
    std::string output;
    EXPECT_EQ(RunDesign("-x '" + job + "'", nullptr, &output), 3) << output;
    EXPECT_NE(output.find("The label file is damaged"), std::string::npos) << output;
    EXPECT_EQ(output.find("CRITICAL"), std::string::npos) << output;
}

TEST(DesignExecutable, RegistrationRunEndsBeforeAnyWindow)
{
    std::string log;
    EXPECT_EQ(RunDesign("-log /regserver", &log), 0);
    EXPECT_EQ(log.find("..InitInstance BEGIN"), std::string::npos) << log;
}

}  // namespace

namespace {

// Folder and file names in the scripts users have; "ansi" marks those the
// 8-bit code page (Windows-1252) can write.
struct ScriptName {
    const char* script;
    const char* folder;
    const char* file;
    bool ansi;
};
const ScriptName ScriptNames[] = {
    {"German", "\xC3\x96l", "Etikett-Gr\xC3\xB6\xC3\x9F" "e", true},
    {"French", "\xC3\x89tiquettes d'\xC3\xA9t\xC3\xA9", "Fa\xC3\xA7" "ade", true},
    {"Greek", "\xCE\x95\xCF\x84\xCE\xB9\xCE\xBA\xCE\xAD\xCF\x84\xCE\xB5\xCF\x82",
     "\xCE\x95\xCF\x84\xCE\xB9\xCE\xBA\xCE\xAD\xCF\x84\xCE\xB1", false},
    {"Cyrillic", "\xD0\xAD\xD1\x82\xD0\xB8\xD0\xBA\xD0\xB5\xD1\x82\xD0\xBA\xD0\xB8",
     "\xD0\xAD\xD1\x82\xD0\xB8\xD0\xBA\xD0\xB5\xD1\x82\xD0\xBA\xD0\xB0", false},
    {"Japanese", "\xE3\x83\xA9\xE3\x83\x99\xE3\x83\xAB", "\xE3\x83\xA9\xE3\x83\x99\xE3\x83\xAB\xE8\xA6\x8B\xE6\x9C\xAC",
     false},
    {"space and apostrophe", "It's here", "Bob's label", true},
    // Every character this system allows in a name is the name's own: no
    // wildcard, no character that Windows reserves, no dot or blank that
    // Windows drops, nothing taken for a format.
    {"wildcards", "what? *all*", "a?b*c[1]", true},
    {"characters Windows reserves", "<in>|out:", "say \"cheese\" <now>|:", true},
    {"leading and trailing dots and blanks", " lead. ", " end. ", true},
    {"hash, percent and tab", "#1 100%", "50% off\t%s%n", true},
};

// A name as a command file's word: between double quotes, a double quote
// doubled.
std::string InQuotes(const std::string& name)
{
    std::string quoted = "\"";
    for (char c : name)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// The command file's bytes in one encoding ("ansi": Windows-1252 without a
// mark, "utf8": without a mark, "utf8bom", "utf16": little-endian with its
// mark); text is UTF-8.
std::string Encoded(const std::string& text, const std::string& encoding)
{
    if (encoding == "utf8")
        return text;
    if (encoding == "utf8bom")
        return "\xEF\xBB\xBF" + text;
    const std::u16string wide = QString::fromUtf8(text.data(), qsizetype(text.size())).toStdU16String();
    if (encoding == "utf16") {
        std::string bytes = "\xFF\xFE";
        for (char16_t c : wide) {
            bytes.push_back(char(c & 0xFF));
            bytes.push_back(char(c >> 8));
        }
        return bytes;
    }
    std::string ansi;
    for (char16_t c : wide) {
        EXPECT_LT(c, 0x100) << "not a Windows-1252 text";
        ansi.push_back(char(c));  // the scripts' Latin letters are Latin-1 here
    }
    return ansi;
}

// Runs Design in a KAVEX_HOME of its own with a name beyond ASCII.
int RunDesignAt(const std::string& home, const std::string& arguments, std::string* output)
{
    return Run("cd '" + home + "' && KAVEX_HOME='" + home + "' QT_QPA_PLATFORM=offscreen timeout 60 '" + BinFolder() +
                   "/Design' " + arguments + " 2>&1",
               output);
}

std::string Quoted(const std::string& path)
{
    std::string out = "'";
    for (char c : path)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

} // namespace

// A label in a folder and a file named in each script prints from a
// command file in each encoding (the command file itself named so too, and
// the program's home named beyond ASCII): LABEL, PORT, CREATEFILE and
// DELETEFILE reach the file system with the name's UTF-8 bytes, and a label
// that is not there is named in the error output as it was typed.
TEST(DesignExecutable, FileNamesInEveryScriptWorkFromCommandFilesInEveryEncoding)
{
    const std::string home = HomePath("Gr\xC3\xB6\xC3\x9F" "e \xE3\x83\xA9\xE3\x83\x99\xE3\x83\xAB");
    std::filesystem::create_directories(home);
    const std::string label = ReadFile(std::string(KAVEX_TEST_DATA) + "/labels/example.lbt");
    for (const ScriptName& n : ScriptNames) {
        const std::string folder = HomePath(std::string("work/") + n.folder);
        const std::string base = folder + "/" + n.file;
        WriteFile(base + ".lbt", label);
        for (const char* encoding : {"ansi", "utf8", "utf8bom", "utf16"}) {
            if (!n.ansi && std::string(encoding) == "ansi")
                continue;
            const std::string what = std::string(n.script) + " in " + encoding;
            std::filesystem::remove(base + ".prn");
            std::filesystem::remove(base + " made.");
            WriteFile(base + " gone ", "x");
            const std::string lines = "LABEL " + InQuotes(base + ".lbt") + "\r\nPORT " + InQuotes(base + ".prn") +
                                      "\r\nPRINT 1\r\nCREATEFILE " + InQuotes(base + " made.") +
                                      "\r\nDELETEFILE " + InQuotes(base + " gone ") + "\r\n";
            const std::string job = base + ".job";
            WriteFile(job, Encoded(lines, encoding));
            std::string output;
            EXPECT_EQ(RunDesignAt(home, "-x " + Quoted(job), &output), 0) << what << "\n" << output;
            EXPECT_TRUE(std::filesystem::exists(base + ".prn")) << what;
            EXPECT_TRUE(std::filesystem::exists(base + " made.")) << what;
            EXPECT_FALSE(std::filesystem::exists(base + " gone ")) << what;
        }
        // A label that is not there: the error output names it as typed.
        const std::string missing = base + "-missing.lbt";
        const std::string job = base + " missing.job";
        WriteFile(job, Encoded("LABEL " + InQuotes(missing) + "\r\n", "utf8"));
        std::string output;
        EXPECT_EQ(RunDesignAt(home, "-x " + Quoted(job), &output), 3) << n.script << "\n" << output;
        EXPECT_NE(output.find(missing), std::string::npos) << n.script << "\n" << output;
        EXPECT_NE(output.find(job + ":1:"), std::string::npos) << n.script << "\n" << output;
    }
}

// Two labels whose names differ only in letter case are two files: the
// second LABEL of a command file opens its own label, not the one the file
// opened first, and each print holds its own label's text.
TEST(DesignExecutable, LabelsWhoseNamesDifferInCaseAreTwoFiles)
{
    const std::string folder = HomePath("work/case");
    std::filesystem::create_directories(folder);
    const std::string label = ReadFile(std::string(KAVEX_TEST_DATA) + "/labels/example.lbt");
    ASSERT_NE(label.find("\"Hello\""), std::string::npos);
    std::string other = label;
    for (size_t at = 0; (at = other.find("\"Hello\"", at)) != std::string::npos; at += 7)
        other.replace(at, 7, "\"Zebra\"");
    WriteFile(folder + "/a.lbt", label);
    WriteFile(folder + "/A.lbt", other);
    const std::string job = folder + "/both.job";
    WriteFile(job, "LABEL \"" + folder + "/a.lbt\"\r\nPORT \"" + folder + "/a.prn\"\r\nPRINT 1\r\n"
                   "LABEL \"" + folder + "/A.lbt\"\r\nPORT \"" + folder + "/A.prn\"\r\nPRINT 1\r\n");
    std::string output;
    ASSERT_EQ(RunDesignAt(Home(), "-x " + Quoted(job), &output), 0) << output;
    const std::string first = ReadFile(folder + "/a.prn");
    const std::string second = ReadFile(folder + "/A.prn");
    EXPECT_NE(first.find("\"Hello\""), std::string::npos);
    EXPECT_EQ(first.find("\"Zebra\""), std::string::npos);
    EXPECT_NE(second.find("\"Zebra\""), std::string::npos) << second;
    EXPECT_EQ(second.find("\"Hello\""), std::string::npos) << second;
}

// A name that exists with its backslash is that file; only a name that does
// not exist is read with the backslash as a separator, except a file a
// line makes (a print's target, CREATEFILE), which is always the file of
// its name. Each road of a command file and the command line:
// "back\slash.lbt" is printed, deleted or made beside a folder "back"
// holding "slash.lbt" (another label), never in it.
TEST(DesignExecutable, ANameWithABackslashIsTheFileOfThatName)
{
    const std::string folder = HomePath("work/slash");
    const std::string label = ReadFile(std::string(KAVEX_TEST_DATA) + "/labels/example.lbt");
    std::string other = label;
    for (size_t at = 0; (at = other.find("\"Hello\"", at)) != std::string::npos; at += 7)
        other.replace(at, 7, "\"Zebra\"");
    const struct {
        const char* job;      // the command file's name
        const char* lines;    // '@' stands for the folder
        std::vector<const char*> present, absent;
        const char* printed;  // a print file that holds the first label
    } cases[] = {
        {"@/run.job", "LABEL \"@/back\\slash.lbt\"\r\nPORT \"@/out.prn\"\r\nPRINT 1\r\n", {}, {}, "@/out.prn"},
        {"@/run.job", "LABEL \"@/back\\only.lbt\"\r\nPORT \"@/out.prn\"\r\nPRINT 1\r\n", {}, {}, "@/out.prn"},
        // A file a print makes is named as written, even where the
        // Windows reading names a folder that exists.
        {"@/run.job", "LABEL \"@/back\\slash.lbt\"\r\nPORT \"@/w\\in\\x.prn\"\r\nPRINT 1\r\n", {}, {"@/w/in/x.prn"},
         "@/w\\in\\x.prn"},
        {"@/run.job", "DELETEFILE \"@/back\\gone.txt\"\r\n", {"@/back/gone.txt"}, {"@/back\\gone.txt"}, nullptr},
        // A file a line makes is named as written too: never in the folder
        // "back" that the Windows reading names.
        {"@/run.job", "CREATEFILE \"@/back\\made.txt\"\r\n", {"@/back\\made.txt"}, {"@/back/made.txt"}, nullptr},
        {"@/run.job", "CREATEFILE \"@/no\\made.txt\"\r\n", {"@/no\\made.txt"}, {"@/no/made.txt"}, nullptr},
        {"@/run\\1.job", "", {"@/ran-written"}, {"@/ran-windows"}, nullptr},
    };
    const auto at = [&](std::string text) {
        for (size_t i = 0; (i = text.find('@', i)) != std::string::npos; i += folder.size())
            text.replace(i, 1, folder);
        return text;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.job) + " " + c.lines);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder + "/back");
        std::filesystem::create_directories(folder + "/w/in");
        std::filesystem::create_directories(folder + "/run");
        WriteFile(folder + "/back\\slash.lbt", label);
        WriteFile(folder + "/back\\only.lbt", label);
        WriteFile(folder + "/back/slash.lbt", other);
        WriteFile(folder + "/back\\gone.txt", "x");
        WriteFile(folder + "/back/gone.txt", "x");
        WriteFile(folder + "/run\\1.job", at("CREATEFILE \"@/ran-written\"\r\n"));
        WriteFile(folder + "/run/1.job", at("CREATEFILE \"@/ran-windows\"\r\n"));
        const std::string job = at(c.job);
        if (*c.lines)
            WriteFile(job, at(c.lines));
        std::string output;
        EXPECT_EQ(RunDesignAt(Home(), "-x " + Quoted(job), &output), 0) << output;
        if (c.printed) {
            EXPECT_TRUE(std::filesystem::exists(at(c.printed))) << c.printed;
        }
        for (const char* name : c.present)
            EXPECT_TRUE(std::filesystem::exists(at(name))) << name;
        for (const char* name : c.absent)
            EXPECT_FALSE(std::filesystem::exists(at(name))) << name;
        if (c.printed && std::filesystem::exists(at(c.printed))) {
            const std::string printed = ReadFile(at(c.printed));
            EXPECT_NE(printed.find("\"Hello\""), std::string::npos) << c.printed;
            EXPECT_EQ(printed.find("\"Zebra\""), std::string::npos) << c.printed;
        }
    }
}

// "Design -silent -p label" with the label and the program's home named in
// each script prints the label on its printer: the PDF printer writes it
// into the documents folder under the label's own name, UTF-8 on disk and
// as typed in the PDF's title. The program stays open after the print (as
// the desktop's Print action leaves it); the test ends it.
TEST(DesignExecutable, PrintOptionPrintsLabelsNamedInEveryScript)
{
    const std::string home = HomePath("Gr\xC3\xB6\xC3\x9F" "e \xE3\x83\xA9\xE3\x83\x99\xE3\x83\xAB");
    std::filesystem::create_directories(home);
    std::string label = ReadFile(std::string(KAVEX_TEST_DATA) + "/labels/example.lbt");
    const std::string bound = "label6=\"Kavex Virtual Printer\"";
    ASSERT_NE(label.find(bound), std::string::npos);
    label.replace(label.find(bound), bound.size(), "label6=\"Kavex PDF Printer\"");
    for (const ScriptName& n : ScriptNames) {
        SCOPED_TRACE(n.script);
        const std::string file = HomePath(std::string("work/") + n.folder + "/" + n.file + ".lbt");
        WriteFile(file, label);
        const std::string pdf = home + "/Documents/" + n.file + ".lbt.pdf";
        std::filesystem::remove(pdf);
        // Started in the background; ended once the PDF is there (written
        // under a temporary name, it is whole when it has its own).
        std::string output;
        testsupport::Run("cd " + Quoted(home) + " && (KAVEX_HOME=" + Quoted(home) + " QT_QPA_PLATFORM=offscreen timeout 60 " +
                Quoted(BinFolder() + "/Design") + " -silent -p " + Quoted(file) + " >/dev/null 2>&1 & pid=$!; " +
                "i=0; while [ $i -lt 600 ] && [ ! -f " + Quoted(pdf) + " ]; do sleep 0.1; i=$((i+1)); done; " +
                "kill $pid 2>/dev/null; wait $pid 2>/dev/null; true)",
            &output);
        ASSERT_TRUE(std::filesystem::exists(pdf)) << output;
        std::string facts, words;
        testsupport::Run("pdfinfo " + Quoted(pdf), &facts);
        EXPECT_NE(facts.find(std::string("Title:") + std::string(11, ' ') + n.file + ".lbt\n"), std::string::npos)
            << facts;
        testsupport::Run("pdftotext " + Quoted(pdf) + " -", &words);
        EXPECT_NE(words.find("Hello"), std::string::npos) << words;
    }
}

namespace {

// A relative path of folders named by repeating unit (at most 200 bytes a
// name), then last, about bytes long in all.
std::string PathOfLength(const std::string& unit, size_t bytes, const std::string& last)
{
    std::string path;
    while (path.size() + 1 + last.size() + unit.size() <= bytes) {
        const size_t room = std::min<size_t>(200, bytes - path.size() - 1 - last.size());
        std::string part;
        while (part.size() + unit.size() <= room)
            part += unit;
        path += part + "/";
    }
    return path + last;
}

std::string Repeated(const std::string& unit, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += unit;
    return text;
}

// The files under folder (its own and those of its subfolders).
std::vector<std::string> FilesUnder(const std::string& folder)
{
    std::vector<std::string> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file())
            files.push_back(it->path().string());
    return files;
}

}  // namespace

// Long names over the command file's roads: a label (LABEL) and a print file
// or PDF (PORT) named with a path as long as Linux takes (4,095 bytes) or a
// name of 255 bytes, in ASCII and in a script of three bytes a character,
// are used whole: the file gets its whole name, the virtual printer's page
// pictures land beside it, and the run ends with 0. A name the file system
// or the printer cannot take stops the run with status 3 and a message that
// gives the limit or the system's reason, and nothing is written. Names in
// the error output read as typed.
TEST(DesignExecutable, LongNamesAreUsedWholeOrRefusedWithTheirLimit)
{
    const std::string ra = "\xE3\x83\xA9";               // three bytes
    const std::string hon = "\xE3\x83\xA9\xE3\x83\x99\xE3\x83\xAB\xE8\xA6\x8B\xE6\x9C\xAC";  // five characters
    const std::string ol = "\xC3\x96l";                  // three bytes, two characters
    const std::string label = ReadFile(std::string(KAVEX_TEST_DATA) + "/labels/example.lbt");
    const char* const virtualPrinter = "Kavex Virtual Printer";
    const char* const pdfPrinter = "Kavex PDF Printer";
    struct LongCase {
        std::string what;
        std::string labelName;   // the label's path under the case's folder ("" short)
        std::string port;        // the PORT target under the case's folder
        const char* printer;
        int status;
        std::string said;        // on the error output
    };
    const LongCase cases[] = {
        {"Japanese print file of over 300 bytes", "", PathOfLength(hon, 300, hon + ".prn"), virtualPrinter, 0, ""},
        {"PDF of over 400 bytes in two-byte letters", "", PathOfLength(ol, 430, "Etikett-Gr\xC3\xB6\xC3\x9F" "e.pdf"),
         pdfPrinter, 0, ""},
        {"ASCII PDF name of 255 bytes", "", std::string(251, 'a') + ".pdf", pdfPrinter, 0, ""},
        {"Japanese PDF name of 255 bytes", "", Repeated(ra, 83) + "\xC3\xA9.pdf", pdfPrinter, 0, ""},
        {"print file 4,000 bytes deep in Japanese", "", PathOfLength(hon, 3900, "out.prn"), virtualPrinter, 0, ""},
        {"ASCII PDF 4,000 bytes deep", "", PathOfLength("d", 3900, "out.pdf"), pdfPrinter, 0, ""},
        {"label 4,000 bytes deep in Japanese", PathOfLength(hon, 3900, hon + ".lbt"), "out.prn", virtualPrinter, 0,
         ""},
        {"label named in 255 bytes", Repeated(ra, 83) + "\xC3\xA9.lbt", "out.pdf", pdfPrinter, 0, ""},
        {"PDF name of 256 bytes", "", std::string(252, 'a') + ".pdf", pdfPrinter, 3, "File name too long"},
        {"print file whose page pictures pass 255 bytes", "", std::string(251, 'a') + ".prn", virtualPrinter, 3,
         "longer than 255 bytes"},
        {"PORT over 4,095 bytes", "", PathOfLength("d", 4200, "out.pdf"), pdfPrinter, 3, "at most 4095 bytes"},
        {"LABEL over 4,095 bytes", PathOfLength(ra, 4200, "a.lbt"), "out.pdf", pdfPrinter, 3,
         "at most 4095 bytes"},
        {"PORT into a folder that does not exist", "", "nodir/" + ol + "l\xC3\xA9.pdf", pdfPrinter, 3,
         "nodir/" + ol + "l\xC3\xA9.pdf cannot be written: No such file or directory"},
    };
    int index = 0;
    for (const LongCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = HomePath("work/long/" + std::to_string(++index));
        const std::string port = folder + "/" + c.port;
        const std::string labelFile = folder + "/" + (c.labelName.empty() ? "a.lbt" : c.labelName);
        std::error_code ec;
        std::filesystem::create_directories(folder);
        if (std::filesystem::create_directories(std::filesystem::path(labelFile).parent_path(), ec) || !ec)
            WriteFile(labelFile, label);
        if (c.status == 0)
            std::filesystem::create_directories(std::filesystem::path(port).parent_path());
        const std::string job = HomePath("work/long/" + std::to_string(index) + ".job");
        WriteFile(job, "LABEL \"" + labelFile + "\",\"" + c.printer + "\"\r\nPORT \"" + port + "\"\r\nPRINT 1\r\n");
        const std::vector<std::string> before = FilesUnder(folder);
        std::string output;
        EXPECT_EQ(RunDesignAt(Home(), "-x " + Quoted(job), &output), c.status) << output;
        if (c.status == 0) {
            EXPECT_TRUE(std::filesystem::is_regular_file(port)) << port.size();
            if (c.printer == virtualPrinter) {
                // The page picture of the first label: "<print file>-1.png".
                const std::string picture = port.substr(0, port.rfind('.')) + "-1.png";
                EXPECT_TRUE(std::filesystem::is_regular_file(picture));
                EXPECT_NE(ReadFile(port).find("PICTURE"), std::string::npos);
            }
            EXPECT_EQ(FilesUnder(folder).size(), before.size() + (c.printer == virtualPrinter ? 2 : 1));
        } else {
            EXPECT_NE(output.find(c.said), std::string::npos) << output;
            EXPECT_EQ(FilesUnder(folder), before);
        }
        // No name is cut: the error output is whole UTF-8.
        EXPECT_TRUE(QString::fromUtf8(output.data(), qsizetype(output.size())).toUtf8().toStdString() == output);
    }
}

}  // namespace design_executable_test
