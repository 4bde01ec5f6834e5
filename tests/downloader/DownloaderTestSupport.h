// Shared pieces of the downloader's tests: the one QApplication of the test
// process, and the shipped run-time files of the downloader.
#pragma once

#include <QApplication>
#include <QString>

namespace dltest {

inline QApplication* App()
{
    static int argc = 1;
    static char name[] = "downloader_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
    return static_cast<QApplication*>(QApplication::instance());
}

// The downloader's program folder as shipped (resources/downloader).
inline QString ShippedFolder()
{
    return QStringLiteral(KAVEX_SOURCE_DIR "/resources/downloader");
}

} // namespace dltest
