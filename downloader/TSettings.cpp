/*
 * Loads and saves the preferences, using one INI file for the user and one for the machine.
 * Loading works in layers: the user's file, then the machine's file, then values taken from the
 * running system. Each layer fills only what is still empty or still LanguageNotSet, so the order
 * of the steps is the order of precedence. Saving writes the user's file alone, from the list that
 * DesktopValuesToSave builds.
 */
#include "downloader/TSettings.h"

#include "downloader/Languages.h"
#include "platform/win/folders/Folders.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#ifndef KAVEX_FILE_VERSION
// A build that does not define the version gets an empty text, which SaveSettings then stores.
#define KAVEX_FILE_VERSION ""
#endif

namespace {

QString SettingsFile(const char* scope)
{
    return QString::fromStdString(KavexHome()) + QStringLiteral("/settings/") + QLatin1String(scope) + u'/'
           + QLatin1String(SettingsOrganisation) + u'/' + QLatin1String(SettingsApplication)
           + QStringLiteral(".ini");
}

QString SettingsDesktopGroup()
{
    return QLatin1String(SettingsVersionKey) + u'/' + QLatin1String(SettingsDesktopKey);
}

// A text value; false when it is missing or not a text. A text with commas
// written by hand comes back from QSettings as a list: it is the text.
bool ReadText(const QSettings& store, const QString& name, QString& value)
{
    // A missing key gives an invalid variant and ends in the default case with value untouched.
    // LoadSettings relies on this when it tries the machine's file.
    const QVariant v = store.value(name);
    switch (v.typeId()) {
    case QMetaType::QString:
        value = v.toString();
        return true;
    case QMetaType::QStringList:
        // Blanks around the commas are not kept in the list, so "a,b" comes back as "a, b".
        value = v.toStringList().join(QStringLiteral(", "));
        return true;
    default:
        return false;
    }
}

// A decimal integer text (blanks around it allowed); false for anything else.
bool ParseInt32(const QString& text, int32_t& value)
{
    bool ok = false;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // isDigit also accepts the digits of other scripts, hence the limit of 128. A sign may stand
    // only in front; a lone "-" passes this loop and is refused by toInt.
    for (qsizetype i = 0; i < t.size(); ++i)
        if (!(t[i].isDigit() && t[i].unicode() < 128) && !(i == 0 && (t[i] == u'-' || t[i] == u'+')))
            return false;
    const int v = t.toInt(&ok);
    if (!ok)
        return false;
    // Written only on success, so the caller's value survives a bad text or one too large for an
    // int, such as "3000000000".
    value = v;
    return true;
}

int32_t ReadLanguage(const QSettings& store, int32_t defaultValue)
{
    QString text;
    int32_t value = defaultValue;
    // The number is not compared with the known languages; any integer that parses is returned.
    if (ReadText(store, QStringLiteral("Language"), text) && ParseInt32(text, value))
        return value;
    return defaultValue;
}

} // namespace

QString UserSettingsFile()
{
    return SettingsFile("user");
}

QString MachineSettingsFile()
{
    return SettingsFile("system");
}

void LoadSettings(TSettings& settings)
{
    // The user's values.
    {
        QSettings user(UserSettingsFile(), QSettings::IniFormat);
        user.beginGroup(SettingsDesktopGroup());
        // A test string stored as empty stays empty; only a missing one gets the default. For the
        // two paths empty and missing end alike, since the later steps test for empty.
        if (!ReadText(user, QStringLiteral("TestString"), settings.TestString))
            settings.TestString = QString::fromLatin1(DefaultTestString);
        if (!ReadText(user, QStringLiteral("Version"), settings.Version))
            settings.Version.clear();
        settings.Language = ReadLanguage(user, LanguageNotSet);
        if (!ReadText(user, QStringLiteral("Graphics path"), settings.GraphicsPath))
            settings.GraphicsPath.clear();
        if (!ReadText(user, QStringLiteral("Cards path"), settings.CardsPath))
            settings.CardsPath.clear();
    }

    // The machine's values where the user has none; only from a machine key
    // that exists and has the "Desktop" subkey.
    if (QFileInfo(MachineSettingsFile()).isFile()) {
        QSettings machine(MachineSettingsFile(), QSettings::IniFormat);
        if (machine.status() == QSettings::NoError && machine.childGroups().contains(QLatin1String(SettingsVersionKey))) {
            // childGroups lists only the level currently open, so the version group has to be
            // entered before "Desktop" can be looked for.
            machine.beginGroup(QLatin1String(SettingsVersionKey));
            if (machine.childGroups().contains(QLatin1String(SettingsDesktopKey))) {
                machine.beginGroup(QLatin1String(SettingsDesktopKey));
                if (settings.Language == LanguageNotSet)
                    settings.Language = ReadLanguage(machine, LanguageNotSet);
                if (settings.GraphicsPath.isEmpty())
                    ReadText(machine, QStringLiteral("Graphics path"), settings.GraphicsPath);
                if (settings.CardsPath.isEmpty())
                    ReadText(machine, QStringLiteral("Cards path"), settings.CardsPath);
            }
        }
    }

    // No language anywhere: the user's Windows language.
    if (settings.Language == LanguageNotSet)
        settings.Language = LanguageIdOfDictionaryIndex(UserLanguageIndex());

    // The folders come last so that either file can name one first.
    if (settings.GraphicsPath.isEmpty())
        settings.GraphicsPath = GetMyDocumentsFolder();
    if (settings.CardsPath.isEmpty())
        settings.CardsPath = GetMyDocumentsFolder();
}

// The version is that of the running program, not settings.Version, which keeps the value that was
// loaded.
std::vector<std::pair<QString, QString>> DesktopValuesToSave(const TSettings& settings)
{
    return {
        {QStringLiteral("Graphics path"), settings.GraphicsPath},
        {QStringLiteral("Cards path"), settings.CardsPath},
        {QStringLiteral("TestString"), settings.TestString},
        {QStringLiteral("Version"), GetExeFileVersion()},
        {QStringLiteral("Language"), QString::number(settings.Language)},
    };
}

bool SaveSettings(const TSettings& settings)
{
    const QString file = UserSettingsFile();
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSettings user(file, QSettings::IniFormat);
    user.beginGroup(SettingsDesktopGroup());
    for (const auto& [name, value] : DesktopValuesToSave(settings))
        user.setValue(name, value);
    user.endGroup();
    // QSettings may hold writes back, so without sync the status would not yet show a failed
    // write.
    user.sync();
    return user.status() == QSettings::NoError;
}

QString GetExeFileVersion()
{
    return QStringLiteral(KAVEX_FILE_VERSION);
}

QString GetMyDocumentsFolder()
{
    QString folder = QString::fromStdString(DocumentsFolder());
    if (folder.isEmpty()) {
        // The Windows form is what the caller gets; the native form serves only to create the
        // folder.
        folder = QStringLiteral("\\My Documents");
        QDir().mkpath(QString::fromStdString(ToNativePath(folder.toStdString())));
    }
    return folder;
}
