// The program's run once its application object exists: the registration
// options, or the start from the desktop or by the automation service.
#pragma once

#include <QStringList>

#include <functional>

class TfrmMain;

// Called once the main window of a desktop start is shown, from the
// message loop (tests stand in for the user here).
using TDownloaderShownHook = std::function<void(TfrmMain&)>;

// Runs the program with its command-line words (word 0 the program) and
// answers its exit status. A desktop start that finds no printer of the
// family shows its message and answers 0.
int RunDownloader(const QStringList& words, const TDownloaderShownHook& shown = {});
