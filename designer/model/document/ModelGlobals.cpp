/*
 * Builds and tears down the process-wide objects the label model relies on. Reading the
 * preferences comes first and is given ReadFormatsDef as a callback, which fills GlobalFormats
 * from the definition file. The check-digit algorithms are then made and handed to the barcode
 * engine, whose own formats are appended to the same list. An exception ends the start-up part
 * way, while damaged algorithms or a read-only folder are only logged. The teardown deletes the
 * engine before the algorithms it was given.
 */
#include "designer/model/document/ModelGlobals.h"

#include "components/barkern/TBarServerBase.h"
#include "components/digalgo/TAlgo.h"
#include "designer/model/document/LabelFileLibrary.h"
#include "designer/model/objects/MarkerBitmaps.h"
#include "designer/model/services/AppException.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/ProgramFlags.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/services/ShowHelp.h"
#include "designer/model/services/StartupGlobals.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TExtLumoError.h"
#include "designer/model/services/TIStockManagerProxy.h"
#include "designer/model/services/TLumoProfile.h"
#include "designer/model/services/Utilities.h"
#include "designer/model/variables/TAppID.h"
#include "designer/model/variables/TFormat.h"
#include "platform/win/shell/FileSecurity.h"
#include "platform/win/shell/MessageBox.h"

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <vector>

// The error text goes two ways: an interactive start shows it in a message box first, an
// automation start has only the exception. The throw happens in both cases.
void ReadFormatsDef(const std::string& sharedFolder, bool startedByOle)
{
    std::string file = SharedFilePath(sharedFolder, "FORMATS.DEF");
    // One loaded format is enough to go on; only a result of zero or less reaches the error path.
    if (LoadFormatsDef(file.c_str(), GlobalFormats) > 0)
        return;
    const std::string text = "Can not read the FORMATS.DEF file from the " + sharedFolder +
                             " folder. Check the permissions for the folder or reinstall the application.";
    if (!startedByOle)
        MessageBox(nullptr, text.c_str(), "Error", MB_OK);
    throw TXApplicationError(text);
}


void ConstructGlobals()
{
    RunLog("....ConstructGlobals BEGIN\r\n");
    DeskTop.ReadPreferences(ReadFormatsDef);

    SetHelpFileNames(CurrentLanguageId);
    RunLog("....HelpFileName Set\r\n");

    // The shared folder must hold the definition files.
    std::string folder = SharedFolderPath();
    std::string pictures = SharedFilePath("pictures.def");
    std::error_code ec;
    // The error_code overload makes an unreachable folder answer false instead of throwing a
    // filesystem error, so it ends in the same application exception as a missing file.
    if (!std::filesystem::is_regular_file(pictures, ec))
        throw TXApplicationError("Vital system files can not be found (" + DeskTop.SystemDirectory +
                                 "). Please reinstall the application or check your network configuration!");
    // The read-only attribute counts as well as a refused open: root may
    // open any file for writing.
    int fd = open(pictures.c_str(), O_RDWR | O_CLOEXEC);
    // The open is only a probe for write access. Without O_CREAT or O_TRUNC it leaves the file as
    // it is, and the descriptor is closed at once.
    if (fd >= 0)
        close(fd);
    DWORD attributes = GetFileAttributes(pictures.c_str());
    if (fd < 0 || (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))) {
        // A shared folder that this user may only read is normal on a
        // machine shared by several users: start all the same.
        RunLog("....Shared folder %s is read-only\r\n", folder.c_str());
    }

    Algo = new TAlgo;
    if (!Algo->Setup(DeskTop.SystemDirectory.c_str(), CurrentLanguageModule)) {
        // A damaged file of user algorithms does not stop the start-up: the
        // algorithms that could be read are offered, the rest is logged.
        const std::string& error = Algo->GetLoadError();
        // Logs the error text one line at a time. For "a\nb" the pieces are "a" and "b"; the last
        // piece sets start past the size, which ends the loop. An empty text logs nothing.
        for (size_t start = 0; start < error.size();) {
            size_t end = error.find('\n', start);
            if (end == std::string::npos)
                end = error.size();
            RunLog(".....Algo file: %s\r\n", error.substr(start, end - start).c_str());
            start = end + 1;
        }
    }
    RunLog(".....Algo set\r\n");

    RunLog(".....Creating TBarServerBase\r\n");
    // Algo is passed in here, so it must be set up before this line.
    BarServer = new TBarServerBase(CurrentLanguageId, DeskTop.SystemDirectory.c_str(), true, Algo, NoLumoFlag, 12);
    RunLog(".....Created TBarServerBase\r\n");
    BarServer->SetApplicationNumber(6);
    BarServer->SetProperty("QuietZones", DeskTop.EnableQuietZonesByDefault ? "true" : "false");
    BarServer->ReadCodepages((DeskTop.SystemDirectory + "\\" + "codepages.ini").c_str());

    // The first call has no buffer and only asks for the count. The second fills the buffer, and
    // its result replaces n so that the loop runs over what was delivered.
    int n = BarServer->EnumFormats(nullptr, 0);
    RunLog(".....BarSserverBase Formats: %d\r\n", n);
    if (n > 0) {
        std::vector<uint8_t> records(size_t(n) * 52);
        n = BarServer->EnumFormats(records.data(), n);
        for (int i = 0; i < n; ++i) {
            const uint8_t* record = records.data() + size_t(i) * 52;
            // Each record takes 52 bytes, with a name of 16 bytes at offset 2; the third record
            // starts at byte 104 and its name at 106. The 17th byte stays zero, so a name that
            // fills all 16 bytes is still terminated for the log.
            char name[17] = {};
            std::memcpy(name, record + 2, 16);
            RunLog("......BarServerBase Format: %d, %s\r\n", i + 1, name);
            // Records are appended singly so that the log shows a line before and after each one,
            // which tells which format a failed start-up stopped at.
            AppendFormatRecords(record, 1, GlobalFormats);
            RunLog("......BarServerBase Format: %d, %s - CREATED\r\n", i + 1, name);
        }
    }

    InitLabelFileLibrary();
    InitAppIDList();
    RunLog(".....InitAppIDList DONE\r\n");
}

void DestructGlobals()
{
    // The engine goes before Algo, because it was constructed with that pointer. Both pointers are
    // set to null after the delete, so a repeated call deletes nothing twice.
    delete BarServer;
    BarServer = nullptr;
    // An automation run leaves the stored preferences untouched.
    if (!DeskTop.StartedByOle)
        DeskTop.SavePreferences(false);
    if (EuroCurrencyCount > 0) {
        EuroCurrencyCount = 0;
        EuroCurrencies.clear();
    }
    GlobalFormats.clear();
    DefaultPictures.clear();
    ClearAppIDList();
    delete Algo;
    Algo = nullptr;
    if (StockManagerProxy) {
        // The proxy must be unbound while it still exists, so this precedes the reset.
        StockManagerProxy->Unbind();
        StockManagerProxy.reset();
    }
    ReleaseMarkerBitmaps();
    ReleaseErrorHandler();
    ReleaseSilentError();
    DropProfileCache();
}
