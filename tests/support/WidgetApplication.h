// The one QApplication of a test executable whose tests make widgets: made
// on first use, on the offscreen platform the test main selects.
#pragma once

#include <QApplication>

namespace testsupport {

inline QApplication& WidgetApplication()
{
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *app;
    static int argc = 1;
    static char name[] = "kavex_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

} // namespace testsupport
