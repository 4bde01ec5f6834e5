#include "designer/ui/shell/DesignerMain.h"

#include "components/lutil/LUtilServer.h"
#include "components/stockman/StockManagerServer.h"
#include "components/stockman/StockManagerWindow.h"
#include "components/ldibl/LDibl.h"
#include "designer/model/automation/RichTextEditorServer.h"
#include "designer/ui/objects/TRichEditDialog.h"
#include "designer/model/services/TIClipArtBrowserProxy.h"
#include "designer/model/services/Installation.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/TExtLumoError.h"
#include "designer/ui/shell/TSplashDialog.h"
#include "designer/ui/shell/lumoApp.h"
#include "platform/util/BackgroundWork.h"
#include "platform/util/TextUtil.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/gdi/FontConfiguration.h"
#include "platform/win/storage/CompoundFile.h"

#include <fstream>

namespace {

// Whether a command file may name a label file (a LABEL line): its first
// 64 KB hold the word in any case, in a one-byte encoding or in UTF-16 (the
// zero bytes left out). A wrong guess costs only the fonts found early.
bool CommandFileMayNameALabel(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string bytes(64 * 1024, '\0');
    in.read(bytes.data(), std::streamsize(bytes.size()));
    bytes.resize(size_t(in.gcount()));
    std::string letters;
    letters.reserve(bytes.size());
    for (char c : bytes)
        if (c != '\0')
            letters += textutil::AsciiLowerChar(c);
    return letters.find("label") != std::string::npos;
}

} // namespace

int RunDesigner(const TStartupDecision& decision)
{
    // A command file that prints labels reads label files and draws their
    // texts: the compound file library is opened and the system's fonts are
    // found while the program starts, each on a thread of its own (the
    // fonts take the longer, and the first text waits for them).
    if (decision.CommandFileMode > 0 && !decision.CommandFile.empty() &&
        CommandFileMayNameALabel(decision.CommandFile)) {
        // Opening a library holds the C library's loader, which the first
        // text converted would wait for, to load the ANSI code page's
        // converter module: that is loaded first.
        PrepareCodePage(CP_ACP);
        RunInBackground(FindSystemFonts);
        RunInBackground(OpenCompoundFileLibrary);
    }
    EnsureInstallation();
    RegisterMessageServers();
    RegisterUtilitiesServer();
    RegisterStockManagerServer();
    SetStockManagerWindow(ShowStockManagerWindow);
    // The rich-text editor server edits in the program's own dialog.
    RegisterRichTextEditorServer(EditRichTextOver);
    ldibl::SetClipArtButton([](HWND owner, std::string* chosen) { return BrowseClipArt(owner, *chosen); });
    ExpireErrorDetailsWhenIdle();

    lumoApp app;
    const int status = app.Run();
    // Work started ahead for the run ends with it, while Qt's application
    // object it uses still stands (a run that stopped early never waited
    // for its fonts).
    WaitForBackgroundWork();
    return status;
}

int DesignerMain(const std::vector<std::string>& arguments)
{
    TProgramHooks hooks;
    hooks.ReadSplashSettings = [] { ReadSplashSettings(); };
    hooks.RunApplication = RunDesigner;
    return ProgramMain(arguments, hooks);
}
