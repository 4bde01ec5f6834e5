// The downloader's registration: the program folder (AppDir) that the
// designer's Tools menu reads, the automation class key, and the session
// bus's service file that lets the bus start the program for its callers;
// with them the card printer and the memory-card plug-in of its slots.
#pragma once

#include <QString>

constexpr const char* DownloaderFoldersKey = "SOFTWARE\\KavexTechnologies\\KavexDesigner Font Downloader\\1.0\\Folders";
constexpr const char* DownloaderProgId = "KDDownloader2.App";
constexpr const char* DownloaderClassId = "{0437A30B-E132-4F10-BA5F-8C5D19D8AE30}";

// The service file of the bus name in the user's data folder
// ($XDG_DATA_HOME/dbus-1/services).
QString DownloaderServiceFile();
// The service file's text for the program (its Exec line passes the
// automation option). Empty for a program path the file cannot hold (a
// control character, a double quote or a backslash).
QString DownloaderServiceText(const QString& program);

// Writes the three entries for program (an absolute path); false, with
// nothing half-written in place of a good file, when one cannot be written.
// A registration is also an installation: on a system without printers it
// installs the printers of a fresh installation (the virtual label printer
// with memory-card slots among them), and it registers our memory-card
// plug-in from beside the program or the folder above it. When the plug-in
// cannot be registered the registration still holds, and *warning says why.
bool RegisterDownloader(const QString& program, QString& error, QString* warning = nullptr);
// Removes them; true when nothing is left.
bool UnregisterDownloader(QString& error);
