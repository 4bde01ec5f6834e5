// The designer's executable: Qt's application object, then the program entry.
#include "designer/ui/shell/DesignerMain.h"
#include "designer/model/services/StartupGlobals.h"
#include "platform/win/gdi/FontConfiguration.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication qt(argc, argv);
    QApplication::setApplicationName("KavexDesigner");
    // The version the About box and the splash screen show.
    const char* version = nullptr;
    if (ProjectRCVersion().GetProductVersion(&version) && version)
        QApplication::setApplicationVersion(QString::fromLatin1(version));
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    const int code = DesignerMain(arguments);
    ReleaseFontConfiguration();
    return code;
}
