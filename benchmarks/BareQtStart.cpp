// The yardstick of the designer's start: a Qt Widgets program that does
// nothing but start its application object, run its event loop once and
// end. CommandLineBenchmark times it beside the designer's command-line runs.
//
//   build/bin/bare_qt_start
#include <QApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
