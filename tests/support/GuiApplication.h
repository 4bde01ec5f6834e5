// The one QGuiApplication of a test executable whose tests draw text and
// pictures without widgets: made on first use (any application already
// made serves), on the offscreen platform the test main selects.
#pragma once

#include <QGuiApplication>

namespace testsupport {

inline void GuiApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "kavex_tests";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

} // namespace testsupport
