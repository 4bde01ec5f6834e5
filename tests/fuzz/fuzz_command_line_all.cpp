// The whole command-line analysis of program entry (AnalyseCommandLine):
// registration options and runs, automation and embedding, the run log,
// silent and language options, the command-file mode and the files the
// post-start command takes; then the post-start command's rejoining of file
// names that arrived split at blanks and its registration step.
//
// Arguments are separated by NUL bytes, as the program receives them; the
// program path (argument 0) is a fixed file of the scratch folder, so that a
// run log or a registration lands in the harness's own home.
#include "tests/fuzz/FuzzSupport.h"

#include "designer/ui/shell/PostStartCommand.h"
#include "designer/ui/shell/ProgramMain.h"
#include "designer/model/services/RunLog.h"

#include <algorithm>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool Contains(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    static const std::string program = [] {
        // The desktop's file types of a registration run go below the home,
        // and the desktop's cache tools are not found: a registration run
        // would start them for every input.
        const std::string xdg = fuzz::ScratchFolder() + "/xdg";
        setenv("XDG_DATA_HOME", xdg.c_str(), 1);
        const std::string noTools = fuzz::ScratchFolder() + "/no-tools";
        std::filesystem::create_directories(noTools);
        setenv("PATH", noTools.c_str(), 1);
        return fuzz::ScratchFile("Design", std::string_view("#!/bin/sh\n"));
    }();

    std::vector<std::string> arguments{program};
    for (std::string& piece : fuzz::SplitAtNul(data, size))
        arguments.push_back(std::move(piece));

    TStartupDecision decision;
    try {
        decision = AnalyseCommandLine(arguments);
    } catch (const std::exception&) {
        // Program entry shows what escapes the analysis in a message box:
        // a documented way out, not a fault of the reader.
        return 0;
    }

    // What the decision names comes from the command line as given.
    const std::vector<std::string> given(arguments.begin() + 1, arguments.end());
    if (!decision.CommandFile.empty() && !Contains(given, decision.CommandFile))
        std::abort();
    for (const std::string& file : decision.LabelFiles)
        if (!Contains(given, file))
            std::abort();
    for (const std::string& file : decision.StockFiles)
        if (!Contains(given, file))
            std::abort();
    if (decision.CommandFileMode < 0 || decision.CommandFileMode > 2 || decision.CommandLine.size() > given.size())
        std::abort();
    if (!decision.CommandLineLanguage.empty() && decision.CommandLineLanguage.size() != 3)
        std::abort();

    if (!decision.Finished) {
        // The post-start command's helpers over what the registrar left:
        // each label and stock file named is rejoined at its place.
        std::vector<std::string> names = decision.LabelFiles;
        names.insert(names.end(), decision.StockFiles.begin(), decision.StockFiles.end());
        size_t from = 0;
        for (const std::string& name : names)
            for (size_t i = from; i < decision.CommandLine.size(); ++i)
                if (decision.CommandLine[i] == name) {
                    RejoinSplitName(decision.CommandLine, i);
                    from = i + 1;
                    break;
                }
        PostStartRegistration(decision.CommandLine, decision.RegistrationRun);
    }
    // The run log that the option "log" switched on ends with the input.
    RunLogFileName.clear();
    return 0;
}
