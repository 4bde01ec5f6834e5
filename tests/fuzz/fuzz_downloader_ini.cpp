// The downloader's INI files (first byte chooses): its settings files of
// the user and of the machine (LoadSettings; both at once split at the first
// NUL byte), whose values are then saved and read again unchanged; and the
// about box's and splash window's "setup.ini" (TCustomizableAboutData), read
// for both sections and laid out by the about box and the splash window.
#include "tests/fuzz/FuzzSupport.h"

#include "downloader/TCustomizableAboutBox.h"
#include "downloader/TCustomizableAboutData.h"
#include "downloader/TSettings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <string_view>

namespace {

void WriteFile(const QString& path, std::string_view bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes.data(), qint64(bytes.size()));
}

bool Same(const TSettings& a, const TSettings& b)
{
    return a.GraphicsPath == b.GraphicsPath && a.CardsPath == b.CardsPath && a.TestString == b.TestString &&
           a.Language == b.Language;
}

void Settings(uint8_t kind, std::string_view rest)
{
    QFile::remove(UserSettingsFile());
    QFile::remove(MachineSettingsFile());
    if (kind == 0) {
        WriteFile(UserSettingsFile(), rest);
    } else if (kind == 1) {
        WriteFile(MachineSettingsFile(), rest);
    } else {
        const size_t split = rest.find('\0');
        WriteFile(UserSettingsFile(), rest.substr(0, split));
        if (split != std::string_view::npos)
            WriteFile(MachineSettingsFile(), rest.substr(split + 1));
    }
    TSettings read;
    LoadSettings(read);
    if (read.GraphicsPath.isEmpty() || read.CardsPath.isEmpty())
        std::abort();
    // What was read is what the program saves at its end: it reads back.
    if (!SaveSettings(read))
        return;
    TSettings again;
    LoadSettings(again);
    if (!Same(read, again))
        std::abort();
}

void About(uint8_t mode, std::string_view rest)
{
    const QString folder = QString::fromStdString(fuzz::ScratchFolder() + "/about");
    WriteFile(folder + "/setup.ini", rest);
    TCustomizableAboutData data(folder);
    data.LoadAbout();
    data.LoadSplash();
    for (const QString* colour : {&data.AdditionalSpaceColor, &data.WWWLinkColor, &data.ApplicationNameColor,
                                  &data.VersionColor, &data.TextColor})
        (void)ParseAboutColor(*colour);
    // The window lays itself out from the file (about box or splash).
    TCustomizableAboutBox box(nullptr, (mode & 4) != 0, folder, nullptr);
    box.UpdateControls();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The about box is a widget.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QApplication(argc, argv);
    fuzz::Start();
    fuzz::TInput input(data, size);
    const uint8_t mode = input.Byte();
    if ((mode & 3) == 3)
        About(mode, input.Rest());
    else
        Settings(mode & 3, input.Rest());
    return 0;
}
